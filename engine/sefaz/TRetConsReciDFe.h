#pragma once
// The answer of a receipt query (retConsReciNFe): the batch's status and, once the batch is processed
// (cStat 104), one protocol per document in the order of the answer.

#include "engine/model/Conversao.h"
#include "engine/model/TColecao.h"
#include "engine/sefaz/TLeitor.h"

#include <QString>

struct TProtDFeCollectionItem {
    QString Id;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    QString chDFe;
    double dhRecbto = 0;
    QString fusoRecbto; // offset of dhRecbto as SEFAZ wrote it
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    QString XMLprotDFe; // the whole protocol element as received
};
using TProtDFeCollection = TColecao<TProtDFeCollectionItem>;

class TRetConsReciDFe
{
public:
    // tagGrupoMsg names the document kind in the element names: "NFe" gives retConsReciNFe, protNFe
    // and chNFe.
    explicit TRetConsReciDFe(const QString &tagGrupoMsg = QStringLiteral("NFe")) : m_tagGrupoMsg(tagGrupoMsg) {}

    TLeitor Leitor;

    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    QString nRec;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    TProtDFeCollection ProtDFe;

    // Reads Leitor.Arquivo; false when the root is absent (all fields stay empty) or reading failed.
    bool LerXML();

private:
    QString m_tagGrupoMsg;
};
