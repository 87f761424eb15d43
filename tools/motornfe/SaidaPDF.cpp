/*
 * A trimmed path ending in "/" or naming an existing folder becomes the report's folder; anything
 * else becomes the absolute file name.
 */
#include "SaidaPDF.h"

#include "printouts/TMotorNFeDANFeRL.h"

#include <QFileInfo>

void DefinirSaidaPDF(TMotorNFeDANFeRL &relatorio, const QString &saida)
{
    const QString s = saida.trimmed();
    if (s.endsWith(QLatin1Char('/')) || QFileInfo(s).isDir())
        relatorio.SetPathPDF(s.endsWith(QLatin1Char('/')) ? s : s + QLatin1Char('/'));
    else
        relatorio.SetNomeDocumento(QFileInfo(s).absoluteFilePath());
}
