#pragma once
// Windows-1252, the 8-bit code page of the host suite's INI files and tables. Only 0x80..0x9F differ
// from Latin-1; the five bytes that code page leaves unassigned read as the control character of the
// same value, so reading and writing back keeps them.

#include <QByteArray>
#include <QString>

QString DeCp1252(const QByteArray &bytes);
// Characters the code page has no byte for become "?".
QByteArray ParaCp1252(const QString &texto);
