/*
 * Reads an event request, its SEFAZ answer, or a file holding both, from Leitor. lerEvento fills
 * InfEvento, its detEvento and the signature from an evento element. LerXml then reads the
 * retEnvEvento or retEvento head and adds one retEvento item per infEvento found. A file with both
 * parts is read in one call, and the result is true when either part was read.
 */
#include "engine/sefaz/TRetEventoNFe.h"

#include "engine/sefaz/RetornoApoio.h"

bool TRetEventoNFe::lerEvento()
{
    // The result is not checked; the infEvento search at level 2 decides whether there is an
    // event.
    Leitor.rExtrai(1, QStringLiteral("evento"));
    if (Leitor.rExtrai(2, QStringLiteral("infEvento")).isEmpty())
        return false;
    InfEvento.Id = Leitor.rAtributo(QStringLiteral("Id"), QStringLiteral("infEvento"));
    InfEvento.SetcOrgao(Leitor.rCampoInt(QStringLiteral("cOrgao")));
    InfEvento.tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
    InfEvento.CNPJ = Leitor.rCampoStr(QStringLiteral("CNPJ"));
    // When CNPJ is empty, CPF is read, and either one is stored in the same field.
    if (InfEvento.CNPJ.isEmpty())
        InfEvento.CNPJ = Leitor.rCampoStr(QStringLiteral("CPF"));
    InfEvento.chNFe = Leitor.rCampoStr(QStringLiteral("chNFe"));
    InfEvento.dhEvento = Leitor.rCampoDatHor(QStringLiteral("dhEvento"));
    InfEvento.fusoEvento = Leitor.rCampoFuso(QStringLiteral("dhEvento"));
    // ok is reused by every conversion below, but only tpNF consults it.
    bool ok = false;
    InfEvento.tpEvento = StrToTpEvento(ok, Leitor.rCampoStr(QStringLiteral("tpEvento")));
    InfEvento.nSeqEvento = Leitor.rCampoInt(QStringLiteral("nSeqEvento"));
    // verEvento is read as a number and written with two decimals, e.g. "1" becomes "1.00".
    InfEvento.versaoEvento = QString::number(Leitor.rCampoDe(QStringLiteral("verEvento")), 'f', 2);

    TDetEvento &d = InfEvento.detEvento;
    if (!Leitor.rExtrai(3, QStringLiteral("detEvento")).isEmpty()) {
        d.versao = Leitor.rAtributo(QStringLiteral("versao"), QStringLiteral("detEvento"));
        d.descEvento = Leitor.rCampoStr(QStringLiteral("descEvento"));
        d.xCorrecao = Leitor.rCampoStr(QStringLiteral("xCorrecao"));
        d.SetxCondUso(Leitor.rCampoStr(QStringLiteral("xCondUso")));
        d.nProt = Leitor.rCampoStr(QStringLiteral("nProt"));
        d.xJust = Leitor.rCampoStr(QStringLiteral("xJust"));
        d.cOrgaoAutor = Leitor.rCampoInt(QStringLiteral("cOrgaoAutor"));
        d.tpAutor = StrToTipoAutor(ok, Leitor.rCampoStr(QStringLiteral("tpAutor")));
        d.verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
        d.dhEmi = Leitor.rCampoDatHor(QStringLiteral("dhEmi"));
        // An unknown tpNF text leaves d.tpNF at its previous value.
        const TTipoNFe tpNF = StrToTpNF(ok, Leitor.rCampoStr(QStringLiteral("tpNF")));
        if (ok)
            d.tpNF = tpNF;
        d.IE = Leitor.rCampoStr(QStringLiteral("IE"));
        d.idPedidoCancelado = Leitor.rCampoStr(QStringLiteral("idPedidoCancelado"));
        d.chNFeRef = Leitor.rCampoStr(QStringLiteral("chNFeRef"));
        // dest sits at level 4 inside detEvento; its CNPJ falls back to CPF in the same way as the
        // author's.
        if (!Leitor.rExtrai(4, QStringLiteral("dest")).isEmpty()) {
            d.dest.UF = Leitor.rCampoStr(QStringLiteral("UF"));
            d.dest.CNPJCPF = Leitor.rCampoStr(QStringLiteral("CNPJ"));
            if (d.dest.CNPJCPF.isEmpty())
                d.dest.CNPJCPF = Leitor.rCampoStr(QStringLiteral("CPF"));
            d.dest.idEstrangeiro = Leitor.rCampoStr(QStringLiteral("idEstrangeiro"));
            d.dest.IE = Leitor.rCampoStr(QStringLiteral("IE"));
        }
        // Reading returns to level 3, so the totals below come from detEvento and not from dest.
        Leitor.SelecionarNivel(3);
        d.vNF = Leitor.rCampoCurrency(QStringLiteral("vNF"));
        d.vICMS = Leitor.rCampoCurrency(QStringLiteral("vICMS"));
        d.vST = Leitor.rCampoCurrency(QStringLiteral("vST"));
    }

    // Reset on every read, so an event without Signature keeps no values from an earlier one.
    signature = TSignature();
    if (!Leitor.rExtrai(2, QStringLiteral("Signature")).isEmpty()) {
        // The URI attribute is taken from the Reference element inside the signature.
        signature.URI = Leitor.rAtributo(QStringLiteral("URI"), QStringLiteral("Reference"));
        signature.DigestValue = Leitor.rCampoStr(QStringLiteral("DigestValue"));
        signature.SignatureValue = Leitor.rCampoStr(QStringLiteral("SignatureValue"));
        signature.X509Certificate = Leitor.rCampoStr(QStringLiteral("X509Certificate"));
    }
    return true;
}

