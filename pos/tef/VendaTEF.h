#pragma once
// Card payment through the payment-terminal library, loaded at run time from the folder the run
// configuration names. This is the only entry the sale screen uses.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace pos
{

// What a card sale hands to the terminal.
struct PedidoTEF {
    int parcelas = 1;
    bool debito = false;
    QString pontoCaptura; // config [TEF] PontoCaptura
    QString cnpjEmitente;
    double valor = 0; // sale total, in reais
};

// The six result lines: 0 the authorisation reference (empty unless authorised), 1 the cardholder
// receipt, 2 the brand, 3 the card number, 4 the expiry, 5 "1" when the acquirer is not supported.
//
// An authorised transaction is left unconfirmed: the sale is recorded first, then ConfirmaTEF()
// confirms the card; when the recording fails DesfazTEF() sends the library's undo status, so a card
// is never left charged without a sale.
QStringList VendaTEF(const PedidoTEF &pedido, QWidget *pai);
bool ConfirmaTEF();
bool DesfazTEF();

// The terminal as the sale screen sees it; tests may put another in its place.
struct TerminalCartao {
    std::function<QStringList(const PedidoTEF &, QWidget *)> venda;
    std::function<bool()> confirma;
    std::function<bool()> desfaz;
};
TerminalCartao TerminalPGWeb(); // the three calls above

} // namespace pos
