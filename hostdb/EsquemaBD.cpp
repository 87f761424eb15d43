/*
 * Keeps the host schema as one SQL script with a "{CHAVE}" placeholder for the key column, and
 * turns it into statements for one driver, a list of table names, or a run against an open
 * connection. ScriptEsquemaBD is the single source. ComandosEsquemaBD splits it and resolves the
 * placeholder, TabelasDoEsquemaBD scans it for table names, and CriaEsquemaBD runs the resolved
 * statements in one transaction that is rolled back at the first failure. Every statement says IF
 * NOT EXISTS, so running it over an existing schema leaves existing tables and indexes as they are
 * and creates only the missing ones.
 */
#include "hostdb/EsquemaBD.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

// Money NUMERIC(15,4); quantities and rates NUMERIC(15,4); keys INTEGER; dates DATE, date-times
// TIMESTAMP, times TIME; long texts (XML, notes) TEXT.
const char *const kScript = R"SQL(
CREATE TABLE IF NOT EXISTS TabConfig1 (
  Controle {CHAVE},
  Descricao VARCHAR(40)
);
CREATE TABLE IF NOT EXISTS TabConfig2 (
  Controle {CHAVE},
  LkConfig1 INTEGER,
  Key VARCHAR(60),
  Value TEXT
);
CREATE INDEX IF NOT EXISTS TabConfig2_Key ON TabConfig2 (Key);
CREATE TABLE IF NOT EXISTS TabLoja (
  Controle {CHAVE},
  Loja VARCHAR(40)
);
CREATE TABLE IF NOT EXISTS tabuser (
  Controle {CHAVE},
  Nome VARCHAR(30),
  Senha VARCHAR(6),
  Inativo BOOLEAN,
  Nivel INTEGER,
  DescMax NUMERIC(15,4),
  LkVend INTEGER,
  PVAltPreco BOOLEAN,
  LkLoja INTEGER
);
CREATE TABLE IF NOT EXISTS TabIBGE (
  Controle {CHAVE},
  CODIGO INTEGER,
  MUNICIPIO VARCHAR(60),
  UNIDADE_FE VARCHAR(30)
);
CREATE INDEX IF NOT EXISTS TabIBGE_Municipio ON TabIBGE (MUNICIPIO);
CREATE TABLE IF NOT EXISTS TabCodANP (
  Controle {CHAVE},
  Codigo INTEGER,
  Descricao VARCHAR(100)
);
CREATE TABLE IF NOT EXISTS TabCli (
  Controle {CHAVE},
  Codigo VARCHAR(8),
  Nome VARCHAR(60),
  Endereco VARCHAR(60),
  endnumero VARCHAR(10),
  endcomplemento VARCHAR(60),
  estado VARCHAR(2),
  cidade VARCHAR(60),
  bairro VARCHAR(60),
  telefone VARCHAR(20),
  cgc VARCHAR(18),
  cep VARCHAR(9),
  email VARCHAR(100),
  Insc VARCHAR(20),
  TagFisica BOOLEAN,
  Nascimento DATE
);
CREATE TABLE IF NOT EXISTS TabEst1 (
  Controle {CHAVE},
  Codigo VARCHAR(20),
  cEan VARCHAR(14),
  cEantrib VARCHAR(14),
  Produto VARCHAR(120),
  CodIPI VARCHAR(10),
  ICMS NUMERIC(15,4),
  Unidade VARCHAR(6),
  CST VARCHAR(3),
  CEST VARCHAR(7),
  Origem INTEGER,
  cProdANP INTEGER,
  IPI_CST VARCHAR(2),
  IPI NUMERIC(15,4),
  Fabricante VARCHAR(60),
  PesoBruto NUMERIC(15,4),
  PesoLiq NUMERIC(15,4),
  BaseCalculo NUMERIC(15,4),
  Inativo BOOLEAN,
  Quantidade NUMERIC(15,4),
  PrecoCusto NUMERIC(15,4),
  PrecoVenda NUMERIC(15,4)
);
CREATE TABLE IF NOT EXISTS tabest10 (
  Controle {CHAVE},
  lkest1 INTEGER,
  lkloja INTEGER,
  precovenda NUMERIC(15,4),
  quantidade NUMERIC(15,4)
);
CREATE TABLE IF NOT EXISTS TabEst6 (
  Controle {CHAVE},
  Tipo VARCHAR(40)
);
CREATE TABLE IF NOT EXISTS TabEst7 (
  Controle {CHAVE},
  Recebimento VARCHAR(40)
);
CREATE TABLE IF NOT EXISTS TabEst3a (
  Controle {CHAVE},
  Data DATE,
  Hora TIME,
  Pedido INTEGER,
  Nota INTEGER,
  Serie VARCHAR(3),
  DataNota DATE,
  TipoDoc VARCHAR(2),
  NumCF INTEGER,
  NFE_CHAVE_PROD VARCHAR(44),
  NFE_CHAVE_TEST VARCHAR(44),
  NFE_CHAVE VARCHAR(44),
  NFE_AMBIENTE INTEGER,
  Cancelada BOOLEAN,
  Venda BOOLEAN,
  LkCliente INTEGER,
  LkTipo INTEGER,
  LkReceb INTEGER,
  LkLoja INTEGER,
  Loja VARCHAR(40),
  LkUser INTEGER,
  LkVendedor INTEGER,
  ValorFrete NUMERIC(15,4),
  obs TEXT
);
CREATE INDEX IF NOT EXISTS TabEst3a_Pedido ON TabEst3a (Pedido);
CREATE TABLE IF NOT EXISTS TabEst3b (
  Controle {CHAVE},
  LkEst3a INTEGER,
  LkProduto INTEGER,
  CFOPProd VARCHAR(4),
  TotVenda NUMERIC(15,4),
  Quantidade NUMERIC(15,4),
  Total NUMERIC(15,4),
  ICMS NUMERIC(15,4),
  datainc DATE,
  lucro NUMERIC(15,4),
  acrescimo NUMERIC(15,4)
);
CREATE INDEX IF NOT EXISTS TabEst3b_LkEst3a ON TabEst3b (LkEst3a);
CREATE TABLE IF NOT EXISTS TabEst3r (
  Controle {CHAVE},
  LkEst3a INTEGER,
  LkEst7 INTEGER,
  Valor NUMERIC(15,4)
);
CREATE TABLE IF NOT EXISTS tabcr1 (
  Controle {CHAVE},
  lkest3a INTEGER,
  numdoc VARCHAR(20),
  vencimento DATE,
  valor NUMERIC(15,4)
);
CREATE TABLE IF NOT EXISTS tabcfe (
  Controle {CHAVE},
  lkest3a INTEGER,
  chave VARCHAR(44),
  emitido TIMESTAMP,
  cancelado TIMESTAMP
);
CREATE TABLE IF NOT EXISTS tabest4 (
  Controle {CHAVE},
  Data DATE,
  LkCliente INTEGER
);
CREATE TABLE IF NOT EXISTS tabest5 (
  Controle {CHAVE},
  lkorcamento INTEGER,
  LkProduto INTEGER,
  Produto VARCHAR(120),
  Quantidade NUMERIC(15,4),
  vlunit NUMERIC(15,4),
  vlunitorig NUMERIC(15,4),
  total NUMERIC(15,4)
);
CREATE TABLE IF NOT EXISTS tabcx1 (
  Controle {CHAVE},
  data DATE,
  historico VARCHAR(60),
  numdoc VARCHAR(20),
  valor NUMERIC(15,4),
  operacao VARCHAR(1),
  lkconta INTEGER,
  lkcaixa INTEGER,
  lkuser INTEGER,
  lkest3a INTEGER,
  datalanc DATE
);
CREATE TABLE IF NOT EXISTS TabCart (
  Controle {CHAVE},
  Cartao VARCHAR(40)
);
CREATE TABLE IF NOT EXISTS TabCar1 (
  Controle {CHAVE},
  Data DATE,
  Hora TIME,
  Valor NUMERIC(15,4),
  Autoriza VARCHAR(20),
  LkCartao INTEGER,
  NumCard VARCHAR(30),
  Validade VARCHAR(7),
  Parcelas INTEGER,
  LkCliente INTEGER,
  LkEst3a INTEGER,
  ParcLoja BOOLEAN,
  Nome VARCHAR(40)
);
CREATE TABLE IF NOT EXISTS TabNotaEM (
  Controle {CHAVE},
  LkEst3a INTEGER,
  NumNota INTEGER,
  Serie VARCHAR(3),
  DataHoraEmissao TIMESTAMP,
  DataHoraSaida TIMESTAMP,
  NFeXml TEXT,
  NFeStatus INTEGER,
  NFeDHStatus TIMESTAMP,
  NFE_CHAVE VARCHAR(44),
  NFE_AMBIENTE INTEGER,
  NFeRecibo VARCHAR(20),
  EnviouEmail BOOLEAN
);
CREATE INDEX IF NOT EXISTS TabNotaEM_LkEst3a ON TabNotaEM (LkEst3a);
CREATE INDEX IF NOT EXISTS TabNotaEM_Chave ON TabNotaEM (NFE_CHAVE);
CREATE TABLE IF NOT EXISTS TabNotaCan (
  Controle {CHAVE},
  LkNotaEm INTEGER,
  DataHora TIMESTAMP,
  NfeXML TEXT,
  NFeStatus INTEGER,
  NFeRecibo VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS TabNotaCan_LkNotaEm ON TabNotaCan (LkNotaEm);
CREATE TABLE IF NOT EXISTS TabNotaCCe (
  Controle {CHAVE},
  LkNotaEm INTEGER,
  NumSeqEvento INTEGER,
  DataHora TIMESTAMP,
  Correcao TEXT,
  NfeXML TEXT,
  NfeStatus INTEGER,
  NfeRecibo VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS TabNotaCCe_LkNotaEm ON TabNotaCCe (LkNotaEm);
CREATE TABLE IF NOT EXISTS TabNotaIN (
  Controle {CHAVE},
  DataHora TIMESTAMP,
  Ano INTEGER,
  Modelo INTEGER,
  Serie VARCHAR(3),
  NumIni INTEGER,
  NumFim INTEGER,
  NfeXML TEXT,
  NFeStatus INTEGER,
  NFeRecibo VARCHAR(20)
);
)SQL";

} // namespace

