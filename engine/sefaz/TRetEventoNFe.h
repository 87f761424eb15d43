#pragma once
// The answer to a batch of events (retEnvEvento), or a processed event (procEventoNFe) or an event
// request read back: the batch's status, one result per event, and, when the text holds the event
// itself, the event's own fields and signature.

#include "engine/model/Conversao.h"
#include "engine/model/TColecao.h"
#include "engine/model/TNFe.h"
#include "engine/sefaz/TInfEvento.h"
#include "engine/sefaz/TLeitor.h"

#include <QString>
#include <QStringList>

// The result of one event as SEFAZ registered (or refused) it.
struct TRetInfEvento {
    QString Id;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chNFe;
    TTpEvento tpEvento = teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest; // CNPJ or CPF of the recipient
    QString emailDest;
    int cOrgaoAutor = 0;
    double dhRegEvento = 0;
    QString nProt;
    QStringList chNFePend;
    // The result element as received; for a sent event, the processed event built from it.
    QString XML;
    // Full path of the saved processed event.
    QString NomeArquivo;
};

struct TRetInfEventoCollectionItem {
    TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TColecao<TRetInfEventoCollectionItem>;

class TRetEventoNFe
{
public:
    TLeitor Leitor;

    int idLote = 0;
    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    TRetInfEventoCollection retEvento;
    // The event itself, when the text holds it (a processed event or a request).
    TInfEvento InfEvento;
    TSignature signature;
    // The text read, when it was handed over by another reader (an event attached to a query answer).
    QString XML;

    // Reads Leitor.Arquivo. True when an event or an answer was found and read; false when neither
    // is there, or reading failed (what was read stays).
    bool LerXml();

private:
    bool lerEvento();
};
