#pragma once
// A fresh host database per test, on SQLite (a temporary data folder with orvo.db) or on the
// PostgreSQL server of the "pg" CTest fixture (a new database on it, dropped afterwards). The
// session of hostdb/ is opened on it with the schema applied. Header-only so that other test
// folders (the updater, the demo tool) can use it too.

#include "hostdb/ConsultaSQL.h"
#include "hostdb/EsquemaBD.h"
#include "hostdb/SessaoBD.h"
#include "platform/RunLog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <unistd.h>

namespace bancoteste
{

enum class Motor { SQLite, PostgreSQL };

inline std::string NomeMotor(const ::testing::TestParamInfo<Motor> &caso)
{
    return caso.param == Motor::SQLite ? "SQLite" : "PostgreSQL";
}

// Port of the fixture's server, 0 when it is not running.
inline int PortaPostgres()
{
    QFile f(QStringLiteral(RAVENDO_BINARY_DIR "/pg/port"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(f.readAll()).trimmed().toInt();
}

// Creates and drops databases on the fixture's server.
class AdminPostgres
{
public:
    explicit AdminPostgres(int porta) : m_nome(QStringLiteral("admin_%1").arg(::getpid()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_nome);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(porta);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(QStringLiteral("postgres"));
        m_ok = db.open();
        if (!m_ok)
            m_erro = db.lastError().text();
    }
    ~AdminPostgres()
    {
        QSqlDatabase::database(m_nome, false).close();
        QSqlDatabase::removeDatabase(m_nome);
    }
    bool ok() const { return m_ok; }
    QString erro() const { return m_erro; }
    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_nome, false));
        if (!q.exec(sql)) {
            m_erro = q.lastError().text();
            return false;
        }
        return true;
    }

private:
    QString m_nome;
    bool m_ok = false;
    QString m_erro;
};

// An empty host database reachable through a ConfigBD.
#ifdef RAVENDO_BINARY_DIR
// A database of that name made anew on the fixture's server and filled by ravendo-dados-demo, which
// writes its host INI section into pasta. Empty on success, else what went wrong.
inline QString CriaDemoPostgres(AdminPostgres &admin, int porta, const QString &banco, const QString &pasta)
{
    if (!admin.ok() || !admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + banco) ||
        !admin.exec(QStringLiteral("CREATE DATABASE ") + banco))
        return QStringLiteral("base %1 não criada: ").arg(banco) + admin.erro();
    QByteArray saida;
    const int rc = testsupport::runProgram(QStringLiteral(RAVENDO_BINARY_DIR "/bin/ravendo-dados-demo"),
                                           {pasta, QStringLiteral("--postgres"),
                                            QStringLiteral("127.0.0.1:%1/%2").arg(porta).arg(banco),
                                            QStringLiteral("--usuario"), QStringLiteral("postgres")},
                                           &saida);
    return rc == 0 ? QString() : QStringLiteral("ravendo-dados-demo saiu com %1: ").arg(rc) + QString::fromUtf8(saida);
}
#endif

class BancoVazio
{
public:
    explicit BancoVazio(Motor motor) : m_motor(motor)
    {
        m_config.pastaDados = m_pasta.path();
        if (motor == Motor::SQLite) {
            QFile f(m_pasta.filePath(kArquivoBancoHost));
            m_pronto = f.open(QIODevice::WriteOnly);
            if (!m_pronto)
                m_erro = f.errorString();
            return;
        }
        const int porta = PortaPostgres();
        if (porta == 0) {
            m_erro = QStringLiteral("servidor PostgreSQL de teste não iniciado (fixture pg)");
            m_semServidor = true;
            return;
        }
        static std::atomic<int> contador{0};
        m_banco = QStringLiteral("hostdb_%1_%2").arg(::getpid()).arg(++contador);
        m_admin = std::make_unique<AdminPostgres>(porta);
        m_pronto = m_admin->ok() && m_admin->exec(QStringLiteral("CREATE DATABASE ") + m_banco);
        if (!m_pronto)
            m_erro = m_admin->erro();
        m_config.driver = QStringLiteral("QPSQL");
        m_config.host = QStringLiteral("127.0.0.1");
        m_config.porta = porta;
        m_config.banco = m_banco;
        m_config.usuario = QStringLiteral("postgres");
    }
    ~BancoVazio()
    {
        if (m_admin && !m_banco.isEmpty())
            m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_banco + QStringLiteral(" WITH (FORCE)"));
    }
    bool pronto() const { return m_pronto; }
    bool semServidor() const { return m_semServidor; }
    QString erro() const { return m_erro; }
    const ConfigBD &config() const { return m_config; }
    QString pasta() const { return m_pasta.path(); }
    Motor motor() const { return m_motor; }

private:
    Motor m_motor;
    QTemporaryDir m_pasta;
    ConfigBD m_config;
    QString m_banco;
    std::unique_ptr<AdminPostgres> m_admin;
    bool m_pronto = false;
    bool m_semServidor = false;
    QString m_erro;
};

// Runs one statement on the session; fails the test on error.
inline void Executa(const QString &sql)
{
    QSqlQuery q(BancoHost());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
}

// Fixture: a session on a fresh database with the schema, for each engine. The run log goes to the
// temporary folder.
class TesteBanco : public ::testing::TestWithParam<Motor>
{
protected:
    void SetUp() override
    {
        m_banco = std::make_unique<BancoVazio>(GetParam());
        if (m_banco->semServidor())
            GTEST_SKIP() << m_banco->erro().toStdString();
        ASSERT_TRUE(m_banco->pronto()) << m_banco->erro().toStdString();
        runlog::Abre(m_banco->pasta() + QStringLiteral("/Ravendo.log"));
        QString erro;
        ASSERT_TRUE(IniciaSessionBD(m_banco->config(), &erro)) << erro.toStdString();
        ASSERT_TRUE(CriaEsquemaBD(BancoHost(), &erro)) << erro.toStdString();
    }
    void TearDown() override
    {
        FechaSessaoBD();
        runlog::Fecha();
        m_banco.reset();
    }
    QString textoLog() const
    {
        QFile f(m_banco->pasta() + QStringLiteral("/Ravendo.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<BancoVazio> m_banco;
};

} // namespace bancoteste
