/*
 * Shared e-mail test helpers: they find or start the test SMTP server, read its ports, turn stored
 * messages into MensagemRecebida through a Python parser, and run the ProgramaEmail fixture.
 * Portas tries a start at most once per process and then reads the ports from ready.txt on every
 * call. SetUp needs those ports before it writes the host INI and starts the program in this
 * process, so the server must be up first. Received messages come from the server folder's
 * mensagens directory as pairs of .json metadata and .eml bytes with the same base name.
 * insereNota opens its own connection to the demo database, outside the program's session.
 */
#include "ApoioEmail.h"

#include "app/uTipos.h"
#include "platform/TIniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <mutex>

namespace emailtest
{

namespace
{

QString leituraPronta()
{
    // Each call reads the file again, so servidorVivo and Portas always see its current content.
    return QString::fromUtf8(testsupport::readFile(PastaServidor() + QStringLiteral("/ready.txt")));
}

bool servidorVivo()
{
    // The server counts as alive only with a pid file, a /proc entry for that pid, a ready file
    // starting with READY and no STOPPED in it. A leftover pid from a dead server fails the /proc
    // check, so the server is started again.
    const QByteArray pid = testsupport::readFile(PastaServidor() + QStringLiteral("/pid")).trimmed();
    return !pid.isEmpty() && QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)) &&
           leituraPronta().startsWith(QStringLiteral("READY")) && !leituraPronta().contains(QStringLiteral("STOPPED"));
}

int porta(const QString &linha, const char *nome)
{
    // Matches "nome=digits" anywhere in the line; for "READY plain=2525 starttls=2526",
    // porta(linha, "starttls") gives 2526. A missing key leaves an empty capture, which toInt
    // turns into 0.
    const QRegularExpression re(QLatin1String(nome) + QStringLiteral("=(\\d+)"));
    return re.match(linha).captured(1).toInt();
}

} // namespace

QString PastaServidor()
{
    return QStringLiteral(RAVENDO_BINARY_DIR "/smtp");
}

QString ArquivoCA()
{
    return QStringLiteral(RAVENDO_BINARY_DIR "/pki/ca.crt");
}

PortasSMTP Portas()
{
    // call_once limits the start attempt to one per process, even when several tests ask at once;
    // later calls only reread the ports.
    static std::once_flag uma;
    std::call_once(uma, [] {
        if (servidorVivo())
            return;
        // Run by hand, without CTest's fixtures: make the PKI and start the server here (it ends by
        // itself after 30 minutes).
        if (!QFileInfo::exists(QStringLiteral(RAVENDO_BINARY_DIR "/pki/.pki-ravendo")))
            testsupport::runProgram(QStringLiteral(RAVENDO_SOURCE_DIR "/scripts/make-test-pki.sh"),
                                    {QStringLiteral(RAVENDO_BINARY_DIR "/pki")});
        // The script's exit code is not checked here; if the start fails, the ports read below
        // stay 0 and SetUp's ASSERT_GT reports it.
        testsupport::runProgram(QStringLiteral("sh"),
                                {QStringLiteral(RAVENDO_SOURCE_DIR "/tests/support/smtp-fixture.sh"),
                                 QStringLiteral("start"), PastaServidor(), QStringLiteral(RAVENDO_BINARY_DIR "/pki")});
    });
    const QString linha = leituraPronta();
    // The order matches PortasSMTP's fields: plain, starttls, smtps, outra.
    return {porta(linha, "plain"), porta(linha, "starttls"), porta(linha, "smtps"), porta(linha, "outra")};
}

