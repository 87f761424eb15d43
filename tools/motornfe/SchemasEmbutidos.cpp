#include "SchemasEmbutidos.h"

#include "resources/Recursos.h"

#include <QFile>

#include <string>

bool GravarSchemasEmbutidos(const QString &pasta)
{
    // The folder is a private temporary one removed when the command ends: the files are written
    // plainly, without the flush to disk of a whole-file write, which would cost more than the command.
    const auto &nomes = recursos::NomesSchemas();
    for (size_t i = 0; i < nomes.size(); ++i) {
        const std::string chave = (i + 1 < 10 ? "NFe0" : "NFe") + std::to_string(i + 1);
        const auto dados = recursos::Recurso(chave);
        if (!dados)
            return false;
        QFile f(pasta + QLatin1Char('/') + QString::fromLatin1(nomes[i].data(), qsizetype(nomes[i].size())) +
                QStringLiteral(".xsd"));
        if (!f.open(QIODevice::WriteOnly) || f.write(dados->data(), qint64(dados->size())) != qint64(dados->size()) ||
            !f.flush())
            return false;
    }
    return true;
}
