// The emission driver against the SEFAZ simulator, one outcome per test: authorised, denied (110, 301,
// 302), rejected (539, then issued again with the row reused), pending (108 and 105) and time-out
// (stored as 105) resolved at the next attempt by a consultation, a lost answer, and a signing failure
// that sends nothing. Each checks the host rows, the files and the boxes shown.

#include "AmbienteE2E.h"

#include "app/uTipos.h"
#include "engine/security/XmlLibXml2.h"
#include "engine/xml/DataHoraDFe.h"
#include "hostdb/ConsultaSQL.h"
#include "issuing/uEmissaoDesassistida.h"
#include "issuing/uEtapasDesassistidas.h"
#include "issuing/uEtapasEmissao.h"
#include "issuing/uListaProdutos.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QFile>

#include <functional>

using namespace e2e;
using iniciotest::NaOrdem;

namespace
{

const QString kCPFCliente1 = QStringLiteral("52998224725"); // customer of order 1

QString texto(const QVariant &v)
{
    return CampoTexto(v).trimmed();
}

// Passes every box on to the responder underneath, after letting the test look at the moment it is
// shown.
class RespondedorObservador : public RespondedorMensagens
{
public:
    RespondedorObservador(RespondedorMensagens &seguinte, std::function<void(const PedidoMensagem &)> observa)
        : m_seguinte(seguinte), m_observa(std::move(observa))
    {
    }
    int responde(const PedidoMensagem &p) override
    {
        m_observa(p);
        return m_seguinte.responde(p);
    }

private:
    RespondedorMensagens &m_seguinte;
    std::function<void(const PedidoMensagem &)> m_observa;
};

bool temErro(const RespondedorRoteirizado &r)
{
    for (const auto &c : r.registros())
        if (c.tipo == 1)
            return true;
    return false;
}

void validaProcNFe(const QString &arquivo)
{
    QString mensagem;
    EXPECT_TRUE(xmllib::ValidarSchema(testsupport::readFile(arquivo),
                                      testsupport::resourcesDir() + QStringLiteral("/schemas/procNFe_v4.00.xsd"),
                                      &mensagem))
        << arquivo.toStdString() << ": " << mensagem.toStdString();
}

} // namespace

