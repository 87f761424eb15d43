/*
 * Reads a data/ fixture as UTF-8 text through testsupport::readFile.
 */
#include "EventoInutApoio.h"

#include "tests/support/TestSupport.h"

namespace apoio
{

QString Dado(const char *caminho)
{
    return QString::fromUtf8(testsupport::readFile(QStringLiteral(RAVENDO_TEST_DATA_DIR "/") + QLatin1String(caminho)));
}

} // namespace apoio
