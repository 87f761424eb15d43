#pragma once
// The DANFE of the program: the report settings every print or PDF job applies (ConfiguraDANFE) and the
// PDF made right after a note is authorised.

#include <QString>

class TMotorNFeDANFeRL;

// Applies the program's settings to a fresh report: the emitter's logo when its file exists, site and
// e-mail, address font size 8, product-code column 65, no system text; with `definePasta` the PDF
// folder of DefinePastaPDF.
void ConfiguraDANFE(TMotorNFeDANFeRL &danfe, bool definePasta);

// The DANFE PDF of an authorised note (its nfeProc text): a fresh engine and report, the PDF folder
// (asked once per run when "PedeCaminhoPDF" is set), the file folder + key + "-nfe.pdf", opened when
// "MostraDanfe" is set and copied to the second folder when "PDFAux" is set. Failures are shown and
// logged. Returns the PDF written, or empty.
QString GeraDANFePDFEmissao(const QString &xmlNota);

// Whether the PDF folder was already chosen in this run (tests start over with false).
bool PastaPDFEscolhidaNestaExecucao();
void DefinePastaPDFEscolhida(bool escolhida);
