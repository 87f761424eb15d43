/*
 * Opens and keeps the single named host connection, on SQLite or PostgreSQL, from settings read in
 * the host INI, and wraps transactions on it. Settings go from ConfigBDDaPasta through
 * ConfigBDDaSecao into IniciaSessionBD or AbreConexaoBD. These close any earlier connection, open
 * a new one, prepare it per engine and keep the settings in g_config. TransacaoBD counts its open
 * transactions in g_transacoes, and ReconectaSessaoBD refuses to reopen while that count is above
 * zero, since reopening would lose the work already done in the transaction. On SQLite, upper()
 * and lower() are replaced by UTF-8-aware versions right after opening.
 */
#include "hostdb/SessaoBD.h"

#include "hostdb/TravaPedido.h"

#include "platform/ArquivoSenha.h"
#include "platform/Excecao.h"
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

// What the session was opened with (to open it again after a server restart).
ConfigBD g_config;
// Number of TransacaoBD objects that began and have not yet committed or rolled back.
int g_transacoes = 0;

constexpr int kTempoLimitePostgres = 30;
constexpr int kTempoLimiteSQLite = 5;

// A positive configured value wins; zero or a negative value falls back to the engine default,
// e.g. 0 on PostgreSQL gives 30 seconds.
int tempoLimite(const ConfigBD &config)
{
    if (config.tempoLimiteSegundos > 0)
        return config.tempoLimiteSegundos;
    return config.ehPostgres() ? kTempoLimitePostgres : kTempoLimiteSQLite;
}

// Session settings of a new PostgreSQL connection: no statement (a lock wait included) runs longer
// than the time-out.
bool preparaPostgres(QSqlDatabase &db, const ConfigBD &config, QString *erro)
{
    QSqlQuery q(db);
    // statement_timeout is in milliseconds: the default 30 seconds becomes "SET statement_timeout
    // = 30000".
    if (!q.exec(QStringLiteral("SET statement_timeout = %1").arg(tempoLimite(config) * 1000))) {
        *erro = q.lastError().text();
        return false;
    }
    return true;
}

