/*
 * Reads SEFAZ's answer to a batch send (retEnviNFe) through the shared reader: the batch's status
 * and, when one was given, the receipt.
 */
#include "engine/sefaz/TretEnvNFe.h"

#include "engine/sefaz/RetornoApoio.h"

bool TretEnvNFe::LerXml()
{
    return retorno::Ler([&] {
        // Without retEnviNFe the text holds no answer, and nothing is read.
        if (Leitor.rExtrai(1, QStringLiteral("retEnviNFe")).isEmpty())
            return false;
        versao = Leitor.rAtributo(QStringLiteral("versao"));
        tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
        verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
        cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
        xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
        cUF = Leitor.rCampoInt(QStringLiteral("cUF"));
        // The receipt group's fields are read wherever they sit inside the answer.
        infRec.nRec = Leitor.rCampoStr(QStringLiteral("nRec"));
        infRec.dhRecbto = Leitor.rCampoDatHor(QStringLiteral("dhRecbto"));
        infRec.tMed = Leitor.rCampoInt(QStringLiteral("tMed"));
        return true;
    });
}
