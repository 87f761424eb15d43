// The engine against the SEFAZ simulator, run in-process over TLS with the test PKI: status, synchronous
// and asynchronous authorisation with the stored nfeProc, a bad signature, the protocol query before and
// after a cancellation, a correction letter, a voiding, and a lost answer recovered by the query.

#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/security/TokenPKCS11.h"
#include "engine/security/XmlLibXml2.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/transport/TMotorWinReqResp.h"
#include "engine/xml/DataHoraDFe.h"
#include "platform/Relogio.h"
#include "tools/sefaz-sim/ServidorSefaz.h"
#include "tools/sefaz-sim/SimuladorSefaz.h"

#include "PkiTeste.h"
#include "TokenTeste.h"
#include "tests/engine/xml/NotasTeste.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Runs the NFe engine end to end against an in-process SEFAZ simulator reached over TLS. Once per
// suite, SetUpTestSuite starts the simulator and its TLS server, writes the service table and adds
// the test CA to the default TLS options. After that, each test only builds a fresh TMotorNFe,
// passes it through configurar and calls one service. The simulator, its folder and the
// proximoNumero counter are static, so every test of a suite shares them, while each test writes
// its files under its own temporary folder. ServicoSimuladorToken moves the emitter's key onto a
// SoftHSM2 token, and FusoHorarioSimulador adds helpers that read instants back from stored XML
// and send correction letters stamped at a chosen time.
QString schema(const char *nome)
{
    return testsupport::resourcesDir() + QStringLiteral("/schemas/") + QLatin1String(nome);
}

class ServicoSimulador : public ::testing::Test
{
protected:
    // Static members created in SetUpTestSuite and dropped in TearDownTestSuite; the simulator
    // keeps its data under pastaSim, so it outlives each single test.
    static inline std::unique_ptr<QTemporaryDir> pastaSim;
    static inline std::unique_ptr<sefazsim::SimuladorSefaz> sim;
    static inline std::unique_ptr<sefazsim::ServidorSefaz> servidor;
    static inline QString tabela;
    // Next note number, incremented before each use; it starts at (seconds since epoch mod 100000)
    // × 10, e.g. 1230 when that remainder is 123, so the first note gets 1231.
    static inline int proximoNumero = 0;

    static void SetUpTestSuite()
    {
        pastaSim = std::make_unique<QTemporaryDir>();
        sefazsim::TConfigSim config;
        // The simulator's schema folder lives in the temporary folder, apart from the schemas the
        // engine reads from resources.
        config.pastaSchemas = pastaSim->filePath(QStringLiteral("schemas"));
        sim = std::make_unique<sefazsim::SimuladorSefaz>(config);
        QString erro;
        // ASSERT in a void static function returns early, so a failed start skips the rest of the
        // setup and the server is never created.
        ASSERT_TRUE(sim->Iniciar(&erro)) << erro.toStdString();
        sefazsim::TConfigServidor cs;
        cs.certificado = pki::Arquivo("server.crt");
        cs.chave = pki::Arquivo("server.key");
        cs.ca = pki::Arquivo("ca.crt");
        // The server is built on the simulator object, so the simulator must be destroyed after
        // it, as TearDownTestSuite does.
        servidor = std::make_unique<sefazsim::ServidorSefaz>(*sim, cs);
        ASSERT_TRUE(servidor->Iniciar(&erro)) << erro.toStdString();
        tabela = pastaSim->filePath(QStringLiteral("servicos.ini"));
        // The service table points the engine's endpoints at this server; configurar passes it to
        // every engine through SetIniServicos.
        ASSERT_TRUE(servidor->GravarTabelaServicos(tabela, &erro)) << erro.toStdString();
        // The default TLS options are process-wide: adding the test CA lets every engine made
        // later trust the server certificate without further setup.
        TOpcoesTLS tls = TOpcoesTLS::Padrao();
        tls.ArquivosCA << pki::Arquivo("ca.crt");
        TOpcoesTLS::DefinirPadrao(tls);
        // Numbers differ per run so that a persisted simulator state never sees a duplicate.
        proximoNumero = int(QDateTime::currentSecsSinceEpoch() % 100000) * 10;
    }

