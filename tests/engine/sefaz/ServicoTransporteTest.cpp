// The services over a recording transport (the engine's OnTransmit hook): the exact request envelope,
// the request and answer files, the status and log hooks, and the texts of broken answers.

#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "platform/Mensagens.h"

#include "PkiTeste.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Wraps the given bytes in a SOAP 1.2 envelope whose nfeResultMsg carries the status-service
// namespace, so the engine has to dig the result out of the body. Tests also cut the whole wrapped
// answer to make broken envelopes.
QByteArray respostaSoap(const QByteArray &resultado)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">" +
           resultado + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// A status answer with cStat 107 and tMed 1. xMotivo uses numeric character references, so the
// tests also check that the engine decodes them into "Serviço em Operação".
const QByteArray kStatus107 =
    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>107</cStat><xMotivo>Servi&#231;o em Opera&#231;&#227;o</xMotivo>"
    "<cUF>35</cUF><dhRecbto>2024-03-10T14:03:22-03:00</dhRecbto><tMed>1</tMed></retConsStatServ>";

// Records every OnTransmit call in order and answers from a queue. Each call takes the next queued
// answer, even a failing one, or an empty answer once the queue is exhausted. HTTP is always
// reported as 200. interno is copied into the internal code on every call until a test changes it,
// so a nonzero value makes every exchange fail from the transport side.
struct Gravador {
    QList<QByteArray> envelopes;
    QStringList urls, acoes;
    QList<QByteArray> respostas;
    int interno = 0;

    void instalar(TMotorNFe &m)
    {
        // The results go back through the reference parameters. The unnamed QString argument is
        // ignored.
        m.OnTransmit = [this](const QByteArray &env, const QString &url, int &http, int &codigoInterno,
                              QByteArray &resposta, const QString &, const QString &acao) {
            envelopes << env;
            urls << url;
            acoes << acao;
            http = 200;
            codigoInterno = interno;
            resposta = respostas.isEmpty() ? QByteArray() : respostas.takeFirst();
        };
    }
};

// Each test gets a fresh temporary folder for saved files, SP homologação settings, schemas from
// the test resources and the recording transport. log collects every line passed to OnGerarLog and
// estados every status the engine reports, in order.
class ServicoTransporte : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TMotorNFe motor;
    Gravador transporte;
    QStringList log;
    std::vector<TStatusMotorNFe> estados;

    void SetUp() override
    {
        TConfiguracoesNFe &c = motor.Configuracoes();
        c.Arquivos.SetPathSalvar(dir.path());
        c.Arquivos.SetPathSchemas(testsupport::resourcesDir() + QStringLiteral("/schemas"));
        c.Arquivos.SetIniServicos(QString()); // the embedded table
        c.WebServices.SetUF(QStringLiteral("SP"));
        c.WebServices.Ambiente = taHomologacao;
        transporte.instalar(motor);
        motor.OnGerarLog = [this](const QString &m, bool &) { log << m; };
        motor.OnStatusChange = [this](TMotorDFe &m) { estados.push_back(m.Status()); };
    }

    // Runs f and returns the EMotorDFeException text. Any other exception escapes and fails the
    // test. When nothing is thrown it returns a marker text, so a comparison against an expected
    // message shows the missing exception.
    QString mensagemDe(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const EMotorDFeException &e) {
            return e.mensagem();
        }
        return QStringLiteral("(nenhuma exceção)");
    }
};

