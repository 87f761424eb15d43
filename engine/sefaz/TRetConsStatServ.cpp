/*
 * Reads the status-query answer from Leitor into the public fields, inside retorno::Ler. It gives
 * false when the root is missing; the root's name is retConsStatServ followed by m_tagGrupoMsg, so
 * the empty default looks for retConsStatServ itself.
 */
#include "engine/sefaz/TRetConsStatServ.h"

#include "engine/sefaz/RetornoApoio.h"

bool TRetConsStatServ::LerXml()
{
    return retorno::Ler([&] {
        if (Leitor.rExtrai(1, QStringLiteral("retConsStatServ") + m_tagGrupoMsg).isEmpty())
            return false;
        versao = Leitor.rAtributo(QStringLiteral("versao"));
        tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
        verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
        cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
        xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
        cUF = Leitor.rCampoInt(QStringLiteral("cUF"));
        dhRecbto = Leitor.rCampoDatHor(QStringLiteral("dhRecbto"));
        tMed = Leitor.rCampoInt(QStringLiteral("tMed"));
        dhRetorno = Leitor.rCampoDatHor(QStringLiteral("dhRetorno"));
        xObs = Leitor.rCampoStr(QStringLiteral("xObs"));
        return true;
    });
}
