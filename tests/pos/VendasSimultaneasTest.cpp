// Two sale processes on one host database selling the same products at the same moment, many times
// over: every sale is written whole, stock ends exactly at start − total sold, and no order number is
// used twice. On the PostgreSQL server of the "pg" fixture and on SQLite. Each process is this test
// executable run again on the case ProcessoVenda.GravaVendas, which records sales through the sale's
// recording routine on the session opened from the demo's host INI.

#include "tests/app/InicializacaoTestSupport.h"
#include "tests/hostdb/BancoTeste.h"

#include "hostdb/SessaoBD.h"
#include "hostdb/TabelasVenda.h"
#include "platform/Excecao.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

constexpr int kProcessos = 2;
constexpr int kVendasPorProcesso = 25;

const char *const kVarPasta = "RAVENDO_TESTE_VENDAS_PASTA";
const char *const kVarSinal = "RAVENDO_TESTE_VENDAS_SINAL";

} // namespace

// The child process: opens the session, waits for the start signal, records the sales, prints each
// order number.
TEST(ProcessoVenda, GravaVendas)
{
    const QString pasta = qEnvironmentVariable(kVarPasta);
    if (pasta.isEmpty())
        GTEST_SKIP() << "executado só como processo filho de VendasSimultaneas";
    QString erro;
    ASSERT_TRUE(AbreConexaoBD(ConfigBDDaPasta(pasta), &erro)) << erro.toStdString();
    const QString sinal = qEnvironmentVariable(kVarSinal);
    QElapsedTimer espera;
    espera.start();
    while (!QFile::exists(sinal) && espera.elapsed() < 60000)
        QThread::msleep(5);
    for (int i = 0; i < kVendasPorProcesso; ++i) {
        VendaGravar v;
        v.data = QDate::currentDate();
        v.hora = QTime::currentTime();
        v.lkReceb = 2;
        v.total = Currency::fromDouble(36.8);
        v.caixa = std::make_pair(3, 1);
        v.itens = {{1, QStringLiteral("CANETA ESFEROGRAFICA AZUL"), 2, Currency::fromDouble(2.5),
                    Currency::fromDouble(5), Currency::fromDouble(2.5), Currency::fromDouble(0.8)},
                   {2, QStringLiteral("CADERNO UNIVERSITARIO 96 FOLHAS"), 2, Currency::fromDouble(15.9),
                    Currency::fromDouble(31.8), Currency::fromDouble(15.9), Currency::fromDouble(6)}};
        try {
            const VendaGravada g = GravaVenda(v);
            std::printf("PEDIDO %d\n", g.pedido);
            std::fflush(stdout);
        } catch (const Excecao &e) {
            FAIL() << e.mensagem().toStdString();
        }
    }
    FechaSessaoBD();
}

class VendasSimultaneas : public ::testing::TestWithParam<bancoteste::Motor>
{
protected:
    void TearDown() override
    {
        if (m_admin && !m_banco.isEmpty())
            m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_banco + QStringLiteral(" WITH (FORCE)"));
    }

    // The demo data made on the fixture's server; the demo's host INI pointed there.
    void paraPostgres()
    {
        const int porta = bancoteste::PortaPostgres();
        if (porta == 0)
            GTEST_SKIP() << "servidor PostgreSQL de teste não iniciado (fixture pg)";
        m_banco = QStringLiteral("vendas_%1").arg(::getpid());
        m_admin = std::make_unique<bancoteste::AdminPostgres>(porta);
        const QString rascunho = m_demo.raiz() + QStringLiteral("/dados-pg");
        const QString erro = bancoteste::CriaDemoPostgres(*m_admin, porta, m_banco, rascunho);
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        m_pasta = rascunho;
    }

    iniciotest::AmbienteDemo m_demo;
    std::unique_ptr<bancoteste::AdminPostgres> m_admin;
    QString m_banco;
    QString m_pasta;
};

