#include "platform/Sistema.h"

#include "platform/Registro.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

QString UsuarioWindows()
{
    long tamanho = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (tamanho <= 0)
        tamanho = 16384;
    std::vector<char> buffer(static_cast<size_t>(tamanho));
    struct passwd pw {
    };
    struct passwd *resultado = nullptr;
    QString nome;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &resultado) == 0 && resultado)
        nome = QString::fromLocal8Bit(resultado->pw_name);
    if (nome.isEmpty())
        nome = qEnvironmentVariable("USER");
    return nome.left(250);
}

QString VersaoAplicativo()
{
    return QStringLiteral("%1.%2.%3").arg(RAVENDO_VERSION_MAJOR).arg(RAVENDO_VERSION_MINOR).arg(RAVENDO_VERSION_PATCH);
}

QString VersaoWindows()
{
    const QString chave = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    const auto versao = LeValorRegistro(Hive::LocalMachine, chave, QStringLiteral("CurrentVersion"));
    const auto build = LeValorRegistro(Hive::LocalMachine, chave, QStringLiteral("CurrentBuild"));
    if (versao && build)
        return *versao + QLatin1Char('.') + *build;
    struct utsname u {
    };
    if (::uname(&u) != 0)
        return QString();
    return QString::fromLocal8Bit(u.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(u.release);
}

bool CarregaBibliotecaOpcional(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    if (!info.isFile())
        return false;
    // The handle is kept for the whole run, as a loaded library would be.
    return ::dlopen(QFile::encodeName(info.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL) != nullptr;
}
