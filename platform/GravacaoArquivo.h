#pragma once
// Whole-file writes: the data goes to a temporary file in the same folder, is flushed to disk and
// then renamed over the target, so the target holds either its old or its new content, never a
// part.

#include <QByteArray>
#include <QString>

// Writes the file whole. False on failure, with the reason in *erro; the old file is kept.
bool GravaArquivoInteiro(const QString &arquivo, const QByteArray &dados, QString *erro = nullptr);
// Creates the folder and any missing parents. False on failure, with the system's text of the
// error (e.g. "Permission denied") in *erro.
bool CriaPasta(const QString &pasta, QString *erro = nullptr);
// Reason of the last failure of GravaArquivoInteiro in this thread.
QString UltimoErroGravacao();

namespace gravacao
{
// Test seam: the next whole-file writes fail after this many bytes of data reached the temporary
// file (-1 turns it off).
void DefineFalhaAposBytes(qint64 bytes);
} // namespace gravacao