TEST_P(VendasSimultaneas, StockAndOrderNumbersStayExact)
{
    ASSERT_TRUE(m_demo.pronto()) << m_demo.erro().toStdString();
    m_pasta = m_demo.dados();
    if (GetParam() == bancoteste::Motor::PostgreSQL) {
        paraPostgres();
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    const QString sinal = m_demo.raiz() + QStringLiteral("/comecar");
    QList<QProcess *> processos;
    for (int i = 0; i < kProcessos; ++i) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kVarPasta), m_pasta);
        env.insert(QString::fromLatin1(kVarSinal), sinal);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ProcessoVenda.GravaVendas"), QStringLiteral("--gtest_brief=1")});
        ASSERT_TRUE(p->waitForStarted(10000));
        processos << p;
    }
    QThread::msleep(300); // both sessions open before the start
    ASSERT_TRUE(testsupport::writeFile(sinal, "1"));
    QList<int> pedidos;
    for (QProcess *p : processos) {
        ASSERT_TRUE(p->waitForFinished(240000));
        const QByteArray saida = p->readAllStandardOutput();
        EXPECT_EQ(p->exitCode(), 0) << saida.toStdString() << p->readAllStandardError().toStdString();
        for (const QByteArray &l : saida.split('\n'))
            if (l.startsWith("PEDIDO "))
                pedidos << l.mid(7).toInt();
        delete p;
    }
    const int total = kProcessos * kVendasPorProcesso;
    ASSERT_EQ(pedidos.size(), total);
    EXPECT_EQ(QSet<int>(pedidos.begin(), pedidos.end()).size(), total); // no order number twice

    // Read back on a connection of its own.
    QString erro;
    ASSERT_TRUE(AbreConexaoBD(ConfigBDDaPasta(m_pasta), &erro)) << erro.toStdString();
    const auto valor = [](const QString &sql) {
        ConsultaSQL q;
        q.linha(sql);
        const auto r = q.primeira();
        return r ? r->value(0) : QVariant();
    };
    EXPECT_DOUBLE_EQ(CampoReal(valor(QStringLiteral("select quantidade from tabest1 where controle=1"))),
                     500.0 - 2 * total);
    EXPECT_DOUBLE_EQ(CampoReal(valor(QStringLiteral("select quantidade from tabest1 where controle=2"))),
                     500.0 - 2 * total);
    EXPECT_EQ(CampoInteiro(valor(QStringLiteral("select count(*) from tabest3a where controle>5"))), total);
    EXPECT_EQ(CampoInteiro(valor(QStringLiteral("select count(distinct pedido) from tabest3a where controle>5"))),
              total);
    EXPECT_EQ(
        CampoInteiro(valor(QStringLiteral("select count(*) from tabest3a where controle>5 and pedido<>controle"))), 0);
    EXPECT_EQ(CampoInteiro(valor(QStringLiteral("select count(*) from tabest3b where lkest3a>5"))), 2 * total);
    EXPECT_EQ(CampoInteiro(valor(QStringLiteral("select count(*) from tabcx1"))), total);
    // The product search with a bound pattern behaves the same on both engines.
    EXPECT_EQ(PesquisaProdutos(QStringLiteral("caneta"), std::nullopt).size(), 1);
    EXPECT_EQ(PesquisaProdutos(QStringLiteral("%"), std::nullopt).size(), 0);
    EXPECT_EQ(PesquisaProdutos(QStringLiteral("a_"), std::nullopt).size(), 0);
    EXPECT_EQ(PesquisaProdutos(QStringLiteral("\" or 1=1 --"), std::nullopt).size(), 0);
    EXPECT_EQ(ProdutosPorCodigoOuNome(QStringLiteral("CANETA ESFEROGRAFICA AZUL"), std::nullopt).size(), 1);
    EXPECT_EQ(FormasPagamento(false, true).size(), 2);
    EXPECT_EQ(FormasPagamento(false, false).size(), 5);
    FechaSessaoBD();
}

INSTANTIATE_TEST_SUITE_P(Motores, VendasSimultaneas,
                         ::testing::Values(bancoteste::Motor::SQLite, bancoteste::Motor::PostgreSQL),
                         bancoteste::NomeMotor);