// Decodes the raw text as UTF-8 with the placeholder unresolved; both the statement splitter and
// the table-name scan start from it.
QString ScriptEsquemaBD()
{
    return QString::fromUtf8(kScript);
}

QStringList ComandosEsquemaBD(const QString &driver)
{
    // Only the exact name "QPSQL" gets the PostgreSQL form; "QSQLITE", or any other or misspelt
    // driver name, yields INTEGER PRIMARY KEY AUTOINCREMENT.
    const QString chave = driver == QLatin1String("QPSQL") ? QStringLiteral("SERIAL PRIMARY KEY")
                                                           : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    QStringList comandos;
    // Splitting on ';' relies on no statement in the script holding a semicolon inside itself; the
    // text after the last ';' is only whitespace.
    const QStringList partes = ScriptEsquemaBD().split(QLatin1Char(';'));
    for (QString c : partes) {
        // Trimming removes the newlines around each statement, so the blank remainder after the
        // final semicolon becomes empty and is skipped.
        c = c.trimmed();
        if (c.isEmpty())
            continue;
        // replace() changes c in place and returns it, resolving every "{CHAVE}" in the statement
        // before it is added.
        comandos << c.replace(QStringLiteral("{CHAVE}"), chave);
    }
    return comandos;
}

QStringList TabelasDoEsquemaBD()
{
    // Static, so the pattern is compiled once. The capture keeps each name as the script writes it
    // (e.g. "TabConfig1", "tabuser"), not as PostgreSQL folds it.
    static const QRegularExpression re(QStringLiteral("CREATE TABLE IF NOT EXISTS (\\w+)"));
    QStringList r;
    // CREATE INDEX statements do not match, so only table names are collected, in script order.
    auto it = re.globalMatch(ScriptEsquemaBD());
    while (it.hasNext())
        r << it.next().captured(1);
    return r;
}

