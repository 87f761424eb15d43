#pragma once
// A SoftHSM2 token made for one test in a folder of its own (its softhsm2.conf and token folder), holding
// the test PKI's emitter key and certificate, the key imported as sensitive and not extractable.
// SOFTHSM2_CONF points at it while the object lives; nothing of the system is touched.

#include <QString>
#include <QTemporaryDir>

namespace tokenteste
{

constexpr const char *kModulo = "/usr/lib/softhsm/libsofthsm2.so";
constexpr const char *kRotulo = "RAVENDO TESTE";
constexpr const char *kPin = "4321";

class TokenSoftHSM
{
public:
    // base: the folder the token's own folder is made in (the test's temporary folder).
    explicit TokenSoftHSM(const QString &base);
    ~TokenSoftHSM();
    TokenSoftHSM(const TokenSoftHSM &) = delete;
    TokenSoftHSM &operator=(const TokenSoftHSM &) = delete;

    // Empty when the token was made; else what failed.
    const QString &Erro() const { return FErro; }
    // The folder of the configuration and of the token's files.
    const QString &Pasta() const { return FPasta; }
    // Deletes the token, as if taken out of the reader; false with Erro() on failure.
    bool Remover();
    // Output of pkcs11-tool listing the token's private keys after login (their "Access:" flags).
    QString ListarChavesPrivadas();

private:
    bool Rodar(const QString &programa, const QStringList &args, QByteArray *saida = nullptr);

    QString FPasta;
    QString FErro;
    QByteArray FConfAnterior;
    bool FTinhaConf = false;
};

} // namespace tokenteste
