/*
 * Locates the test PKI, running its generator script once per process if the marker file is
 * missing, and builds facades that load its PKCS#12 files with the shared password.
 */
#include "PkiTeste.h"

#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <mutex>

namespace pki
{

QString Pasta()
{
    const QString pasta = QStringLiteral(RAVENDO_BINARY_DIR "/pki");
    // call_once runs the check and the script at most once per process, even with concurrent
    // callers.
    static std::once_flag uma;
    std::call_once(uma, [&] {
        if (!QFileInfo::exists(pasta + QStringLiteral("/.pki-ravendo")))
            testsupport::runProgram(QStringLiteral(RAVENDO_SOURCE_DIR "/scripts/make-test-pki.sh"), {pasta});
    });
    return pasta;
}

QString Arquivo(const char *nome)
{
    return Pasta() + QLatin1Char('/') + QLatin1String(nome);
}

QByteArray Senha()
{
    return QByteArrayLiteral("senha-teste-123");
}

std::unique_ptr<TDFeSSL> FacadeEmpresa(const char *arquivoPFX)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLLib(TSSLLib::libWinCrypt);
    ssl->SetArquivoPFX(Arquivo(arquivoPFX));
    ssl->SetSenha(Senha());
    return ssl;
}

} // namespace pki
