/*
 * Wraps OpenSSL 3 for certificate work: loading providers, reading the error queue, choosing
 * digests, and reading certificates from PEM, DER or PKCS#12. LerDados turns an X509 into
 * TDadosCertificado: the serial and SHA-1 thumbprint in upper-case hex, the reversed X.500 names,
 * the CNPJ or CPF from ICP-Brasil other-names, and the expiry in local time. AbrirPFX checks a PFX
 * in a fixed order and tells a damaged file, a wrong password and a missing matching key apart.
 * Most paths clear the OpenSSL error queue, so one failure does not leak into the next UltimoErro.
 */
#include "engine/security/OpenSSLUtil.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <ctime>
#include <mutex>

namespace ossl
{

void CarregarProvedores()
{
    // Runs once per process. Once any provider is loaded explicitly, OpenSSL 3 no longer loads the
    // default provider by itself, so both are named here.
    static std::once_flag uma;
    std::call_once(uma, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        // Leaves no queued error behind, for example when the legacy provider cannot be found.
        ERR_clear_error();
    });
}

unsigned long UltimoErro()
{
    // Takes the newest error and then empties the queue. It returns 0 when there was none, and
    // TextoErro maps 0 to an empty string.
    const unsigned long e = ERR_peek_last_error();
    ERR_clear_error();
    return e;
}

QString TextoErro(unsigned long codigo)
{
    if (codigo == 0)
        return QString();
    char buf[256];
    ERR_error_string_n(codigo, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

const EVP_MD *Digest(TSSLDgst dgst)
{
    switch (dgst) {
    case TSSLDgst::dgstMD2:
        // Callers must handle a null digest for dgstMD2, dgstRMD160 and any value outside the
        // switch.
        return nullptr; // not offered by OpenSSL 3
    case TSSLDgst::dgstMD4:
        // MD4 is looked up by name. That lookup gives null when no loaded provider offers it.
        return EVP_get_digestbyname("MD4");
    case TSSLDgst::dgstMD5:
        return EVP_md5();
    case TSSLDgst::dgstRMD160:
        return nullptr;
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        return EVP_sha1();
    case TSSLDgst::dgstSHA256:
        return EVP_sha256();
    case TSSLDgst::dgstSHA512:
        return EVP_sha512();
    }
    return nullptr;
}

QString Hexa(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString NumeroSerie(const X509 *cert)
{
    // The DER encoding is tag, length, content: the content octets keep the leading 00 of a serial whose
    // first byte has the high bit set, as CryptoAPI shows it.
    const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
    // The first call with a null buffer only measures the encoding. Two bytes or fewer means a tag
    // and a length with no content.
    const int n = i2d_ASN1_INTEGER(serial, nullptr);
    if (n <= 2)
        return QString();
    QByteArray der(n, '\0');
    auto *p = reinterpret_cast<unsigned char *>(der.data());
    i2d_ASN1_INTEGER(serial, &p);
    int inicio = 2;
    const auto tamanho = static_cast<unsigned char>(der.at(1));
    // A long-form length adds its extra length bytes to skip. For example, DER 02 03 00 80 01 has
    // the short length 03, so inicio stays 2 and the result is "008001". A first length byte of
    // 0x81 would move inicio to 3.
    if (tamanho & 0x80)
        inicio += tamanho & 0x7F;
    return Hexa(der.mid(inicio));
}

namespace
{

// X.500 string with the most specific name first ("CN=..., OU=..., O=..., C=BR"), as CryptoAPI shows it.
QString NomeX500(const X509_NAME *nome)
{
    BIO *bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, nome, 0,
                       XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | ASN1_STRFLGS_UTF8_CONVERT);
    char *dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    // Output past 1024 characters is cut off.
    QString r = QString::fromUtf8(dados, int(n)).left(1024);
    BIO_free(bio);
    return r;
}

// The value of an ICP-Brasil other-name: its string bytes, without an inner OCTET STRING wrapper.
QByteArray ValorOtherName(const ASN1_TYPE *valor)
{
    if (!valor)
        return {};
    QByteArray bytes;
    switch (valor->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_VISIBLESTRING:
        bytes = QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(valor->value.asn1_string)),
                           ASN1_STRING_length(valor->value.asn1_string));
        break;
    default:
        return {};
    }
    // Drops an inner OCTET STRING header only when its one-byte length equals the rest. For
    // example, 04 0E plus 14 bytes keeps those 14 bytes.
    if (bytes.size() >= 2 && bytes.at(0) == 4 && static_cast<unsigned char>(bytes.at(1)) == bytes.size() - 2)
        bytes = bytes.mid(2);
    return bytes;
}

// CNPJ (2.16.76.1.3.3) or, failing that, CPF (2.16.76.1.3.1) from the subject alternative names.
QString DocumentoSAN(X509 *cert)
{
    auto *nomes = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes)
        return QString();
    QString cnpj, cpf;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME *gn = sk_GENERAL_NAME_value(nomes, i);
        if (gn->type != GEN_OTHERNAME)
            continue;
        char oid[64];
        OBJ_obj2txt(oid, sizeof oid, gn->d.otherName->type_id, 1);
        const QString valor = QString::fromLatin1(ValorOtherName(gn->d.otherName->value)).trimmed();
        // The CNPJ keeps the first 14 characters. The CPF value skips 8 characters and keeps the
        // next 11, so a 19-character value gives characters 9 to 19.
        if (qstrcmp(oid, "2.16.76.1.3.3") == 0)
            cnpj = valor.left(14);
        else if (qstrcmp(oid, "2.16.76.1.3.1") == 0)
            cpf = valor.mid(8, 11);
    }
    GENERAL_NAMES_free(nomes);
    // When both are present, the CNPJ wins, whatever their order in the extension.
    return !cnpj.isEmpty() ? cnpj : cpf;
}

