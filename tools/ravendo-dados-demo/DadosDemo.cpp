/*
 * Creates a demonstration installation in a folder. It opens a PostgreSQL database when a host is
 * given, and otherwise creates an SQLite file in the folder. It builds the schema and fills it in
 * one transaction with settings, users, cities, fuel codes, customers, products, payment tables,
 * completed sales with items, payments and instalments, and a budget, then writes the INI files
 * the programs read. CriaDadosDemo drives the whole sequence: preencheBanco does every insert
 * through Gravador, and ajustaSequencias runs after it only on PostgreSQL. The chosen tax regime
 * changes two settings values and the CST of every product, and any failure stops the sequence
 * with a message in *erro.
 */
#include "DadosDemo.h"

#include "DocumentosDemo.h"

#include "engine/xml/DataHoraDFe.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/EsquemaBD.h"
#include "hostdb/SessaoBD.h"
#include "platform/Relogio.h"
#include "platform/TIniFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace demo
{
namespace
{

// Written as an INI section name into registry.ini, where its UninstallString value is read to
// find the host install folder.
const QString kChaveRegistro = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvo");

// The settings keys the program creates, in its order, with the demo's values.
QList<std::pair<QString, QString>> chavesConfig(Regime regime)
{
    // Pairs are inserted in exactly this order. A null QString marks a key created with no value,
    // which preencheBanco stores as an empty string. Only NFe.CRT (1 under Simples Nacional, 3
    // otherwise) and NFe.AliqCreditoSN (1.25 or empty) depend on the regime.
    return {
        {QStringLiteral("NFe.Habilitado"), QStringLiteral("1")},
        {QStringLiteral("NFe.Ambiente"), QStringLiteral("1")}, // homologation
        {QStringLiteral("NFe.DANFE"), QString()},
        {QStringLiteral("NFe.FormaEmissao"), QString()},
        {QStringLiteral("NFe.Logotipo"), QString()},
        {QStringLiteral("NFe.ExibeTodasAsLojas"), QString()},
        {QStringLiteral("NFe.PermiteReemissao"), QString()},
        {QStringLiteral("NFe.PermitePessoaFisica"), QStringLiteral("1")},
        {QStringLiteral("NFe.IncluirCodClienteEmInfCmpl"), QString()},
        {QStringLiteral("NFe.IncluirNumPedidoEmInfCmpl"), QString()},
        {QStringLiteral("NFe.SomarPesos"), QString()},
        {QStringLiteral("NFe.SomarQuantidades"), QString()},
        {QStringLiteral("NFe.InfAdProd"), QString()},
        {QStringLiteral("NFe.SomarFreteNoTotal"), QString()},
        {QStringLiteral("NFe.IncluirFreteBaseCalc"), QString()},
        {QStringLiteral("NFe.SomarFreteQuando"), QString()},
        {QStringLiteral("NFe.SomarIpiNoTotal"), QString()},
        {QStringLiteral("NFe.IncluirIpiBaseCalcIcms"), QString()},
        {QStringLiteral("NFe.Versao"), QStringLiteral("4")},
        {QStringLiteral("NFe.CRT"), regime == Regime::SimplesNacional ? QStringLiteral("1") : QStringLiteral("3")},
        {QStringLiteral("NFe.AliqCreditoSN"), regime == Regime::SimplesNacional ? QStringLiteral("1.25") : QString()},
        {QStringLiteral("NFe.NumDocProducao"), QStringLiteral("0")},
        {QStringLiteral("NFe.NumDocProducaoSCAN"), QStringLiteral("0")},
        {QStringLiteral("NFe.NumSerieProducao"), QStringLiteral("1")},
        {QStringLiteral("NFe.NumSerieProducaoSCAN"), QStringLiteral("900")},
        {QStringLiteral("NFe.NumDocHomologacao"), QStringLiteral("0")},
        {QStringLiteral("NFe.NumDocHomologacaoSCAN"), QStringLiteral("0")},
        {QStringLiteral("NFe.NumSerieHomologacao"), QStringLiteral("1")},
        {QStringLiteral("NFe.NumSerieHomologacaoSCAN"), QStringLiteral("900")},
        {QStringLiteral("NFe.NaoGravaAltCliente"), QString()},
        {QStringLiteral("NFe.ConsiderarDesconto"), QString()},
        {QStringLiteral("NFe.TxtInformacoesAdic"), QString()},
        {QStringLiteral("NFe.ConfiguracaoImportada"), QString()},
        {QStringLiteral("NFe.VerificaSmartcardPresente"), QString()},
    };
}

// Turns each insert into a single call. Every row gets a fresh ConsultaSQL, so no bound value or
// statement text carries over from one insert to the next.
class Gravador
{
public:
    // Copying a QSqlDatabase copies a handle to the same named connection, so the inserts run
    // inside whatever transaction the caller opened on it.
    explicit Gravador(const QSqlDatabase &db) : m_db(db) {}
    // Runs an INSERT with its values bound in order to :p1, :p2, ...
    void insere(const QString &sql, const QVariantList &valores)
    {
        ConsultaSQL q(m_db);
        q.linha(sql);
        // Placeholders are numbered from 1 while the list is indexed from 0, hence i + 1. The list
        // should hold exactly as many values as the statement has :pN names.
        for (qsizetype i = 0; i < valores.size(); ++i)
            q.parametro(QStringLiteral("p%1").arg(i + 1), valores.at(i));
        q.executa();
    }

private:
    QSqlDatabase m_db;
};

// Turns an amount in cents into the four-decimal text the money columns receive. The cents are
// multiplied by 100 into Currency's raw units first, so moeda(250) passes raw 25000 to
// Currency::fromRaw before toString(4).
QVariant moeda(qint64 centavos)
{
    return QVariant(Currency::fromRaw(centavos * 100).toString(4));
}

// Inserts every demo row with explicit keys, so it expects empty tables. The caller runs it inside
// a transaction, so a failure part way through is undone by the rollback there.
void preencheBanco(const QSqlDatabase &db, Regime regime)
{
    Gravador g(db);
    // sn picks the CSOSN over the CST for every product inserted below, including the inactive
    // one.
    const bool sn = regime == Regime::SimplesNacional;

    // This TabConfig1 row with Controle 1 is the parent that every TabConfig2 row links to through
    // LkConfig1.
    g.insere(QStringLiteral("INSERT INTO TabConfig1(Controle, Descricao) VALUES (:p1, :p2)"),
             {1, QStringLiteral("NFe.0")});
    for (const auto &[chave, valor] : chavesConfig(regime))
        g.insere(QStringLiteral("INSERT INTO TabConfig2(LkConfig1, Key, Value) VALUES (:p1, :p2, :p3)"),
                 {1, chave, QVariant(valor.isNull() ? QString(QLatin1String("")) : valor)});

    // Users: passwords have six characters, as the login screen asks.
    const QVariantList usuarios[] = {
        {1, QStringLiteral("ADMIN"), QStringLiteral("123456"), false, 2, moeda(1000), 1, true},
        {2, QStringLiteral("CAIXA"), QStringLiteral("caixa1"), false, 1, moeda(0), 2, false},
        {3, QStringLiteral("ANTIGO"), QStringLiteral("antigo"), true, 1, moeda(0), 0, false},
    };
    // Values follow the column list: ANTIGO is the only inactive user, and ADMIN the only one with
    // Nivel 2, a DescMax of moeda(1000) and PVAltPreco set. ADMIN, key 1, is also the LkUser of
    // every sale and the login user in pref.Ravendo.ini.
    for (const QVariantList &u : usuarios)
        g.insere(
            QStringLiteral("INSERT INTO tabuser(Controle, Nome, Senha, Inativo, Nivel, DescMax, LkVend, PVAltPreco) "
                           "VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8)"),
            u);

    // IBGE codes of the cities used (names and states without accents, as the host table has them).
    const QVariantList cidades[] = {
        {3550308, QStringLiteral("SAO PAULO"), QStringLiteral("SAO PAULO")},
        {3509502, QStringLiteral("CAMPINAS"), QStringLiteral("SAO PAULO")},
        {3304557, QStringLiteral("RIO DE JANEIRO"), QStringLiteral("RIO DE JANEIRO")},
    };
    // The first code is the same CodCidade written for the emitter in the host INI file below.
    for (const QVariantList &c : cidades)
        g.insere(QStringLiteral("INSERT INTO TabIBGE(CODIGO, MUNICIPIO, UNIDADE_FE) VALUES (:p1, :p2, :p3)"), c);

    // Product 5 carries the first of these codes in cProdANP, so the two lists must agree.
    g.insere(QStringLiteral("INSERT INTO TabCodANP(Codigo, Descricao) VALUES (:p1, :p2)"),
             {320102001, QStringLiteral("GASOLINA C COMUM")});
    g.insere(QStringLiteral("INSERT INTO TabCodANP(Codigo, Descricao) VALUES (:p1, :p2)"),
             {820101034, QStringLiteral("OLEO DIESEL B S10 - COMUM")});

    // Customers: a person in the emitter's state, a company in the state with a state registration,
    // a company of another state, and a person of another city in the state.
    const QVariantList clientes[] = {
        {1, QStringLiteral("000001"), QStringLiteral("Maria Aparecida dos Santos"), QStringLiteral("Rua Augusta"),
         QStringLiteral("1500"), QStringLiteral("Apto 12"), QStringLiteral("SP"), QStringLiteral("São Paulo"),
         QStringLiteral("Consolação"), QStringLiteral("11988887777"),
         FormataCPF(CompletaCPF(QStringLiteral("529982247"))), QStringLiteral("01304-001"),
         QStringLiteral("maria.santos@exemplo.com.br"), QString(), true},
        {2, QStringLiteral("000002"), QStringLiteral("Comercial Paulista de Papéis Ltda"),
         QStringLiteral("Rua Barão de Jaguara"), QStringLiteral("900"), QString(), QStringLiteral("SP"),
         QStringLiteral("Campinas"), QStringLiteral("Centro"), QStringLiteral("1932334455"),
         FormataCNPJ(CompletaCNPJ(QStringLiteral("453217890001"))), QStringLiteral("13015-001"),
         QStringLiteral("compras@paulistapapeis.exemplo.com.br"),
         CompletaIESP(QStringLiteral("24426871"), QStringLiteral("01")), false},
        {3, QStringLiteral("000003"), QStringLiteral("Carioca Distribuidora S.A."),
         QStringLiteral("Avenida Rio Branco"), QStringLiteral("156"), QStringLiteral("Sala 2201"), QStringLiteral("RJ"),
         QStringLiteral("Rio de Janeiro"), QStringLiteral("Centro"), QStringLiteral("2132109876"),
         FormataCNPJ(CompletaCNPJ(QStringLiteral("337592010001"))), QStringLiteral("20040-901"),
         QStringLiteral("fiscal@carioca.exemplo.com.br"), CompletaIERJ(QStringLiteral("8652146")), false},
        {4, QStringLiteral("000004"), QStringLiteral("João Batista Araújo"),
         QStringLiteral("Avenida Francisco Glicério"), QStringLiteral("45"), QString(), QStringLiteral("SP"),
         QStringLiteral("Campinas"), QStringLiteral("Centro"), QStringLiteral("19999990000"),
         FormataCPF(CompletaCPF(QStringLiteral("111444777"))), QStringLiteral("13012-000"), QString(), QString(), true},
    };
    // Each row holds 15 values in column order; the last one fills TagFisica, which is true only
    // for the two people.
    for (const QVariantList &c : clientes)
        g.insere(QStringLiteral(
                     "INSERT INTO TabCli(Controle, Codigo, Nome, Endereco, endnumero, endcomplemento, estado, cidade, "
                     "bairro, telefone, cgc, cep, email, Insc, TagFisica) "
                     "VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11, :p12, :p13, :p14, :p15)"),
                 c);

    // Products: the CST column holds the CSOSN under Simples Nacional and the CST otherwise.
    struct Produto {
        // controle equals the entry's position in produtos plus one, which the sale items rely on
        // when they look a product up.
        int controle;
        const char *codigo, *ean, *nome, *ncm, *cest, *unidade;
        // Both tax codes are kept so the regime can choose one for each insert.
        const char *cstNormal, *csosn;
        int origem;
        // 0 means no fuel code and is stored as NULL.
        qint64 anp;
        qint64 custo, preco; // cents
        // Value for the ICMS column, written as four-decimal text through Currency::fromDouble.
        double icms;
    };
    // Entries must stay in controle order starting at 1, because items find a product as
    // produtos[produto - 1]. Product 3 has Origem 1, products 4 and 5 carry a CEST with CST 60 or
    // CSOSN 500, and only product 5 has a fuel code.
    const Produto produtos[] = {
        {1, "1001", "7891234567895", "CANETA ESFEROGRAFICA AZUL", "96081000", "", "UN", "00", "102", 0, 0, 80, 250, 18},
        {2, "1002", "7890000000017", "CADERNO UNIVERSITARIO 96 FOLHAS", "48202000", "", "UN", "00", "102", 0, 0, 600,
         1590, 18},
        {3, "1003", "", "GRAMPEADOR DE MESA IMPORTADO", "84729010", "", "UN", "00", "102", 1, 0, 2100, 4990, 18},
        {4, "1004", "", "TONER PARA IMPRESSORA", "84439933", "2106400", "UN", "60", "500", 0, 0, 9000, 18900, 0},
        {5, "2001", "", "GASOLINA COMUM", "27101259", "0600100", "L", "60", "500", 0, 320102001, 450, 599, 0},
    };
    // ean is bound twice, to cEan and cEantrib. An empty cest gives a NULL CEST, because *p.cest
    // tests only its first character.
    for (const Produto &p : produtos) {
        const auto texto = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
        g.insere(QStringLiteral(
                     "INSERT INTO TabEst1(Controle, Codigo, cEan, cEantrib, Produto, CodIPI, ICMS, Unidade, CST, CEST, "
                     "Origem, cProdANP, IPI_CST, IPI, Fabricante, PesoBruto, PesoLiq, BaseCalculo, Inativo, "
                     "Quantidade, PrecoCusto, PrecoVenda) VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, "
                     ":p10, :p11, :p12, :p13, :p14, :p15, :p16, :p17, :p18, :p19, :p20, :p21, :p22)"),
                 {p.controle,
                  texto(p.codigo),
                  texto(p.ean),
                  texto(p.ean),
                  texto(p.nome),
                  texto(p.ncm),
                  QVariant(Currency::fromDouble(p.icms).toString(4)),
                  texto(p.unidade),
                  texto(sn ? p.csosn : p.cstNormal),
                  *p.cest ? texto(p.cest) : QVariant(),
                  p.origem,
                  p.anp ? QVariant(p.anp) : QVariant(),
                  QStringLiteral("99"),
                  moeda(0),
                  QString(),
                  QStringLiteral("0.2500"),
                  QStringLiteral("0.2000"),
                  QStringLiteral("100.0000"),
                  false,
                  QStringLiteral("500.0000"),
                  moeda(p.custo),
                  moeda(p.preco)});
    }
    // Product 6 is inserted separately with fewer columns and Inativo true. No sale or budget line
    // uses it, and its CST follows the same regime choice as the others.
    g.insere(QStringLiteral(
                 "INSERT INTO TabEst1(Controle, Codigo, Produto, CodIPI, Unidade, CST, Origem, Inativo, PrecoVenda) "
                 "VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9)"),
             {6, QStringLiteral("9999"), QStringLiteral("PRODUTO FORA DE LINHA"), QStringLiteral("96089000"),
              QStringLiteral("UN"), sn ? QStringLiteral("102") : QStringLiteral("00"), 0, true, moeda(100)});

    // Only type 2 makes the two receivables created for a sale below.
    const QVariantList tipos[] = {{1, QStringLiteral("Venda a vista")}, {2, QStringLiteral("Venda a prazo")}};
    for (const QVariantList &t : tipos)
        g.insere(QStringLiteral("INSERT INTO TabEst6(Controle, Tipo) VALUES (:p1, :p2)"), t);
    // Keys 2, 3 and 5 are the ones the sales use as LkReceb and as LkEst7 of their payment rows.
    const QVariantList recebimentos[] = {
        {1, QStringLiteral("Cheque")},
        {2, QStringLiteral("Dinheiro")},
        {3, QStringLiteral("Cobrança bancária")},
        {4, QStringLiteral("Vale")},
        {5, QStringLiteral("Cartão de crédito")},
        {6, QStringLiteral("Cartão de débito")},
    };
    for (const QVariantList &r : recebimentos)
        g.insere(QStringLiteral("INSERT INTO TabEst7(Controle, Recebimento) VALUES (:p1, :p2)"), r);
    // No row inserted by this function refers to these card brands.
    for (const QVariantList &c :
         {QVariantList{1, QStringLiteral("VISA")}, QVariantList{2, QStringLiteral("MASTERCARD")},
          QVariantList{3, QStringLiteral("ELO")}, QVariantList{4, QStringLiteral("AMERICAN EXPRESS")}})
        g.insere(QStringLiteral("INSERT INTO TabCart(Controle, Cartao) VALUES (:p1, :p2)"), c);

    // Completed sales with items, payments and instalments, none invoiced yet, dated in the store's
    // (the emitter's, in São Paulo) days, whatever the computer's zone.
    const QDate hoje = Agora().toTimeZone(dfe::FusoOficialDaUF(QStringLiteral("SP"))).date();
    // frete is in cents like product prices. diasAtras counts days back from hoje, so sale 1 is
    // dated two days before it.
    struct Venda {
        int controle, cliente, tipo, receb;
        qint64 frete;
        int diasAtras;
        const char *hora;
    };
    // controle also fills Pedido. cliente 0 stores a NULL LkCliente, as sale 5 does.
    const Venda vendas[] = {
        {1, 1, 1, 2, 0, 2, "09:12:00"},    // person in state, cash
        {2, 2, 2, 3, 1500, 1, "10:30:00"}, // company in state with IE, two instalments, freight
        {3, 3, 1, 5, 0, 1, "14:05:00"},    // company of another state, credit card
        {4, 2, 1, 2, 0, 0, "08:45:00"},    // fuel to the company in state
        {5, 0, 1, 2, 0, 0, "11:20:00"},    // counter sale without customer
    };
    // Every sale is stored as completed (Venda true) in store 1, Matriz, by user 1.
    for (const Venda &v : vendas)
        g.insere(
            QStringLiteral(
                "INSERT INTO TabEst3a(Controle, Data, Hora, Pedido, Venda, LkCliente, LkTipo, LkReceb, LkLoja, "
                "Loja, LkUser, ValorFrete) VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11, :p12)"),
            {v.controle, hoje.addDays(-v.diasAtras), QString::fromLatin1(v.hora), v.controle, true,
             v.cliente ? QVariant(v.cliente) : QVariant(), v.tipo, v.receb, 1, QStringLiteral("Matriz"), 1,
             moeda(v.frete)});

    // venda and produto are the controle keys of a sale and a product. quantidade feeds the totals
    // and is also written as the Quantidade column.
    struct Item {
        int venda, produto;
        double quantidade;
        const char *cfop;
    };
    // Every product number here must lie between 1 and 5 to index produtos. CFOP 6102 appears only
    // on the out-of-state sale 3, and 5656 only on the fuel sale 4.
    const Item itens[] = {
        {1, 1, 4, "5102"}, {1, 2, 2, "5102"},  {2, 2, 10, "5102"}, {2, 4, 1, "5405"}, {2, 3, 2, "5102"},
        {3, 3, 3, "6102"}, {3, 1, 20, "6102"}, {4, 5, 40, "5656"}, {5, 1, 1, "5102"},
    };
    // Item totals in Currency raw units, keyed by the sale's controle, so the payment rows can
    // reuse them. A sale with no items reads 0 from value().
    QHash<int, qint64> totalVenda;
    for (const Item &i : itens) {
        const Produto &p = produtos[i.produto - 1];
        // Example: sale 2's first item is 10 × 1590 cents, that is raw 159000 × 10 = 1590000,
        // which toString(4) writes into both TotVenda and Total.
        const Currency total = Currency::fromRaw(p.preco * 100) * i.quantidade;
        totalVenda[i.venda] += total.raw();
        // lucro is (preco − custo) × quantity. For sale 1's four pens that is (250 − 80) × 4 = 680
        // cents.
        g.insere(QStringLiteral(
                     "INSERT INTO TabEst3b(LkEst3a, LkProduto, CFOPProd, TotVenda, Quantidade, Total, ICMS, datainc, "
                     "lucro, acrescimo) VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10)"),
                 {i.venda, i.produto, QString::fromLatin1(i.cfop), total.toString(4),
                  Currency::fromDouble(i.quantidade).toString(4), total.toString(4),
                  Currency::fromDouble(p.icms).toString(4), hoje,
                  (Currency::fromRaw((p.preco - p.custo) * 100) * i.quantidade).toString(4), moeda(0)});
    }
    // Runs after all items so that totalVenda is complete. Each sale gets one payment row, under
    // its own receipt type, for the item total plus freight.
    for (const Venda &v : vendas) {
        // For sale 2 the items give 15900 + 18900 + 9980 = 44780 cents, and adding 1500 freight
        // gives 46280 cents.
        const Currency total = Currency::fromRaw(totalVenda.value(v.controle)) + Currency::fromRaw(v.frete * 100);
        g.insere(QStringLiteral("INSERT INTO TabEst3r(LkEst3a, LkEst7, Valor) VALUES (:p1, :p2, :p3)"),
                 {v.controle, v.receb, total.toString(4)});
        // Only sale type 2 gets two receivables, numbered sale/1 and sale/2 and due 30 and 60 days
        // after hoje.
        if (v.tipo == 2) {
            const Currency parcela = total / 2.0;
            g.insere(
                QStringLiteral("INSERT INTO tabcr1(lkest3a, numdoc, vencimento, valor) VALUES (:p1, :p2, :p3, :p4)"),
                {v.controle, QStringLiteral("%1/1").arg(v.controle), hoje.addDays(30), parcela.toString(4)});
            // The second instalment is the total minus the first, so the two always add up to the
            // total even when halving rounds. For sale 2 each comes to 23140 cents.
            g.insere(
                QStringLiteral("INSERT INTO tabcr1(lkest3a, numdoc, vencimento, valor) VALUES (:p1, :p2, :p3, :p4)"),
                {v.controle, QStringLiteral("%1/2").arg(v.controle), hoje.addDays(60), (total - parcela).toString(4)});
        }
    }

    // A budget of the point of sale for client 1: a line at list price, a line with a discount given
    // in the budget (vlunit below vlunitorig) and a line of a product that no longer exists.
    g.insere(QStringLiteral("INSERT INTO tabest4(Controle, Data, LkCliente) VALUES (:p1, :p2, :p3)"), {1, hoje, 1});
    // All three lines belong to budget 1, inserted just above. total is quantity × vlunit, for
    // example 2 × 1550 = 3100 cents for the discounted notebook. Product 99 has no TabEst1 row.
    const QVariantList linhasOrcamento[] = {
        {1, 1, QStringLiteral("CANETA ESFEROGRAFICA AZUL"), QStringLiteral("10.0000"), moeda(250), moeda(250),
         moeda(2500)},
        {1, 2, QStringLiteral("CADERNO UNIVERSITARIO 96 FOLHAS"), QStringLiteral("2.0000"), moeda(1550), moeda(1590),
         moeda(3100)},
        {1, 99, QStringLiteral("PRODUTO APAGADO"), QStringLiteral("1.0000"), moeda(100), moeda(100), moeda(100)},
    };
    for (const QVariantList &l : linhasOrcamento)
        g.insere(QStringLiteral("INSERT INTO tabest5(lkorcamento, LkProduto, Produto, Quantidade, vlunit, vlunitorig, "
                                "total) VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7)"),
                 l);
}

// Rows inserted with their keys leave PostgreSQL's key sequences behind: each is moved past the
// highest key, so that the next row the programs insert (a sale, an attempt) gets a new key.
void ajustaSequencias(const QSqlDatabase &db)
{
    // Covers every table of the schema, whether or not rows were inserted into it. An empty table
    // gets a next value of 1 through coalesce.
    for (const QString &tabela : TabelasDoEsquemaBD()) {
        // PostgreSQL stores unquoted table names in lowercase, and the name goes unquoted into
        // both pg_get_serial_sequence and the max query.
        const QString t = tabela.toLower();
        ConsultaSQL q(db);
        // The third argument false makes the next nextval return exactly max + 1, not max + 2.
        q.linha(QStringLiteral("select setval(pg_get_serial_sequence('") + t +
                QStringLiteral("', 'controle'), coalesce((select max(controle) from ") + t +
                QStringLiteral("), 0) + 1, false)"));
        q.executa();
    }
}

// Writes the triples in order and stops at the first failed write, putting the file name and
// TIniFile's error text in *erro. An empty list returns true without writing anything.
bool escreveIni(const QString &arquivo, const QList<std::tuple<QString, QString, QString>> &valores, QString *erro)
{
    TIniFile ini(arquivo);
    for (const auto &[secao, chave, valor] : valores) {
        if (!ini.WriteString(secao, chave, valor)) {
            *erro = QStringLiteral("Não foi possível gravar ") + arquivo + QStringLiteral(": ") + ini.ErroGravacao();
            return false;
        }
    }
    return true;
}

} // namespace

// Lies outside the anonymous namespace, so other files can ask for the emitter's CNPJ.
// CriaDadosDemo writes it, formatted, into the Geral section.
QString CNPJEmitente()
{
    return CompletaCNPJ(QStringLiteral("123456780001"));
}

// Also visible to other files. It returns the emitter's state registration, written unformatted as
// InscEst in the Geral section.
QString IEEmitente()
{
    return CompletaIESP(QStringLiteral("11004249"), QStringLiteral("11"));
}

// Returns true only when the database and every INI file have been written. On false, *erro holds
// the reason, so erro must point to a QString.
bool CriaDadosDemo(const OpcoesDemo &opcoes, QString *erro)
{
    const QDir pasta(opcoes.pasta);
    // mkpath also succeeds when the folder already exists, so a reused folder is refused later
    // only if it already holds the SQLite file.
    if (!QDir().mkpath(pasta.absolutePath())) {
        *erro = QStringLiteral("Não foi possível criar a pasta ") + opcoes.pasta;
        return false;
    }
    // A non-empty host selects PostgreSQL; otherwise the database is an SQLite file inside the
    // folder.
    const bool postgres = !opcoes.pgHost.isEmpty();
    const QString arquivoBanco = pasta.absoluteFilePath(kArquivoBancoHost);
    // An existing file is refused because the inserts use fixed keys that would clash with rows
    // already there.
    if (!postgres && QFile::exists(arquivoBanco)) {
        *erro = QStringLiteral("A pasta já contém um banco de dados: ") + arquivoBanco;
        return false;
    }

    // A unique connection name keeps this connection apart from any other the process holds,
    // including the default one.
    const QString conexao = QStringLiteral("demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        // The handle lives in an inner block so it is destroyed before removeDatabase runs, as Qt
        // requires of every QSqlDatabase copy.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), conexao);
        if (postgres) {
            db.setHostName(opcoes.pgHost);
            db.setPort(opcoes.pgPorta);
            db.setDatabaseName(opcoes.pgBanco);
            db.setUserName(opcoes.pgUsuario);
            // The password is read only from the environment. An empty or unset variable leaves no
            // password set on the connection.
            const QByteArray senha = qgetenv(kVariavelSenhaBD);
            if (!senha.isEmpty())
                db.setPassword(QString::fromUtf8(senha));
        } else {
            db.setDatabaseName(arquivoBanco);
        }
        // On PostgreSQL, finding TabConfig2 means the database already holds the tables, and
        // nothing is created. CriaEsquemaBD fills *erro itself when it fails.
        if (!db.open()) {
            *erro = db.lastError().text();
        } else if (postgres && TabelaExiste(QStringLiteral("TabConfig2"), db)) {
            *erro = QStringLiteral("O banco de dados ") + opcoes.pgBanco +
                    QStringLiteral(" já contém as tabelas do software Orvo.");
        } else if (CriaEsquemaBD(db, erro)) {
            try {
                // The schema is created before the transaction opens. The inserts and the sequence
                // adjustment then commit together, or are rolled back when an Excecao reaches the
                // catch.
                db.transaction();
                preencheBanco(db, opcoes.regime);
                if (postgres)
                    ajustaSequencias(db);
                // ok becomes true only after a successful commit, and the cleanup below depends on
                // that.
                ok = db.commit();
                if (!ok)
                    *erro = db.lastError().text();
            } catch (const Excecao &e) {
                db.rollback();
                *erro = e.mensagem();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conexao);
    if (!ok) {
        // A failed SQLite run deletes its file, so the next attempt does not stop at the
        // existing-database check. A PostgreSQL database is left as it is.
        if (!postgres)
            QFile::remove(arquivoBanco);
        return false;
    }
    // Only PostgreSQL installs get the BancoDeDados section, with the port written as decimal
    // text.
    if (postgres) {
        // The host INI points every workstation at the server; the password never goes there.
        const QString secao = QStringLiteral("BancoDeDados");
        if (!escreveIni(pasta.absoluteFilePath(kArquivoIniHost),
                        {
                            {secao, QStringLiteral("Driver"), QStringLiteral("QPSQL")},
                            {secao, QStringLiteral("Host"), opcoes.pgHost},
                            {secao, QStringLiteral("Porta"), QString::number(opcoes.pgPorta)},
                            {secao, QStringLiteral("Banco"), opcoes.pgBanco},
                            {secao, QStringLiteral("Usuario"), opcoes.pgUsuario},
                        },
                        erro))
            return false;
    }

    // UninstallString is raiz followed by /uninstall, so its folder part is the demo folder
    // itself.
    const QString raiz = pasta.absolutePath();
    const QString cnpj = CNPJEmitente();
    const QString geral = QStringLiteral("Geral");
    const QString secaoProg = QStringLiteral("Ravendo.exe");
    // The same host INI file now receives the company data and the program and point-of-sale
    // settings. CodCidade matches the first TabIBGE row.
    if (!escreveIni(pasta.absoluteFilePath(kArquivoIniHost),
                    {
                        {geral, QStringLiteral("Cnpj"), FormataCNPJ(cnpj)},
                        {geral, QStringLiteral("InscEst"), IEEmitente()},
                        {geral, QStringLiteral("RazaoSocial"), QStringLiteral("RAVENDO DEMONSTRACAO COMERCIO LTDA")},
                        {geral, QStringLiteral("NomeFantasia"), QStringLiteral("Papelaria Demonstração")},
                        {geral, QStringLiteral("Telefone"), QStringLiteral("1133334444")},
                        {geral, QStringLiteral("Logradouro"), QStringLiteral("Avenida Paulista")},
                        {geral, QStringLiteral("Numero"), QStringLiteral("1000")},
                        {geral, QStringLiteral("Complemento"), QStringLiteral("Loja 1")},
                        {geral, QStringLiteral("Bairro"), QStringLiteral("Bela Vista")},
                        {geral, QStringLiteral("Cidade"), QStringLiteral("São Paulo")},
                        {geral, QStringLiteral("CodCidade"), QStringLiteral("3550308")},
                        {geral, QStringLiteral("Estado"), QStringLiteral("SP")},
                        {geral, QStringLiteral("CEP"), QStringLiteral("01310-100")},
                        {geral, QStringLiteral("Email"), QStringLiteral("fiscal@ravendo-demo.exemplo.com.br")},
                        {geral, QStringLiteral("Site"), QStringLiteral("www.ravendo-demo.exemplo.com.br")},
                        {geral, QStringLiteral("Logotipo"), QString()},
                        {secaoProg, QStringLiteral("CasasDecimais"), QStringLiteral("2")},
                        {secaoProg, QStringLiteral("CSTPIS"), QStringLiteral("99")},
                        {secaoProg, QStringLiteral("CSTCOFINS"), QStringLiteral("99")},
                        {QStringLiteral("PV"), QStringLiteral("PercDesconto"), QStringLiteral("5")},
                        {QStringLiteral("PV"), QStringLiteral("LeEtiBal"), QStringLiteral("0")},
                        {QStringLiteral("PV"), QStringLiteral("ChkQuantidade"), QStringLiteral("0")},
                    },
                    erro))
        return false;

    // The registry stand-in: the host install folder is the folder part of UninstallString.
    if (!escreveIni(pasta.absoluteFilePath(QStringLiteral("registry.ini")),
                    {{kChaveRegistro, QStringLiteral("UninstallString"), raiz + QStringLiteral("/uninstall")}}, erro))
        return false;

    // The program's own INI files, in the folder the program runs from ($RAVENDO_HOME).
    const QString home = pasta.absoluteFilePath(QStringLiteral("home"));
    // home and pdf are created before config.Ravendo.ini is written, and its CaminhoPDF points at
    // pdf.
    const QString pdf = pasta.absoluteFilePath(QStringLiteral("pdf"));
    QDir().mkpath(home);
    QDir().mkpath(pdf);
    if (!escreveIni(home + QStringLiteral("/config.Ravendo.ini"),
                    {
                        {QStringLiteral("DANFE"), QStringLiteral("MostraDanfe"), QStringLiteral("0")},
                        {QStringLiteral("DANFE"), QStringLiteral("PedeCaminhoPDF"), QStringLiteral("0")},
                        {QStringLiteral("DANFE"), QStringLiteral("CaminhoPDF"), pdf},
                        {QStringLiteral("DANFE"), QStringLiteral("PDFAux"), QStringLiteral("0")},
                        {QStringLiteral("DANFE"), QStringLiteral("NumCopiasImpressao"), QStringLiteral("1")},
                        {QStringLiteral("Venda"), QStringLiteral("LancarNoCaixa"), QStringLiteral("0")},
                    },
                    erro))
        return false;
    // The result of this last write becomes the function's result. It sets ADMIN, the first user
    // inserted, as the login user.
    return escreveIni(home + QStringLiteral("/pref.Ravendo.ini"),
                      {{QStringLiteral("Login"), QStringLiteral("Usuario"), QStringLiteral("ADMIN")},
                       {QStringLiteral("Pesquisa"), QStringLiteral("PesquisaPor"), QStringLiteral("0")}},
                      erro);
}

} // namespace demo
