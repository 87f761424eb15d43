// The management screen: the consultation of one NF-e at the simulator and the repair of the local
// records that disagree with SEFAZ (authorised recorded otherwise, cancelled without its cancellation
// row), nothing written when they agree or when SEFAZ did not answer; and the batch e-mail of XML
// files (the date question above 100 notes, the progress only for more than one, notes without a
// valid address counted, only sent notes marked).

#include "ApoioOperacoes.h"

#include "hostdb/ConsultaSQL.h"
#include "issuing/uMotorNFe.h"
#include "operations/uEnvioLoteEmail.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uGerenciamentoDados.h"
#include "operations/ufrmGerenciamento.h"
#include "platform/Formatos.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace opstest;

namespace
{

const QString kResultado = QStringLiteral("Consulta de NF-e | Resultado da consulta:\r\r");

class Gerenciamento : public Operacoes
{
protected:
    int statusNota(int controle) const
    {
        return inteiro(QStringLiteral("SELECT NFeStatus FROM TabNotaEM WHERE Controle=%1").arg(controle));
    }
    int cancelamentos(int controle) const
    {
        return inteiro(QStringLiteral("SELECT count(*) FROM TabNotaCan WHERE LkNotaEm=%1").arg(controle));
    }
};

} // namespace

TEST_F(Gerenciamento, ConsultationRepairsTheRecordsThatDisagreeWithSefazAndNothingElse)
{
    const TResultadoEmissao emitida = emite(1);
    ASSERT_TRUE(emitida.Processada());
    const int nota = emitida.controleNotaEM;
    ASSERT_EQ(statusNota(nota), 0);
    respostas().limpa();

    // They agree: the result is shown, nothing is written.
    TConsultaGerencia r = ConsultaNFeGerenciamento(emitida.chave);
    EXPECT_TRUE(r.executada);
    EXPECT_EQ(r.cStat, 100);
    EXPECT_EQ(r.reparo, TReparoNota::Nenhum);
    EXPECT_EQ(caixas(), QStringList{kResultado + QStringLiteral("NF-e emitida e consta como autorizada na SEFAZ.")});
    EXPECT_EQ(statusNota(nota), 0);
    EXPECT_EQ(cancelamentos(nota), 0);

    // Recorded as 100 (the raw SEFAZ code): set to 0. The key may be typed with blanks and dots.
    maquina->executa(QStringLiteral("UPDATE TabNotaEM SET NFeStatus=100 WHERE Controle=%1").arg(nota));
    respostas().limpa();
    QString digitada = e2e::ChaveFormatada(emitida.chave);
    digitada.replace(4, 1, QLatin1Char('.'));
    r = ConsultaNFeGerenciamento(digitada);
    EXPECT_EQ(r.reparo, TReparoNota::StatusCorrigido);
    EXPECT_EQ(statusNota(nota), 0);
    EXPECT_EQ(cancelamentos(nota), 0);

    // Cancelled at SEFAZ, not here: the cancellation is recorded with the event's date and the order
    // loses the note, in one go.
    const QString evento = cancelaNoSimulador(emitida.chave);
    ASSERT_FALSE(evento.isEmpty());
    respostas().limpa();
    r = ConsultaNFeGerenciamento(emitida.chave);
    EXPECT_EQ(r.cStat, 101);
    EXPECT_EQ(r.reparo, TReparoNota::CancelamentoGravado);
    EXPECT_EQ(caixas(),
              (QStringList{kResultado + QStringLiteral("NF-e cancelada."),
                           QStringLiteral("ERRO ! | ERRO! Não consta o cancelamento desta NF-e no banco de dados "
                                          "deste software. O sistema vai corrigir este erro "
                                          "automaticamente."),
                           QStringLiteral("Mensagem | Correção efetuada com sucesso.")}));
    const QList<QSqlRecord> can =
        maquina->linhas(QStringLiteral("SELECT * FROM TabNotaCan WHERE LkNotaEm=%1").arg(nota));
    ASSERT_EQ(can.size(), 1);
    EXPECT_EQ(CampoInteiro(can[0].value(QStringLiteral("NFeStatus"))), 101);
    EXPECT_EQ(CampoDataHora(can[0].value(QStringLiteral("DataHora"))).date(), AgoraDoEmitente().date());
    EXPECT_TRUE(CampoTexto(can[0].value(QStringLiteral("NfeXML"))).contains(QStringLiteral("dhEvento")));
    const QSqlRecord pedido = venda(1);
    for (const char *coluna : {"Nota", "Serie", "NFE_CHAVE_TEST", "NFE_CHAVE_PROD", "DataNota", "TipoDoc"})
        EXPECT_TRUE(pedido.value(QLatin1String(coluna)).isNull()) << coluna;
    EXPECT_EQ(statusNota(nota), 0);

    // Consulted again: the cancellation is there, nothing more is written.
    respostas().limpa();
    r = ConsultaNFeGerenciamento(emitida.chave);
    EXPECT_EQ(r.reparo, TReparoNota::Nenhum);
    EXPECT_EQ(cancelamentos(nota), 1);
    EXPECT_EQ(caixas(), QStringList{kResultado + QStringLiteral("NF-e cancelada.")});
}

