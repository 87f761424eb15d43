#pragma once
// Helpers of the event and voiding printout tests: events and voiding requests built by the engine,
// signed with the test PKI (fixture "pki") and processed with a SEFAZ answer, as the program stores
// them; an engine with the report linked; what poppler sees in the PDFs (ApoioDANFE.h).

#include "ApoioDANFE.h"

#include "engine/sefaz/TMotorNFe.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace evento
{

// The shared base note (authorised, number 123, series 1) as stored (nfeProc), and its access key.
QString XmlNota();
QString ChaveNota();

// A signed event of the type for the key (the base note's by default), with the type's details filled
// in, changed by `ajuste`, and processed with SEFAZ's result: cStat 135, protocol 135240000099001,
// registered on 16/03/2024 10:41:05. The procEventoNFe text.
QString EventoProcessado(TTpEvento tipo, const std::function<void(TInfEvento &)> &ajuste = {},
                         const QString &chave = QString());
// The event's identifier: "ID" + type code + key + the sequence in two digits.
QString IdEvento(TTpEvento tipo, int sequencia = 1, const QString &chave = QString());

// A signed voiding request of the base note's emitter (series 1, numbers 10 to 20, 2024, homologation)
// processed with SEFAZ's answer: cStat 102, protocol 135240000030001 of 16/03/2024 14:22:10.
QString InutilizacaoProcessada();

// An engine with a report linked to it that writes PDFs into a folder of its own, without preview.
struct Cena {
    QTemporaryDir pasta;
    TMotorNFe motor;
    TMotorNFeDANFeRL danfe;

    Cena();
    QString Pasta() const { return pasta.path() + QLatin1Char('/'); }
    // Loads the base note into the document set.
    void CarregarNota();
    void CarregarEvento(const QString &xml);
    // A correction letter of the base note as read from a file, its conditions of use far longer than
    // the fixed text: 700 words cond0001..cond0700, and a correction of 120 words corr0001..corr0120.
    TInfEventoCollectionItem &CarregarCartaLonga();
    // A 120x60 picture written to the scene's folder and set as the logo and the watermark; false when
    // it could not be written.
    bool ComLogoEMarcaDagua();
};

// Keeps a copy of a PDF in $RAVENDO_AMOSTRAS_DANFE (when set) to look at.
void GuardarAmostra(const QString &arquivo, const QString &nome);

// The catch of a call: the message of the engine exception it raised, empty when none.
QString MensagemDe(const std::function<void()> &f);

} // namespace evento
