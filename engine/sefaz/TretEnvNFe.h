#pragma once
// The answer of a batch sent for authorisation (retEnviNFe): the receipt to poll with.

#include "engine/model/Conversao.h"
#include "engine/sefaz/TLeitor.h"

#include <QString>

struct TInfREC {
    QString nRec;
    double dhRecbto = 0;
    int tMed = 0; // seconds
};

class TretEnvNFe
{
public:
    TLeitor Leitor;

    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TInfREC infRec;

    // Reads Leitor.Arquivo; false when the root is absent (all fields stay empty) or reading failed.
    bool LerXml();
};
