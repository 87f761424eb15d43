#pragma once
// The answer to a voiding request (retInutNFe), or a processed voiding (ProcInutNFe) read back.

#include "engine/model/Conversao.h"
#include "engine/sefaz/TLeitor.h"

#include <QString>

class TRetInutNFe
{
public:
    TLeitor Leitor;

    QString Id; // the request's identifier, read from a processed voiding
    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int ano = 0;
    QString CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    double dhRecbto = 0;
    QString nProt;
    QString xJust;

    // Reads Leitor.Arquivo; false when neither an answer nor a voiding is there, or reading failed
    // (what was read stays).
    bool LerXml();
};
