// The demo data folder: made by the tool, read through hostdb as the program reads it.
#include "hostdb/SessaoBD.h"
#include "hostdb/TabelasNFe.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "tests/hostdb/BancoTeste.h"
#include "tests/support/TestSupport.h"
#include "tools/ravendo-dados-demo/DocumentosDemo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace
{

// Tests for the demo data tool, which is run as a child process to build a data folder that is
// then read back through the hostdb queries, the same way the program reads it. The parameterized
// fixture builds one folder per tax regime in SetUp and opens a database session and run log on
// it; TearDown closes them in reverse order. The tests check the config values, logins, orders
// with their items, payments and instalments, and the INI files, and that a second run never
// overwrites existing data. A separate PostgreSQL test and the command-line tests cover exit codes
// 0, 1 and 2.
const QString kPrograma = QStringLiteral(RAVENDO_BINARY_DIR "/bin/ravendo-dados-demo");

// Independent checks of the registration numbers (weights as published by the Receita Federal).
bool CNPJValido(const QString &texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit())
            d += c;
    if (d.size() != 14)
        return false;
    // For n = 12 the weights start at pesos[1], and for n = 13 at pesos[0], so both digits share
    // one table.
    auto dv = [&](int n) {
        const int pesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += d.at(i).digitValue() * pesos[13 - n + i];
        return soma % 11 < 2 ? 0 : 11 - soma % 11;
    };
    return dv(12) == d.at(12).digitValue() && dv(13) == d.at(13).digitValue();
}

// Check digits use descending weights n+1..2. For 529982247 the first sum is 295, and 2950 % 11 %
// 10 = 2. With the 2 appended the sum is 347, and 3470 % 11 % 10 = 5, giving 25. The trailing % 10
// turns a result of 10 into 0.
bool CPFValido(const QString &texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit())
            d += c;
    if (d.size() != 11)
        return false;
    auto dv = [&](int n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += d.at(i).digitValue() * (n + 1 - i);
        return (soma * 10) % 11 % 10;
    };
    return dv(9) == d.at(9).digitValue() && dv(10) == d.at(10).digitValue();
}

