/*
 * Builds two derived texts of the NF-e model: the version attribute written into start tags, and
 * the printable description of a vehicle's fuel code.
 */
#include "engine/model/TNFe.h"

QString TInfNFe::VersaoStr() const
{
    // Versao() is printed with two decimals, so a stored 4 gives versao="4.00" and a stored 0
    // gives versao="2.00".
    return QStringLiteral("versao=\"%1\"").arg(Versao(), 0, 'f', 2);
}

QString TveicProd::CombDescricao() const
{
    bool ok = false;
    const int codigo = tpComb.trimmed().toInt(&ok);
    // Text that does not parse as an integer after trimming is sent to 0, which matches no case; "
    // 2 " and "02" both parse to 2 and give "02 - GASOLINA".
    switch (ok ? codigo : 0) {
    case 1:
        return QStringLiteral("01 - ALCOOL");
    case 2:
        return QStringLiteral("02 - GASOLINA");
    case 3:
        return QStringLiteral("03 - DIESEL");
    case 4:
        return QStringLiteral("04 - GASOGENIO");
    case 5:
        return QStringLiteral("05 - GAS METANO");
    case 6:
        return QStringLiteral("06 - ELETRICO/FONTE INTERNA");
    case 7:
        return QStringLiteral("07 - ELETRICO/FONTE EXTERNA");
    case 8:
        return QStringLiteral("08 - GASOL/GAS NATURAL COMBUSTIVEL");
    case 9:
        return QStringLiteral("09 - ALCOOL/GAS NATURAL COMBUSTIVEL");
    case 10:
        return QStringLiteral("10 - DIESEL/GAS NATURAL COMBUSTIVEL");
    case 11:
        return QStringLiteral("11 - VIDE/CAMPO/OBSERVACAO");
    case 12:
        return QStringLiteral("12 - ALCOOL/GAS NATURAL VEICULAR");
    case 13:
        return QStringLiteral("13 - GASOLINA/GAS NATURAL VEICULAR");
    case 14:
        return QStringLiteral("14 - DIESEL/GAS NATURAL VEICULAR");
    case 15:
        return QStringLiteral("15 - GAS NATURAL VEICULAR");
    case 16:
        return QStringLiteral("16 - ALCOOL/GASOLINA");
    case 17:
        return QStringLiteral("17 - GASOLINA/ALCOOL/GAS NATURAL");
    case 18:
        return QStringLiteral("18 - GASOLINA/ELETRICO");
    default:
        // Codes outside 1 to 18 and unparsable text come back exactly as stored, untrimmed.
        return tpComb;
    }
}
