#include "hostdb/SessaoBD.h"

#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <sys/stat.h>

namespace
{

QString semBarraFinal(QString pasta)
{
    while (pasta.size() > 1 && (pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\'))))
        pasta.chop(1);
    return pasta;
}

// upper()/lower() over UTF-8 text through QString, which knows every accented letter.
void mudaCaixa(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool maiusculas)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *texto = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int tamanho = sqlite3_value_bytes(argv[0]);
    const QString s = QString::fromUtf8(texto, tamanho);
    const QByteArray r = (maiusculas ? s.toUpper() : s.toLower()).toUtf8();
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

void sqlUpper(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    mudaCaixa(ctx, argc, argv, true);
}
void sqlLower(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    mudaCaixa(ctx, argc, argv, false);
}

// The password for PostgreSQL: the environment, else the owner-only file, else none (the client
// library then reads ~/.pgpass itself).
bool senhaPostgres(const ConfigBD &config, QString *senha, QString *erro)
{
    const QByteArray env = qgetenv(kVariavelSenhaBD);
    if (!env.isEmpty()) {
        *senha = QString::fromUtf8(env);
        return true;
    }
    if (config.arquivoSenha.isEmpty())
        return true;
    struct stat st {
    };
    const QByteArray caminho = QFile::encodeName(config.arquivoSenha);
    if (::stat(caminho.constData(), &st) != 0) {
        *erro = QStringLiteral("Arquivo de senha do banco de dados não encontrado: ") + config.arquivoSenha;
        return false;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *erro = QStringLiteral("O arquivo de senha do banco de dados ") + config.arquivoSenha +
                QStringLiteral(" pode ser lido por outros usuários; restrinja-o ao dono (chmod 600).");
        return false;
    }
    QFile f(config.arquivoSenha);
    if (!f.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("Não foi possível ler o arquivo de senha do banco de dados: ") + f.errorString();
        return false;
    }
    *senha = QString::fromUtf8(f.readLine()).trimmed();
    return true;
}

void falhaInicio(const QString &mensagem, QString *erro)
{
    RegistraLog(QStringLiteral("Ocorreu um erro no BDE ao inicializar a aplicação. Mensagem de erro: ") + mensagem);
    RegistraLog(QStringLiteral("Encerrando a aplicação."));
    ExibeMensagem(1, QStringLiteral("Atenção!"),
                  QStringLiteral("Ocorreu um erro na inicialização do BDE, com a seguinte mensagem: \r\r") + mensagem +
                      QStringLiteral("\r\rO sistema será finalizado."));
    if (erro)
        *erro = mensagem;
}

} // namespace

ConfigBD ConfigBDDaSecao(const QString &pastaDados, const QHash<QString, QString> &secao)
{
    auto valor = [&](const char *chave) {
        const QString nome = QString::fromLatin1(chave);
        for (auto it = secao.cbegin(); it != secao.cend(); ++it)
            if (it.key().trimmed().compare(nome, Qt::CaseInsensitive) == 0)
                return it.value().trimmed();
        return QString();
    };
    ConfigBD c;
    c.pastaDados = pastaDados;
    if (valor("Driver").compare(QStringLiteral("QPSQL"), Qt::CaseInsensitive) != 0)
        return c;
    c.driver = QStringLiteral("QPSQL");
    c.host = valor("Host");
    bool ok = false;
    const int porta = valor("Porta").toInt(&ok);
    if (ok && porta > 0)
        c.porta = porta;
    c.banco = valor("Banco");
    c.usuario = valor("Usuario");
    c.arquivoSenha = valor("ArquivoSenha");
    return c;
}

ConfigBD ConfigBDDaPasta(const QString &pastaDados)
{
    const QString arquivo = LocalizaArquivo(pastaDados, kArquivoIniHost);
    QHash<QString, QString> secao;
    if (QFileInfo::exists(arquivo)) {
        const TIniFile ini(arquivo);
        const QString nome = QStringLiteral("BancoDeDados");
        for (const QString &chave : ini.ReadSection(nome))
            secao.insert(chave, ini.ReadString(nome, chave, QString()));
    }
    return ConfigBDDaSecao(pastaDados, secao);
}

bool RegistraFuncoesTexto(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return true;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        return false;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function(h, "upper", 1, flags, nullptr, sqlUpper, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(h, "lower", 1, flags, nullptr, sqlLower, nullptr, nullptr) == SQLITE_OK;
}

bool IniciaSessionBD(const ConfigBD &config, QString *erro)
{
    RegistraLog(QStringLiteral("IniciaSessionBD"));
    FechaSessaoBD();

    const QString pasta = semBarraFinal(config.pastaDados);
    if (!config.ehPostgres()) {
        const QFileInfo arquivo(QDir(pasta), kArquivoBancoHost);
        if (pasta.isEmpty() || !arquivo.isFile()) {
            const QString texto = QStringLiteral("A pasta \"") + pasta +
                                  QStringLiteral("\" não contém o banco de dados do software Orvo.");
            ExibeMensagem(1, QStringLiteral("ERRO!"), texto);
            if (erro)
                *erro = texto;
            return false;
        }
    }

    QString mensagem;
    if (!AbreConexaoBD(config, &mensagem)) {
        falhaInicio(mensagem, erro);
        return false;
    }
    return true;
}

bool AbreConexaoBD(const ConfigBD &config, QString *erro)
{
    FechaSessaoBD();
    const QString pasta = semBarraFinal(config.pastaDados);
    if (!config.ehPostgres() && (pasta.isEmpty() || !QFileInfo(QDir(pasta), kArquivoBancoHost).isFile())) {
        if (erro)
            *erro = QStringLiteral("A pasta \"") + pasta +
                    QStringLiteral("\" não contém o banco de dados do software Orvo.");
        return false;
    }
    QString mensagem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            config.ehPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), kConexaoHost);
        if (!db.isValid()) {
            mensagem = QStringLiteral("Driver de banco de dados indisponível: ") + config.driver;
        } else if (config.ehPostgres()) {
            QString senha;
            if (senhaPostgres(config, &senha, &mensagem)) {
                db.setHostName(config.host);
                db.setPort(config.porta);
                db.setDatabaseName(config.banco);
                db.setUserName(config.usuario);
                if (!senha.isEmpty())
                    db.setPassword(senha);
                db.setConnectOptions(QStringLiteral("connect_timeout=10"));
                if (!db.open())
                    mensagem = db.lastError().text();
            }
        } else {
            db.setDatabaseName(QDir(pasta).filePath(kArquivoBancoHost));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open()) {
                mensagem = db.lastError().text();
            } else {
                // Functions are replaced only while no statement is active, so before the first read.
                // Opening is lazy: a file that is not a database only fails at that read.
                QSqlQuery q(db);
                if (!RegistraFuncoesTexto(db))
                    mensagem = QStringLiteral("Não foi possível registrar as funções de texto do banco de dados.");
                else if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                    mensagem = q.lastError().text();
            }
        }
    }
    if (!mensagem.isEmpty()) {
        FechaSessaoBD();
        if (erro)
            *erro = mensagem;
        return false;
    }
    return true;
}