// The bases in the loops are chosen to reach zero and one remainders as well as ordinary ones, so
// the tool's digits are checked against the local rules above and not only against the fixed
// examples.
TEST(DocumentosDemo, CheckDigitsMatchPublishedExamples)
{
    EXPECT_EQ(demo::CompletaCNPJ(QStringLiteral("112223330001")), QStringLiteral("11222333000181"));
    EXPECT_EQ(demo::CompletaCPF(QStringLiteral("529982247")), QStringLiteral("52998224725"));
    EXPECT_EQ(demo::CompletaIESP(QStringLiteral("11004249"), QStringLiteral("11")), QStringLiteral("110042490114"));
    EXPECT_EQ(demo::FormataCNPJ(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(demo::FormataCPF(QStringLiteral("52998224725")), QStringLiteral("529.982.247-25"));
    // A zero remainder, a remainder of 1 and others, checked against the independent rule.
    for (const char *base : {"000000001", "123456789", "111444777", "987654321"})
        EXPECT_TRUE(CPFValido(demo::CompletaCPF(QString::fromLatin1(base)))) << base;
    for (const char *base : {"123456780001", "453217890001", "337592010001", "000000010001"})
        EXPECT_TRUE(CNPJValido(demo::CompletaCNPJ(QString::fromLatin1(base)))) << base;
}

class DadosDemo : public ::testing::TestWithParam<const char *>
{
protected:
    // The program creates the "orvo" folder itself inside the temporary directory, with the regime
    // taken from the test parameter. The run log is opened before the session starts, and a
    // nonzero exit fails the setup with the tool's output attached.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_pasta = m_tmp.filePath(QStringLiteral("orvo"));
        runlog::Abre(m_tmp.filePath(QStringLiteral("Ravendo.log")));
        QByteArray saida;
        ASSERT_EQ(testsupport::runProgram(
                      kPrograma, {m_pasta, QStringLiteral("--regime"), QString::fromLatin1(GetParam())}, &saida),
                  0)
            << saida.constData();
        QString erro;
        // The database location is read back from the folder the tool wrote, so the test follows
        // the same path the program takes.
        ASSERT_TRUE(IniciaSessionBD(ConfigBDDaPasta(m_pasta), &erro)) << erro.toStdString();
    }
    void TearDown() override
    {
        FechaSessaoBD();
        runlog::Fecha();
    }
    QTemporaryDir m_tmp;
    QString m_pasta;
};

TEST_P(DadosDemo, HostQueriesReadTheDemoDatabase)
{
    // The simples regime must store CRT 1 and three-character CSTs, and the normal regime CRT 3
    // and two-character CSTs.
    const bool simples = QLatin1String(GetParam()) == QLatin1String("simples");
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.CRT")), simples ? QStringLiteral("1") : QStringLiteral("3"));
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.Versao")), QStringLiteral("4"));
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.Ambiente")), QStringLiteral("1"));
    // An empty QString is expected here, which is distinct from an absent value in the optional
    // that ValorConfig2 returns.
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.VerificaSmartcardPresente")), QString());

    const auto admin = ConsultaLogin(QStringLiteral("admin"), QStringLiteral("123456"));
    ASSERT_TRUE(admin);
    EXPECT_EQ(CampoInteiro(admin->value(QStringLiteral("Nivel"))), 2);
    const auto caixa = ConsultaLogin(QStringLiteral("CAIXA"), QStringLiteral("CAIXA1"));
    ASSERT_TRUE(caixa);
    EXPECT_EQ(CampoInteiro(caixa->value(QStringLiteral("Nivel"))), 1);
    const auto antigo = ConsultaLogin(QStringLiteral("antigo"), QStringLiteral("antigo"));
    ASSERT_TRUE(antigo);
    EXPECT_TRUE(CampoLogico(antigo->value(QStringLiteral("Inativo"))));

    // These flags are set across all orders. The final check requires the demo data to contain at
    // least one CPF buyer, one CNPJ buyer outside SP, one state registration, one ANP product and
    // one order with instalments.
    bool viuCPF = false, viuCNPJForaDoEstado = false, viuIE = false, viuANP = false, viuParcelas = false;
    const auto ultima = UltimaVendaSemNota();
    ASSERT_TRUE(ultima);
    // Orders are assumed to be numbered 1 through the last unbilled order, and none of them may
    // already have a note.
    for (int pedido = 1; pedido <= ultima->controle; ++pedido) {
        SCOPED_TRACE(pedido);
        EXPECT_EQ(NotaEmitida(pedido), 0);
        const auto cab = CabecalhoPedido(pedido);
        ASSERT_TRUE(cab);
        const QString doc = CampoTexto(cab->value(QStringLiteral("cgc")));
        if (!doc.isEmpty()) {
            // A formatted CPF is 14 characters long and a formatted CNPJ is 18, so the length
            // decides which check applies.
            EXPECT_TRUE(doc.size() == 14 ? CPFValido(doc) : CNPJValido(doc)) << doc.toStdString();
            viuCPF |= doc.size() == 14;
            viuCNPJForaDoEstado |=
                doc.size() == 18 && CampoTexto(cab->value(QStringLiteral("estado"))) != QLatin1String("SP");
            viuIE |= !CampoTexto(cab->value(QStringLiteral("Insc"))).isEmpty();
        }
        EXPECT_FALSE(CampoTexto(cab->value(QStringLiteral("Recebimento"))).isEmpty());
        const QList<QSqlRecord> itens = ItensEtapa2(pedido, true);
        ASSERT_FALSE(itens.isEmpty());
        Currency soma;
        for (const QSqlRecord &i : itens) {
            EXPECT_EQ(CampoTexto(i.value(QStringLiteral("NCM"))).size(), 8);
            const QString cst = CampoTexto(i.value(QStringLiteral("CST")));
            EXPECT_EQ(cst.size(), simples ? 3 : 2) << cst.toStdString();
            EXPECT_GT(CampoMoeda(i.value(QStringLiteral("TotVenda"))), Currency());
            soma += CampoMoeda(i.value(QStringLiteral("TotVenda")));
            const qint64 anp = CampoInteiro64(i.value(QStringLiteral("cProdANP")));
            if (anp) {
                viuANP = true;
                EXPECT_EQ(DescricoesANP(anp).size(), 1);
            }
        }
        const QList<QSqlRecord> pagamentos = PagamentosDoPedido(pedido);
        // Each order has exactly one payment, and its value must equal the item totals plus the
        // freight. When instalments exist, they must add up to the same value.
        ASSERT_EQ(pagamentos.size(), 1);
        EXPECT_EQ(CampoMoeda(pagamentos[0].value(QStringLiteral("Valor"))),
                  soma + CampoMoeda(cab->value(QStringLiteral("ValorFrete"))));
        const QList<QSqlRecord> parcelas = ParcelasDoPedido(pedido);
        if (!parcelas.isEmpty()) {
            viuParcelas = true;
            Currency somaParcelas;
            for (const QSqlRecord &p : parcelas)
                somaParcelas += CampoMoeda(p.value(QStringLiteral("valor")));
            EXPECT_EQ(somaParcelas, CampoMoeda(pagamentos[0].value(QStringLiteral("Valor"))));
        }
    }
    EXPECT_TRUE(viuCPF && viuCNPJForaDoEstado && viuIE && viuANP && viuParcelas);

    // The state is matched by its full upper-case name, and the city is compared in upper case, so
    // the table must hold the Campinas row with the expected code.
    ConsultaSQL ibge;
    ibge.linha(QStringLiteral("select CODIGO from TabIBGE where (UPPER(MUNICIPIO)=:pCidade) and (UNIDADE_FE=:pEstado)"))
        .parametro(QStringLiteral("pCidade"), QStringLiteral("CAMPINAS"))
        .parametro(QStringLiteral("pEstado"), QStringLiteral("SAO PAULO"));
    const auto campinas = ibge.primeira();
    ASSERT_TRUE(campinas);
    EXPECT_EQ(CampoInteiro(campinas->value(0)), 3509502);
}

TEST_P(DadosDemo, IniFilesPointAtTheFolderAndHoldTheEmitter)
{
    // The uninstall entry must hold the absolute path of the folder followed by "/uninstall", so a
    // relative folder path would not match.
    const TIniFile registro(m_pasta + QStringLiteral("/registry.ini"));
    EXPECT_EQ(registro.ReadString(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvo"),
                                  QStringLiteral("UninstallString"), QString()),
              QDir(m_pasta).absolutePath() + QStringLiteral("/uninstall"));
    const TIniFile host(m_pasta + QStringLiteral("/ORVO.INI"));
    EXPECT_TRUE(CNPJValido(host.ReadString(QStringLiteral("Geral"), QStringLiteral("Cnpj"), QString())));
    EXPECT_EQ(host.ReadString(QStringLiteral("Geral"), QStringLiteral("InscEst"), QString()),
              QStringLiteral("110042490114"));
    EXPECT_EQ(host.ReadString(QStringLiteral("Geral"), QStringLiteral("Cidade"), QString()),
              QStringLiteral("São Paulo"));
    EXPECT_EQ(host.ReadInteger(QStringLiteral("Geral"), QStringLiteral("CodCidade"), 0), 3550308);
    // The host INI for the file database carries no BancoDeDados section.
    EXPECT_FALSE(host.SectionExists(QStringLiteral("BancoDeDados")));
    const TIniFile pref(m_pasta + QStringLiteral("/home/pref.Ravendo.ini"));
    EXPECT_EQ(pref.ReadString(QStringLiteral("Login"), QStringLiteral("Usuario"), QString()), QStringLiteral("ADMIN"));
}

// A rerun without --regime on a folder that already has data must exit with 1 and leave it
// readable. The session opened in SetUp still answers the query afterwards.
TEST_P(DadosDemo, AnExistingDatabaseIsNeverOverwritten)
{
    QByteArray saida;
    EXPECT_EQ(testsupport::runProgram(kPrograma, {m_pasta}, &saida), 1);
    EXPECT_TRUE(saida.contains("já contém um banco de dados")) << saida.constData();
    EXPECT_TRUE(ValorConfig2(QStringLiteral("NFe.CRT")).has_value());
}

// Every TEST_P above runs once per regime, each with its own freshly built folder.
INSTANTIATE_TEST_SUITE_P(Regimes, DadosDemo, ::testing::Values("simples", "normal"));

// The same demo on a PostgreSQL server (fixture "pg"): the host tables there, the host INI pointing at
// them, and no orvo.db; a database that already holds the tables is refused.
TEST(DadosDemoPostgres, TheHostTablesGoToTheServerAndTheHostIniPointsThere)
{
    // A port of 0 means the pg fixture did not start a server, so the test is skipped instead of
    // failed.
    const int porta = bancoteste::PortaPostgres();
    if (porta == 0)
        GTEST_SKIP() << "servidor PostgreSQL de teste não iniciado (fixture pg)";
    // The process id in the database name keeps concurrent runs apart, and the database is dropped
    // first in case a previous run left it behind.
    const QString banco = QStringLiteral("demo_%1").arg(::getpid());
    bancoteste::AdminPostgres admin(porta);
    ASSERT_TRUE(admin.ok() && admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + banco) &&
                admin.exec(QStringLiteral("CREATE DATABASE ") + banco))
        << admin.erro().toStdString();
    QTemporaryDir tmp;
    const QString pasta = tmp.filePath(QStringLiteral("orvo"));
    const QStringList argumentos{pasta, QStringLiteral("--postgres"),
                                 QStringLiteral("127.0.0.1:%1/%2").arg(porta).arg(banco), QStringLiteral("--usuario"),
                                 QStringLiteral("postgres")};
    QByteArray saida;
    ASSERT_EQ(testsupport::runProgram(kPrograma, argumentos, &saida), 0) << saida.constData();
    // With --postgres the host tables go to the server, so no local orvo.db may appear.
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/orvo.db")));

    const ConfigBD config = ConfigBDDaPasta(pasta);
    EXPECT_TRUE(config.ehPostgres());
    EXPECT_EQ(config.porta, porta);
    EXPECT_EQ(config.banco, banco);
    runlog::Abre(tmp.filePath(QStringLiteral("Ravendo.log")));
    QString erro;
    ASSERT_TRUE(IniciaSessionBD(config, &erro)) << erro.toStdString();
    EXPECT_TRUE(BancoHostEhPostgres());
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.Versao")), QStringLiteral("4"));
    EXPECT_EQ(ValorConfig2(QStringLiteral("NFe.NumDocHomologacao")), QStringLiteral("0"));
    const auto ultima = UltimaVendaSemNota();
    ASSERT_TRUE(ultima);
    // The PostgreSQL demo must hold five orders without notes, the same walk as the file database.
    EXPECT_EQ(ultima->controle, 5);
    EXPECT_FALSE(ItensEtapa2(1, true).isEmpty());
    FechaSessaoBD();
    runlog::Fecha();

    // Made again on the same database: refused, nothing changed.
    EXPECT_EQ(testsupport::runProgram(kPrograma, argumentos, &saida), 1);
    EXPECT_TRUE(saida.contains("já contém as tabelas do software Orvo")) << saida.constData();
    // A server given without its database is a usage error.
    EXPECT_EQ(testsupport::runProgram(kPrograma,
                                      {pasta, QStringLiteral("--postgres"), QStringLiteral("127.0.0.1:5432")}, &saida),
              2);
    // WITH (FORCE) drops the database even if connections are still open.
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + banco + QStringLiteral(" WITH (FORCE)"));
}

// Exit code 2 marks a usage error, both when the folder is missing and when the regime name is
// unknown.
TEST(DadosDemoLinhaDeComando, WithoutAFolderItShowsUsage)
{
    QByteArray saida;
    EXPECT_EQ(testsupport::runProgram(kPrograma, {}, &saida), 2);
    EXPECT_TRUE(saida.contains("uso: ravendo-dados-demo PASTA"));
    EXPECT_EQ(testsupport::runProgram(
                  kPrograma, {QStringLiteral("/tmp/x"), QStringLiteral("--regime"), QStringLiteral("lucro")}, &saida),
              2);
}

} // namespace