    static void TearDownTestSuite()
    {
        // The server may be null if SetUpTestSuite stopped at an earlier assertion.
        if (servidor)
            servidor->Parar();
        // Reset order: server first, since it refers to the simulator; the folder last, since the
        // simulator's files live in it.
        servidor.reset();
        sim.reset();
        pastaSim.reset();
    }

    // Per-test output folder: stored notes, events, voidings and batch files of one test never
    // reach another.
    QTemporaryDir dir;

    // Shared engine setup: PFX certificate, SP in homologation, TLS 1.2 and a 10-second timeout,
    // every output path under dir, schemas from the test resources, and the simulator's service
    // table.
    void configurar(TMotorNFe &m)
    {
        TConfiguracoesNFe &c = m.Configuracoes();
        c.Geral.SetSSLLib(TSSLLib::libWinCrypt);
        c.Certificados.SetArquivoPFX(pki::Arquivo("empresa.pfx"));
        c.Certificados.SetSenha(pki::Senha());
        c.WebServices.SetUF(QStringLiteral("SP"));
        c.WebServices.Ambiente = taHomologacao;
        c.WebServices.SetSSLType(TSSLType::LT_TLSv1_2);
        c.WebServices.SetTimeOut(10000);
        c.Arquivos.SetPathSalvar(dir.path());
        c.Arquivos.SetPathNFe(dir.path() + QStringLiteral("/nfe"));
        c.Arquivos.SetPathEvento(dir.path() + QStringLiteral("/eventos"));
        c.Arquivos.SetPathInu(dir.path() + QStringLiteral("/inu"));
        c.Arquivos.SetPathSchemas(testsupport::resourcesDir() + QStringLiteral("/schemas"));
        c.Arquivos.SetIniServicos(tabela);
    }

    // A signed note of today with a fresh number.
    NotaFiscal *novaNota(TMotorNFe &m)
    {
        // Builds the note from the base test data, gives it the next number, sets dhEmi two
        // minutes before Agora() in SP's official zone, then signs and validates it; the note is
        // owned by m.NotasFiscais.
        NotaFiscal *n = m.NotasFiscais.Add();
        notasteste::PreencherNotaBase(n->NFe);
        n->NFe.Ide.nNF = ++proximoNumero;
        n->NFe.Ide.cNF = 0;
        dfe::ExpressarNoFuso(Agora().addSecs(-120), dfe::FusoOficialDaUF(QStringLiteral("SP")), n->NFe.Ide.dEmi,
                             n->NFe.Ide.fusoEmi);
        n->NFe.Ide.dSaiEnt = 0;
        n->Assinar();
        n->Validar();
        return n;
    }

    // Authorises one note synchronously and returns its key.
    QString autorizar()
    {
        TMotorNFe m;
        configurar(m);
        NotaFiscal *n = novaNota(m);
        // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions returning
        // void and this one returns the key.
        EXPECT_TRUE(m.WebServices.Envia(1, true));
        EXPECT_EQ(m.WebServices.Enviar.cStat, 100);
        // The engine is destroyed on return; only the stored nfeProc under dir/nfe and the
        // simulator's record of the note remain for the caller.
        return n->NumID();
    }

    // Returns the message of an EMotorDFeException thrown by f, or a fixed marker text when
    // nothing is thrown, so an expectation on the message fails visibly; other exception types
    // propagate.
    static QString mensagemDe(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const EMotorDFeException &e) {
            return e.mensagem();
        }
        return QStringLiteral("(nenhuma exceção)");
    }

    // Reads the file and checks it against the named XSD from the test resources; EXPECT lets the
    // test go on after a failure.
    static void validarSchema(const QString &arquivo, const char *xsd)
    {
        QString mensagem;
        EXPECT_TRUE(xmllib::ValidarSchema(testsupport::readFile(arquivo), schema(xsd), &mensagem))
            << arquivo.toStdString() << ": " << mensagem.toStdString();
    }
};

TEST_F(ServicoSimulador, StatusInOperation)
{
    TMotorNFe m;
    configurar(m);
    // 35 is the IBGE code of SP, the UF set by configurar.
    ASSERT_TRUE(m.WebServices.StatusServico.Executar()) << m.WebServices.StatusServico.Msg.toStdString();
    EXPECT_EQ(m.WebServices.StatusServico.cStat, 107);
    EXPECT_EQ(m.WebServices.StatusServico.cUF, 35);
}