void FechaSessaoBD()
{
    if (!QSqlDatabase::contains(kConexaoHost))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(kConexaoHost, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(kConexaoHost);
}

bool SessaoBDAberta()
{
    return QSqlDatabase::contains(kConexaoHost) && QSqlDatabase::database(kConexaoHost, false).isOpen();
}

QSqlDatabase BancoHost()
{
    return QSqlDatabase::database(kConexaoHost, false);
}

bool BancoHostEhPostgres()
{
    return BancoHost().driverName() == QLatin1String("QPSQL");
}

TransacaoBD::TransacaoBD() : m_db(BancoHost())
{
    if (!m_db.isOpen())
        throw EDatabaseError(QStringLiteral("A sessão do banco de dados não está aberta."));
    if (!m_db.transaction())
        throw EDatabaseError(m_db.lastError().text());
    m_aberta = true;
}

TransacaoBD::~TransacaoBD()
{
    if (m_aberta && !m_db.rollback())
        RegistraLog(QStringLiteral("Não foi possível desfazer a transação do banco de dados: ") +
                    m_db.lastError().text());
}

void TransacaoBD::confirma()
{
    if (!m_db.commit()) {
        const QString erro = m_db.lastError().text();
        m_db.rollback();
        m_aberta = false;
        throw EDatabaseError(erro);
    }
    m_aberta = false;
}

bool TabelaExiste(const QString &tabela, const QSqlDatabase &db)
{
    QString nome = tabela.trimmed();
    if (nome.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        nome.chop(3);
    const QStringList tabelas = db.tables(QSql::Tables);
    for (const QString &t : tabelas)
        if (t.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
