// Several workstations on one host database: the claim of an order (held, refused elsewhere, dropped
// when the holder dies), the reservation of note numbers, the last number that never goes back, a
// statement stuck behind another workstation's lock, and a PostgreSQL session killed between two
// operations. "Another workstation" is a second connection (PostgreSQL) or a child process (SQLite).
#include "BancoTeste.h"

#include "hostdb/SessaoBD.h"
#include "hostdb/TabelasNFe.h"
#include "hostdb/TravaPedido.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace bancoteste;

namespace
{

const QString kChave = QStringLiteral("NFe.NumDocHomologacao");

class Concorrencia : public TesteBanco
{
protected:
    void SetUp() override
    {
        TesteBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(QStringLiteral("INSERT INTO TabConfig1(Descricao) VALUES ('NFe.0'), ('NFe.1')"));
        Executa(QStringLiteral("INSERT INTO TabConfig2(LkConfig1, Key, Value) VALUES (1, 'NFe.NumDocHomologacao', "
                               "'10'), (2, 'NFe.NumDocHomologacao', '10')"));
    }

    // An attempt row holding a number (homologation, series 1 unless given).
    static void Tentativa(int controle, int pedido, int numero, const char *serie = "1", int ambiente = 0)
    {
        Executa(QStringLiteral("INSERT INTO TabNotaEM(Controle, LkEst3a, NumNota, Serie, NFeStatus, NFE_AMBIENTE) "
                               "VALUES (%1, %2, %3, '%4', -1, %5)")
                    .arg(controle)
                    .arg(pedido)
                    .arg(numero)
                    .arg(QLatin1String(serie))
                    .arg(ambiente));
    }

    // A second connection to the same database (another workstation), PostgreSQL only.
    QSqlDatabase OutraEstacao(const QString &nome)
    {
        const ConfigBD &c = m_banco->config();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
        db.setHostName(c.host);
        db.setPort(c.porta);
        db.setDatabaseName(c.banco);
        db.setUserName(c.usuario);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }
    static bool Executa(QSqlDatabase &db, const QString &sql, bool *resultado = nullptr)
    {
        QSqlQuery q(db);
        if (!q.exec(sql))
            return false;
        if (resultado)
            *resultado = q.next() && q.value(0).toBool();
        return true;
    }
    static void Executa(const QString &sql) { bancoteste::Executa(sql); }

