#pragma once
// The host database session. The host suite keeps its tables in the data folder's "orvo.db"
// (SQLite), or on a PostgreSQL server when the host INI has a section [BancoDeDados] with
// Driver=QPSQL. One named connection serves the whole run; every query object of hostdb/ uses it.

#include <QHash>
#include <QSqlDatabase>
#include <QString>

// How to reach the host database.
struct ConfigBD {
    // Host data folder, with or without a trailing "/". SQLite: the database is orvo.db inside it.
    QString pastaDados;
    // "QSQLITE" (default) or "QPSQL".
    QString driver = QStringLiteral("QSQLITE");
    // PostgreSQL only.
    QString host;
    int porta = 5432;
    QString banco;
    QString usuario;
    // A file whose first line is the password; refused unless only its owner may read it. The
    // password never comes from the INI: $RAVENDO_DB_PASSWORD wins over this file, and with
    // neither the client library's own ~/.pgpass applies.
    QString arquivoSenha;
    // Longest wait of one statement, in seconds (PostgreSQL statement_timeout; SQLite's busy wait):
    // a lock held by a stuck workstation ends in a database error instead of freezing this one.
    // 0: the engine's default (30 s on PostgreSQL, 5 s on SQLite).
    int tempoLimiteSegundos = 0;

    bool ehPostgres() const { return driver.compare(QStringLiteral("QPSQL"), Qt::CaseInsensitive) == 0; }
};

inline const QString kArquivoBancoHost = QStringLiteral("orvo.db");
inline const QString kConexaoHost = QStringLiteral("orvo");
// Environment variable that carries the PostgreSQL password.
inline const char *const kVariavelSenhaBD = "RAVENDO_DB_PASSWORD";

// Builds the settings from the keys of the host INI's section "BancoDeDados" (key names compared
// without regard to case: Driver, Host, Porta, Banco, Usuario, ArquivoSenha). An empty section
// means SQLite in the data folder. A "Senha" key is ignored. TempoLimite (seconds) bounds each
// statement's wait on either engine.
ConfigBD ConfigBDDaSecao(const QString &pastaDados, const QHash<QString, QString> &secaoBancoDeDados);

// Reads the section "BancoDeDados" of the host INI ("ORVO.INI", found in the data folder without
// regard to case); SQLite in the data folder when the file or the section is missing.
ConfigBD ConfigBDDaPasta(const QString &pastaDados);
// Name of the host INI in the data folder.
inline const QString kArquivoIniHost = QStringLiteral("ORVO.INI");

// Why the session did not open: the data folder has no orvo.db (the error is the whole text the
// start-up shows), or the database could not be opened (logged; the error is the database's text).
enum class TFalhaSessaoBD { SemBanco, Abertura };
// Opens the session (logs "IniciaSessionBD"). A data folder without orvo.db fails with
// 'A pasta "..." não contém o banco de dados do software Orvo.'; a failure to open is logged.
// Returns false with the reason in erro and its kind in falha; the start-up shows them.
bool IniciaSessionBD(const ConfigBD &config, QString *erro = nullptr, TFalhaSessaoBD *falha = nullptr);
// Opens the same connection without logging or showing anything (for the console updater and
// tools). False with the database's text in erro.
bool AbreConexaoBD(const ConfigBD &config, QString *erro = nullptr);
// Drops the connection and closes the session. Query objects must be gone.
void FechaSessaoBD();
// True while the session is open.
bool SessaoBDAberta();
// The session's connection (invalid when closed).
QSqlDatabase BancoHost();
// True when the session runs on PostgreSQL.
bool BancoHostEhPostgres();
// The settings the session was opened with.
ConfigBD ConfigBDSessao();

// After a statement failed outside a transaction: when the PostgreSQL connection is gone (a server
// restart between two operations), opens it again once, claims again the orders this process holds
// (TravaPedido) and returns true so that the statement is run again. False when the connection is
// alive (the failure was the statement's own), on SQLite, or when reopening failed (logged).
bool ReconectaSessaoBD();
// True while a TransacaoBD is open on the session.
bool TransacaoBDAberta();

// One transaction on the session's connection, for statements that must land together or not at
// all. Every query object of hostdb/ made while it lives takes part in it. confirma() commits;
// leaving the scope without it (an exception, an early return) rolls back. Begin and commit
// failures throw EDatabaseError with the database's text. On SQLite it begins IMMEDIATE: the write
// lock is taken at once (waiting up to the time-out), so that a read followed by a write in it is
// never overtaken by another process, and a deferred upgrade cannot fail with "database is locked".
class TransacaoBD
{
public:
    TransacaoBD();
    ~TransacaoBD();
    TransacaoBD(const TransacaoBD &) = delete;
    TransacaoBD &operator=(const TransacaoBD &) = delete;

    void confirma();

private:
    QSqlDatabase m_db;
    bool m_aberta = false;
};

// Whether a table exists (name compared without regard to case); "TabLoja.db" is accepted too.
bool TabelaExiste(const QString &tabela, const QSqlDatabase &db = BancoHost());

// Registers upper() and lower() on an open SQLite connection so that accented letters change case
// too ("ação" -> "AÇÃO"); SQLite's own functions only change ASCII letters. No-op on other drivers.
bool RegistraFuncoesTexto(const QSqlDatabase &db);
