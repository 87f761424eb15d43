/*
 * Implements the printout formatters by handing number masks to FormatFloat and model date-times
 * to dfe::ParaQDateTime. Documents, CEPs and access keys are reduced to their digits before being
 * laid out. Dates, documents and CEPs give an empty text for a value that is not set.
 */
#include "printouts/FormatosDANFE.h"

#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/ValidacoesDFe.h"
#include "platform/Conversoes.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"

namespace danfe
{

QString FormatarAgora(int codigoUF)
{
    // The code is mapped to its state and then to that state's official zone, so the printout time
    // agrees with the document's own times wherever the machine runs.
    return Agora()
        .toTimeZone(dfe::FusoOficialDaUF(dfe::UFparaCodigo(codigoUF)))
        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString FormatarValor(Currency valor)
{
    return FormatFloat(QStringLiteral(",0.00"), valor.toDouble());
}

QString FormatarValor(double valor)
{
    return FormatFloat(QStringLiteral(",0.00"), valor);
}

QString FormatarMascara(const QString &mascara, double valor)
{
    return FormatFloat(mascara, valor);
}

QString MascaraCasas(int casas)
{
    // For example, 3 places give ",0.000", while 0 or a negative count gives ",0" with no decimal
    // part.
    if (casas <= 0)
        return QStringLiteral(",0");
    return QStringLiteral(",0.") + QString(casas, QLatin1Char('0'));
}

QString FormatarPeso(Currency peso)
{
    return FormatFloat(QStringLiteral(",0.000"), peso.toDouble());
}

QString FormatarData(double dataHora)
{
    // 0 marks an unset date-time and would otherwise print as the epoch day.
    if (dataHora == 0)
        return QString();
    return dfe::ParaQDateTime(dataHora).toString(QStringLiteral("dd/MM/yyyy"));
}

QString FormatarDataHora(double dataHora)
{
    if (dataHora == 0)
        return QString();
    return dfe::ParaQDateTime(dataHora).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString FormatarHora(double dataHora)
{
    if (dataHora == 0)
        return QString();
    return dfe::ParaQDateTime(dataHora).toString(QStringLiteral("HH:mm:ss"));
}

QString FormatarCNPJouCPF(const QString &documento)
{
    const QString d = SomenteNumeros(documento);
    if (d.isEmpty())
        return QString();
    // Only exactly 14 digits format as a CNPJ. "1234567" is padded to "00001234567" before
    // FormataCPF, while 12 or 13 digits are passed through unpadded.
    if (d.size() == 14)
        return FormataCNPJ(d);
    return FormataCPF(d.size() < 11 ? d.rightJustified(11, QLatin1Char('0')) : d);
}

QString FormatarCEP(const QString &cep)
{
    QString d = SomenteNumeros(cep);
    // An all-zero value counts as unset. "01310" (5 digits) becomes "01310000" and prints
    // "01310-000". "1310100" (7 digits) becomes "01310100" and prints "01310-100". More than 8
    // digits keep their tail after the dash.
    if (d.isEmpty() || d.toLongLong() == 0)
        return QString();
    if (d.size() == 5)
        d = d.leftJustified(8, QLatin1Char('0'));
    else if (d.size() < 8)
        d = d.rightJustified(8, QLatin1Char('0'));
    return d.left(5) + QLatin1Char('-') + d.mid(5);
}

QString FormatarCEP(int cep)
{
    // A non-positive int gives empty text. The int loses leading zeros, and the string overload
    // restores them by left-padding, except that an int with exactly 5 digits is padded on the
    // right.
    return cep <= 0 ? QString() : FormatarCEP(QString::number(cep));
}

QString FormatarFone(const QString &fone)
{
    const QString d = LimpaTelefone(fone);
    auto parte = [&d](int de, int n) { return d.mid(de, n); };
    // Cases go by the digit count after LimpaTelefone. For example, 11 digits split 2+5+4 and 13
    // split 2+2+5+4, and any other length prints unformatted.
    switch (d.size()) {
    case 8:
        return parte(0, 4) + QLatin1Char('-') + parte(4, 4);
    case 9:
        return parte(0, 5) + QLatin1Char('-') + parte(5, 4);
    case 10:
        return QLatin1Char('(') + parte(0, 2) + QLatin1Char(')') + parte(2, 4) + QLatin1Char('-') + parte(6, 4);
    case 11:
        return QLatin1Char('(') + parte(0, 2) + QLatin1Char(')') + parte(2, 5) + QLatin1Char('-') + parte(7, 4);
    case 12:
        return QLatin1Char('+') + parte(0, 2) + QLatin1Char('(') + parte(2, 2) + QLatin1Char(')') + parte(4, 4) +
               QLatin1Char('-') + parte(8, 4);
    case 13:
        return QLatin1Char('+') + parte(0, 2) + QLatin1Char('(') + parte(2, 2) + QLatin1Char(')') + parte(4, 5) +
               QLatin1Char('-') + parte(9, 4);
    default:
        return d;
    }
}

QString FormatarChaveAcesso(const QString &chave)
{
    const QString d = SomenteNumeros(chave);
    QString r;
    // A 44-digit key gives 11 groups. When the count is not a multiple of 4, the last group is
    // shorter.
    for (int i = 0; i < d.size(); i += 4) {
        if (i > 0)
            r += QLatin1Char(' ');
        r += d.mid(i, 4);
    }
    return r;
}

QString FormatarNumeroNota(int numero)
{
    return FormatFloat(QStringLiteral("000,000,000"), numero);
}

} // namespace danfe