    // SQLite: a child process that holds the order's claim file until it is killed.
    pid_t FilhoComTrava(int pedido)
    {
        const QByteArray arquivo = QFile::encodeName(
            QDir(m_banco->pasta()).filePath(QStringLiteral("TravasEmissao/pedido-%1.trava").arg(pedido)));
        QDir().mkpath(m_banco->pasta() + QStringLiteral("/TravasEmissao"));
        int canal[2];
        if (::pipe(canal) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(arquivo.constData(), O_RDWR | O_CREAT, 0600);
            const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? '1' : '0';
            (void)!::write(canal[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(canal[1]);
        char ok = '0';
        (void)!::read(canal[0], &ok, 1);
        ::close(canal[0]);
        EXPECT_EQ(ok, '1');
        return pid;
    }
};

TEST_P(Concorrencia, AnOrderIsClaimedByOneWorkstationAndFreedWhenItsHolderDies)
{
    // This process holds order 7: a second claim of it fails, another order is free.
    {
        TravaPedido minha;
        ASSERT_EQ(minha.tenta(7), TravaPedido::Obtida) << minha.erro().toStdString();
        TravaPedido outra;
        EXPECT_EQ(outra.tenta(8), TravaPedido::Obtida);
        if (GetParam() == Motor::SQLite) {
            TravaPedido mesma;
            EXPECT_EQ(mesma.tenta(7), TravaPedido::OutroLocal);
        } else {
            QSqlDatabase db = OutraEstacao(QStringLiteral("estacao2"));
            bool obtida = true;
            ASSERT_TRUE(
                Executa(db, QStringLiteral("SELECT pg_try_advisory_lock(%1, 7)").arg(kClasseTravaPedido), &obtida));
            EXPECT_FALSE(obtida);
            db.close();
            QSqlDatabase::removeDatabase(QStringLiteral("estacao2"));
        }
    }
    // Let go at the end of the scope: claimed again at once.
    {
        TravaPedido de_novo;
        EXPECT_EQ(de_novo.tenta(7), TravaPedido::Obtida);
    }

    // Another workstation holds order 9 and dies without letting go: the order is free at once.
    TravaPedido minha;
    if (GetParam() == Motor::SQLite) {
        const pid_t filho = FilhoComTrava(9);
        ASSERT_GT(filho, 0);
        EXPECT_EQ(minha.tenta(9), TravaPedido::OutroLocal);
        ::kill(filho, SIGKILL);
        ::waitpid(filho, nullptr, 0);
    } else {
        {
            QSqlDatabase db = OutraEstacao(QStringLiteral("estacao3"));
            bool obtida = false;
            ASSERT_TRUE(
                Executa(db, QStringLiteral("SELECT pg_try_advisory_lock(%1, 9)").arg(kClasseTravaPedido), &obtida));
            EXPECT_TRUE(obtida);
            EXPECT_EQ(minha.tenta(9), TravaPedido::OutroLocal);
            db.close(); // the session ends as it would with a dead process
        }
        QSqlDatabase::removeDatabase(QStringLiteral("estacao3"));
        // The server ends the closed session's backend on its own time: its lock goes with it within
        // moments, not within the client's close call.
        TravaPedido::Resultado r = minha.tenta(9);
        for (int i = 0; i < 100 && r != TravaPedido::Obtida; ++i) {
            QThread::msleep(20);
            r = minha.tenta(9);
        }
        EXPECT_EQ(r, TravaPedido::Obtida) << minha.erro().toStdString();
        return;
    }
    EXPECT_EQ(minha.tenta(9), TravaPedido::Obtida) << minha.erro().toStdString();
}

struct CasoReserva {
    const char *nome;
    int desejado;
    int proprio; // the attempt row being rewritten (0: a new row)
    int esperado;
};

TEST_P(Concorrencia, TheNumberShownIsKeptOnlyWhileNoOtherAttemptHoldsIt)
{
    // Last recorded 10; attempts hold 11 and 12 (series 1), 40 in series 900, 50 in production and 8
    // (row 5, an earlier attempt of order 4 that never reached SEFAZ).
    Tentativa(1, 1, 11);
    Tentativa(2, 2, 12);
    Tentativa(3, 3, 40, "900");
    Tentativa(4, 3, 50, "1", 1);
    Tentativa(5, 4, 8);
    const CasoReserva casos[] = {
        {"free forecast", 13, 0, 13},
        {"number a gap above", 20, 0, 20},
        {"held by another attempt", 12, 0, 13},
        {"held, asked by its own row", 12, 2, 12},
        {"already recorded", 10, 0, 13},
        // SEFAZ may hold a number at or below the last recorded under another key (the answer was a
        // duplicate, 539): not even its own row keeps it.
        {"below the last, its own row's", 8, 5, 13},
        {"other series and environment do not count", 40, 0, 40},
    };
    for (const CasoReserva &c : casos) {
        TransacaoBD t;
        EXPECT_EQ(ReservaNumeroNota(kChave, 0, QStringLiteral("1"), c.desejado, c.proprio), c.esperado) << c.nome;
    }
    // A key without rows is an error, not a number.
    TransacaoBD t;
    EXPECT_THROW(ReservaNumeroNota(QStringLiteral("NFe.NumDocProducaoSCAN"), 0, QStringLiteral("1"), 1, 0),
                 EDatabaseError);
}

TEST_P(Concorrencia, TheLastNumberRecordedNeverGoesBack)
{
    const auto valores = [] {
        ConsultaSQL q;
        q.linha(QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key='NFe.NumDocHomologacao' ORDER BY Controle"));
        QStringList r;
        for (const QSqlRecord &l : q.linhas())
            r << CampoTexto(l.value(0));
        return r.join(QLatin1Char(' '));
    };
    {
        TransacaoBD t;
        EXPECT_EQ(AvancaNumeroConfig2(kChave, 12), 2);
        t.confirma();
    }
    EXPECT_EQ(valores(), QStringLiteral("12 12"));
    {
        // A workstation that authorised 11 after another recorded 12.
        TransacaoBD t;
        EXPECT_GT(AvancaNumeroConfig2(kChave, 11), 0);
        t.confirma();
    }
    EXPECT_EQ(valores(), QStringLiteral("12 12"));
    EXPECT_EQ(AvancaNumeroConfig2(QStringLiteral("NFe.NumDocProducaoSCAN"), 3), 0);
}

TEST_P(Concorrencia, AStatementStuckBehindAnotherWorkstationsLockEndsWithAnError)
{
    // Reopened with a one-second limit.
    ConfigBD config = m_banco->config();
    config.tempoLimiteSegundos = 1;
    QString erro;
    ASSERT_TRUE(IniciaSessionBD(config, &erro)) << erro.toStdString();

    QSqlDatabase outra;
    if (GetParam() == Motor::SQLite) {
        // A second connection holds the write lock and does not let go.
        outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("estacao2"));
        outra.setDatabaseName(QDir(m_banco->pasta()).filePath(kArquivoBancoHost));
        ASSERT_TRUE(outra.open());
        ASSERT_TRUE(Executa(outra, QStringLiteral("BEGIN IMMEDIATE")));
    } else {
        outra = OutraEstacao(QStringLiteral("estacao2"));
        ASSERT_TRUE(Executa(outra, QStringLiteral("BEGIN")));
        ASSERT_TRUE(Executa(outra, QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key='NFe.NumDocHomologacao' "
                                                  "FOR UPDATE")));
    }

    QElapsedTimer relogio;
    relogio.start();
    try {
        TransacaoBD t;
        ReservaNumeroNota(kChave, 0, QStringLiteral("1"), 11, 0);
        ADD_FAILURE() << "the reservation should have given up";
    } catch (const EDatabaseError &e) {
        EXPECT_FALSE(e.mensagem().isEmpty());
    }
    EXPECT_LT(relogio.elapsed(), 10000);

    // Once the other workstation lets go, the same session goes on.
    ASSERT_TRUE(Executa(outra, QStringLiteral("ROLLBACK")));
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("estacao2"));
    TransacaoBD t;
    EXPECT_EQ(ReservaNumeroNota(kChave, 0, QStringLiteral("1"), 11, 0), 11);
}

TEST_P(Concorrencia, ASessionKilledBetweenTwoOperationsIsOpenedAgainWithItsClaims)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "PostgreSQL only";
    TravaPedido minha;
    ASSERT_EQ(minha.tenta(21), TravaPedido::Obtida);
    ConsultaSQL pid;
    pid.linha(QStringLiteral("SELECT pg_backend_pid()"));
    const int backend = CampoInteiro(pid.primeira()->value(0));

