/*
 * Builds an NF-e in the issuing engine from the shared issuing state. PreencheProdutos turns the
 * order's item rows into product lines and note totals in EmissaoAtual. ConstroiNFe then reads
 * those lines and totals, together with emitter and recipient data, to fill one note added to
 * TNotasFiscais, so it depends on a successful PreencheProdutos for the same items. Several steps
 * can stop to ask the user: for the fiscal printer number of a referenced coupon, for
 * liquefied-gas percentages, and for ANP descriptions. Some of those answers are written back to
 * the station settings and the INI file.
 */
#include "issuing/uConstroiNFe.h"

#include "app/uTipos.h"
#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/DataHoraDFe.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/SessaoBD.h"
#include "hostdb/TabelasInicializacao.h"
#include "hostdb/TabelasNFe.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "issuing/uTiposEmissao.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/Conversoes.h"
#include "platform/Funcoes.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlRecord>

namespace
{

// Rounds to the configured number of decimal places, so derived quantities, prices and taxes share
// one precision.
double R(double valor)
{
    return ArredondaValor(Configuracoes.nCasasDecimais, valor);
}

Currency RC(double valor)
{
    return Currency::fromDouble(R(valor));
}

QString texto(const QSqlRecord &r, const char *coluna)
{
    return CampoTexto(r.value(QLatin1String(coluna))).trimmed();
}

// CST of the normal regimes from the last two digits of the product's CST column.
TCSTIcms cstDaColuna(const QString &coluna)
{
    static const std::pair<const char *, TCSTIcms> tabela[] = {
        {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30}, {"40", cst40}, {"41", cst41},
        {"45", cst45}, {"50", cst50}, {"51", cst51}, {"60", cst60}, {"70", cst70}, {"90", cst90}};
    // For example, a column of "060" gives "60" and so cst60. Anything outside the table, empty
    // included, falls back to cst00.
    const QString final = Direita(coluna.trimmed(), 2);
    for (const auto &[codigo, cst] : tabela)
        if (final == QLatin1String(codigo))
            return cst;
    return cst00;
}

TCSOSNIcms csosnDaColuna(const QString &coluna)
{
    bool ok = false;
    const TCSOSNIcms c = StrToCSOSNIcms(ok, coluna.trimmed());
    // An unparseable column leaves the CSOSN empty rather than choosing one.
    return ok ? c : csosnVazio;
}

int sorteiaCNF()
{
    // bounded excludes its limit, so the draw runs from 0 to 99999998. ConstroiNFe draws again
    // while the value is not allowed.
    return int(QRandomGenerator::global()->bounded(99999999));
}

bool simplesNacional()
{
    return DadosEmitente.CRT == crtSimplesNacional;
}

bool versao400(const TNotasFiscais &notas)
{
    return notas.Motor().Configuracoes().Geral.VersaoDF >= ve400;
}

// The fiscal printer number of a referenced coupon: the configured one, or asked until it is valid.
QString numeroECF()
{
    QString numero = ConfiguracoesEstacao.NumeroECF;
    // "001" is taken as settled and returned without asking.
    if (numero == QLatin1String("001"))
        return numero;
    for (;;) {
        QString resposta = numero;
        // Cancelling returns the configured number as it stands, possibly empty; an empty number
        // means no coupon reference is added.
        if (!InputQuery(QStringLiteral("Dados do cupom fiscal emitido"),
                        QStringLiteral("Nº do ECF (3 números, procure no rodapé do cupom fiscal, exemplo: 001)"),
                        resposta))
            return numero;
        resposta = resposta.trimmed();
        const std::optional<int> n = TryStrToInt(resposta);
        // Empty text, more than three characters, or text that is not a number is shown as an
        // error and asked again.
        if (resposta.isEmpty() || resposta.size() > 3 || !n) {
            ExibeMensagem(1, QStringLiteral("ERRO"), QStringLiteral("Número da ECF inválido!"));
            continue;
        }
        // Zero or a negative number returns empty, which leaves the reference out.
        if (*n < 1)
            return QString();
        numero = CompletaZeros(*n, 3);
        // Only a user of level 3 or more who answers 1 and confirms a single printer makes it the
        // station default. It is stored in memory, and in the INI when one is open.
        if (EmissaoAtual.DadosEtapa1.NivelUsuario >= 3 && *n == 1 &&
            CaixaMensagem(QStringLiteral("Sua empresa tem somente uma impressora fiscal?"), QString(), -2, false) ==
                IDYES) {
            if (Sessao.INIConfiguracoes)
                Sessao.INIConfiguracoes->WriteString(QStringLiteral("ECF"), QStringLiteral("NumeroECF"), numero);
            ConfiguracoesEstacao.NumeroECF = numero;
        }
        return numero;
    }
}

void referencias(TNFe &nfe)
{
    const TIdentificacaoNFE &id = EmissaoAtual.IdentificacaoNFE;
    // With no referenced document, no NFref group is written.
    if (id.DFeRef.trimmed().isEmpty())
        return;
    // A coupon reference takes the printer number and uses DFeRef as the coupon counter. Document
    // types other than ECF and CFe add nothing.
    if (id.DFeTipo == DFeECF) {
        const QString ecf = numeroECF();
        if (!ecf.isEmpty()) {
            TNFrefCollectionItem *ref = nfe.Ide.NFref.New();
            ref->RefECF.modelo = ECFModRef2D;
            ref->RefECF.nECF = ecf;
            ref->RefECF.nCOO = id.DFeRef;
            // A coupon sale was to a final consumer already; indFinal stays as it is.
        }
    } else if (id.DFeTipo == DFeCFe) {
        // For CFe, DFeRef goes into refNFe as it stands.
        nfe.Ide.NFref.New()->refNFe = id.DFeRef;
    }
}

void emitente(TNFe &nfe)
{
    const TDadosEmitente &e = DadosEmitente;
    TEmit &emit = nfe.Emit;
    emit.CNPJCPF = SomenteNumeros(e.CNPJ);
    // The IE keeps only its digits. When it has none, as with "ISENTO", the trimmed, upper-cased
    // text is kept.
    emit.IE = SomenteNumeros(e.IE).isEmpty() ? e.IE.trimmed().toUpper() : SomenteNumeros(e.IE);
    // Emitter text fields are cut to 60 characters, and the phone to 14 digits.
    emit.xNome = e.RazaoSocial.left(60);
    emit.xFant = e.Fantasia.left(60);
    emit.EnderEmit.xLgr = e.Logradouro.left(60);
    emit.EnderEmit.nro = e.Numero.left(60);
    emit.EnderEmit.xCpl = e.Complemento.left(60);
    emit.EnderEmit.xBairro = e.Bairro.left(60);
    emit.EnderEmit.xMun = e.Municipio.left(60);
    emit.EnderEmit.fone = SomenteNumeros(e.Telefone).left(14);
    emit.EnderEmit.CEP = e.CEP;
    emit.EnderEmit.cMun = e.CodMunicipio;
    emit.EnderEmit.UF = e.UF;
    // The country code and name are fixed constants.
    emit.EnderEmit.cPais = 1058;
    emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    emit.IM.clear();
    emit.CNAE.clear();
    emit.CRT = e.CRT;
    if (!EmissaoAtual.DadosEtapa1.IESubstituto.trimmed().isEmpty())
        emit.IEST = EmissaoAtual.DadosEtapa1.IESubstituto.trimmed();

    // An emitter of Rio de Janeiro without a state registration (a MEI) issues through the tax office.
    if (e.IE.trimmed().compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0 && e.UF == QLatin1String("RJ")) {
        // The Avulsa group is filled from fixed values; xAgente repeats the office name.
        TAvulsa &a = nfe.Avulsa;
        a.CNPJ = QStringLiteral("42498675000152");
        a.xOrgao = QStringLiteral("Secretaria de Estado de Fazenda do Rio de Janeiro");
        a.matr = QStringLiteral("00000000");
        a.xAgente = a.xOrgao;
        a.UF = e.UF;
        nfe.InfAdic.infAdFisco = QStringLiteral(
            "NFA-e emitida por MEI. Caso o destinatário seja contribuinte do ICMS, é obrigatória a emissão de NF-e de "
            "entrada (art. 35, § 5º, do Anexo I do Livro VI do RICMS).)");
    }
}

void destinatario(TNFe &nfe)
{
    const TDadosDestinatario &d = EmissaoAtual.DadosDestinatario;
    TDest &dest = nfe.Dest;

    // Recipient IE class: "ISENTO" and "não contribuinte" are cleared from the IE.
    QString ie = d.IE.trimmed().toUpper();
    static const QStringList ufsNaoContribuinte = {QStringLiteral("AM"), QStringLiteral("BA"), QStringLiteral("CE"),
                                                   QStringLiteral("GO"), QStringLiteral("MG"), QStringLiteral("MS"),
                                                   QStringLiteral("MT"), QStringLiteral("PE"), QStringLiteral("RN"),
                                                   QStringLiteral("SE"), QStringLiteral("SP")};
    // "ISENTO" clears the IE. Recipients in the listed states are then marked non-contributors,
    // and those elsewhere exempt.
    if (ie == QLatin1String("ISENTO")) {
        ie.clear();
        dest.indIEDest = ufsNaoContribuinte.contains(d.UF.toUpper()) ? inNaoContribuinte : inIsento;
    } else if (ie == QStringLiteral("NÃO CONTRIBUINTE") || ie == QLatin1String("NAO CONTRIBUINTE")) {
        ie.clear();
        dest.indIEDest = inNaoContribuinte;
    } else {
        // Any other IE keeps only its digits, or its text when it has none; indIEDest is not set
        // on this path.
        ie = SomenteNumeros(ie).isEmpty() ? ie : SomenteNumeros(ie);
    }

    dest.CNPJCPF = SomenteNumeros(d.CNPJ);
    dest.IE = ie;
    dest.ISUF.clear();
    // Unlike the emitter's, the recipient's name and address are passed without truncation.
    dest.xNome = d.Nome;
    dest.EnderDest.xLgr = d.Logradouro;
    dest.EnderDest.nro = d.Numero;
    dest.EnderDest.xCpl = d.Complemento;
    dest.EnderDest.xBairro = d.Bairro;
    dest.EnderDest.cMun = d.CodMunicipio;
    dest.EnderDest.xMun = d.Municipio;
    dest.EnderDest.UF = d.UF;
    dest.EnderDest.CEP = d.CEP;
    dest.EnderDest.cPais = 1058;
    dest.EnderDest.xPais = QStringLiteral("BRASIL");
    // The layout's fone holds 6 to 14 digits; the step record keeps the customer's whole number.
    dest.EnderDest.fone = SomenteNumeros(d.Telefone).left(14);
    dest.Email = d.Email.trimmed();
}

void item(TNFe &nfe, const TDadosProduto &p)
{
    // One det per product line, in table order; the item number comes from the line itself.
    TDetCollectionItem *det = nfe.Det.New();
    TProd &prod = det->Prod;
    prod.nItem = p.nItem;
    prod.cProd = p.CodProduto;
    prod.cEAN = p.EAN;
    prod.cEANTrib = p.EANTributavel;
    prod.xProd = p.DesProduto;
    prod.NCM = p.NCM;
    prod.CFOP = p.CFOP;
    prod.uCom = p.UnidadeComercializada;
    prod.qCom = Currency::fromDouble(p.QuantidadeComercializada);
    prod.vUnCom = p.ValorUnidadeComercializada;
    prod.vProd = p.ValorProdutoOrig;
    prod.uTrib = p.UnidadeTributavel;
    prod.qTrib = Currency::fromDouble(p.QuantidadeTributavel);
    prod.vUnTrib = p.ValorUnitarioTributavel;
    prod.vOutro = p.ValorOutros;
    prod.vFrete = p.ValorFrete;
    prod.vSeg = p.ValorSeguro;
    prod.vDesc = p.ValorDesconto;
    prod.CEST = p.CEST;

    // Fuel CFOPs add the comb group. DadosCombustivel may stop here to ask for gas percentages or
    // an ANP description.
    if (EhCFOPCombustivel(p.CFOP)) {
        const TDadosCombustivel c = DadosCombustivel(p.CodProdutoANP);
        prod.comb.cProdANP = int(p.CodProdutoANP);
        prod.comb.descANP = c.descricao;
        prod.comb.pGLP = Currency::fromDouble(c.pGLP);
        prod.comb.pGNn = Currency::fromDouble(c.pGNn);
        prod.comb.pGNi = Currency::fromDouble(c.pGNi);
        prod.comb.vPart = Currency::fromDouble(c.vPart);
        prod.comb.UFcons = EmissaoAtual.DadosDestinatario.UF;
        // The liquefied-gas code forces the commercial unit to KG, whatever the line's unit was.
        if (p.CodProdutoANP == kCodigoANPGLP)
            prod.uCom = QStringLiteral("KG");
    }

    TICMS &icms = det->Imposto.ICMS;
    icms.orig = p.OrigemProduto;
    // Simples Nacional writes the CSOSN only and zeroes the ICMS values. PIS and COFINS take their
    // CST from the settings, or 99 when the setting does not parse.
    if (simplesNacional()) {
        icms.CSOSN = p.CSOSN;
        icms.pRedBC = icms.vBC = icms.pICMS = icms.vICMS = Currency();
        bool ok = false;
        const TCstPis pis = StrToCSTPIS(ok, Configuracoes.CSTPis);
        det->Imposto.PIS.CST = ok ? pis : pis99;
        const TCstCofins cofins = StrToCSTCOFINS(ok, Configuracoes.CSTCofins);
        det->Imposto.COFINS.CST = ok ? cofins : cof99;
    } else {
        // In the normal regime the base is the operation value, with the base, rate and tax
        // computed by PreencheProdutos.
        icms.CST = p.CST;
        icms.modBC = dbiValorOperacao;
        icms.vBC = p.ValorBCICMS;
        icms.pICMS = p.AliICMS;
        icms.vICMS = p.ValorICMS;
    }
}

void totais(TNFe &nfe)
{
    TICMSTot &t = nfe.Total.ICMSTot;
    const TTotaisNota &tn = EmissaoAtual.TotaisNota;
    const bool sn = simplesNacional();
    // Simples Nacional notes carry no ICMS base or value in the totals.
    t.vBC = sn ? Currency() : tn.TotalBCICMS;
    t.vICMS = sn ? Currency() : tn.TotalICMS;
    t.vBCST = t.vST = Currency();
    t.vProd = tn.TotalProdutos;
    t.vFrete = RC(EmissaoAtual.DadosEtapa1.FreteInformado);
    t.vSeg = Currency();
    t.vDesc = tn.TotalDesconto;
    t.vII = t.vIPI = t.vPIS = t.vCOFINS = Currency();
    t.vOutro = EmissaoAtual.OutrasDespesas;
    // TotalLiquido already includes other expenses, so vNF adds only the rounded freight; for
    // example, net 90.00 plus freight 10.00 gives 100.00.
    t.vNF = tn.TotalLiquido + t.vFrete;
}

void transporte(TNFe &nfe)
{
    const TDadosTransporte &d = EmissaoAtual.DadosTransporte;
    TTransp &t = nfe.Transp;
    bool ok = false;
    // A modFrete that does not parse becomes no freight.
    const TModalidadeFrete mod = StrTomodFrete(ok, d.modFrete);
    t.modFrete = ok ? mod : mfSemFrete;
    t.Transporta.CNPJCPF = SomenteNumeros(d.CNPJCPF);
    t.Transporta.xNome = d.Nome;
    t.Transporta.IE = d.IE;
    t.Transporta.xEnder = d.Ender;
    t.Transporta.xMun = d.Mun;
    t.Transporta.UF = d.UF;
    t.veicTransp.placa = d.placa;
    t.veicTransp.UF = d.UFVeic;
    t.veicTransp.RNTC = d.RNTC;
    // A volume group is written only for at least one volume.
    if (d.Volumes >= 1) {
        TVolCollectionItem *v = t.Vol.New();
        v->qVol = d.Volumes;
        v->esp = d.esp;
        v->marca = d.marca;
        v->nVol = d.nVol;
        v->pesoL = Currency::fromDouble(d.pesoLiquido);
        v->pesoB = Currency::fromDouble(d.pesoBruto);
    }
}

// Payments; true when the note lists instalments.
bool pagamentos(TNFe &nfe, bool v4)
{
    // Before layout 4.00 no pag group is written, and instalments follow TipoPagamento 1 alone.
    if (!v4)
        return EmissaoAtual.IdentificacaoNFE.TipoPagamento == 1;
    bool parcelado = false;
    const auto adiciona = [&](TFormaPagamento tPag, Currency valor) {
        TpagCollectionItem *p = nfe.pag.New();
        p->tPag = tPag;
        p->vPag = valor;
        if (tPag == fpCartaoCredito || tPag == fpCartaoDebito)
            p->tpIntegra = tiPagNaoIntegrado;
        // A duplicate or bank-slip payment marks the note as having instalments, which cobranca
        // then reads.
        if (tPag == fpDuplicataMercantil || tPag == fpBoletoBancario)
            parcelado = true;
    };
    const QList<QSqlRecord> linhas = PagamentosDoPedido(EmissaoAtual.DadosEtapa1.ControleEst3a);
    for (const QSqlRecord &r : linhas)
        adiciona(FormaPagamentoNFe(CampoInteiro(r.value(QStringLiteral("LkEst7")))),
                 CampoMoeda(r.value(QStringLiteral("Valor"))));
    // With no payment rows for the order, one line covers the whole net total in the step 1
    // method. Freight is added to it unless modFrete is "0".
    if (linhas.isEmpty()) {
        Currency valor = EmissaoAtual.TotaisNota.TotalLiquido;
        if (EmissaoAtual.DadosTransporte.modFrete != QLatin1String("0"))
            valor += RC(EmissaoAtual.DadosEtapa1.FreteInformado);
        adiciona(FormaPagamentoNFe(EmissaoAtual.DadosEtapa1.LkReceb), valor);
    }
    return parcelado;
}

void cobranca(TNFe &nfe, bool parcelado, bool v4)
{
    TCobr &cobr = nfe.Cobr;
    // Dup is cleared first, so a rebuilt note keeps no earlier instalments.
    cobr.Dup.Clear();
    if (parcelado) {
        try {
            const QDate hoje = AgoraDoEmitente().date();
            Currency soma;
            int n = 0;
            for (const QSqlRecord &r : ParcelasDoPedido(EmissaoAtual.DadosEtapa1.ControleEst3a)) {
                const Currency valor =
                    Currency::fromDouble(ArredondaValor(2, CampoReal(r.value(QStringLiteral("valor")))));
                const QDate vencimento = CampoData(r.value(QStringLiteral("vencimento")));
                // Instalments of zero or less, or due today or earlier, are left out.
                if (valor <= Currency() || !(vencimento > hoje))
                    continue;
                TDupCollectionItem *d = cobr.Dup.New();
                ++n;
                // Layout 4.00 numbers the kept instalments in sequence, three characters wide.
                // Older layouts use the stored document number, or the note number when that is
                // blank.
                if (v4) {
                    d->nDup = CompletaZeros(n, 3);
                } else {
                    d->nDup = CampoTexto(r.value(QStringLiteral("numdoc"))).trimmed();
                    if (d->nDup.isEmpty())
                        d->nDup = QString::number(EmissaoAtual.IdentificacaoNFE.NumeroNF);
                }
                d->dVenc = dfe::DeQDateTime(QDateTime(vencimento, QTime(0, 0)));
                d->vDup = valor;
                soma += valor;
            }
            // The invoice group sums the kept instalments, with no discount.
            if (v4 && cobr.Dup.Count() > 0) {
                cobr.Fat.nFat = QString::number(EmissaoAtual.DadosEtapa1.ControleEst3a);
                cobr.Fat.vOrig = cobr.Fat.vLiq = soma;
                cobr.Fat.vDesc = Currency();
            }
        } catch (const Excecao &e) {
            // A failure is logged and shown but not rethrown, so the note goes on with whatever
            // instalments were added before it.
            const QString msg =
                QStringLiteral("Ocorreu um erro ao preencher o grupo de tags \"Cobranca\" da NF-e: ") + e.mensagem();
            RegistraLog(msg);
            ExibeMensagem(1, QString(), msg);
        }
    }
    // Older layouts without instalments get an invoice built from the totals. For example,
    // products 100.00 and net 90.00 give vDesc 10.00 and vLiq 90.00; a net above the products
    // gives vDesc 0.
    if (!v4 && cobr.Dup.Count() == 0) {
        cobr.Fat.nFat = QString::number(EmissaoAtual.DadosEtapa1.ControleEst3a);
        cobr.Fat.vOrig = EmissaoAtual.TotaisNota.TotalProdutos;
        const Currency desconto = EmissaoAtual.TotaisNota.TotalProdutos - EmissaoAtual.TotaisNota.TotalLiquido;
        cobr.Fat.vDesc = desconto > Currency() ? desconto : Currency();
        cobr.Fat.vLiq = EmissaoAtual.TotaisNota.TotalLiquido;
    }
}

void informacoesAdicionais(TNFe &nfe)
{
    // Additional data that is only blanks is dropped entirely.
    QString infCpl = EmissaoAtual.IdentificacaoNFE.DadosAdicionais.trimmed().isEmpty()
                         ? QString()
                         : EmissaoAtual.IdentificacaoNFE.DadosAdicionais;
    const double tributos = EmissaoAtual.TotaisNota.TributosAproximados;
    // The tax estimate needs more than one cent of tax and a positive base. For example, 13.45 on
    // a base of 100.00 shows 13.45 percent. It is joined to existing text with a semicolon.
    if (tributos > 0.01 && EmissaoAtual.TotaisNota.BaseTributosAproximados > 0) {
        if (!infCpl.isEmpty())
            infCpl += QLatin1Char(';');
        infCpl +=
            QStringLiteral("Valor aproximado dos tributos: ") + FormataMoeda(tributos) + QStringLiteral(" (") +
            FormatFloat(QStringLiteral(",0.00"), tributos / EmissaoAtual.TotaisNota.BaseTributosAproximados * 100) +
            QStringLiteral("%). Fonte: IBPT.");
    }
    nfe.InfAdic.infCpl = infCpl;
}

// The software maker as technical party, from the run configuration.
void responsavelTecnico(TNFe &nfe)
{
    static const QStringList ufsProducao = {QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("AM"),
                                            QStringLiteral("MS"), QStringLiteral("SC")};
    // The group is filled only in the test environment or for emitters of the listed states.
    if (!(nfe.Ide.tpAmb == taHomologacao || ufsProducao.contains(DadosEmitente.UF)))
        return;
    const QString secao = QStringLiteral("ResponsavelTecnico");
    TinfRespTec &r = nfe.infRespTec;
    r.CNPJ = SomenteNumeros(ValorConfiguracao(secao, QStringLiteral("CNPJ"), QString()));
    r.xContato = ValorConfiguracao(secao, QStringLiteral("Contato"), QString());
    r.email = ValorConfiguracao(secao, QStringLiteral("Email"), QString());
    r.fone = SomenteNumeros(ValorConfiguracao(secao, QStringLiteral("Fone"), QString()));
    // An empty CNPJ is only logged; the other fields stay as they were read.
    if (r.CNPJ.isEmpty())
        RegistraLog(QStringLiteral("Responsável técnico não configurado (seção [") + secao + QStringLiteral("] de ") +
                    ArquivoConfiguracaoExecucao() + QStringLiteral("): a NF-e segue sem o grupo infRespTec."));
}

bool perguntaPercentual(const QString &pergunta, double &valor)
{
    // The current value is offered as the default. Cancelling leaves it unchanged and returns
    // false.
    QString resposta = FloatToStr(valor);
    if (!InputQuery(QStringLiteral("GLP"), pergunta, resposta))
        return false;
    // Text that does not parse becomes 0.
    valor = StrToFloatDef(resposta.trimmed(), 0);
    return true;
}

// Asks the liquefied-gas percentages until they add up to 100; false when a question was cancelled.
bool perguntaPercentuaisGLP(TDadosCombustivel &c)
{
    for (;;) {
        do {
            // The GLP share must be above zero before the other values are asked.
            if (!perguntaPercentual(QStringLiteral("Percentual de GLP"), c.pGLP))
                return false;
            if (c.pGLP <= 0)
                ExibeMensagem(1, QString(), QStringLiteral("O percentual de GLP deve ser maior que zero."));
        } while (c.pGLP <= 0);
        if (!perguntaPercentual(QStringLiteral("Percentual de Gás Natural Nacional"), c.pGNn) ||
            !perguntaPercentual(QStringLiteral("Percentual de Gás Natural Importado"), c.pGNi) ||
            !perguntaPercentual(QStringLiteral("Valor de partida"), c.vPart))
            return false;
        // vPart is asked but is not part of the sum. For example, 60, 30 and 10 pass, while 60, 30
        // and 0 start again from the GLP share.
        if (qAbs(c.pGLP + c.pGNn + c.pGNi - 100) < 1e-9)
            return true;
        ExibeMensagem(1, QString(), QStringLiteral("A soma dos percentuais de GLP deve ser igual a 100."));
    }
}

QString descricaoDaTabelaANP(qint64 codigo)
{
    RegistraLog(QStringLiteral("Localizando descrição do código ANP ") + QString::number(codigo));
    const QString tabela = QStringLiteral("TabCodANP");
    // An empty table is seeded from TabCodANP.db in the NF-e program data folder when that file
    // exists; a failed copy is only logged.
    if (!TabelaComDados(tabela)) {
        const QString semente = LocalizaArquivo(Sessao.PastaProgDataNFe, QStringLiteral("TabCodANP.db"));
        if (!Sessao.PastaProgDataNFe.isEmpty() && QFile::exists(semente)) {
            QString erro;
            if (!CopiaTabelaSemente(semente, tabela, {QStringLiteral("Codigo"), QStringLiteral("Descricao")}, &erro))
                RegistraLog(QStringLiteral("ERRO! Não foi possível copiar ") + semente + QStringLiteral(": ") + erro);
        }
    }
    // If the table is still missing, this is logged and an empty description returned.
    if (!TabelaExiste(tabela)) {
        RegistraLog(QStringLiteral("ERRO! Arquivo ") + Sessao.PastaDeDados +
                    QStringLiteral("TabCodANP.db não localizado."));
        return QString();
    }
    QString sql;
    const QStringList descricoes = DescricoesANP(codigo, &sql);
    // Exactly one row is accepted. None or several are logged and give an empty description.
    if (descricoes.size() == 1)
        return descricoes.first().trimmed();
    RegistraLog(QStringLiteral("ERRO! Registros retornados da consulta \"") + sql + QStringLiteral("\": ") +
                QString::number(descricoes.size()));
    return QString();
}

} // namespace