TEST_F(EmissaoE2E, AuthorisedNoteIsStoredAndRecordedBeforeTheUserIsTold)
{
    // A customer's phone longer than the note's field: the note takes 14 digits of it, the customer
    // keeps it whole.
    const QString telefone = QStringLiteral("+55 (11) 98765-4321");
    ASSERT_TRUE(maquina->executa(QStringLiteral("UPDATE TabCli SET telefone='") + telefone +
                                 QStringLiteral("' WHERE Controle=1")));
    // What the user corrected in the steps: an item's NCM and rate (typed in the grid as an operator
    // types it), and the customer's address.
    TItensEtapa2 itens;
    ASSERT_TRUE(ConfirmaEtapasDesassistido(1, itens));
    ASSERT_EQ(itens.size(), 2);
    itens[0].setValue(QStringLiteral("NCM"), QStringLiteral("96082000"));
    TModeloItensEtapa2 grade(&itens);
    grade.DefineColunas({{QStringLiteral("ICMS"), QStringLiteral("ICMS %"), 55, false, {}}});
    ASSERT_TRUE(grade.setData(grade.index(0, 0), QStringLiteral("12,5")));
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.Telefone, telefone);
    EmissaoAtual.DadosDestinatario.Numero = QStringLiteral("1510");
    EmissaoAtual.DadosEtapa1.AtualizarCliente = true;

    // At the moment the success box is shown, the XML is on disk and the row and the sale are written.
    bool verificado = false;
    RespondedorObservador observador(inicio->respondedor(), [&](const PedidoMensagem &p) {
        if (!p.texto.startsWith(QStringLiteral("A NFe número")))
            return;
        verificado = true;
        const QList<QSqlRecord> linhas = tentativas(1);
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), 0);
        const QString chave = texto(linhas[0].value(QStringLiteral("NFE_CHAVE")));
        EXPECT_TRUE(QFile::exists(maquina->pastaMes() + chave + QStringLiteral(".xml")));
        EXPECT_EQ(texto(venda(1).value(QStringLiteral("NFE_CHAVE_TEST"))), chave);
    });
    RespondedorInstalado instalado(&observador);
    const TResultadoEmissao r = EmiteNFe(itens);
    EXPECT_TRUE(verificado);

    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(r.fim, TResultadoEmissao::FechaEtapas);
    ASSERT_EQ(r.chave.size(), 44);
    const QString chave = r.chave;

    // TabNotaEM: authorised stored as 0, the note with its protocol, the SEFAZ receipt, homologation.
    const QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    const QSqlRecord &t = linhas[0];
    EXPECT_EQ(CampoInteiro(t.value(QStringLiteral("NFeStatus"))), 0);
    EXPECT_EQ(texto(t.value(QStringLiteral("NFE_CHAVE"))), chave);
    EXPECT_EQ(CampoInteiro(t.value(QStringLiteral("NumNota"))), 1);
    EXPECT_EQ(texto(t.value(QStringLiteral("Serie"))), QStringLiteral("1"));
    EXPECT_EQ(CampoInteiro(t.value(QStringLiteral("NFE_AMBIENTE"))), 0);
    const QString xml = texto(t.value(QStringLiteral("NFeXml")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nfeProc"))) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>100</cStat>")));
    const QString recibo = texto(t.value(QStringLiteral("NFeRecibo")));
    EXPECT_TRUE(maquina->sim().Estado().lotes.count(recibo)) << recibo.toStdString();

    // The sale: the test key column only, number, series, today, "NF".
    const QSqlRecord v = venda(1);
    EXPECT_EQ(texto(v.value(QStringLiteral("NFE_CHAVE_TEST"))), chave);
    EXPECT_TRUE(texto(v.value(QStringLiteral("NFE_CHAVE_PROD"))).isEmpty());
    EXPECT_EQ(CampoInteiro(v.value(QStringLiteral("Nota"))), 1);
    EXPECT_EQ(texto(v.value(QStringLiteral("Serie"))), QStringLiteral("1"));
    EXPECT_EQ(texto(v.value(QStringLiteral("TipoDoc"))), QStringLiteral("NF"));
    EXPECT_EQ(CampoData(v.value(QStringLiteral("DataNota"))), AgoraDoEmitente().date());
    EXPECT_EQ(ultimoNumero(), 1);

    // Write-back of the corrections.
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT CodIPI FROM TabEst1 WHERE Controle=1"))),
              QStringLiteral("96082000"));
    EXPECT_DOUBLE_EQ(
        CampoReal(maquina->valor(QStringLiteral("SELECT ICMS FROM TabEst3b WHERE LkEst3a=1 AND LkProduto=1"))), 12.5);
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT CFOPProd FROM TabEst3b WHERE LkEst3a=1 AND LkProduto=2"))),
              QStringLiteral("5102"));
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT endnumero FROM TabCli WHERE Controle=1"))),
              QStringLiteral("1510"));
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT cep FROM TabCli WHERE Controle=1"))),
              QStringLiteral("01304-001"));
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT telefone FROM TabCli WHERE Controle=1"))), telefone);
    EXPECT_TRUE(xml.contains(QStringLiteral("<fone>5511987654321</fone>"))) << xml.toStdString();

    // Files: the processed note in the issued folder (valid procNFe), the same bytes in the month
    // folder, and the DANFE PDF with the key.
    const QString emitida = maquina->pastaEmitidas() + chave + QStringLiteral("-nfe.xml");
    validaProcNFe(emitida);
    EXPECT_EQ(r.arquivoXMLMes, maquina->pastaMes() + chave + QStringLiteral(".xml"));
    EXPECT_EQ(testsupport::readFile(r.arquivoXMLMes), testsupport::readFile(emitida));
    EXPECT_TRUE(r.arquivoPDF.endsWith(QLatin1Char('/') + chave + QStringLiteral("-nfe.pdf")))
        << r.arquivoPDF.toStdString();
    EXPECT_TRUE(QFile::exists(r.arquivoPDF));
    const QString pdf = TextoPDF(r.arquivoPDF);
    EXPECT_TRUE(pdf.contains(ChaveFormatada(chave))) << pdf.left(400).toStdString();

    // The homologation notice of step 1, then one box: the success message.
    ASSERT_FALSE(inicio->respondedor().registros().isEmpty());
    EXPECT_EQ(inicio->respondedor().registros().first().titulo, QStringLiteral("Termo de utilização"));
    EXPECT_EQ(caixas(), QStringList{QStringLiteral("NFe emitida com sucesso | A NFe número 1 foi transmitida com "
                                                   "sucesso para o servidor do governo.")});

    // The run log reads as the driver's sequence.
    EXPECT_TRUE(NaOrdem(
        log(),
        {
            QStringLiteral("Verificando se é necessário novo registro em TabNotaEM.db"),
            QStringLiteral("Será criado um novo registro em TabNotaEM.db"),
            QStringLiteral("Criando objeto MotorNFeEmissao"),
            QStringLiteral("Iniciando procedure ConfiguraMotorNFe"),
            QStringLiteral("MotorNFeEmissao.NotasFiscais.Assinar"),
            QStringLiteral("MotorNFeEmissao.NotasFiscais.Validar"),
            QStringLiteral("Criando um novo registro em TabNotaEM"),
            QStringLiteral("MotorNFeEmissao.WebServices.Envia( 1 )"),
            QStringLiteral("Webservice: ") + maquina->urlSimulador(),
            QStringLiteral("MotorNFeEmissao.Free"),
            QStringLiteral("Nº de registros alterados em qryTabNotaEM.ExecSQL: 1"),
            QStringLiteral("NFe número 1 série 1 ref. ao pedido 1 foi EMITIDA COM SUCESSO, chave de acesso: ") + chave,
            QStringLiteral("Criando XMLStream com tamanho "),
            QStringLiteral("NotasFiscais.ImprimirPDF"),
            QStringLiteral("Arquivo \"") + r.arquivoPDF + QStringLiteral("\" salvo com sucesso."),
        }));
}

