/*
 * Text helpers built on scans of one character at a time. RemoveAcentos swaps letters through two
 * parallel lookup strings, SomenteNumeros filters digits, and the CNPJ and CPF formats fill masks
 * where each "9" takes the next digit. The helpers keep no state beyond constant tables.
 */
#include "platform/Texto.h"

namespace
{
// Both strings hold 46 characters in matching order, so an index into one gives the plain letter
// in the other.
const QString kComAcento = QStringLiteral("áàâäãéèêëíìîïóòôöõúùûüçÁÀÂÄÃÉÈÊËÍÌÎÏÓÒÔÖÕÚÙÛÜÇ");
const QString kSemAcento = QStringLiteral("aaaaaeeeeiiiiooooouuuucAAAAAEEEEIIIIOOOOOUUUUC");

// Stops at the mask position where the digits run out and appends any leftover digits. "1234" in
// "999.999" gives "123.4", and a ninth digit in an eight-digit mask is kept at the end.
QString aplicaMascara(const QString &digitos, const QString &mascara)
{
    QString saida;
    qsizetype k = 0;
    for (const QChar m : mascara) {
        if (k >= digitos.size())
            break;
        if (m == QLatin1Char('9'))
            saida += digitos.at(k++);
        else
            saida += m;
    }
    return saida + digitos.mid(k);
}

bool ehDigito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

QString RemoveAcentos(const QString &texto)
{
    QString saida = texto;
    for (qsizetype i = 0; i < saida.size(); ++i) {
        const qsizetype p = kComAcento.indexOf(saida.at(i));
        if (p >= 0)
            saida[i] = kSemAcento.at(p);
    }
    return saida;
}

QString SomenteNumeros(const QString &texto)
{
    QString saida;
    for (const QChar c : texto)
        if (ehDigito(c))
            saida += c;
    return saida;
}

QString RemovePontuacao(const QString &texto)
{
    static const QString kRemover = QStringLiteral(" /\\.;:,-");
    QString saida;
    for (const QChar c : texto)
        if (!kRemover.contains(c))
            saida += c;
    return saida.isEmpty() ? QStringLiteral(" ") : saida;
}

QString FormataCNPJ(const QString &texto)
{
    return aplicaMascara(SomenteNumeros(texto), QStringLiteral("99.999.999/9999-99"));
}

QString FormataCPF(const QString &texto)
{
    return aplicaMascara(SomenteNumeros(texto), QStringLiteral("999.999.999-99"));
}

QString CompletaZeros(qint64 numero, int largura)
{
    // Negating in unsigned arithmetic gives the magnitude even for the smallest qint64. A number
    // wider than the width is never cut.
    const QString digitos = numero < 0 ? QString::number(quint64(0) - quint64(numero)) : QString::number(numero);
    return digitos.rightJustified(largura, QLatin1Char('0'));
}

QString Direita(const QString &texto, int n)
{
    if (n <= 0)
        return QString();
    return texto.right(n);
}

QString LimpaTelefone(const QString &telefone)
{
    QString s = telefone.trimmed();
    for (QChar &c : s)
        if (!ehDigito(c))
            c = QLatin1Char(' ');
    s = s.trimmed();
    // Non-digits become blanks, and leading zeros go after trimming. In "(011) 3333-4444 ramal 21"
    // the blanks up to position 9 are then removed, giving "1133334444", and the cut at the next
    // blank drops " ramal 21".
    while (s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    if (s.size() > 11 && s.contains(QLatin1Char(' '))) {
        qsizetype p;
        while ((p = s.indexOf(QLatin1Char(' '))) >= 0 && p + 1 <= 9)
            s.remove(p, 1);
        p = s.indexOf(QLatin1Char(' '));
        if (p >= 0)
            s = s.left(p);
    }
    return SomenteNumeros(s);
}

QString QuotedStr(const QString &texto)
{
    QString t = texto;
    // Each single quote is doubled before the text is wrapped, so "it's" becomes 'it''s'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}