TEST_F(Gerenciamento, ConsultationWritesNothingWithoutAnAnswerOrALocalNote)
{
    const QString outraChave = ChaveDeTeste(900);
    const int nota = insereNota(2, 77, QStringLiteral("2024-03-01 10:00:00"), 100, outraChave);

    // SEFAZ does not know the note: the result only.
    TConsultaGerencia r = ConsultaNFeGerenciamento(outraChave);
    EXPECT_EQ(r.cStat, 217);
    EXPECT_EQ(r.reparo, TReparoNota::Nenhum);
    EXPECT_EQ(caixas(), QStringList{kResultado + QStringLiteral("NF-e não consta na base de dados da SEFAZ.")});
    EXPECT_EQ(statusNota(nota), 100);

    // The service down: the consultation did not run, nothing changes.
    respostas().limpa();
    sefazsim::TFalhasSim fora;
    fora.http = 503;
    maquina->sim().DefinirFalhas(fora, 1);
    r = ConsultaNFeGerenciamento(outraChave);
    EXPECT_FALSE(r.executada);
    EXPECT_EQ(r.cStat, 0);
    EXPECT_EQ(caixas(), QStringList{QStringLiteral("ERRO ! | Não foi executada a consulta desta NF-e.")});
    EXPECT_EQ(statusNota(nota), 100);

    // An authorised answer for a key that no row holds.
    respostas().limpa();
    sefazsim::TFalhasSim autorizada;
    autorizada.consulta = 100;
    maquina->sim().DefinirFalhas(autorizada, 1);
    r = ConsultaNFeGerenciamento(ChaveDeTeste(902));
    EXPECT_EQ(r.reparo, TReparoNota::NotaNaoConsta);
    EXPECT_EQ(caixas().value(1),
              QStringLiteral("ERRO ! | ERRO!!! Esta NF-e não consta no banco de dados deste software!"));
    EXPECT_EQ(inteiro(QStringLiteral("SELECT count(*) FROM TabNotaCan")), 0);

    // A key of the wrong length is not sent.
    respostas().limpa();
    const int consultas = maquina->sim().Chamadas(sefazsim::TServicoSim::ConsultaProtocolo);
    r = ConsultaNFeGerenciamento(outraChave.left(43));
    EXPECT_FALSE(r.executada);
    EXPECT_EQ(maquina->sim().Chamadas(sefazsim::TServicoSim::ConsultaProtocolo), consultas);
}

TEST_F(Gerenciamento, ScreenForwardsTheConsultationAndTheServiceStatus)
{
    const QString chave = ChaveDeTeste(901);
    const int nota = insereNota(2, 78, QStringLiteral("2024-03-01 10:00:00"), 100, chave);
    sefazsim::TFalhasSim autorizada;
    autorizada.consulta = 100;
    maquina->sim().DefinirFalhas(autorizada, 1);

    TfrmGerenciamento form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Gerenciamento"));
    respondeTextos({QStringLiteral(" ") + chave + QStringLiteral(" ")});
    form.btConsultar()->click();
    EXPECT_EQ(perguntasTexto(), QStringList{QStringLiteral(
                                    "Consultar NF-e | Informe a chave da NF-e para consulta, com 44 dígitos: | ")});
    EXPECT_EQ(statusNota(nota), 0);
    EXPECT_TRUE(form.btConsultar()->isEnabled());

    // An empty answer ends before anything is asked of SEFAZ.
    const int consultas = maquina->sim().Chamadas(sefazsim::TServicoSim::ConsultaProtocolo);
    respondeTextos({QString()});
    form.btConsultar()->click();
    EXPECT_EQ(maquina->sim().Chamadas(sefazsim::TServicoSim::ConsultaProtocolo), consultas);

    respostas().limpa();
    form.btStatus()->click();
    EXPECT_EQ(textos().last(), QStringLiteral("Serviço em operação."));
    EXPECT_TRUE(form.btStatus()->isEnabled());

    // The voiding screen is not part of this build: the button says so after the service check.
    respostas().limpa();
    form.btInutilizar()->click();
    EXPECT_EQ(textos().last(), QStringLiteral("Esta opção não está disponível nesta versão do programa."));
}

