#pragma once
// The host tables and columns the program reads and writes, as one script for both engines.
// Written once for SQLite and PostgreSQL; the only dialect difference is the auto-numbered key
// column ("{CHAVE}": INTEGER PRIMARY KEY AUTOINCREMENT / SERIAL PRIMARY KEY). Identifiers are never
// quoted, so PostgreSQL folds them to lower case and every query may write them in any case.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The script as written, with "{CHAVE}" unresolved.
QString ScriptEsquemaBD();
// The statements of the script for one driver ("QSQLITE" or "QPSQL").
QStringList ComandosEsquemaBD(const QString &driver);
// Table names the script creates, in script order.
QStringList TabelasDoEsquemaBD();
// Creates every table (and index) in one transaction. False with the reason in erro.
bool CriaEsquemaBD(const QSqlDatabase &db, QString *erro = nullptr);
