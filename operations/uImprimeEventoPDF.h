#pragma once
// The PDF printout of a recorded NF-e event (cancellation or correction letter): a fresh engine
// without certificate, the note and the processed event loaded, the report writing into the PDF
// folder of the workstation (DefinePastaPDF), the file named after the event identifier.

#include <QString>

// Writes the printout of the processed event (procEventoNFe) with its note (nfeProc; may be empty)
// and returns the file the report was asked to write: PDF folder + the event identifier without its
// "ID" + "-procEventoNFe.pdf". The caller checks that it exists. Throws the engine's exceptions.
QString GeraPDFEvento(const QString &xmlEvento, const QString &xmlNota);

// The printout of a cancellation (after it is accepted, and from the notes browser): written, logged
// and opened. A file that was not written, or an exception, is shown and logged. Returns the file, or
// empty.
QString ImprimeEventoPDF(const QString &xmlEvento, const QString &xmlNota);
