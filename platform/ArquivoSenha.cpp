/*
 * Reads a secret from a file only after checking, on the opened descriptor, that it is a regular
 * file owned by the effective user with no group or other permission bits, and returns its first
 * line. Because fstat works on the descriptor, the file checked is the file read. Each refusal
 * returns nothing and, when erro is given, a message naming the file.
 */
#include "platform/ArquivoSenha.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Closes the descriptor on every way out.
struct Descritor {
    // -1 when open failed; the destructor then skips close.
    int fd;
    ~Descritor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

std::optional<QByteArray> LeArquivoSenha(const QString &arquivo, QString *erro, const QString &nome)
{
    const auto recusa = [&](const QString &texto) -> std::optional<QByteArray> {
        if (erro)
            *erro = texto;
        return std::nullopt;
    };
    const QString arquivoNome = QStringLiteral("O arquivo ") + nome + QLatin1Char(' ') + arquivo;
    // O_NONBLOCK: a FIFO put in the file's place must not hang the program; it is refused below.
    const Descritor d{
        ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (d.fd < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link,
        // which gets its own message.
        if (errno == ELOOP)
            return recusa(arquivoNome + QStringLiteral(" é um link simbólico; informe o próprio arquivo"));
        if (errno == ENOENT || errno == ENOTDIR)
            return recusa(QStringLiteral("Arquivo ") + nome + QStringLiteral(" não encontrado: ") + arquivo);
        return recusa(QStringLiteral("Não foi possível ler o arquivo ") + nome + QLatin1Char(' ') + arquivo);
    }
    struct stat st {
    };
    if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return recusa(arquivoNome + QStringLiteral(" não é um arquivo comum"));
    // Mode 0600 or 0400 passes; 0640 fails because of its group read bit.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return recusa(arquivoNome + QStringLiteral(" deve pertencer ao usuário e ser legível apenas por ele "
                                                   "(permissão 0600: chmod 600)"));
    QByteArray dados;
    char bloco[4096];
    // Reads 4096-byte blocks, retrying after EINTR, and stops at end of file, at the first
    // newline, or once 4096 bytes are held.
    for (;;) {
        const ssize_t lidos = ::read(d.fd, bloco, sizeof bloco);
        if (lidos < 0 && errno == EINTR)
            continue;
        if (lidos < 0)
            return recusa(QStringLiteral("Não foi possível ler o arquivo ") + nome + QLatin1Char(' ') + arquivo);
        if (lidos == 0)
            break;
        dados.append(bloco, lidos);
        if (dados.contains('\n') || dados.size() >= 4096)
            break;
    }
    const qsizetype fim = dados.indexOf('\n');
    // The secret is the text before the first newline, or at most 4096 bytes when there is none;
    // trailing carriage returns are dropped, so a CRLF line gives the same secret. An empty file
    // gives an empty array, not nothing.
    QByteArray senha = dados.left(fim >= 0 ? fim : 4096);
    while (senha.endsWith('\r'))
        senha.chop(1);
    return senha;
}
