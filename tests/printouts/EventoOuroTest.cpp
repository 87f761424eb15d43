// The event and voiding printouts' whole text against golden files, as DanfeOuroTest does for the
// DANFE: every folder of data/evento and data/inutilizacao holds `entrada`, whose first line names a
// case of the tables below (the rest of the file says what the case shows), and `esperado`, the exact
// `pdftotext -layout` text of the PDF the case prints. The documents carry their own dates and the
// printing time comes from a fixed clock (kInstanteDaImpressao), so the text holds under every
// machine zone.
#include "EventoApoio.h"

#include "platform/Relogio.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{

using evento::Cena;

// Loads the case's documents into the scene, sets its options and prints one PDF.
using Impressao = std::function<void(Cena &)>;

// The instant every case prints at: 18:30 UTC, 15:30:00 in São Paulo (the emitter's state).
QDateTime InstanteDaImpressao()
{
    return QDateTime(QDate(2024, 3, 16), QTime(18, 30), Qt::UTC).toLocalTime();
}

// The program clock stopped at that instant while it lives.
struct RelogioParado {
    RelogioParado() { DefineRelogio(InstanteDaImpressao); }
    ~RelogioParado() { DefineRelogio({}); }
    RelogioParado(const RelogioParado &) = delete;
    RelogioParado &operator=(const RelogioParado &) = delete;
};

// The base note's event of the type, printed with the note.
Impressao ComANota(TTpEvento tipo)
{
    return [tipo](Cena &c) {
        c.CarregarNota();
        c.CarregarEvento(evento::EventoProcessado(tipo));
        c.motor.ImprimirEventoPDF();
    };
}

const std::map<std::string, Impressao> &Eventos()
{
    static const std::map<std::string, Impressao> casos = {
        {"cancelamento", ComANota(teCancelamento)},
        {"carta_correcao", ComANota(teCCe)},
        {"confirmacao", ComANota(teManifDestConfirmacao)},
        {"ciencia", ComANota(teManifDestCiencia)},
        {"desconhecimento", ComANota(teManifDestDesconhecimento)},
        {"operacao_nao_realizada", ComANota(teManifDestOperNaoRealizada)},
        {"epec", ComANota(teEPECNFe)},
        {"cancelamento_substituicao", ComANota(teCancSubst)},
        {"prorrogacao_outro_tipo", ComANota(tePedProrrog1)},
        {"cancelamento_sem_nota",
         [](Cena &c) {
             c.CarregarEvento(evento::EventoProcessado(teCancelamento));
             c.motor.ImprimirEventoPDF();
         }},
        {"carta_correcao_sem_nota",
         [](Cena &c) {
             c.CarregarEvento(evento::EventoProcessado(teCCe, [](TInfEvento &e) { e.nSeqEvento = 2; }));
             c.motor.ImprimirEventoPDF();
         }},
        {"rodape_com_usuario_e_sistema",
         [](Cena &c) {
             c.CarregarEvento(evento::EventoProcessado(teCancelamento));
             c.danfe.Sistema = QStringLiteral("Sistema de Teste");
             c.danfe.Usuario = QStringLiteral("MARIA");
             c.motor.ImprimirEventoPDF();
         }},
        {"rodape_sem_usuario_nem_sistema",
         [](Cena &c) {
             c.CarregarEvento(evento::EventoProcessado(teCancelamento));
             c.danfe.Sistema.clear();
             c.danfe.Usuario.clear();
             c.motor.ImprimirEventoPDF();
         }},
        {"logo_e_marca_dagua",
         [](Cena &c) {
             c.CarregarNota();
             c.CarregarEvento(evento::EventoProcessado(teCancelamento));
             ASSERT_TRUE(c.ComLogoEMarcaDagua());
             c.motor.ImprimirEventoPDF();
         }},
        {"textos_longos",
         [](Cena &c) {
             c.CarregarNota();
             c.CarregarCartaLonga();
             c.motor.ImprimirEventoPDF();
         }},
    };
    return casos;
}