QList<MensagemRecebida> MensagensPara(const QString &destinatario)
{
    QList<MensagemRecebida> r;
    QDir pasta(PastaServidor() + QStringLiteral("/mensagens"));
    // Only the metadata files are listed, sorted by file name; each one leads to its .eml below.
    const QStringList metas = pasta.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &m : metas) {
        const QJsonObject meta = QJsonDocument::fromJson(testsupport::readFile(pasta.filePath(m))).object();
        QStringList rcpts;
        for (const QJsonValue &v : meta.value(QStringLiteral("rcpt_tos")).toArray())
            rcpts << v.toString();
        // The recipient is matched case-insensitively, as a whole address, against the envelope's
        // rcpt_tos and not the message headers.
        if (!rcpts.contains(destinatario, Qt::CaseInsensitive))
            continue;
        MensagemRecebida msg;
        msg.ouvinte = meta.value(QStringLiteral("ouvinte")).toString();
        msg.mailFrom = meta.value(QStringLiteral("mail_from")).toString();
        msg.rcptTos = rcpts;
        msg.login = meta.value(QStringLiteral("login")).toString();
        const QString eml = pasta.filePath(QString(m).replace(QStringLiteral(".json"), QStringLiteral(".eml")));
        msg.bruta = testsupport::readFile(eml);
        // The temporary folder is removed at the end of each iteration, so the parser's output
        // exists only while this message is read.
        QTemporaryDir saida;
        QByteArray erro;
        // mime_partes.py writes partes.json, corpo.html and anexos/0 to anexos/n-1 into the
        // folder. A failure is recorded, but the message is still appended with whatever could be
        // read.
        if (testsupport::runProgram(
                QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(RAVENDO_SOURCE_DIR "/tests/support/mime_partes.py"), eml, saida.path()}, &erro) != 0)
            ADD_FAILURE() << "mime_partes.py: " << erro.toStdString();
        msg.partes =
            QJsonDocument::fromJson(testsupport::readFile(saida.path() + QStringLiteral("/partes.json"))).object();
        msg.corpoHTML = QString::fromUtf8(testsupport::readFile(saida.path() + QStringLiteral("/corpo.html")));
        // The attachment count comes from the anexos array in partes.json, and attachment i is
        // file anexos/i; two entries read anexos/0 and anexos/1.
        const int n = int(msg.partes.value(QStringLiteral("anexos")).toArray().size());
        for (int i = 0; i < n; ++i)
            msg.anexos << testsupport::readFile(saida.path() + QStringLiteral("/anexos/") + QString::number(i));
        r << msg;
    }
    return r;
}

QString RegistroAuth()
{
    return QString::fromUtf8(testsupport::readFile(PastaServidor() + QStringLiteral("/auth.jsonl")));
}

QString Unico(const QString &prefixo)
{
    // Id128 gives 32 hex digits without braces or dashes, and 12 of them follow the prefix, so
    // Unico("Sx-") gives "Sx-" plus 12 hex characters.
    return prefixo + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString TextoPDF(const QByteArray &pdf)
{
    QTemporaryDir d;
    const QString arquivo = d.path() + QStringLiteral("/a.pdf");
    testsupport::writeFile(arquivo, pdf);
    QByteArray saida;
    // "-" as the output sends the text to standard output, which is captured in saida; -layout
    // keeps the page's columns.
    testsupport::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")},
                            &saida);
    return QString::fromUtf8(saida);
}

QStringList ArquivosEm(const QString &pasta)
{
    QStringList r;
    // An empty folder name returns an empty list without scanning anything.
    if (pasta.isEmpty())
        return r;
    // Hidden files are included and subfolders are walked. Names are made relative to pasta and
    // then sorted, so the result does not depend on directory order.
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(pasta).relativeFilePath(it.next());
    r.sort();
    return r;
}

