/*
 * Gives the message names of three enumerations and the modulus-11 check digits of CNPJ and CPF
 * numbers. It also parses a subject or issuer when it is assigned to TDadosCertificado, filling
 * the derived fields. SetSubjectName relies on CNPJValido and CPFValido to accept the digits that
 * follow the common name. SomenteDigitos is shared by all of them.
 */
#include "engine/security/SSLTipos.h"

QString NomeEnum(TSSLDgst v)
{
    switch (v) {
    case TSSLDgst::dgstMD2:
        return QStringLiteral("dgstMD2");
    case TSSLDgst::dgstMD4:
        return QStringLiteral("dgstMD4");
    case TSSLDgst::dgstMD5:
        return QStringLiteral("dgstMD5");
    case TSSLDgst::dgstRMD160:
        return QStringLiteral("dgstRMD160");
    case TSSLDgst::dgstSHA:
        return QStringLiteral("dgstSHA");
    case TSSLDgst::dgstSHA1:
        return QStringLiteral("dgstSHA1");
    case TSSLDgst::dgstSHA256:
        return QStringLiteral("dgstSHA256");
    case TSSLDgst::dgstSHA512:
        return QStringLiteral("dgstSHA512");
    }
    // Reached only for a value outside the declared enumerators, which gives an empty name.
    return QString();
}

QString NomeEnum(TSSLXmlSignLib v)
{
    switch (v) {
    case TSSLXmlSignLib::xsNone:
        return QStringLiteral("xsNone");
    case TSSLXmlSignLib::xsXmlSec:
        return QStringLiteral("xsXmlSec");
    case TSSLXmlSignLib::xsMsXml:
        return QStringLiteral("xsMsXml");
    case TSSLXmlSignLib::xsMsXmlCapicom:
        return QStringLiteral("xsMsXmlCapicom");
    case TSSLXmlSignLib::xsLibXml2:
        return QStringLiteral("xsLibXml2");
    }
    return QString();
}

QString NomeEnum(TSSLTipoCertificado v)
{
    switch (v) {
    case TSSLTipoCertificado::tpcDesconhecido:
        return QStringLiteral("tpcDesconhecido");
    case TSSLTipoCertificado::tpcA1:
        return QStringLiteral("tpcA1");
    case TSSLTipoCertificado::tpcA3:
        return QStringLiteral("tpcA3");
    }
    return QString();
}

QString SomenteDigitos(const QString &texto)
{
    QString r;
    // Only the ASCII '0' to '9' pass; other Unicode digits are dropped.
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r.append(c);
    return r;
}

namespace
{

bool todosIguais(const QString &d)
{
    // For an empty string the loop never runs, so d.front() is not read and the result is true.
    for (QChar c : d)
        if (c != d.front())
            return false;
    return true;
}

// Check digit of the modulus-11 rule with the given weights: a remainder below 2 gives 0.
int digitoMod11(const QString &d, const std::vector<int> &pesos)
{
    // Reads only the first pesos.size() digits, so the same string serves both passes. Worked
    // example, CPF 11144477735: the first pass gives sum 162 and 162 % 11 = 8, so the digit is 11
    // - 8 = 3. The second pass, over ten digits, gives 204 and 204 % 11 = 6, so the digit is 5.
    int soma = 0;
    for (size_t i = 0; i < pesos.size(); ++i)
        soma += (d.at(int(i)).unicode() - '0') * pesos[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

bool CNPJValido(const QString &d)
{
    // Any blank, dot or other non-digit makes SomenteDigitos(d) differ from d, so callers must
    // pass bare digits.
    if (d.size() != 14 || SomenteDigitos(d) != d || todosIguais(d))
        return false;
    // The first digit weighs the 12 base digits; the second weighs those 12 plus the first check
    // digit, hence 13 weights.
    const int d1 = digitoMod11(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    const int d2 = digitoMod11(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    return d.at(12).unicode() - '0' == d1 && d.at(13).unicode() - '0' == d2;
}

bool CPFValido(const QString &d)
{
    if (d.size() != 11 || SomenteDigitos(d) != d || todosIguais(d))
        return false;
    const int d1 = digitoMod11(d, {10, 9, 8, 7, 6, 5, 4, 3, 2});
    const int d2 = digitoMod11(d, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
    return d.at(9).unicode() - '0' == d1 && d.at(10).unicode() - '0' == d2;
}

void TDadosCertificado::SetSubjectName(const QString &valor)
{
    FSubjectName = valor;
    RazaoSocial.clear();
    CNPJ.clear();
    // The common name runs from just after the first "CN=" to the first ':' anywhere after it.
    // Only when no ':' follows does it stop at the next ',' or at the end of the text.
    const int cn = valor.indexOf(QLatin1String("CN="));
    if (cn < 0)
        return;
    const int inicio = cn + 3;
    int fim = valor.indexOf(QLatin1Char(':'), inicio);
    const int virgula = valor.indexOf(QLatin1Char(','), inicio);
    const bool temDoisPontos = fim >= 0;
    if (!temDoisPontos)
        fim = virgula >= 0 ? virgula : int(valor.size());
    RazaoSocial = valor.mid(inicio, fim - inicio);
    if (temDoisPontos) {
        // Reads at most the 14 characters after the ':' and keeps their digits. For example
        // "11144477735,OU" yields 11 digits that pass as a CPF. A count that fails both checks
        // leaves CNPJ empty.
        const QString digitos = SomenteDigitos(valor.mid(fim + 1, 14));
        if (CNPJValido(digitos) || CPFValido(digitos))
            CNPJ = digitos;
    }
}

void TDadosCertificado::SetIssuerName(const QString &valor)
{
    FIssuerName = valor;
    Certificadora.clear();
    const int cn = valor.indexOf(QLatin1String("CN="));
    if (cn < 0)
        return;
    const int inicio = cn + 3;
    // "AC SOLUTI Multipla v5 RFB" style names end at "RFB"; others at the next RDN or at the end.
    const int rfb = valor.indexOf(QLatin1String("RFB"), inicio);
    const int virgula = valor.indexOf(QLatin1Char(','), inicio);
    // Example: "CN=AC X v5 RFB,O=..." ends at "RFB" and gives "AC X v5" after trimming, while
    // "CN=AC Y,O=..." ends at the comma. An "RFB" found after the comma is ignored.
    int fim = int(valor.size());
    if (rfb >= 0 && (virgula < 0 || rfb < virgula))
        fim = rfb;
    else if (virgula >= 0)
        fim = virgula;
    Certificadora = valor.mid(inicio, fim - inicio).trimmed();
}
