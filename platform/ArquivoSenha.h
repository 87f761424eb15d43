#pragma once
// Password files (the database's, the certificate's of unattended machines, motornfe --senha-arquivo).
// The file is opened first, without following a symbolic link, and the open file is what is checked:
// a path that changes between a check and the open cannot hand over another file.

#include <QByteArray>
#include <QString>

#include <optional>

// The first line of the file (at most 4096 bytes, line end removed). Refused, with the reason in *erro
// and nothing read, unless it is a regular file (not a symbolic link, a FIFO or a device) owned by this
// user that no group or other user may read or write (mode 0600 or stricter). `nome` names the file in
// the texts ("de senha", "de senha do banco de dados"); the password never appears in them.
std::optional<QByteArray> LeArquivoSenha(const QString &arquivo, QString *erro,
                                         const QString &nome = QStringLiteral("de senha"));
