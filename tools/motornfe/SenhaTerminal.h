#pragma once
// The certificate password for motornfe: from a file readable only by its owner (--senha-arquivo), or
// asked on the terminal without echo. Never taken from the command line, where every local user could
// read it.

#include <QByteArray>
#include <QString>

#include <optional>

// Asks on the controlling terminal (/dev/tty) with echo off; nothing when there is no terminal.
std::optional<QByteArray> PerguntarSenha(const QString &prompt);

// The password from --senha-arquivo when given, else asked on the terminal. Fills erro when neither works.
std::optional<QByteArray> ObterSenha(const QString &arquivoSenha, const QString &prompt, QString *erro);

// Registers with the security facade the terminal questions for a certificate's password and for a
// token's PIN (A3); with no terminal they fail, asking for --senha-arquivo.
void RegistrarPerguntasTerminal();