void ProgramaEmail::SetUp()
{
    // The demo folder must exist before any setting is written into it.
    ASSERT_TRUE(m_demo.pronto()) << m_demo.erro().toStdString();
    m_portas = Portas();
    // A 0 here means ready.txt held no plain port.
    ASSERT_GT(m_portas.plain, 0) << "servidor SMTP de teste não está no ar";
    // A fresh password for each test, so confereSemSenha can search for it without matching
    // leftovers from earlier runs.
    m_senha = Unico(QStringLiteral("Sx-"));
    configuraEmail({{QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1")},
                    {QStringLiteral("PortaSMTP"), QString::number(m_portas.plain)},
                    {QStringLiteral("AutenticarSMTP"), QStringLiteral("1")},
                    {QStringLiteral("RequerSSL"), QStringLiteral("0")},
                    {QStringLiteral("LoginServer"), QStringLiteral("loja")},
                    {QStringLiteral("Password"), m_senha}});
    // Points the [Email] section's ArquivosCA at the test PKI's CA.
    configuraExecucao(QStringLiteral("[Email]\nArquivosCA=") + ArquivoCA() + QLatin1Char('\n'));
    // The in-process start comes only after both settings files are written.
    m_inicio = std::make_unique<iniciotest::InicioNoProcesso>();
    m_inicio->inicia();
    ASSERT_FALSE(ExecucaoInterrompida()) << textos().join(QLatin1Char('\n')).toStdString();
    // Boxes shown during start-up are cleared, so each test sees only its own.
    respostas().limpa();
}

void ProgramaEmail::TearDown()
{
    m_inicio.reset();
}

void ProgramaEmail::configuraEmail(const QList<std::pair<QString, QString>> &valores)
{
    TIniFile ini(m_demo.dados() + QStringLiteral("/ORVO.INI"));
    for (const auto &[chave, valor] : valores) {
        // Only a null QString such as QString() deletes the key; an empty but non-null value is
        // written as an empty string.
        if (valor.isNull())
            ini.DeleteKey(QStringLiteral("Email"), chave);
        else
            ini.WriteString(QStringLiteral("Email"), chave, valor);
    }
}

void ProgramaEmail::configuraExecucao(const QString &texto)
{
    QFile f(m_demo.configuracao());
    // Append keeps what the demo wrote, and the leading newline keeps the new text off a last line
    // that had no line end.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArrayLiteral("\n") + texto.toUtf8());
}

void ProgramaEmail::sql(const QStringList &comandos)
{
    QString erro;
    ASSERT_TRUE(m_demo.sql(comandos, &erro)) << erro.toStdString();
}

int ProgramaEmail::insereNota(int lkCliente, const QString &xml, const QString &dataHora, int status, int ambiente,
                              const QString &chave)
{
    // Order numbers start at 9001 and grow with each call. The same number is the TabEst3a row's
    // Controle and Pedido and the note's LkEst3a and NumNota.
    const int pedido = ++m_proximoPedido;
    // A unique connection name per call avoids clashing with any other connection. The inner scope
    // ends db and q before removeDatabase, as Qt requires for a connection that is removed.
    const QString conexao = QUuid::createUuid().toString();
    int controle = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
        db.setDatabaseName(m_demo.dados() + QStringLiteral("/orvo.db"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO TabEst3a(Controle, Pedido, LkCliente, Data) VALUES (?, ?, ?, ?)"));
            q.addBindValue(pedido);
            q.addBindValue(pedido);
            q.addBindValue(lkCliente);
            // The order's Data takes the first ten characters of dataHora, the date part of a
            // "yyyy-MM-ddThh:mm:ss" text.
            q.addBindValue(dataHora.left(10));
            if (!q.exec())
                ADD_FAILURE() << q.lastError().text().toStdString();
            q.prepare(QStringLiteral("INSERT INTO TabNotaEM(LkEst3a, NumNota, Serie, DataHoraEmissao, NFeXml, "
                                     "NFeStatus, NFE_CHAVE, NFE_AMBIENTE) VALUES (?, ?, '1', ?, ?, ?, ?, ?)"));
            q.addBindValue(pedido);
            q.addBindValue(pedido);
            q.addBindValue(dataHora);
            q.addBindValue(xml);
            // A status below -1000, such as -1001, stores NULL in NFeStatus; -1 and 0 are stored
            // as given.
            q.addBindValue(status < -1000 ? QVariant() : QVariant(status));
            q.addBindValue(chave);
            q.addBindValue(ambiente);
            if (!q.exec())
                ADD_FAILURE() << q.lastError().text().toStdString();
            // The new TabNotaEM row id is returned; it stays -1 when the database did not open.
            controle = q.lastInsertId().toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conexao);
    return controle;
}

QStringList ProgramaEmail::temporarios() const
{
    return ArquivosEm(Sessao.PastaTMP);
}

void ProgramaEmail::confereSemSenha(const QString &senha)
{
    const QByteArray s = senha.toUtf8();
    // The password is looked for in the run log, every box text and every file under the demo
    // root.
    EXPECT_FALSE(log().contains(senha)) << "a senha chegou ao log";
    for (const QString &t : textos())
        EXPECT_FALSE(t.contains(senha)) << "a senha chegou a uma caixa: " << t.toStdString();
    for (const QString &a : ArquivosEm(m_demo.raiz())) {
        const QByteArray conteudo = testsupport::readFile(m_demo.raiz() + QLatin1Char('/') + a);
        // Where the shop and the administrator keep it.
        if (a.endsWith(QStringLiteral("ORVO.INI"), Qt::CaseInsensitive) ||
            m_demo.raiz() + QLatin1Char('/') + a == m_demo.configuracao())
            continue;
        EXPECT_FALSE(conteudo.contains(s)) << "a senha está no arquivo " << a.toStdString();
    }
}

QString XmlNotaExemplo()
{
    return QString::fromUtf8(
        testsupport::readFile(QStringLiteral(RAVENDO_SOURCE_DIR "/tests/engine/xml/data/leitor/nfeProc-completa.xml")));
}

QString ChaveNotaExemplo()
{
    return QStringLiteral("35240311222333000181550010000001231000000007");
}

} // namespace emailtest
