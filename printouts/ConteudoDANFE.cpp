/*
 * Turns an NF-e model and the DANFE print options into a ConteudoDANFE, a flat set of strings,
 * lists and show/hide flags for the printed layout. MontarConteudo is the entry point. It fills
 * the header, emitter, status and protocol, recipient, places, invoice, taxes, transport, ISSQN,
 * the additional-data text and the column titles, then builds one ItemDANFE per item through
 * montarItem. The helpers in the unnamed namespace only format pieces of that output. The only
 * state they share is the portal constant, and no call order is needed beyond MontarConteudo
 * calling them.
 */
#include "printouts/ConteudoDANFE.h"

#include "engine/model/TNFe.h"
#include "engine/xml/TNFeW.h"
#include "platform/Funcoes.h"
#include "platform/Texto.h"
#include "printouts/FormatosDANFE.h"
#include "printouts/LarguraColunas.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QDateTime>

namespace danfe
{

namespace
{

// Second line of the authenticity-check text in MontarConteudo.
const QString kPortal = QStringLiteral("www.nfe.fazenda.gov.br/portal");

// True for contingency and FSDA emission. Either one prints the contingency key instead of the
// check lines, and adds the authorization protocol to the additional data.
bool ehFS(const TNFe &n)
{
    return n.Ide.tpEmis == teContingencia || n.Ide.tpEmis == teFSDA;
}

// Street + ", " + number (left out when "0") + separator + complement (when present).
QString endereco(const QString &rua, const QString &numero, const QString &complemento, const QString &separador)
{
    QString r = rua.trimmed();
    const QString nro = numero.trimmed();
    if (!nro.isEmpty() && nro != QLatin1String("0"))
        r += QStringLiteral(", ") + nro;
    if (!complemento.trimmed().isEmpty())
        r += separador + complemento.trimmed();
    return r;
}

// Uses the user mask when the options choose mask format; otherwise a mask is built from the
// decimal count for qCom. valorUnitario below does the same with vUnCom.
QString quantidade(Currency q, const TMotorNFeDANFeRL &o)
{
    const QString mascara =
        o.CasasDecimais.Formato == tdetMascara ? o.CasasDecimais.MaskqCom : MascaraCasas(o.CasasDecimais.qCom());
    return FormatarMascara(mascara, q.toDouble());
}

QString valorUnitario(double v, const TMotorNFeDANFeRL &o)
{
    const QString mascara =
        o.CasasDecimais.Formato == tdetMascara ? o.CasasDecimais.MaskvUnCom : MascaraCasas(o.CasasDecimais.vUnCom());
    return FormatarMascara(mascara, v);
}

QString separadorDetalhe(const TMotorNFeDANFeRL &o)
{
    // Parts of an item's description go on new lines or stay on one line separated by " - ".
    return o.QuebraLinhaEmDetalhamentos ? QStringLiteral("\n") : QStringLiteral(" - ");
}

// The text is built even when the condition is false; only the append depends on it.
void somar(QStringList &partes, bool condicao, const QString &texto)
{
    if (condicao)
        partes << texto;
}

// Returns the chosen vehicle, medicine, traceability, weapon and fuel details, each preceded by
// the separator so the result can be appended straight to the description. It is empty when
// nothing qualifies. Each field prints only when its flag is set in the matching detail set of the
// options.
QString detalhesEspecificos(const TDetCollectionItem &det, const TMotorNFeDANFeRL &o)
{
    const TProd &p = det.Prod;
    const QString sep = separadorDetalhe(o);
    QStringList d;

    const TveicProd &v = p.veicProd;
    // The vehicle block is printed only for products with a non-blank chassis.
    if (!v.chassi.trimmed().isEmpty()) {
        const TConjuntoDetalhes &c = o.DetVeiculos;
        static const char *const operacoes[] = {"Venda concessionária", "Faturamento direto", "Venda direta", "Outros"};
        somar(d, c.Tem(dv_tpOp), QStringLiteral("TIPO DA OPERAÇÃO: ") + QString::fromUtf8(operacoes[v.tpOP]));
        somar(d, c.Tem(dv_chassi), QStringLiteral("CHASSI: ") + v.chassi);
        somar(d, c.Tem(dv_cCor), QStringLiteral("CÓDIGO DA COR: ") + v.cCor);
        somar(d, c.Tem(dv_xCor), QStringLiteral("NOME DA COR: ") + v.xCor);
        somar(d, c.Tem(dv_pot), QStringLiteral("POTÊNCIA DO MOTOR: ") + v.pot);
        somar(d, c.Tem(dv_cilin), QStringLiteral("CILINDRADAS: ") + v.Cilin);
        somar(d, c.Tem(dv_pesoL), QStringLiteral("PESO LÍQUIDO: ") + v.pesoL);
        somar(d, c.Tem(dv_pesoB), QStringLiteral("PESO BRUTO: ") + v.pesoB);
        somar(d, c.Tem(dv_nSerie), QStringLiteral("NÚMERO DE SÉRIE: ") + v.nSerie);
        somar(d, c.Tem(dv_tpComb), QStringLiteral("COMBUSTÍVEL: ") + v.CombDescricao());
        somar(d, c.Tem(dv_nMotor), QStringLiteral("NÚMERO DO MOTOR: ") + v.nMotor);
        somar(d, c.Tem(dv_CMT), QStringLiteral("CAP. MÁX. DE TRAÇÃO: ") + v.CMT);
        somar(d, c.Tem(dv_dist), QStringLiteral("DISTÂNCIA ENTRE EIXOS: ") + v.dist);
        somar(d, c.Tem(dv_anoMod), QStringLiteral("ANO MODELO: ") + QString::number(v.anoMod));
        somar(d, c.Tem(dv_anoFab), QStringLiteral("ANO FABRICAÇÃO: ") + QString::number(v.anoFab));
        somar(d, c.Tem(dv_tpPint), QStringLiteral("TIPO DE PINTURA: ") + v.tpPint);
        somar(d, c.Tem(dv_tpVeic), QStringLiteral("TIPO DE VEÍCULO: ") + QString::number(v.tpVeic));
        somar(d, c.Tem(dv_espVeic), QStringLiteral("ESPÉCIE DO VEÍCULO: ") + QString::number(v.espVeic));
        somar(d, c.Tem(dv_VIN), QStringLiteral("VIN: ") + v.VIN);
        static const char *const condicoes[] = {"Acabado", "Inacabado", "Semi-acabado"};
        somar(d, c.Tem(dv_condVeic),
              QStringLiteral("CONDIÇÃO DO VEÍCULO: ") + QString::fromUtf8(condicoes[v.condVeic]));
        somar(d, c.Tem(dv_cMod), QStringLiteral("CÓDIGO MARCA MODELO: ") + v.cMod);
        somar(d, c.Tem(dv_cCorDENATRAN), QStringLiteral("CÓDIGO COR DENATRAN: ") + v.cCorDENATRAN);
        somar(d, c.Tem(dv_lota), QStringLiteral("LOTAÇÃO MÁXIMA: ") + QString::number(v.lota));
        somar(d, c.Tem(dv_tpRest), QStringLiteral("RESTRIÇÃO: ") + QString::number(v.tpRest));
    }

    // Medicine fields also need a non-empty or non-zero value. The traceability fields below print
    // lot and quantity even when they are blank or zero.
    for (const TmedCollectionItem &m : p.med) {
        const TConjuntoDetalhes &c = o.DetMedicamentos;
        somar(d, c.Tem(dm_cProdANVISA) && !m.cProdANVISA.isEmpty(), QStringLiteral("C.P. ANVISA: ") + m.cProdANVISA);
        somar(d, c.Tem(dm_xMotivoIsencao) && !m.xMotivoIsencao.isEmpty(),
              QStringLiteral("MOTIVO ISENÇÃO: ") + m.xMotivoIsencao);
        somar(d, c.Tem(dm_nLote) && !m.nLote.isEmpty(), QStringLiteral("LOTE: ") + m.nLote);
        somar(d, c.Tem(dm_qLote) && !m.qLote.isZero(),
              QStringLiteral("QTDADE: ") + FormatarMascara(QStringLiteral(",0.000"), m.qLote.toDouble()));
        somar(d, c.Tem(dm_dFab) && m.dFab != 0, QStringLiteral("FABR.: ") + FormatarData(m.dFab));
        somar(d, c.Tem(dm_dVal) && m.dVal != 0, QStringLiteral("VAL.: ") + FormatarData(m.dVal));
        somar(d, c.Tem(dm_vPMC) && !m.vPMC.isZero(), QStringLiteral("PMC: R$") + FormatarValor(m.vPMC));
    }

    for (const TRastroCollectionItem &r : p.rastro) {
        const TConjuntoDetalhes &c = o.DetRastros;
        somar(d, c.Tem(dr_nLote), QStringLiteral("LOTE: ") + r.nLote);
        somar(d, c.Tem(dr_qLote),
              QStringLiteral("QTDADE: ") + FormatarMascara(QStringLiteral(",0.000"), r.qLote.toDouble()));
        somar(d, c.Tem(dr_dFab) && r.dFab != 0, QStringLiteral("FABR.: ") + FormatarData(r.dFab));
        somar(d, c.Tem(dr_dVal) && r.dVal != 0, QStringLiteral("VAL.: ") + FormatarData(r.dVal));
        somar(d, c.Tem(dr_cAgreg) && !r.cAgreg.isEmpty(), QStringLiteral("C. AGREGAÇÃO: ") + r.cAgreg);
    }

    for (const TarmaCollectionItem &a : p.arma) {
        const TConjuntoDetalhes &c = o.DetArmamentos;
        somar(d, c.Tem(da_tpArma),
              QStringLiteral("TIPO DE ARMA: ") +
                  (a.tpArma == taUsoPermitido ? QStringLiteral("Uso permitido") : QStringLiteral("Uso restrito")));
        somar(d, c.Tem(da_nSerie), QStringLiteral("Nº SÉRIE ARMA: ") + a.nSerie);
        somar(d, c.Tem(da_nCano), QStringLiteral("Nº SÉRIE CANO: ") + a.nCano);
        somar(d, c.Tem(da_descr), QStringLiteral("DESCRIÇÃO ARMA: ") + a.descr);
    }

    const TComb &cb = p.comb;
    // Fuel details need a positive ANP product code. The three CIDE values print only when the
    // CIDE option is set and the CIDE value is non-zero.
    if (cb.cProdANP > 0) {
        const TConjuntoDetalhes &c = o.DetCombustiveis;
        somar(d, c.Tem(dc_cProdANP), QStringLiteral("CÓD. PRODUTO ANP: ") + QString::number(cb.cProdANP));
        somar(d, c.Tem(dc_CODIF) && !cb.CODIF.isEmpty(), QStringLiteral("AUTORIZAÇÃO/CODIF: ") + cb.CODIF);
        somar(d, c.Tem(dc_qTemp) && !cb.qTemp.isZero(),
              QStringLiteral("QTD. FATURADA TEMP. AMBIENTE: ") +
                  FormatarMascara(QStringLiteral(",0.0000"), cb.qTemp.toDouble()));
        somar(d, c.Tem(dc_UFCons) && !cb.UFcons.isEmpty(), QStringLiteral("UF DE CONSUMO: ") + cb.UFcons);
        if (c.Tem(dc_CIDE) && !cb.CIDE.vCIDE.isZero()) {
            somar(d, c.Tem(dc_qBCProd),
                  QStringLiteral("BASE DE CÁLCULO CIDE: ") +
                      FormatarMascara(QStringLiteral(",0.0000"), cb.CIDE.qBCProd.toDouble()));
            somar(d, c.Tem(dc_vAliqProd),
                  QStringLiteral("ALÍQUOTA CIDE: ") +
                      FormatarMascara(QStringLiteral(",0.0000"), cb.CIDE.vAliqProd.toDouble()));
            somar(d, c.Tem(dc_vCIDE), QStringLiteral("VALOR CIDE: ") + FormatarValor(cb.CIDE.vCIDE));
        }
    }
    if (d.isEmpty())
        return QString();
    return sep + d.join(sep);
}

// Percentage of approximate taxes over the item, as a custom fixed value, over the item's share of
// the note, or over the product value. Example for the note share: tax 15, vProd 100, vDesc 10,
// vFrete 10 give base 100 and 15%. A base of zero or less gives 0.
double percentualTributos(const TNFe &nfe, const TDetCollectionItem &det, const TMotorNFeDANFeRL &o)
{
    const double tributos = det.Imposto.vTotTrib.toDouble();
    switch (o.TributosPercentual) {
    case ptPersonalizado:
        return o.TributosPercentualPersonalizado;
    case ptValorNF: {
        // The item's share of the note total: item value net of its discount, plus its other charges.
        const double base =
            (det.Prod.vProd - det.Prod.vDesc + det.Prod.vFrete + det.Prod.vSeg + det.Prod.vOutro).toDouble();
        (void)nfe;
        return base > 0 ? tributos * 100 / base : 0;
    }
    case ptValorProdutos:
        break;
    }
    const double base = det.Prod.vProd.toDouble();
    return base > 0 ? tributos * 100 / base : 0;
}

// Simples Nacional emitters print origin plus CSOSN; all others print origin plus CST.
QString cst(const TNFe &nfe, const TICMS &icms)
{
    if (nfe.Emit.CRT == crtSimplesNacional)
        return OrigToStr(icms.orig) + CSOSNIcmsToStr(icms.CSOSN);
    return OrigToStr(icms.orig) + CSTICMSToStr(icms.CST);
}

// Builds one printed row. The code is the GTIN when the option asks for it and the GTIN is neither
// blank nor "SEM GTIN", otherwise the product code. The description collects additional info,
// approximate taxes and specific details.
ItemDANFE montarItem(const TNFe &nfe, const TDetCollectionItem &det, const TMotorNFeDANFeRL &o, bool mostraDesconto,
                     bool totalLiquido)
{
    const TProd &p = det.Prod;
    ItemDANFE it;
    const QString gtin = p.cEAN.trimmed();
    it.codigo = o.ImprimeCodigoEan && !gtin.isEmpty() && gtin != QLatin1String("SEM GTIN") ? gtin : p.cProd.trimmed();

    const QString sep = separadorDetalhe(o);
    QString descricao = p.xProd;
    const QString infAd = det.infAdProd.trimmed();
    // In the additional info each ';' becomes the detail separator. When the options print it
    // separately, each ';' becomes a line break instead.
    if (o.ExibeInforAdicProduto == infDescricao && !infAd.isEmpty())
        descricao += sep + QString(infAd).replace(QLatin1Char(';'), sep);
    if (o.ExibeTotalTributosItem && det.Imposto.vTotTrib > Currency())
        descricao += sep + QStringLiteral("Val Aprox Tributos: ") + FormatarValor(det.Imposto.vTotTrib) +
                     QStringLiteral(" (") + FormatarValor(percentualTributos(nfe, det, o)) + QStringLiteral("%)");
    if (o.ImprimeDetalhamentoEspecifico)
        descricao += detalhesEspecificos(det, o);
    it.descricao = descricao;
    if (o.ExibeInforAdicProduto == infSeparadamente && !infAd.isEmpty())
        it.infAdicionalSeparada = QString(infAd).replace(QLatin1Char(';'), QLatin1Char('\n'));

    it.ncm = p.NCM;
    it.cst = cst(nfe, det.Imposto.ICMS);
    it.cfop = p.CFOP;

    // With both units chosen and different, commercial unit, quantity and price go on the first
    // line and taxable ones on a second. The second quantity and price are added only when
    // positive.
    const bool ambas = o.ImprimeValor == iuComercialETributavel && p.uCom.trimmed() != p.uTrib.trimmed();
    if (o.ImprimeValor == iuTributavel) {
        it.unidade = p.uTrib;
        it.quantidade = quantidade(p.qTrib, o);
        it.valorUnitario = valorUnitario(p.vUnTrib, o);
    } else {
        it.unidade = p.uCom;
        it.quantidade = quantidade(p.qCom, o);
        it.valorUnitario = valorUnitario(p.vUnCom, o);
        if (ambas) {
            it.unidade += QLatin1Char('\n') + p.uTrib;
            if (p.qTrib > Currency())
                it.quantidade += QLatin1Char('\n') + quantidade(p.qTrib, o);
            if (p.vUnTrib > 0)
                it.valorUnitario += QLatin1Char('\n') + valorUnitario(p.vUnTrib, o);
        }
    }

    QString desconto;
    // Example for the percentage: vUnCom 10 and qCom 3 give a gross 30; vDesc 3 then prints 10.
    // Without a discount, price or quantity it prints 0.
    if (o.ImprimeDescPorPercentual) {
        const double bruto = p.vUnCom * p.qCom.toDouble();
        const double perc =
            p.vDesc > Currency() && p.vUnCom > 0 && p.qCom > Currency() ? p.vDesc.toDouble() * 100 / bruto : 0;
        desconto = FormatarValor(perc);
    } else {
        desconto = FormatarValor(p.vDesc);
    }
    // With a net total the two columns trade roles: the total column carries the discount and the
    // discount column carries vProd minus vDesc. MontarConteudo swaps the titles to match.
    if (mostraDesconto && totalLiquido) {
        it.valorTotal = desconto;
        it.valorDesconto = FormatarValor(p.vProd - p.vDesc);
    } else {
        it.valorTotal = FormatarValor(p.vProd);
        it.valorDesconto = desconto;
    }

    const TImposto &imp = det.Imposto;
    it.baseIcms = FormatarValor(imp.ICMS.vBC);
    it.valorIcms = FormatarValor(imp.ICMS.vICMS);
    it.valorIpi = FormatarValor(imp.IPI.vIPI);
    it.aliquotaIcms = FormatarValor(imp.ICMS.pICMS);
    it.aliquotaIpi = FormatarValor(imp.IPI.pIPI);
    return it;
}

QString condicaoPagamento(TIndicadorPagamento ind)
{
    switch (ind) {
    case ipVista:
        return QStringLiteral("PAGAMENTO A VISTA");
    case ipPrazo:
        return QStringLiteral("PAGAMENTO A PRAZO");
    default:
        return QStringLiteral("OUTROS");
    }
}

// Groups every referenced document by kind as "Label (a, b)" and joins the groups with ", ". For
// NF-e keys, the two digits at offsets 20–21 of the numeric key choose the group: 65 lists as
// NFCe, 59 as CFe-SAT, anything else as NFe.
QString referencias(const TNFe &nfe)
{
    QStringList nfeRef, nfceRef, cfeRef, cteRef, ecfRef, nfRef, nfpRef;
    for (const TNFrefCollectionItem &r : nfe.Ide.NFref) {
        if (!r.refNFe.isEmpty()) {
            const QString modelo = SomenteNumeros(r.refNFe).mid(20, 2);
            if (modelo == QLatin1String("65"))
                nfceRef << r.refNFe;
            else if (modelo == QLatin1String("59"))
                cfeRef << r.refNFe;
            else
                nfeRef << r.refNFe;
        }
        if (!r.refCTe.isEmpty())
            cteRef << r.refCTe;
        if (r.RefECF.modelo != ECFModRefVazio || !r.RefECF.nECF.isEmpty())
            ecfRef << QStringLiteral("modelo: ") + ECFModRefToStr(r.RefECF.modelo) + QStringLiteral(" ECF: ") +
                          r.RefECF.nECF + QStringLiteral(" COO: ") + r.RefECF.nCOO;
        if (r.RefNF.nNF > 0)
            nfRef << QStringLiteral("série: ") + QString::number(r.RefNF.serie) + QStringLiteral(" número: ") +
                         QString::number(r.RefNF.nNF) + QStringLiteral(" emit: ") + FormatarCNPJouCPF(r.RefNF.CNPJ) +
                         QStringLiteral(" modelo: ") + QString::number(r.RefNF.modelo);
        if (r.RefNFP.nNF > 0)
            nfpRef << QStringLiteral("série: ") + QString::number(r.RefNFP.serie) + QStringLiteral(" número: ") +
                          QString::number(r.RefNFP.nNF) + QStringLiteral(" emit: ") +
                          FormatarCNPJouCPF(r.RefNFP.CNPJCPF) + QStringLiteral(" modelo: ") + r.RefNFP.modelo +
                          QStringLiteral(" IE: ") + r.RefNFP.IE + QStringLiteral(" UF: ") + CodigoParaUF(r.RefNFP.cUF);
    }
    QStringList tipos;
    auto tipo = [&tipos](const char *rotulo, const QStringList &lista) {
        if (!lista.isEmpty())
            tipos << QString::fromUtf8(rotulo) + QStringLiteral(" (") + lista.join(QStringLiteral(", ")) +
                         QLatin1Char(')');
    };
    tipo("NFe Ref.:", nfeRef);
    tipo("NFCe Ref.:", nfceRef);
    tipo("CFe-SAT Ref.:", cfeRef);
    tipo("CTe Ref.:", cteRef);
    tipo("ECF Ref.:", ecfRef);
    tipo("NF Ref.:", nfRef);
    tipo("NFP Ref.:", nfpRef);
    return tipos.join(QStringLiteral(", "));
}

// Each entry prints as "field: text". Entries are joined with ';' and a trailing "; " is added so
// the next text starts after a separator. An empty list adds nothing.
template <class Lista> QString observacoes(const Lista &lista)
{
    QStringList partes;
    for (const auto &o : lista)
        partes << o.xCampo + QStringLiteral(": ") + o.xTexto;
    return partes.isEmpty() ? QString() : partes.join(QLatin1Char(';')) + QStringLiteral("; ");
}

QString origemProcesso(TIndicadorProcesso i)
{
    switch (i) {
    case ipSEFAZ:
        return QStringLiteral("SEFAZ");
    case ipJusticaFederal:
        return QStringLiteral("JUSTIÇA FEDERAL");
    case ipJusticaEstadual:
        return QStringLiteral("JUSTIÇA ESTADUAL");
    case ipSecexRFB:
        return QStringLiteral("SECEX / RFB");
    case ipOutros:
        break;
    }
    return QStringLiteral("OUTROS");
}

} // namespace

// From version 4.0 the first two modes get new labels. mfSemFrete and any unlisted value print as
// "9 - Sem Frete".
QString DescricaoModalidadeFrete(const TNFe &nfe)
{
    const bool v4 = nfe.infNFe.Versao() >= 4.0;
    switch (nfe.Transp.modFrete) {
    case mfContaEmitente:
        return v4 ? QStringLiteral("0 - Remetente (CIF)") : QStringLiteral("0 - Emitente");
    case mfContaDestinatario:
        return v4 ? QStringLiteral("1 - Destinatário (FOB)") : QStringLiteral("1 - Dest/Rem");
    case mfContaTerceiros:
        return QStringLiteral("2 - Terceiros");
    case mfProprioRemetente:
        return QStringLiteral("3 - Próprio Remetente");
    case mfProprioDestinatario:
        return QStringLiteral("4 - Próprio Destinatário");
    case mfSemFrete:
        break;
    }
    return QStringLiteral("9 - Sem Frete");
}

// Titles shorten as the column narrows. Example: width 100 is above 90 and at most 113, so it gets
// the one-line "CÓDIGO DO PROD. / SERV.". TituloColunaDescricao below works the same way with 72
// and 128.
Titulo TituloColunaCodigo(double largura)
{
    if (largura <= 90)
        return {QStringLiteral("CÓDIGO DO"), QStringLiteral("PROD. / SERV.")};
    if (largura <= 113)
        return {QStringLiteral("CÓDIGO DO PROD. / SERV."), QString()};
    return {QStringLiteral("CÓDIGO DO PRODUTO / SERVIÇO"), QString()};
}

Titulo TituloColunaDescricao(double largura)
{
    if (largura <= 72)
        return {QStringLiteral("DESCR. PROD."), QStringLiteral("/ SERV.")};
    if (largura <= 128)
        return {QStringLiteral("DESCRIÇÃO DO PRODUTO"), QStringLiteral("/ SERVIÇO")};
    return {QStringLiteral("DESCRIÇÃO DO PRODUTO / SERVIÇO"), QString()};
}

// "Com valor" shows the column only when the note's total discount is positive; "Sempre" and any
// unlisted value show it.
bool MostraColunaDesconto(const TNFe &nfe, const TMotorNFeDANFeRL &o)
{
    switch (o.ImprimeDescAcrescItem) {
    case idaiNunca:
        return false;
    case idaiComValor:
        return nfe.Total.ICMSTot.vDesc > Currency();
    case idaiSempre:
        break;
    }
    return true;
}

// Builds the additional-data box in a fixed order. Each part ends with ';' or "; ". Those
// separators become line breaks at the end.
QString TextoDadosAdicionais(const TNFe &nfe, const TMotorNFeDANFeRL &o)
{
    const QString sep = separadorDetalhe(o);
    QString texto;
    if (ehFS(nfe) && nfe.procNFe.cStat == 100)
        texto += QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO: ") + nfe.procNFe.nProt + QLatin1Char(' ') +
                 FormatarDataHora(nfe.procNFe.dhRecbto) + QLatin1Char(';');
    if (!nfe.Dest.ISUF.trimmed().isEmpty())
        texto += QStringLiteral("INSCRIÇÃO SUFRAMA: ") + nfe.Dest.ISUF.trimmed() + QLatin1Char(';');
    if (o.ExibeCampoDePagamento == eipAdicionais && nfe.pag.Count() > 0) {
        QStringList pagamentos;
        for (const TpagCollectionItem &p : nfe.pag)
            pagamentos << FormaPagamentoToDescricao(p.tPag) + QStringLiteral(" R$ ") + FormatarValor(p.vPag);
        texto += pagamentos.join(sep) + QLatin1Char(';');
    }
    if (o.ExibeDadosDocReferenciados) {
        const QString refs = referencias(nfe);
        if (!refs.isEmpty())
            texto += refs + QLatin1Char(';');
    }
    const QString fisco = nfe.InfAdic.infAdFisco.trimmed();
    if (!fisco.isEmpty()) {
        texto += fisco;
        // The "; " after the fiscal text is added only when complementary info follows and the
        // fiscal text does not already end in ';'.
        if (!nfe.InfAdic.infCpl.trimmed().isEmpty() && !fisco.endsWith(QLatin1Char(';')))
            texto += QStringLiteral("; ");
    }
    texto += observacoes(nfe.InfAdic.obsFisco);
    QStringList processos;
    for (const TprocRefCollectionItem &p : nfe.InfAdic.procRef)
        processos << QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: ") + p.nProc + QStringLiteral(" - ORIGEM: ") +
                         origemProcesso(p.indProc);
    if (!processos.isEmpty())
        texto += processos.join(QLatin1Char(';')) + QStringLiteral("; ");
    if (o.ImprimeInfContr)
        texto += observacoes(nfe.InfAdic.obsCont);
    texto += nfe.InfAdic.infCpl;
    switch (nfe.Ide.tpEmis) {
    case teContingencia:
    case teSCAN:
    case teFSDA:
    case teSVCAN:
    case teSVCRS:
    case teSVCSP:
    case teOffLine:
        // A ';' is added only when the text so far lacks a break, so the contingency note always
        // starts on its own line.
        if (!texto.isEmpty() && !texto.endsWith(QLatin1Char(';')) && !texto.endsWith(QLatin1Char('\n')))
            texto += QLatin1Char(';');
        texto += QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;");
        break;
    case teDPEC:
        if (!texto.isEmpty() && !texto.endsWith(QLatin1Char(';')) && !texto.endsWith(QLatin1Char('\n')))
            texto += QLatin1Char(';');
        texto += QStringLiteral(
                     "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;") +
                 QStringLiteral("DATA/HORA INÍCIO: ") +
                 (nfe.Ide.dhCont != 0 ? FormatarDataHora(nfe.Ide.dhCont) : QStringLiteral(" ")) + QLatin1Char(';') +
                 QStringLiteral("MOTIVO CONTINGÊNCIA: ") +
                 (nfe.Ide.xJust.isEmpty() ? QStringLiteral(" ") : nfe.Ide.xJust) + QLatin1Char(';');
        break;
    case teNormal:
        break;
    }
    // Every ";" becomes a line break; the blank that follows a "; " would start the next line.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1String("; "), QLatin1String("\n"));
    texto.replace(QLatin1Char(';'), QLatin1Char('\n'));
    while (texto.endsWith(QLatin1Char('\n')))
        texto.chop(1);
    return texto;
}

// Fills every printed field from the note and the options. The item columns come last because
// their titles depend on widths computed from the discount column choice.
ConteudoDANFE MontarConteudo(const TNFe &nfe, const TMotorNFeDANFeRL &o)
{
    ConteudoDANFE c;
    const TIde &ide = nfe.Ide;
    const TProcNFe &prot = nfe.procNFe;

    // The key is the digits of the note ID, or the protocol's key when the ID has no digits.
    c.chave = SomenteNumeros(nfe.infNFe.ID);
    if (c.chave.isEmpty())
        c.chave = SomenteNumeros(prot.chNFe);
    c.chaveFormatada = FormatarChaveAcesso(c.chave);
    c.numero = FormatarNumeroNota(ide.nNF);
    c.serie = CompletaZeros(ide.serie, 3);
    c.tipoNF = ide.tpNF == tnSaida ? QStringLiteral("1") : QStringLiteral("0");
    c.tituloRelatorio = c.chave;
    c.homologacao = ide.tpAmb == taHomologacao;

    // Emitter.
    const TEmit &e = nfe.Emit;
    c.emitenteNome = o.ImprimeNomeFantasia && !e.xFant.trimmed().isEmpty() ? e.xFant : e.xNome;
    const TEndereco &ee = e.EnderEmit;
    c.emitenteEndereco << endereco(ee.xLgr, ee.nro, ee.xCpl, QStringLiteral(" ")) + QStringLiteral(" - ") + ee.xBairro +
                              QStringLiteral(" - CEP:") + FormatarCEP(ee.CEP) + QStringLiteral(" - ") + ee.xMun +
                              QStringLiteral(" - ") + ee.UF;
    QString telefone = QStringLiteral("TEL: ") + FormatarFone(ee.fone);
    if (!o.Fax.trimmed().isEmpty())
        telefone += QStringLiteral(" - FAX: ") + FormatarFone(o.Fax);
    c.emitenteEndereco << telefone;
    if (!o.Site.trimmed().isEmpty())
        c.emitenteEndereco << o.Site.trimmed();
    if (!o.Email.trimmed().isEmpty())
        c.emitenteEndereco << o.Email.trimmed();
    c.emitenteIE = e.IE;
    c.emitenteIEST = e.IEST;
    c.emitenteCNPJ = FormatarCNPJouCPF(e.CNPJCPF);
    c.naturezaOperacao = ide.natOp;

    // Status, protocol and contingency.
    c.protocoloTitulo = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
    // A protocol text given in the options takes precedence over the returned protocol number and
    // receipt time.
    c.protocoloValor =
        !o.Protocolo.trimmed().isEmpty()
            ? o.Protocolo.trimmed()
            : (prot.nProt.isEmpty() ? QString() : prot.nProt + QLatin1Char(' ') + FormatarDataHora(prot.dhRecbto));
    const int cStat = prot.cStat;
    // The options' cancelled flag wins over any returned status. A note with no status (zero or
    // less), emitted normally or by SCAN, is marked as not sent and hides the protocol.
    if (o.Cancelada) {
        c.status = QStringLiteral("NF-e CANCELADA");
        c.carimbo = c.status;
    } else if (cStat <= 0 && (ide.tpEmis == teNormal || ide.tpEmis == teSCAN)) {
        c.status = QStringLiteral("NF-E NÃO ENVIADA PARA SEFAZ");
        c.mostraProtocolo = false;
    } else if (cStat == 100) {
    } else if (cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155) {
        c.status = QStringLiteral("NF-e CANCELADA");
    } else if (cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302) {
        c.status = QStringLiteral("NF-e DENEGADA");
        c.carimbo = c.status;
    } else {
        c.status = prot.xMotivo;
        c.mostraProtocolo = false;
    }

    const QStringList linhasConsulta = {QStringLiteral("Consulta de autenticidade no portal nacional da NF-e"), kPortal,
                                        QStringLiteral("ou no site da Sefaz Autorizadora")};
    // Contingency and FSDA print the generated contingency key in the protocol box and hide the
    // check lines. DPEC prints only the first two check lines, plus the EPEC register from the
    // options when there is no protocol number.
    if (ehFS(nfe)) {
        c.chaveContingencia = GerarChaveContingencia(nfe);
        c.protocoloTitulo = QStringLiteral("DADOS DA NF-E");
        c.protocoloValor = FormatarChaveAcesso(c.chaveContingencia);
        c.mostraProtocolo = true;
        c.mostraConsulta = false;
    } else if (ide.tpEmis == teDPEC) {
        c.mostraConsulta = true;
        c.consulta = linhasConsulta.mid(0, 2);
        if (prot.nProt.isEmpty()) {
            c.avisoContingencia = QStringLiteral(
                "DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal do Brasil");
            c.protocoloTitulo = QStringLiteral("NÚMERO DE REGISTRO DO EPEC");
            c.protocoloValor = o.Protocolo.trimmed();
            c.mostraProtocolo = true;
        } else {
            c.protocoloValor = prot.nProt + QLatin1Char(' ') + FormatarDataHora(prot.dhRecbto);
        }
    } else {
        c.mostraConsulta = cStat > 0;
        c.consulta = linhasConsulta;
    }
    // Applies to every mode except normal and DPEC, overwriting any earlier text; DPEC keeps its
    // own notice.
    if (ide.tpEmis != teNormal && ide.tpEmis != teDPEC)
        c.avisoContingencia = QStringLiteral("DANFE em Contingência - Impresso em decorrência de problemas técnicos");
    // Both the contingency entry time and a non-blank reason are needed.
    if (ide.dhCont != 0 && !ide.xJust.trimmed().isEmpty())
        c.entradaContingencia = QStringLiteral("Data / Hora da entrada em contingência: ") +
                                FormatarDataHora(ide.dhCont) + QStringLiteral(" Motivo contingência: ") + ide.xJust;

    // Receipt stub.
    c.reciboTexto = QStringLiteral("RECEBEMOS DE %1 OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO")
                        .arg(e.xNome);
    if (o.ExibeResumoCanhoto)
        c.reciboResumo = !o.TextoResumoCanhoto.isEmpty()
                             ? o.TextoResumoCanhoto
                             : QStringLiteral("EMISSÃO: ") + FormatarData(ide.dEmi) + QStringLiteral("  -  ") +
                                   QStringLiteral("DEST. / REM.: ") + nfe.Dest.xNome + QStringLiteral("  -  ") +
                                   QStringLiteral("VALOR TOTAL: R$ ") + FormatarValor(nfe.Total.ICMSTot.vNF);

    // Recipient.
    const TDest &d = nfe.Dest;
    c.destNome = d.xNome;
    c.destCNPJ = !d.idEstrangeiro.trimmed().isEmpty() ? d.idEstrangeiro.trimmed() : FormatarCNPJouCPF(d.CNPJCPF);
    c.dataEmissao = FormatarData(ide.dEmi);
    c.destEndereco = endereco(d.EnderDest.xLgr, d.EnderDest.nro, d.EnderDest.xCpl, QStringLiteral(" "));
    c.destBairro = d.EnderDest.xBairro;
    c.destCEP = FormatarCEP(d.EnderDest.CEP);
    c.dataSaida = FormatarData(ide.dSaiEnt);
    c.destMunicipio = d.EnderDest.xMun;
    c.destFone = FormatarFone(d.EnderDest.fone);
    c.destUF = d.EnderDest.UF;
    c.destIE = d.IE;
    // Above version 2.0 the exit time comes from dSaiEnt and is left blank at exact midnight.
    // Older notes use the separate hSaiEnt.
    if (nfe.infNFe.Versao() > 2.0) {
        if (ide.dSaiEnt != 0 && QDateTime(dfe::ParaQDateTime(ide.dSaiEnt)).time() != QTime(0, 0))
            c.horaSaida = FormatarHora(ide.dSaiEnt);
    } else if (ide.hSaiEnt != 0) {
        c.horaSaida = FormatarHora(ide.hSaiEnt);
    }

    // A pickup or delivery place is shown only when its street is non-blank.
    auto local = [](const TLocal &l) {
        CampoLocal r;
        r.mostrar = !l.xLgr.trimmed().isEmpty();
        r.nome = l.xNome;
        r.cnpjcpf = FormatarCNPJouCPF(l.CNPJCPF);
        r.ie = l.IE;
        r.endereco = endereco(l.xLgr, l.nro, l.xCpl, QStringLiteral(" - "));
        r.bairro = l.xBairro;
        r.cep = FormatarCEP(l.CEP);
        r.municipio = l.xMun;
        r.uf = l.UF;
        r.fone = FormatarFone(l.fone);
        return r;
    };
    c.retirada = local(nfe.Retirada);
    c.entrega = local(nfe.Entrega);

    // Invoice.
    const TFat &fat = nfe.Cobr.Fat;
    const bool temFatura = !fat.nFat.trimmed().isEmpty();
    // From version 4.0 the invoice box needs both the option and an invoice number. Older notes
    // show it whenever the payment indicator is not "outras", or with an invoice and the option.
    if (nfe.infNFe.Versao() >= 4.0) {
        c.mostraFatura = o.ExibeCampoFatura && temFatura;
        c.faturaCondicao = QStringLiteral("DADOS DA FATURA");
    } else {
        c.faturaTituloEsquerda = QStringLiteral("PAGAMENTO");
        c.faturaCondicao = condicaoPagamento(ide.indPag);
        c.mostraFatura = ide.indPag != ipOutras || (temFatura && o.ExibeCampoFatura);
    }
    if (temFatura) {
        c.faturaNumero = fat.nFat;
        c.faturaValorOriginal = FormatarValor(fat.vOrig);
        c.faturaValorDesconto = FormatarValor(fat.vDesc);
        c.faturaValorLiquido = FormatarValor(fat.vLiq);
    }
    // At most 60 instalments and, below, 16 payment entries are kept for the layout.
    for (int i = 0; i < nfe.Cobr.Dup.Count() && i < 60; ++i) {
        const TDupCollectionItem &dup = nfe.Cobr.Dup[i];
        c.duplicatas << Duplicata{dup.nDup, FormatarData(dup.dVenc), FormatarValor(dup.vDup)};
    }
    if (o.ExibeCampoDePagamento == eipQuadro)
        for (int i = 0; i < nfe.pag.Count() && i < 16; ++i)
            c.pagamentosQuadro << Pagamento{FormaPagamentoToDescricao(nfe.pag[i].tPag), FormatarValor(nfe.pag[i].vPag)};

    // Taxes.
    const TICMSTot &t = nfe.Total.ICMSTot;
    c.vBC = FormatarValor(t.vBC);
    c.vICMS = FormatarValor(t.vICMS);
    c.vBCST = FormatarValor(t.vBCST);
    c.vST = FormatarValor(t.vST);
    c.vTotTrib = FormatarValor(t.vTotTrib);
    c.mostraTotTrib = t.vTotTrib > Currency();
    c.vProd = FormatarValor(t.vProd);
    c.vFrete = FormatarValor(t.vFrete);
    c.vSeg = FormatarValor(t.vSeg);
    c.vDesc = FormatarValor(t.vDesc);
    c.vOutro = FormatarValor(t.vOutro);
    c.vIPI = FormatarValor(t.vIPI);
    c.vNF = FormatarValor(t.vNF);

    // Transport.
    const TTransp &tr = nfe.Transp;
    c.transpNome = tr.Transporta.xNome;
    c.transpModFrete = DescricaoModalidadeFrete(nfe);
    c.transpANTT = tr.veicTransp.RNTC;
    c.transpPlaca = tr.veicTransp.placa;
    c.transpPlacaUF = tr.veicTransp.UF;
    c.transpCNPJ = FormatarCNPJouCPF(tr.Transporta.CNPJCPF);
    c.transpEndereco = tr.Transporta.xEnder;
    c.transpMunicipio = tr.Transporta.xMun;
    c.transpUF = tr.Transporta.UF;
    c.transpIE = tr.Transporta.IE;
    for (const TVolCollectionItem &v : tr.Vol)
        c.volumes << Volume{v.qVol > 0 ? QString::number(v.qVol) : QString(),
                            v.esp,
                            v.marca,
                            v.nVol,
                            v.pesoB > Currency() ? FormatarPeso(v.pesoB) : QString(),
                            v.pesoL > Currency() ? FormatarPeso(v.pesoL) : QString()};
    // An empty volume is added so the transport block always has one row.
    if (c.volumes.isEmpty())
        c.volumes << Volume{};

    // ISSQN.
    const TISSQNtot &iss = nfe.Total.ISSQNtot;
    // ISSQN shows when the option forces it, or when the service totals are positive and the
    // emitter has a municipal registration.
    c.mostraISSQN = o.ExibeDadosISSQN || ((iss.vServ + iss.vBC + iss.vISS) > Currency() && !e.IM.trimmed().isEmpty());
    c.issqnIM = e.IM;
    c.issqnVServ = FormatarValor(iss.vServ);
    c.issqnVBC = FormatarValor(iss.vBC);
    c.issqnVISS = FormatarValor(iss.vISS);

    // Additional data and foot.
    c.dadosAdicionais = TextoDadosAdicionais(nfe, o);
    c.reservadoFisco = prot.xMsg;
    if (!o.Usuario.trimmed().isEmpty())
        c.rodapeUsuario = QStringLiteral("DATA / HORA DA IMPRESSÃO: ") + FormatarAgora(nfe.Ide.cUF) +
                          QStringLiteral(" - ") + o.Usuario;
    c.rodapeSistema = o.Sistema;

    // Item columns.
    c.mostraDesconto = MostraColunaDesconto(nfe, o);
    // The percentage discount never combines with a net total, so percentage mode always keeps the
    // normal column roles.
    const bool totalLiquido = o.ImprimeTotalLiquido && !o.ImprimeDescPorPercentual;
    const LargurasColunas larguras = CalcularLarguras(LarguraItensRetrato, o.LarguraCodProd, c.mostraDesconto);
    c.tituloCodigo = TituloColunaCodigo(larguras.codigo);
    c.tituloDescricao = TituloColunaDescricao(larguras.descricao);
    c.tituloCST = {e.CRT == crtSimplesNacional ? QStringLiteral("CSOSN") : QStringLiteral("CST"), QString()};
    // Example: a quantity width of 40 is below 48 and gets "QUANT."; 48 or more gets "QUANTIDADE".
    c.tituloQuantidade = {larguras.quantidade < 48 ? QStringLiteral("QUANT.") : QStringLiteral("QUANTIDADE"),
                          QString()};
    c.tituloValorUnitario = larguras.valorUnitario < 62 ? Titulo{QStringLiteral("VALOR"), QStringLiteral("UNITÁRIO")}
                                                        : Titulo{QStringLiteral("VALOR UNITÁRIO"), QString()};
    if (c.mostraDesconto && totalLiquido) {
        c.tituloTotal = {QStringLiteral("VALOR"), QStringLiteral("DESCONTO")};
        c.tituloDesconto = {QStringLiteral("VALOR"), QStringLiteral("LÍQUIDO")};
    } else {
        c.tituloTotal = larguras.total < 53 ? Titulo{QStringLiteral("VALOR"), QStringLiteral("TOTAL")}
                                            : Titulo{QStringLiteral("VALOR TOTAL"), QString()};
        c.tituloDesconto = o.ImprimeDescPorPercentual ? Titulo{QStringLiteral("PERC.(%)"), QStringLiteral("DESCONTO")}
                                                      : Titulo{QStringLiteral("VALOR"), QStringLiteral("DESCONTO")};
    }
    c.itens.reserve(nfe.Det.Count());
    for (const TDetCollectionItem &det : nfe.Det)
        c.itens << montarItem(nfe, det, o, c.mostraDesconto, totalLiquido);
    return c;
}

} // namespace danfe
