#pragma once
// A demo data folder of the host suite per test (made by the ravendo-dados-demo tool), with the
// program's environment pointed into a temporary folder: registry file, executable folder, program
// data and system temporary folder. The start-up can then run in this process (with the global state
// reset around it) or as the built Ravendo program.

#include "app/uInicializacao.h"
#include "app/uTipos.h"
#include "platform/InstanciaUnica.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <map>

namespace iniciotest
{

// Sets environment variables for the life of the object and puts the old values back after.
class VariaveisAmbiente
{
public:
    void define(const char *nome, const QString &valor)
    {
        if (!m_antigos.count(nome))
            m_antigos[nome] = qEnvironmentVariableIsSet(nome) ? std::optional<QByteArray>(qgetenv(nome)) : std::nullopt;
        qputenv(nome, valor.toUtf8());
    }
    ~VariaveisAmbiente()
    {
        for (const auto &[nome, valor] : m_antigos) {
            if (valor)
                qputenv(nome.c_str(), *valor);
            else
                qunsetenv(nome.c_str());
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> m_antigos;
};

class AmbienteDemo
{
public:
    AmbienteDemo()
    {
        QByteArray saida;
        const int rc =
            testsupport::runProgram(QStringLiteral(RAVENDO_BINARY_DIR "/bin/ravendo-dados-demo"), {dados()}, &saida);
        m_pronto = rc == 0;
        m_erro = QString::fromUtf8(saida);
        QDir().mkpath(tmp());
        // The run configuration keeps the program off the internet: time servers and the connectivity
        // host are closed local ports.
        testsupport::writeFile(configuracao(), "[Internet]\nServidorHora1=127.0.0.1:9\nServidorHora2=127.0.0.1:9\n"
                                               "HostConectividade=127.0.0.1\nPortaConectividade=9\n");
        m_env.define("RAVENDO_CONF", configuracao());
        m_env.define("RAVENDO_REGISTRY", registro());
        m_env.define("RAVENDO_HOME", home());
        m_env.define("RAVENDO_PROGDATA", m_raiz.path() + QStringLiteral("/progdata"));
        m_env.define("TMPDIR", tmp());
    }

    bool pronto() const { return m_pronto; }
    QString erro() const { return m_erro; }
    QString raiz() const { return m_raiz.path(); }
    QString dados() const { return m_raiz.path() + QStringLiteral("/dados"); }
    QString registro() const { return dados() + QStringLiteral("/registry.ini"); }
    QString configuracao() const { return m_raiz.path() + QStringLiteral("/ravendo.conf"); }
    QString home() const { return dados() + QStringLiteral("/home"); }
    QString tmp() const { return m_raiz.path() + QStringLiteral("/tmp"); }
    QString progData() const { return m_raiz.path() + QStringLiteral("/progdata/Quintara/Ravendo.exe/"); }
    QString schemas() const { return progData() + QStringLiteral("Schemas/"); }
    QString arquivoLog() const { return home() + QStringLiteral("/Ravendo.log"); }
    QString textoLog() const { return QString::fromUtf8(testsupport::readFile(arquivoLog())); }
    VariaveisAmbiente &env() { return m_env; }

    // Runs SQL statements on the demo's orvo.db (outside the program's session).
    bool sql(const QStringList &comandos, QString *erro = nullptr) const
    {
        return sqlEm(dados() + QStringLiteral("/orvo.db"), comandos, erro);
    }

    static bool sqlEm(const QString &arquivo, const QStringList &comandos, QString *erro = nullptr)
    {
        const QString conexao = QUuid::createUuid().toString();
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
            db.setDatabaseName(arquivo);
            ok = db.open();
            for (const QString &c : comandos) {
                if (!ok)
                    break;
                QSqlQuery q(db);
                ok = q.exec(c);
                if (!ok && erro)
                    *erro = q.lastError().text() + QStringLiteral(": ") + c;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(conexao);
        return ok;
    }

    // A value of one query on the demo's orvo.db.
    QVariant valor(const QString &consulta) const
    {
        const QString conexao = QUuid::createUuid().toString();
        QVariant v;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
            db.setDatabaseName(dados() + QStringLiteral("/orvo.db"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(consulta) && q.next())
                    v = q.value(0);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(conexao);
        return v;
    }

private:
    QTemporaryDir m_raiz;
    VariaveisAmbiente m_env;
    bool m_pronto = false;
    QString m_erro;
};

// Runs the start-up in this process with the scripted responder; the destructor ends the run as
// the program does and resets every global value.
class InicioNoProcesso
{
public:
    InicioNoProcesso() : m_instalado(&m_respondedor)
    {
        runlog::Fecha();
        ReiniciaEstadoGlobal();
    }
    ~InicioNoProcesso() { encerra(); }

    void inicia(const QStringList &parametros = {}) { Inicializa(parametros); }
    void encerra()
    {
        FinalizaAplicacao();
        LiberaInstancia();
        runlog::Fecha();
        ReiniciaEstadoGlobal();
    }
    RespondedorRoteirizado &respondedor() { return m_respondedor; }

private:
    RespondedorRoteirizado m_respondedor;
    RespondedorInstalado m_instalado;
};

// One run of the built program.
struct ExecucaoPrograma {
    int codigo = -1;
    QList<QJsonObject> mensagens; // the boxes shown, from the scripted responder's output
    QString saida;                // standard error
};

inline QString ProgramaRavendo()
{
    return QStringLiteral(RAVENDO_BINARY_DIR "/bin/Ravendo");
}

// Environment for a child program: this process's, with changes.
inline QProcessEnvironment AmbienteFilho(const QList<std::pair<QString, QString>> &mudancas = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RAVENDO_RESPONDEDOR"), QStringLiteral("roteiro"));
    for (const auto &[nome, valor] : mudancas) {
        if (valor.isNull())
            env.remove(nome);
        else
            env.insert(nome, valor);
    }
    return env;
}

inline ExecucaoPrograma ExecutaRavendo(const QStringList &parametros, const QProcessEnvironment &env = AmbienteFilho())
{
    ExecucaoPrograma r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(ProgramaRavendo(), parametros);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        r.saida = QStringLiteral("o programa não terminou");
        return r;
    }
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.saida = QString::fromUtf8(p.readAllStandardError());
    for (const QByteArray &linha : p.readAllStandardOutput().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(linha);
        if (doc.isObject())
            r.mensagens << doc.object();
    }
    return r;
}

// True when the texts appear in the text in this order.
inline ::testing::AssertionResult NaOrdem(const QString &texto, const QStringList &trechos)
{
    qsizetype pos = 0;
    for (const QString &t : trechos) {
        const qsizetype achou = texto.indexOf(t, pos);
        if (achou < 0)
            return ::testing::AssertionFailure() << "não encontrado (na ordem): " << t.toStdString() << "\n--- texto:\n"
                                                 << texto.toStdString();
        pos = achou + t.size();
    }
    return ::testing::AssertionSuccess();
}

} // namespace iniciotest