QString ArquivoTabelaIBPT()
{
    return PastaDadosComuns() + QStringLiteral("Quintara/TabelaIBPT.csv");
}

bool EhCFOPCombustivel(const QString &cfop)
{
    // Inclusive ranges; single codes appear as ranges of one.
    static const std::pair<int, int> faixas[] = {{1651, 1653}, {1658, 1664}, {2651, 2653}, {2658, 2664}, {3651, 3653},
                                                 {5651, 5667}, {6651, 6667}, {7651, 7651}, {7654, 7654}, {7667, 7667}};
    // Punctuation is dropped first: "5.656" gives 5656, which falls in 5651 to 5667. Anything
    // other than four digits is not fuel.
    const QString digitos = SomenteNumeros(cfop);
    if (digitos.size() != 4)
        return false;
    const int c = digitos.toInt();
    for (const auto &[de, ate] : faixas)
        if (c >= de && c <= ate)
            return true;
    return false;
}

bool PreencheProdutos(const TItensEtapa2 &itens)
{
    // Totals and the product table are reset on each call, so a rerun does not add twice.
    EmissaoAtual.TotaisNota = TTotaisNota();
    EmissaoAtual.TabelaProdutos.Limpa();
    // With too many items, the message is logged and shown, and false is returned with table and
    // totals empty.
    if (itens.size() > TTabelaProdutos::kMaximoItens) {
        const QString msg = TTabelaProdutos::MensagemExcesso(int(itens.size()));
        RegistraLog(msg);
        ExibeMensagem(1, QString(), msg);
        return false;
    }

    const QString arquivoIBPT = ArquivoTabelaIBPT();
    QStringList ibpt;
    // A missing IBPT file only warns; the items go on without an estimated tax.
    if (!QFile::exists(arquivoIBPT)) {
        const QString msg =
            QStringLiteral("O arquivo ") + PastaDadosComuns() +
            QStringLiteral("Quintara/TabelaIBPT.csv (Tabela do IBPT) não foi encontrado. ") +
            QStringLiteral("Esta NF-e será emitida SEM O VALOR APROXIMADO DOS TRIBUTOS (Lei 12.741/2012). "
                           "A reinstalação do software corrige este problema.");
        RegistraLog(msg);
        ExibeMensagem(1, QString(), msg);
    } else {
        ibpt = CarregaTabelaIBPT(arquivoIBPT);
    }

    const bool sn = simplesNacional();
    const bool v4 = Configuracoes.VersaoNFe >= ve400;
    const int quantidadeItens = int(itens.size());
    const double frete = R(EmissaoAtual.DadosEtapa1.FreteInformado);
    const bool freteEmitente = EmissaoAtual.DadosTransporte.modFrete == QLatin1String("0");
    TTotaisNota &t = EmissaoAtual.TotaisNota;
    Currency somaFrete;
    Currency somaOutros;

    for (const QSqlRecord &r : itens) {
        TDadosProduto p;
        p.CodProduto = texto(r, "Codigo");
        p.EAN = texto(r, "cEan");
        p.EANTributavel = texto(r, "cEantrib");
        p.DesProduto = texto(r, "Produto");
        p.CFOP = texto(r, "CFOPProd");
        p.CEST = texto(r, "CEST");
        p.NCM = SomenteNumeros(texto(r, "NCM"));
        // Layout 4.00 needs a GTIN text, so an empty one becomes "SEM GTIN".
        if (v4) {
            if (p.EAN.isEmpty())
                p.EAN = QStringLiteral("SEM GTIN");
            if (p.EANTributavel.isEmpty())
                p.EANTributavel = QStringLiteral("SEM GTIN");
        }
        // cProdANP is read only for fuel CFOPs.
        if (EhCFOPCombustivel(p.CFOP))
            p.CodProdutoANP = CampoInteiro64(r.value(QStringLiteral("cProdANP")));

        const QString colunaCST = texto(r, "CST");
        if (sn) {
            p.CSOSN = csosnDaColuna(colunaCST);
        } else {
            p.CST = cstDaColuna(colunaCST);
            // In the normal regime, a CST column starting with 2 means foreign goods bought in
            // Brazil; otherwise the origin is national. A valid Origem column below overrides
            // either.
            p.OrigemProduto = colunaCST.startsWith(QLatin1Char('2')) ? oeEstrangeiraAdquiridaBrasil : oeNacional;
        }
        const QVariant origem = r.value(QStringLiteral("Origem"));
        if (!origem.isNull() && !origem.toString().trimmed().isEmpty()) {
            bool ok = false;
            const TOrigemMercadoria o = StrToOrig(ok, origem.toString().trimmed());
            if (ok)
                p.OrigemProduto = o;
        }

        const QString unidade = texto(r, "Unidade");
        // With no unit, UN is used for both the commercial and the taxable unit.
        p.UnidadeComercializada = p.UnidadeTributavel = unidade.isEmpty() ? QStringLiteral("UN") : unidade;

        const double quantidade = R(CampoReal(r.value(QStringLiteral("Quantidade"))));
        p.QuantidadeComercializada = p.QuantidadeTributavel = quantidade;

        double bruto = R(CampoReal(r.value(QStringLiteral("Total"))));
        const double liquido = R(CampoReal(r.value(QStringLiteral("TotVenda"))));
        // Total is the gross and TotVenda the net. For example, 50.00 and 45.00 give a 5.00
        // discount. A gross of zero, or one below the net, is replaced by the net with no
        // discount.
        if (bruto == 0 || bruto < liquido)
            bruto = liquido;
        else if (bruto > liquido)
            p.ValorDesconto = Currency::fromDouble(R(bruto - liquido));
        p.ValorProdutoOrig = Currency::fromDouble(bruto);
        p.ValorProduto = Currency::fromDouble(liquido);

        // Freight is split evenly and rounded; after the loop, the remainder goes to the last
        // item.
        p.ValorFrete = RC(frete / quantidadeItens);
        somaFrete += p.ValorFrete;

        // The unit price is the rounded quotient only when that gives the value back (quantity 1).
        double unitario = bruto;
        if (quantidade > 0) {
            // For example, a gross of 10.00 for 3 units rounds to 3.33, which is not 10.00. The
            // unrounded 3.3333... is kept, so quantity times price gives the gross back.
            unitario = R(bruto / quantidade);
            if (unitario != bruto)
                unitario = bruto / quantidade;
        }
        p.ValorUnidadeComercializada = p.ValorUnitarioTributavel = unitario;

        // ICMS applies only outside Simples Nacional, outside CSTs 40, 41 and 60, and only at a
        // positive rate.
        if (!sn && p.CST != cst40 && p.CST != cst41 && p.CST != cst60) {
            const double aliquota = R(CampoReal(r.value(QStringLiteral("ICMS"))));
            if (aliquota > 0) {
                const double percentualBase = CampoReal(r.value(QStringLiteral("BaseCalculo")));
                // BaseCalculo is a percentage of the net: 70 on a net of 200.00 gives a base of
                // 140.00, and 0 or 100 uses the whole net. At an 18 percent rate that base gives
                // 25.20 of ICMS.
                double base =
                    (percentualBase > 0 && percentualBase != 100) ? R(percentualBase * liquido / 100) : liquido;
                // Freight paid by the emitter (modFrete "0") enters the ICMS base.
                if (freteEmitente)
                    base += p.ValorFrete.toDouble();
                const double valor = R(base * aliquota / 100);
                p.AliICMS = Currency::fromDouble(aliquota);
                p.ValorBCICMS = Currency::fromDouble(base);
                p.ValorICMS = Currency::fromDouble(valor);
                t.TotalBCICMS += p.ValorBCICMS;
                t.TotalICMS += p.ValorICMS;
            }
        }

        t.TotalLiquido += p.ValorProduto;
        t.TotalProdutos += p.ValorProdutoOrig;
        t.TotalDesconto += p.ValorDesconto;

        // Other expenses are split like freight and added to the net total, which vNF then
        // carries.
        if (EmissaoAtual.OutrasDespesas > Currency()) {
            p.ValorOutros = RC(EmissaoAtual.OutrasDespesas.toDouble() / quantidadeItens);
            somaOutros += p.ValorOutros;
            t.TotalLiquido += p.ValorOutros;
        }

        if (!ibpt.isEmpty()) {
            QString erro;
            // A lookup error is shown, but the item still goes in. Only a positive rate counts
            // toward the estimate and its base.
            const double aliquota = AliquotaIBPT(ibpt, p.NCM, &erro);
            if (!erro.isEmpty())
                ExibeMensagem(1, QString(), erro);
            if (aliquota > 0) {
                t.TributosAproximados += aliquota / 100 * liquido;
                t.BaseTributosAproximados += liquido;
            }
        }
        EmissaoAtual.TabelaProdutos.Adiciona(p);
    }

    // Rounding remainders of the shares go to the last item, so that the shares add up to the note's
    // freight and other expenses (and vNF keeps the layout's sum rule).
    if (!EmissaoAtual.TabelaProdutos.Vazia()) {
        TDadosProduto &ultimo = EmissaoAtual.TabelaProdutos.Ultimo();
        // For example, freight of 10.00 over 3 items gives 3.33 each, 9.99 in all, so the last
        // item ends with 3.34.
        const Currency diferencaFrete = Currency::fromDouble(frete) - somaFrete;
        ultimo.ValorFrete += diferencaFrete;
        if (EmissaoAtual.OutrasDespesas > Currency()) {
            const Currency diferencaOutros = EmissaoAtual.OutrasDespesas - somaOutros;
            ultimo.ValorOutros += diferencaOutros;
            // The other-expenses remainder also enters the net total, so the total holds the whole
            // OutrasDespesas.
            t.TotalLiquido += diferencaOutros;
        }
    }
    return true;
}

