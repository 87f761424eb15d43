/*
 * Builds a throwaway SoftHSM2 token for one test. The constructor writes a softhsm2.conf under
 * base/softhsm and points SOFTHSM2_CONF at it. It then runs softhsm2-util, openssl and pkcs11-tool
 * to initialise the token, import the PKI's key and store its certificate under the same id and
 * label. Every external call goes through Rodar, which leaves the failing program's output in
 * FErro for Erro(). The destructor puts SOFTHSM2_CONF back as it found it. Remover and
 * ListarChavesPrivadas reuse the same label and PIN constants.
 */
#include "TokenTeste.h"

#include "PkiTeste.h"

#include "tests/support/TestSupport.h"

#include <QDir>

namespace tokenteste
{

TokenSoftHSM::TokenSoftHSM(const QString &base)
    : FPasta(base + QStringLiteral("/softhsm")), FTinhaConf(qEnvironmentVariableIsSet("SOFTHSM2_CONF"))
{
    // The old value is saved before anything is written so the destructor can restore it.
    // FTinhaConf tells an unset variable apart from one set to empty, which qgetenv alone cannot.
    FConfAnterior = qgetenv("SOFTHSM2_CONF");
    const QString conf = FPasta + QStringLiteral("/softhsm2.conf");
    // The token offers no raw RSA (CKM_RSA_X_509), as many real tokens: TLS must then use PKCS#1 v1.5.
    const QByteArray texto = "directories.tokendir = " + QFile::encodeName(FPasta) +
                             "/tokens/\n"
                             "objectstore.backend = file\n"
                             "log.level = ERROR\n"
                             "slots.removable = true\n"
                             "slots.mechanisms = CKM_RSA_PKCS,CKM_RSA_PKCS_PSS,CKM_SHA1_RSA_PKCS,"
                             "CKM_SHA256_RSA_PKCS,CKM_SHA384_RSA_PKCS,CKM_SHA512_RSA_PKCS,CKM_SHA_1,CKM_SHA256,"
                             "CKM_SHA384,CKM_SHA512\n";
    // Returns before qputenv, so on this failure the environment is untouched and the destructor's
    // restore just reproduces the original state.
    if (!QDir().mkpath(FPasta + QStringLiteral("/tokens")) || !testsupport::writeFile(conf, texto)) {
        FErro = QStringLiteral("não foi possível criar ") + FPasta;
        return;
    }
    // Set only once the configuration file exists, so the softhsm2-util and PKCS#11 module runs
    // below read this folder's configuration and not the system one.
    qputenv("SOFTHSM2_CONF", QFile::encodeName(conf));
    const QString rotulo = QLatin1String(kRotulo);
    const QString pin = QLatin1String(kPin);
    const QString der = FPasta + QStringLiteral("/empresa.der");
    // The && chain stops at the first failing step, so FErro holds that step's output. Key and
    // certificate get the same id 01 and label "empresa" so a PKCS#11 client can pair them.
    const bool ok = Rodar(QStringLiteral("softhsm2-util"),
                          {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"), rotulo,
                           QStringLiteral("--so-pin"), QStringLiteral("87654321"), QStringLiteral("--pin"), pin}) &&
                    // The PKI's key is unencrypted PKCS#8, as --import wants it; SoftHSM keeps it sensitive.
                    Rodar(QStringLiteral("softhsm2-util"),
                          {QStringLiteral("--import"), pki::Arquivo("empresa.key"), QStringLiteral("--token"), rotulo,
                           QStringLiteral("--label"), QStringLiteral("empresa"), QStringLiteral("--id"),
                           QStringLiteral("01"), QStringLiteral("--pin"), pin}) &&
                    Rodar(QStringLiteral("openssl"),
                          {QStringLiteral("x509"), QStringLiteral("-in"), pki::Arquivo("empresa.crt"),
                           QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), der}) &&
                    Rodar(QStringLiteral("pkcs11-tool"),
                          {QStringLiteral("--module"), QLatin1String(kModulo), QStringLiteral("--token-label"), rotulo,
                           QStringLiteral("--login"), QStringLiteral("--pin"), pin, QStringLiteral("--write-object"),
                           der, QStringLiteral("--type"), QStringLiteral("cert"), QStringLiteral("--id"),
                           QStringLiteral("01"), QStringLiteral("--label"), QStringLiteral("empresa")});
    // The DER copy only feeds pkcs11-tool and is removed whether or not the chain succeeded.
    QFile::remove(der);
    // A message set by Rodar is kept; the generic text only fills an empty FErro.
    if (!ok && FErro.isEmpty())
        FErro = QStringLiteral("falha ao criar o token");
}

TokenSoftHSM::~TokenSoftHSM()
{
    // Without this, later tests in the same process would still see this token's configuration.
    if (FTinhaConf)
        qputenv("SOFTHSM2_CONF", FConfAnterior);
    else
        qunsetenv("SOFTHSM2_CONF");
}

// Succeeds only on exit code 0. Any other result overwrites FErro with the program name and its
// captured output, so Erro() shows the latest failure.
bool TokenSoftHSM::Rodar(const QString &programa, const QStringList &args, QByteArray *saida)
{
    QByteArray texto;
    const int r = testsupport::runProgram(programa, args, &texto, 30000);
    // The output is handed back on failure as well as on success.
    if (saida)
        *saida = texto;
    if (r != 0)
        FErro = programa + QStringLiteral(": ") + QString::fromUtf8(texto);
    return r == 0;
}

bool TokenSoftHSM::Remover()
{
    return Rodar(QStringLiteral("softhsm2-util"),
                 {QStringLiteral("--delete-token"), QStringLiteral("--token"), QLatin1String(kRotulo)});
}

QString TokenSoftHSM::ListarChavesPrivadas()
{
    QByteArray saida;
    // The result is ignored. On failure the caller gets whatever text was captured, and FErro
    // records the failure.
    Rodar(QStringLiteral("pkcs11-tool"),
          {QStringLiteral("--module"), QLatin1String(kModulo), QStringLiteral("--token-label"), QLatin1String(kRotulo),
           QStringLiteral("--login"), QStringLiteral("--pin"), QLatin1String(kPin), QStringLiteral("--list-objects"),
           QStringLiteral("--type"), QStringLiteral("privkey")},
          &saida);
    return QString::fromUtf8(saida);
}

} // namespace tokenteste