const std::map<std::string, Impressao> &Inutilizacoes()
{
    static const std::map<std::string, Impressao> casos = {
        {"resultado",
         [](Cena &c) {
             ASSERT_TRUE(c.motor.InutNFe.LerXMLFromString(evento::InutilizacaoProcessada()));
             c.motor.ImprimirInutilizacaoPDF();
         }},
        {"com_a_nota",
         [](Cena &c) {
             c.CarregarNota();
             ASSERT_TRUE(c.motor.InutNFe.LerXMLFromString(evento::InutilizacaoProcessada()));
             c.danfe.ImprimirINUTILIZACAOPDF(&c.motor.NotasFiscais[0]);
         }},
    };
    return casos;
}

QString Pasta(const char *tipo)
{
    return QStringLiteral(RAVENDO_TEST_DATA_DIR "/") + QLatin1String(tipo);
}

// Prints the case the folder names and compares the PDF's text with the folder's `esperado`.
void Conferir(const char *tipo, const std::map<std::string, Impressao> &casos, const std::string &pasta)
{
    const QString nome = testsupport::goldenCaseName(Pasta(tipo), QString::fromStdString(pasta));
    const auto it = casos.find(nome.toStdString());
    ASSERT_NE(it, casos.end()) << "entrada names no case of the table: " << nome.toStdString();

    Cena c;
    {
        const RelogioParado relogio;
        it->second(c);
    }
    const QString arquivo = c.danfe.ArquivoPDF();
    ASSERT_FALSE(arquivo.isEmpty());
    ASSERT_FALSE(arquivo.contains(QStringLiteral("\r\n"))) << "a case prints one PDF";
    const QString diferenca = testsupport::goldenDiff(Pasta(tipo) + QLatin1Char('/') + QString::fromStdString(pasta) +
                                                          QStringLiteral("/esperado"),
                                                      apoio::TextoPDF(arquivo).toUtf8(), false);
    EXPECT_TRUE(diferenca.isEmpty()) << diferenca.toStdString();
}

// Every case of the table is named by some folder.
void ConferirTabela(const char *tipo, const std::map<std::string, Impressao> &casos)
{
    const std::vector<std::string> pastas = testsupport::goldenCaseParams(Pasta(tipo));
    for (const auto &[nome, caso] : casos) {
        bool usado = false;
        for (const std::string &p : pastas)
            usado = usado || testsupport::goldenCaseName(Pasta(tipo), QString::fromStdString(p)).toStdString() == nome;
        EXPECT_TRUE(usado) << "no golden folder of " << tipo << " uses the case " << nome;
    }
}

std::string NomeDoCaso(const ::testing::TestParamInfo<std::string> &i)
{
    return i.param;
}

class EventoOuroTeste : public ::testing::TestWithParam<std::string>
{
};

TEST_P(EventoOuroTeste, TextoIgualAoEsperadoEmQualquerFuso)
{
    Conferir("evento", Eventos(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Casos, EventoOuroTeste, ::testing::ValuesIn(testsupport::goldenCaseParams(Pasta("evento"))),
                         NomeDoCaso);

TEST(EventoOuro, TodoCasoDaTabelaTemPasta)
{
    ConferirTabela("evento", Eventos());
}

class InutilizacaoOuroTeste : public ::testing::TestWithParam<std::string>
{
};

TEST_P(InutilizacaoOuroTeste, TextoIgualAoEsperadoEmQualquerFuso)
{
    Conferir("inutilizacao", Inutilizacoes(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Casos, InutilizacaoOuroTeste,
                         ::testing::ValuesIn(testsupport::goldenCaseParams(Pasta("inutilizacao"))), NomeDoCaso);

TEST(InutilizacaoOuro, TodoCasoDaTabelaTemPasta)
{
    ConferirTabela("inutilizacao", Inutilizacoes());
}

} // namespace