// --- Denials -----------------------------------------------------------------------------------------

struct CasoDenegacao {
    const char *nome;
    bool emitente; // the emitter is irregular, else the recipient
    int cStat;
    const char *texto;
};

class Denegacao : public EmissaoE2E, public ::testing::WithParamInterface<CasoDenegacao>
{
protected:
    sefazsim::TConfigSim configuracaoSimulador() const override
    {
        sefazsim::TConfigSim c;
        c.denegar[GetParam().emitente ? QString::fromLatin1(pki::kCNPJ) : kCPFCliente1] = GetParam().cStat;
        return c;
    }
};

TEST_P(Denegacao, DeniedNoteIsRecordedOnTheSaleAndTheUserIsWarned)
{
    const CasoDenegacao &caso = GetParam();
    const TResultadoEmissao r = emite(1);
    EXPECT_EQ(r.status, caso.cStat);
    EXPECT_EQ(r.fim, TResultadoEmissao::FechaEtapas);

    const QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), caso.cStat);
    EXPECT_TRUE(texto(linhas[0].value(QStringLiteral("NFeXml"))).contains(QStringLiteral("<nfeProc")));
    const QSqlRecord v = venda(1);
    EXPECT_EQ(texto(v.value(QStringLiteral("NFE_CHAVE_TEST"))), r.chave);
    EXPECT_EQ(CampoInteiro(v.value(QStringLiteral("Nota"))), 1);
    EXPECT_EQ(texto(v.value(QStringLiteral("Serie"))), QStringLiteral("1"));
    EXPECT_EQ(ultimoNumero(), 1);
    EXPECT_TRUE(QFile::exists(maquina->pastaMes() + r.chave + QStringLiteral(".xml")));
    EXPECT_TRUE(r.arquivoPDF.isEmpty());
    EXPECT_FALSE(QFile::exists(maquina->pastaPDF() + r.chave + QStringLiteral("-nfe.pdf")));

    const QString esperado =
        QString::fromUtf8(caso.texto).replace(QStringLiteral("%1"), FormataCNPJ(QString::fromLatin1(pki::kCNPJ)));
    EXPECT_EQ(caixas(), QStringList{QStringLiteral("NF-e emitida | ") + esperado});
    // The log has the text before its advice, then the key.
    QString logado = esperado.section(QStringLiteral("\r\r"), 0, 0);
    if (caso.cStat == 110)
        logado.chop(1);
    EXPECT_TRUE(log().contains(logado + QStringLiteral(". Chave de acesso: ") + r.chave)) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    E2E, Denegacao,
    ::testing::Values(
        CasoDenegacao{
            "Denegada110", false, 110,
            "A NF-e número 1 foi transmitida para o servidor do governo porém a mesma teve seu uso DENEGADO."},
        CasoDenegacao{"Emitente301", true, 301,
                      "A NF-e número 1 foi transmitida para o servidor do governo porém a mesma teve seu uso DENEGADO "
                      "devido a irregularidade fiscal do CNPJ %1 (emitente).\r\rNÃO TENTE EMITIR OUTRA NFe AGORA! "
                      "Emitir somente após regularizar a situação da empresa."},
        CasoDenegacao{"Destinatario302", false, 302,
                      "A NF-e número 1 foi transmitida para o servidor do governo porém a mesma teve seu uso DENEGADO "
                      "devido a irregularidade fiscal do destinatário (cliente).\r\rNÃO TENTE EMITIR OUTRA NFe PARA "
                      "ESTE CLIENTE AGORA! Emitir somente após o cliente informar que não existe mais irregularidade "
                      "fiscal."}),
    [](const ::testing::TestParamInfo<CasoDenegacao> &i) { return std::string(i.param.nome); });