TEST_F(ServicoTransporte, StatusSendsTheGoldenEnvelopeAndReadsTheAnswer)
{
    transporte.respostas << respostaSoap(kStatus107);
    TNFeStatusServico &s = motor.WebServices.StatusServico;
    ASSERT_TRUE(s.Executar());
    ASSERT_EQ(transporte.envelopes.size(), 1);
    // The request is compared byte for byte with the golden file, after trimming the file and
    // prepending the XML declaration the engine writes.
    EXPECT_EQ(transporte.envelopes[0],
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                  testsupport::readFile(QStringLiteral(RAVENDO_TEST_DATA_DIR "/envelope-status-sp-h.xml")).trimmed());
    EXPECT_EQ(transporte.urls[0],
              QStringLiteral("https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"));
    EXPECT_EQ(transporte.acoes[0],
              QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
    EXPECT_EQ(s.VersaoServico, QStringLiteral("4.00"));
    EXPECT_EQ(s.cStat, 107);
    EXPECT_EQ(s.xMotivo, QStringLiteral("Serviço em Operação"));
    EXPECT_EQ(s.TMed, 1);
    EXPECT_EQ(s.Msg, QStringLiteral("Serviço em Operação\r\n"));
    // Exactly two status changes are expected: into stNFeStatusServico when the call starts, and
    // back to stIdle when it ends.
    EXPECT_EQ(estados, (std::vector<TStatusMotorNFe>{stNFeStatusServico, stIdle}));
    EXPECT_EQ(log.first(), QStringLiteral("Inicio TNFeStatusServico"));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Versão Layout: 4.00 \r\nAmbiente: Homologação\r\n")))
        << log.last().toStdString();

    // Request and extracted answer are saved under the date-time prefix.
    const QStringList arquivos = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // Both files share the date-time prefix, so sorting by name puts "-ped-sta.xml" before
    // "-sta.xml", because 'p' sorts before 's'. That ordering is why index 0 is the request.
    ASSERT_EQ(arquivos.size(), 2) << arquivos.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(arquivos[0].endsWith(QStringLiteral("-ped-sta.xml")));
    EXPECT_TRUE(arquivos[1].endsWith(QStringLiteral("-sta.xml")));
    // The saved answer is only the retConsStatServ taken out of the SOAP body, with a UTF-8
    // declaration added. The envelope is not saved.
    EXPECT_EQ(testsupport::readFile(dir.filePath(arquivos[1])),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kStatus107);
}

TEST_F(ServicoTransporte, AnAnswerSentAsEscapedTextIsReadAsXml)
{
    QByteArray escapado = kStatus107;
    // '&' must be escaped first. Otherwise the '&' of each later "&lt;" or "&gt;" would be escaped
    // again. Done in this order, "&#231;" becomes "&amp;#231;", and the engine must unescape the
    // text before it can parse the XML.
    escapado.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    transporte.respostas << respostaSoap(escapado);
    ASSERT_TRUE(motor.WebServices.StatusServico.Executar());
    EXPECT_EQ(motor.WebServices.StatusServico.xMotivo, QStringLiteral("Serviço em Operação"));
}

// nome becomes the test name. inicioMensagem is only a prefix, because some messages go on with
// the raw answer.
struct CasoQuebrado {
    const char *nome;
    QByteArray resposta;
    const char *inicioMensagem;
};

class RespostasQuebradas : public ServicoTransporte, public ::testing::WithParamInterface<CasoQuebrado>
{
};

// Every broken answer makes Executar throw. The last log line must be that same message with
// "ERRO: " in front, and the status must be back to stIdle despite the exception.
TEST_P(RespostasQuebradas, GiveTheServiceTextAndTheCause)
{
    transporte.respostas << GetParam().resposta;
    const QString m = mensagemDe([&] { motor.WebServices.StatusServico.Executar(); });
    EXPECT_TRUE(m.startsWith(QString::fromUtf8(GetParam().inicioMensagem))) << m.toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("ERRO: ") + m);
    EXPECT_EQ(motor.Status(), stIdle);
}

const char kErroStatus[] = "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n";

// "vazia" gives the service text plus "Erro ao obter resposta do webservice.". "html_503" gives
// the same text followed by CRLF and the raw answer. "truncada" keeps only the first 150 bytes of
// the envelope, and only the service text is asserted for it.
INSTANTIATE_TEST_SUITE_P(
    Casos, RespostasQuebradas,
    ::testing::Values(
        CasoQuebrado{"vazia", QByteArray(),
                     "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\nErro ao obter "
                     "resposta do webservice."},
        CasoQuebrado{"html_503", "<html><body>503 Service Unavailable</body></html>",
                     "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\nErro ao obter "
                     "resposta do webservice.\r\n<html>"},
        CasoQuebrado{"truncada", respostaSoap(kStatus107).left(150), kErroStatus}),
    [](const ::testing::TestParamInfo<CasoQuebrado> &i) { return std::string(i.param.nome); });

TEST_F(ServicoTransporte, ATruncatedResultReadsAsStatusZeroAndFails)
{
    // This cuts the inner result, not the envelope. Executar must return false without throwing,
    // since a thrown exception would fail the test here, and cStat reads 0.
    transporte.respostas << respostaSoap(kStatus107.left(120));
    EXPECT_FALSE(motor.WebServices.StatusServico.Executar());
    EXPECT_EQ(motor.WebServices.StatusServico.cStat, 0);
}

TEST_F(ServicoTransporte, TransportFailureEndsTheCall)
{
    // Any nonzero internal code counts as a transport failure. The request file is written even
    // though nothing was sent.
    transporte.interno = 12002;
    EXPECT_EQ(mensagemDe([&] { motor.WebServices.StatusServico.Executar(); }),
              QString::fromUtf8(kErroStatus) + QStringLiteral("Erro ao Transmitir"));
    // The request file is written before sending.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*-ped-sta.xml")}, QDir::Files).size(), 1);
}

