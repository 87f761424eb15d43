/*
 * Fills a TNFe with one fixed demo sale, so that the caller supplies only the emitter's CNPJ, the
 * number, the series, the environment and, optionally, the emission time. The identification,
 * emitter and recipient fields are constants. Three items come from a static table, and the sum of
 * their values is reused for both totals and for the single cash payment. Emission defaults to one
 * minute before Agora() and is always expressed in the official zone of SP.
 */
#include "NotaDemo.h"

#include "engine/xml/DataHoraDFe.h"
#include "platform/Relogio.h"

namespace
{

// One line of the sale: integer quantity and price in whole cents, so that the item value is an
// exact integer product before it becomes a Currency.
struct ItemDemo {
    const char *codigo;
    const char *descricao;
    const char *ncm;
    int quantidade;
    qint64 precoCentavos;
};

// Table order gives nItem 1, 2, 3. The values are 10×250 = 2500, 2×1790 = 3580 and 3×425 = 1275
// cents, for a total of 7355 cents (73.55).
const ItemDemo kItens[] = {
    {"1001", "CANETA ESFEROGRAFICA AZUL", "96081000", 10, 250},
    {"2040", "CADERNO UNIVERSITARIO 96 FOLHAS", "48202000", 2, 1790},
    {"3007", "MARCA TEXTO AMARELO", "96082000", 3, 425},
};

// Turns cents into Currency raw units by multiplying by Escala/100. That is integer division, so
// the result is exact only while Escala is a multiple of 100.
Currency Centavos(qint64 centavos)
{
    return Currency::fromRaw(centavos * (Currency::Escala / 100));
}

} // namespace

void PreencherNotaDemo(TNFe &nfe, const TDadosNotaDemo &dados)
{
    nfe.infNFe.SetVersao(4.00);
    // A valid caller time is used as given; ExpressarNoFuso below converts it to the emitter's
    // zone whatever zone it carries.
    const QDateTime emissao = dados.emissao.isValid() ? dados.emissao : Agora().addSecs(-60);

    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 0;
    ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    ide.modelo = 55;
    ide.serie = dados.serie;
    ide.nNF = dados.numero;
    // Splits the instant into the local date and time in dEmi and the zone offset in fusoEmi, both
    // for SP's official zone.
    dfe::ExpressarNoFuso(emissao, dfe::FusoOficialDaUF(QStringLiteral("SP")), ide.dEmi, ide.fusoEmi);
    ide.dSaiEnt = 0;
    ide.tpNF = tnSaida;
    ide.idDest = doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = tiRetrato;
    ide.tpEmis = teNormal;
    ide.tpAmb = dados.ambiente;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.indIntermed = iiSemOperacao;
    ide.procEmi = peAplicativoContribuinte;
    // RAVENDO_VERSION must expand to a string literal, because it is joined to the prefix at
    // compile time.
    ide.verProc = QStringLiteral("motornfe " RAVENDO_VERSION);

    TEmit &emit = nfe.Emit;
    emit.CNPJCPF = dados.CNPJEmitente;
    emit.xNome = QStringLiteral("PAPELARIA DEMONSTRACAO LTDA");
    emit.xFant = QStringLiteral("PAPELARIA DEMO");
    emit.EnderEmit.xLgr = QStringLiteral("RUA AUGUSTA");
    emit.EnderEmit.nro = QStringLiteral("1500");
    emit.EnderEmit.xBairro = QStringLiteral("CONSOLACAO");
    emit.EnderEmit.cMun = 3550308;
    emit.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    emit.EnderEmit.UF = QStringLiteral("SP");
    emit.EnderEmit.CEP = 1305100;
    emit.EnderEmit.fone = QStringLiteral("1132145678");
    emit.IE = QStringLiteral("110042490114");
    emit.CRT = crtSimplesNacional;

    TDest &dest = nfe.Dest;
    dest.CNPJCPF = QStringLiteral("52998224725");
    dest.xNome = QStringLiteral("CONSUMIDOR DEMONSTRACAO");
    dest.EnderDest.xLgr = QStringLiteral("AVENIDA PAULISTA");
    dest.EnderDest.nro = QStringLiteral("900");
    dest.EnderDest.xCpl = QStringLiteral("APTO 12");
    dest.EnderDest.xBairro = QStringLiteral("BELA VISTA");
    dest.EnderDest.cMun = 3550308;
    dest.EnderDest.xMun = QStringLiteral("SAO PAULO");
    dest.EnderDest.UF = QStringLiteral("SP");
    dest.EnderDest.CEP = 1310100;
    dest.indIEDest = inNaoContribuinte;

    // Accumulates each item's vProd. The same sum becomes vProd, vNF and vPag below, so the three
    // always agree.
    Currency total;
    int n = 0;
    for (const ItemDemo &item : kItens) {
        TDetCollectionItem *det = nfe.Det.New();
        TProd &p = det->Prod;
        p.nItem = ++n;
        p.cProd = QLatin1String(item.codigo);
        p.cEAN = QStringLiteral("SEM GTIN");
        p.cEANTrib = QStringLiteral("SEM GTIN");
        p.xProd = QLatin1String(item.descricao);
        p.NCM = QLatin1String(item.ncm);
        p.CFOP = QStringLiteral("5102");
        p.uCom = QStringLiteral("UN");
        // qCom holds the integer quantity, while vUnCom is a double of the unit price: 250 cents
        // gives 2.50.
        p.qCom = Currency::fromInt(item.quantidade);
        p.vUnCom = double(item.precoCentavos) / 100.0;
        // The product is taken in qint64 cents and only then scaled, so 10 × 250 yields exactly
        // 25.00 with no floating-point rounding.
        p.vProd = Centavos(item.quantidade * item.precoCentavos);
        // The taxable unit, quantity and price mirror the commercial ones, since the demo has no
        // unit conversion.
        p.uTrib = p.uCom;
        p.qTrib = p.qCom;
        p.vUnTrib = p.vUnCom;
        p.IndTot = itSomaTotalNFe;
        TImposto &imp = det->Imposto;
        imp.ICMS.orig = oeNacional;
        // CST is left empty and CSOSN is used instead, matching the Simples Nacional CRT set on
        // the emitter above.
        imp.ICMS.CST = cstVazio;
        imp.ICMS.CSOSN = csosn102;
        imp.PIS.CST = pis07;
        imp.COFINS.CST = cof07;
        total += p.vProd;
    }

    TICMSTot &t = nfe.Total.ICMSTot;
    t.vProd = total;
    // vNF equals vProd because no freight, discount or tax amount is set anywhere in this
    // function.
    t.vNF = total;

    nfe.Transp.modFrete = mfSemFrete;

    // One payment for the whole total.
    TpagCollectionItem *pag = nfe.pag.Add();
    pag->indPag = ipVista;
    pag->tPag = fpDinheiro;
    pag->vPag = total;

    nfe.InfAdic.infCpl = QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL. "
                                        "NAO GERA DIREITO A CREDITO FISCAL DE IPI.");
}
