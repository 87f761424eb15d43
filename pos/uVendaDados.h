#pragma once
// The sale of the point of sale without its window: the line table, line entry by code, name, bar
// code or scale label, the line checks, totals, discount, sale by value, budgets, client, and
// Finalizar (payment, recording, card confirmation, cash-register entry, receipt, NF-e offer). The
// sale screen TfrmVenda only forwards keys and shows what this class keeps; tests drive it directly.
// Boxes go through the message helpers and input boxes through InputQuery; the dialogs and the card
// terminal are handed in (TInterfaceVenda).

#include "hostdb/TabelasVenda.h"
#include "platform/Currency.h"
#include "pos/MemDataset.h"
#include "pos/tef/VendaTEF.h"
#include "pos/uComprovanteCartao.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pos
{

// Grid columns (and the first fields of the line table).
enum ColunaVenda { colQuantidade = 0, colProduto = 1, colValorUnitario = 2, colValorTotal = 3 };

// Where the form puts the cursor after an action.
enum class FocoVenda { Nenhum, Quantidade, Produto, ValorUnitario, Pagamento, Finalizar };

// Host INI section "PV", read when a sale starts.
struct TConfigPV {
    int LeEtiBal = 0; // 0 no scale labels, 1 label holds the price, 2 the weight
    int EtiBalTamCod = 6;
    int EtiBalDecPeso = 2;
    bool ChkQuantidade = false;
};
TConfigPV LeConfigPV();

// What the sale needs of the logged user.
struct TOperadorVenda {
    int Nivel = 0;
    double DescMax = 0;
    bool PVAltPreco = false;
    int LkVend = 0;
    std::optional<int> LkLoja; // multi-store databases only
    static TOperadorVenda DoUsuarioLogado();
};

// A scale label: 13 characters, the first "2", the product code from position 2, five characters of
// amount or weight from position 8.
struct EtiquetaBalanca {
    QString codigo;
    QString valor; // the five characters
};
std::optional<EtiquetaBalanca> LeEtiquetaBalanca(const QString &texto, int tamanhoCodigo);
// Quantity of a price label: amount ("01234" = 12.34) ÷ unit price, rounded to 3 decimals (half to
// even). Nothing when the amount cannot be read or the price is not above 0.
std::optional<double> QuantidadeEtiquetaPreco(const QString &valor, double precoUnitario);
// Quantity of a weight label with `decimais` decimals ("01234", 2 -> 12.34).
std::optional<double> QuantidadeEtiquetaPeso(const QString &valor, int decimais);

// The card expiry as stored: MMYY -> MM/20YY, MMYYYY -> MM/YYYY, otherwise the first two characters +
// "/" + characters 3 to 6 trimmed.
QString ValidadeCartao(const QString &validade);
// The card key of a brand (upper-cased): VISA 1, MASTERCARD 2, AMEX/AMERICAN EXPRESS 4, another one
// from TabCart (looked up through `procura`), 0 when unknown or empty.
int ChaveBandeira(const QString &bandeira, const std::function<std::optional<int>(const QString &)> &procura);

// The dialogs and devices of Finalizar.
struct TInterfaceVenda {
    // TfrmCartaoSel: false when not confirmed.
    std::function<bool(int &parcelas, bool &debito)> cartao;
    // TfrmValorPago, preset to the total: false when not confirmed; `pago` is the amount paid.
    std::function<bool(Currency total, Currency &pago)> dinheiro;
    // Tela(1) / Tela(2): controls enabled or disabled.
    std::function<void(bool habilita)> tela;
    // Prints the card receipt (throws on failure).
    std::function<void(const TComprovanteCartao &)> imprimeComprovante;
    // Starts the issue of the order just recorded.
    std::function<void(int pedido)> emiteNFe;
    // The card terminal; an empty `venda` means no terminal in this build.
    TerminalCartao terminal;
    QWidget *janela = nullptr;
};

class TVendaDados
{
public:
    TVendaDados();

    MemDataset &linhas() { return m_linhas; }
    const MemDataset &linhas() const { return m_linhas; }

    // Starts a fresh sale (Inicializar): client and totals cleared, the PV settings read. The screen
    // then appends the first line.
    void Inicializar(const TConfigPV &config, const TOperadorVenda &operador);
    const TConfigPV &config() const { return m_config; }
    const TOperadorVenda &operador() const { return m_operador; }

    // A new line (quantity 1 with ChkQuantidade); false when the pending line is refused.
    bool NovaLinha();
    // The first cursor column of a new line.
    int ColunaInicial() const { return m_config.ChkQuantidade ? colProduto : colQuantidade; }
    // Stores the line being edited (the checks run) and recomputes the totals.
    bool GravaLinha();
    // Drops an empty line being inserted (before actions on all lines).
    void DescartaLinhaVazia();
    // Lines stored or holding something (the empty line being typed does not count).
    int QuantidadeLinhas() const;

    // Enter with a cell editor open on `coluna` holding `texto`. Returns where the cursor goes.
    FocoVenda EnterNaLinha(int coluna, const QString &texto);
    // Product search of line entry (TfrmPesquisaProduto): the chosen product or nothing.
    std::function<std::optional<ProdutoVenda>(const QString &texto)> pesquisaProduto;
    // Where the last refused line check wants the cursor.
    FocoVenda FocoPedido() const { return m_foco; }

    void AtualizaTotal();
    Currency Total() const { return m_total; }
    Currency DescontoTotal() const { return m_desconto; }

    // Sale by value (Ctrl+A).
    void VendaPorValor();
    // Discount: why it cannot be given (shown), or nothing when it can.
    bool PodeDarDesconto();
    // Applies a percent to every line's unit price; false when a line check stopped the pass.
    bool AplicaDesconto(double percentual);

    // Budget (Ctrl+L) and client (Ctrl+I). LerOrcamento returns where the cursor goes.
    FocoVenda LerOrcamento();
    void AtribuirCliente();
    int ClienteControle() const { return m_clienteControle; }
    QString ClienteDocumento() const { return m_clienteDocumento; }
    QString ClienteNome() const { return m_clienteNome; }

    // Finalizar with the chosen payment method (0: none). True when a sale was recorded.
    bool Finalizar(int formaPagamento, TInterfaceVenda &ui);
    // The order number of the last recorded sale.
    int UltimoPedido() const { return m_ultimoPedido; }

private:
    bool checaLinha();
    bool tomaProduto(const ProdutoVenda &p);
    void apagaLinhaRecusada();
    bool checaCusto(const QString &msgNivelBaixo, const QString &pergunta);

    MemDataset m_linhas;
    TConfigPV m_config;
    TOperadorVenda m_operador;
    Currency m_total;
    Currency m_desconto;
    int m_clienteControle = 0;
    QString m_clienteDocumento;
    QString m_clienteNome;
    int m_clienteOrcamento = 0;
    bool m_carregando = false;
    FocoVenda m_foco = FocoVenda::Nenhum;
    int m_ultimoPedido = 0;
};

} // namespace pos
