#pragma once
// The certificate store: a folder per user ($XDG_DATA_HOME/Quintara/certs/<store>/) and per machine
// (/var/lib/Quintara/certs/<store>/). Importing a PKCS#12 file keeps it as it is, as <serial>.p12
// (readable by its owner only), beside its public certificate <serial>.pem, so that the store can be
// listed without a password. Serial numbers are upper-case hexadecimal as CryptoAPI shows them.

#include "engine/security/SSLTipos.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <QFileDevice>

// Writes a whole file: a temporary file in the same folder, readable by its owner only while written,
// flushed to disk, given its permissions and renamed over the old file. Raises EMotorDFeException.
void GravarArquivoInteiro(const QString &caminho, const QByteArray &dados, QFileDevice::Permissions permissoes);

class RepositorioCertificados
{
public:
    explicit RepositorioCertificados(QString pasta);

    // Folder of a store: the machine's for slLocalMachine, the current user's otherwise.
    static QString Pasta(TSSLStoreLocation local, const QString &nomeStore);

    const QString &PastaStore() const { return FPasta; }
    bool Existe() const;

    // Checks the PKCS#12 data with its password and adds it to the store (creating the folder);
    // returns the serial number. Failures raise EMotorDFeException with the texts of loading from data.
    // Importing the same certificate again replaces its files.
    QString Importar(const QByteArray &dadosPFX, const QByteArray &senha);

    // The certificates of the store, read from the public files (Tipo is not filled).
    TListaCertificados Listar() const;

    // PKCS#12 file of the certificate with this serial number (already normalised), found by the
    // serial read from each public file rather than by the file name.
    std::optional<QString> ArquivoPFX(const QString &numeroSerie) const;

    // Serial number normalised as the facade does on assignment: blanks removed, upper case.
    static QString NormalizarSerie(const QString &serie);

    // Reads a password file: the first line, without its line break. The file must belong to the
    // current user and be readable by nobody else; otherwise nothing is returned and erro says why.
    static std::optional<QByteArray> LerArquivoSenha(const QString &arquivo, QString *erro);

private:
    QString FPasta;
};
