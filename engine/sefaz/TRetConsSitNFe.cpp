/*
 * Reads a document's protocol-query answer from Leitor. The head is read first, then the protocol
 * when the code is one that carries it. Next comes an infCanc cancellation for the codes that mean
 * cancelled without an event. Last, each procEventoNFe is passed to a reader of its own.
 * Everything runs inside retorno::Ler, which gives the result.
 */
#include "engine/sefaz/TRetConsSitNFe.h"

#include "engine/sefaz/RetornoApoio.h"

namespace
{

// Codes with which the answer carries the document's protocol.
bool TemProtocolo(int cStat)
{
    // protNFe is read only for these codes; with any other code it is skipped even when present.
    switch (cStat) {
    case 100:
    case 101:
    case 104:
    case 110:
    case 150:
    case 151:
    case 155:
    case 301:
    case 302:
    case 303:
        return true;
    default:
        return false;
    }
}

// These three codes are also protocol codes, so such an answer may fill both protNFe and
// retCancNFe.
bool CanceladaSemEvento(int cStat)
{
    return cStat == 101 || cStat == 151 || cStat == 155;
}

} // namespace

bool TRetConsSitNFe::LerXml()
{
    return retorno::Ler([&] {
        if (Leitor.rExtrai(1, QStringLiteral("retConsSitNFe")).isEmpty())
            return false;
        // No element is named, so the attribute is taken from the root just extracted.
        versao = Leitor.rAtributo(QStringLiteral("versao"));
        tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
        verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
        nRec = Leitor.rCampoStr(QStringLiteral("nRec"));
        cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
        xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
        cUF = Leitor.rCampoInt(QStringLiteral("cUF"));
        dhRecbto = Leitor.rCampoDatHor(QStringLiteral("dhRecbto"));
        chNFe = Leitor.rCampoStr(QStringLiteral("chNFe"));

        if (TemProtocolo(cStat)) {
            XMLprotNFe = Leitor.rExtrai(2, QStringLiteral("protNFe"));
            // protNFe's fields are written only when the element is present.
            if (!XMLprotNFe.isEmpty()) {
                protNFe.Versao = Leitor.rAtributo(QStringLiteral("versao"), QStringLiteral("protNFe"));
                Leitor.rExtrai(3, QStringLiteral("infProt"));
                protNFe.tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
                protNFe.verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
                protNFe.chNFe = Leitor.rCampoStr(QStringLiteral("chNFe"));
                protNFe.dhRecbto = Leitor.rCampoDatHor(QStringLiteral("dhRecbto"));
                protNFe.fusoRecbto = Leitor.rCampoFuso(QStringLiteral("dhRecbto"));
                protNFe.nProt = Leitor.rCampoStr(QStringLiteral("nProt"));
                protNFe.digVal = Leitor.rCampoStr(QStringLiteral("digVal"));
                protNFe.cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
                protNFe.xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
                protNFe.cMsg = Leitor.rCampoInt(QStringLiteral("cMsg"));
                protNFe.xMsg = Leitor.rCampoStr(QStringLiteral("xMsg"));
            }
        }

        // Zeroed on every read, so retCancNFe.cStat 0 means this answer held no old-style
        // cancellation.
        retCancNFe.cStat = 0;
        if (CanceladaSemEvento(cStat) && !Leitor.rExtrai(2, QStringLiteral("infCanc")).isEmpty()) {
            retCancNFe.tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
            retCancNFe.verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
            retCancNFe.cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
            retCancNFe.xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
            retCancNFe.cUF = Leitor.rCampoInt(QStringLiteral("cUF"));
            retCancNFe.chNFE = Leitor.rCampoStr(QStringLiteral("chNFe"));
            retCancNFe.dhRecbto = Leitor.rCampoDatHor(QStringLiteral("dhRecbto"));
            retCancNFe.nProt = Leitor.rCampoStr(QStringLiteral("nProt"));
        }

        // Replaced by an empty collection on every read, so events from an earlier answer never
        // remain.
        procEventoNFe = TRetEventoNFeCollection();
        for (int n = 1;; ++n) {
            const QString xml = Leitor.rExtrai(2, QStringLiteral("procEventoNFe"), n);
            if (xml.isEmpty())
                break;
            TRetEventoNFe *evento = procEventoNFe.New();
            evento->XML = xml;
            // Each event's XML becomes the input of its own reader; that reader's result does not
            // change this method's result.
            evento->Leitor.Arquivo = xml;
            evento->LerXml();
        }
        return true;
    });
}