// The failure hook: it sees every failed exchange and may have it repeated or dropped.
TEST_F(ServicoTransporte, TransmitErrorHookRepeatsDropsOrPassesTheFailureOn)
{
    struct Aviso {
        int http, interno;
        QString acao, url;
        QByteArray envelope;
    };
    QList<Aviso> avisos;
    // Selects the hook's behaviour for each of the three phases below.
    enum { repetir, tratar, passar } decisao = repetir;
    motor.OnTransmitError = [&](int http, int interno, const QString &acao, const QByteArray &envelope,
                                const QString &url, bool &tratado, bool &repete) {
        avisos << Aviso{http, interno, acao, url, envelope};
        // In the repetir phase the hook clears the transport failure before asking for a repeat,
        // so the repeated exchange goes through.
        if (decisao == repetir) {
            transporte.interno = 0; // the next attempt goes through
            repete = true;
        }
        // tratado is set only in the tratar phase. In the repetir and passar phases it stays
        // false.
        tratado = decisao == tratar;
    };

    // Repeated: the second exchange answers and the call succeeds.
    transporte.interno = 12002;
    // Two answers are queued because the failing exchange also takes one. The empty answer goes to
    // the failed attempt and the status answer goes to the repeat.
    transporte.respostas << QByteArray() << respostaSoap(kStatus107);
    ASSERT_TRUE(motor.WebServices.StatusServico.Executar());
    EXPECT_EQ(motor.WebServices.StatusServico.cStat, 107);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0].interno, 12002);
    // The hook reports the HTTP code separately from the internal code. The recorder always gives
    // 200.
    EXPECT_EQ(avisos[0].http, 200);
    EXPECT_EQ(avisos[0].url, transporte.urls[0]);
    EXPECT_EQ(avisos[0].acao, transporte.acoes[0]);
    EXPECT_EQ(avisos[0].envelope, transporte.envelopes[0]);
    EXPECT_EQ(transporte.envelopes.size(), 2);
    // The repeat sends the identical envelope to the same recorded URL and action.
    EXPECT_EQ(transporte.envelopes[1], transporte.envelopes[0]);

    // Dropped: the call goes on with no answer and fails for that reason, not the transport's.
    decisao = tratar;
    // The queue is now empty, so the dropped failure leaves the call with an empty answer. interno
    // stays 12029 into the passar phase, because only the repetir branch resets it.
    transporte.interno = 12029;
    EXPECT_EQ(mensagemDe([&] { motor.WebServices.StatusServico.Executar(); }),
              QString::fromUtf8(kErroStatus) + QStringLiteral("Erro ao obter resposta do webservice."));
    EXPECT_EQ(avisos.size(), 2);

    // Passed on: the transport's failure ends the call as without the hook.
    decisao = passar;
    EXPECT_EQ(mensagemDe([&] { motor.WebServices.StatusServico.Executar(); }),
              QString::fromUtf8(kErroStatus) + QStringLiteral("Erro ao Transmitir"));
    // Every failed exchange calls the hook once: three calls across the three phases.
    EXPECT_EQ(avisos.size(), 3);
}

// The summary of a call is shown in a box only when WebServices.Visualizar asks for it and no log
// handler took the line.
TEST_F(ServicoTransporte, VisualizarShowsTheSummaryInABox)
{
    RespondedorRoteirizado respostas;
    RespondedorInstalado instalado(&respostas);
    // One answer is queued for each of the three Executar calls below.
    transporte.respostas << respostaSoap(kStatus107) << respostaSoap(kStatus107) << respostaSoap(kStatus107);
    ASSERT_TRUE(motor.WebServices.StatusServico.Executar());
    EXPECT_TRUE(respostas.registros().isEmpty()) << "off by default";

    motor.Configuracoes().WebServices.Visualizar = true;
    ASSERT_TRUE(motor.WebServices.StatusServico.Executar());
    ASSERT_EQ(respostas.registros().size(), 1);
    EXPECT_EQ(respostas.registros()[0].texto, log.last());
    EXPECT_TRUE(respostas.registros()[0].texto.startsWith(QStringLiteral("Versão Layout: 4.00")));
    // The box is shown with the same text as the last log line, which is the call summary.
    EXPECT_EQ(respostas.registros()[0].tipo, 2);

    // The handler now marks each line as taken. No box is added, and from here on log no longer
    // receives lines.
    motor.OnGerarLog = [](const QString &, bool &tratado) { tratado = true; };
    ASSERT_TRUE(motor.WebServices.StatusServico.Executar());
    EXPECT_EQ(respostas.registros().size(), 1) << "a line the handler took is not shown";
}

