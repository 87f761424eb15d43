// The schema script creates every host table and column the program names, on both engines.
#include "BancoTeste.h"

#include "hostdb/EsquemaBD.h"

using namespace bancoteste;

namespace
{

// Holds one table name and its comma-separated column list. Both are pasted as they are into a
// SELECT, so a missing table or column makes that query fail.
struct TabelaEsperada {
    const char *tabela;
    const char *colunas;
};

// Tables and columns as the workflow queries name them (any case).
const TabelaEsperada kTabelas[] = {
    {"TabEst3a", "Controle, Data, Hora, Pedido, Nota, Serie, DataNota, TipoDOC, NumCF, NFE_CHAVE_PROD, NFE_CHAVE_TEST, "
                 "NFE_CHAVE, NFE_AMBIENTE, Cancelada, Venda, LkCliente, LkTipo, LkReceb, LkLoja, Loja, LkUser, "
                 "LkVendedor, ValorFrete, obs"},
    {"TabEst3b",
     "Controle, LkEst3a, LkProduto, CFOPProd, TotVenda, Quantidade, Total, ICMS, datainc, lucro, acrescimo"},
    {"TabEst1",
     "Controle, Codigo, cEan, cEantrib, Produto, CodIPI, ICMS, Unidade, CST, CEST, Origem, cProdANP, IPI_CST, "
     "IPI, Fabricante, PesoBruto, PesoLiq, BaseCalculo, Inativo, Quantidade, PrecoCusto, PrecoVenda"},
    {"TabCli",
     "Controle, Codigo, Nome, Endereco, endnumero, endcomplemento, estado, cidade, bairro, telefone, cgc, cep, "
     "email, Insc, TagFisica, Nascimento"},
    {"TabEst6", "Controle, Tipo"},
    {"TabEst7", "Controle, Recebimento"},
    {"TabEst3r", "LkEst3a, LkEst7, Valor"},
    {"tabcr1", "lkest3a, numdoc, vencimento, valor"},
    {"tabcfe", "lkest3a, chave, emitido, cancelado"},
    {"TabIBGE", "CODIGO, MUNICIPIO, UNIDADE_FE"},
    {"TabCodANP", "Codigo, Descricao"},
    {"tabuser", "Controle, Nome, Senha, Inativo, Nivel, DescMax, LkVend, PVAltPreco, LkLoja"},
    {"TabConfig1", "Controle"},
    {"TabConfig2", "Controle, LkConfig1, Key, Value"},
    {"TabLoja", "Controle"},
    {"tabest10", "lkest1, lkloja, precovenda, quantidade"},
    {"tabest4", "Controle, LkCliente"},
    {"tabest5", "lkorcamento, Produto, LkProduto, Quantidade, vlunit, vlunitorig, total"},
    {"tabcx1", "data, historico, numdoc, valor, operacao, lkconta, lkcaixa, lkuser, lkest3a, datalanc"},
    {"TabCar1",
     "Data, Hora, Valor, Autoriza, LkCartao, NumCard, Validade, Parcelas, LkCliente, LkEst3a, ParcLoja, Nome"},
    {"TabCart", "Controle, Cartao"},
    {"TabNotaEM", "Controle, LkEst3a, NumNota, Serie, DataHoraEmissao, DataHoraSaida, NFeXml, NFeStatus, NFeDHStatus, "
                  "NFE_CHAVE, NFE_AMBIENTE, NFeRecibo, EnviouEmail"},
    {"TabNotaCan", "Controle, LkNotaEm, DataHora, NfeXML, NFeStatus, NFeRecibo"},
    {"TabNotaCCe", "Controle, LkNotaEm, NumSeqEvento, DataHora, Correcao, NfeXML, NfeStatus, NfeRecibo"},
    {"TabNotaIN", "DataHora, Ano, Modelo, Serie, NumIni, NumFim, NfeXML, NFeStatus, NFeRecibo"},
};

// Has no members of its own. Each TEST_P below runs once for each engine listed in the
// instantiation at the end of the namespace.
class EsquemaBD : public TesteBanco
{
};

TEST_P(EsquemaBD, EveryNamedColumnCanBeSelected)
{
    for (const TabelaEsperada &t : kTabelas) {
        SCOPED_TRACE(t.tabela);
        QSqlQuery q(BancoHost());
        // "WHERE 1=0" matches no row, so only the parsing and the name lookup are tested. For
        // example, "SELECT Controle, Tipo FROM TabEst6 WHERE 1=0" succeeds even on an empty table.
        const QString sql = QStringLiteral("SELECT ") + QString::fromLatin1(t.colunas) + QStringLiteral(" FROM ") +
                            QString::fromLatin1(t.tabela) + QStringLiteral(" WHERE 1=0");
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    // Ties the list to the schema in both directions. The SELECTs catch a listed table that is
    // missing, and this count catches a schema table that has no entry here.
    EXPECT_EQ(TabelasDoEsquemaBD().size(), qsizetype(std::size(kTabelas)));
}

TEST_P(EsquemaBD, KeysAreNumberedAndTheSchemaCanBeAppliedAgain)
{
    QString erro;
    // The database here already holds the schema, since the other case selects from every table. A
    // true result shows the script can be applied again over existing tables.
    EXPECT_TRUE(CriaEsquemaBD(BancoHost(), &erro)) << erro.toStdString();
    ConsultaSQL a;
    // Controle is left out, so its value comes from the engine's key numbering. ultimoControle
    // reads the key that this insert produced.
    a.linha(QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, NFeStatus) VALUES (1, 101)")).executa();
    const qint64 primeiro = a.ultimoControle();
    ConsultaSQL b;
    b.linha(QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, NFeStatus) VALUES (2, 135)")).executa();
    EXPECT_GT(primeiro, 0);
    // Two inserts in a row must get consecutive keys, for example 5 and then 6.
    EXPECT_EQ(b.ultimoControle(), primeiro + 1);
}

// A plain TEST with no database. ComandosEsquemaBD only builds statement text for the driver name
// it is given.
TEST(EsquemaBDTexto, OnlyTheKeyColumnDiffersBetweenEngines)
{
    const QStringList sqlite = ComandosEsquemaBD(QStringLiteral("QSQLITE"));
    const QStringList pg = ComandosEsquemaBD(QStringLiteral("QPSQL"));
    ASSERT_EQ(sqlite.size(), pg.size());
    for (qsizetype i = 0; i < sqlite.size(); ++i) {
        QString s = sqlite.at(i);
        QString p = pg.at(i);
        // Both key types are turned into the same marker "K". "Controle INTEGER PRIMARY KEY
        // AUTOINCREMENT" and "Controle SERIAL PRIMARY KEY" then read alike, so any other
        // difference between the engines fails here.
        EXPECT_EQ(s.replace(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("K")),
                  p.replace(QStringLiteral("SERIAL PRIMARY KEY"), QStringLiteral("K")));
        // Only the SQLite text is searched for double quotes. The equality above already makes the
        // PostgreSQL text match it outside the key type. Unquoted names matter because PostgreSQL
        // folds them to lower case, which lets queries name tables in any case.
        EXPECT_FALSE(sqlite.at(i).contains(QLatin1Char('"'))) << "identificadores nunca entre aspas";
    }
}

// Runs every EsquemaBD case twice, once per engine. NomeMotor names each instance.
INSTANTIATE_TEST_SUITE_P(Motores, EsquemaBD, ::testing::Values(Motor::SQLite, Motor::PostgreSQL), NomeMotor);

} // namespace