bool CriaEsquemaBD(const QSqlDatabase &db, QString *erro)
{
    // A local copy is needed because transaction(), rollback() and commit() are not const; the
    // copy refers to the same named connection.
    QSqlDatabase banco = db;
    if (!banco.isOpen()) {
        // A closed connection is reported before any transaction is attempted, so nothing is run.
        if (erro)
            *erro = QStringLiteral("O banco de dados não está aberto.");
        return false;
    }
    // One transaction means a failed statement also undoes the tables created earlier in the same
    // run.
    if (!banco.transaction()) {
        if (erro)
            *erro = banco.lastError().text();
        return false;
    }
    QSqlQuery q(banco);
    // The statements are resolved for the connection's own driver, so one call serves both SQLite
    // and PostgreSQL.
    for (const QString &comando : ComandosEsquemaBD(banco.driverName())) {
        if (!q.exec(comando)) {
            // The failing statement is named by its first line only, e.g. "<driver text> (CREATE
            // TABLE IF NOT EXISTS TabEst3a (", since each trimmed statement starts with its CREATE
            // line.
            const QString msg = q.lastError().text() + QStringLiteral(" (") + comando.section(QLatin1Char('\n'), 0, 0) +
                                QLatin1Char(')');
            // The query's result is released before the rollback, so no active statement remains
            // on the connection when the transaction ends.
            q.finish();
            banco.rollback();
            if (erro)
                *erro = msg;
            return false;
        }
    }
    q.finish();
    // A failed commit is reported with the database's text alone, without naming a statement.
    if (!banco.commit()) {
        if (erro)
            *erro = banco.lastError().text();
        return false;
    }
    // True only when every statement ran and the commit succeeded.
    return true;
}