// --- Rejection ---------------------------------------------------------------------------------------

TEST_F(EmissaoE2E, RejectedNoteLeavesTheRowForTheNextAttempt)
{
    ASSERT_EQ(emite(1).status, 100);
    inicio->respondedor().limpa();
    // The settings lost the last number and order 1's attempt row is gone: order 3 gets number 1 again,
    // which SEFAZ already holds under another key. (With the row still there the number is not given
    // out again.)
    ASSERT_TRUE(maquina->executa(QStringLiteral("UPDATE TabConfig2 SET Value='0' WHERE Key='NFe.NumDocHomologacao'")));
    ASSERT_TRUE(maquina->executa(QStringLiteral("DELETE FROM TabNotaEM WHERE LkEst3a=1")));

    const TResultadoEmissao r = emite(3);
    EXPECT_EQ(r.status, 539);
    EXPECT_FALSE(r.Processada());
    EXPECT_EQ(r.fim, TResultadoEmissao::FechaEtapas);
    QList<QSqlRecord> linhas = tentativas(3);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), -1);
    const int controle = CampoInteiro(linhas[0].value(QStringLiteral("Controle")));
    EXPECT_TRUE(texto(venda(3).value(QStringLiteral("NFE_CHAVE_TEST"))).isEmpty());
    EXPECT_EQ(ultimoNumero(), 0);
    EXPECT_FALSE(QFile::exists(maquina->pastaMes() + r.chave + QStringLiteral(".xml")));
    const QStringList t = textos();
    ASSERT_EQ(t.size(), 2) << t.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("Ocorreu um erro na emissão da NFe chave ") + r.chave +
                                QStringLiteral("\r\rMensagem de erro: ")));
    EXPECT_TRUE(t[0].contains(QStringLiteral("539"))) << t[0].toStdString();
    EXPECT_TRUE(t[1].startsWith(QStringLiteral("Ocorreu um erro na emissão da NFe 1 série 1\r\rMensagem de erro: ")));
    EXPECT_TRUE(log().contains(QStringLiteral("Exception na NFe chave ") + r.chave));

    // With the number put right the next attempt rewrites the same row (SEFAZ does not know the
    // rejected key) and the note is authorised.
    inicio->respondedor().limpa();
    ASSERT_TRUE(maquina->executa(QStringLiteral("UPDATE TabConfig2 SET Value='1' WHERE Key='NFe.NumDocHomologacao'")));
    const TResultadoEmissao outra = emite(3);
    EXPECT_EQ(outra.status, 100);
    EXPECT_EQ(outra.controleNotaEM, controle);
    EXPECT_TRUE(
        log().contains(QStringLiteral("Não é necessário, será usado TabNotaEM.Controle=") + QString::number(controle)));
    linhas = tentativas(3);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), 0);
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NumNota"))), 2);
    EXPECT_EQ(texto(linhas[0].value(QStringLiteral("NFE_CHAVE"))), outra.chave);
    EXPECT_EQ(ultimoNumero(), 2);
}

// --- Answers that leave the note pending -------------------------------------------------------------

// The fault of the authorisation call, and what the attempt row keeps.
struct CasoPendente {
    const char *nome;
    std::function<void(sefazsim::SimuladorSefaz &)> falha;
    int statusGuardado;
    bool tempoEsgotado;
    bool notaNaSefaz; // SEFAZ processed the note in spite of the failure
};

