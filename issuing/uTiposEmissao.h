#pragma once
// The records of one issue: the header confirmed in step 1 (identification, recipient, transport and
// what step 1 keeps besides), the item table computed from the item grid of step 2, and the note's
// totals, gathered in the record of the issue in progress (EmissaoAtual), which is cleared when step 2
// closes.

#include "engine/model/Conversao.h"
#include "platform/Currency.h"

#include <QDateTime>
#include <QString>

#include <vector>

// Kind of the document a note refers to.
enum TDFeTipo { DFeECF, DFeCFe, DFeNFe, DFeNFCe, DFeNenhum };

struct TIdentificacaoNFE {
    int SerieNF = -1;
    int NumeroNF = -1;
    QDateTime DataHoraEmissao;
    QDateTime DataHoraSaida;
    int CodigoUF = -1;
    int CodMunicipio = -1;
    QString NaturezaOP;
    int TipoPagamento = 0; // 0 cash, 1 term, 2 other
    int TipoNF = 1;        // 1 outgoing
    int TipoAmbienteNFe = taHomologacao;
    QString VersaoSoftEmitente;
    QString DadosAdicionais;
    int IdDest = 0;
    QString DFeRef;
    TDFeTipo DFeTipo = DFeNenhum;
    int cNF = 0;
};

// Room for the customer's phone: the width of TabCli.telefone. The note's own field (fone) takes at most
// 14 digits of it, and only the note is cut: the customer's record keeps the whole number.
inline constexpr int kTamanhoTelefoneCliente = 20;

struct TDadosDestinatario {
    QString CNPJ;
    QString IE;
    QString Nome;
    QString Telefone; // as typed on step 1, whole (the note's fone is cut when the note is built)
    int CEP = 0;
    QString Logradouro;
    QString Numero;
    QString Complemento;
    QString Bairro;
    int CodMunicipio = 0;
    QString Municipio;
    QString UF;
    QString Email;
    int LkCli = 0; // 0 when the order has no customer
    QString Nascimento;
};

struct TDadosTransporte {
    QString modFrete; // NF-e code: "0" emitter, "1" recipient, "2" third parties, "9" no freight
    QString CNPJCPF;
    QString Nome;
    QString IE;
    QString Ender;
    QString Mun;
    QString UF;
    QString placa;
    QString UFVeic;
    QString RNTC;
    int Volumes = 0;
    double pesoLiquido = 0;
    double pesoBruto = 0;
    QString esp;
    QString marca;
    QString nVol;
};

// What step 1 keeps besides the three records: the order, its freight and payment method, the moment
// the screen was shown, and the choices the later steps read.
struct TDadosEtapa1 {
    int ControleEst3a = 0;
    Currency FretePedido;      // the order's freight as read
    double FreteInformado = 0; // the freight entered
    int LkReceb = 0;           // TabEst3a.LkReceb
    QDateTime MomentoExibicao;
    QString CFOP;                  // the CFOP chosen for the note (items start with it)
    QString IESubstituto;          // IE of the tax substitute (emitter's IEST)
    bool Contingencia = false;     // "Emitir em ambiente de contingência (SVC)"
    bool Combustivel = false;      // "NFe com combustíveis"
    bool AtualizarCliente = false; // "Atualizar dados do cliente" shown and ticked
    int NivelUsuario = 0;          // access level of the logged-in user (tabuser.Nivel)
};

// One item of the note as computed from the item grid.
struct TDadosProduto {
    int nItem = 0;
    QString CodProduto;
    QString EAN;
    QString EANTributavel;
    QString DesProduto;
    QString NCM;
    QString CFOP;
    QString CEST;
    Currency AliICMS;
    Currency ValorICMS;
    Currency ValorBCICMS;
    QString UnidadeComercializada;
    double QuantidadeComercializada = 0;
    double ValorUnidadeComercializada = 0;
    Currency ValorProduto;     // net (TotVenda)
    Currency ValorProdutoOrig; // gross (Total)
    QString UnidadeTributavel;
    double QuantidadeTributavel = 0;
    double ValorUnitarioTributavel = 0;
    Currency ValorOutros;
    Currency ValorFrete;
    Currency ValorSeguro;
    Currency ValorDesconto;
    QString InfoAdicionalProduto;
    TOrigemMercadoria OrigemProduto = oeNacional;
    TCSTIcms CST = cstVazio;
    TCSOSNIcms CSOSN = csosnVazio;
    qint64 CodProdutoANP = 0;
};

// The item table: numbered from 1, at most 990 items (the NF-e layout's limit).
class TTabelaProdutos
{
public:
    static constexpr int kMaximoItens = 990;

    // The text shown when an order has more items than one note takes.
    static QString MensagemExcesso(int quantidade);

    int Count() const { return int(m_itens.size()); }
    bool Vazia() const { return m_itens.empty(); }
    // Item n (1-based).
    TDadosProduto &Item(int n) { return m_itens.at(size_t(n - 1)); }
    const TDadosProduto &Item(int n) const { return m_itens.at(size_t(n - 1)); }
    TDadosProduto &Ultimo() { return m_itens.back(); }

    // Appends an item numbered Count() + 1. False (nothing added) when the table is full.
    bool Adiciona(const TDadosProduto &item);
    void Limpa() { m_itens.clear(); }

    auto begin() { return m_itens.begin(); }
    auto end() { return m_itens.end(); }
    auto begin() const { return m_itens.begin(); }
    auto end() const { return m_itens.end(); }

private:
    std::vector<TDadosProduto> m_itens;
};

// Totals of the note, computed with the items.
struct TTotaisNota {
    Currency TotalProdutos; // gross values (vProd)
    Currency TotalLiquido;  // net values plus other expenses (vNF before freight)
    Currency TotalICMS;
    Currency TotalBCICMS;
    Currency TotalDesconto;
    double TributosAproximados = 0;     // approximate tax (IBPT)
    double BaseTributosAproximados = 0; // the net values it was computed on
};

// The issue in progress, one record for the process: the header confirmed in step 1, the items and
// totals of step 2, and what the companion services are sent afterwards.
struct TEmissaoAtual {
    TIdentificacaoNFE IdentificacaoNFE;
    TDadosDestinatario DadosDestinatario;
    TDadosTransporte DadosTransporte;
    TDadosEtapa1 DadosEtapa1;
    TTabelaProdutos TabelaProdutos;
    TTotaisNota TotaisNota;
    // The other expenses ("outras despesas acessórias") entered in step 2.
    Currency OutrasDespesas;
    // The product list for the companion product service, built by the item checks of step 2.
    QString ListaProdutosGTIN;
};
extern TEmissaoAtual EmissaoAtual;

// Forgets the whole issue, the contingency flag included, as at process start.
void ReiniciaEmissao();
// Resets the three step-1 records (identification numbers -1, no referenced document, outgoing,
// cash) and the kept values; `versao` is the program's version text.
void LimpaDados(const QString &versao);
// Clears what step 2 leaves: the item table, the totals, the freight, the other expenses and the
// product list.
void LimpaDadosEtapa2();
