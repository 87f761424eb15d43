/*
 * Turns an NF-e XML text back into the TNFe model. interpretar checks the text and parses it with
 * libxml2 into a document that LerXml keeps alive while it reads. LerXml finds infNFe, checks its
 * Id and versao, and then hands each group to a small ler* function. Each of these reads through
 * Grupo, a view on one element whose setters write a model field only when the element is there,
 * so anything absent keeps its old value. The version number decides which element names are
 * looked for, and the signature, supplementary data and protocol are then searched for anywhere
 * under the root.
 */
#include "engine/xml/TNFeR.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/model/TNFe.h"
#include "engine/model/TamanhoDocumento.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/NosXml.h"

#include <QDate>
#include <QTime>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <vector>

namespace
{

// Deleter for the unique_ptr in interpretar, so the parser context is freed on every exit,
// including the paths that throw.
struct LiberaContexto {
    void operator()(xmlParserCtxt *c) const { xmlFreeParserCtxt(c); }
};
using xmllib::DocPtr;

// ---------------------------------------------------------------- finding elements

QString conteudo(const xmlNode *no)
{
    // Every element value is read through here and trimmed, so " 12 " reads as "12" and an element
    // holding only whitespace reads as empty.
    return xmllib::Conteudo(no).trimmed();
}

// Attribute values are trimmed the same way; an absent attribute yields whatever xmllib::Atributo
// returns for it, which is then trimmed.
QString atributo(const xmlNode *no, const char *nome)
{
    return xmllib::Atributo(no, nome).trimmed();
}

// ---------------------------------------------------------------- reading values

int paraInteiro(const QString &t)
{
    // A present but unreadable number becomes 0 rather than an error: "12a" or "" gives 0.
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v : 0;
}

// A value Currency::tryParse rejects gives a default-constructed Currency, so a malformed amount
// never stops the reading.
Currency paraMoeda(const QString &t)
{
    Currency c;
    return Currency::tryParse(t, &c) ? c : Currency();
}

double paraReal(const QString &t)
{
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

// "yyyy-mm-dd", "yyyy-mm-ddThh:nn:ss" with any offset after it (the wall-clock time as written), or
// "dd/mm/yyyy hh:nn:ss"; empty or unreadable gives 0.
double paraDataHora(const QString &t)
{
    // The time starts at midnight, so a date with no time part, as in "yyyy-mm-dd", comes out at
    // 00:00:00.
    QDate data;
    QTime hora(0, 0, 0);
    // The form is told by the separator: "-" at index 4 means the ISO form, "/" at index 2 the
    // dd/mm/yyyy form. Text shorter than 10 characters, or with neither separator, leaves the date
    // invalid and gives 0.
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-')) {
        data = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        // The time is taken from characters 11 to 18 only when the text reaches 19 characters and
        // index 10 is "T" or a space. Anything after index 18, such as "-03:00", is left out here
        // and read by the offset overload of Grupo::dataHora.
        if (t.size() >= 19 && (t.at(10) == QLatin1Char('T') || t.at(10) == QLatin1Char(' ')))
            hora = QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
    } else if (t.size() >= 10 && t.at(2) == QLatin1Char('/')) {
        data = QDate::fromString(t.left(10), QStringLiteral("dd/MM/yyyy"));
        // In the dd/mm/yyyy form the character at index 10 is not checked; only the length decides
        // whether characters 11 to 18 are read as a time.
        if (t.size() >= 19)
            hora = QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
    }
    // 0 is the "no date" value. The offset reader relies on it and clears the offset when the date
    // is 0.
    if (!data.isValid())
        return 0;
    // An unreadable time does not reject the date: "hh" out of range, for example, falls back to
    // midnight while the date part is kept.
    if (!hora.isValid())
        hora = QTime(0, 0, 0);
    // The date and time parts are combined by dfe::DeDataHora into the double date-time kept by
    // the model.
    return dfe::DeDataHora(data.year(), data.month(), data.day(), hora.hour(), hora.minute(), hora.second());
}

// Fields of one group. A missing element leaves the target as it was.
class Grupo
{
public:
    // With profundo the names are looked up among all descendants instead of direct children. The
    // tax groups use this because their fields sit one level down, inside a situation subgroup. A
    // null node is accepted; existe() then reports false.
    explicit Grupo(const xmlNode *no, bool profundo = false) : m_no(no), m_profundo(profundo) {}

    bool existe() const { return m_no != nullptr; }
    const xmlNode *no() const { return m_no; }

    // The one place where a name becomes a node. Every setter below goes through it, so the
    // shallow or deep choice made at construction applies to all of them.
    const xmlNode *elemento(const char *nome) const
    {
        return m_profundo ? xmllib::Descendente(m_no, nome) : xmllib::Filho(m_no, nome);
    }
    bool tem(const char *nome) const { return elemento(nome) != nullptr; }

