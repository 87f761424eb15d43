/*
 * Keeps a certificate store as plain files in one folder, whose path is fixed at construction and
 * which Pasta derives from the store location and name. Importar opens the PKCS#12 data with its
 * password, takes the certificate's serial number as the base name, and writes the untouched blob
 * as <serial>.p12 and the public certificate as <serial>.pem through GravarArquivoInteiro. Listar
 * and ArquivoPFX read only the .pem files, so they need no password. ArquivoPFX matches the serial
 * parsed from each .pem, then looks for the .p12 with the same base name.
 */
#include "engine/security/RepositorioCertificados.h"

#include "platform/ArquivoSenha.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/OpenSSLUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <openssl/pem.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

RepositorioCertificados::RepositorioCertificados(QString pasta) : FPasta(std::move(pasta)) {}

QString RepositorioCertificados::Pasta(TSSLStoreLocation local, const QString &nomeStore)
{
    // An empty store name falls back to "My", so Pasta(slCurrentUser, "") and Pasta(slCurrentUser,
    // "My") give the same folder.
    const QString nome = nomeStore.isEmpty() ? QStringLiteral("My") : nomeStore;
    // Only slLocalMachine uses the machine folder; every other location, slMemory and slSmartCard
    // included, maps to the user's folder.
    if (local == TSSLStoreLocation::slLocalMachine)
        return QStringLiteral("/var/lib/Quintara/certs/") + nome;
    // An unset or empty XDG_DATA_HOME falls back to the home folder's .local/share, e.g. home
    // /home/u gives /home/u/.local/share/<...>/certs/My.
    QString dados = qEnvironmentVariable("XDG_DATA_HOME");
    if (dados.isEmpty())
        dados = QDir::homePath() + QStringLiteral("/.local/share");
    return dados + QStringLiteral("/Quintara/certs/") + nome;
}

bool RepositorioCertificados::Existe() const
{
    return QFileInfo(FPasta).isDir();
}

QString RepositorioCertificados::NormalizarSerie(const QString &serie)
{
    // Whitespace is removed anywhere in the text, not only at the ends, so "0a 1b\t2c" becomes
    // "0A1B2C".
    QString r;
    for (QChar c : serie)
        if (!c.isSpace())
            r.append(c);
    return r.toUpper().trimmed();
}

void GravarArquivoInteiro(const QString &caminho, const QByteArray &dados, QFileDevice::Permissions permissoes)
{
    // QTemporaryFile replaces the XXXXXX suffix with random characters, which keeps the temporary
    // file in the target's folder so the rename stays within one file system.
    QTemporaryFile tmp(caminho + QStringLiteral(".XXXXXX"));
    // The chain stops at the first failing step; fsync puts the bytes on disk before the rename
    // makes them visible under the final name.
    bool ok = tmp.open() && tmp.write(dados) == dados.size() && tmp.flush() && ::fsync(tmp.handle()) == 0 &&
              tmp.setPermissions(permissoes);
    if (ok) {
        // Auto-remove stays on until the rename succeeds, so on any failure the temporary file is
        // deleted when tmp goes out of scope.
        tmp.close();
        ok = ::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(caminho).constData()) == 0;
        if (ok)
            tmp.setAutoRemove(false);
    }
    if (!ok)
        throw EMotorDFeException(QStringLiteral("Erro ao gravar o arquivo ") + caminho);
}

namespace
{

QByteArray PEM(X509 *cert)
{
    // The PEM text is written into a memory BIO and copied out before the BIO is freed, because
    // BIO_get_mem_data only points into the BIO's own buffer.
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    QByteArray r(dados, int(n));
    BIO_free(bio);
    return r;
}

} // namespace

QString RepositorioCertificados::Importar(const QByteArray &dadosPFX, const QByteArray &senha)
{
    ossl::ConteudoPFX pfx;
    // Bad data, a wrong password or a missing private key is raised with the text from
    // TextoFalhaPFX before anything is written.
    const ossl::ResultadoPFX aberto = ossl::AbrirPFX(dadosPFX, senha, &pfx);
    if (aberto != ossl::ResultadoPFX::Ok)
        throw EMotorDFeException(ossl::TextoFalhaPFX(aberto));
    const QString serie = ossl::NumeroSerie(pfx.cert.get());
    // An empty serial would give the file name ".p12", so it is refused with the same text as
    // invalid data.
    if (serie.isEmpty())
        throw EMotorDFeException(QStringLiteral("PFXDataToCertContextWinApi: DadosPFX informado não são válidos"));
    if (!QDir().mkpath(FPasta))
        throw EMotorDFeException(QStringLiteral("Erro ao criar a pasta ") + FPasta);
    // Restricts the folder to its owner (rwx------), whether it was just created or already
    // existed.
    QFile::setPermissions(FPasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The .p12 is written before the .pem. Because Listar and ArquivoPFX start from .pem files, a
    // failure between the two writes leaves a .p12 that the store does not list. Importing the
    // same serial again overwrites both files through the rename.
    GravarArquivoInteiro(FPasta + QLatin1Char('/') + serie + QStringLiteral(".p12"), dadosPFX,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The .pem holds only the public certificate, so it is readable by everyone (rw-r--r--).
    GravarArquivoInteiro(FPasta + QLatin1Char('/') + serie + QStringLiteral(".pem"), PEM(pfx.cert.get()),
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
    return serie;
}

TListaCertificados RepositorioCertificados::Listar() const
{
    TListaCertificados lista;
    const QDir pasta(FPasta);
    // Files come sorted by name. A file that cannot be opened, or whose bytes parse as neither PEM
    // nor DER, is skipped without an error.
    const QStringList arquivos = pasta.entryList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name);
    for (const QString &nome : arquivos) {
        QFile f(pasta.filePath(nome));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ossl::X509Ptr cert = ossl::LerCertificado(f.readAll());
        if (cert)
            lista.push_back(ossl::LerDados(cert.get()));
    }
    return lista;
}

std::optional<QString> RepositorioCertificados::ArquivoPFX(const QString &numeroSerie) const
{
    const QDir pasta(FPasta);
    const QStringList arquivos = pasta.entryList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name);
    for (const QString &nome : arquivos) {
        QFile f(pasta.filePath(nome));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ossl::X509Ptr cert = ossl::LerCertificado(f.readAll());
        if (!cert || ossl::NumeroSerie(cert.get()) != numeroSerie)
            continue;
        // completeBaseName keeps everything before the last dot, so "0A1B.pem" leads to "0A1B.p12"
        // in the same folder. A matching .pem without its .p12 lets the scan go on to the next
        // file.
        const QString p12 = pasta.filePath(QFileInfo(nome).completeBaseName() + QStringLiteral(".p12"));
        if (QFileInfo::exists(p12))
            return p12;
    }
    return std::nullopt;
}

std::optional<QByteArray> RepositorioCertificados::LerArquivoSenha(const QString &arquivo, QString *erro)
{
    return LeArquivoSenha(arquivo, erro);
}
