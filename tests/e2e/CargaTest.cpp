// Several counters issuing at the same moment against one host database and the simulator: N built
// programs ("Ravendo ORDER USER", each with its own folders, as separate machines would have) each
// issue M orders in turn, neighbours sharing some of them. Every order ends with exactly one authorised
// note, the numbers are 1..D without a gap or a repeat, the simulator refused nothing as a duplicate
// (539) and authorised no second note for an order. Once more with one counter killed at a random
// moment: its order is free at once and the next attempt finishes it without a second send. On
// PostgreSQL (fixture "pg", the demo data made there by ravendo-dados-demo --postgres) and on SQLite.
//
// Bigger figures when run alone: RAVENDO_CARGA_CONTADORES (default 4) and RAVENDO_CARGA_PEDIDOS
// (default 5 orders per counter; the default keeps the CTest case short on a 2-core machine). The
// orders per minute are printed.

#include "AmbienteE2E.h"

#include "hostdb/ConsultaSQL.h"

#include "tests/hostdb/BancoTeste.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

using namespace e2e;

namespace
{

const QString kSucesso = QStringLiteral(" foi transmitida com sucesso para o servidor do governo.");
const QString kJaEmitida = QStringLiteral("Já foi emitida NF-e (Nota Fiscal Eletrônica) para este lançamento.");
const QString kEmOutraEstacao = QStringLiteral(
    "Esta venda está sendo emitida em outra estação de trabalho neste momento. Aguarde o término dessa emissão e "
    "consulte a venda novamente.");
const QString kNumeroUsado = QStringLiteral(" já foi usado em outra estação de trabalho. Esta NF-e será emitida com");
const QString kRecuperada =
    QStringLiteral("Já foi emitida uma NF-e para esta venda, porém a mesma não estava processada no servidor do "
                   "governo. Esta NF-e já foi processada, portanto não é necessário emitir uma nova NF-e.");

int variavel(const char *nome, int padrao)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(nome, &ok);
    return ok && v > 0 ? v : padrao;
}

// One attempt of one counter.
struct Tentativa {
    int contador = 0;
    int pedido = 0;
    int codigo = -1; // exit code, -1 when killed
    QStringList textos;
};

class Carga : public ::testing::TestWithParam<bancoteste::Motor>
{
protected:
    void SetUp() override
    {
        m_contadores = variavel("RAVENDO_CARGA_CONTADORES", 4);
        m_porContador = variavel("RAVENDO_CARGA_PEDIDOS", 5);
        sefazsim::TConfigSim c;
        c.Log = [this](const QString &linha) {
            std::lock_guard<std::mutex> trava(m_trava);
            m_linhasSim << linha;
        };
        maquina = std::make_unique<Maquina>(c);
        ASSERT_TRUE(maquina->pronta()) << maquina->erro().toStdString();
        if (GetParam() == bancoteste::Motor::PostgreSQL) {
            ASSERT_NO_FATAL_FAILURE(paraPostgres());
            if (IsSkipped())
                return;
        }
        ASSERT_NO_FATAL_FAILURE(criaPedidos());
    }

