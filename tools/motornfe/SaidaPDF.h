#pragma once
// Where the printout commands (danfe, evento, inutilizacao) write their PDF: a file, or a folder (an
// existing one, or a name ending in "/") in which the report names the file.

#include <QString>

class TMotorNFeDANFeRL;

void DefinirSaidaPDF(TMotorNFeDANFeRL &relatorio, const QString &saida);
