/*
 * Builds and checks the 44-digit NF-e access key. Each numeric field is zero-padded to its width,
 * the fields are concatenated, and the 43 digits are closed by a modulo-11 check digit. A random
 * numeric code is drawn repeatedly until it avoids a fixed table of refused values and the
 * document number. Extraction and validation read the fields back at fixed offsets.
 */
#include "engine/xml/ChaveAcesso.h"

#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/ValidacoesDFe.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace dfe
{

namespace
{
// Pads to at least largura digits and never truncates: zeros(7, 3) gives "007", zeros(123, 2)
// gives "123". The 24-byte buffer holds any non-negative qint64, which has at most 19 digits.
QString zeros(qint64 v, int largura)
{
    if (v < 0)
        return QStringLiteral("%1").arg(v, largura, 10, QLatin1Char('0'));
    // Digits written from the right into a buffer of zeros (this runs eight times for every key).
    char b[24];
    int n = 0;
    do {
        b[sizeof b - 1 - n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    // Padding stops at the buffer size, so a width above 24 yields 24 characters.
    while (n < largura && n < int(sizeof b))
        b[sizeof b - 1 - n++] = '0';
    return QString::fromLatin1(b + sizeof b - n, n);
}

constexpr std::array<int, 20> kCodigosExcluidos{0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                                                77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                                                56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
} // namespace

int GerarDigito(const QString &digitos)
{
    return Modulo11(digitos);
}

QString GerarChaveAcesso(int codigoUF, double dataEmissao, const QString &cnpjcpf, int serie, int numero,
                         int tipoEmissao, int codigoNumerico, int modelo)
{
    // The order matters here: -1 first becomes 0, so both -1 and 0 are drawn at random. A value
    // such as -5 passes the 0 test and is then set to 0, which is kept.
    if (codigoNumerico == -1)
        codigoNumerico = 0;
    if (codigoNumerico == 0)
        codigoNumerico = GerarCodigoDFe(numero);
    if (codigoNumerico < -1)
        codigoNumerico = 0;

    QString doc = SomenteDigitos(cnpjcpf);
    // A CPF of 11 digits is left-padded to the 14 of the document field, so "12345678901" becomes
    // "00012345678901".
    if (doc.size() < 14)
        doc = QString(14 - doc.size(), QLatin1Char('0')) + doc;
    const QDate emissao = ParaQDateTime(dataEmissao).date();
    // The year-month is written as yyMM: March 2024 gives "2403".
    const QString anoMes = emissao.isValid() && emissao.year() >= 0
                               ? zeros(emissao.year() % 100, 2) + zeros(emissao.month(), 2)
                               : emissao.toString(QStringLiteral("yyMM"));
    // The widths 2+4+14+2+3+9+1+8 add up to 43 digits, and the check digit makes 44.
    const QString base = zeros(codigoUF, 2) + anoMes + doc + zeros(modelo, 2) + zeros(serie, 3) + zeros(numero, 9) +
                         zeros(tipoEmissao, 1) + zeros(codigoNumerico, 8);
    return base + QString::number(GerarDigito(base));
}

int ExtrairCodigoChaveAcesso(const QString &chaveOuId)
{
    const QString chave = SomenteDigitos(chaveOuId);
    // The model sits at offsets 20-21. Model 59 keeps a 6-digit code at offsets 37-42; other
    // models keep 8 digits at 35-42, just before the check digit.
    if (chave.mid(20, 2) == QLatin1String("59"))
        return chave.mid(37, 6).toInt();
    return chave.mid(35, 8).toInt();
}

int ExtrairDigitoChaveAcesso(const QString &chaveOuId)
{
    const QString chave = SomenteDigitos(chaveOuId);
    // An input with no digits gives 0.
    return chave.isEmpty() ? 0 : chave.right(1).toInt();
}

bool ValidarChave(const QString &chaveBruta)
{
    const QString chave = SomenteDigitos(chaveBruta);
    if (chave.size() != 44)
        return false;
    if (GerarDigito(chave.left(43)) != chave.right(1).toInt())
        return false;
    if (!ValidarCodigoUF(chave.left(2).toInt()))
        return false;
    const int mes = chave.mid(4, 2).toInt();
    if (mes < 1 || mes > 12)
        return false;
    const int serie = chave.mid(22, 3).toInt();
    // For these series the document field carries a CPF left-padded by three zeros, so the CPF is
    // the last 11 of the 14 digits (offset 6 + 3 = 9).
    if (serie >= 920 && serie <= 969)
        return ValidarCPF(chave.mid(9, 11));
    return ValidarCNPJ(chave.mid(6, 14));
}

bool CodigoDFeExcluido(int codigo)
{
    return std::find(kCodigosExcluidos.begin(), kCodigosExcluidos.end(), codigo) != kCodigosExcluidos.end();
}

bool ValidarCodigoDFe(int codigo, int numeroDocumento)
{
    return codigo != numeroDocumento && !CodigoDFeExcluido(codigo);
}

int GerarCodigoDFe(int numeroDocumento)
{
    for (;;) {
        // The bound is exclusive. The loop ends only on a value that passes the check, and since 0
        // is in the excluded table it never returns 0.
        const int codigo = int(QRandomGenerator::global()->bounded(99999999)); // 0 .. 99 999 998
        if (ValidarCodigoDFe(codigo, numeroDocumento))
            return codigo;
    }
}

bool ChaveParaArquivo(const QString &chave)
{
    if (chave.size() != 44)
        return false;
    for (const QChar c : chave)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace dfe