    void TearDown() override
    {
        if (m_conexao.isEmpty())
            return;
        QSqlDatabase::database(m_conexao, false).close();
        QSqlDatabase::removeDatabase(m_conexao);
        if (m_admin)
            m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_banco + QStringLiteral(" WITH (FORCE)"));
    }

    // The demo's host tables made again on the fixture's server by ravendo-dados-demo, and the host
    // INI of the machine pointed there.
    void paraPostgres()
    {
        const int porta = bancoteste::PortaPostgres();
        if (porta == 0)
            GTEST_SKIP() << "servidor PostgreSQL de teste não iniciado (fixture pg)";
        m_banco = QStringLiteral("carga_%1").arg(::getpid());
        m_admin = std::make_unique<bancoteste::AdminPostgres>(porta);
        const QString rascunho = maquina->demo().raiz() + QStringLiteral("/dados-pg");
        const QString erro = bancoteste::CriaDemoPostgres(*m_admin, porta, m_banco, rascunho);
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        // The section the tool wrote goes into the machine's host INI; orvo.db is taken away so that
        // nothing can reach it by mistake.
        const QByteArray iniPg = testsupport::readFile(rascunho + QLatin1Char('/') + kArquivoIniHost);
        const qsizetype inicio = iniPg.indexOf("[BancoDeDados]");
        ASSERT_GE(inicio, 0) << iniPg.toStdString();
        const QString ini = maquina->demo().dados() + QLatin1Char('/') + kArquivoIniHost;
        ASSERT_TRUE(testsupport::writeFile(ini, testsupport::readFile(ini) + "\r\n" + iniPg.mid(inicio)));
        ASSERT_TRUE(QFile::rename(maquina->demo().dados() + QStringLiteral("/orvo.db"),
                                  maquina->demo().raiz() + QStringLiteral("/orvo-sqlite.db")));

        m_conexao = QStringLiteral("carga");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_conexao);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(porta);
        db.setDatabaseName(m_banco);
        db.setUserName(QStringLiteral("postgres"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    QSqlDatabase banco()
    {
        if (m_conexao.isEmpty()) {
            m_conexao = QStringLiteral("carga");
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conexao);
            db.setDatabaseName(maquina->demo().dados() + QStringLiteral("/orvo.db"));
            db.open();
        }
        return QSqlDatabase::database(m_conexao, false);
    }
    QList<QSqlRecord> linhas(const QString &sql)
    {
        QSqlQuery q(banco());
        QList<QSqlRecord> r;
        if (!q.exec(sql))
            ADD_FAILURE() << q.lastError().text().toStdString() << ": " << sql.toStdString();
        while (q.next())
            r << q.record();
        return r;
    }
    void executa(const QString &sql)
    {
        QSqlQuery q(banco());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << ": " << sql.toStdString();
    }

    // D orders copied from demo order 1 (person in the state, cash), keys 101 on.
    void criaPedidos()
    {
        m_compartilhados = std::max(1, m_porContador / 4);
        m_distintos = m_contadores * (m_porContador - m_compartilhados);
        if (m_contadores == 1)
            m_distintos = m_porContador;
        for (int i = 0; i < m_distintos; ++i) {
            const int k = 101 + i;
            ASSERT_NO_FATAL_FAILURE(executa(
                QStringLiteral("INSERT INTO TabEst3a(Controle, Data, Hora, Pedido, Venda, LkCliente, LkTipo, LkReceb, "
                               "LkLoja, Loja, LkUser, ValorFrete) SELECT %1, Data, Hora, %1, Venda, LkCliente, LkTipo, "
                               "LkReceb, LkLoja, Loja, LkUser, ValorFrete FROM TabEst3a WHERE Controle=1")
                    .arg(k)));
            ASSERT_NO_FATAL_FAILURE(executa(
                QStringLiteral("INSERT INTO TabEst3b(LkEst3a, LkProduto, CFOPProd, TotVenda, Quantidade, Total, ICMS, "
                               "datainc, lucro, acrescimo) SELECT %1, LkProduto, CFOPProd, TotVenda, Quantidade, "
                               "Total, ICMS, datainc, lucro, acrescimo FROM TabEst3b WHERE LkEst3a=1 ORDER BY Controle")
                    .arg(k)));
            ASSERT_NO_FATAL_FAILURE(
                executa(QStringLiteral("INSERT INTO TabEst3r(LkEst3a, LkEst7, Valor) SELECT %1, LkEst7, Valor FROM "
                                       "TabEst3r WHERE LkEst3a=1")
                            .arg(k)));
        }
    }

    // The orders of counter c, in its order: its own run, the last ones shared with the next counter.
    QList<int> pedidosDo(int c) const
    {
        QList<int> r;
        const int passo = m_contadores == 1 ? m_porContador : m_porContador - m_compartilhados;
        for (int j = 0; j < m_porContador; ++j)
            r << 101 + (c * passo + j) % m_distintos;
        return r;
    }

    // A counter: its own program folder, data folder, temporary folder and single-instance folder.
    QProcessEnvironment ambienteDo(int c)
    {
        const QString raiz = maquina->demo().raiz() + QStringLiteral("/contador%1").arg(c);
        const QString home = raiz + QStringLiteral("/home");
        const QString progdata = raiz + QStringLiteral("/progdata");
        for (const QString &p : {home, progdata + QStringLiteral("/Quintara"), raiz + QStringLiteral("/tmp"),
                                 raiz + QStringLiteral("/run")})
            QDir().mkpath(p);
        const QDir origem(maquina->demo().home());
        for (const QString &f : origem.entryList(QDir::Files))
            if (!f.endsWith(QLatin1String(".log")))
                QFile::copy(origem.filePath(f), home + QLatin1Char('/') + f);
        QFile::copy(maquina->demo().raiz() + QStringLiteral("/progdata/Quintara/TabelaIBPT.csv"),
                    progdata + QStringLiteral("/Quintara/TabelaIBPT.csv"));
        QProcessEnvironment env = maquina->ambientePrograma();
        env.insert(QStringLiteral("RAVENDO_HOME"), home);
        env.insert(QStringLiteral("RAVENDO_PROGDATA"), progdata);
        env.insert(QStringLiteral("TMPDIR"), raiz + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), raiz + QStringLiteral("/run"));
        return env;
    }

    // One run of the program; `pid` receives its process id while it runs.
    static Tentativa executaPrograma(const QProcessEnvironment &env, int contador, int pedido, std::atomic<qint64> *pid)
    {
        Tentativa t;
        t.contador = contador;
        t.pedido = pedido;
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(iniciotest::ProgramaRavendo(), {QString::number(pedido), QStringLiteral("1")});
        if (!p.waitForStarted(10000))
            return t;
        *pid = p.processId();
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        *pid = 0;
        t.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        for (const QByteArray &linha : p.readAllStandardOutput().split('\n')) {
            const QJsonObject m = QJsonDocument::fromJson(linha).object();
            if (!m.isEmpty() && m.value(QStringLiteral("titulo")).toString() != QStringLiteral("Termo de utilização"))
                t.textos << m.value(QStringLiteral("texto")).toString();
        }
        return t;
    }

    // Every counter runs its orders at the same moment. With matar, counter 0 is killed once at a
    // random moment and then goes on with the same order (the next attempt).
    QList<Tentativa> roda(bool matar, double *segundos)
    {
        QList<QProcessEnvironment> ambientes;
        for (int c = 0; c < m_contadores; ++c)
            ambientes << ambienteDo(c);
        std::mutex trava;
        QList<Tentativa> todas;
        std::vector<std::atomic<qint64>> pids(static_cast<size_t>(m_contadores));
        std::atomic<bool> morto{false};
        std::vector<std::thread> threads;
        QElapsedTimer relogio;
        relogio.start();
        for (int c = 0; c < m_contadores; ++c) {
            threads.emplace_back([&, c] {
                for (const int pedido : pedidosDo(c)) {
                    Tentativa t = executaPrograma(ambientes[c], c, pedido, &pids[size_t(c)]);
                    const bool foiMorto = t.codigo == -1;
                    {
                        std::lock_guard<std::mutex> g(trava);
                        todas << t;
                    }
                    if (foiMorto) {
                        Tentativa de_novo = executaPrograma(ambientes[c], c, pedido, &pids[size_t(c)]);
                        std::lock_guard<std::mutex> g(trava);
                        todas << de_novo;
                    }
                }
            });
        }
        if (matar) {
            // Somewhere in the first runs of counter 0: start-up, building, the send or the recording.
            const int espera = 500 + int(QRandomGenerator::global()->bounded(4000));
            QThread::msleep(ulong(espera));
            for (int i = 0; i < 600 && !morto; ++i) {
                if (const qint64 pid = pids[0].load(); pid > 0) {
                    ::kill(pid_t(pid), SIGKILL);
                    morto = true;
                    std::cout << "[ carga ] contador 0 morto após " << espera << " ms\n";
                } else {
                    QThread::msleep(10);
                }
            }
        }
        for (std::thread &t : threads)
            t.join();
        *segundos = relogio.elapsed() / 1000.0;
        return todas;
    }

    // What every run must leave behind.
    void confere(const QList<Tentativa> &tentativas, bool comMorte)
    {
        int mortas = 0;
        for (const Tentativa &t : tentativas) {
            if (t.codigo == -1) {
                ++mortas;
                continue;
            }
            EXPECT_EQ(t.codigo, 0) << "contador " << t.contador << " pedido " << t.pedido;
            // Each run ends in one of: issued (maybe after a number taken elsewhere), already issued, being
            // issued elsewhere, or (after the kill) finished by consultation.
            QStringList resto = t.textos;
            resto.erase(
                std::remove_if(resto.begin(), resto.end(), [](const QString &s) { return s.contains(kNumeroUsado); }),
                resto.end());
            const bool ok = resto.size() == 1 && (resto[0].endsWith(kSucesso) || resto[0] == kJaEmitida ||
                                                  resto[0] == kEmOutraEstacao || (comMorte && resto[0] == kRecuperada));
            EXPECT_TRUE(ok) << "contador " << t.contador << " pedido " << t.pedido << ": "
                            << t.textos.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_EQ(mortas, comMorte ? 1 : 0);

        // One authorised note per order, numbers 1..D.
        QSet<int> numeros;
        std::map<QString, int> pedidoDaChave;
        for (int k = 101; k < 101 + m_distintos; ++k) {
            const QList<QSqlRecord> r =
                linhas(QStringLiteral("SELECT NFeStatus, NumNota, NFE_CHAVE FROM TabNotaEM WHERE LkEst3a=%1").arg(k));
            ASSERT_EQ(r.size(), 1) << "pedido " << k;
            EXPECT_EQ(CampoInteiro(r[0].value(0)), 0) << "pedido " << k;
            numeros.insert(CampoInteiro(r[0].value(1)));
            const QString chave = CampoTexto(r[0].value(2)).trimmed();
            pedidoDaChave[chave] = k;
            const QList<QSqlRecord> venda =
                linhas(QStringLiteral("SELECT NFE_CHAVE_TEST, Nota FROM TabEst3a WHERE Controle=%1").arg(k));
            ASSERT_EQ(venda.size(), 1);
            EXPECT_EQ(CampoTexto(venda[0].value(0)).trimmed(), chave) << "pedido " << k;
            EXPECT_EQ(CampoInteiro(venda[0].value(1)), CampoInteiro(r[0].value(1))) << "pedido " << k;
        }
        // Numbers 1..D. A counter killed during its send, before SEFAZ took the note, leaves its number
        // unknown to SEFAZ but possibly another note's there by then: its order is issued again with the
        // next free number and that one number stays unused (to be voided), never sent twice.
        const sefazsim::TEstadoSefaz estado = maquina->sim().Estado();
        int maior = 0;
        for (const int n : numeros)
            maior = std::max(maior, n);
        EXPECT_EQ(numeros.size(), m_distintos);
        QList<int> faltando;
        for (int n = 1; n <= maior; ++n)
            if (!numeros.contains(n))
                faltando << n;
        EXPECT_LE(faltando.size(), comMorte ? 1 : 0) << "números sem nota";
        for (const int n : faltando)
            for (const auto &[chave, nota] : estado.notas)
                EXPECT_NE(nota.numero, n) << "o número " << n << " está na SEFAZ: " << chave.toStdString();
        const QList<QSqlRecord> ultimo =
            linhas(QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key='NFe.NumDocHomologacao'"));
        ASSERT_FALSE(ultimo.isEmpty());
        EXPECT_EQ(CampoTexto(ultimo[0].value(0)).toInt(), maior);

        // SEFAZ saw one note per order and nothing refused as a duplicate.
        EXPECT_EQ(int(estado.notas.size()), m_distintos);
        for (const auto &[chave, nota] : estado.notas) {
            EXPECT_EQ(nota.cStat, 100) << chave.toStdString();
            EXPECT_EQ(pedidoDaChave.count(chave), size_t(1)) << "nota sem pedido: " << chave.toStdString();
        }
        EXPECT_EQ(maquina->sim().Chamadas(sefazsim::TServicoSim::Autorizacao), m_distintos);
        std::lock_guard<std::mutex> g(m_trava);
        for (const QString &l : m_linhasSim) {
            EXPECT_FALSE(l.contains(QStringLiteral("cStat=539"))) << l.toStdString();
            EXPECT_FALSE(l.contains(QStringLiteral("cStat=204"))) << l.toStdString();
        }
    }

    void informa(const char *nome, const QList<Tentativa> &t, double segundos) const
    {
        std::cout << "[ carga ] " << nome << ": " << m_contadores << " contadores, " << t.size() << " emissões de "
                  << m_distintos << " pedidos em " << segundos
                  << " s = " << int(m_distintos * 60 / std::max(segundos, 0.001)) << " pedidos/min\n";
    }

    std::unique_ptr<Maquina> maquina;
    int m_contadores = 4;
    int m_porContador = 5;
    int m_compartilhados = 1;
    int m_distintos = 0;

private:
    std::unique_ptr<bancoteste::AdminPostgres> m_admin;
    QString m_banco;
    QString m_conexao;
    std::mutex m_trava;
    QStringList m_linhasSim;
};

TEST_P(Carga, CountersAtTheSameMomentIssueEveryOrderOnceWithUniqueNumbers)
{
    double segundos = 0;
    const QList<Tentativa> t = roda(false, &segundos);
    informa(GetParam() == bancoteste::Motor::PostgreSQL ? "PostgreSQL" : "SQLite", t, segundos);
    confere(t, false);
}

TEST_P(Carga, ACounterKilledAtARandomMomentLeavesItsOrderFreeAndRecoverable)
{
    double segundos = 0;
    const QList<Tentativa> t = roda(true, &segundos);
    confere(t, true);
    // The attempt after the kill found its order free at once.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i].codigo == -1) {
            for (qsizetype j = i + 1; j < t.size(); ++j)
                if (t[j].contador == t[i].contador && t[j].pedido == t[i].pedido) {
                    EXPECT_FALSE(t[j].textos.contains(kEmOutraEstacao))
                        << t[j].textos.join(QLatin1Char('|')).toStdString();
                    break;
                }
        }
}

INSTANTIATE_TEST_SUITE_P(Motores, Carga, ::testing::Values(bancoteste::Motor::PostgreSQL, bancoteste::Motor::SQLite),
                         bancoteste::NomeMotor);

} // namespace