QDateTime DataLocal(const ASN1_TIME *t)
{
    struct tm tm {
    };
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0. The value is read as UTC and then
    // converted to the local zone. A null or unreadable time gives an invalid QDateTime.
    const QDateTime utc(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                        QTimeZone::utc());
    return utc.toLocalTime();
}

} // namespace

TDadosCertificado LerDados(X509 *cert)
{
    TDadosCertificado d;
    d.NumeroSerie = NumeroSerie(cert);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    // ThumbPrint stays empty if the digest fails.
    if (X509_digest(cert, EVP_sha1(), md, &mdLen) == 1)
        d.ThumbPrint = Hexa(QByteArray(reinterpret_cast<const char *>(md), int(mdLen)));
    d.SetSubjectName(NomeX500(X509_get_subject_name(cert)));
    d.SetIssuerName(NomeX500(X509_get_issuer_name(cert)));
    // The alternative names are read only when CNPJ is still empty after the name setters.
    if (d.CNPJ.isEmpty())
        d.CNPJ = DocumentoSAN(cert);
    d.DataVenc = DataLocal(X509_get0_notAfter(cert));
    const int n = i2d_X509(cert, nullptr);
    if (n > 0) {
        QByteArray der(n, '\0');
        auto *p = reinterpret_cast<unsigned char *>(der.data());
        i2d_X509(cert, &p);
        d.DERBase64 = QString::fromLatin1(der.toBase64());
    }
    return d;
}

X509Ptr LerCertificado(const QByteArray &bytes)
{
    // Tries PEM first and then raw DER. The result is null when neither parses.
    BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (!cert) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        cert.reset(d2i_X509(nullptr, &p, long(bytes.size())));
    }
    // Clears the errors left by the failed PEM attempt, even when DER succeeds.
    ERR_clear_error();
    return cert;
}

QString TextoFalhaPFX(ResultadoPFX resultado)
{
    switch (resultado) {
    case ResultadoPFX::Ok:
        break;
    case ResultadoPFX::DadosInvalidos:
        return QStringLiteral("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case ResultadoPFX::SenhaErrada:
        return QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada");
    case ResultadoPFX::SemChavePrivada:
        return QStringLiteral("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    }
    return QString();
}

ResultadoPFX AbrirPFX(const QByteArray &dados, const QByteArray &senha, ConteudoPFX *saida)
{
    // Loads the providers first, since the ciphers of some PFX files may be offered only by the
    // legacy provider.
    CarregarProvedores();
    const auto *p = reinterpret_cast<const unsigned char *>(dados.constData());
    // A buffer that is not PKCS#12 DER is reported as invalid data before any password check.
    P12Ptr p12(d2i_PKCS12(nullptr, &p, long(dados.size())));
    if (!p12) {
        ERR_clear_error();
        return ResultadoPFX::DadosInvalidos;
    }
    // A file without a MAC cannot tell a wrong password apart; PKCS12_parse below catches that case.
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), senha.constData(), int(senha.size()))) {
        ERR_clear_error();
        return ResultadoPFX::SenhaErrada;
    }
    EVP_PKEY *chave = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *cadeia = nullptr;
    // Also catches a wrong password in files that have no MAC.
    if (!PKCS12_parse(p12.get(), senha.constData(), &chave, &cert, &cadeia)) {
        ERR_clear_error();
        return ResultadoPFX::SenhaErrada;
    }
    // The smart pointers take ownership right away, so every return below frees what PKCS12_parse
    // allocated.
    PKeyPtr k(chave);
    X509Ptr c(cert);
    // Substitutes an empty stack, so the cadeia passed back is never null.
    StackX509Ptr ca(cadeia ? cadeia : sk_X509_new_null());
    // A missing key, a missing certificate or a key that does not match the certificate is
    // reported as SemChavePrivada.
    if (!k || !c || X509_check_private_key(c.get(), k.get()) != 1) {
        ERR_clear_error();
        return ResultadoPFX::SemChavePrivada;
    }
    // A null saida only checks the file and the password; the parsed objects are then freed.
    if (saida) {
        saida->cert = std::move(c);
        saida->chave = std::move(k);
        saida->cadeia = std::move(ca);
    }
    return ResultadoPFX::Ok;
}

} // namespace ossl
