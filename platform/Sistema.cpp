/*
 * Reads facts about the running system and loads optional shared libraries only after checking
 * their ownership and write permissions. UsuarioWindows falls back from the password database to
 * $USER. VersaoWindows falls back from the emulated registry to uname. CarregaFIX4GBug chains
 * PastaRealExecutavel, CarregaBibliotecaOpcional and ArquivoConfiavel, so the library is looked
 * for only beside the binary named by /proc/self/exe.
 */
#include "platform/Sistema.h"

#include "platform/Registro.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

QString UsuarioWindows()
{
    // sysconf gives -1 when the system sets no fixed size; 16384 bytes is used then.
    long tamanho = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (tamanho <= 0)
        tamanho = 16384;
    std::vector<char> buffer(static_cast<size_t>(tamanho));
    struct passwd pw {
    };
    struct passwd *resultado = nullptr;
    QString nome;
    // getpwuid_r can return 0 with a null result when the user has no entry, hence both checks
    // before reading the name.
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
    // Both values must exist; with only one of them the kernel name and release from uname are
    // returned instead.
    if (versao && build)
        return *versao + QLatin1Char('.') + *build;
    struct utsname u {
    };
    if (::uname(&u) != 0)
        return QString();
    return QString::fromLocal8Bit(u.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(u.release);
}

bool ArquivoConfiavel(const QString &arquivo, QString *motivo)
{
    const auto recusa = [&](const QString &texto) {
        if (motivo)
            *motivo = texto;
        return false;
    };
    const QString absoluto = QFileInfo(arquivo).absoluteFilePath();
    // Accepts root or the effective user as owner; the same test applies to the file and to its
    // folder.
    const auto dono = [](const struct stat &st) { return st.st_uid == 0 || st.st_uid == ::geteuid(); };
    struct stat st {
    };
    // lstat does not follow symbolic links, so a link fails the regular-file test below.
    if (::lstat(QFile::encodeName(absoluto).constData(), &st) != 0)
        return recusa(QStringLiteral("arquivo não encontrado"));
    if (!S_ISREG(st.st_mode))
        return recusa(QStringLiteral("não é um arquivo comum"));
    if (!dono(st) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return recusa(QStringLiteral("o arquivo pode ser alterado por outros usuários"));
    struct stat pasta {
    };
    // The folder is checked too, since whoever may write it can put a different file under the
    // same name.
    if (::stat(QFile::encodeName(QFileInfo(absoluto).absolutePath()).constData(), &pasta) != 0 || !dono(pasta) ||
        (pasta.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return recusa(QStringLiteral("a pasta do arquivo pode ser alterada por outros usuários"));
    return true;
}

bool CarregaBibliotecaOpcional(const QString &arquivo)
{
    if (!ArquivoConfiavel(arquivo))
        return false;
    // The handle is kept for the whole run, as a loaded library would be.
    return ::dlopen(QFile::encodeName(QFileInfo(arquivo).absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL) !=
           nullptr;
}

QString PastaRealExecutavel()
{
    // The /proc/self/exe link names the running binary however it was started; its target is empty
    // when it cannot be read.
    const QString alvo = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (alvo.isEmpty())
        return QString();
    return QFileInfo(alvo).absolutePath() + QLatin1Char('/');
}

bool CarregaFIX4GBug()
{
    const QString pasta = PastaRealExecutavel();
    return !pasta.isEmpty() && CarregaBibliotecaOpcional(pasta + QStringLiteral("FIX4GBug.so"));
}
