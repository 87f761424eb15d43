#pragma once
// The largest XML document the engine reads from outside (files, stored notes, SEFAZ answers). The
// biggest NF-e the layout allows (990 items) stays under 1 MB, so 16 MiB is generous; a file far
// beyond it is no fiscal document, and parsing it whole would cost some twenty times its size in
// memory. It is refused before it is parsed.

#include <QByteArray>
#include <QString>

inline constexpr qint64 kTamanhoMaximoXML = 16 * 1024 * 1024;

// The refusal of a document of that many bytes (or characters).
QString TextoXMLGrandeDemais(qint64 tamanho);
// Raises EMotorDFeException with that text when tamanho is over the limit.
void VerificarTamanhoXML(qint64 tamanho);
