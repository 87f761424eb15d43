// The service commands of motornfe run as programs against sefaz-sim, itself a separate process on
// 127.0.0.1 with the test PKI: status, the demo note sent synchronously and asynchronously, the query,
// correction letters, cancellation, voiding, a tampered note, a server answering 503, and the refusals
// of wrong options before anything is sent.
#include "engine/security/XmlLibXml2.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace
{

// kSerie is the serial that importing empresa.pfx prints, which BaseServico::SetUp checks. kCNPJ
// is the emitter of the demo notes and of the voiding requests.
const char *const kSerie = "008A1B2C3D4E5F6071";
const char *const kCNPJ = "11222333000181";

QString Pki(const char *nome)
{
    return QStringLiteral(RAVENDO_BINARY_DIR "/pki/") + QLatin1String(nome);
}

// Both motornfe and sefaz-sim are run from the build tree's bin folder.
QString Programa(const char *nome)
{
    return QStringLiteral(RAVENDO_BINARY_DIR "/bin/") + QLatin1String(nome);
}

// What one run of motornfe printed: the exit code, the whole output (standard output and error
// joined) and its lines.
struct Execucao {
    // Stays -1 until Rodar stores the real exit code.
    int rc = -1;
    QString texto;
    // Empty lines are dropped, so index 0 is the first line that has text.
    QStringList linhas;

    // The first line, "cStat xMotivo".
    QString Resposta() const { return linhas.value(0); }
    // The file paths printed after the answer line.
    QStringList Arquivos() const
    {
        // Only absolute paths count; a message line would count only if it began with '/'.
        QStringList r;
        for (const QString &l : linhas)
            if (l.startsWith(QLatin1Char('/')))
                r << l;
        return r;
    }
    // Returns the first printed path with this ending, or an empty string when there is none.
    // Tests use the empty result to assert that no such file was written.
    QString ArquivoTerminadoEm(const QString &fim) const
    {
        for (const QString &a : Arquivos())
            if (a.endsWith(fim))
                return a;
        return {};
    }
};

// Lets "<< e" after an assertion show the exit code and the whole output when it fails.
std::ostream &operator<<(std::ostream &os, const Execucao &e)
{
    return os << "rc=" << e.rc << "\n" << e.texto.toStdString();
}

// A test's own folder, certificate store and simulator.
class BaseServico : public ::testing::Test
{
protected:
    // Gives each test its own certificate store under "xdg", then imports empresa.pfx, so every
    // test of both suites starts with kSerie stored. An ASSERT failing here only leaves SetUp;
    // ServicoSefaz checks HasFatalFailure afterwards.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        antigo = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
        if (!QFileInfo::exists(Pki(".pki-ravendo")))
            testsupport::runProgram(QStringLiteral(RAVENDO_SOURCE_DIR "/scripts/make-test-pki.sh"),
                                    {QStringLiteral(RAVENDO_BINARY_DIR "/pki")});
        const Execucao e = Rodar({QStringLiteral("certificado"), QStringLiteral("importar"), Pki("empresa.pfx"),
                                  QStringLiteral("--senha-arquivo"), Pki("senha.txt")});
        ASSERT_EQ(e.rc, 0) << e;
        // The import's first output line is the serial of the certificate it stored.
        ASSERT_EQ(e.Resposta(), QLatin1String(kSerie));
    }

    void TearDown() override
    {
        if (antigo.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", antigo);
    }

    Execucao Rodar(const QStringList &args)
    {
        Execucao e;
        QByteArray saida;
        e.rc = testsupport::runProgram(Programa("motornfe"), args, &saida);
        e.texto = QString::fromUtf8(saida);
        // Standard output and error arrive joined, so error messages are among the lines too.
        e.linhas = e.texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return e;
    }

    // Pasta is the --pasta folder, where motornfe writes requests, answers and proofs in
    // subfolders such as nfe, eventos and inu. Tabela is the service table that sefaz-sim writes
    // and --servicos reads.
    QString Pasta() const { return dir.filePath(QStringLiteral("saida")); }
    QString Tabela() const { return dir.filePath(QStringLiteral("servicos.ini")); }

    // The options every service command takes here.
    QStringList Comuns() const
    {
        // Fixed UF and environment, the stored certificate and its password file, and the
        // simulator's table and CA. RecusaServico uses Base instead, which leaves out --servicos
        // and --ca because no simulator runs there.
        return {QStringLiteral("--uf"),
                QStringLiteral("SP"),
                QStringLiteral("--ambiente"),
                QStringLiteral("2"),
                QStringLiteral("--certificado"),
                QLatin1String(kSerie),
                QStringLiteral("--senha-arquivo"),
                Pki("senha.txt"),
                QStringLiteral("--servicos"),
                Tabela(),
                QStringLiteral("--ca"),
                Pki("ca.crt"),
                QStringLiteral("--pasta"),
                Pasta()};
    }

    // args is taken by value, so appending Comuns() changes only a copy; the command and its own
    // options stay first, followed by the common options.
    Execucao Servico(QStringList args) { return Rodar(args << Comuns()); }

    // Writes the demo note with this number; returns its file and fills the key.
    QString NotaDemo(int numero, QString *chave)
    {
        // exemplo writes demo note number N and prints its 44-character key as the first line. The
        // key is filled even if the run failed, which the EXPECTs report.
        const QString arquivo = dir.filePath(QStringLiteral("nota-%1.xml").arg(numero));
        const Execucao e =
            Rodar({QStringLiteral("exemplo"), QStringLiteral("--saida"), arquivo, QStringLiteral("--cnpj"),
                   QLatin1String(kCNPJ), QStringLiteral("--numero"), QString::number(numero)});
        EXPECT_EQ(e.rc, 0) << e;
        *chave = e.Resposta();
        EXPECT_EQ(chave->size(), 44) << e;
        return arquivo;
    }

    QTemporaryDir dir;
    QByteArray antigo;
};

// Adds a simulator to each test. TearDown stops it before the base class restores XDG_DATA_HOME.
class ServicoSefaz : public BaseServico
{
protected:
    void SetUp() override
    {
        BaseServico::SetUp();
        // If a fatal failure happened in the base SetUp (PKI or import), the simulator is not
        // started.
        if (!HasFatalFailure())
            IniciarSimulador();
    }

    void TearDown() override
    {
        PararSimulador();
        BaseServico::TearDown();
    }

    // Starts sefaz-sim on a free port of 127.0.0.1; it writes the service table pointing at itself.
    void IniciarSimulador(const QStringList &extras = {})
    {
        sim = std::make_unique<QProcess>();
        // Separate channels keep standard output to the simulator's own lines, so its first line
        // must be the "PORTA " announcement. Standard error is shown only when that check fails.
        sim->setProcessChannelMode(QProcess::SeparateChannels);
        sim->start(Programa("sefaz-sim"),
                   QStringList{QStringLiteral("--certificado"), Pki("server.crt"), QStringLiteral("--chave"),
                               Pki("server.key"), QStringLiteral("--ca"), Pki("ca.crt"),
                               QStringLiteral("--servicos-saida"), Tabela()}
                       << extras);
        ASSERT_TRUE(sim->waitForStarted(10000)) << sim->errorString().toStdString();
        QByteArray primeira;
        // Polls up to 100 times, 100 ms each, for a full line. If none comes, readLine returns
        // whatever arrived, and the ASSERT prints it along with standard error.
        for (int i = 0; i < 100 && !sim->canReadLine(); ++i)
            sim->waitForReadyRead(100);
        primeira = sim->readLine();
        ASSERT_TRUE(primeira.startsWith("PORTA "))
            << primeira.toStdString() << sim->readAllStandardError().toStdString();
    }

    // Ends the simulator this test started, by its process id.
    void PararSimulador()
    {
        // Returns at once when no simulator exists. That lets tests stop and restart it
        // themselves, while TearDown still calls this.
        if (!sim)
            return;
        if (sim->state() != QProcess::NotRunning) {
            ::kill(pid_t(sim->processId()), SIGTERM);
            if (!sim->waitForFinished(5000)) {
                sim->kill();
                sim->waitForFinished(2000);
            }
        }
        sim.reset();
    }

    // Checks a written file against a schema from the resources folder using the library directly,
    // not motornfe. The schema's message is printed with the path when it fails.
    static void ValidarSchema(const QString &arquivo, const char *xsd)
    {
        QString mensagem;
        EXPECT_TRUE(xmllib::ValidarSchema(
            testsupport::readFile(arquivo),
            testsupport::resourcesDir() + QStringLiteral("/schemas/") + QLatin1String(xsd), &mensagem))
            << arquivo.toStdString() << ": " << mensagem.toStdString();
    }

    // Null before IniciarSimulador and after each PararSimulador.
    std::unique_ptr<QProcess> sim;
};

TEST_F(ServicoSefaz, StatusEmOperacao)
{
    const Execucao e = Servico({QStringLiteral("status")});
    ASSERT_EQ(e.rc, 0) << e;
    EXPECT_EQ(e.Resposta(), QStringLiteral("107 Serviço em Operação"));
    // The request and the answer, both kept under --pasta.
    ASSERT_EQ(e.Arquivos().size(), 2) << e;
    for (const QString &arquivo : e.Arquivos()) {
        EXPECT_TRUE(arquivo.startsWith(Pasta() + QLatin1Char('/'))) << arquivo.toStdString();
        EXPECT_TRUE(QFileInfo(arquivo).isFile()) << arquivo.toStdString();
    }
    // Each is named by the second it was written in, so the two prefixes may differ.
    const QStringList pedido = e.Arquivos().filter(QStringLiteral("-ped-sta.xml"));
    ASSERT_EQ(pedido.size(), 1) << e;
    EXPECT_TRUE(testsupport::readFile(pedido[0]).contains("<consStatServ"));
    QStringList resposta = e.Arquivos();
    resposta.removeOne(pedido[0]);
    ASSERT_EQ(resposta.size(), 1) << e;
    EXPECT_TRUE(resposta[0].endsWith(QStringLiteral("-sta.xml"))) << e;
    EXPECT_TRUE(testsupport::readFile(resposta[0]).contains("<retConsStatServ"));
}

// One note from issue to cancellation: sent unsigned (signed on the way), queried, corrected twice,
// a repeated sequence and a wrong protocol refused, cancelled, queried again.
TEST_F(ServicoSefaz, NotaEnviadaConsultadaCorrigidaECancelada)
{
    QString chave;
    const QString nota = NotaDemo(41, &chave);
    const QByteArray original = testsupport::readFile(nota);
    // The demo note starts unsigned; enviar must sign it, and verificar later shows the stored
    // nfeProc carries a valid signature.
    ASSERT_FALSE(original.contains("<Signature"));

    Execucao e = Servico({QStringLiteral("enviar"), nota});
    ASSERT_EQ(e.rc, 0) << e;
    EXPECT_EQ(e.Resposta(), QStringLiteral("100 Autorizado o uso da NF-e"));
    // The stored nfeProc is the first file printed.
    const QString proc = e.linhas.value(1);
    EXPECT_EQ(proc, Pasta() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml")) << e;
    ValidarSchema(proc, "procNFe_v4.00.xsd");
    const QString texto = QString::fromUtf8(testsupport::readFile(proc));
    // The note's 15-digit protocol, taken from the stored nfeProc, is needed later for the
    // cancellation that succeeds.
    const QString protocolo = QRegularExpression(QStringLiteral("<nProt>([0-9]{15})</nProt>")).match(texto).captured(1);
    ASSERT_FALSE(protocolo.isEmpty()) << texto.toStdString();
    Execucao v = Rodar({QStringLiteral("verificar"), proc});
    EXPECT_EQ(v.rc, 0) << v;
    // The input file is left as it was.
    EXPECT_EQ(testsupport::readFile(nota), original);

    e = Servico({QStringLiteral("consultar"), chave});
    EXPECT_EQ(e.rc, 0) << e;
    EXPECT_EQ(e.Resposta(), QStringLiteral("100 Autorizado o uso da NF-e"));

    // Sequences 1 and 2 are both accepted. The stored name is 110110 + key + two-digit sequence,
    // so sequence 1 gives "...01-procEventoNFe.xml"; the "0%1" pattern only gives two digits for
    // sequences 1 to 9.
    for (int seq = 1; seq <= 2; ++seq) {
        e = Servico({QStringLiteral("cce"), chave, QStringLiteral("--sequencia"), QString::number(seq),
                     QStringLiteral("--correcao"), QStringLiteral("Correcao %1 do endereco de entrega").arg(seq)});
        EXPECT_EQ(e.rc, 0) << e;
        EXPECT_TRUE(e.Resposta().startsWith(QStringLiteral("135 "))) << e;
        const QString evento = e.linhas.value(1);
        EXPECT_TRUE(
            evento.endsWith(QStringLiteral("110110") + chave + QStringLiteral("0%1-procEventoNFe.xml").arg(seq)))
            << e;
        EXPECT_TRUE(testsupport::readFile(evento).contains("<procEventoNFe")) << e;
    }
    // The batch is processed (128) but the event itself is refused: that is a failure.
    e = Servico({QStringLiteral("cce"), chave, QStringLiteral("--sequencia"), QStringLiteral("2"),
                 QStringLiteral("--correcao"), QStringLiteral("Correcao repetida do endereco de entrega")});
    EXPECT_EQ(e.rc, 1) << e;
    EXPECT_TRUE(e.Resposta().startsWith(QStringLiteral("573 "))) << e;

    // A protocol other than the authorised one is refused with 222, exit code 1, and no event
    // proof is printed.
    e = Servico({QStringLiteral("cancelar"), chave, QStringLiteral("--protocolo"), QStringLiteral("135000000000009"),
                 QStringLiteral("--justificativa"), QStringLiteral("Pedido cancelado pelo cliente")});
    EXPECT_EQ(e.rc, 1) << e;
    EXPECT_TRUE(e.Resposta().startsWith(QStringLiteral("222 "))) << e;
    EXPECT_TRUE(e.ArquivoTerminadoEm(QStringLiteral("-procEventoNFe.xml")).isEmpty()) << e;

    e = Servico({QStringLiteral("cancelar"), chave, QStringLiteral("--protocolo"), protocolo,
                 QStringLiteral("--justificativa"), QStringLiteral("Pedido cancelado pelo cliente")});
    ASSERT_EQ(e.rc, 0) << e;
    EXPECT_TRUE(e.Resposta().startsWith(QStringLiteral("135 "))) << e;
    // The accepted cancellation is stored under eventos as 110111 + key + "01".
    EXPECT_EQ(e.linhas.value(1),
              Pasta() + QStringLiteral("/eventos/110111") + chave + QStringLiteral("01-procEventoNFe.xml"));

    // A cancelled note is still a note SEFAZ knows.
    e = Servico({QStringLiteral("consultar"), chave});
    EXPECT_EQ(e.rc, 0) << e;
    EXPECT_EQ(e.Resposta(), QStringLiteral("101 Cancelamento de NF-e homologado"));
}

TEST_F(ServicoSefaz, EnvioAssincronoConsultaORecibo)
{
    QString chave;
    const QString nota = NotaDemo(42, &chave);
    // --lote 4242 shows up in the name of the saved batch request. The receipt query
    // ("-pro-rec.xml") is kept as well, and the nfeProc lands at the same path as a synchronous
    // send.
    const Execucao e = Servico({QStringLiteral("enviar"), nota, QStringLiteral("--assincrono"),
                                QStringLiteral("--lote"), QStringLiteral("4242")});
    ASSERT_EQ(e.rc, 0) << e;
    EXPECT_EQ(e.Resposta(), QStringLiteral("100 Autorizado o uso da NF-e"));
    EXPECT_EQ(e.linhas.value(1), Pasta() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml"));
    ValidarSchema(e.linhas.value(1), "procNFe_v4.00.xsd");
    EXPECT_FALSE(e.ArquivoTerminadoEm(QStringLiteral("4242-env-lot.xml")).isEmpty()) << e;
    EXPECT_FALSE(e.ArquivoTerminadoEm(QStringLiteral("-pro-rec.xml")).isEmpty()) << e;
}

TEST_F(ServicoSefaz, NotaAlteradaDepoisDeAssinadaRecusada)
{
    QString chave;
    const QString nota = NotaDemo(43, &chave);
    const QString assinada = dir.filePath(QStringLiteral("assinada.xml"));
    Execucao e = Rodar({QStringLiteral("assinar"), nota, QStringLiteral("--certificado"), QLatin1String(kSerie),
                        QStringLiteral("--senha-arquivo"), Pki("senha.txt"), QStringLiteral("--saida"), assinada});
    ASSERT_EQ(e.rc, 0) << e;
    QByteArray texto = testsupport::readFile(assinada);
    // Editing an item's description after signing must break the digest the simulator recomputes.
    texto.replace("CANETA ESFEROGRAFICA AZUL", "CANETA ESFEROGRAFICA PRETA");
    const QString alterada = dir.filePath(QStringLiteral("alterada.xml"));
    ASSERT_TRUE(testsupport::writeFile(alterada, texto));

    e = Servico({QStringLiteral("enviar"), alterada});
    EXPECT_EQ(e.rc, 1) << e;
    EXPECT_EQ(e.Resposta(), QStringLiteral("297 Rejeição: Assinatura difere do calculado"));
    // A rejected note leaves no nfeProc under nfe.
    EXPECT_FALSE(QFile::exists(Pasta() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml")));
    // The same note, as signed, goes through.
    e = Servico({QStringLiteral("enviar"), assinada});
    EXPECT_EQ(e.rc, 0) << e;
}

TEST_F(ServicoSefaz, InutilizacaoHomologadaBloqueiaONumero)
{
    // Voids numbers 50 to 55 of series 1. The proof goes under inu and must pass the procInutNFe
    // schema.
    Execucao e = Servico({QStringLiteral("inutilizar"), QStringLiteral("--cnpj"), QLatin1String(kCNPJ),
                          QStringLiteral("--serie"), QStringLiteral("1"), QStringLiteral("--inicio"),
                          QStringLiteral("50"), QStringLiteral("--fim"), QStringLiteral("55"),
                          QStringLiteral("--justificativa"), QStringLiteral("Numeracao pulada por falha no sistema")});
    ASSERT_EQ(e.rc, 0) << e;
    EXPECT_EQ(e.Resposta(), QStringLiteral("102 Inutilização de número homologado"));
    const QString proc = e.linhas.value(1);
    EXPECT_TRUE(proc.startsWith(Pasta() + QStringLiteral("/inu/"))) << e;
    EXPECT_TRUE(proc.endsWith(QStringLiteral("-procInutNFe.xml"))) << e;
    ValidarSchema(proc, "procInutNFe_v4.00.xsd");

    QString chave;
    // Note 52 falls inside the voided range, so sending it is refused with 206.
    e = Servico({QStringLiteral("enviar"), NotaDemo(52, &chave)});
    EXPECT_EQ(e.rc, 1) << e;
    EXPECT_TRUE(e.Resposta().startsWith(QStringLiteral("206 "))) << e;
}

// The same range asked again is answered 563: the stored proof of the granted voiding (102, with its
// protocol) stays as it was, and the command fails.
TEST_F(ServicoSefaz, InutilizacaoRepetidaNaoApagaAHomologada)
{
    const QStringList pedido = {QStringLiteral("inutilizar"),
                                QStringLiteral("--cnpj"),
                                QLatin1String(kCNPJ),
                                QStringLiteral("--serie"),
                                QStringLiteral("1"),
                                QStringLiteral("--inicio"),
                                QStringLiteral("60"),
                                QStringLiteral("--fim"),
                                QStringLiteral("62"),
                                QStringLiteral("--justificativa"),
                                QStringLiteral("Numeracao pulada por falha no sistema")};
    Execucao e = Servico(pedido);
    ASSERT_EQ(e.rc, 0) << e;
    const QString proc = e.ArquivoTerminadoEm(QStringLiteral("-procInutNFe.xml"));
    ASSERT_FALSE(proc.isEmpty()) << e;
    const QByteArray concedida = testsupport::readFile(proc);
    // The first run's proof holds cStat 102, and its bytes are kept to compare after the repeat.
    ASSERT_TRUE(concedida.contains("<cStat>102</cStat>"));

    // The identical request is answered 563. No new proof is printed, and the stored one must stay
    // byte for byte the same.
    e = Servico(pedido);
    EXPECT_EQ(e.rc, 1) << e;
    EXPECT_TRUE(e.Resposta().startsWith(QStringLiteral("563 "))) << e;
    EXPECT_TRUE(e.ArquivoTerminadoEm(QStringLiteral("-procInutNFe.xml")).isEmpty()) << e;
    const QByteArray depois = testsupport::readFile(proc);
    EXPECT_TRUE(depois == concedida) << "the granted voiding was replaced by:\n" << depois.toStdString();
    ValidarSchema(proc, "procInutNFe_v4.00.xsd");
}

// A correction written on several lines reaches SEFAZ with ";" between them (the layout's separator)
// and the printout shows them as lines again.
TEST_F(ServicoSefaz, CartaDeCorrecaoEmVariasLinhasChegaAImpressaEmLinhas)
{
    QString chave;
    Execucao e = Servico({QStringLiteral("enviar"), NotaDemo(44, &chave)});
    ASSERT_EQ(e.rc, 0) << e;
    // The lines are separated by "\n" and by "\r\n"; both must end up as a single ";".
    const QString correcao = QStringLiteral("Endereco de entrega: Rua das Flores, 120\n"
                                            "Bairro: Jardim Paulista\r\nReferencia: portao azul");
    e = Servico({QStringLiteral("cce"), chave, QStringLiteral("--sequencia"), QStringLiteral("1"),
                 QStringLiteral("--correcao"), correcao});
    ASSERT_EQ(e.rc, 0) << e;
    EXPECT_TRUE(e.Resposta().startsWith(QStringLiteral("135 "))) << e;
    const QString evento = e.ArquivoTerminadoEm(QStringLiteral("-procEventoNFe.xml"));
    ASSERT_FALSE(evento.isEmpty()) << e;
    const QString xml = QString::fromUtf8(testsupport::readFile(evento));
    EXPECT_TRUE(xml.contains(QStringLiteral("<xCorrecao>Endereco de entrega: Rua das Flores, 120;Bairro: Jardim "
                                            "Paulista;Referencia: portao azul</xCorrecao>")))
        << xml.toStdString();
    // No '|' may appear anywhere in the stored event, nor in the saved request when one was
    // printed.
    EXPECT_FALSE(xml.contains(QLatin1Char('|'))) << xml.toStdString();
    // The request SEFAZ received carried the same text.
    const QString pedido = e.ArquivoTerminadoEm(QStringLiteral("-ped-eve.xml"));
    if (!pedido.isEmpty()) {
        EXPECT_FALSE(testsupport::readFile(pedido).contains("|")) << pedido.toStdString();
    }

    const QString pdf = dir.filePath(QStringLiteral("cce.pdf"));
    // evento renders the stored proof as a PDF, and pdftotext -layout extracts its text. Lines are
    // simplified so layout spacing doesn't matter, and each correction line must appear as a whole
    // line. The pdftotext program must be installed.
    const Execucao p = Rodar({QStringLiteral("evento"), evento, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(p.rc, 0) << p;
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(30000));
    QStringList linhas;
    for (const QString &l : QString::fromUtf8(texto.readAllStandardOutput()).split(QLatin1Char('\n')))
        linhas << l.simplified();
    for (const char *linha :
         {"Endereco de entrega: Rua das Flores, 120", "Bairro: Jardim Paulista", "Referencia: portao azul"})
        EXPECT_TRUE(linhas.contains(QString::fromUtf8(linha))) << linha << "\n"
                                                               << linhas.join(QLatin1Char('\n')).toStdString();
}

// The answer to the sending is lost; the note was authorised all the same. The query with the signed
// note writes its nfeProc, as sending would have, and leaves the note's file alone.
TEST_F(ServicoSefaz, ConsultaComANotaFinalizaUmaRespostaPerdida)
{
    const QString estado = dir.filePath(QStringLiteral("estado-sim.json"));
    PararSimulador();
    // --estado keeps the simulator's knowledge in a file across restarts. With --descartar, the
    // send is authorised but its answer never arrives, so enviar exits 1.
    IniciarSimulador({QStringLiteral("--estado"), estado, QStringLiteral("--descartar")});
    QString chave;
    const QString nota = NotaDemo(45, &chave);
    const QString assinada = dir.filePath(QStringLiteral("assinada-45.xml"));
    Execucao e = Rodar({QStringLiteral("assinar"), nota, QStringLiteral("--certificado"), QLatin1String(kSerie),
                        QStringLiteral("--senha-arquivo"), Pki("senha.txt"), QStringLiteral("--saida"), assinada});
    ASSERT_EQ(e.rc, 0) << e;
    e = Servico({QStringLiteral("enviar"), assinada});
    ASSERT_EQ(e.rc, 1) << e;
    const QString proc = Pasta() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml");
    // No nfeProc has been stored at the path a successful send would use.
    EXPECT_FALSE(testsupport::readFile(proc).contains("<nfeProc")) << e;

    PararSimulador();
    // Restarted with the same state file but without --descartar, the simulator still knows the
    // note as authorised.
    IniciarSimulador({QStringLiteral("--estado"), estado});
    const QByteArray original = testsupport::readFile(assinada);
    // Without the note the query only tells the situation.
    e = Servico({QStringLiteral("consultar"), chave});
    ASSERT_EQ(e.rc, 0) << e;
    EXPECT_TRUE(e.ArquivoTerminadoEm(chave + QStringLiteral("-nfe.xml")).isEmpty()) << e;

    // Given the signed note, the query writes the nfeProc at the same path enviar uses. It must
    // pass the schema and verificar, and the note's own file is left byte-equal.
    e = Servico({QStringLiteral("consultar"), chave, QStringLiteral("--nota"), assinada});
    ASSERT_EQ(e.rc, 0) << e;
    EXPECT_EQ(e.Resposta(), QStringLiteral("100 Autorizado o uso da NF-e"));
    EXPECT_EQ(e.linhas.value(1), proc) << e;
    ValidarSchema(proc, "procNFe_v4.00.xsd");
    EXPECT_EQ(Rodar({QStringLiteral("verificar"), proc}).rc, 0);
    EXPECT_EQ(testsupport::readFile(assinada), original);

    // A note of another key, or one not signed, is refused before anything is sent.
    QString outra;
    const QString outraNota = NotaDemo(46, &outra);
    e = Servico({QStringLiteral("consultar"), chave, QStringLiteral("--nota"), outraNota});
    EXPECT_EQ(e.rc, 1) << e;
    EXPECT_TRUE(e.texto.contains(QStringLiteral("tem a chave ") + outra)) << e;
    // NotaDemo output is unsigned, so the key matches but the note is refused as "não está
    // assinada".
    e = Servico({QStringLiteral("consultar"), outra, QStringLiteral("--nota"), outraNota});
    EXPECT_EQ(e.rc, 1) << e;
    EXPECT_TRUE(e.texto.contains(QStringLiteral("não está assinada"))) << e;
}

TEST_F(ServicoSefaz, ServicoIndisponivelDaOTextoDoTransporte)
{
    PararSimulador();
    // Every request is answered with HTTP 503. The error must name the service and the HTTP code,
    // and carry no '\r'.
    IniciarSimulador({QStringLiteral("--http"), QStringLiteral("503")});
    const Execucao e = Servico({QStringLiteral("status")});
    EXPECT_EQ(e.rc, 1) << e;
    EXPECT_TRUE(e.texto.contains(QStringLiteral("motornfe: WebService Consulta Status serviço:\n"))) << e;
    EXPECT_TRUE(e.texto.contains(QStringLiteral("Erro HTTP: 503\n"))) << e;
    EXPECT_TRUE(e.texto.contains(QStringLiteral("Service Unavailable (503)"))) << e;
    EXPECT_FALSE(e.texto.contains(QLatin1Char('\r'))) << e;
    // No answer line: nothing starts with a status code.
    for (const QString &linha : e.linhas)
        EXPECT_FALSE(linha.front().isDigit()) << e;
}

// Refusals made before anything reaches SEFAZ: no simulator runs, and none is needed.
struct CasoRecusa {
    // Same shape as CasoFalha in the motornfe tests: the test's name, a builder of arguments from
    // the temporary folder, and a substring of the expected output.
    const char *nome;
    QStringList (*args)(const QString &pasta);
    const char *mensagem;
};

class RecusaServico : public BaseServico, public ::testing::WithParamInterface<CasoRecusa>
{
};

// Appends the UF, certificate, password file and output folder to the command. ufInvalida adds a
// second --uf after Base's SP and expects "XX" in the error, so the later value is the one
// checked.
QStringList Base(const QString &pasta, QStringList comando, const char *serie = kSerie)
{
    return comando << QStringLiteral("--uf") << QStringLiteral("SP") << QStringLiteral("--certificado")
                   << QLatin1String(serie) << QStringLiteral("--senha-arquivo") << Pki("senha.txt")
                   << QStringLiteral("--pasta") << pasta + QStringLiteral("/saida");
}

TEST_P(RecusaServico, MensagemESaida1)
{
    // Stores the expired certificate for certificadoVencido; the result is not checked. The open
    // password file serves arquivoDeSenhaAberto.
    Rodar({QStringLiteral("certificado"), QStringLiteral("importar"), Pki("expirada.pfx"),
           QStringLiteral("--senha-arquivo"), Pki("senha.txt")});
    testsupport::writeFile(dir.filePath(QStringLiteral("outro.xml")), "<outro/>");
    const QString aberta = dir.filePath(QStringLiteral("senha-aberta.txt"));
    testsupport::writeFile(aberta, "senha-teste-123\n");
    QFile::setPermissions(aberta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    const Execucao e = Rodar(GetParam().args(dir.path()));
    EXPECT_EQ(e.rc, 1) << e;
    // Every refusal begins with the program's name.
    EXPECT_TRUE(e.texto.startsWith(QStringLiteral("motornfe: "))) << e;
    EXPECT_TRUE(e.texto.contains(QString::fromUtf8(GetParam().mensagem))) << e;
    // Nothing was sent, so no request was saved.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("saida/nfe"))));
}

// A 44-digit key that passes motornfe's check, since cceSequencia21 and cancelarSemProtocolo fail
// on other things. chaveComDigitoErrado turns its last character, at index 43, from '8' into '1'.
const QString kChave = QStringLiteral("35240111222333000181550010000000011000000018");

INSTANTIATE_TEST_SUITE_P(
    Casos, RecusaServico,
    ::testing::Values(
        CasoRecusa{
            "semUF",
            [](const QString &) {
                // Without any --uf, the UF is the first thing reported missing.
                return QStringList{QStringLiteral("status"), QStringLiteral("--certificado"), QLatin1String(kSerie)};
            },
            "Informe a UF do emitente com --uf"},
        CasoRecusa{"ufInvalida",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("status")}) << QStringLiteral("--uf") << QStringLiteral("XX");
                   },
                   "UF inválida: XX"},
        CasoRecusa{"ambienteInvalido",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("status")})
                              << QStringLiteral("--ambiente") << QStringLiteral("3");
                   },
                   "Ambiente inválido: 3"},
        CasoRecusa{"semCertificado",
                   [](const QString &) {
                       return QStringList{QStringLiteral("status"), QStringLiteral("--uf"), QStringLiteral("SP")};
                   },
                   "Informe o número de série do certificado com --certificado"},
        CasoRecusa{"certificadoInexistente",
                   [](const QString &p) { return Base(p, {QStringLiteral("status")}, "ABCD"); },
                   "Certificado Série: \"ABCD\", não encontrado!"},
        CasoRecusa{"certificadoVencido", [](const QString &p) { return Base(p, {QStringLiteral("status")}, "7001"); },
                   "Data de Validade do Certificado já expirou: "},
        CasoRecusa{"arquivoDeSenhaAberto",
                   [](const QString &p) {
                       return QStringList{QStringLiteral("status"),
                                          QStringLiteral("--uf"),
                                          QStringLiteral("SP"),
                                          QStringLiteral("--certificado"),
                                          QLatin1String(kSerie),
                                          QStringLiteral("--senha-arquivo"),
                                          p + QStringLiteral("/senha-aberta.txt")};
                   },
                   "permissão 0600"},
        CasoRecusa{"caInexistente",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("status")})
                              << QStringLiteral("--ca") << p + QStringLiteral("/x.pem");
                   },
                   "/x.pem não encontrado"},
        CasoRecusa{"tabelaInexistente",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("status")})
                              << QStringLiteral("--servicos") << p + QStringLiteral("/x.ini");
                   },
                   "/x.ini não encontrado"},
        CasoRecusa{"senhaNaLinhaDeComando",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("status")}) << QStringLiteral("--senha") << QStringLiteral("x");
                   },
                   "Opção desconhecida: --senha"},
        CasoRecusa{"chaveInvalida",
                   [](const QString &p) {
                       // Four digits instead of 44; the message quotes the key as given.
                       return Base(p, {QStringLiteral("consultar"), QStringLiteral("3524")});
                   },
                   "Chave \"3524\" inválida."},
        CasoRecusa{"chaveComDigitoErrado",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("consultar"), QString(kChave).replace(43, 1, QLatin1Char('1'))});
                   },
                   "inválida."},
        CasoRecusa{"enviarArquivoInexistente",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("enviar"), p + QStringLiteral("/nada.xml")});
                   },
                   "nada.xml não encontrado"},
        CasoRecusa{"enviarSemNFe",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("enviar"), p + QStringLiteral("/outro.xml")});
                   },
                   "outro.xml não contém uma NF-e"},
        CasoRecusa{"loteInvalido",
                   [](const QString &p) {
                       // outro.xml holds no NF-e, yet the lot error is expected, so the lot number
                       // is checked before the file's content.
                       return Base(p, {QStringLiteral("enviar"), p + QStringLiteral("/outro.xml"),
                                       QStringLiteral("--lote"), QStringLiteral("12a")});
                   },
                   "Número de lote inválido: 12a"},
        CasoRecusa{"cceSequencia21",
                   [](const QString &p) {
                       // Sequence 21 is refused locally, while 1 and 2 were accepted against the
                       // simulator.
                       return Base(p,
                                   {QStringLiteral("cce"), kChave, QStringLiteral("--sequencia"), QStringLiteral("21"),
                                    QStringLiteral("--correcao"), QStringLiteral("Correcao do endereco de entrega")});
                   },
                   "Sequência inválida: 21"},
        CasoRecusa{"cancelarSemProtocolo",
                   [](const QString &p) {
                       // Without --protocolo, cancelar prints its usage line.
                       return Base(p, {QStringLiteral("cancelar"), kChave, QStringLiteral("--justificativa"),
                                       QStringLiteral("Pedido cancelado pelo cliente")});
                   },
                   "Uso: motornfe cancelar CHAVE --protocolo N"},
        CasoRecusa{"inutilizarFimMenor",
                   [](const QString &p) {
                       return Base(p,
                                   {QStringLiteral("inutilizar"), QStringLiteral("--cnpj"), QLatin1String(kCNPJ),
                                    QStringLiteral("--serie"), QStringLiteral("1"), QStringLiteral("--inicio"),
                                    QStringLiteral("9"), QStringLiteral("--fim"), QStringLiteral("8"),
                                    QStringLiteral("--justificativa"), QStringLiteral("Numeracao pulada no sistema")});
                   },
                   "O número final (8) é menor que o inicial (9)"},
        CasoRecusa{"inutilizarCNPJInvalido",
                   [](const QString &p) {
                       return Base(p, {QStringLiteral("inutilizar"), QStringLiteral("--cnpj"),
                                       QStringLiteral("11222333000100"), QStringLiteral("--serie"), QStringLiteral("1"),
                                       QStringLiteral("--inicio"), QStringLiteral("8"), QStringLiteral("--fim"),
                                       QStringLiteral("9"), QStringLiteral("--justificativa"),
                                       QStringLiteral("Numeracao pulada no sistema")});
                   },
                   "CNPJ: 11222333000100, inválido."},
        CasoRecusa{"exemploCNPJInvalido",
                   [](const QString &p) {
                       // exemplo words its CNPJ error differently from inutilizar: "CNPJ inválido:
                       // N" against "CNPJ: N, inválido.".
                       return QStringList{QStringLiteral("exemplo"), QStringLiteral("--saida"),
                                          p + QStringLiteral("/n.xml"), QStringLiteral("--cnpj"),
                                          QStringLiteral("11222333000100")};
                   },
                   "CNPJ inválido: 11222333000100"}),
    [](const ::testing::TestParamInfo<CasoRecusa> &i) { return std::string(i.param.nome); });

} // namespace