    // The server ends the session (as a restart does); the next operation opens it again, once.
    QSqlDatabase admin = OutraEstacao(QStringLiteral("admin"));
    ASSERT_TRUE(Executa(admin, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend)));
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT count(*) FROM TabConfig2"));
    EXPECT_EQ(CampoInteiro(q.primeira()->value(0)), 2);
    ConsultaSQL novo;
    novo.linha(QStringLiteral("SELECT pg_backend_pid()"));
    EXPECT_NE(CampoInteiro(novo.primeira()->value(0)), backend);
    EXPECT_TRUE(
        textoLog().contains(QStringLiteral("A conexão com o banco de dados foi perdida; conectando novamente.")));

    // The claim was taken again by the new session.
    bool obtida = true;
    ASSERT_TRUE(Executa(admin, QStringLiteral("SELECT pg_try_advisory_lock(%1, 21)").arg(kClasseTravaPedido), &obtida));
    EXPECT_FALSE(obtida);

    // A statement that fails on its own is not run again and the session is not reopened.
    ConsultaSQL ruim;
    ruim.linha(QStringLiteral("SELECT nada FROM TabConfig2"));
    EXPECT_THROW(ruim.executa(), EDatabaseError);
    EXPECT_EQ(textoLog().count(QStringLiteral("conectando novamente")), 1);

    // Inside a transaction a lost session is not reopened behind its back: the error reaches the caller.
    ConsultaSQL pid2;
    pid2.linha(QStringLiteral("SELECT pg_backend_pid()"));
    const int backend2 = CampoInteiro(pid2.primeira()->value(0));
    {
        TransacaoBD t;
        ASSERT_TRUE(Executa(admin, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend2)));
        EXPECT_THROW(ReservaNumeroNota(kChave, 0, QStringLiteral("1"), 11, 0), EDatabaseError);
    }
    admin.close();
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
}

INSTANTIATE_TEST_SUITE_P(Motores, Concorrencia, ::testing::Values(Motor::SQLite, Motor::PostgreSQL), NomeMotor);

} // namespace
