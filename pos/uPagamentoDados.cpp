/*
 * Payment rules without any window, shared by the cash and discount dialogs. ValoresVenda is the
 * single instance those dialogs and their caller read and write, and the functions compute change,
 * judge a cash amount and turn a discount entry into a percent.
 */
#include "pos/uPagamentoDados.h"

#include "platform/Conversoes.h"

namespace pos
{

// There is a single instance for the whole program. The dialogs write into it, and the caller
// reads the results after exec.
TValoresVenda ValoresVenda;

Currency CalculaTroco(Currency total, Currency pago)
{
    return pago > total ? pago - total : Currency();
}

AvaliacaoPagamento AvaliaPagamento(Currency total, const QString &textoPago)
{
    AvaliacaoPagamento a;
    a.pago = Currency::fromDouble(LeNumeroDigitado(textoPago.trimmed()).value_or(0));
    a.troco = CalculaTroco(total, a.pago);
    // A short payment keeps the default decision, Erro. Text that cannot be read is taken as 0, so
    // it is below any positive total.
    if (a.pago < total) {
        a.mensagem = QStringLiteral("O valor pago não pode ser menor que valor da venda.");
        return a;
    }
    // The limit is strictly above 100, so change of exactly 100.00 is confirmed without a
    // question.
    if (a.troco > Currency::fromInt(100)) {
        a.decisao = DecisaoPagamento::PerguntaTroco;
        a.mensagem = QStringLiteral("O valor do troco está muito alto! Deseja continuar?");
        return a;
    }
    a.decisao = DecisaoPagamento::Confirma;
    return a;
}

std::optional<double> CalculaDesconto(int tipo, const QString &texto, Currency total, double descontoMaximo,
                                      QString *mensagem)
{
    const double valor = LeNumeroDigitado(texto.trimmed()).value_or(0);
    const auto falha = [&](const QString &m) {
        if (mensagem)
            *mensagem = m;
        return std::nullopt;
    };
    // Rejects zero, negative and unreadable values. Written as !(> 0), the test also catches NaN.
    if (!(valor > 0))
        return falha(tipo == 0 ? QStringLiteral("Percentual inválido!") : QStringLiteral("Valor inválido!"));
    double percentual = 0;
    const double t = total.toDouble();
    if (tipo == 0) {
        if (valor > 99.99)
            return falha(QStringLiteral("Percentual inválido!"));
        percentual = valor;
    } else if (tipo == 1) {
        if (!(t > valor))
            return falha(QStringLiteral("O valor do desconto não pode ser maior ou igual ao valor total da venda."));
        // For example, total 200 and 50 off give 50 / 200 × 100 = 25%.
        percentual = valor / t * 100;
    } else {
        if (!(t >= valor))
            return falha(QStringLiteral("O total digitado aqui deve ser menor do que o valor total da venda."));
        // A target equal to the total gives 0%. For example, total 200 and target 150 give (200 −
        // 150) / 200 × 100 = 25%.
        percentual = (t - valor) / t * 100;
    }
    // A maximum of 0 means there is no limit. Otherwise a percent above the maximum is refused.
    if (descontoMaximo > 0 && descontoMaximo < percentual)
        return falha(QStringLiteral("O desconto máximo permitido foi ultrapassado."));
    return percentual;
}

} // namespace pos
