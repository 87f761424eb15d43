#pragma once
// Enumerations of the security facade (TDFeSSL) and the data of one certificate.

#include <QDateTime>
#include <QString>

#include <vector>

enum class TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomIndy, libWinCrypt, libCustom };
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum class TSSLHashOutput { outHexa, outBase64, outBinary };
enum class TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum class TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };
enum class TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// Name of an enumeration value as written in messages ("dgstRMD160", "xsXmlSec", "tpcA1").
QString NomeEnum(TSSLDgst v);
QString NomeEnum(TSSLXmlSignLib v);
QString NomeEnum(TSSLTipoCertificado v);

// Data of one certificate. Assigning the subject derives RazaoSocial and CNPJ; assigning the issuer
// derives Certificadora.
class TDadosCertificado
{
public:
    QString NumeroSerie;
    QString ThumbPrint;
    QString RazaoSocial;
    QString CNPJ;
    QString Certificadora;
    QDateTime DataVenc;
    TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
    QString DERBase64;

    const QString &SubjectName() const { return FSubjectName; }
    const QString &IssuerName() const { return FIssuerName; }
    void SetSubjectName(const QString &valor);
    void SetIssuerName(const QString &valor);

    void Clear() { *this = TDadosCertificado(); }

private:
    QString FSubjectName;
    QString FIssuerName;
};

using TListaCertificados = std::vector<TDadosCertificado>;

// The standard modulus-11 check of a CNPJ (14 digits) and of a CPF (11 digits); repeated digits fail.
bool CNPJValido(const QString &digitos);
bool CPFValido(const QString &digitos);
// Keeps only the ASCII digits.
QString SomenteDigitos(const QString &texto);
