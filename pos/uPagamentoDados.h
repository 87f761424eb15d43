#pragma once
// The decisions of the payment dialogs without their windows: change and confirmation of a cash
// payment, the discount percent of the discount dialog.

#include "platform/Currency.h"

#include <QString>

#include <optional>

namespace pos
{

// Shared values of a sale's payment.
struct TValoresVenda {
    Currency total;
    Currency pago;
    Currency troco;
    bool dinheiroConfirmado = false;
    double percentualDesconto = 0;
};
extern TValoresVenda ValoresVenda;

// Change of a cash payment: paid − total when paid > total, else 0.
Currency CalculaTroco(Currency total, Currency pago);

// "&Concluir" of the cash dialog for the text typed: the error to show, whether the operator must
// be asked about a change above R$ 100,00, or confirmed.
enum class DecisaoPagamento { Erro, PerguntaTroco, Confirma };
struct AvaliacaoPagamento {
    DecisaoPagamento decisao = DecisaoPagamento::Erro;
    Currency pago;
    Currency troco;
    QString mensagem;
};
AvaliacaoPagamento AvaliaPagamento(Currency total, const QString &textoPago);

// "&Aplicar" of the discount dialog: type 0 percent, 1 amount off, 2 target total. The percent, or
// nothing with the error text in *mensagem.
std::optional<double> CalculaDesconto(int tipo, const QString &texto, Currency total, double descontoMaximo,
                                      QString *mensagem);

} // namespace pos