NotaFiscal *ConstroiNFe(TNotasFiscais &notas)
{
    TIdentificacaoNFE &id = EmissaoAtual.IdentificacaoNFE;
    int cNF = EmissaoAtual.DadosEtapa1.ControleEst3a;
    // cNF starts as the order key. It is drawn again when it equals the note number or is an
    // excluded value, and the final value is written back to the shared identification.
    if (cNF == id.NumeroNF) {
        cNF = sorteiaCNF();
        RegistraLog(QStringLiteral("ERRO: cNF está igual ao número da nota, alterando para ") + QString::number(cNF));
    }
    while (dfe::CodigoDFeExcluido(cNF)) {
        cNF = sorteiaCNF();
        RegistraLog(QStringLiteral("ERRO: cNF está com valor não permitido, alterando para ") + QString::number(cNF));
    }
    id.cNF = cNF;

    TConfiguracoesNFe &conf = notas.Motor().Configuracoes();
    const bool v4 = versao400(notas);
    NotaFiscal *nota = notas.Add();
    TNFe &nfe = nota->NFe;

    TIde &ide = nfe.Ide;
    ide.cUF = id.CodigoUF;
    ide.cNF = cNF;
    ide.natOp = id.NaturezaOP;
    // TipoPagamento 1 gives term, 2 gives other, and any other value gives cash.
    ide.indPag = id.TipoPagamento == 1 ? ipPrazo : (id.TipoPagamento == 2 ? ipOutras : ipVista);
    ide.modelo = 55;
    ide.serie = id.SerieNF;
    ide.nNF = id.NumeroNF;
    // The instants of step 1 expressed in the zone of the documents, each with its own offset.
    const QTimeZone fuso = FusoDosDocumentos(ide.cUF, conf.WebServices.TimeZoneConf);
    dfe::ExpressarNoFuso(id.DataHoraEmissao, fuso, ide.dEmi, ide.fusoEmi);
    dfe::ExpressarNoFuso(id.DataHoraSaida, fuso, ide.dSaiEnt, ide.fusoSaiEnt);
    ide.tpNF = tnSaida;
    // Same state, ignoring case, makes the operation internal. The choice is also written back to
    // the shared state as 1 or 2.
    ide.idDest = EmissaoAtual.DadosDestinatario.UF.compare(DadosEmitente.UF, Qt::CaseInsensitive) == 0
                     ? doInterna
                     : doInterestadual;
    id.IdDest = ide.idDest == doInterna ? 1 : 2;
    ide.cMunFG = id.CodMunicipio;
    ide.tpImp = tiRetrato;
    // Any environment other than production goes to the test environment.
    ide.tpAmb = id.TipoAmbienteNFe == taProducao ? taProducao : taHomologacao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.verProc = id.VersaoSoftEmitente;
    // Contingency switches both the note and the engine settings to SVC-AN, dated from the
    // departure instant. Otherwise the engine setting is set back to normal, so a previous
    // contingency does not carry over.
    if (EmissaoAtual.DadosEtapa1.Contingencia) {
        ide.tpEmis = teSVCAN;
        dfe::ExpressarNoFuso(id.DataHoraSaida, fuso, ide.dhCont, ide.fusoCont);
        ide.xJust = QStringLiteral("Indisponibilidade do serviço na SEFAZ de origem.");
        conf.Geral.FormaEmissao = teSVCAN;
    } else {
        ide.tpEmis = teNormal;
        conf.Geral.FormaEmissao = teNormal;
    }

    destinatario(nfe);
    referencias(nfe);
    emitente(nfe);

    // Lines and totals come from PreencheProdutos; nothing is recomputed here.
    for (const TDadosProduto &p : EmissaoAtual.TabelaProdutos)
        item(nfe, p);

    totais(nfe);
    transporte(nfe);
    // pagamentos runs before cobranca because cobranca uses its answer about instalments.
    const bool parcelado = pagamentos(nfe, v4);
    cobranca(nfe, parcelado, v4);
    informacoesAdicionais(nfe);
    responsavelTecnico(nfe);
    // The purchase group is reset to its empty state.
    nfe.compra = TCompra();
    // For emitters in BA, one fixed CNPJ is authorized to obtain the XML.
    if (DadosEmitente.UF == QLatin1String("BA"))
        nfe.autXML.New()->CNPJCPF = QStringLiteral("13937073000156");
    return nota;
}