// Layouts before 4.00 carry the SOAP header nfeCabecMsg; a 4.00 call sends none and leaves the
// setting as it was.
TEST_F(ServicoTransporte, HeaderElementIsClearedOnlyDuringA400Call)
{
    TNFeStatusServico &s = motor.WebServices.StatusServico;
    EXPECT_EQ(s.HeaderElement, QStringLiteral("nfeCabecMsg"));
    transporte.respostas << respostaSoap(kStatus107);
    ASSERT_TRUE(s.Executar());
    EXPECT_FALSE(transporte.envelopes[0].contains("Header"));
    EXPECT_FALSE(transporte.envelopes[0].contains("nfeCabecMsg"));
    // The setting still reads nfeCabecMsg after the call, even though the envelope carried no
    // header.
    EXPECT_EQ(s.HeaderElement, QStringLiteral("nfeCabecMsg"));
}

// An answer far larger than any SEFAZ answer is refused before it is read.
TEST_F(ServicoTransporte, AnOversizedAnswerIsRefusedBeforeReading)
{
    QByteArray enorme = kStatus107;
    // Inserts 17 × 1024 × 1024 = 17,825,792 'x' bytes inside xMotivo. The XML therefore stays well
    // formed, and only its size can cause the refusal.
    enorme.insert(enorme.indexOf("</xMotivo>"), QByteArray(17 * 1024 * 1024, 'x'));
    transporte.respostas << respostaSoap(enorme);
    const QString m = mensagemDe([&] { motor.WebServices.StatusServico.Executar(); });
    EXPECT_TRUE(m.startsWith(QString::fromUtf8(kErroStatus) + QStringLiteral("Documento XML recusado: tem ")))
        << m.left(300).toStdString();
    EXPECT_EQ(motor.WebServices.StatusServico.cStat, 0);
}

TEST_F(ServicoTransporte, VoidingRefusesBadInputBeforeAnyRequest)
{
    EXPECT_EQ(mensagemDe([&] {
                  // This CNPJ differs from the accepted one only in its last digit, and this one
                  // fails validation. The next two calls use the accepted CNPJ so that the
                  // justification checks are reached.
                  motor.WebServices.Inutiliza(QStringLiteral("11222333000180"),
                                              QStringLiteral("Justificativa longa ok"), 24, 55, 1, 1, 2);
              }),
              QStringLiteral("CNPJ: 11222333000180, inválido."));
    EXPECT_EQ(mensagemDe([&] {
                  // A justification made only of spaces is treated as missing.
                  motor.WebServices.Inutiliza(QStringLiteral("11222333000181"), QStringLiteral("  "), 24, 55, 1, 1, 2);
              }),
              QStringLiteral("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"));
    EXPECT_EQ(mensagemDe([&] {
                  // "14 caracteres." is 2 + 1 + 11 = 14 characters, one short of the minimum of
                  // 15. The 22-character justification above would pass this check.
                  motor.WebServices.Inutiliza(QStringLiteral("11222333000181"), QStringLiteral("14 caracteres."), 24,
                                              55, 1, 1, 2);
              }),
              QStringLiteral("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no "
                             "minimo 15 caracteres"));
    // None of the three refusals reached the transport.
    EXPECT_TRUE(transporte.envelopes.isEmpty());
}

TEST_F(ServicoTransporte, EventBatchLimits)
{
    EXPECT_EQ(mensagemDe([&] { motor.EnviarEvento(1); }), QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    // 21 events is one over the maximum of 20 that the message states.
    for (int i = 0; i < 21; ++i)
        motor.EventoNFe.Evento.New();
    EXPECT_EQ(mensagemDe([&] { motor.EnviarEvento(1); }),
              QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21"));
    EXPECT_TRUE(transporte.envelopes.isEmpty());
}

TEST_F(ServicoTransporte, QueryNeedsAValidKey)
{
    EXPECT_EQ(mensagemDe([&] { motor.Consultar(); }),
              QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
    // A key of only three digits is refused with its own text, without the "ERRO: " prefix.
    EXPECT_EQ(mensagemDe([&] { motor.Consultar(QStringLiteral("123")); }), QStringLiteral("Chave \"123\" inválida."));
}

TEST_F(ServicoTransporte, ABatchAboveTheLimitIsRefusedBeforeSending)
{
    NotaFiscal *n = motor.NotasFiscais.Add();
    n->NFe.Ide.tpAmb = taHomologacao;
    n->NFe.Ide.cUF = 35;
    // The note's XML is kTamanhoMaximo 'x' characters plus the NFe wrapper tags, so the batch is
    // above the limit. The check must trip before anything reaches the transport.
    QString grande = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><Signature/>") +
                     QString(TNFeRecepcao::kTamanhoMaximo, QLatin1Char('x')) + QStringLiteral("</NFe>");
    n->SetXMLOriginal(grande);
    const QString m = mensagemDe([&] { motor.WebServices.Envia(1); });
    EXPECT_TRUE(m.contains(QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes")))
        << m.toStdString();
    EXPECT_TRUE(transporte.envelopes.isEmpty());
}

} // namespace
