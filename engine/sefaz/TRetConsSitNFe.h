#pragma once
// The answer of a protocol query of one document (retConsSitNFe): its status, its authorisation
// protocol, an old-style cancellation and the events attached to it. The synchronous authorisation
// answer is read with it too, once its root has been renamed.

#include "engine/model/Conversao.h"
#include "engine/model/TColecao.h"
#include "engine/model/TNFe.h"
#include "engine/sefaz/TLeitor.h"
#include "engine/sefaz/TRetEventoNFe.h"

#include <QString>

// A cancellation answered in the layout before events (infCanc).
struct TRetCancNFe {
    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString chNFE;
    double dhRecbto = 0;
    QString nProt;
};

using TRetEventoNFeCollection = TColecao<TRetEventoNFe>;

class TRetConsSitNFe
{
public:
    TLeitor Leitor;

    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    QString nRec;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    double dhRecbto = 0;
    QString chNFe;
    TProcNFe protNFe;   // Versao holds the protocol's versao attribute
    QString XMLprotNFe; // the whole protNFe element as received
    TRetCancNFe retCancNFe;
    TRetEventoNFeCollection procEventoNFe;

    // Reads Leitor.Arquivo; false when the root is absent (all fields stay empty) or reading failed.
    bool LerXml();
};