QString semBarraFinal(QString pasta)
{
    // Removes every trailing slash or backslash but keeps a one-character path such as "/"; e.g.
    // "/dados//" becomes "/dados".
    while (pasta.size() > 1 && (pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\'))))
        pasta.chop(1);
    return pasta;
}

// upper()/lower() over UTF-8 text through QString, which knows every accented letter.
void mudaCaixa(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool maiusculas)
{
    // NULL in gives NULL out, as SQLite's built-in functions do.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *texto = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    // The byte count is read after sqlite3_value_text, so it measures the UTF-8 text just
    // obtained.
    const int tamanho = sqlite3_value_bytes(argv[0]);
    const QString s = QString::fromUtf8(texto, tamanho);
    const QByteArray r = (maiusculas ? s.toUpper() : s.toLower()).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because r is destroyed when
    // the function returns.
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
    // The environment is checked first, so setting the variable overrides a configured file.
    const QByteArray env = qgetenv(kVariavelSenhaBD);
    if (!env.isEmpty()) {
        *senha = QString::fromUtf8(env);
        return true;
    }
    // With neither an environment value nor a file, the password stays empty and is then never set
    // on the connection.
    if (config.arquivoSenha.isEmpty())
        return true;
    const std::optional<QByteArray> lida =
        LeArquivoSenha(config.arquivoSenha, erro, QStringLiteral("de senha do banco de dados"));
    if (!lida)
        return false;
    *senha = QString::fromUtf8(*lida).trimmed();
    return true;
}

void falhaInicio(const QString &mensagem, QString *erro)
{
    RegistraLog(QStringLiteral("Ocorreu um erro no BDE ao inicializar a aplicação. Mensagem de erro: ") + mensagem);
    RegistraLog(QStringLiteral("Encerrando a aplicação."));
    if (erro)
        *erro = mensagem;
}

} // namespace

ConfigBD ConfigBDDaSecao(const QString &pastaDados, const QHash<QString, QString> &secao)
{
    // Keys are compared trimmed and without regard to case, so " driver " matches "Driver". If
    // keys differ only in case, the first one the hash yields wins.
    auto valor = [&](const char *chave) {
        const QString nome = QString::fromLatin1(chave);
        for (auto it = secao.cbegin(); it != secao.cend(); ++it)
            if (it.key().trimmed().compare(nome, Qt::CaseInsensitive) == 0)
                return it.value().trimmed();
        return QString();
    };
    ConfigBD c;
    c.pastaDados = pastaDados;
    bool ok = false;
    // Anything but QPSQL, including a missing Driver key, returns SQLite with only the data folder
    // set; the other keys are ignored.
    if (valor("Driver").compare(QStringLiteral("QPSQL"), Qt::CaseInsensitive) != 0)
        return c;
    c.driver = QStringLiteral("QPSQL");
    c.host = valor("Host");
    // A Porta that is not a number, zero or negative keeps 5432; e.g. "abc" fails toInt and the
    // default stays.
    const int porta = valor("Porta").toInt(&ok);
    if (ok && porta > 0)
        c.porta = porta;
    c.banco = valor("Banco");
    c.usuario = valor("Usuario");
    c.arquivoSenha = valor("ArquivoSenha");
    const int limite = valor("TempoLimite").toInt(&ok);
    if (ok && limite > 0)
        c.tempoLimiteSegundos = limite;
    return c;
}

ConfigBD ConfigBDDaPasta(const QString &pastaDados)
{
    const QString arquivo = LocalizaArquivo(pastaDados, kArquivoIniHost);
    QHash<QString, QString> secao;
    // A missing INI leaves the section empty, which ConfigBDDaSecao turns into SQLite in the data
    // folder.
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
    // The type-name check makes sure the handle really holds a sqlite3 pointer before the cast
    // below.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        return false;
    // SQLITE_DETERMINISTIC tells SQLite the result depends only on the argument.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Registering under the built-in names with one argument replaces SQLite's versions for this
    // connection only; both registrations must succeed.
    return sqlite3_create_function(h, "upper", 1, flags, nullptr, sqlUpper, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(h, "lower", 1, flags, nullptr, sqlLower, nullptr, nullptr) == SQLITE_OK;
}

bool IniciaSessionBD(const ConfigBD &config, QString *erro, TFalhaSessaoBD *falha)
{
    RegistraLog(QStringLiteral("IniciaSessionBD"));
    FechaSessaoBD();

    const QString pasta = semBarraFinal(config.pastaDados);
    if (!config.ehPostgres()) {
        const QFileInfo arquivo(QDir(pasta), kArquivoBancoHost);
        // Checking here lets start-up tell a missing database (SemBanco) from a failure to open it
        // (Abertura); AbreConexaoBD repeats the check for callers that go straight to it.
        if (pasta.isEmpty() || !arquivo.isFile()) {
            const QString texto = QStringLiteral("A pasta \"") + pasta +
                                  QStringLiteral("\" não contém o banco de dados do software Orvo.");
            if (erro)
                *erro = texto;
            if (falha)
                *falha = TFalhaSessaoBD::SemBanco;
            return false;
        }
    }

    QString mensagem;
    if (!AbreConexaoBD(config, &mensagem)) {
        falhaInicio(mensagem, erro);
        if (falha)
            *falha = TFalhaSessaoBD::Abertura;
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
        // The inner scope destroys db before FechaSessaoBD may call removeDatabase, which Qt
        // expects to be called with no handle to the connection still alive.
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
                // An empty password is left unset, so the client library can look one up itself.
                if (!senha.isEmpty())
                    db.setPassword(senha);
                // Bounds the wait for an unreachable server to ten seconds, apart from the
                // statement time-out.
                db.setConnectOptions(QStringLiteral("connect_timeout=10"));
                if (!db.open())
                    mensagem = db.lastError().text();
                else
                    preparaPostgres(db, config, &mensagem);
            }
        } else {
            db.setDatabaseName(QDir(pasta).filePath(kArquivoBancoHost));
            // The busy wait is in milliseconds: the SQLite default of 5 seconds gives
            // QSQLITE_BUSY_TIMEOUT=5000.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(tempoLimite(config) * 1000));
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
    // An error from any branch closes and removes the half-opened connection, so no partly
    // prepared session is left behind.
    if (!mensagem.isEmpty()) {
        FechaSessaoBD();
        if (erro)
            *erro = mensagem;
        return false;
    }
    // Settings are stored only on success; ReconectaSessaoBD uses them later.
    g_config = config;
    return true;
}

void FechaSessaoBD()
{
    if (!QSqlDatabase::contains(kConexaoHost))
        return;
    {
        // false: the connection is looked up without being opened.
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

ConfigBD ConfigBDSessao()
{
    return g_config;
}

bool TransacaoBDAberta()
{
    return g_transacoes > 0;
}

bool ReconectaSessaoBD()
{
    // SQLite never reconnects, and a connection inside a transaction is never reopened.
    if (g_transacoes > 0 || !SessaoBDAberta() || !BancoHostEhPostgres())
        return false;
    QSqlDatabase db = BancoHost();
    {
        QSqlQuery teste(db);
        // A successful probe means the connection is alive, so the caller's failure was the
        // statement's own and it must not be run again.
        if (teste.exec(QStringLiteral("SELECT 1")))
            return false;
    }
    RegistraLog(QStringLiteral("A conexão com o banco de dados foi perdida; conectando novamente."));
    // Reopening reuses the host, port, user and password already set on the connection.
    db.close();
    QString erro;
    if (!db.open()) {
        RegistraLog(QStringLiteral("Não foi possível conectar novamente ao banco de dados: ") + db.lastError().text());
        return false;
    }
    // A new connection starts without the session's statement_timeout and without the order claims
    // of the old one, so both are applied again.
    if (!preparaPostgres(db, g_config, &erro) || !ReaplicaTravasPedido(&erro)) {
        RegistraLog(QStringLiteral("Não foi possível conectar novamente ao banco de dados: ") + erro);
        db.close();
        return false;
    }
    return true;
}

TransacaoBD::TransacaoBD() : m_db(BancoHost())
{
    if (!m_db.isOpen())
        throw EDatabaseError(QStringLiteral("A sessão do banco de dados não está aberta."));
    // SQLite begins with an explicit statement; PostgreSQL uses Qt's transaction().
    const bool sqlite = m_db.driverName() == QLatin1String("QSQLITE");
    const auto inicia = [&](QString *erro) {
        if (!sqlite) {
            if (m_db.transaction())
                return true;
            *erro = m_db.lastError().text();
            return false;
        }
        // Qt's own begin is DEFERRED; COMMIT and ROLLBACK are the same for both.
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return true;
        *erro = q.lastError().text();
        return false;
    };
    QString erro;
    // A failed begin triggers one reconnect; only if that reopens the connection is the begin
    // tried again, with the second error thrown if it fails too. Otherwise the first error is
    // thrown.
    if (!inicia(&erro) && !(ReconectaSessaoBD() && inicia(&erro)))
        throw EDatabaseError(erro);
    // The flag and the counter are set only after a successful begin; a throwing constructor runs
    // no destructor, so the count stays as it was.
    m_aberta = true;
    ++g_transacoes;
}

TransacaoBD::~TransacaoBD()
{
    // After confirma(), there is nothing left to roll back.
    if (!m_aberta)
        return;
    --g_transacoes;
    if (!m_db.rollback())
        RegistraLog(QStringLiteral("Não foi possível desfazer a transação do banco de dados: ") +
                    m_db.lastError().text());
}

void TransacaoBD::confirma()
{
    // Flag and counter are cleared before committing, so that when the commit fails, the rollback
    // here ends the transaction and the destructor does not decrement the counter a second time.
    m_aberta = false;
    --g_transacoes;
    if (!m_db.commit()) {
        const QString erro = m_db.lastError().text();
        m_db.rollback();
        throw EDatabaseError(erro);
    }
}

bool TabelaExiste(const QString &tabela, const QSqlDatabase &db)
{
    QString nome = tabela.trimmed();
    // A ".db" suffix in any case is stripped, so "TabLoja.db" and "tabloja" both find TabLoja.
    if (nome.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        nome.chop(3);
    // Names are compared without regard to case, because PostgreSQL reports unquoted names folded
    // to lower case.
    const QStringList tabelas = db.tables(QSql::Tables);
    for (const QString &t : tabelas)
        if (t.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