TEST_F(Gerenciamento, OperationsPerformedHandsTheIssuedNotesNewestFirst)
{
    TfrmGerenciamento form;
    QList<QSqlRecord> recebidas;
    int aberturas = 0;
    GanchosGerenciamento().TelaOperacoesEfetuadas = [&](const QList<QSqlRecord> &notas) {
        ++aberturas;
        recebidas = notas;
    };
    form.btOperacoes()->click();
    EXPECT_EQ(aberturas, 0);
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Não foi emitida nenhuma NF-e.")});

    insereNota(1, 10, QStringLiteral("2024-05-01 09:00:00"));
    insereNota(2, 11, QStringLiteral("2024-05-03 09:00:00"), 110);
    insereNota(3, 12, QStringLiteral("2024-05-02 09:00:00"));
    insereNota(4, 13, QStringLiteral("2024-05-04 09:00:00"), -1); // an attempt, not a note
    form.btOperacoes()->click();
    ASSERT_EQ(aberturas, 1);
    QStringList numeros;
    for (const QSqlRecord &n : recebidas)
        numeros << CampoTexto(n.value(QStringLiteral("NumNota")));
    EXPECT_EQ(numeros, (QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("10")}));
    EXPECT_TRUE(form.btOperacoes()->isEnabled());
}

// --- Batch e-mail ------------------------------------------------------------------------------------

struct CasoLote {
    const char *nome;
    int notasAntigas;  // issued on 10/01/2024
    int notasNovas;    // issued today
    QStringList datas; // answers to the date question ("<hoje>": the emitter's date, as the operator types it)
    bool perguntaData;
    int enviados;
    bool progresso;
};
void PrintTo(const CasoLote &c, std::ostream *os)
{
    *os << c.nome;
}

class LoteXML : public Gerenciamento, public ::testing::WithParamInterface<CasoLote>
{
};