    // Same rule for every setter: no element leaves destino as it was. A present but empty or
    // unreadable element stores the converted fallback (empty text, 0 or a default Currency).
    void texto(const char *nome, QString &destino) const
    {
        if (const xmlNode *e = elemento(nome))
            destino = conteudo(e);
    }
    void inteiro(const char *nome, int &destino) const
    {
        if (const xmlNode *e = elemento(nome))
            destino = paraInteiro(conteudo(e));
    }
    void moeda(const char *nome, Currency &destino) const
    {
        if (const xmlNode *e = elemento(nome))
            destino = paraMoeda(conteudo(e));
    }
    void real(const char *nome, double &destino) const
    {
        if (const xmlNode *e = elemento(nome))
            destino = paraReal(conteudo(e));
    }
    void dataHora(const char *nome, double &destino) const
    {
        if (const xmlNode *e = elemento(nome))
            destino = paraDataHora(conteudo(e));
    }
    // A date-time with offset: the wall time as written and its offset (kept so that writing the
    // document again gives the same text; "Z" is kept as "+00:00").
    void dataHora(const char *nome, double &destino, QString &fuso) const
    {
        // The offset is read from index 19 onward. For "…T10:00:00-03:00" LerFuso gets "-03:00".
        // An unreadable date (destino 0), text with nothing after the seconds or an offset LerFuso
        // rejects all clear fuso to empty.
        if (const xmlNode *e = elemento(nome)) {
            const QString t = conteudo(e).trimmed();
            destino = paraDataHora(t);
            int segundos = 0;
            fuso = destino != 0 && t.size() > 19 && dfe::LerFuso(t.mid(19), segundos) ? dfe::FormatarFuso(segundos)
                                                                                      : QString();
        }
    }
    // A coded field, converted back by its table; an unknown code gives the table's first value.
    template <typename E> void codigo(const char *nome, E &destino, E (*deCodigo)(bool &, const QString &)) const
    {
        // ok is discarded, so whatever deCodigo returns for an unknown code is stored as it is; an
        // absent element keeps the previous code.
        if (const xmlNode *e = elemento(nome)) {
            bool ok = false;
            destino = deCodigo(ok, conteudo(e));
        }
    }
    // The CNPJ or CPF element, whichever is present.
    void cnpjCpf(QString &destino) const
    {
        // CNPJ wins when both elements are present. With neither, destino keeps its old value.
        if (const xmlNode *e = elemento("CNPJ"))
            destino = conteudo(e);
        else if (const xmlNode *e2 = elemento("CPF"))
            destino = conteudo(e2);
    }

private:
    // A non-owning pointer into the parsed document; a Grupo is valid only while the DocPtr in
    // LerXml is alive.
    const xmlNode *m_no;
    // Chosen once at construction; it fixes whether elemento() searches children or all
    // descendants.
    bool m_profundo;
};

// ---------------------------------------------------------------- the groups

void lerEndereco(const Grupo &g, TEndereco &e)
{
    // Each address field is read by name, so the order of these calls does not matter to the
    // result.
    g.texto("xLgr", e.xLgr);
    g.texto("nro", e.nro);
    g.texto("xCpl", e.xCpl);
    g.texto("xBairro", e.xBairro);
    g.inteiro("cMun", e.cMun);
    g.texto("xMun", e.xMun);
    g.texto("UF", e.UF);
    g.inteiro("CEP", e.CEP);
    g.inteiro("cPais", e.cPais);
    g.texto("xPais", e.xPais);
    g.texto("fone", e.fone);
    // Defaults are applied after reading, so they also replace a 0 or empty value the model
    // already held: a missing or unreadable cPais becomes 1058 and an empty xPais becomes
    // "BRASIL".
    if (e.cPais == 0)
        e.cPais = 1058;
    if (e.xPais.isEmpty())
        e.xPais = QStringLiteral("BRASIL");
}

// Reads a pickup or delivery place. Unlike lerEndereco it fills in no country defaults, so an
// absent cPais or xPais keeps its old value.
void lerLocal(const Grupo &g, TLocal &l)
{
    g.cnpjCpf(l.CNPJCPF);
    g.texto("xNome", l.xNome);
    g.texto("xLgr", l.xLgr);
    g.texto("nro", l.nro);
    g.texto("xCpl", l.xCpl);
    g.texto("xBairro", l.xBairro);
    g.inteiro("cMun", l.cMun);
    g.texto("xMun", l.xMun);
    g.texto("UF", l.UF);
    g.inteiro("CEP", l.CEP);
    g.inteiro("cPais", l.cPais);
    g.texto("xPais", l.xPais);
    g.texto("fone", l.fone);
    g.texto("email", l.Email);
    g.texto("IE", l.IE);
}

// versao is the infNFe attribute already parsed by LerXml. It chooses between the offset-carrying
// dh* elements (3.0 and later) and the older date-only elements.
void lerIde(const Grupo &g, TIde &ide, double versao)
{
    g.inteiro("cUF", ide.cUF);
    g.inteiro("cNF", ide.cNF);
    // A numeric code of 0 must survive a regeneration of the key instead of being drawn anew.
    if (ide.cNF == 0)
        ide.cNF = -2;
    g.texto("natOp", ide.natOp);
    g.codigo("indPag", ide.indPag, StrToIndpag);
    g.inteiro("mod", ide.modelo);
    g.inteiro("serie", ide.serie);
    g.inteiro("nNF", ide.nNF);
    // From 3.0 on, emission and exit are read with their offsets, together with the destination,
    // final-consumer, presence and intermediary codes. Before 3.0 none of these four codes is
    // touched.
    if (versao >= 3.0) {
        g.dataHora("dhEmi", ide.dEmi, ide.fusoEmi);
        g.dataHora("dhSaiEnt", ide.dSaiEnt, ide.fusoSaiEnt);
        g.codigo("idDest", ide.idDest, StrToDestinoOperacao);
        g.codigo("indFinal", ide.indFinal, StrToConsumidorFinal);
        g.codigo("indPres", ide.indPres, StrToPresencaComprador);
        g.codigo("indIntermed", ide.indIntermed, StrToindIntermed);
    } else {
        g.dataHora("dEmi", ide.dEmi);
        g.dataHora("dSaiEnt", ide.dSaiEnt);
        // Older layouts carry the exit time apart from the date. It is kept as a fraction of a
        // day: "12:00:00" is 43200000 ms, and 43200000 / 86400000 gives 0.5. An unreadable time
        // leaves hSaiEnt unchanged.
        if (const xmlNode *h = g.elemento("hSaiEnt")) {
            const QTime t = QTime::fromString(conteudo(h), QStringLiteral("HH:mm:ss"));
            if (t.isValid())
                ide.hSaiEnt = double(t.msecsSinceStartOfDay()) / 86400000.0;
        }
    }
    g.codigo("tpNF", ide.tpNF, StrToTpNF);
    g.inteiro("cMunFG", ide.cMunFG);
    g.codigo("tpImp", ide.tpImp, StrToTpImp);
    g.codigo("tpEmis", ide.tpEmis, StrToTpEmis);
    g.inteiro("cDV", ide.cDV);
    g.codigo("tpAmb", ide.tpAmb, StrToTpAmb);
    g.codigo("finNFe", ide.finNFe, StrToFinNFe);
    g.codigo("procEmi", ide.procEmi, StrToprocEmi);
    g.texto("verProc", ide.verProc);
    // The contingency time is read in every version, with its offset.
    g.dataHora("dhCont", ide.dhCont, ide.fusoCont);
    g.texto("xJust", ide.xJust);

    // Each NFref element adds one item. Its refNF, refNFP and refECF blocks are each read only
    // when present, so one item may carry more than one kind of reference.
    for (const xmlNode *n : xmllib::Filhos(g.no(), "NFref")) {
        const Grupo ref(n);
        TNFrefCollectionItem *item = ide.NFref.New();
        ref.texto("refNFe", item->refNFe);
        ref.texto("refCTe", item->refCTe);
        if (const Grupo nf(ref.elemento("refNF")); nf.existe()) {
            nf.inteiro("cUF", item->RefNF.cUF);
            nf.texto("AAMM", item->RefNF.AAMM);
            nf.cnpjCpf(item->RefNF.CNPJ);
            // Unlike the inteiro setter, an unreadable mod here gives 55 instead of 0; an absent
            // mod keeps the item's existing value.
            if (const xmlNode *m = nf.elemento("mod")) {
                bool ok = false;
                const int modelo = conteudo(m).toInt(&ok);
                item->RefNF.modelo = ok ? modelo : 55;
            }
            nf.inteiro("serie", item->RefNF.serie);
            nf.inteiro("nNF", item->RefNF.nNF);
        }
        if (const Grupo nfp(ref.elemento("refNFP")); nfp.existe()) {
            nfp.inteiro("cUF", item->RefNFP.cUF);
            nfp.texto("AAMM", item->RefNFP.AAMM);
            nfp.cnpjCpf(item->RefNFP.CNPJCPF);
            nfp.texto("IE", item->RefNFP.IE);
            // In the producer reference the model is kept as text, so no fallback number applies.
            nfp.texto("mod", item->RefNFP.modelo);
            nfp.inteiro("serie", item->RefNFP.serie);
            nfp.inteiro("nNF", item->RefNFP.nNF);
        }
        if (const Grupo ecf(ref.elemento("refECF")); ecf.existe()) {
            ecf.codigo("mod", item->RefECF.modelo, StrToECFModRef);
            ecf.texto("nECF", item->RefECF.nECF);
            ecf.texto("nCOO", item->RefECF.nCOO);
        }
    }
}

// The issuer's address is read only when enderEmit is present, so lerEndereco's country defaults
// apply only then.
void lerEmit(const Grupo &g, TEmit &emit)
{
    g.cnpjCpf(emit.CNPJCPF);
    g.texto("xNome", emit.xNome);
    g.texto("xFant", emit.xFant);
    if (const Grupo end(g.elemento("enderEmit")); end.existe())
        lerEndereco(end, emit.EnderEmit);
    g.texto("IE", emit.IE);
    g.texto("IEST", emit.IEST);
    g.texto("IM", emit.IM);
    g.texto("CNAE", emit.CNAE);
    g.codigo("CRT", emit.CRT, StrToCRT);
}

// Plain field copies; dEmi and dPag go through paraDataHora, so an unreadable date stores 0.
void lerAvulsa(const Grupo &g, TAvulsa &a)
{
    g.texto("CNPJ", a.CNPJ);
    g.texto("xOrgao", a.xOrgao);
    g.texto("matr", a.matr);
    g.texto("xAgente", a.xAgente);
    g.texto("fone", a.fone);
    g.texto("UF", a.UF);
    g.texto("nDAR", a.nDAR);
    g.dataHora("dEmi", a.dEmi);
    g.moeda("vDAR", a.vDAR);
    g.texto("repEmi", a.repEmi);
    g.dataHora("dPag", a.dPag);
}

// idEstrangeiro, indIEDest and IM are looked for only from 3.0 on; in older documents the model
// keeps their previous values.
void lerDest(const Grupo &g, TDest &d, double versao)
{
    g.cnpjCpf(d.CNPJCPF);
    g.texto("xNome", d.xNome);
    if (const Grupo end(g.elemento("enderDest")); end.existe())
        lerEndereco(end, d.EnderDest);
    if (versao >= 3.0) {
        g.texto("idEstrangeiro", d.idEstrangeiro);
        g.codigo("indIEDest", d.indIEDest, StrToindIEDest);
        g.texto("IM", d.IM);
    }
    g.texto("IE", d.IE);
    g.texto("ISUF", d.ISUF);
    g.texto("email", d.Email);
}

// The indEscala, CNPJFab and cBenef fields are read only for version 4.0 and later.
void lerProd(const Grupo &g, TProd &p, double versao)
{
    g.texto("cProd", p.cProd);
    g.texto("cEAN", p.cEAN);
    g.texto("xProd", p.xProd);
    g.texto("NCM", p.NCM);
    // Each NVE child adds its own item, in document order.
    for (const xmlNode *n : xmllib::Filhos(g.no(), "NVE"))
        p.NVE.New()->NVE = conteudo(n);
    g.texto("CEST", p.CEST);
    if (versao >= 4.0) {
        g.codigo("indEscala", p.indEscala, StrToIndEscala);
        g.texto("CNPJFab", p.CNPJFab);
        g.texto("cBenef", p.cBenef);
    }
    g.texto("EXTIPI", p.EXTIPI);
    g.texto("CFOP", p.CFOP);
    g.texto("uCom", p.uCom);
    g.moeda("qCom", p.qCom);
    // Unit prices are read as doubles through paraReal, not as Currency like the quantities and
    // totals.
    g.real("vUnCom", p.vUnCom);
    g.moeda("vProd", p.vProd);
    g.texto("cEANTrib", p.cEANTrib);
    g.texto("uTrib", p.uTrib);
    g.moeda("qTrib", p.qTrib);
    g.real("vUnTrib", p.vUnTrib);
    g.moeda("vFrete", p.vFrete);
    g.moeda("vSeg", p.vSeg);
    g.moeda("vDesc", p.vDesc);
    g.moeda("vOutro", p.vOutro);
    g.codigo("indTot", p.IndTot, StrToindTot);

    // Each DI element adds an item, and its adi children are searched inside that DI node only, so
    // additions never mix across declarations.
    for (const xmlNode *n : xmllib::Filhos(g.no(), "DI")) {
        const Grupo di(n);
        TDICollectionItem *item = p.DI.New();
        di.texto("nDI", item->nDi);
        di.dataHora("dDI", item->dDi);
        di.texto("xLocDesemb", item->xLocDesemb);
        di.texto("UFDesemb", item->UFDesemb);
        di.dataHora("dDesemb", item->dDesemb);
        di.codigo("tpViaTransp", item->tpViaTransp, StrToTipoViaTransp);
        di.moeda("vAFRMM", item->vAFRMM);
        di.codigo("tpIntermedio", item->tpIntermedio, StrToTipoIntermedio);
        di.texto("CNPJ", item->CNPJ);
        di.texto("UFTerceiro", item->UFTerceiro);
        di.texto("cExportador", item->cExportador);
        for (const xmlNode *a : xmllib::Filhos(n, "adi")) {
            const Grupo adi(a);
            TAdiCollectionItem *ad = item->adi.New();
            adi.inteiro("nAdicao", ad->nAdicao);
            adi.inteiro("nSeqAdic", ad->nSeqAdi);
            adi.texto("cFabricante", ad->cFabricante);
            adi.moeda("vDescDI", ad->vDescDI);
            adi.texto("nDraw", ad->nDraw);
        }
    }
    // The exportInd fields are filled only when that subgroup exists; nDraw is read either way.
    for (const xmlNode *n : xmllib::Filhos(g.no(), "detExport")) {
        const Grupo de(n);
        TdetExportCollectionItem *item = p.detExport.New();
        de.texto("nDraw", item->nDraw);
        if (const Grupo ind(de.elemento("exportInd")); ind.existe()) {
            ind.texto("nRE", item->nRE);
            ind.texto("chNFe", item->chNFe);
            ind.moeda("qExport", item->qExport);
        }
    }
    g.texto("xPed", p.xPed);
    g.texto("nItemPed", p.nItemPed);
    g.texto("nFCI", p.nFCI);
    // Each batch-tracking element adds an item; its dates go through paraDataHora.
    for (const xmlNode *n : xmllib::Filhos(g.no(), "rastro")) {
        const Grupo r(n);
        TRastroCollectionItem *item = p.rastro.New();
        r.texto("nLote", item->nLote);
        r.moeda("qLote", item->qLote);
        r.dataHora("dFab", item->dFab);
        r.dataHora("dVal", item->dVal);
        r.texto("cAgreg", item->cAgreg);
    }
    // The vehicle block is read only when present. Its fields are a mix of text and integers as
    // the model declares them.
    if (const Grupo v(g.elemento("veicProd")); v.existe()) {
        TveicProd &vp = p.veicProd;
        v.codigo("tpOp", vp.tpOP, StrTotpOP);
        v.texto("chassi", vp.chassi);
        v.texto("cCor", vp.cCor);
        v.texto("xCor", vp.xCor);
        v.texto("pot", vp.pot);
        v.texto("cilin", vp.Cilin);
        v.texto("pesoL", vp.pesoL);
        v.texto("pesoB", vp.pesoB);
        v.texto("nSerie", vp.nSerie);
        v.texto("tpComb", vp.tpComb);
        v.texto("nMotor", vp.nMotor);
        v.texto("CMT", vp.CMT);
        v.texto("dist", vp.dist);
        v.inteiro("anoMod", vp.anoMod);
        v.inteiro("anoFab", vp.anoFab);
        v.texto("tpPint", vp.tpPint);
        v.inteiro("tpVeic", vp.tpVeic);
        v.inteiro("espVeic", vp.espVeic);
        v.texto("VIN", vp.VIN);
        v.codigo("condVeic", vp.condVeic, StrTocondVeic);
        v.texto("cMod", vp.cMod);
        v.texto("cCorDENATRAN", vp.cCorDENATRAN);
        v.inteiro("lota", vp.lota);
        v.inteiro("tpRest", vp.tpRest);
    }
    // One item per medicine element, read the same way as the tracking batches.
    for (const xmlNode *n : xmllib::Filhos(g.no(), "med")) {
        const Grupo m(n);
        TmedCollectionItem *item = p.med.New();
        m.texto("cProdANVISA", item->cProdANVISA);
        m.texto("xMotivoIsencao", item->xMotivoIsencao);
        m.texto("nLote", item->nLote);
        m.moeda("qLote", item->qLote);
        m.dataHora("dFab", item->dFab);
        m.dataHora("dVal", item->dVal);
        m.moeda("vPMC", item->vPMC);
    }
    for (const xmlNode *n : xmllib::Filhos(g.no(), "arma")) {
        const Grupo a(n);
        TarmaCollectionItem *item = p.arma.New();
        a.codigo("tpArma", item->tpArma, StrTotpArma);
        a.texto("nSerie", item->nSerie);
        a.texto("nCano", item->nCano);
        a.texto("descr", item->descr);
    }
    // Fuel data: each nested block (CIDE, encerrante, ICMSComb, ICMSInter, ICMSCons) is read only
    // when it exists.
    if (const Grupo c(g.elemento("comb")); c.existe()) {
        TComb &comb = p.comb;
        c.inteiro("cProdANP", comb.cProdANP);
        c.moeda("pMixGN", comb.pMixGN);
        c.texto("descANP", comb.descANP);
        c.moeda("pGLP", comb.pGLP);
        c.moeda("pGNn", comb.pGNn);
        c.moeda("pGNi", comb.pGNi);
        c.moeda("vPart", comb.vPart);
        c.texto("CODIF", comb.CODIF);
        c.moeda("qTemp", comb.qTemp);
        c.texto("UFCons", comb.UFcons);
        if (const Grupo cide(c.elemento("CIDE")); cide.existe()) {
            cide.moeda("qBCProd", comb.CIDE.qBCProd);
            cide.moeda("vAliqProd", comb.CIDE.vAliqProd);
            cide.moeda("vCIDE", comb.CIDE.vCIDE);
        }
        if (const Grupo enc(c.elemento("encerrante")); enc.existe()) {
            enc.inteiro("nBico", comb.encerrante.nBico);
            enc.inteiro("nBomba", comb.encerrante.nBomba);
            enc.inteiro("nTanque", comb.encerrante.nTanque);
            enc.moeda("vEncIni", comb.encerrante.vEncIni);
            enc.moeda("vEncFin", comb.encerrante.vEncFin);
        }
        if (const Grupo icms(c.elemento("ICMSComb")); icms.existe()) {
            icms.moeda("vBCICMS", comb.ICMS.vBCICMS);
            icms.moeda("vICMS", comb.ICMS.vICMS);
            icms.moeda("vBCICMSST", comb.ICMS.vBCICMSST);
            icms.moeda("vICMSST", comb.ICMS.vICMSST);
        }
        if (const Grupo inter(c.elemento("ICMSInter")); inter.existe()) {
            inter.moeda("vBCICMSSTDest", comb.ICMSInter.vBCICMSSTDest);
            inter.moeda("vICMSSTDest", comb.ICMSInter.vICMSSTDest);
        }
        if (const Grupo cons(c.elemento("ICMSCons")); cons.existe()) {
            cons.moeda("vBCICMSSTCons", comb.ICMSCons.vBCICMSSTCons);
            cons.moeda("vICMSSTCons", comb.ICMSCons.vICMSSTCons);
            cons.texto("UFcons", comb.ICMSCons.UFcons);
        }
    }
    g.texto("nRECOPI", p.nRECOPI);
}

// The ICMS group is read flat: every field is looked for inside ICMS, whichever situation group
// holds it; the partition and retained-ST situations are told by the group's name.
void lerICMS(const xmlNode *no, TICMS &icms)
{
    // Deep lookup: ICMS holds a single situation subgroup (ICMS00, ICMSSN102 and so on), and every
    // field name is searched inside it without knowing which one it is.
    const Grupo g(no, true);
    g.codigo("orig", icms.orig, StrToOrig);
    g.codigo("CST", icms.CST, StrToCSTICMS);
    g.codigo("CSOSN", icms.CSOSN, StrToCSOSNIcms);
    // The writer leaves modBC out only for a base determination of "none" (ICMS51) or when the own
    // operation is not written at all; reading the absence as "none" keeps a rewrite identical.
    if (g.tem("modBC"))
        g.codigo("modBC", icms.modBC, StrTomodBC);
    else
        icms.modBC = dbiNenhum;
    // The remaining values are read by name whichever situation group carries them; names the
    // group lacks keep their model values.
    g.moeda("pRedBC", icms.pRedBC);
    g.moeda("vBC", icms.vBC);
    g.moeda("pICMS", icms.pICMS);
    g.moeda("vICMS", icms.vICMS);
    g.codigo("modBCST", icms.modBCST, StrTomodBCST);
    g.moeda("pMVAST", icms.pMVAST);
    g.moeda("pRedBCST", icms.pRedBCST);
    g.moeda("vBCST", icms.vBCST);
    g.moeda("pICMSST", icms.pICMSST);
    g.moeda("vICMSST", icms.vICMSST);
    g.texto("UFST", icms.UFST);
    g.moeda("pBCOp", icms.pBCOp);
    g.moeda("vBCSTRet", icms.vBCSTRet);
    g.moeda("vICMSSTRet", icms.vICMSSTRet);
    g.codigo("motDesICMS", icms.motDesICMS, StrTomotDesICMS);
    g.moeda("pCredSN", icms.pCredSN);
    g.moeda("vCredICMSSN", icms.vCredICMSSN);
    g.moeda("vBCSTDest", icms.vBCSTDest);
    g.moeda("vICMSSTDest", icms.vICMSSTDest);
    g.moeda("vICMSDeson", icms.vICMSDeson);
    g.moeda("vICMSOp", icms.vICMSOp);
    g.moeda("pDif", icms.pDif);
    g.moeda("vICMSDif", icms.vICMSDif);
    g.moeda("vBCFCP", icms.vBCFCP);
    g.moeda("pFCP", icms.pFCP);
    g.moeda("vFCP", icms.vFCP);
    g.moeda("vBCFCPST", icms.vBCFCPST);
    g.moeda("pFCPST", icms.pFCPST);
    g.moeda("vFCPST", icms.vFCPST);
    g.moeda("vBCFCPSTRet", icms.vBCFCPSTRet);
    g.moeda("pFCPSTRet", icms.pFCPSTRet);
    g.moeda("vFCPSTRet", icms.vFCPSTRet);
    g.moeda("pST", icms.pST);
    g.moeda("pRedBCEfet", icms.pRedBCEfet);
    g.moeda("vBCEfet", icms.vBCEfet);
    g.moeda("pICMSEfet", icms.pICMSEfet);
    g.moeda("vICMSEfet", icms.vICMSEfet);
    g.moeda("vICMSSubstituto", icms.vICMSSubstituto);

    // The situation group is taken as the first element child of ICMS, skipping text and comment
    // nodes. Only it decides the remapping below.
    const xmlNode *situacao = nullptr;
    for (xmlNode *n = no->children; n && !situacao; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            situacao = n;
    // CST 10 and 90 share their codes with the partition groups, so the group name tells them
    // apart: CST 10 read from inside ICMSPart becomes cstPart10. Any other CST is left as read.
    if (xmllib::EhElemento(situacao, "ICMSPart")) {
        if (icms.CST == cst10)
            icms.CST = cstPart10;
        else if (icms.CST == cst90)
            icms.CST = cstPart90;
    } else if (xmllib::EhElemento(situacao, "ICMSST")) {
        if (icms.CST == cst41)
            icms.CST = cstRep41;
        else if (icms.CST == cst60)
            icms.CST = cstRep60;
    }
}

// Reads the item's tax block; each tax is read only when its element is present.
void lerImposto(const Grupo &g, TImposto &imp)
{
    g.moeda("vTotTrib", imp.vTotTrib);
    if (const xmlNode *icms = g.elemento("ICMS"))
        lerICMS(icms, imp.ICMS);

    if (const Grupo d(g.elemento("ICMSUFDest")); d.existe()) {
        TICMSUFDest &u = imp.ICMSUFDest;
        d.moeda("vBCUFDest", u.vBCUFDest);
        d.moeda("vBCFCPUFDest", u.vBCFCPUFDest);
        d.moeda("pFCPUFDest", u.pFCPUFDest);
        d.moeda("pICMSUFDest", u.pICMSUFDest);
        d.moeda("pICMSInter", u.pICMSInter);
        d.moeda("pICMSInterPart", u.pICMSInterPart);
        d.moeda("vFCPUFDest", u.vFCPUFDest);
        d.moeda("vICMSUFDest", u.vICMSUFDest);
        d.moeda("vICMSUFRemet", u.vICMSUFRemet);
    }
    // Two views on one IPI node: the shallow one reads the fields kept directly under IPI, and the
    // deep one reads CST and the values kept inside its situation subgroup.
    if (const xmlNode *ipiNo = g.elemento("IPI")) {
        const Grupo ipi(ipiNo);
        const Grupo sit(ipiNo, true);
        ipi.texto("clEnq", imp.IPI.clEnq);
        ipi.texto("CNPJProd", imp.IPI.CNPJProd);
        ipi.texto("cSelo", imp.IPI.cSelo);
        ipi.inteiro("qSelo", imp.IPI.qSelo);
        ipi.texto("cEnq", imp.IPI.cEnq);
        sit.codigo("CST", imp.IPI.CST, StrToCSTIPI);
        sit.moeda("vBC", imp.IPI.vBC);
        sit.moeda("qUnid", imp.IPI.qUnid);
        sit.moeda("vUnid", imp.IPI.vUnid);
        sit.moeda("pIPI", imp.IPI.pIPI);
        sit.moeda("vIPI", imp.IPI.vIPI);
    }
    if (const Grupo ii(g.elemento("II")); ii.existe()) {
        ii.moeda("vBC", imp.II.vBc);
        ii.moeda("vDespAdu", imp.II.vDespAdu);
        ii.moeda("vII", imp.II.vII);
        ii.moeda("vIOF", imp.II.vIOF);
    }
    // PIS, PISST, COFINS and COFINSST are read deep, because their values sit inside a situation
    // subgroup whose name is not needed here.
    if (const Grupo pis(g.elemento("PIS"), true); pis.existe()) {
        pis.codigo("CST", imp.PIS.CST, StrToCSTPIS);
        pis.moeda("vBC", imp.PIS.vBC);
        pis.moeda("pPIS", imp.PIS.pPIS);
        pis.moeda("vPIS", imp.PIS.vPIS);
        pis.moeda("qBCProd", imp.PIS.qBCProd);
        pis.moeda("vAliqProd", imp.PIS.vAliqProd);
    }
    if (const Grupo st(g.elemento("PISST"), true); st.existe()) {
        st.moeda("vBC", imp.PISST.vBc);
        st.moeda("pPIS", imp.PISST.pPis);
        st.moeda("qBCProd", imp.PISST.qBCProd);
        st.moeda("vAliqProd", imp.PISST.vAliqProd);
        st.moeda("vPIS", imp.PISST.vPIS);
    }
    if (const Grupo cof(g.elemento("COFINS"), true); cof.existe()) {
        cof.codigo("CST", imp.COFINS.CST, StrToCSTCOFINS);
        cof.moeda("vBC", imp.COFINS.vBC);
        cof.moeda("pCOFINS", imp.COFINS.pCOFINS);
        cof.moeda("vCOFINS", imp.COFINS.vCOFINS);
        cof.moeda("qBCProd", imp.COFINS.qBCProd);
        cof.moeda("vAliqProd", imp.COFINS.vAliqProd);
    }
    if (const Grupo st(g.elemento("COFINSST"), true); st.existe()) {
        st.moeda("vBC", imp.COFINSST.vBC);
        st.moeda("pCOFINS", imp.COFINSST.pCOFINS);
        st.moeda("qBCProd", imp.COFINSST.qBCProd);
        st.moeda("vAliqProd", imp.COFINSST.vAliqProd);
        st.moeda("vCOFINS", imp.COFINSST.vCOFINS);
    }
    // ISSQN values sit directly under the element, so a shallow view is enough.
    if (const Grupo iss(g.elemento("ISSQN")); iss.existe()) {
        TISSQN &s = imp.ISSQN;
        iss.moeda("vBC", s.vBC);
        iss.moeda("vAliq", s.vAliq);
        iss.moeda("vISSQN", s.vISSQN);
        iss.inteiro("cMunFG", s.cMunFG);
        iss.texto("cListServ", s.cListServ);
        iss.codigo("cSitTrib", s.cSitTrib, StrToISSQNcSitTrib);
        iss.moeda("vDeducao", s.vDeducao);
        iss.moeda("vOutro", s.vOutro);
        iss.moeda("vDescIncond", s.vDescIncond);
        iss.moeda("vDescCond", s.vDescCond);
        iss.codigo("indISSRet", s.indISSRet, StrToindISSRet);
        iss.moeda("vISSRet", s.vISSRet);
        iss.codigo("indISS", s.indISS, StrToindISS);
        iss.texto("cServico", s.cServico);
        iss.inteiro("cMun", s.cMun);
        iss.inteiro("cPais", s.cPais);
        iss.texto("nProcesso", s.nProcesso);
        iss.codigo("indIncentivo", s.indIncentivo, StrToindIncentivo);
    }
}

// Det is cleared first, so reading into a model that already has items does not pile duplicates
// onto them. The other collections are only appended to here.
void lerItens(const xmlNode *infNFe, TNFe &nfe, double versao)
{
    nfe.Det.Clear();
    for (const xmlNode *n : xmllib::Filhos(infNFe, "det")) {
        const Grupo det(n);
        TDetCollectionItem *item = nfe.Det.New();
        // The item number comes from the nItem attribute; a missing or non-numeric one gives 0.
        item->Prod.nItem = paraInteiro(atributo(n, "nItem"));
        det.texto("infAdProd", item->infAdProd);
        if (const Grupo prod(det.elemento("prod")); prod.existe())
            lerProd(prod, item->Prod, versao);
        if (const Grupo imp(det.elemento("imposto")); imp.existe())
            lerImposto(imp, item->Imposto);
        // The returned share and returned IPI are read only when impostoDevol exists, and the IPI
        // value only when its IPI subgroup does.
        if (const Grupo devol(det.elemento("impostoDevol")); devol.existe()) {
            devol.moeda("pDevol", item->pDevol);
            if (const Grupo ipi(devol.elemento("IPI")); ipi.existe())
                ipi.moeda("vIPIDevol", item->vIPIDevol);
        }
    }
}

// Totals: each of the three blocks is read only when present.
void lerTotal(const Grupo &g, TTotal &t)
{
    if (const Grupo i(g.elemento("ICMSTot")); i.existe()) {
        TICMSTot &x = t.ICMSTot;
        i.moeda("vBC", x.vBC);
        i.moeda("vICMS", x.vICMS);
        i.moeda("vICMSDeson", x.vICMSDeson);
        i.moeda("vFCPUFDest", x.vFCPUFDest);
        i.moeda("vICMSUFDest", x.vICMSUFDest);
        i.moeda("vICMSUFRemet", x.vICMSUFRemet);
        i.moeda("vFCP", x.vFCP);
        i.moeda("vBCST", x.vBCST);
        i.moeda("vST", x.vST);
        i.moeda("vFCPST", x.vFCPST);
        i.moeda("vFCPSTRet", x.vFCPSTRet);
        i.moeda("vProd", x.vProd);
        i.moeda("vFrete", x.vFrete);
        i.moeda("vSeg", x.vSeg);
        i.moeda("vDesc", x.vDesc);
        i.moeda("vII", x.vII);
        i.moeda("vIPI", x.vIPI);
        i.moeda("vIPIDevol", x.vIPIDevol);
        i.moeda("vPIS", x.vPIS);
        i.moeda("vCOFINS", x.vCOFINS);
        i.moeda("vOutro", x.vOutro);
        i.moeda("vNF", x.vNF);
        i.moeda("vTotTrib", x.vTotTrib);
    }
    // dCompet is a plain date, read through paraDataHora without an offset.
    if (const Grupo s(g.elemento("ISSQNtot")); s.existe()) {
        TISSQNtot &x = t.ISSQNtot;
        s.moeda("vServ", x.vServ);
        s.moeda("vBC", x.vBC);
        s.moeda("vISS", x.vISS);
        s.moeda("vPIS", x.vPIS);
        s.moeda("vCOFINS", x.vCOFINS);
        s.dataHora("dCompet", x.dCompet);
        s.moeda("vDeducao", x.vDeducao);
        s.moeda("vOutro", x.vOutro);
        s.moeda("vDescIncond", x.vDescIncond);
        s.moeda("vDescCond", x.vDescCond);
        s.moeda("vISSRet", x.vISSRet);
        // The writer leaves cRegTrib out for the regime "none"; read its absence back as that.
        if (s.tem("cRegTrib"))
            s.codigo("cRegTrib", x.cRegTrib, StrToRegTribISSQN);
        else
            x.cRegTrib = RTISSNenhum;
    }
    if (const Grupo r(g.elemento("retTrib")); r.existe()) {
        TretTrib &x = t.retTrib;
        r.moeda("vRetPIS", x.vRetPIS);
        r.moeda("vRetCOFINS", x.vRetCOFINS);
        r.moeda("vRetCSLL", x.vRetCSLL);
        r.moeda("vBCIRRF", x.vBCIRRF);
        r.moeda("vIRRF", x.vIRRF);
        r.moeda("vBCRetPrev", x.vBCRetPrev);
        r.moeda("vRetPrev", x.vRetPrev);
    }
}

// Shared by the main vehicle and each trailer, which use the same three fields.
void lerVeiculo(const Grupo &g, TVeiculo &v)
{
    g.texto("placa", v.placa);
    g.texto("UF", v.UF);
    g.texto("RNTC", v.RNTC);
}

// Carrier, retained ICMS and vehicle are read only when present. Trailers and volumes are appended
// one per element.
void lerTransp(const Grupo &g, TTransp &t)
{
    g.codigo("modFrete", t.modFrete, StrTomodFrete);
    g.texto("vagao", t.vagao);
    g.texto("balsa", t.balsa);
    if (const Grupo tr(g.elemento("transporta")); tr.existe()) {
        tr.cnpjCpf(t.Transporta.CNPJCPF);
        tr.texto("xNome", t.Transporta.xNome);
        tr.texto("IE", t.Transporta.IE);
        tr.texto("xEnder", t.Transporta.xEnder);
        tr.texto("xMun", t.Transporta.xMun);
        tr.texto("UF", t.Transporta.UF);
    }
    if (const Grupo r(g.elemento("retTransp")); r.existe()) {
        r.moeda("vServ", t.retTransp.vServ);
        r.moeda("vBCRet", t.retTransp.vBCRet);
        r.moeda("pICMSRet", t.retTransp.pICMSRet);
        r.moeda("vICMSRet", t.retTransp.vICMSRet);
        r.texto("CFOP", t.retTransp.CFOP);
        r.inteiro("cMunFG", t.retTransp.cMunFG);
    }
    if (const Grupo v(g.elemento("veicTransp")); v.existe())
        lerVeiculo(v, t.veicTransp);
    for (const xmlNode *n : xmllib::Filhos(g.no(), "reboque"))
        lerVeiculo(Grupo(n), *t.Reboque.New());
    for (const xmlNode *n : xmllib::Filhos(g.no(), "vol")) {
        const Grupo v(n);
        TVolCollectionItem *vol = t.Vol.New();
        v.inteiro("qVol", vol->qVol);
        v.texto("esp", vol->esp);
        v.texto("marca", vol->marca);
        v.texto("nVol", vol->nVol);
        v.moeda("pesoL", vol->pesoL);
        v.moeda("pesoB", vol->pesoB);
        // Each lacres element adds one seal item and reads its nLacre child.
        for (const xmlNode *l : xmllib::Filhos(n, "lacres"))
            Grupo(l).texto("nLacre", vol->Lacres.New()->nLacre);
    }
}

// The invoice block is optional; each dup element adds an installment.
void lerCobr(const Grupo &g, TCobr &c)
{
    if (const Grupo f(g.elemento("fat")); f.existe()) {
        f.texto("nFat", c.Fat.nFat);
        f.moeda("vOrig", c.Fat.vOrig);
        f.moeda("vDesc", c.Fat.vDesc);
        f.moeda("vLiq", c.Fat.vLiq);
    }
    for (const xmlNode *n : xmllib::Filhos(g.no(), "dup")) {
        const Grupo d(n);
        TDupCollectionItem *dup = c.Dup.New();
        d.texto("nDup", dup->nDup);
        d.dataHora("dVenc", dup->dVenc);
        d.moeda("vDup", dup->vDup);
    }
}

// The card data is read only when its card subgroup exists.
void lerPagamento(const Grupo &g, TpagCollectionItem &p)
{
    g.codigo("indPag", p.indPag, StrToIndpag);
    g.codigo("tPag", p.tPag, StrToFormaPagamento);
    g.moeda("vPag", p.vPag);
    if (const Grupo card(g.elemento("card")); card.existe()) {
        card.codigo("tpIntegra", p.tpIntegra, StrTotpIntegra);
        card.texto("CNPJ", p.CNPJ);
        card.codigo("tBand", p.tBand, StrToBandeiraCartao);
        card.texto("cAut", p.cAut);
    }
}

// From 4.0 on a single pag element holds vTroco and the repeated detPag entries. Earlier versions
// repeat pag itself under infNFe, one payment each. Both paths only append.
void lerPag(const xmlNode *infNFe, TpagCollection &pag, double versao)
{
    if (versao >= 4.0) {
        if (const Grupo g(xmllib::Filho(infNFe, "pag")); g.existe()) {
            g.moeda("vTroco", pag.vTroco);
            for (const xmlNode *n : xmllib::Filhos(g.no(), "detPag"))
                lerPagamento(Grupo(n), *pag.New());
        }
    } else {
        for (const xmlNode *n : xmllib::Filhos(infNFe, "pag"))
            lerPagamento(Grupo(n), *pag.New());
    }
}

// The xCampo name of each observation is an attribute and its text a child element, so both
// lookups are needed.
void lerInfAdic(const Grupo &g, TInfAdic &a)
{
    g.texto("infAdFisco", a.infAdFisco);
    g.texto("infCpl", a.infCpl);
    for (const xmlNode *n : xmllib::Filhos(g.no(), "obsCont")) {
        TobsContCollectionItem *o = a.obsCont.New();
        o->xCampo = atributo(n, "xCampo");
        Grupo(n).texto("xTexto", o->xTexto);
    }
    for (const xmlNode *n : xmllib::Filhos(g.no(), "obsFisco")) {
        TobsFiscoCollectionItem *o = a.obsFisco.New();
        o->xCampo = atributo(n, "xCampo");
        Grupo(n).texto("xTexto", o->xTexto);
    }
    for (const xmlNode *n : xmllib::Filhos(g.no(), "procRef")) {
        const Grupo p(n);
        TprocRefCollectionItem *r = a.procRef.New();
        p.texto("nProc", r->nProc);
        p.codigo("indProc", r->indProc, StrToindProc);
    }
}

// Each forDia carries its day in the dia attribute (0 when unreadable). The monthly totals are
// doubles, the amounts Currency.
void lerCana(const Grupo &g, TCana &c)
{
    g.texto("safra", c.safra);
    g.texto("ref", c.ref);
    for (const xmlNode *n : xmllib::Filhos(g.no(), "forDia")) {
        TForDiaCollectionItem *f = c.fordia.New();
        f->dia = paraInteiro(atributo(n, "dia"));
        Grupo(n).moeda("qtde", f->qtde);
    }
    g.real("qTotMes", c.qTotMes);
    g.real("qTotAnt", c.qTotAnt);
    g.real("qTotGer", c.qTotGer);
    for (const xmlNode *n : xmllib::Filhos(g.no(), "deduc")) {
        const Grupo d(n);
        TDeducCollectionItem *item = c.deduc.New();
        d.texto("xDed", item->xDed);
        d.moeda("vDed", item->vDed);
    }
    g.moeda("vFor", c.vFor);
    g.moeda("vTotDed", c.vTotDed);
    g.moeda("vLiqFor", c.vLiqFor);
}

// The protocol version is taken even when infProt is absent, then the reading stops.
void lerProtocolo(const xmlNode *prot, TProcNFe &p)
{
    p.Versao = atributo(prot, "versao");
    const Grupo inf(xmllib::Filho(prot, "infProt"));
    if (!inf.existe())
        return;
    inf.codigo("tpAmb", p.tpAmb, StrToTpAmb);
    inf.texto("verAplic", p.verAplic);
    inf.texto("chNFe", p.chNFe);
    // The receipt time keeps its offset, as the emission time does.
    inf.dataHora("dhRecbto", p.dhRecbto, p.fusoRecbto);
    inf.texto("nProt", p.nProt);
    inf.texto("digVal", p.digVal);
    inf.inteiro("cStat", p.cStat);
    inf.texto("xMotivo", p.xMotivo);
    inf.inteiro("cMsg", p.cMsg);
    inf.texto("xMsg", p.xMsg);
}

// Parses the text or throws. It never returns an empty document.
DocPtr interpretar(const QString &texto)
{
    // Whitespace-only text counts as empty.
    if (texto.trimmed().isEmpty())
        throw EMotorNFeException(QStringLiteral("XML da NF-e vazio."));
    // The size limit is checked against the character count and again against the UTF-8 byte
    // count, which is larger for accented text.
    VerificarTamanhoXML(texto.size());
    const QByteArray utf8 = texto.toUtf8();
    VerificarTamanhoXML(utf8.size());
    // NF-e documents never carry a DOCTYPE; refusing it closes entity tricks before parsing.
    if (utf8.contains("<!DOCTYPE"))
        throw EMotorNFeException(QStringLiteral("XML da NF-e recusado: declaração DOCTYPE não é permitida."));

    // The context only reports errors; it is freed when this function returns, whether or not
    // parsing succeeded.
    std::unique_ptr<xmlParserCtxt, LiberaContexto> ctx(xmlNewParserCtxt());
    if (!ctx)
        throw EMotorNFeException(QStringLiteral("Erro ao ler o XML da NF-e: memória insuficiente."));
    // The text is already Unicode: its bytes are UTF-8 whatever its declaration says.
    DocPtr doc(xmlCtxtReadMemory(ctx.get(), utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        // The last error recorded in the context gives the message, with its line when known; with
        // no message a generic text is used.
        const xmlError *erro = xmlCtxtGetLastError(ctx.get());
        QString msg = erro && erro->message ? QString::fromUtf8(erro->message).trimmed()
                                            : QStringLiteral("documento mal formado");
        if (erro && erro->line > 0)
            msg += QStringLiteral(" (linha %1)").arg(erro->line);
        throw EMotorNFeException(QStringLiteral("Erro ao ler o XML da NF-e: ") + msg);
    }
    // A second net after the byte search: a DOCTYPE that search did not catch still shows up as an
    // internal or external subset.
    if (doc->intSubset || doc->extSubset)
        throw EMotorNFeException(QStringLiteral("XML da NF-e recusado: declaração DOCTYPE não é permitida."));
    return doc;
}

} // namespace

// Parse failures throw from interpretar. A missing infNFe, an Id without digits or an unreadable
// versao return false before the model is touched.
bool TNFeR::LerXml()
{
    const DocPtr doc = interpretar(Arquivo);
    const xmlNode *raiz = xmlDocGetRootElement(doc.get());
    // The root may be infNFe itself or any wrapper around it; in that case a descendant named
    // infNFe is used.
    const xmlNode *infNFe = xmllib::EhElemento(raiz, "infNFe") ? raiz : xmllib::Descendente(raiz, "infNFe");
    if (!infNFe)
        return false;

    const QString id = atributo(infNFe, "Id");
    bool temDigito = false;
    // At least one digit is required: an Id of "NFe" alone is refused.
    for (const QChar c : id)
        temDigito = temDigito || c.isDigit();
    if (!temDigito)
        return false;
    bool versaoOk = false;
    // "4.00" reads as 4.0; the ler* functions compare this value with 3.0 and 4.0.
    const double versao = atributo(infNFe, "versao").toDouble(&versaoOk);
    if (!versaoOk)
        return false;

    TNFe &nfe = *NFe;
    nfe.infNFe.ID = id;
    nfe.infNFe.SetVersao(versao);

    if (const Grupo g(xmllib::Filho(infNFe, "ide")); g.existe())
        lerIde(g, nfe.Ide, versao);
    if (const Grupo g(xmllib::Filho(infNFe, "emit")); g.existe())
        lerEmit(g, nfe.Emit);
    if (const Grupo g(xmllib::Filho(infNFe, "avulsa")); g.existe())
        lerAvulsa(g, nfe.Avulsa);
    if (const Grupo g(xmllib::Filho(infNFe, "dest")); g.existe())
        lerDest(g, nfe.Dest, versao);
    if (const Grupo g(xmllib::Filho(infNFe, "retirada")); g.existe())
        lerLocal(g, nfe.Retirada);
    if (const Grupo g(xmllib::Filho(infNFe, "entrega")); g.existe())
        lerLocal(g, nfe.Entrega);
    for (const xmlNode *n : xmllib::Filhos(infNFe, "autXML"))
        Grupo(n).cnpjCpf(nfe.autXML.New()->CNPJCPF);

    // Called without an element check because it clears Det itself, so a document with no det
    // leaves the model with no items.
    lerItens(infNFe, nfe, versao);

    if (const Grupo g(xmllib::Filho(infNFe, "total")); g.existe())
        lerTotal(g, nfe.Total);
    if (const Grupo g(xmllib::Filho(infNFe, "transp")); g.existe())
        lerTransp(g, nfe.Transp);
    if (const Grupo g(xmllib::Filho(infNFe, "cobr")); g.existe())
        lerCobr(g, nfe.Cobr);
    // Called unconditionally; it finds the pag elements itself according to the version.
    lerPag(infNFe, nfe.pag, versao);
    if (const Grupo g(xmllib::Filho(infNFe, "infIntermed")); g.existe()) {
        g.texto("CNPJ", nfe.infIntermed.CNPJ);
        g.texto("idCadIntTran", nfe.infIntermed.idCadIntTran);
    }
    if (const Grupo g(xmllib::Filho(infNFe, "infAdic")); g.existe())
        lerInfAdic(g, nfe.InfAdic);
    if (const Grupo g(xmllib::Filho(infNFe, "exporta")); g.existe()) {
        g.texto("UFSaidaPais", nfe.exporta.UFSaidaPais);
        g.texto("xLocExporta", nfe.exporta.xLocExporta);
        g.texto("xLocDespacho", nfe.exporta.xLocDespacho);
        g.texto("UFEmbarq", nfe.exporta.UFembarq);
        g.texto("xLocEmbarq", nfe.exporta.xLocEmbarq);
    }
    if (const Grupo g(xmllib::Filho(infNFe, "compra")); g.existe()) {
        g.texto("xNEmp", nfe.compra.xNEmp);
        g.texto("xPed", nfe.compra.xPed);
        g.texto("xCont", nfe.compra.xCont);
    }
    if (const Grupo g(xmllib::Filho(infNFe, "cana")); g.existe())
        lerCana(g, nfe.cana);
    if (const Grupo g(xmllib::Filho(infNFe, "infRespTec")); g.existe()) {
        g.texto("CNPJ", nfe.infRespTec.CNPJ);
        g.texto("xContato", nfe.infRespTec.xContato);
        g.texto("email", nfe.infRespTec.email);
        g.texto("fone", nfe.infRespTec.fone);
        g.inteiro("idCSRT", nfe.infRespTec.idCSRT);
        g.texto("hashCSRT", nfe.infRespTec.hashCSRT);
    }

    // Signature values, wherever they are in the text.
    const xmlNode *topo = raiz;
    // These are searched from the root rather than from infNFe, so a signature kept beside infNFe
    // is still found.
    if (const xmlNode *ref = xmllib::Descendente(topo, "Reference"))
        nfe.signature.URI = atributo(ref, "URI");
    if (const xmlNode *e = xmllib::Descendente(topo, "DigestValue"))
        nfe.signature.DigestValue = conteudo(e);
    if (const xmlNode *e = xmllib::Descendente(topo, "SignatureValue"))
        nfe.signature.SignatureValue = conteudo(e);
    if (const xmlNode *e = xmllib::Descendente(topo, "X509Certificate"))
        nfe.signature.X509Certificate = conteudo(e);

    // The supplementary QR-code data is likewise searched anywhere under the root.
    if (const Grupo g(xmllib::Descendente(topo, "infNFeSupl")); g.existe()) {
        g.texto("qrCode", nfe.infNFeSupl.qrCode);
        g.texto("urlChave", nfe.infNFeSupl.urlChave);
    }
    // The protocol may be the root itself, or anywhere below it, as in a processed-note wrapper.
    if (const xmlNode *prot = xmllib::EhElemento(raiz, "protNFe") ? raiz : xmllib::Descendente(raiz, "protNFe"))
        lerProtocolo(prot, nfe.procNFe);
    return true;
}

// A temporary reader bound to this model. Exceptions from interpretar reach the caller, and false
// means the checks in LerXml failed.
bool TNFe::SetXMLString(const QString &xml)
{
    TNFeR leitor(this);
    leitor.Arquivo = xml;
    return leitor.LerXml();
}
