/*
 * Supplies certificate passwords either from an owner-only file or by prompting on /dev/tty with
 * echo off. It also installs password and PIN callbacks on TDFeSSL that prompt the same way and
 * throw when no terminal can be opened.
 */
#include "SenhaTerminal.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/TDFeSSL.h"

#include "engine/security/RepositorioCertificados.h"

#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

std::optional<QByteArray> PerguntarSenha(const QString &prompt)
{
    // Opens the controlling terminal rather than stdin, so prompting still works when the
    // command's input or output is redirected. O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const QByteArray p = prompt.toUtf8();
    if (::write(fd, p.constData(), size_t(p.size())) < 0) {
        ::close(fd);
        return std::nullopt;
    }
    termios antes{};
    // When the descriptor is not a terminal, tcgetattr fails, echo is left alone and the line is
    // still read.
    const bool terminal = ::tcgetattr(fd, &antes) == 0;
    if (terminal) {
        termios semEco = antes;
        // Only ECHO is cleared, so the terminal still delivers the line on Enter. TCSAFLUSH
        // discards anything typed before the prompt.
        semEco.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &semEco);
    }
    QByteArray senha;
    char c;
    // Reads byte by byte until a newline, end of file or an error; end of file returns what was
    // read so far, possibly an empty password.
    while (::read(fd, &c, 1) == 1 && c != '\n')
        senha.append(c);
    if (terminal)
        ::tcsetattr(fd, TCSAFLUSH, &antes);
    if (::write(fd, "\n", 1) < 0) {
        // the newline only tidies the terminal
    }
    ::close(fd);
    // Removes the CR that terminals sending CR LF leave before the newline.
    if (senha.endsWith('\r'))
        senha.chop(1);
    return senha;
}

std::optional<QByteArray> ObterSenha(const QString &arquivoSenha, const QString &prompt, QString *erro)
{
    // A password file takes precedence over the terminal, and LerArquivoSenha reports its own
    // errors through erro.
    if (!arquivoSenha.isEmpty())
        return RepositorioCertificados::LerArquivoSenha(arquivoSenha, erro);
    std::optional<QByteArray> senha = PerguntarSenha(prompt);
    // erro must point to a string whenever no password file is given, because it is written here
    // on failure.
    if (!senha)
        *erro = QStringLiteral("Sem terminal para perguntar a senha: informe-a com --senha-arquivo");
    return senha;
}

void RegistrarPerguntasTerminal()
{
    const auto perguntar = [](const QString &prompt) {
        const auto senha = PerguntarSenha(prompt);
        if (!senha)
            throw EMotorDFeException(
                QStringLiteral("Sem terminal para perguntar a senha: informe-a com --senha-arquivo"));
        return *senha;
    };
    // Each callback captures a copy of perguntar, so the lambdas stay usable after this function
    // returns.
    TDFeSSL::RegistrarProvedorSenha([perguntar](const QString &serie) {
        return perguntar(QStringLiteral("Senha do certificado %1: ").arg(serie));
    });
    TDFeSSL::RegistrarProvedorPin([perguntar](const QString &serie, const QString &token) {
        return perguntar(QStringLiteral("PIN do token \"%1\" (certificado %2): ").arg(token, serie));
    });
}
