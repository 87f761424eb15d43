/*
 * Builds the text lines of a card-payment receipt and prints them as a single page.
 * LinhasComprovante turns a TComprovanteCartao into ten lines in a fixed order. ImprimeComprovante
 * draws those lines from the top at one fixed line height, with the first line in a bold font two
 * points larger. Empty lines only move the next line down. When the caller passes no printer, the
 * default printer is opened in high resolution and is owned only for the length of the call.
 */
#include "pos/uComprovanteCartao.h"

#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace pos
{

QStringList LinhasComprovante(const TComprovanteCartao &c)
{
    // Debit is checked before installments. For example, parcelas 3 gives "CRÉDITO 3 PARCELAS",
    // while parcelas 1 or lower gives "CRÉDITO A VISTA".
    QString tipo;
    if (c.debito)
        tipo = QStringLiteral("DÉBITO");
    else if (c.parcelas > 1)
        tipo = QStringLiteral("CRÉDITO ") + QString::number(c.parcelas) + QStringLiteral(" PARCELAS");
    else
        tipo = QStringLiteral("CRÉDITO A VISTA");
    QString total;
    // The "TOTAL: " prefix is added only for installment sales; otherwise the line holds just the
    // amount.
    if (c.parcelas > 1)
        total = QStringLiteral("TOTAL: ");
    total += FormataMoeda(c.total);
    // The format has 19 characters, and left(16) drops the seconds, which leaves "dd/MM/yyyy
    // HH:mm".
    return {QStringLiteral("Comprovante de pagamento"),
            QString(),
            c.dataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).left(16),
            QString(),
            c.razaoSocial,
            QStringLiteral("CNPJ: ") + FormataCNPJ(c.cnpj),
            QString(),
            tipo + QStringLiteral(" - DOC=") + c.autorizacao,
            c.bandeira + QLatin1Char(' ') + c.numeroCartao,
            total};
}

void ImprimeComprovante(const TComprovanteCartao &c, int tamanhoFonte, QPrinter *impressora)
{
    // This object owns the default printer only when none was passed in, and it releases it on
    // return or on a throw.
    std::unique_ptr<QPrinter> padrao;
    if (!impressora) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw Excecao(QStringLiteral("Nenhuma impressora padrão foi definida."));
        padrao = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        impressora = padrao.get();
    }
    impressora->setDocName(QStringLiteral("Comprovante de pagamento ") + c.autorizacao);
    impressora->setFullPage(true);
    QPainter p;
    if (!p.begin(impressora))
        throw Excecao(QStringLiteral("Não foi possível iniciar a impressão em \"") + impressora->printerName() +
                      QLatin1Char('"'));
    const int dpi = impressora->resolution();
    // The top margin of 0.2 cm is converted to device dots. For example, at 1200 dpi, 0.2 / 2.54 ×
    // 1200 ≈ 94.5, and qRound gives 94.
    const int topo = qRound(0.2 / 2.54 * dpi);
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPointSize(tamanhoFonte);
    QFont titulo = fonte;
    titulo.setPointSize(tamanhoFonte + 2);
    titulo.setBold(true);
    p.setFont(fonte);
    // The height is measured from the body font on the printer device and is also used for the
    // larger title line.
    const int altura = QFontMetrics(fonte, impressora).height();
    int y = topo;
    const QStringList linhas = LinhasComprovante(c);
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        p.setFont(i == 0 ? titulo : fonte);
        if (!linhas[i].isEmpty())
            p.drawText(0, y + altura, linhas[i]);
        y += altura;
    }
    if (!p.end())
        throw Excecao(QStringLiteral("A impressão do comprovante falhou."));
}

} // namespace pos