TEST_F(ServicoSimulador, SynchronousAuthorisationStoresAValidNfeProc)
{
    TMotorNFe m;
    configurar(m);
    NotaFiscal *n = novaNota(m);
    // Batch number 7, synchronous; the batch number names the request file checked at the end.
    ASSERT_TRUE(m.WebServices.Envia(7, true));
    const TNFeRecepcao &e = m.WebServices.Enviar;
    EXPECT_EQ(e.cStat, 100);
    // The protocol is expected to be 15 characters long.
    EXPECT_EQ(e.Protocolo.size(), 15);
    EXPECT_TRUE(n->Confirmada());
    EXPECT_EQ(n->NFe.procNFe.nProt, e.Protocolo);
    // The authorised note is stored as dir/nfe/<key>-nfe.xml, and it must now hold the nfeProc
    // wrapper rather than the bare signed note.
    const QString arquivo = dir.path() + QStringLiteral("/nfe/") + n->NumID() + QStringLiteral("-nfe.xml");
    const QString texto = QString::fromUtf8(testsupport::readFile(arquivo));
    EXPECT_TRUE(texto.contains(QStringLiteral("<nfeProc"))) << texto.left(200).toStdString();
    validarSchema(arquivo, "procNFe_v4.00.xsd");
    // The stored processed note still carries a valid signature.
    TMotorNFe outro;
    configurar(outro);
    ASSERT_TRUE(outro.NotasFiscais.LoadFromFile(arquivo, false));
    QString erros;
    EXPECT_TRUE(outro.NotasFiscais.VerificarAssinatura(erros)) << erros.toStdString();
    EXPECT_EQ(outro.NotasFiscais[0].cStat(), 100);
    // Request and answer files of the batch.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("7-env-lot.xml"))));
}

