#pragma once
// Host-table queries and writes of the point of sale: products looked up by code, name or bar code,
// the product search, payment methods, budgets, clients, card brands, and the recording of a sale.
// Every value from outside is a bound parameter. Each routine throws EDatabaseError on a database
// failure; sqlLog (when given) receives the text for the run log with the values in place.

#include "platform/Currency.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

struct ProdutoVenda {
    int controle = 0;
    QString codigo;
    QString produto;
    Currency precoVenda;
    Currency precoCusto;
    double estoque = 0;
};

// Active products whose code or name, upper-cased, equals txtDig (already upper-cased). With a store
// (multi-store databases) the price is the store's (tabest10).
QList<ProdutoVenda> ProdutosPorCodigoOuNome(const QString &txtDig, std::optional<int> lkLoja,
                                            QString *sqlLog = nullptr);
// The product search: active products whose upper-cased name contains the text (the text upper-cased
// and trimmed here; empty lists every active product), ordered by name. With a store, its price and
// stock.
QList<ProdutoVenda> PesquisaProdutos(const QString &texto, std::optional<int> lkLoja, QString *sqlLog = nullptr);
// Sale by value: every product (active or not) whose upper-cased code equals the upper-cased,
// trimmed code.
QList<ProdutoVenda> ProdutosPorCodigo(const QString &codigo, QString *sqlLog = nullptr);
// Name, sale price and cost of a product by key.
QList<ProdutoVenda> ProdutoPorControle(int controle, QString *sqlLog = nullptr);

// Payment methods (Controle, Recebimento): only cash (2) and card (5); or every method; or every
// method but cheque (Controle > 1).
QList<QSqlRecord> FormasPagamento(bool aceitaCheque, bool somenteCartaoDinheiro, QString *sqlLog = nullptr);

// A budget (tabest4) and its lines (tabest5), in key order.
std::optional<QSqlRecord> Orcamento(int numero, QString *sqlLog = nullptr);
QList<QSqlRecord> ItensOrcamento(int numero, QString *sqlLog = nullptr);

struct ClienteVenda {
    int controle = 0;
    QString nome;
    QString codigo;
    QString documento; // cgc as stored
};
// The client whose cgc equals the formatted CPF or CNPJ.
std::optional<ClienteVenda> ClientePorDocumento(const QString &documentoFormatado, QString *sqlLog = nullptr);
std::optional<ClienteVenda> ClientePorControle(int controle, QString *sqlLog = nullptr);
// TabCart key of a card brand (Cartao trimmed and upper-cased equal to the brand).
std::optional<int> CartaoPorNome(const QString &bandeira, QString *sqlLog = nullptr);

// One sale to record.
struct ItemVendaGravar {
    int lkEst1 = 0;
    QString produto;
    double quantidade = 0;
    Currency valorUnitario;
    Currency valorTotal;
    Currency valorOriginal;
    Currency custo;
};
struct CartaoVendaGravar {
    QString autorizacao;
    int lkCartao = 0;
    QString nome; // brand, written only when lkCartao is 0
    QString numeroCartao;
    QString validade;
    int parcelas = 1;
};
struct VendaGravar {
    QDate data;
    QTime hora;
    int lkReceb = 0;
    int lkUser = 0;
    int lkVendedor = 0; // written when above 0
    int lkCliente = 0;  // written when above 0
    std::optional<int> lkLoja;
    QString obs; // the card receipt, written when not empty
    Currency total;
    std::optional<CartaoVendaGravar> cartao;
    // Cash-register entry (cash account and register keys, both above 0), or none.
    std::optional<std::pair<int, int>> caixa;
    QList<ItemVendaGravar> itens;
};
struct VendaGravada {
    int pedido = 0;
    Currency somaItens; // sum of the written items' totals
    // Lines whose product was not found (skipped), by their product text.
    QStringList naoEncontrados;
};

// Records the sale in one transaction: header (its key read back as the order number, set as
// Pedido), card record, items with the stock decremented in SQL (tabest1, and tabest10 of the store),
// and the cash-register entry. Any failure rolls everything back and throws. `log` receives each
// statement's text as it runs.
VendaGravada GravaVenda(const VendaGravar &venda, const std::function<void(const QString &)> &log = {});
