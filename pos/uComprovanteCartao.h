#pragma once
// The card-payment receipt of a sale: its lines, and one page printed on the default printer.

#include "platform/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QPrinter;

namespace pos
{

struct TComprovanteCartao {
    QString autorizacao;
    QString bandeira;
    QString numeroCartao;
    int parcelas = 1;
    bool debito = false;
    Currency total;
    QDateTime dataHora;
    QString razaoSocial;
    QString cnpj; // digits or formatted
};

// The receipt's lines, in order (the first is the bold title; blank lines mark the spacing).
QStringList LinhasComprovante(const TComprovanteCartao &c);
// Prints the receipt on the printer (the system's default when null) with the font size; throws
// Excecao on failure.
void ImprimeComprovante(const TComprovanteCartao &c, int tamanhoFonte, QPrinter *impressora = nullptr);

} // namespace pos
