#pragma once
// The NF-e schemas the program carries, written out for the commands that validate or send.

#include <QString>

// Writes the 28 embedded schema files into a private temporary folder that exists; false when one cannot
// be written.
bool GravarSchemasEmbutidos(const QString &pasta);