class Pendente : public EmissaoE2E, public ::testing::WithParamInterface<CasoPendente>
{
protected:
    sefazsim::TConfigSim configuracaoSimulador() const override
    {
        sefazsim::TConfigSim c;
        // Batches stay in processing longer than the engine polls.
        if (QLatin1String(GetParam().nome) == QLatin1String("EmProcessamento105"))
            c.consultasEmProcessamento = 50;
        return c;
    }
};

TEST_P(Pendente, PendingAttemptIsConsultedNextTimeAndNothingIsIssuedTwice)
{
    const CasoPendente &caso = GetParam();
    if (caso.falha)
        caso.falha(maquina->sim());
    const TResultadoEmissao r = emite(1);
    EXPECT_FALSE(r.Processada());
    EXPECT_EQ(r.tempoEsgotado, caso.tempoEsgotado);
    QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), caso.statusGuardado);
    EXPECT_TRUE(texto(venda(1).value(QStringLiteral("NFE_CHAVE_TEST"))).isEmpty());
    EXPECT_EQ(ultimoNumero(), 0);
    EXPECT_TRUE(temErro(inicio->respondedor()));
    EXPECT_EQ(notasNoSimulador(), caso.notaNaSefaz ? 1 : 0);

    // The next "&Emitir NFe..." of the order consults the pending attempt first.
    inicio->respondedor().limpa();
    maquina->sim().DefinirFalhas({});
    const TResultadoEmissao depois = emite(1);
    EXPECT_TRUE(log().contains(QStringLiteral("Chave ") + r.chave + QStringLiteral(" está com status ") +
                               QString::number(caso.statusGuardado) +
                               QStringLiteral(", será necessário consultar se o lote já foi processado...")));
    linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), 0);
    EXPECT_EQ(notasNoSimulador(), 1);
    const QString chave = texto(linhas[0].value(QStringLiteral("NFE_CHAVE")));
    EXPECT_EQ(texto(venda(1).value(QStringLiteral("NFE_CHAVE_TEST"))), chave);
    EXPECT_EQ(ultimoNumero(), 1);
    const QString xml = texto(linhas[0].value(QStringLiteral("NFeXml")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nfeProc"))) << xml.left(300).toStdString();
    validaProcNFe(maquina->pastaMes() + chave + QStringLiteral(".xml"));
    if (caso.notaNaSefaz) {
        // Found authorised: recorded, nothing sent again.
        EXPECT_EQ(chave, r.chave);
        EXPECT_EQ(depois.notasRecuperadas, 1);
        EXPECT_EQ(depois.status, 0);
        EXPECT_EQ(texto(linhas[0].value(QStringLiteral("NFeRecibo"))), maquina->sim().Estado().notas.at(chave).nProt);
        EXPECT_EQ(textos(), QStringList{QStringLiteral(
                                "Já foi emitida uma NF-e para esta venda, porém a mesma não estava processada no "
                                "servidor do governo. Esta NF-e já foi processada, portanto não é necessário emitir "
                                "uma nova NF-e.")});
    } else {
        // SEFAZ never had it: the row is deleted and the note issued now.
        EXPECT_TRUE(log().contains(QStringLiteral("NF-e não foi emitida, apagando TabNotaEm.Controle=")));
        EXPECT_EQ(depois.status, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(E2E, Pendente,
                         ::testing::Values(CasoPendente{"ServicoParalisado108",
                                                        [](sefazsim::SimuladorSefaz &s) {
                                                            sefazsim::TFalhasSim f;
                                                            f.status = 108;
                                                            s.DefinirFalhas(f, 1);
                                                        },
                                                        108, false, false},
                                           CasoPendente{"EmProcessamento105", {}, 105, false, true},
                                           CasoPendente{"TempoEsgotado",
                                                        [](sefazsim::SimuladorSefaz &s) {
                                                            sefazsim::TFalhasSim f;
                                                            f.atrasoMs = 7000;
                                                            s.DefinirFalhas(f, 1);
                                                        },
                                                        105, true, true},
                                           CasoPendente{"RespostaPerdida",
                                                        [](sefazsim::SimuladorSefaz &s) {
                                                            sefazsim::TFalhasSim f;
                                                            f.descartar = true;
                                                            s.DefinirFalhas(f, 1);
                                                        },
                                                        105, true, true}),
                         [](const ::testing::TestParamInfo<CasoPendente> &i) { return std::string(i.param.nome); });

TEST_F(EmissaoE2E, UndeterminedAttemptBlocksTheIssueUntilSefazAnswers)
{
    sefazsim::TFalhasSim perdida;
    perdida.descartar = true;
    maquina->sim().DefinirFalhas(perdida, 1);
    const TResultadoEmissao r = emite(1);
    ASSERT_EQ(CampoInteiro(tentativas(1).value(0).value(QStringLiteral("NFeStatus"))), 105);

    const QString indeterminada = QStringLiteral(
        "ERRO | Já foi emitida uma nota para esta venda, porém não foi possível determinar neste momento se a mesma "
        "foi autorizada.");
    // No answer to the consultation, then a stopped service: the attempt is kept and nothing is sent.
    for (const int falha : {503, 108}) {
        inicio->respondedor().limpa();
        sefazsim::TFalhasSim f;
        if (falha == 503)
            f.http = 503;
        else
            f.status = 108;
        maquina->sim().DefinirFalhas(f);
        const TResultadoEmissao bloqueada = emite(1);
        EXPECT_TRUE(bloqueada.recuperacaoIndeterminada) << falha;
        EXPECT_FALSE(bloqueada.enviada);
        EXPECT_EQ(bloqueada.fim, TResultadoEmissao::FechaEtapas);
        // The box says why: no answer at all, or the service stopped.
        const QStringList c = caixas();
        ASSERT_EQ(c.size(), 1) << falha;
        EXPECT_TRUE(c[0].startsWith(indeterminada + QStringLiteral("\r\r") +
                                    (falha == 503 ? QStringLiteral("A consulta da NF-e no servidor do governo não foi "
                                                                   "efetuada. Mensagem de erro: ")
                                                  : QStringLiteral("O servidor do governo ainda não concluiu o "
                                                                   "processamento ou está paralisado (Retorno da "
                                                                   "consulta: 108"))))
            << c[0].toStdString();
        const QList<QSqlRecord> linhas = tentativas(1);
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), 105) << falha;
    }
    EXPECT_TRUE(log().contains(QStringLiteral("ERRO! Consulta não foi efetuada.")));
    EXPECT_TRUE(log().contains(QStringLiteral("Retorno da consulta: 108")));

    maquina->sim().DefinirFalhas({});
    const TResultadoEmissao resolvida = emite(1);
    EXPECT_EQ(resolvida.notasRecuperadas, 1);
    EXPECT_EQ(CampoInteiro(tentativas(1).value(0).value(QStringLiteral("NFeStatus"))), 0);
    EXPECT_EQ(texto(venda(1).value(QStringLiteral("NFE_CHAVE_TEST"))), r.chave);
    EXPECT_EQ(notasNoSimulador(), 1);
}

TEST_F(EmissaoE2E, SigningFailureSendsNothingAndLeavesNoRow)
{
    TItensEtapa2 itens;
    ASSERT_TRUE(ConfirmaEtapasDesassistido(1, itens));
    // The note's emitter no longer matches the certificate.
    DadosEmitente.CNPJ = QStringLiteral("11444777000161");
    const TResultadoEmissao r = EmiteNFe(itens);
    EXPECT_EQ(r.fim, TResultadoEmissao::Permanece);
    EXPECT_FALSE(r.enviada);
    EXPECT_TRUE(tentativas(1).isEmpty());
    EXPECT_EQ(notasNoSimulador(), 0);
    const QStringList t = textos();
    ASSERT_EQ(t.size(), 1);
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("Ocorreu um erro no ato da assinatura digital dos dados da NF-e antes "
                                               "da emissão para o servidor do governo.\r\rMensagem de erro: ")));
    EXPECT_TRUE(t[0].endsWith(QStringLiteral("\r\rA NF-e não foi transmitida para o servidor do governo. Reveja os "
                                             "dados desta NF-e e tente novamente.")));
    EXPECT_TRUE(log().contains(QStringLiteral("Erro ao assinar o XML da NFe, mensagem de erro: ")));
}

