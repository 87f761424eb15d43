/*
 * Reads a receipt-query answer from Leitor into the fields, inside retorno::Ler. The head is read
 * first. Then, only for a processed batch, each prot element in turn becomes one item of ProtDFe.
 */
#include "engine/sefaz/TRetConsReciDFe.h"

#include "engine/sefaz/RetornoApoio.h"

bool TRetConsReciDFe::LerXML()
{
    return retorno::Ler([&] {
        // Element names are built from m_tagGrupoMsg, e.g. "NFe" gives retConsReciNFe.
        if (Leitor.rExtrai(1, QStringLiteral("retConsReci") + m_tagGrupoMsg).isEmpty())
            return false;
        versao = Leitor.rAtributo(QStringLiteral("versao"), QStringLiteral("retConsReci") + m_tagGrupoMsg);
        tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
        verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
        nRec = Leitor.rCampoStr(QStringLiteral("nRec"));
        cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
        xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
        cUF = Leitor.rCampoInt(QStringLiteral("cUF"));
        cMsg = Leitor.rCampoInt(QStringLiteral("cMsg"));
        xMsg = Leitor.rCampoStr(QStringLiteral("xMsg"));

        // Cleared before the status check, so an answer other than 104 leaves no protocols from an
        // earlier read.
        ProtDFe.Clear();
        // Protocols exist only for a processed batch; any other status carries none that count.
        if (cStat != 104)
            return true;
        // n counts occurrences from 1; the loop stops at the first occurrence missing.
        for (int n = 1;; ++n) {
            const QString xml = Leitor.rExtrai(2, QStringLiteral("prot") + m_tagGrupoMsg, n);
            if (xml.isEmpty())
                break;
            TProtDFeCollectionItem *item = ProtDFe.New();
            item->XMLprotDFe = xml;
            // infProt is taken at level 3 inside the protocol just extracted, so the fields below
            // come from that protocol and not from the batch head.
            Leitor.rExtrai(3, QStringLiteral("infProt"));
            item->Id = Leitor.rAtributo(QStringLiteral("Id"), QStringLiteral("infProt"));
            item->tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
            item->verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
            item->chDFe = Leitor.rCampoStr(QStringLiteral("ch") + m_tagGrupoMsg);
            item->dhRecbto = Leitor.rCampoDatHor(QStringLiteral("dhRecbto"));
            item->fusoRecbto = Leitor.rCampoFuso(QStringLiteral("dhRecbto"));
            item->nProt = Leitor.rCampoStr(QStringLiteral("nProt"));
            item->digVal = Leitor.rCampoStr(QStringLiteral("digVal"));
            item->cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
            item->xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
            item->cMsg = Leitor.rCampoInt(QStringLiteral("cMsg"));
            item->xMsg = Leitor.rCampoStr(QStringLiteral("xMsg"));
        }
        return true;
    });
}