TFormaPagamento FormaPagamentoDoTexto(const QString &recebimento, const QString &ufEmitente)
{
    // The text is trimmed and upper-cased, then compared whole against accented and plain
    // spellings. For example, " vale refeição" gives fpValeRefeicao, while unknown or empty text
    // gives fpOutro.
    const QString t = recebimento.trimmed().toUpper();
    const auto um = [&](std::initializer_list<const char *> textos) {
        for (const char *s : textos)
            if (t == QString::fromUtf8(s))
                return true;
        return false;
    };
    if (um({"DINHEIRO"}))
        return fpDinheiro;
    // Bank collection becomes a trade duplicate for emitters in CE and MT, and a bank slip
    // elsewhere.
    if (um({"COBRANCA BANCARIA", "COBRANÇA BANCÁRIA", "A PRAZO"}))
        return (ufEmitente == QLatin1String("CE") || ufEmitente == QLatin1String("MT")) ? fpDuplicataMercantil
                                                                                        : fpBoletoBancario;
    if (um({"CHEQUE"}))
        return fpCheque;
    if (um({"CARTAO", "CARTÃO", "CARTAO DE CREDITO", "CARTÃO DE CRÉDITO"}))
        return fpCartaoCredito;
    if (um({"VALE"}))
        return fpCreditoLoja;
    if (um({"CARTÃO DE DÉBITO", "CARTAO DE DEBITO"}))
        return fpCartaoDebito;
    if (um({"VALE ALIMENTAÇÃO", "VALE ALIMENTACAO"}))
        return fpValeAlimentacao;
    if (um({"VALE REFEIÇÃO", "VALE REFEICAO"}))
        return fpValeRefeicao;
    if (um({"VALE PRESENTE"}))
        return fpValePresente;
    if (um({"VALE COMBUSTÍVEL", "VALE COMBUSTIVEL"}))
        return fpValeCombustivel;
    return fpOutro;
}

