#pragma once
// The answer of the service-status query (retConsStatServ).

#include "engine/model/Conversao.h"
#include "engine/sefaz/TLeitor.h"

#include <QString>

class TRetConsStatServ
{
public:
    // tagGrupoMsg is appended to the root name (empty for the NF-e).
    explicit TRetConsStatServ(const QString &tagGrupoMsg = {}) : m_tagGrupoMsg(tagGrupoMsg) {}

    TLeitor Leitor;

    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    double dhRecbto = 0;
    int tMed = 0; // seconds
    double dhRetorno = 0;
    QString xObs;

    // Reads Leitor.Arquivo; false when the root is absent (all fields stay empty) or reading failed.
    bool LerXml();

private:
    QString m_tagGrupoMsg;
};
