#pragma once
// The host-table queries of the e-mail features: the notes whose files were not yet e-mailed to their
// clients, the mark of a note e-mailed, and the production notes of a period for the accountant. Each
// keeps the host suite's query text with every value bound; a database failure throws EDatabaseError
// (an unknown column reads "Invalid field name: <column> (...)").

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <optional>

// Authorised notes (status 0) not yet e-mailed, with the client's address: controle,
// datahoraemissao, nfexml, lkcliente, email. With `aPartirDe` only those issued at or after it.
QList<QSqlRecord> NotasSemEnvioEmail(const std::optional<QDateTime> &aPartirDe = std::nullopt,
                                     QString *sqlLog = nullptr);

// Marks the note's files as e-mailed to its client. Rows changed.
int MarcaEmailEnviado(int controleNotaEM, QString *sqlLog = nullptr);

// Every column of the production notes (NFE_AMBIENTE 1) authorised or never given a status, issued
// between the two instants (both included).
QList<QSqlRecord> NotasProducaoDoPeriodo(const QDateTime &inicio, const QDateTime &fim, QString *sqlLog = nullptr);
