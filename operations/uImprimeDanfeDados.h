#pragma once
// The DANFE of a stored note, printed again or saved as PDF, without the window: the note's row and
// the print or PDF job (a fresh engine and report, the program's report settings).

#include <QSqlRecord>
#include <QString>

#include <optional>

// The note with its order and client: Controle, NFE_CHAVE, NFeStatus, NfeXML, Pedido, Nota, Nome.
// Nothing when the key does not exist. Throws EDatabaseError.
std::optional<QSqlRecord> NotaParaDanfe(int controleNotaEM);

// Prints the DANFE of the note XML (nfeProc) on the configured DANFE printer, or on the one the print
// dialog gives when none is configured (Cancel prints nothing). True when the job was sent. Failures
// are shown and logged.
bool ImprimeDANFeNota(const QString &xmlNota);

// Writes the DANFE of the note XML as PDF in the working PDF folder as key + "-nfe.pdf" and tells
// whether the file was saved. The file, or empty.
QString SalvaDANFePDFNota(const QString &xmlNota);
