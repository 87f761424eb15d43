#pragma once
// Helpers of the writer tests: generate a note, validate it against the official schemas with
// libxml2, cut out one group of the output.

#include "engine/xml/TNFeW.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace escritor
{

struct Resultado {
    QString xml;
    QStringList alertas;
    bool semAlertas = false;
};

// Runs the writer on the note; `ajustar` may change the writer's options first.
Resultado Gerar(TNFe &nfe, const std::function<void(TNFeW &)> &ajustar = {});

// The first item's IPI with both rate and unit values, PIS by quantity, and PIS ST with both value and
// quantity bases beside a COFINS ST with only its value: what the writer must warn about.
void ImpostosEmConflito(TNFe &nfe);

// Schema validation with libxml2 against a file of resources/schemas (parsed once per file).
bool ValidarXsd(const QString &xml, const QString &schema, QString *erro);

// The first element named `tag` (start tag to its end tag), or empty when there is none; `n` picks a
// later occurrence.
QString Fragmento(const QString &xml, const QString &tag, int n = 0);

} // namespace escritor
