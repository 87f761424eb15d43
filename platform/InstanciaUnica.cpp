/*
 * Keeps one lock per title. ArquivoTravaInstancia picks the lock file, and ProgramaJaAberto tries
 * a non-blocking exclusive flock on it. The winning descriptor stays in g_fd until LiberaInstancia
 * closes it, and closing it is what releases the lock.
 */
#include "platform/InstanciaUnica.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
int g_fd = -1;
}

QString ArquivoTravaInstancia(const QString &titulo)
{
    QString nome = titulo;
    // Slashes become underscores so the title stays one file name inside the folder, e.g. "A/B"
    // gives "A_B.lock".
    nome.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QLatin1Char('/') + nome + QStringLiteral(".lock");
    return QStringLiteral("/tmp/%1.%2.lock").arg(nome).arg(::getuid());
}

bool ProgramaJaAberto(const QString &titulo)
{
    // A lock this process already holds counts as not open elsewhere, and no second descriptor is
    // opened.
    if (g_fd >= 0)
        return false;
    const QByteArray caminho = QFile::encodeName(ArquivoTravaInstancia(titulo));
    const int fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false; // No lock can be taken; the program runs rather than refusing to start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder; any other flock error closes the file and lets
        // the program start.
        const bool ocupado = errno == EWOULDBLOCK;
        ::close(fd);
        return ocupado;
    }
    g_fd = fd;
    return false;
}

void LiberaInstancia()
{
    if (g_fd >= 0) {
        ::close(g_fd);
        g_fd = -1;
    }
}
