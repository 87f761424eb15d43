// The host-database pieces of the start-up on both engines: the table list before the session, the
// seed table copy and the IBGE city lookup.
#include "tests/hostdb/BancoTeste.h"

#include "hostdb/TabelasInicializacao.h"

#include <QSqlQuery>

using namespace bancoteste;

namespace
{

// Each test runs once per engine, SQLite and PostgreSQL, through the instantiation at the end of
// the file. m_banco supplies the test database's folder and its connection settings.
class InicioBanco : public TesteBanco
{
protected:
    // A seed database with the IBGE table as the installer leaves it.
    QString criaSemente(const QStringList &linhas)
    {
        // The seed is always an SQLite file, whatever engine the host database uses, so the copy
        // has to read from one engine and write to the other.
        const QString arquivo = m_banco->pasta() + QStringLiteral("/semente.db");
        // A named connection keeps the seed apart from the default connection. The inner block
        // destroys the QSqlDatabase and QSqlQuery handles before removeDatabase, which Qt needs in
        // order to drop a connection that is no longer in use.
        const QString conexao = QStringLiteral("semente-teste");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
            db.setDatabaseName(arquivo);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            // The seed's columns use the same three names as kColunas, so a copy that asks for
            // those names finds each of them.
            EXPECT_TRUE(q.exec(QStringLiteral(
                "CREATE TABLE TabIBGE (CODIGO INTEGER, MUNICIPIO VARCHAR(60), UNIDADE_FE VARCHAR(30))")));
            for (const QString &l : linhas)
                EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO TabIBGE VALUES (") + l + QLatin1Char(')')));
            db.close();
        }
        QSqlDatabase::removeDatabase(conexao);
        return arquivo;
    }
    int linhasIBGE()
    {
        QSqlQuery q(BancoHost());
        // Returns -1 when the query fails, for example when the table is missing. A real count of
        // 0 means the table exists but is empty.
        return q.exec(QStringLiteral("SELECT count(*) FROM TabIBGE")) && q.next() ? q.value(0).toInt() : -1;
    }
    const QStringList kColunas{QStringLiteral("CODIGO"), QStringLiteral("MUNICIPIO"), QStringLiteral("UNIDADE_FE")};
};

TEST_P(InicioBanco, TheTableListIsReadWithoutKeepingTheSessionOpen)
{
    // With the session closed first, the table list must come from a connection opened from the
    // settings alone, and the check at the end shows that connection is not left as the session.
    FechaSessaoBD();
    const std::optional<QStringList> tabelas = TabelasBancoHost(m_banco->config());
    ASSERT_TRUE(tabelas.has_value());
    // The names are compared without regard to case because an engine may report table names
    // folded to upper or lower case.
    auto tem = [&](const char *nome) {
        for (const QString &t : *tabelas)
            if (t.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(tem("TabConfig1"));
    EXPECT_TRUE(tem("TabConfig2"));
    EXPECT_TRUE(tem("TabLoja"));
    EXPECT_FALSE(SessaoBDAberta());
}

// The seed replaces the rows and does not add to them: with one old row and two seed rows the
// count is 2, not 3. After the drop, the copy creates the table and the count is 2 again.
TEST_P(InicioBanco, TheSeedReplacesTheRowsOrCreatesTheTable)
{
    const QString semente = criaSemente(
        {QStringLiteral("3550308, 'SAO PAULO', 'SAO PAULO'"), QStringLiteral("4106902, 'CURITIBA', 'PARANA'")});
    EXPECT_FALSE(TabelaComDados(QStringLiteral("TabIBGE")));
    Executa(QStringLiteral("INSERT INTO TabIBGE(CODIGO, MUNICIPIO, UNIDADE_FE) VALUES (1, 'VELHA', 'X')"));
    QString erro;
    ASSERT_TRUE(CopiaTabelaSemente(semente, QStringLiteral("TabIBGE"), kColunas, &erro)) << erro.toStdString();
    EXPECT_EQ(linhasIBGE(), 2);
    EXPECT_TRUE(TabelaComDados(QStringLiteral("TabIBGE")));

    Executa(QStringLiteral("DROP TABLE TabIBGE"));
    EXPECT_FALSE(TabelaComDados(QStringLiteral("TabIBGE")));
    ASSERT_TRUE(CopiaTabelaSemente(semente, QStringLiteral("TabIBGE"), kColunas, &erro)) << erro.toStdString();
    EXPECT_EQ(linhasIBGE(), 2);
}

// Three failing copies: a column the seed lacks, a seed file that does not exist, and a table name
// that carries a second statement. Each returns false, and the single old row is still there
// afterwards.
TEST_P(InicioBanco, ABadSeedChangesNothing)
{
    Executa(QStringLiteral("INSERT INTO TabIBGE(CODIGO, MUNICIPIO, UNIDADE_FE) VALUES (1, 'VELHA', 'X')"));
    QString erro;
    const QString semente = criaSemente({});
    EXPECT_FALSE(CopiaTabelaSemente(semente, QStringLiteral("TabIBGE"),
                                    {QStringLiteral("CODIGO"), QStringLiteral("NAO_EXISTE")}, &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(CopiaTabelaSemente(m_banco->pasta() + QStringLiteral("/nenhum.db"), QStringLiteral("TabIBGE"),
                                    kColunas, &erro));
    EXPECT_FALSE(CopiaTabelaSemente(semente, QStringLiteral("TabIBGE; DROP TABLE TabCli"), kColunas, &erro));
    EXPECT_EQ(linhasIBGE(), 1);
}

TEST_P(InicioBanco, CityCodesCompareTheStateNameWithoutRegardToCase)
{
    // The two São Paulo rows store the state name in different cases. The two BOM JESUS rows share
    // city and state, so that lookup returns both codes.
    Executa(QStringLiteral("INSERT INTO TabIBGE(CODIGO, MUNICIPIO, UNIDADE_FE) VALUES "
                           "(3550308, 'SAO PAULO', 'SAO PAULO'), (3509502, 'CAMPINAS', 'Sao Paulo'), "
                           "(1, 'BOM JESUS', 'PIAUI'), (2, 'BOM JESUS', 'PIAUI')"));
    QString erro;
    EXPECT_EQ(CodigosCidadeIBGE(QStringLiteral("SAO PAULO"), QStringLiteral("Sao Paulo"), &erro),
              QStringList{QStringLiteral("3550308")});
    EXPECT_EQ(CodigosCidadeIBGE(QStringLiteral("CAMPINAS"), QStringLiteral("Sao Paulo"), &erro),
              QStringList{QStringLiteral("3509502")});
    EXPECT_EQ(CodigosCidadeIBGE(QStringLiteral("BOM JESUS"), QStringLiteral("Piaui"), &erro)->size(), 2);
    // The quote and comment characters are compared as plain text, so nothing matches and the
    // result is an empty list. An empty list is a found-nothing result, different from the nullopt
    // of a failed query.
    EXPECT_EQ(CodigosCidadeIBGE(QStringLiteral("\" OR 1=1 --"), QStringLiteral("Sao Paulo"), &erro), QStringList{});
    FechaSessaoBD();
    // With the session closed the lookup cannot run, so it returns no value and fills the error
    // text.
    EXPECT_FALSE(CodigosCidadeIBGE(QStringLiteral("SAO PAULO"), QStringLiteral("Sao Paulo"), &erro).has_value());
    EXPECT_FALSE(erro.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Motores, InicioBanco, ::testing::Values(Motor::SQLite, Motor::PostgreSQL), NomeMotor);

} // namespace
