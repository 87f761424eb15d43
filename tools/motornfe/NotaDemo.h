#pragma once
// The demo note: a small cash sale of a Simples Nacional stationery shop in São Paulo city to a final
// consumer, complete enough to pass the schema and the SEFAZ checks of the homologation environment.
// The demo (./ravendo-demo) sends it before the road from the host database exists.

#include "engine/model/TNFe.h"

#include <QDateTime>
#include <QString>

struct TDadosNotaDemo {
    QString CNPJEmitente; // must be the certificate's CNPJ for SEFAZ to accept the note
    int numero = 1;
    int serie = 1;
    TTipoAmbiente ambiente = taHomologacao;
    QDateTime emissao; // invalid: one minute ago
};

// Fills a fresh document model (items, totals and payment agree with one another); the numeric code
// is left to the writer, which draws it at random.
void PreencherNotaDemo(TNFe &nfe, const TDadosNotaDemo &dados);
