/*
 * Reads the answer to a voiding, or a processed voiding that holds both the request and the
 * answer, through the shared reader. Each rExtrai picks the group that the following field reads
 * come from.
 */
#include "engine/sefaz/TRetInutNFe.h"

#include "engine/sefaz/RetornoApoio.h"

bool TRetInutNFe::LerXml()
{
    // The request's identifier is taken first, because picking retInutNFe afterwards moves the
    // reads away from the request.
    return retorno::Ler([&] {
        // A processed voiding: the identifier is the request's.
        if (!Leitor.rExtrai(1, QStringLiteral("inutNFe")).isEmpty())
            Id = Leitor.rAtributo(QStringLiteral("Id"), QStringLiteral("infInut"));

        // The answer is preferred. A request read alone has no retInutNFe, so its infInut supplies
        // the fields, and answer-only ones such as cStat and nProt are read from a group that
        // lacks them.
        if (Leitor.rExtrai(1, QStringLiteral("retInutNFe")).isEmpty() &&
            Leitor.rExtrai(1, QStringLiteral("infInut")).isEmpty())
            return false;
        versao = Leitor.rAtributo(QStringLiteral("versao"));
        tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
        verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
        cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
        xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
        cUF = Leitor.rCampoInt(QStringLiteral("cUF"));
        ano = Leitor.rCampoInt(QStringLiteral("ano"));
        CNPJ = Leitor.rCampoStr(QStringLiteral("CNPJ"));
        Modelo = Leitor.rCampoInt(QStringLiteral("mod"));
        Serie = Leitor.rCampoInt(QStringLiteral("serie"));
        nNFIni = Leitor.rCampoInt(QStringLiteral("nNFIni"));
        nNFFin = Leitor.rCampoInt(QStringLiteral("nNFFin"));
        dhRecbto = Leitor.rCampoDatHor(QStringLiteral("dhRecbto"));
        nProt = Leitor.rCampoStr(QStringLiteral("nProt"));

        // The justification is the request's: the first infInut of the whole text.
        Leitor.rExtrai(1, QStringLiteral("infInut"));
        xJust = Leitor.rCampoStr(QStringLiteral("xJust"));
        return true;
    });
}
