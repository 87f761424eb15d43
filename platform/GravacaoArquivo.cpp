/*
 * Writes files whole on POSIX. GravaArquivoInteiro creates a temporary file next to the target
 * with mkostemp and gives it the target's permissions. It then writes the data, runs fdatasync and
 * renames the temporary over the target. Any failure after creation deletes the temporary. Each
 * failure is recorded per thread for UltimoErroGravacao, and also in *erro when given. An atomic
 * byte limit lets tests force a short write. CriaPasta creates each path component in turn.
 */
#include "platform/GravacaoArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Byte limit for forced failures, where -1 disables it. It is atomic because writers on any thread
// read it.
std::atomic<qint64> g_falhaAposBytes{-1};
thread_local QString t_ultimoErro;

QString descricao(int erro)
{
    return QString::fromLocal8Bit(std::strerror(erro));
}

// Records the message for this thread and for the caller, and returns false so callers can return
// its result directly.
bool falha(const QString &texto, QString *erro)
{
    t_ultimoErro = texto;
    if (erro)
        *erro = texto;
    return false;
}
} // namespace

bool CriaPasta(const QString &pasta, QString *erro)
{
    // The path is made absolute and cleaned, so the first part of the split is empty (the root).
    // That part is skipped, while caminho still starts with "/".
    const QString limpa = QDir::cleanPath(QDir(pasta).absolutePath());
    QString caminho;
    for (const QString &parte : limpa.split(QLatin1Char('/'))) {
        caminho += parte + QLatin1Char('/');
        if (parte.isEmpty())
            continue;
        const QByteArray nativo = QFile::encodeName(caminho);
        // EEXIST is accepted so that folders already present pass. The stat below then checks that
        // what exists really is a folder.
        if (::mkdir(nativo.constData(), 0777) != 0 && errno != EEXIST) {
            if (erro)
                *erro = descricao(errno);
            return false;
        }
        struct stat st {
        };
        if (::stat(nativo.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            if (erro)
                *erro = descricao(ENOTDIR);
            return false;
        }
    }
    return true;
}

namespace gravacao
{
void DefineFalhaAposBytes(qint64 bytes)
{
    g_falhaAposBytes = bytes;
}
} // namespace gravacao

QString UltimoErroGravacao()
{
    return t_ultimoErro;
}

bool GravaArquivoInteiro(const QString &arquivo, const QByteArray &dados, QString *erro)
{
    const QFileInfo info(arquivo);
    const QString pasta = info.absolutePath();
    QByteArray modelo =
        QFile::encodeName(pasta + QLatin1Char('/') + QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd < 0)
        return falha(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(arquivo, descricao(errno)),
                     erro);
    // Closes and deletes the temporary file, then reports failure with the given errno value.
    auto desiste = [&](int codigo) {
        ::close(fd);
        ::unlink(modelo.constData());
        return falha(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, descricao(codigo)),
                     erro);
    };

    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat atual {
    };
    const QByteArray nomeDestino = QFile::encodeName(info.absoluteFilePath());
    mode_t modo = 0;
    if (::stat(nomeDestino.constData(), &atual) == 0) {
        modo = atual.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to 0 and restored at once. A new file
        // then gets 0666 minus the mask, e.g. 0644 with mask 022.
        const mode_t mascara = ::umask(0);
        ::umask(mascara);
        modo = 0666 & ~mascara;
    }
    // Without this call, the file would keep the mode mkostemp created it with instead of the
    // target's.
    if (::fchmod(fd, modo) != 0)
        return desiste(errno);

    const qint64 limite = g_falhaAposBytes.load();
    qint64 escritos = 0;
    while (escritos < dados.size()) {
        qint64 quanto = dados.size() - escritos;
        // Example: with limite 10 and 25 bytes of data, the first write is cut to 10 bytes. The
        // next pass finds quanto 0 and fails with ENOSPC.
        if (limite >= 0 && escritos + quanto > limite) {
            quanto = limite - escritos;
            if (quanto <= 0)
                return desiste(ENOSPC);
        }
        const ssize_t n = ::write(fd, dados.constData() + escritos, size_t(quanto));
        // An interrupted write is retried, while a write of zero bytes is taken as a full disk.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return desiste(n < 0 ? errno : ENOSPC);
        escritos += n;
    }
    // The data reaches the disk before the rename, so after a crash the target holds either its
    // old or its new content.
    if (::fdatasync(fd) != 0)
        return desiste(errno);
    if (::close(fd) != 0) {
        const int codigo = errno;
        ::unlink(modelo.constData());
        return falha(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, descricao(codigo)),
                     erro);
    }
    if (::rename(modelo.constData(), nomeDestino.constData()) != 0) {
        const int codigo = errno;
        ::unlink(modelo.constData());
        return falha(QStringLiteral("Não foi possível substituir o arquivo \"%1\": %2").arg(arquivo, descricao(codigo)),
                     erro);
    }
    // Success clears this thread's last error.
    t_ultimoErro.clear();
    return true;
}