TEST_F(EmissaoE2E, ItemCheckFailureKeepsStepTwoOpen)
{
    TItensEtapa2 itens;
    ASSERT_TRUE(ConfirmaEtapasDesassistido(1, itens));
    itens[1].setValue(QStringLiteral("NCM"), QStringLiteral("482020"));
    const TResultadoEmissao r = EmiteNFe(itens);
    EXPECT_EQ(r.fim, TResultadoEmissao::Permanece);
    EXPECT_EQ(r.itemComFalha, 1);
    EXPECT_TRUE(tentativas(1).isEmpty());
    EXPECT_FALSE(log().contains(QStringLiteral("Verificando se é necessário novo registro em TabNotaEM.db")));
}

namespace
{

// The times of the road on whatever zone the machine has (the test also runs under several TZ
// settings): the note, the host rows and the sale name the instant of the program clock, written in
// the emitter state's zone (São Paulo).
class FusoHorarioE2E : public EmissaoE2E
{
protected:
    void TearDown() override
    {
        DefineRelogio({});
        EmissaoE2E::TearDown();
    }

    static QDateTime instanteDoTexto(const QString &xml, const QString &elemento)
    {
        const QString abre = QLatin1Char('<') + elemento + QLatin1Char('>');
        const int i = xml.indexOf(abre);
        return i < 0 ? QDateTime() : QDateTime::fromString(xml.mid(i + abre.size(), 25), Qt::ISODate);
    }
    // A host row's date-time: a wall time of the emitter's state.
    static QDateTime instanteDaLinha(const QVariant &v)
    {
        const QDateTime parede = CampoDataHora(v);
        return QDateTime(parede.date(), parede.time(), dfe::FusoOficialDaUF(QStringLiteral("SP")));
    }
};

TEST_F(FusoHorarioE2E, NotaLinhasEVendaNomeiamOInstanteDoRelogio)
{
    // The program clock runs at 01:30:10 UTC of the latest such moment (less than a day ago): still the
    // day before in São Paulo, already the next day in UTC and in Tokyo.
    const QDateTime real = QDateTime::currentDateTimeUtc();
    QDateTime alvo(real.date(), QTime(1, 30, 10), Qt::UTC);
    if (alvo > real)
        alvo = alvo.addDays(-1);
    const qint64 atraso = real.secsTo(alvo);
    DefineRelogio([atraso] { return QDateTime::currentDateTime().addSecs(atraso); });
    const QTimeZone sp = dfe::FusoOficialDaUF(QStringLiteral("SP"));

    const QDateTime antes = Agora().addSecs(-1);
    const TResultadoEmissao r = emite(1);
    const QDateTime depois = Agora().addSecs(1);
    ASSERT_EQ(r.status, 100) << caixas().join(QLatin1Char('\n')).toStdString();

    const QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    const QSqlRecord &t = linhas[0];
    const QString xml = texto(t.value(QStringLiteral("NFeXml")));
    const QDateTime dhEmi = instanteDoTexto(xml, QStringLiteral("dhEmi"));
    ASSERT_TRUE(dhEmi.isValid()) << xml.left(600).toStdString();
    EXPECT_TRUE(dhEmi >= antes.addSecs(-60) && dhEmi <= depois)
        << dhEmi.toString(Qt::ISODate).toStdString() << " " << antes.toUTC().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(dhEmi.offsetFromUtc(), sp.offsetFromUtc(dhEmi));
    const QDateTime dhSaiEnt = instanteDoTexto(xml, QStringLiteral("dhSaiEnt"));
    EXPECT_EQ(dhSaiEnt.offsetFromUtc(), sp.offsetFromUtc(dhSaiEnt));

    // The attempt row: issue and exit as written in the note, the status time from the clock.
    EXPECT_EQ(instanteDaLinha(t.value(QStringLiteral("DataHoraEmissao"))), dhEmi);
    EXPECT_EQ(instanteDaLinha(t.value(QStringLiteral("DataHoraSaida"))), dhSaiEnt);
    const QDateTime status = instanteDaLinha(t.value(QStringLiteral("NFeDHStatus")));
    EXPECT_TRUE(status >= antes && status <= depois) << status.toString(Qt::ISODate).toStdString();
    // The sale's date is the note's date in São Paulo (the day before UTC's).
    EXPECT_EQ(CampoData(venda(1).value(QStringLiteral("DataNota"))), dhEmi.toTimeZone(sp).date());
    EXPECT_NE(dhEmi.toTimeZone(sp).date(), dhEmi.toUTC().date());
    // The month folder is the emitter's month.
    EXPECT_EQ(r.arquivoXMLMes, maquina->pastaMes() + r.chave + QStringLiteral(".xml"));
}

} // namespace