TEST_F(ServicoSimulador, AsynchronousBatchIsPolledUntilProcessed)
{
    TMotorNFe m;
    configurar(m);
    // One second between polls of the batch receipt.
    m.Configuracoes().WebServices.SetIntervaloTentativas(1000);
    NotaFiscal *n = novaNota(m);
    std::vector<TStatusMotorNFe> estados;
    // The callback collects every status change; estados outlives m's use inside this test.
    m.OnStatusChange = [&](TMotorDFe &x) { estados.push_back(x.Status()); };
    // Asynchronous: the first answer is 103 with a receipt, and Envia then polls Retorno until the
    // note itself is answered 100.
    ASSERT_TRUE(m.WebServices.Envia(8, false));
    EXPECT_EQ(m.WebServices.Enviar.cStat, 103);
    const QString recibo = m.WebServices.Enviar.Recibo;
    EXPECT_EQ(recibo.size(), 15);
    EXPECT_EQ(m.WebServices.Retorno.cStat, 100);
    EXPECT_EQ(m.WebServices.Retorno.ChaveNFe, n->NumID());
    EXPECT_TRUE(n->Confirmada());
    // stNFeRetRecepcao must appear while polling, and the engine must be back in stIdle once Envia
    // returns.
    EXPECT_TRUE(std::find(estados.begin(), estados.end(), stNFeRetRecepcao) != estados.end());
    EXPECT_EQ(m.Status(), stIdle);
    // The poll's request and answer files are named by the receipt, unlike the synchronous batch
    // file named by the batch number.
    EXPECT_TRUE(QFile::exists(dir.filePath(recibo + QStringLiteral("-ped-rec.xml"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(recibo + QStringLiteral("-pro-rec.xml"))));
    validarSchema(dir.path() + QStringLiteral("/nfe/") + n->NumID() + QStringLiteral("-nfe.xml"), "procNFe_v4.00.xsd");
}

TEST_F(ServicoSimulador, BadSignatureIsRefusedAndNothingIsStoredAsAuthorised)
{
    TMotorNFe m;
    configurar(m);
    NotaFiscal *n = novaNota(m);
    // The text is changed after signing, so the signed content no longer matches its signature;
    // the altered XML is set as the note's original.
    n->SetXMLOriginal(QString(n->XMLAssinadoAtual()).replace(QStringLiteral("PARAFUSO"), QStringLiteral("PREGO")));
    // Envia may throw or return; either way the test reads cStat afterwards and keeps any message.
    const QString msg = mensagemDe([&] { m.WebServices.Envia(9, true); });
    EXPECT_EQ(m.WebServices.Enviar.cStat, 297) << msg.toStdString();
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_FALSE(n->Confirmada());
    const QString arquivo = dir.path() + QStringLiteral("/nfe/") + n->NumID() + QStringLiteral("-nfe.xml");
    // If no file was stored, readFile's result does not contain the tag either, so this holds in
    // both cases.
    EXPECT_FALSE(testsupport::readFile(arquivo).contains("<nfeProc"));
}

TEST_F(ServicoSimulador, QueryThenCancellationThenQueryAgain)
{
    // Each block below uses a fresh engine, so only the stored files under dir and the simulator's
    // state link the steps.
    const QString chave = autorizar();
    {
        TMotorNFe m;
        configurar(m);
        ASSERT_TRUE(m.Consultar(chave));
        EXPECT_EQ(m.WebServices.Consulta.cStat, 100);
        EXPECT_EQ(m.WebServices.Consulta.Protocolo.size(), 15);
    }
    QString protocoloCancelamento;
    {
        TMotorNFe m;
        configurar(m);
        // The stored nfeProc is loaded into the engine before the cancellation event is built.
        ASSERT_TRUE(m.NotasFiscais.LoadFromFile(
            dir.path() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml"), false));
        TInfEventoCollectionItem *e = m.EventoNFe.Evento.New();
        e->InfEvento.chNFe = chave;
        e->InfEvento.tpEvento = teCancelamento;
        e->InfEvento.detEvento.xJust = QStringLiteral("Pedido cancelado pelo cliente");
        ASSERT_TRUE(m.EnviarEvento(1));
        // 128 is the answer to the event batch; 135 is the answer to the single event inside it.
        EXPECT_EQ(m.WebServices.EnvEvento.cStat, 128);
        const TRetInfEvento &r = m.EventoNFe.Evento[0].RetInfEvento;
        EXPECT_EQ(r.cStat, 135) << r.xMotivo.toStdString();
        protocoloCancelamento = r.nProt;
        ASSERT_FALSE(r.NomeArquivo.isEmpty());
        // The name is event type + key + two-digit sequence + suffix, e.g. 110111 followed by the
        // 44-digit key, then 01 and -procEventoNFe.xml.
        EXPECT_EQ(QFileInfo(r.NomeArquivo).fileName(),
                  QStringLiteral("110111") + chave + QStringLiteral("01-procEventoNFe.xml"));
        const QByteArray proc = testsupport::readFile(r.NomeArquivo);
        EXPECT_TRUE(proc.contains("<procEventoNFe")) << proc.left(200).toStdString();
        EXPECT_TRUE(proc.contains("<retEvento"));
    }
    TMotorNFe m;
    configurar(m);
    ASSERT_TRUE(m.Consultar(chave));
    // After the cancellation the same query answers 101, and the protocol it returns is the
    // cancellation's, not the authorisation's.
    EXPECT_EQ(m.WebServices.Consulta.cStat, 101);
    EXPECT_EQ(m.WebServices.Consulta.Protocolo, protocoloCancelamento);
}

TEST_F(ServicoSimulador, CorrectionLettersWithIncreasingSequence)
{
    const QString chave = autorizar();
    // Sequence 1 and then 2, each sent from a new engine with the batch number equal to the
    // sequence; unlike the cancellation, no note is loaded and the CNPJ is set by hand.
    for (int seq = 1; seq <= 2; ++seq) {
        TMotorNFe m;
        configurar(m);
        TInfEventoCollectionItem *e = m.EventoNFe.Evento.New();
        e->InfEvento.chNFe = chave;
        e->InfEvento.CNPJ = QLatin1String(pki::kCNPJ);
        e->InfEvento.tpEvento = teCCe;
        e->InfEvento.nSeqEvento = seq;
        e->InfEvento.detEvento.xCorrecao = QStringLiteral("Correcao numero %1 do endereco de entrega").arg(seq);
        ASSERT_TRUE(m.EnviarEvento(seq));
        EXPECT_EQ(m.EventoNFe.Evento[0].RetInfEvento.cStat, 135)
            << m.EventoNFe.Evento[0].RetInfEvento.xMotivo.toStdString();
        EXPECT_TRUE(QFile::exists(m.EventoNFe.Evento[0].RetInfEvento.NomeArquivo));
    }
}

TEST_F(ServicoSimulador, VoidingGrantedIsStoredAsProcInutNFe)
{
    TMotorNFe m;
    configurar(m);
    // Reserves four numbers: with proximoNumero at 1230, inicio is 1231, fim is 1234 and the
    // counter is left at 1234.
    const int inicio = ++proximoNumero;
    const int fim = (proximoNumero += 3);
    ASSERT_TRUE(m.Inutilizar(QLatin1String(pki::kCNPJ), QStringLiteral("Numeracao pulada por falha no sistema"), fim,
                             inicio, 1, AgoraDosDocumentos(35, TTimeZoneConf()).date().year()));
    const TNFeInutilizacao &i = m.WebServices.Inutilizacao;
    // 102 is the answer expected for a granted voiding.
    EXPECT_EQ(i.cStat, 102);
    EXPECT_EQ(i.Protocolo.size(), 15);
    ASSERT_TRUE(QFile::exists(i.NomeArquivo)) << i.NomeArquivo.toStdString();
    EXPECT_TRUE(i.NomeArquivo.endsWith(QStringLiteral("-procInutNFe.xml")));
    validarSchema(i.NomeArquivo, "procInutNFe_v4.00.xsd");
}

// The same range asked again is answered 563. The stored proof of the granted voiding stays; with no
// proof stored (voided by another program) the 563 answer is stored. Both end in the exception.
TEST_F(ServicoSimulador, ARepeatedVoidingNeverReplacesTheGrantedProof)
{
    // Reserves three numbers; the same range is sent again below so that it collides.
    const int inicio = ++proximoNumero;
    const int fim = (proximoNumero += 2);
    const QString justificativa = QStringLiteral("Numeracao pulada por falha no sistema");
    QString arquivo;
    {
        TMotorNFe m;
        configurar(m);
        ASSERT_TRUE(
            m.Inutilizar(QLatin1String(pki::kCNPJ), justificativa, fim, inicio, 1, QDate::currentDate().year()));
        arquivo = m.WebServices.Inutilizacao.NomeArquivo;
    }
    // Bytes of the granted proof, kept to compare after the repeated request.
    const QByteArray concedida = testsupport::readFile(arquivo);
    ASSERT_TRUE(InutilizacaoConcedidaGravada(arquivo));

    // Each repetition uses a new engine and collects its log; it expects the 563 answer and the
    // same file name as the granted proof.
    auto repete = [&] {
        TMotorNFe m;
        configurar(m);
        QStringList log;
        // The bool parameter of OnGerarLog is ignored here.
        m.OnGerarLog = [&log](const QString &linha, bool &) { log << linha; };
        const QString msg = mensagemDe([&] {
            m.Inutilizar(QLatin1String(pki::kCNPJ), justificativa, fim, inicio, 1, QDate::currentDate().year());
        });
        EXPECT_EQ(m.WebServices.Inutilizacao.cStat, 563) << msg.toStdString();
        EXPECT_EQ(m.WebServices.Inutilizacao.NomeArquivo, arquivo);
        return log.join(QLatin1Char('\n'));
    };
    // First repetition, proof present: the file must be byte-for-byte unchanged and the log must
    // say the 563 answer does not replace it.
    const QString log = repete();
    EXPECT_TRUE(testsupport::readFile(arquivo) == concedida) << "the granted voiding was replaced";
    EXPECT_TRUE(log.contains(QStringLiteral("a resposta 563 não a substitui"))) << log.toStdString();

    // Second repetition, proof removed: the 563 answer is written at that path and is not taken as
    // a granted voiding.
    ASSERT_TRUE(QFile::remove(arquivo));
    repete();
    EXPECT_TRUE(testsupport::readFile(arquivo).contains("<cStat>563</cStat>"));
    EXPECT_FALSE(InutilizacaoConcedidaGravada(arquivo));
}

TEST_F(ServicoSimulador, ALostAnswerIsRecoveredByTheQuery)
{
    TMotorNFe m;
    configurar(m);
    NotaFiscal *n = novaNota(m);
    // The simulator drops its answer (descartar) under DefinirFalhas with count 1, so Envia throws
    // although the simulator has already processed the note.
    sefazsim::TFalhasSim falha;
    falha.descartar = true;
    sim->DefinirFalhas(falha, 1);
    EXPECT_THROW(m.WebServices.Envia(10, true), EMotorDFeException);
    EXPECT_FALSE(n->Confirmada());
    // The note was authorised all the same: the query by key gives its protocol and the nfeProc.
    ASSERT_TRUE(m.Consultar());
    EXPECT_EQ(m.WebServices.Consulta.cStat, 100);
    EXPECT_TRUE(n->Confirmada());
    EXPECT_TRUE(n->XMLOriginal().contains(QStringLiteral("<nfeProc")));
    validarSchema(dir.path() + QStringLiteral("/nfe/") + n->NumID() + QStringLiteral("-nfe.xml"), "procNFe_v4.00.xsd");
}

TEST_F(ServicoSimulador, MalformedAnswerGivesTheServiceText)
{
    TMotorNFe m;
    configurar(m);
    sefazsim::TFalhasSim falha;
    // A malformed answer must surface as the status service's heading followed by its
    // inactive-service text, with CRLF line ends.
    falha.malformado = true;
    sim->DefinirFalhas(falha, 1);
    const QString msg = mensagemDe([&] { m.WebServices.StatusServico.Executar(); });
    EXPECT_TRUE(msg.startsWith(
        QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n")))
        << msg.toStdString();
}

// The same services with the emitter's key on a PKCS#11 token (SoftHSM2, made for each test): the
// notes, events and voidings are signed by the token, and the token's key authenticates the mutual TLS.
class ServicoSimuladorToken : public ServicoSimulador
{
protected:
    // Points XDG_DATA_HOME into dir and creates a token in dir for each test; the PIN provider
    // counts its calls and always gives the test PIN.
    void SetUp() override
    {
        antigoXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("dados")).toUtf8()); // no folder store
        token = std::make_unique<tokenteste::TokenSoftHSM>(dir.path());
        ASSERT_TRUE(token->Erro().isEmpty()) << token->Erro().toStdString();
        TDFeSSL::RegistrarProvedorPin([this](const QString &, const QString &) {
            ++pedidosPin;
            return QByteArray(tokenteste::kPin);
        });
    }
    void TearDown() override
    {
        // The provider is unregistered and the PKCS#11 sessions are closed before the token is
        // destroyed, then the old XDG_DATA_HOME is restored, or unset when it was empty.
        TDFeSSL::RegistrarProvedorPin(nullptr);
        pkcs11::EncerrarSessoes(); // the next test has a token of its own
        token.reset();
        if (antigoXdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", antigoXdg);
    }

    void configurarToken(TMotorNFe &m)
    {
        configurar(m);
        TConfiguracoesNFe &c = m.Configuracoes();
        c.Certificados.SetSenha(QByteArray());
        c.Certificados.SetNumeroSerie(QLatin1String(pki::kSerieEmpresa));
        m.SSL().ModuloPKCS11 = QLatin1String(tokenteste::kModulo);
    }

    std::unique_ptr<tokenteste::TokenSoftHSM> token;
    QByteArray antigoXdg;
    int pedidosPin = 0;
};

TEST_F(ServicoSimuladorToken, StatusAuthorisationCancellationAndVoidingWithTheTokensKey)
{
    TMotorNFe m;
    configurarToken(m);
    ASSERT_TRUE(m.WebServices.StatusServico.Executar()) << m.WebServices.StatusServico.Msg.toStdString();
    EXPECT_EQ(m.WebServices.StatusServico.cStat, 107);
    // The certificate must be taken as type A3, i.e. read from the token.
    EXPECT_EQ(m.SSL().CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(m.SSL().ArquivoPFX(), QString());

    NotaFiscal *n = novaNota(m);
    ASSERT_TRUE(m.WebServices.Envia(21, true));
    EXPECT_EQ(m.WebServices.Enviar.cStat, 100);
    ASSERT_TRUE(n->Confirmada());
    const QString chave = n->NumID();
    const QString arquivo = dir.path() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml");
    validarSchema(arquivo, "procNFe_v4.00.xsd");
    QByteArray saida;
    // xmlsec1 checks the stored signature on its own, trusting the test CA and using infNFe's Id
    // attribute as the reference target.
    EXPECT_EQ(testsupport::runProgram(QStringLiteral("xmlsec1"),
                                      {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                       pki::Arquivo("ca.crt"), QStringLiteral("--id-attr:Id"),
                                       QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arquivo},
                                      &saida),
              0)
        << saida.toStdString();

    // Cleared and reloaded from disk, so the cancellation works from the stored nfeProc.
    m.NotasFiscais.Clear();
    ASSERT_TRUE(m.NotasFiscais.LoadFromFile(arquivo, false));
    TInfEventoCollectionItem *e = m.EventoNFe.Evento.New();
    e->InfEvento.chNFe = chave;
    e->InfEvento.tpEvento = teCancelamento;
    e->InfEvento.detEvento.xJust = QStringLiteral("Pedido cancelado pelo cliente");
    ASSERT_TRUE(m.EnviarEvento(22));
    EXPECT_EQ(m.EventoNFe.Evento[0].RetInfEvento.cStat, 135)
        << m.EventoNFe.Evento[0].RetInfEvento.xMotivo.toStdString();

    // A one-number range: inicio is both the first and the last number.
    const int inicio = ++proximoNumero;
    ASSERT_TRUE(m.Inutilizar(QLatin1String(pki::kCNPJ), QStringLiteral("Numeracao pulada por falha no sistema"), inicio,
                             inicio, 1, QDate::currentDate().year()));
    EXPECT_EQ(m.WebServices.Inutilizacao.cStat, 102);

    // Another engine of the same run (the next issue) uses the same login.
    TMotorNFe outro;
    configurarToken(outro);
    ASSERT_TRUE(outro.WebServices.StatusServico.Executar()) << outro.WebServices.StatusServico.Msg.toStdString();
    // Two engines made while the PIN was asked only once: the second engine reuses the token login
    // of the first.
    EXPECT_EQ(pedidosPin, 1);
}

TEST_F(ServicoSimuladorToken, WrongPinAndRemovedTokenStopBeforeAnythingIsSent)
{
    // Replaces the provider from SetUp with one that always answers a wrong PIN.
    TDFeSSL::RegistrarProvedorPin([](const QString &, const QString &) { return QByteArrayLiteral("1111"); });
    {
        TMotorNFe m;
        configurarToken(m);
        // The service puts its own heading before the token's text.
        const QString msg = mensagemDe([&] { m.WebServices.StatusServico.Executar(); });
        EXPECT_TRUE(msg.endsWith(QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado.")))
            << msg.toStdString();
    }
    // With the token removed, the lookup by serial number fails before any request is sent.
    ASSERT_TRUE(token->Remover()) << token->Erro().toStdString();
    TMotorNFe m;
    configurarToken(m);
    const QString msg = mensagemDe([&] { m.WebServices.StatusServico.Executar(); });
    EXPECT_TRUE(msg.endsWith(
        QStringLiteral("Certificado Série: \"%1\", não encontrado!").arg(QLatin1String(pki::kSerieEmpresa))))
        << msg.toStdString();
}

// Times against the simulator, on whatever zone the machine has: an event the engine stamps from the
// clock is accepted, and the simulator judges an event's time by the instant it names.
class FusoHorarioSimulador : public ServicoSimulador
{
protected:
    // Takes the 25 characters after the first <elemento>, the length of YYYY-MM-DDThh:mm:ss±hh:mm,
    // and parses them as ISO; gives an invalid QDateTime when the element is absent.
    static QDateTime instanteDoTexto(const QByteArray &xml, const char *elemento)
    {
        const QString texto = QString::fromUtf8(xml);
        const QString abre = QStringLiteral("<%1>").arg(QLatin1String(elemento));
        const int i = texto.indexOf(abre);
        return i < 0 ? QDateTime() : QDateTime::fromString(texto.mid(i + abre.size(), 25), Qt::ISODate);
    }

    // Sends a correction letter whose dhEvento is the given instant written in that instant's own
    // zone, and returns the event's cStat; EXPECT lets the cStat be returned even when sending
    // fails.
    int enviarCCe(const QString &chave, int seq, const QDateTime &quando)
    {
        TMotorNFe m;
        configurar(m);
        TInfEventoCollectionItem *e = m.EventoNFe.Evento.New();
        e->InfEvento.chNFe = chave;
        e->InfEvento.CNPJ = QLatin1String(pki::kCNPJ);
        e->InfEvento.tpEvento = teCCe;
        e->InfEvento.nSeqEvento = seq;
        dfe::ExpressarNoFuso(quando, quando.timeZone(), e->InfEvento.dhEvento, e->InfEvento.fusoEvento);
        e->InfEvento.detEvento.xCorrecao = QStringLiteral("Correcao do endereco de entrega da mercadoria");
        EXPECT_TRUE(m.EnviarEvento(seq));
        return m.EventoNFe.Evento[0].RetInfEvento.cStat;
    }
};

TEST_F(FusoHorarioSimulador, CancelamentoCarimbadoPeloMotorEAceitoEOsTempoNomeiamOInstanteDoRelogio)
{
    const QString chave = autorizar();
    const QByteArray nota =
        testsupport::readFile(dir.path() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml"));
    const QDateTime dhEmi = instanteDoTexto(nota, "dhEmi");
    ASSERT_TRUE(dhEmi.isValid()) << nota.left(600).toStdString();
    // dhEmi must name the instant novaNota set, two minutes before the clock, within 5 seconds,
    // and must carry SP's official offset for that instant.
    EXPECT_LE(std::abs(dhEmi.secsTo(Agora().addSecs(-120))), 5);
    EXPECT_EQ(dhEmi.offsetFromUtc(), dfe::FusoOficialDaUF(QStringLiteral("SP")).offsetFromUtc(dhEmi));

    TMotorNFe m;
    configurar(m);
    ASSERT_TRUE(
        m.NotasFiscais.LoadFromFile(dir.path() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml"), false));
    TInfEventoCollectionItem *e = m.EventoNFe.Evento.New();
    e->InfEvento.chNFe = chave;
    e->InfEvento.tpEvento = teCancelamento;
    e->InfEvento.detEvento.xJust = QStringLiteral("Pedido cancelado pelo cliente");
    ASSERT_TRUE(m.EnviarEvento(1));
    const TRetInfEvento &r = m.EventoNFe.Evento[0].RetInfEvento;
    // ASSERT stops here if the cancellation was refused, since the stored file read next would
    // then be missing.
    ASSERT_EQ(r.cStat, 135) << r.xMotivo.toStdString();
    const QDateTime dhEvento = instanteDoTexto(testsupport::readFile(r.NomeArquivo), "dhEvento");
    ASSERT_TRUE(dhEvento.isValid());
    // dhEvento is stamped by the engine from the clock; it must be within 30 seconds of now and
    // carry SP's offset for that instant.
    EXPECT_LE(std::abs(dhEvento.secsTo(Agora())), 30);
    EXPECT_EQ(dhEvento.offsetFromUtc(), dfe::FusoOficialDaUF(QStringLiteral("SP")).offsetFromUtc(dhEvento));
    // The event kept in the engine names the same instant as the text sent.
    EXPECT_EQ(dfe::InstanteDe(m.EventoNFe.Evento[0].InfEvento.dhEvento, m.EventoNFe.Evento[0].InfEvento.fusoEvento),
              dhEvento);
}

TEST_F(FusoHorarioSimulador, OSimuladorJulgaOInstanteENaoARelogioDeParede)
{
    const QString chave = autorizar();
    // Three hours ahead of the clock, written in Brasília's offset (the fault of a UTC wall clock
    // labelled -03:00): refused.
    EXPECT_EQ(enviarCCe(chave, 1, Agora().addSecs(3 * 3600).toTimeZone(dfe::FusoOficialDaUF(QStringLiteral("SP")))),
              578);
    // Now, written in Tokyo's offset (its wall clock is twelve hours ahead of Brasília's): accepted.
    EXPECT_EQ(enviarCCe(chave, 1, Agora().addSecs(-30).toTimeZone(QTimeZone("Asia/Tokyo"))), 135);
    // Now, written in Manaus's offset: accepted.
    EXPECT_EQ(enviarCCe(chave, 2, Agora().addSecs(-30).toTimeZone(dfe::FusoOficialDaUF(QStringLiteral("AM")))), 135);
}

} // namespace
