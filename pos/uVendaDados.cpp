/*
 * Sale-entry logic behind the sale screen. TVendaDados keeps the items in a MemDataset, checks
 * each line in checaLinha before it is posted, keeps the running total and discount, and turns
 * each Enter into the next FocoVenda for the screen. It also loads quotes, assigns a customer and
 * applies a discount to the whole sale. Finalizar takes the payment through callbacks in
 * TInterfaceVenda, writes the sale through GravaVenda, then confirms or undoes the card charge and
 * offers the receipt and the NF-e. Inicializar should run before each sale. Free functions read
 * scale labels, card expiry dates and card-brand keys.
 */
#include "pos/uVendaDados.h"

#include "app/uLogin.h"
#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Funcoes.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"
#include "pos/tef/ConfiguracaoTEF.h"

#include <QFile>

#include <cmath>

namespace pos
{
namespace
{

// Field names of m_linhas. The constructor lists them in the dataset's order. Later code reads the
// first four through the col… constants and the others through indiceCampo.
const std::string kQuantidade = "Quantidade";
const std::string kProduto = "Produto";
const std::string kValorUnitario = "ValorUnitario";
const std::string kValorTotal = "ValorTotal";
const std::string kLkEst1 = "LkEst1";
const std::string kCusto = "Custo";
const std::string kValorOriginal = "ValorOriginal";

// Converts a QString to the std::string that the dataset's text fields store.
std::string u8(const QString &s)
{
    return s.toStdString();
}
QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

void erro(const QString &texto)
{
    CaixaMensagem(texto, QStringLiteral("ERRO"), MB_ICONERROR, false);
}
void aviso(const QString &texto)
{
    CaixaMensagem(texto, QString(), -1, false);
}
// The question defaults to Yes only when simPadrao is true; otherwise No is the default button.
bool pergunta(const QString &texto, bool simPadrao)
{
    return CaixaMensagem(texto, QString(), MB_YESNO | MB_ICONQUESTION | (simPadrao ? 0 : MB_DEFBUTTON2), false) ==
           IDYES;
}

// Rounds to `casas` decimals with an exact half going to the even digit (the value's 15-digit form
// decides).
double arredondaPar(double v, int casas)
{
    // Example with casas 3: 2.0005 × 1000 comes out as 2000.4999…. Printed to 15 digits it becomes
    // "2000.5", which is an exact half, and nearbyint under the default rounding mode takes it to
    // the even 2000, so the result is 2.000.
    const double escala = std::pow(10.0, casas);
    const double e = QString::number(v * escala, 'g', 15).toDouble();
    return std::nearbyint(e) / escala;
}

} // namespace

TConfigPV LeConfigPV()
{
    TConfigPV c;
    // Without a host ini file, TConfigPV keeps its own default values.
    if (const TIniFile *ini = IniHost()) {
        // All four keys are read from section PV, with defaults 0, 6, 2 and false.
        c.LeEtiBal = ini->ReadInteger(QStringLiteral("PV"), QStringLiteral("LeEtiBal"), 0);
        c.EtiBalTamCod = ini->ReadInteger(QStringLiteral("PV"), QStringLiteral("EtiBalTamCod"), 6);
        c.EtiBalDecPeso = ini->ReadInteger(QStringLiteral("PV"), QStringLiteral("EtiBalDecPeso"), 2);
        c.ChkQuantidade = ini->ReadBool(QStringLiteral("PV"), QStringLiteral("ChkQuantidade"), false);
    }
    return c;
}

TOperadorVenda TOperadorVenda::DoUsuarioLogado()
{
    TOperadorVenda o;
    o.Nivel = UsuarioLogado.Nivel;
    o.DescMax = UsuarioLogado.DescMax;
    o.PVAltPreco = UsuarioLogado.PVAltPreco;
    o.LkVend = UsuarioLogado.LkVend;
    // The store key is copied only when MultiLoja is set; otherwise it keeps its default.
    if (MultiLoja)
        o.LkLoja = UsuarioLogado.LkLoja;
    return o;
}

std::optional<EtiquetaBalanca> LeEtiquetaBalanca(const QString &texto, int tamanhoCodigo)
{
    // A label is exactly 13 characters and starts with '2'. The code is taken from position 1 with
    // the configured length, and the value always from positions 7–11. For example,
    // "2001234005009" with length 6 gives code "001234" and value "00500".
    if (texto.size() != 13 || texto.at(0) != QLatin1Char('2'))
        return std::nullopt;
    return EtiquetaBalanca{texto.mid(1, tamanhoCodigo), texto.mid(7, 5)};
}

std::optional<double> QuantidadeEtiquetaPreco(const QString &valor, double precoUnitario)
{
    // The value has 5 characters: 3 for the whole part and 2 for the cents. The first character of
    // each part must be a digit, which rejects a sign or space there. For example, "01250" is
    // 12.50, and at a price of 5.00 the quantity is 2.5, rounded to 3 decimals with ties to even.
    if (valor.size() != 5 || !(precoUnitario > 0))
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int inteiro = valor.left(3).toInt(&ok1);
    const int centavos = valor.mid(3, 2).toInt(&ok2);
    if (!ok1 || !ok2 || !(valor.at(0).isDigit() && valor.at(3).isDigit()))
        return std::nullopt;
    const double montante = inteiro + centavos / 100.0;
    return arredondaPar(arredondaPar(montante / arredondaPar(precoUnitario, 3), 3), 3);
}

std::optional<double> QuantidadeEtiquetaPeso(const QString &valor, int decimais)
{
    // All 5 characters must be digits, and the last `decimais` of them are the fraction. For
    // example, "01234" with 2 gives 12 + 34 / 100 = 12.34. With 0 it gives 1234, and with 5 it
    // gives 0.01234.
    if (valor.size() != 5 || decimais < 0 || decimais > 5)
        return std::nullopt;
    for (const QChar c : valor)
        if (!c.isDigit())
            return std::nullopt;
    const QString inteiro = valor.left(5 - decimais);
    const QString fracao = valor.right(decimais);
    return (inteiro.isEmpty() ? 0.0 : inteiro.toDouble()) +
           (fracao.isEmpty() ? 0.0 : fracao.toDouble() / std::pow(10.0, decimais));
}

// Four characters MMYY become MM/20YY. Six characters MMYYYY become MM/YYYY. Any other length, or
// a year that is not a number, becomes the first two characters, a slash, and the next four
// characters trimmed.
QString ValidadeCartao(const QString &validade)
{
    bool ok = false;
    if (validade.size() == 4) {
        const int ano = validade.mid(2, 2).toInt(&ok);
        if (ok)
            return validade.left(2) + QLatin1Char('/') + QString::number(ano + 2000);
    } else if (validade.size() == 6) {
        validade.mid(2, 4).toInt(&ok);
        if (ok)
            return validade.left(2) + QLatin1Char('/') + validade.mid(2, 4);
    }
    return validade.left(2) + QLatin1Char('/') + validade.mid(2, 4).trimmed();
}

int ChaveBandeira(const QString &bandeira, const std::function<std::optional<int>(const QString &)> &procura)
{
    // Three brand names get fixed keys without any lookup. Any other non-empty name is looked up
    // through procura, and a name not found gives 0. An empty name or a missing procura also gives
    // 0.
    if (bandeira == QLatin1String("VISA"))
        return 1;
    if (bandeira == QLatin1String("MASTERCARD"))
        return 2;
    if (bandeira == QLatin1String("AMEX") || bandeira == QLatin1String("AMERICAN EXPRESS"))
        return 4;
    if (bandeira.isEmpty() || !procura)
        return 0;
    return procura(bandeira).value_or(0);
}

TVendaDados::TVendaDados()
    : m_linhas({{kQuantidade, TipoCampo::Real},
                {kProduto, TipoCampo::Texto, 50},
                {kValorUnitario, TipoCampo::Moeda},
                {kValorTotal, TipoCampo::Moeda},
                {kLkEst1, TipoCampo::Inteiro},
                {kCusto, TipoCampo::Moeda},
                {kValorOriginal, TipoCampo::Moeda}})
{
    // Whenever the quantity or the unit price changes, the line total is recomputed and rounded to
    // 2 decimals, for example 3 × 1.99 = 5.97. Setting the total directly does not change the unit
    // price.
    m_linhas.aoMudarCampo = [](MemDataset &d, int campo) {
        if (campo == colQuantidade || campo == colValorUnitario)
            d.define(kValorTotal, ArredondaValor(2, d.real(kValorUnitario) * d.real(kQuantidade)));
    };
    // Every post passes through checaLinha, and a false result refuses the post.
    m_linhas.antesDeGravar = [this](MemDataset &) { return checaLinha(); };
}

// Only the sale's state is reset here. m_linhas is not touched, so Finalizar clears the lines.
void TVendaDados::Inicializar(const TConfigPV &config, const TOperadorVenda &operador)
{
    m_config = config;
    m_operador = operador;
    m_clienteControle = 0;
    m_clienteDocumento.clear();
    m_clienteNome.clear();
    m_clienteOrcamento = 0;
    m_carregando = false;
    m_total = Currency();
    m_desconto = Currency();
    m_foco = FocoVenda::Nenhum;
}

int TVendaDados::QuantidadeLinhas() const
{
    int n = m_linhas.quantidade();
    // A freshly appended blank line, with no product key, no name and no price, is not counted.
    // For example, 3 rows whose last one is such an insert count as 2.
    if (m_linhas.estado() == EstadoDataset::Insert && m_linhas.inteiro(kLkEst1) == 0 &&
        m_linhas.texto(kProduto).empty() && !(m_linhas.real(kValorUnitario) > 0))
        --n;
    return n;
}

bool TVendaDados::NovaLinha()
{
    if (!m_linhas.append())
        return false;
    // With ChkQuantidade set, a new line starts at quantity 1, so entry goes straight to the
    // product.
    if (m_config.ChkQuantidade)
        m_linhas.define(kQuantidade, 1.0);
    return true;
}

void TVendaDados::DescartaLinhaVazia()
{
    // Only a line still being inserted with neither a key nor a name is dropped. A line with a
    // name typed but no product linked is kept.
    if (m_linhas.estado() == EstadoDataset::Insert && m_linhas.inteiro(kLkEst1) == 0 &&
        m_linhas.texto(kProduto).empty())
        m_linhas.cancel();
}

bool TVendaDados::GravaLinha()
{
    const bool ok = m_linhas.post();
    // The total is refreshed even when the post is refused, because checaLinha may have cancelled
    // or deleted lines.
    AtualizaTotal();
    return ok;
}

void TVendaDados::AtualizaTotal()
{
    Currency total, desconto;
    for (int i = 0; i < m_linhas.quantidade(); ++i) {
        const auto &l = m_linhas.linha(i);
        // The totals of all lines are added up. The discount counts only lines whose price was
        // lowered from the original, as (original − unit) × quantity; for example, 10 to 8 with
        // quantity 3 gives 6.
        total += Currency::fromDouble(ValorReal(l[colValorTotal]));
        const double original = ValorReal(l[size_t(m_linhas.indiceCampo(kValorOriginal))]);
        const double unitario = ValorReal(l[colValorUnitario]);
        if (original > 0 && original - unitario > 0)
            desconto += Currency::fromDouble(original - unitario) * ValorReal(l[colQuantidade]);
    }
    m_total = total;
    m_desconto = desconto;
}

bool TVendaDados::tomaProduto(const ProdutoVenda &p)
{
    m_linhas.define(kLkEst1, std::int64_t(p.controle));
    m_linhas.define(kProduto, u8(p.produto));
    m_linhas.define(kValorUnitario, p.precoVenda.toDouble());
    m_linhas.define(kCusto, p.precoCusto.toDouble());
    // The original price starts equal to the sale price, so any later reduction shows up as a
    // discount in AtualizaTotal.
    m_linhas.define(kValorOriginal, p.precoVenda.toDouble());
    return true;
}

FocoVenda TVendaDados::EnterNaLinha(int coluna, const QString &digitado)
{
    QString texto = digitado.trimmed();
    // With no current row, a line is started. The row is then put in edit mode so the define calls
    // below take effect.
    if (m_linhas.atual() < 0)
        NovaLinha();
    if (!m_linhas.editando())
        m_linhas.edit();

    if (coluna == colQuantidade) {
        // A readable quantity is stored and focus moves to the product. Text that cannot be read
        // keeps focus on the quantity.
        if (!texto.isEmpty()) {
            const std::optional<double> q = LeNumeroDigitado(texto);
            if (!q) {
                erro(QStringLiteral("Quantidade inválida."));
                return FocoVenda::Quantidade;
            }
            m_linhas.define(kQuantidade, *q);
            return FocoVenda::Produto;
        }
        // An empty quantity on a sale that already has items discards the blank line and moves to
        // payment. Otherwise the operator is asked for a quantity.
        if (QuantidadeLinhas() > 0 && m_linhas.quantidade() > 1) {
            DescartaLinhaVazia();
            return FocoVenda::Pagamento;
        }
        aviso(QStringLiteral("Digite a quantidade."));
        return FocoVenda::Quantidade;
    }

    if (coluna == colProduto) {
        // In ChkQuantidade mode, an empty product on a line with no product linked ends item
        // entry: the line is cancelled and focus moves to payment.
        if (m_config.ChkQuantidade && texto.isEmpty() && m_linhas.inteiro(kLkEst1) == 0) {
            m_linhas.cancel();
            return FocoVenda::Pagamento;
        }
        // Changed text unlinks the product, so a new lookup runs. The same text keeps the current
        // link.
        if (u8(texto) != m_linhas.texto(kProduto)) {
            m_linhas.define(kLkEst1, std::int64_t(0));
            m_linhas.define(kProduto, u8(texto));
        }
        bool tomado = false;
        // A lookup runs only when the quantity is positive and no product is linked yet.
        if (m_linhas.real(kQuantidade) > 0 && m_linhas.inteiro(kLkEst1) == 0) {
            // Text after the first "\r\r" is cut off, and the pair itself is kept.
            const qsizetype corte = texto.indexOf(QStringLiteral("\r\r"));
            if (corte >= 0)
                texto = texto.left(corte + 2);
            const std::optional<int> loja = m_operador.LkLoja;
            try {
                QString sql;
                QList<ProdutoVenda> achados = ProdutosPorCodigoOuNome(texto.toUpper(), loja, &sql);
                RegistraLog(sql);
                // A single match is taken. Zero or several matches fall through to the scale-label
                // reading, when it is enabled, and then to the search dialog.
                if (achados.size() == 1) {
                    tomado = tomaProduto(achados.first());
                } else if (m_config.LeEtiBal >= 1) {
                    if (const auto etiqueta = LeEtiquetaBalanca(texto, m_config.EtiBalTamCod)) {
                        achados = ProdutosPorCodigoOuNome(etiqueta->codigo.toUpper(), loja, &sql);
                        RegistraLog(sql);
                        if (achados.size() == 1) {
                            const ProdutoVenda &p = achados.first();
                            std::optional<double> q;
                            // LeEtiBal 1 reads the label value as a price amount. Any other
                            // setting of 1 or more reads it as a weight with EtiBalDecPeso
                            // decimals.
                            if (m_config.LeEtiBal == 1)
                                q = QuantidadeEtiquetaPreco(etiqueta->valor, p.precoVenda.toDouble());
                            else
                                q = QuantidadeEtiquetaPeso(etiqueta->valor, m_config.EtiBalDecPeso);
                            if (!q) {
                                erro(QStringLiteral("O software está configurado para ler etiquetas geradas por "
                                                    "balança, porém não foi possível obter o ") +
                                     (m_config.LeEtiBal == 1 ? QStringLiteral(" valor do produto da etiqueta.")
                                                             : QStringLiteral(" peso do produto da etiqueta.")));
                                return FocoVenda::Produto;
                            }
                            tomado = tomaProduto(p);
                            // The quantity from the label replaces whatever quantity was typed.
                            m_linhas.define(kQuantidade, *q);
                        }
                    }
                }
            } catch (const Excecao &e) {
                RegistraLog(TextoErro(e));
                erro(QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
                return FocoVenda::Produto;
            }
            // If nothing is taken yet, pesquisaProduto, when it is set, gets the typed text. If it
            // returns nothing, focus stays on the product.
            if (!tomado && !texto.isEmpty() && pesquisaProduto) {
                if (const auto p = pesquisaProduto(texto))
                    tomado = tomaProduto(*p);
            }
            if (!tomado)
                return FocoVenda::Produto;
        }
        // An operator who may change prices goes to the price column before the line is posted.
        if (m_operador.PVAltPreco)
            return FocoVenda::ValorUnitario;
        if (!GravaLinha())
            return m_foco == FocoVenda::Nenhum ? FocoVenda::Produto : m_foco;
        NovaLinha();
        return m_config.ChkQuantidade ? FocoVenda::Produto : FocoVenda::Quantidade;
    }

    // Price or total typed.
    if (!texto.isEmpty()) {
        // For the price or total columns, text that cannot be read is ignored and the stored value
        // stays. A total typed here sets only ValorTotal.
        if (const std::optional<double> v = LeNumeroDigitado(texto))
            m_linhas.define(coluna == colValorUnitario ? kValorUnitario : kValorTotal, *v);
    }
    if (!GravaLinha())
        return m_foco == FocoVenda::Nenhum ? FocoVenda::ValorUnitario : m_foco;
    NovaLinha();
    return m_config.ChkQuantidade ? FocoVenda::Produto : FocoVenda::Quantidade;
}

void TVendaDados::apagaLinhaRecusada()
{
    m_linhas.apaga();
    // The current line is deleted, and a new blank line is started unless the dataset is now
    // empty.
    if (!m_linhas.vazio())
        NovaLinha();
    AtualizaTotal();
}

bool TVendaDados::checaCusto(const QString &msgNivelBaixo, const QString &textoPergunta)
{
    const double custo = m_linhas.real(kCusto);
    // The check applies only when the cost is known and positive and the price is at or below it,
    // for example cost 10 and price 10.
    if (!(custo > 0 && custo >= m_linhas.real(kValorUnitario)))
        return true;
    // Operators below level 2 are simply refused. Others are asked, with No as the default.
    if (m_operador.Nivel < 2) {
        aviso(msgNivelBaixo);
        return false;
    }
    return pergunta(textoPergunta, false);
}

bool TVendaDados::checaLinha()
{
    // m_foco is cleared first, so a caller sees Nenhum unless one of the checks below sets it.
    m_foco = FocoVenda::Nenhum;
    // While a quote is loading, posts skip these checks; LerOrcamento runs its own checks instead.
    if (m_carregando)
        return true;
    const double quantidade = m_linhas.real(kQuantidade);
    // A blank line on a sale with other rows is cancelled and focus moves to payment. The post is
    // still refused, but the line is already gone.
    if (!(quantidade > 0) && m_linhas.inteiro(kLkEst1) == 0 && !(m_linhas.real(kValorUnitario) > 0) &&
        m_linhas.quantidade() > 1) {
        m_linhas.cancel();
        m_foco = FocoVenda::Pagamento;
        AtualizaTotal();
        return false;
    }
    if (!(quantidade > 0)) {
        aviso(QStringLiteral("A quantidade deve ser maior que zero."));
        m_foco = FocoVenda::Quantidade;
        return false;
    }
    if (m_linhas.texto(kProduto).empty()) {
        aviso(QStringLiteral("Digite o produto ou código para venda, ou então faça a leitura do código de barras."));
        m_foco = FocoVenda::Produto;
        return false;
    }
    if (m_linhas.inteiro(kLkEst1) == 0) {
        erro(QStringLiteral("Este produto não está cadastrado no estoque. Entre no software Orvo e faça o cadastro."));
        m_foco = FocoVenda::Produto;
        return false;
    }
    // A zero original price removes the line entirely instead of leaving it for correction.
    if (!(m_linhas.real(kValorOriginal) > 0)) {
        erro(QStringLiteral("Este produto está com o preço de venda zerado, portanto não pode ser vendido. Para vender "
                            "este produto, altere o preço de venda acessando a tela de cadastro de produtos do "
                            "software Orvo."));
        apagaLinhaRecusada();
        return false;
    }
    // A zero unit price sends an operator who may change prices back to fix it. For other
    // operators the line is deleted.
    if (!(m_linhas.real(kValorUnitario) > 0)) {
        if (m_operador.PVAltPreco) {
            erro(QStringLiteral("O valor unitário deve ser maior que zero."));
            m_foco = FocoVenda::ValorUnitario;
            return false;
        }
        erro(QStringLiteral("Este produto está com o preço de venda zerado, portanto não pode ser vendido."));
        apagaLinhaRecusada();
        return false;
    }
    if (!checaCusto(QStringLiteral("Este produto não pode ser vendido por um preço inferior ao preço de custo."),
                    QStringLiteral("ATENÇÃO! Este produto está sendo vendido por um valor menor ou igual ao preço de "
                                   "custo. Deseja continuar?"))) {
        apagaLinhaRecusada();
        return false;
    }
    const double original = m_linhas.real(kValorOriginal);
    const double unitario = m_linhas.real(kValorUnitario);
    // Per-line discount limit. For example, original 100, unit 85 and DescMax 10 give 15%, which
    // is above 10, so the price goes back to 100 and focus moves to the price.
    if (m_operador.DescMax > 0 && original > unitario) {
        const double percentual = (original - unitario) / original * 100;
        if (percentual > m_operador.DescMax) {
            erro(QStringLiteral("O desconto máximo permitido foi ultrapassado."));
            m_linhas.define(kValorUnitario, original);
            m_foco = FocoVenda::ValorUnitario;
            return false;
        }
    }
    return true;
}

void TVendaDados::VendaPorValor()
{
    QString textoValor;
    if (!InputQuery(QStringLiteral("Venda por valor"), QStringLiteral("Informe o valor"), textoValor))
        return;
    double valor = 0;
    // Text that cannot be read shows "Valor inválido!". valor then stays 0, so the next message is
    // shown as well.
    if (const auto v = LeNumeroDigitado(textoValor.trimmed()))
        valor = *v;
    else
        aviso(QStringLiteral("Valor inválido!"));
    if (!(valor > 0)) {
        aviso(QStringLiteral("O valor deve ser maior ou igual a zero."));
        return;
    }
    QString codigo;
    if (!InputQuery(QStringLiteral("Venda por valor"), QStringLiteral("Informe o código do produto"), codigo))
        return;
    QList<ProdutoVenda> achados;
    try {
        QString sql;
        // The lookup is by code only, with no store filter, and exactly one match is required.
        achados = ProdutosPorCodigo(codigo, &sql);
        RegistraLog(sql);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        erro(QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
        return;
    }
    if (achados.isEmpty()) {
        aviso(QStringLiteral("Não foi encontrado nenhum produto com este código."));
        return;
    }
    if (achados.size() > 1) {
        aviso(QStringLiteral("Foram encontrados ") + QString::number(achados.size()) +
              QStringLiteral(" produtos com este código."));
        return;
    }
    const ProdutoVenda &p = achados.first();
    if (!(p.precoVenda > Currency())) {
        aviso(QStringLiteral("O produto \"") + p.produto + QStringLiteral("\" está sem preço de venda."));
        return;
    }
    if (!pergunta(QStringLiteral("Produto: ") + p.produto + QStringLiteral("\r\rConfirma?"), false))
        return;
    // A pending blank line is dropped first, and then a new line is appended for this product.
    DescartaLinhaVazia();
    if (!m_linhas.append())
        return;
    tomaProduto(p);
    // The quantity is the amount divided by the price, rounded to 2 decimals. The total is then
    // set to the exact amount, overwriting the recomputed one. For example, 10.00 at 3.00 per unit
    // gives quantity 3.33 and total 10.00, not 9.99.
    m_linhas.define(kQuantidade, ArredondaValor(2, valor / p.precoVenda.toDouble()));
    m_linhas.define(kValorTotal, valor);
    // The post runs checaLinha like any other line, so the line can still be refused.
    GravaLinha();
}

bool TVendaDados::PodeDarDesconto()
{
    // The totals are refreshed first. A sale that already has any discount is refused.
    AtualizaTotal();
    if (!m_operador.PVAltPreco) {
        erro(QStringLiteral("Você não pode dar desconto na venda."));
        return false;
    }
    if (!(m_total > Currency())) {
        erro(QStringLiteral(
            "Não é possível dar desconto pois não foi vendido nenhum produto com valor maior que zero."));
        return false;
    }
    if (m_desconto > Currency()) {
        erro(QStringLiteral("Não é possível dar desconto pois já foi dado desconto nesta venda."));
        return false;
    }
    return true;
}

bool TVendaDados::AplicaDesconto(double percentual)
{
    DescartaLinhaVazia();
    // A pending line is dropped or posted first, and a refused post stops the discount before any
    // price changes.
    if (m_linhas.editando() && !GravaLinha())
        return false;
    const int atual = m_linhas.atual();
    bool ok = true;
    for (int i = 0; i < m_linhas.quantidade() && ok; ++i) {
        if (!m_linhas.vaiPara(i))
            break;
        m_linhas.edit();
        const double unitario = m_linhas.real(kValorUnitario);
        // Each unit price drops by the percent, rounded by ArredondaMoeda, and the line total
        // follows through aoMudarCampo. For example, 10% off 19.90 gives 17.91. The loop stops at
        // the first refused post, which is cancelled, and earlier lines keep their discount.
        m_linhas.define(kValorUnitario, ArredondaMoeda(unitario - unitario * percentual / 100));
        ok = m_linhas.post();
        if (!ok && m_linhas.editando())
            m_linhas.cancel();
    }
    // The cursor goes back to the row that was current before the loop.
    if (atual >= 0 && atual < m_linhas.quantidade())
        m_linhas.vaiPara(atual);
    AtualizaTotal();
    return ok;
}

FocoVenda TVendaDados::LerOrcamento()
{
    QString resposta;
    if (!InputQuery(QStringLiteral("Ler orçamento"), QStringLiteral("Informe o número do orçamento"), resposta))
        return FocoVenda::Nenhum;
    // Only the digits are kept, so "Nº 123" gives 123. A number too large for int fails toInt and
    // is rejected.
    const QString digitos = SomenteNumeros(resposta);
    bool ok = false;
    const int numero = digitos.toInt(&ok);
    if (digitos.isEmpty() || !ok) {
        erro(QStringLiteral("Número de orçamento inválido."));
        return FocoVenda::Nenhum;
    }
    // The guard clears m_carregando on every exit from here on, including early returns and
    // exceptions.
    struct Carregando {
        bool &f;
        explicit Carregando(bool &flag) : f(flag) {}
        ~Carregando() { f = false; }
    } guarda(m_carregando);
    int tomadas = 0;
    try {
        QString sql;
        const auto orcamento = Orcamento(numero, &sql);
        RegistraLog(sql);
        if (!orcamento) {
            aviso(QStringLiteral("Orçamento não localizado."));
            return FocoVenda::Nenhum;
        }
        const int lkCliente = CampoInteiro(orcamento->value(QStringLiteral("lkcliente")));
        // The customer is replaced only when one is found. m_clienteOrcamento records the quote's
        // customer key.
        if (lkCliente > 0) {
            if (const auto c = ClientePorControle(lkCliente, &sql)) {
                m_clienteControle = c->controle;
                m_clienteDocumento = c->documento.trimmed();
                m_clienteNome = c->nome.trimmed();
                m_clienteOrcamento = lkCliente;
            }
            RegistraLog(sql);
        }
        const QList<QSqlRecord> itens = ItensOrcamento(numero, &sql);
        RegistraLog(sql);
        DescartaLinhaVazia();
        // A pending line is resolved before the quote's items are appended.
        if (m_linhas.editando() && !GravaLinha())
            return FocoVenda::Nenhum;
        for (const QSqlRecord &r : itens) {
            const QString nome = CampoTexto(r.value(QStringLiteral("produto"))).trimmed();
            const double quantidade = CampoReal(r.value(QStringLiteral("quantidade")));
            const int lkProduto = CampoInteiro(r.value(QStringLiteral("lkproduto")));
            // Items with a quantity of 0 or below, with no product key, or without exactly one
            // product match are skipped, each with a message.
            if (!(quantidade > 0)) {
                erro(QStringLiteral("O produto \"") + nome +
                     QStringLiteral("\" não será incluído pois está com o campo \"Quantidade\" preenchido com um "
                                    "valor menor ou igual a zero."));
                continue;
            }
            if (lkProduto < 1) {
                aviso(QStringLiteral("O produto \"") + nome + QStringLiteral("\" não está cadastrado."));
                continue;
            }
            const QList<ProdutoVenda> p = ProdutoPorControle(lkProduto, &sql);
            RegistraLog(sql);
            if (p.size() != 1) {
                erro(QStringLiteral("ERRO: O produto \"") + nome +
                     QStringLiteral("\" não foi localizado no cadastro de produtos."));
                continue;
            }
            const Currency vlunit = CampoMoeda(r.value(QStringLiteral("vlunit")));
            const Currency vlunitorig = CampoMoeda(r.value(QStringLiteral("vlunitorig")));
            const Currency preco = p.first().precoVenda;
            Currency unitario;
            // The unit price is the quote's price if positive, otherwise the current sale price;
            // with neither, the item is skipped.
            if (vlunit > Currency())
                unitario = vlunit;
            else if (preco > Currency())
                unitario = preco;
            else {
                erro(QStringLiteral("O produto \"") + nome +
                     QStringLiteral("\" não será incluído pois está sem preço de venda."));
                continue;
            }
            // The original price is the quote's original, otherwise the current price, otherwise
            // the quote's unit price. For example, vlunitorig 0, preco 12 and vlunit 10 give
            // original 12, so a discount of 2 per unit is counted.
            const Currency original = vlunitorig > Currency() ? vlunitorig : preco > Currency() ? preco : vlunit;
            // While set, checaLinha accepts every post, so this loop applies its own cost and
            // discount checks.
            m_carregando = true;
            m_linhas.append();
            m_linhas.define(kProduto, u8(nome));
            m_linhas.define(kLkEst1, std::int64_t(lkProduto));
            m_linhas.define(kQuantidade, quantidade);
            m_linhas.define(kCusto, p.first().precoCusto.toDouble());
            m_linhas.define(kValorUnitario, unitario.toDouble());
            m_linhas.define(kValorOriginal, original.toDouble());
            // The quote's line total overrides the total recomputed when the quantity and price
            // were set above.
            m_linhas.define(kValorTotal, CampoMoeda(r.value(QStringLiteral("total"))).toDouble());
            if (!checaCusto(QStringLiteral("O produto \"") + nome +
                                QStringLiteral("\" não pode ser vendido por um preço inferior ao preço de custo."),
                            QStringLiteral("ATENÇÃO! O produto \"") + nome +
                                QStringLiteral("\" está sendo vendido por um valor menor ou igual ao preço de custo. "
                                               "Deseja continuar?"))) {
                // A line refused by the cost check is cancelled, and loading moves on to the next
                // item.
                m_linhas.cancel();
                continue;
            }
            if (m_operador.DescMax > 0 && original > unitario &&
                (original - unitario).toDouble() / original.toDouble() * 100 > m_operador.DescMax) {
                erro(QStringLiteral("O desconto máximo permitido foi ultrapassado na venda do produto \"") + nome +
                     QStringLiteral("\", o preço de venda foi ajustado."));
                m_linhas.define(kValorUnitario, original.toDouble()); // the line total follows
            }
            m_linhas.post();
            ++tomadas;
        }
    } catch (const Excecao &e) {
        // On a database error, only the line still being inserted is cancelled. Lines already
        // posted stay in the sale.
        if (m_linhas.estado() == EstadoDataset::Insert)
            m_linhas.cancel();
        RegistraLog(TextoErro(e));
        erro(QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
        AtualizaTotal();
        return FocoVenda::Nenhum;
    }
    AtualizaTotal();
    // If no item was loaded, the method returns Nenhum; otherwise focus moves to payment.
    if (tomadas == 0) {
        aviso(QStringLiteral("Este orçamento não contém produtos cadastrados."));
        return FocoVenda::Nenhum;
    }
    return FocoVenda::Pagamento;
}

void TVendaDados::AtribuirCliente()
{
    // The field starts from the current document. The loop asks again after "not found" or after
    // the operator refuses the customer shown.
    QString documento = m_clienteDocumento;
    for (;;) {
        if (!InputQuery(QStringLiteral("Localizar cliente"), QStringLiteral("Informe o nº do CPF ou CNPJ do cliente"),
                        documento))
            return;
        // An empty answer removes the customer from the sale.
        if (documento.trimmed().isEmpty()) {
            m_clienteControle = 0;
            m_clienteDocumento.clear();
            m_clienteNome.clear();
            return;
        }
        const QString digitos = SomenteNumeros(documento);
        QString formatado;
        // 11 digits are formatted as a CPF and 14 as a CNPJ before the lookup. Any other length
        // ends with an error and leaves the customer unchanged.
        if (digitos.size() == 11)
            formatado = FormataCPF(digitos);
        else if (digitos.size() == 14)
            formatado = FormataCNPJ(digitos);
        else {
            erro(QStringLiteral("CPF ou CNPJ inválido."));
            return;
        }
        std::optional<ClienteVenda> c;
        try {
            QString sql;
            c = ClientePorDocumento(formatado, &sql);
            RegistraLog(sql);
        } catch (const Excecao &e) {
            RegistraLog(TextoErro(e));
            erro(QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
            return;
        }
        if (!c) {
            aviso(QStringLiteral("Cliente não localizado."));
            continue;
        }
        if (CaixaMensagem(QStringLiteral("Cliente: ") + c->nome.trimmed() + QStringLiteral("\rCódigo: ") +
                              c->codigo.trimmed() + QStringLiteral("\r\rConfirma?"),
                          QStringLiteral("Cliente localizado"), MB_YESNO | MB_ICONQUESTION, false) == IDYES) {
            m_clienteControle = c->controle;
            m_clienteDocumento = formatado;
            m_clienteNome = c->nome.trimmed();
            return;
        }
        // A refused customer is cleared and the question is asked again.
        m_clienteControle = 0;
        m_clienteDocumento.clear();
        m_clienteNome.clear();
    }
}

bool TVendaDados::Finalizar(int formaPagamento, TInterfaceVenda &ui)
{
    // Turns the sale screen on or off through ui.tela; nothing happens when that callback is not
    // set.
    const auto tela = [&](bool habilita) {
        if (ui.tela)
            ui.tela(habilita);
    };
    AtualizaTotal();
    // The customer question is asked only when no customer is set yet. Cancelling it does not stop
    // the sale.
    if (m_clienteControle == 0)
        AtribuirCliente();
    if (formaPagamento <= 0) {
        aviso(QStringLiteral("Selecione a forma de pagamento."));
        m_foco = FocoVenda::Pagamento;
        return false;
    }
    DescartaLinhaVazia();
    if (m_linhas.editando() && !GravaLinha())
        return false;
    if (QuantidadeLinhas() == 0) {
        aviso(QStringLiteral("Não foram selecionados produtos para venda."));
        return false;
    }
    // The total is captured after the pending line has been resolved, and the same value is used
    // for payment, saving and the receipt.
    const Currency total = m_total;

    // Card data of an approved payment.
    QString autorizacao, comprovante, bandeira, numeroCartao, validade;
    int parcelas = 1;
    bool debito = false;
    // The card path runs only for form 5 with a capture point configured. Otherwise form 5 goes on
    // without any card data.
    if (formaPagamento == 5 && !ConfiguracoesEstacao.TEFPontoCaptura.trimmed().isEmpty()) {
        tela(false);
        if (!ui.cartao || !ui.cartao(parcelas, debito)) {
            aviso(QStringLiteral("Pagamento no cartão interrompido."));
            tela(true);
            return false;
        }
        if (!ui.terminal.venda) {
            RegistraLog(QStringLiteral("Tela indisponível nesta versão: TEF"));
            ExibeMensagem(2, QString(), QStringLiteral("Esta opção não está disponível nesta versão do programa."));
            tela(true);
            return false;
        }
        RegistraLog(QStringLiteral("Iniciando TEF"));
        PedidoTEF pedido;
        pedido.parcelas = parcelas;
        pedido.debito = debito;
        pedido.pontoCaptura = ConfiguracoesEstacao.TEFPontoCaptura;
        pedido.cnpjEmitente = DadosEmitente.CNPJ;
        pedido.valor = total.toDouble();
        // The terminal's reply is read by position: 0 is the authorization, 1 the receipt text, 2
        // the brand, 3 the card number, 4 the expiry and 5 a flag. Missing lines read as empty.
        const QStringList r = ui.terminal.venda(pedido, ui.janela);
        RegistraLog(QStringLiteral("Finalizou TEF"));
        const auto linha = [&](int i) { return i < r.size() ? r.at(i).trimmed() : QString(); };
        autorizacao = linha(0);
        comprovante = linha(1);
        bandeira = linha(2).toUpper();
        numeroCartao = linha(3);
        validade = ValidadeCartao(linha(4));
        // An empty authorization means the payment was not approved. A flag of "1" also deletes
        // the acquirer file named in the TEF configuration.
        if (autorizacao.isEmpty()) {
            tela(true);
            if (linha(5) == QLatin1String("1")) {
                aviso(
                    QStringLiteral("Entre em contato com a empresa Pay&Go para verificar as adquirentes disponíveis."));
                QFile::remove(tef::LeConfiguracaoTEF().arquivoAdquirente());
            } else {
                aviso(QStringLiteral("O pagamento no cartão de crédito não foi aprovado."));
            }
            return false;
        }
    } else if (formaPagamento == 2) {
        Currency pago = total;
        // For form 2, the cash callback must succeed and report an amount paid of at least the
        // total.
        if (!ui.dinheiro || !ui.dinheiro(total, pago) || pago < total)
            return false;
    }

    // Cash-register entry: both keys must be whole numbers above 0.
    std::optional<std::pair<int, int>> caixa;
    if (ConfiguracoesEstacao.VendaLancarNoCaixa && formaPagamento == 2) {
        bool ok2 = false, ok3 = false;
        const int cx2 = ConfiguracoesEstacao.VendaCx2.trimmed().toInt(&ok2);
        const int cx3 = ConfiguracoesEstacao.VendaCx3.trimmed().toInt(&ok3);
        // Both keys must parse as numbers above 0. Values such as "0" or "abc" clear both
        // settings, and the sale is saved without the cash-register entry.
        if (ok2 && ok3 && cx2 > 0 && cx3 > 0) {
            caixa = std::make_pair(cx2, cx3);
        } else {
            ConfiguracoesEstacao.VendaCx2.clear();
            ConfiguracoesEstacao.VendaCx3.clear();
        }
    }

    tela(false);
    RegistraLog(QStringLiteral("Iniciando gravação da venda"));
    VendaGravar v;
    // The store's date and time (the emitter's), taken once.
    const QDateTime agora = AgoraDoEmitente();
    // The date and time are taken from the single reading above, so they always agree with each
    // other.
    v.data = agora.date();
    v.hora = agora.time();
    v.lkReceb = formaPagamento;
    v.lkUser = Sessao.LkUserSolicitante;
    if (ConfiguracoesEstacao.VendaAtribuiVendedor)
        v.lkVendedor = m_operador.LkVend;
    v.lkCliente = m_clienteControle;
    v.lkLoja = m_operador.LkLoja;
    v.obs = comprovante;
    v.total = total;
    v.caixa = caixa;
    if (!autorizacao.isEmpty()) {
        CartaoVendaGravar c;
        c.autorizacao = autorizacao;
        c.numeroCartao = numeroCartao;
        c.validade = validade;
        c.parcelas = parcelas;
        c.nome = bandeira;
        v.cartao = c;
    }
    // Lines are copied in dataset order. The first four fields are read through the col… constants
    // and the rest through indiceCampo.
    for (int i = 0; i < m_linhas.quantidade(); ++i) {
        const auto l = m_linhas.linha(i);
        ItemVendaGravar item;
        item.quantidade = ValorReal(l[colQuantidade]);
        item.produto = qs(ValorTexto(l[colProduto]));
        item.valorUnitario = Currency::fromDouble(ValorReal(l[colValorUnitario]));
        item.valorTotal = Currency::fromDouble(ValorReal(l[colValorTotal]));
        item.lkEst1 = int(ValorInteiro(l[size_t(m_linhas.indiceCampo(kLkEst1))]));
        item.custo = Currency::fromDouble(ValorReal(l[size_t(m_linhas.indiceCampo(kCusto))]));
        item.valorOriginal = Currency::fromDouble(ValorReal(l[size_t(m_linhas.indiceCampo(kValorOriginal))]));
        v.itens.append(item);
    }

    std::optional<VendaGravada> gravada;
    try {
        if (v.cartao) {
            QString sql;
            // The brand key is looked up only for card sales. It runs inside the try, so a failed
            // lookup is handled like a failed save.
            v.cartao->lkCartao = ChaveBandeira(bandeira, [&](const QString &b) {
                const auto k = CartaoPorNome(b, &sql);
                RegistraLog(sql);
                return k;
            });
        }
        // GravaVenda passes each SQL statement it runs to the log.
        gravada = GravaVenda(v, [](const QString &sql) { RegistraLog(sql); });
    } catch (const Excecao &e) {
        QString texto = QStringLiteral("Ocorreu um erro na gravação da venda: ") + e.mensagem();
        RegistraLog(TextoErro(e, QStringLiteral("TfrmVenda.Finalizar")));
        if (!autorizacao.isEmpty()) {
            // The card was approved but no sale exists: the payment is undone, never left charged.
            const bool desfeito = ui.terminal.desfaz && ui.terminal.desfaz();
            const QString cartao =
                desfeito ? QStringLiteral("\r\rO pagamento no cartão (autorização ") + autorizacao +
                               QStringLiteral(") foi desfeito.")
                         : QStringLiteral("\r\rNÃO foi possível desfazer o pagamento no cartão (autorização ") +
                               autorizacao + QStringLiteral("): estorne-o pelo terminal.");
            texto += cartao;
        }
        RegistraLog(texto);
        erro(texto);
    }

    if (gravada) {
        m_ultimoPedido = gravada->pedido;
        if (!autorizacao.isEmpty()) {
            // The card charge is confirmed only after the sale is written. A failed confirmation
            // is only reported, and the sale stays saved.
            const bool confirmado = ui.terminal.confirma && ui.terminal.confirma();
            if (!confirmado) {
                const QString texto = QStringLiteral("A venda ") + QString::number(gravada->pedido) +
                                      QStringLiteral(" foi gravada, mas não foi possível confirmar o pagamento no "
                                                     "cartão (autorização ") +
                                      autorizacao + QStringLiteral(").");
                RegistraLog(texto);
                erro(texto);
            }
        }
        for (const QString &p : gravada->naoEncontrados) {
            const QString texto = QStringLiteral("ERRO! Não foi localizado o cadastro do produto \"") + p +
                                  QStringLiteral("\" no banco de dados, este produto pode ter sido apagado ou existe "
                                                 "um erro no banco de dados.");
            RegistraLog(texto);
            erro(texto);
        }
        // The sum of the items returned by the save is checked against the total captured earlier.
        // A mismatch is only reported.
        if (gravada->somaItens != total) {
            const QString texto = QStringLiteral("ERRO: O valor total da venda não está igual a soma dos produtos.");
            RegistraLog(texto);
            erro(texto);
        }
        RegistraLog(QStringLiteral("Venda concluída, pedido ") + QString::number(gravada->pedido));

        // Printing is offered only when the terminal returned receipt text. A print error is
        // reported, and the sale stands.
        if (!comprovante.isEmpty() &&
            CaixaMensagem(QStringLiteral("Deseja imprimir o comprovante de pagamento no cartão?"),
                          QStringLiteral("TEF"), MB_YESNO | MB_ICONQUESTION, false) == IDYES) {
            TComprovanteCartao c;
            c.autorizacao = autorizacao;
            c.bandeira = bandeira;
            c.numeroCartao = numeroCartao;
            c.parcelas = parcelas;
            c.debito = debito;
            c.total = total;
            // The receipt time is read again here, so it can differ from the sale's saved date and
            // time.
            c.dataHora = AgoraDoEmitente();
            c.razaoSocial = DadosEmitente.RazaoSocial;
            c.cnpj = DadosEmitente.CNPJ;
            try {
                if (ui.imprimeComprovante)
                    ui.imprimeComprovante(c);
            } catch (const Excecao &e) {
                const QString texto =
                    QStringLiteral("Ocorreu um erro ao imprimir o comprovante de pagamento do TEF: ") +
                    e.mensagem().trimmed();
                RegistraLog(texto);
                erro(texto);
            }
        }
    }

    tela(true);
    // The lines are cleared whether or not the sale was saved.
    m_linhas.limpa();
    const bool emite =
        gravada && CaixaMensagem(QStringLiteral("Venda concluída. Nº do pedido: ") + QString::number(gravada->pedido) +
                                     QStringLiteral("\rDeseja emitir a NF-e agora?"),
                                 QString(), MB_YESNO | MB_ICONQUESTION, false) == IDYES;
    if (emite && ui.emiteNFe)
        ui.emiteNFe(gravada->pedido);
    // Returns true exactly when the sale was written. Failures to confirm the card or to print do
    // not change the result.
    return gravada.has_value();
}

} // namespace pos