TEST_P(LoteXML, SendsThePendingNotes)
{
    const CasoLote &c = GetParam();
    QStringList comandos;
    const QString hoje = AgoraDoEmitente().toString(QStringLiteral("yyyy-MM-dd 08:00:00"));
    for (int i = 0; i < c.notasAntigas + c.notasNovas; ++i)
        comandos << QStringLiteral("INSERT INTO TabNotaEM(LkEst3a, NumNota, Serie, DataHoraEmissao, NFeXml, "
                                   "NFeStatus) VALUES (1, %1, '1', '%2', '<nfeProc>%1</nfeProc>', 0)")
                        .arg(i + 1)
                        .arg(i < c.notasAntigas ? QStringLiteral("2024-01-10 10:00:00") : hoje);
    ASSERT_TRUE(maquina->demo().sql(comandos));
    QStringList enviados;
    respondeTextos(c.datas.isEmpty() || c.datas.first() != QLatin1String("<hoje>")
                       ? c.datas
                       : QStringList{DateToStr(AgoraDoEmitente().date())});

    TfrmGerenciamento form;
    int maximo = -1;
    TTelaLoteEmail tela;
    tela.MostraProgresso = [&](int m, const QString &) { maximo = m; };
    tela.Envia = [&](const QString &xml, const QString &email, const QDateTime &) {
        enviados << email + QLatin1Char(' ') + xml;
        return true;
    };
    const TResultadoLoteEmail r = EnviaArquivosXMLClientes(tela);
    EXPECT_EQ(!perguntasTexto().isEmpty(), c.perguntaData);
    EXPECT_EQ(r.enviados, c.enviados);
    EXPECT_EQ(int(enviados.size()), c.enviados);
    EXPECT_EQ(maximo > 0, c.progresso);
    EXPECT_EQ(inteiro(QStringLiteral("SELECT count(*) FROM TabNotaEM WHERE EnviouEmail")), c.enviados);
    if (c.enviados > 0 && !enviados.isEmpty()) {
        EXPECT_TRUE(enviados.first().startsWith(QStringLiteral("maria.santos@exemplo.com.br <nfeProc>")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LoteXML,
    ::testing::Values(CasoLote{"one_note_no_progress", 0, 1, {}, false, 1, false},
                      CasoLote{"exactly_100_no_date_question", 100, 0, {}, false, 100, true},
                      CasoLote{"101_asks_the_date_typed_ddmmyyyy", 98, 3, {QStringLiteral("<hoje>")}, true, 3, true},
                      CasoLote{"101_from_an_earlier_date", 100, 1, {QStringLiteral("10/01/2024")}, true, 101, true},
                      CasoLote{"101_date_question_cancelled", 100, 1, {}, true, 0, false},
                      CasoLote{"101_unreadable_date", 100, 1, {QStringLiteral("31/02/2024")}, true, 0, false}),
    [](const auto &caso) { return std::string(caso.param.nome); });

TEST_F(Gerenciamento, BatchCountsNotesWithoutAddressAndKeepsUnsentNotesForTheNextBatch)
{
    // Order 5 has no client, so no join row; a client without address and one whose mail fails.
    ASSERT_TRUE(
        maquina->demo().sql({QStringLiteral("INSERT INTO TabEst3a(Controle, Pedido, LkCliente) VALUES (50, 50, 4)"),
                             QStringLiteral("UPDATE TabCli SET email='sem-arroba.exemplo.com' WHERE Controle=3")}));
    insereNota(1, 1, QStringLiteral("2024-01-10 10:00:00"));
    insereNota(2, 2, QStringLiteral("2024-01-10 10:00:00"));
    insereNota(3, 3, QStringLiteral("2024-01-10 10:00:00"));
    insereNota(50, 4, QStringLiteral("2024-01-10 10:00:00"));
    TTelaLoteEmail tela;
    tela.Envia = [](const QString &, const QString &email, const QDateTime &) {
        return email.startsWith(QLatin1String("maria"));
    };
    const TResultadoLoteEmail r = EnviaArquivosXMLClientes(tela);
    EXPECT_EQ(r.notas, 4);
    EXPECT_EQ(r.enviados, 1);
    EXPECT_EQ(r.semEmail, 2);
    EXPECT_EQ(textos().last(),
              QStringLiteral("Processamento concluído.\r\rNº de e-mails enviados: 1\r\rNº de notas não "
                             "enviadas por falta do endereço de e-mail válido: 2"));
    EXPECT_EQ(inteiro(QStringLiteral("SELECT count(*) FROM TabNotaEM WHERE EnviouEmail IS NULL")), 3);

    // Without a column, the host's update is asked for.
    ASSERT_TRUE(maquina->demo().sql({QStringLiteral("ALTER TABLE TabNotaEM DROP COLUMN EnviouEmail")}));
    respostas().limpa();
    EXPECT_FALSE(EnviaArquivosXMLClientes(tela).executado);
    ASSERT_EQ(caixas().size(), 2);
    EXPECT_TRUE(caixas()[1].startsWith(QStringLiteral("Erro na estrutura do banco de dados | ")));
}

TEST_F(Gerenciamento, CancellationRepairLandsWholeOrNotAtAll)
{
    const TResultadoEmissao emitida = emite(1);
    ASSERT_TRUE(emitida.Processada());
    ASSERT_FALSE(cancelaNoSimulador(emitida.chave).isEmpty());
    // The order's update fails: the cancellation row must not stay behind without it.
    ASSERT_TRUE(maquina->demo().sql({QStringLiteral("CREATE TRIGGER falha_venda BEFORE UPDATE ON TabEst3a "
                                                    "BEGIN SELECT RAISE(ABORT, 'falha de teste'); END")}));
    respostas().limpa();
    TConsultaGerencia r = ConsultaNFeGerenciamento(emitida.chave);
    EXPECT_EQ(r.reparo, TReparoNota::Falhou);
    EXPECT_EQ(cancelamentos(emitida.controleNotaEM), 0);
    EXPECT_TRUE(textos().last().contains(QStringLiteral("falha de teste")));
    EXPECT_FALSE(venda(1).value(QStringLiteral("Nota")).isNull());

    // Once the database takes it, the next consultation records it.
    ASSERT_TRUE(maquina->demo().sql({QStringLiteral("DROP TRIGGER falha_venda")}));
    r = ConsultaNFeGerenciamento(emitida.chave);
    EXPECT_EQ(r.reparo, TReparoNota::CancelamentoGravado);
    EXPECT_EQ(cancelamentos(emitida.controleNotaEM), 1);
    EXPECT_TRUE(venda(1).value(QStringLiteral("Nota")).isNull());
}