bool TRetEventoNFe::LerXml()
{
    return retorno::Ler([&] {
        bool resultado = false;
        // The request part is read only when the text contains "evento".
        if (Leitor.Contem(QStringLiteral("evento")))
            resultado = lerEvento();

        // Either answer root is accepted, retEnvEvento first. When neither is found, the result is
        // lerEvento's, so a file with neither part gives false.
        if (Leitor.rExtrai(1, QStringLiteral("retEnvEvento")).isEmpty() &&
            Leitor.rExtrai(1, QStringLiteral("retEvento")).isEmpty())
            return resultado;
        versao = Leitor.rAtributo(QStringLiteral("versao"));
        idLote = Leitor.rCampoInt(QStringLiteral("idLote"));
        tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
        verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
        cOrgao = Leitor.rCampoInt(QStringLiteral("cOrgao"));
        cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
        xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));

        // Cleared per read, so items from an earlier answer never remain.
        retEvento.Clear();
        for (int n = 1;; ++n) {
            const QString xml = Leitor.rExtrai(2, QStringLiteral("infEvento"), n);
            if (xml.isEmpty())
                break;
            // Each infEvento found adds one item; the loop stops at the first missing occurrence.
            TRetInfEvento &r = retEvento.New()->RetInfEvento;
            r.XML = xml;
            r.Id = Leitor.rAtributo(QStringLiteral("Id"), QStringLiteral("infEvento"));
            r.tpAmb = retorno::Ambiente(Leitor.rCampoStr(QStringLiteral("tpAmb")));
            r.verAplic = Leitor.rCampoStr(QStringLiteral("verAplic"));
            r.cOrgao = Leitor.rCampoInt(QStringLiteral("cOrgao"));
            r.cStat = Leitor.rCampoInt(QStringLiteral("cStat"));
            r.xMotivo = Leitor.rCampoStr(QStringLiteral("xMotivo"));
            r.chNFe = Leitor.rCampoStr(QStringLiteral("chNFe"));
            bool ok = false;
            r.tpEvento = StrToTpEvento(ok, Leitor.rCampoStr(QStringLiteral("tpEvento")));
            r.xEvento = Leitor.rCampoStr(QStringLiteral("xEvento"));
            r.nSeqEvento = Leitor.rCampoInt(QStringLiteral("nSeqEvento"));
            r.CNPJDest = Leitor.rCampoStr(QStringLiteral("CNPJDest"));
            // When CNPJDest is empty, CPFDest is read into the same field.
            if (r.CNPJDest.isEmpty())
                r.CNPJDest = Leitor.rCampoStr(QStringLiteral("CPFDest"));
            r.emailDest = Leitor.rCampoStr(QStringLiteral("emailDest"));
            r.cOrgaoAutor = Leitor.rCampoInt(QStringLiteral("cOrgaoAutor"));
            r.dhRegEvento = Leitor.rCampoDatHor(QStringLiteral("dhRegEvento"));
            r.nProt = Leitor.rCampoStr(QStringLiteral("nProt"));
            r.chNFePend = Leitor.rCampos(QStringLiteral("chNFePend"));
        }
        return true;
    });
}