TFormaPagamento FormaPagamentoNFe(int lkReceb)
{
    // A missing record maps like empty text, to fpOutro.
    const std::optional<QString> recebimento = RecebimentoDe(lkReceb);
    return FormaPagamentoDoTexto(recebimento.value_or(QString()), DadosEmitente.UF);
}

TDadosCombustivel DadosCombustivel(qint64 codigoANP)
{
    TDadosCombustivel c;
    static const std::pair<qint64, const char *> conhecidos[] = {
        {kCodigoANPGLP, "GLP"},
        {320101001, "GASOLINA A COMUM"},
        {320102002, "GASOLINA C ADITIVADA"},
        {320103001, "GASOLINA AUTOMOTIVA PADRÃO"},
        {610601001, "ÓLEOS BÁSICOS - GRUPO II"},
        {610701001, "ÓLEOS BÁSICOS - GRUPO III"},
        {650101001, "GRAXAS MINERAIS"},
    };
    for (const auto &[codigo, descricao] : conhecidos)
        if (codigo == codigoANP)
            c.descricao = QString::fromUtf8(descricao);

    if (codigoANP == kCodigoANPGLP) {
        c.pGLP = ConfiguracoesEstacao.pGLP;
        c.pGNn = ConfiguracoesEstacao.pGNn;
        c.pGNi = ConfiguracoesEstacao.pGNi;
        c.vPart = ConfiguracoesEstacao.vPart;
        // Station percentages that do not add up to 100 are asked for again. Only a complete set
        // of answers is saved to the station settings and the INI.
        if (qAbs(c.pGLP + c.pGNn + c.pGNi - 100) >= 1e-9 && perguntaPercentuaisGLP(c)) {
            ConfiguracoesEstacao.pGLP = c.pGLP;
            ConfiguracoesEstacao.pGNn = c.pGNn;
            ConfiguracoesEstacao.pGNi = c.pGNi;
            ConfiguracoesEstacao.vPart = c.vPart;
            if (TIniFile *ini = Sessao.INIConfiguracoes.get()) {
                const QString secao = QStringLiteral("GLP");
                ini->WriteString(secao, QStringLiteral("pGLP"), FloatToStr(c.pGLP));
                ini->WriteString(secao, QStringLiteral("pGNn"), FloatToStr(c.pGNn));
                ini->WriteString(secao, QStringLiteral("pGNi"), FloatToStr(c.pGNi));
                ini->WriteString(secao, QStringLiteral("vPart"), FloatToStr(c.vPart));
            }
        }
        // GLP returns here even after a cancel, with c holding whatever the answers so far set.
        return c;
    }
    // Other codes found in the table need no lookup.
    if (!c.descricao.isEmpty())
        return c;

    // A lookup error is logged and treated as no description.
    try {
        c.descricao = descricaoDaTabelaANP(codigoANP);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
    }
    // The user is asked until the description has 2 to 95 characters; cancelling leaves it empty.
    while (c.descricao.isEmpty()) {
        QString resposta;
        if (!InputQuery(QStringLiteral("ANP"), QStringLiteral("Descrição do código ANP ") + QString::number(codigoANP),
                        resposta))
            break;
        resposta = resposta.trimmed();
        if (resposta.size() >= 2 && resposta.size() <= 95)
            c.descricao = resposta;
        else
            ExibeMensagem(1, QStringLiteral("ERRO"),
                          QStringLiteral("A descrição do código ANP deve ter no mínimo 2 e no máximo 95 caracteres."));
    }
    return c;
}
