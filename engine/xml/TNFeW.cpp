/*
 * Turns a filled TNFe document model into NF-e XML text, collecting schema problems as alerts
 * instead of stopping. GerarXml sets the layout version read by versaoMinima and the access key
 * kept in ChaveNFe, then writes the frame. GerarInfNFe calls one writer per group, and each writer
 * appends to the shared Gerador through the campo, grupo, alerta and limite shorthands, so call
 * order is element order. Writing also changes the document: its Id, cDV and cNF follow the key,
 * blank GTINs may become "SEM GTIN", and the signature URI is set. Free functions build the
 * Signature block, the nfeProc wrapper and the contingency key.
 */
#include "engine/xml/TNFeW.h"

#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/ValidacoesDFe.h"

#include <QCryptographicHash>

namespace
{

// Ids and tag names passed by the writers are plain ASCII, so Latin-1 conversion is enough for
// them. U below is needed for the Portuguese descriptions and messages, whose accented letters are
// UTF-8 in the source.
QString L(const char *s)
{
    return QString::fromLatin1(s);
}
QString U(const char *s)
{
    return QString::fromUtf8(s);
}

// Left-pads the decimal form of v with zeros up to largura characters: zeros(123, 8) gives
// "00000123". The width is only a minimum, so a value with more digits than largura comes out
// whole; that is why GerarChaveContingencia still cuts its result with right(14).
QString zeros(qint64 v, int largura)
{
    return QStringLiteral("%1").arg(v, largura, 10, QLatin1Char('0'));
}

// Numeric emission-type code taken from its text form. Text that is not a number gives 0 through
// QString::toInt, which GerarChaveContingencia then writes as "0", like any code outside its list.
int codigoTpEmis(TTipoEmissao t)
{
    return TpEmisToStr(t).toInt();
}

// Text of the alert raised when a list has more entries than allowed. Both limite and the forDia
// check in GerarCana use it; for example, limiteMensagem(10) ends with "Máximo 10".
QString limiteMensagem(int maximo)
{
    return QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ") + QString::number(maximo);
}

// The comparison ignores case and surrounding blanks, so " isento " and "Isento" both count. The
// callers then write the canonical "ISENTO".
bool ehIsento(const QString &ie)
{
    return ie.trimmed().toUpper() == QLatin1String("ISENTO");
}

} // namespace

// Generator options are set once here. Each GerarXml call on this instance therefore writes with
// the same line-break text and the same TagsIgnorarNivel list.
TNFeW::TNFeW(TNFe *nfe) : NFe(nfe)
{
    Gerador.Opcoes.QuebraLinha = QStringLiteral(";");
    Gerador.TagsIgnorarNivel = QStringLiteral("|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
}

// ---- shorthands ---------------------------------------------------------------------------------

void TNFeW::campo(TTipoCampo tipo, const char *id, const char *tag, int minimo, int maximo, int ocorrencias,
                  const ValorCampo &valor, const char *descricao, bool parse)
{
    // Every element of infNFe goes through here. id is the schema reference that labels alerts,
    // and minimo and maximo are the allowed lengths. Callers pass 1 or 0 for ocorrencias,
    // sometimes chosen per version or case, as in GerarCobr. parse is passed false only for the
    // two infNFeSupl fields.
    Gerador.wCampo(tipo, id, tag, minimo, maximo, ocorrencias, valor, descricao, parse);
}

// Callers pass the bare name to open a group and the same name with a leading "/" to close it,
// giving the id only on opening. Every writer pairs the two calls, so nesting stays balanced.
void TNFeW::grupo(QStringView tag, const char *id)
{
    Gerador.wGrupo(tag, QLatin1String(id));
}

// Records a message in Gerador.ListaDeAlertas and lets writing carry on. GerarXml reports failure
// only at the end, when this list is not empty.
void TNFeW::alerta(const char *id, const char *tag, const QString &mensagem, const char *descricao)
{
    Gerador.wAlerta(L(id), L(tag), mensagem, U(descricao));
}

void TNFeW::alertaInvalido(const char *id, const char *tag, const char *descricao)
{
    // Shorthand for the most frequent alert, the invalid-content message, raised after each dfe::
    // check that fails. The value has already been written by then.
    alerta(id, tag, U(MSG_CONTEUDO_INVALIDO), descricao);
}

// Only warns; the elements are written anyway. For example, 11 autXML entries with maximo 10 give
// 11 groups plus one alert. A count equal to maximo raises nothing.
void TNFeW::limite(int quantidade, int maximo, const char *id, const char *tag, const char *descricao)
{
    if (quantidade > maximo)
        alerta(id, tag, limiteMensagem(maximo), descricao);
}

// Writes the CNPJ or CPF element of a party. id1 and id2 are the ids of the two forms, and
// obrigatorio and preencheZeros go to the generator unchanged.
void TNFeW::cnpjcpf(const char *id1, const char *id2, const QString &valor, bool obrigatorio, bool preencheZeros)
{
    Gerador.wCampoCNPJCPF(L(id1), L(id2), valor, obrigatorio, preencheZeros);
}

// State registration: "ISENTO" as it is, any other value reduced to its digits.
void TNFeW::ie(const char *id, const char *tag, int minimo, int maximo, int ocorrencias, const QString &valor,
               const char *descricao)
{
    // For example, "123.456.789-0" is written as "1234567890", and " isento" as "ISENTO". The
    // length limits apply to this reduced value, not to the stored one.
    const QString v = ehIsento(valor) ? QStringLiteral("ISENTO") : dfe::SomenteDigitos(valor);
    campo(tcStr, id, tag, minimo, maximo, ocorrencias, v, descricao);
}

// Compares with a small tolerance so that a version held as a double slightly below its decimal
// text, such as 3.0999999999 for 3.10, still passes versaoMinima(3.10). It reads m_versao, so it
// gives meaningful answers only after GerarXml has set that field.
bool TNFeW::versaoMinima(double v) const
{
    return m_versao >= v - 1e-9;
}

// Keeps the municipality code, its name and the UF when the country code is 1058. For any other
// code it returns 9999999, EXTERIOR and EX instead, and those are what the callers write and
// validate. The country code itself is never changed here.
TNFeW::EnderecoAjustado TNFeW::ajustarExterior(int cPais, int cMun, const QString &xMun, const QString &UF)
{
    if (cPais == 1058)
        return {cMun, xMun, UF};
    return {9999999, QStringLiteral("EXTERIOR"), QStringLiteral("EX")};
}

// ---- document frame -----------------------------------------------------------------------------

bool TNFeW::GerarXml()
{
    // Alerts from a previous run are dropped first, so the result reflects only this document.
    Gerador.ListaDeAlertas.clear();
    // Must come before any versaoMinima call, including the Usar_tcDe4 flag on the next line and
    // every group writer below.
    m_versao = NFe->infNFe.Versao();
    Usar_tcDe4 = versaoMinima(3.10);
    const QString versaoStr = NFe->infNFe.VersaoStr();
    // versaoStr is inserted whole into the opening tags as attribute text. For a form such as
    // versao="4.00", skipping eight characters and taking four leaves 4.00. Versao is later the
    // versao attribute of protNFe.
    Versao = versaoStr.mid(8, 4);

    // Access key: the emitter's document, or the issuing tax office's CNPJ for a document it issued.
    const QString documento = NFe->Avulsa.CNPJ.trimmed().isEmpty() ? NFe->Emit.CNPJCPF : NFe->Avulsa.CNPJ;
    // The key combines the UF code, emission date, document, series, number, numeric emission
    // type, cNF and model. The next lines copy its check digit and code back into Ide, so the cDV
    // and cNF written by GerarIde agree with the Id.
    ChaveNFe = dfe::GerarChaveAcesso(NFe->Ide.cUF, NFe->Ide.dEmi, documento, NFe->Ide.serie, NFe->Ide.nNF,
                                     codigoTpEmis(NFe->Ide.tpEmis), NFe->Ide.cNF, NFe->Ide.modelo);
    // The Id is "NFe" followed by the key. GerarAssinatura later takes its digits for the
    // signature URI.
    NFe->infNFe.ID = QStringLiteral("NFe") + ChaveNFe;
    NFe->Ide.cDV = dfe::ExtrairDigitoChaveAcesso(ChaveNFe);
    NFe->Ide.cNF = dfe::ExtrairCodigoChaveAcesso(ChaveNFe);
    // A key whose numeric code is 00000000 keeps it on the next run (0 would draw a new one and
    // change the key of a document that already has one).
    if (NFe->Ide.cNF == 0)
        NFe->Ide.cNF = -2;

    // The output buffer is emptied before reserving and writing. Calling GerarXml twice on the
    // same writer therefore yields one document, not two joined together.
    Gerador.LimparArquivo();
    // About 800 characters per item: one allocation instead of a chain of growing copies.
    Gerador.ArquivoFormatoXML.reserve(Inicio.size() + 4096 + 1024 * qsizetype(NFe->Det.Count()));
    Gerador.wTexto(Inicio);
    // A non-blank protocol number selects the nfeProc envelope. The same flag closes it after
    // protNFe, so the opening and closing always match.
    const bool comProtocolo = !NFe->procNFe.nProt.trimmed().isEmpty();
    if (comProtocolo)
        Gerador.wGrupo(QStringLiteral("nfeProc ") + versaoStr + QStringLiteral(" xmlns=\"") + NAME_SPACE_NFE() +
                       QLatin1Char('"'));
    // The order inside NFe is fixed: infNFe, then infNFeSupl when present, then the Signature text
    // appended by GerarAssinatura, then the closing tag.
    Gerador.wGrupo(QStringLiteral("NFe xmlns=\"") + NAME_SPACE_NFE() + QLatin1Char('"'));
    Gerador.wGrupo(QStringLiteral("infNFe ") + versaoStr + QStringLiteral(" Id=\"") + NFe->infNFe.ID +
                   QLatin1Char('"'));
    GerarInfNFe();
    Gerador.wGrupo(QStringLiteral("/infNFe"));
    // infNFeSupl is written only when the stored QR-code text is not blank.
    if (!NFe->infNFeSupl.qrCode.trimmed().isEmpty())
        GerarInfNFeSupl();
    GerarAssinatura();
    Gerador.wGrupo(QStringLiteral("/NFe"));
    if (comProtocolo) {
        GerarProtNFe();
        Gerador.wGrupo(QStringLiteral("/nfeProc"));
    }
    // The XML text is complete even when this returns false. The result only says whether any
    // alert was recorded, and the alerts remain in Gerador.ListaDeAlertas for the caller.
    return Gerador.ListaDeAlertas.isEmpty();
}

// Calls one writer per infNFe child, in order. Most writers decide for themselves whether their
// group appears, so moving a call moves its element in the output.
void TNFeW::GerarInfNFe()
{
    GerarIde();
    GerarEmit();
    GerarAvulsa();
    const TDest &d = NFe->Dest;
    // For model 65 the dest group is written only with a CNPJ/CPF, a foreign id or a destination
    // UF of EX. Any other model always writes it, even when its data are blank.
    if (!d.CNPJCPF.trimmed().isEmpty() || !d.idEstrangeiro.trimmed().isEmpty() ||
        d.EnderDest.UF == QLatin1String("EX") || NFe->Ide.modelo != 65)
        GerarDest();
    GerarRetirada();
    GerarEntrega();
    GerarAutXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // For example, version 3.10 with model 65 writes pag, version 3.10 with model 55 does not, and
    // from 4.00 on every model does.
    if (versaoMinima(4.00) || (versaoMinima(3.00) && NFe->Ide.modelo != 55))
        GerarPag();
    GerarInfIntermed();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
    // infRespTec is written only from 4.00 on, and GerarInfRespTec still skips it when no CNPJ is
    // given.
    if (versaoMinima(4.00))
        GerarInfRespTec();
}

// ---- identification -----------------------------------------------------------------------------

void TNFeW::GerarIde()
{
    const TIde &ide = NFe->Ide;
    // Writes the identification group in element order, checking the UF and municipality codes as
    // it goes. A failed check only adds an alert.
    grupo(QStringLiteral("ide"), "B01");
    campo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código da UF do emitente do Documento Fiscal");
    if (!dfe::ValidarCodigoUF(ide.cUF))
        alertaInvalido("B02", "cUF", "Código da UF do emitente do Documento Fiscal");
    // cNF comes from the key, not from ide.cNF, which may hold the -2 marker set by GerarXml.
    // zeros pads it to the eight characters the field demands.
    campo(tcStr, "B03", "cNF", 8, 8, 1, zeros(dfe::ExtrairCodigoChaveAcesso(ChaveNFe), 8),
          "Código Numérico que compõe a Chave de Acesso");
    campo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
    // Before 4.00 the payment indicator is written here. From 4.00 on it is written per payment in
    // detPag by GerarPag instead.
    if (!versaoMinima(4.00))
        campo(tcStr, "B05", "indPag", 1, 1, 1, IndpagToStr(ide.indPag), "Indicador da forma de pagamento");
    campo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Código do Modelo do Documento Fiscal");
    campo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
    campo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
    // The emission date is formatted by DateTimeTodhComFuso from the date, the UF code,
    // TimeZoneConf and the stored offset fusoEmi. The limits expect exactly 25 characters.
    campo(tcStr, "B09", "dhEmi", 25, 25, 1, DateTimeTodhComFuso(ide.dEmi, ide.cUF, TimeZoneConf, ide.fusoEmi),
          "Data e hora de emissão do Documento Fiscal");
    // Only model 55 carries the exit/entry date, and a zero date value means none was given, so
    // the element is left out.
    if (ide.modelo == 55 && ide.dSaiEnt != 0)
        campo(tcStr, "B10", "dhSaiEnt", 25, 25, 0,
              DateTimeTodhComFuso(ide.dSaiEnt, ide.cUF, TimeZoneConf, ide.fusoSaiEnt),
              "Data e hora de Saída ou da Entrada da Mercadoria/Produto");
    campo(tcStr, "B11", "tpNF", 1, 1, 1, tpNFToStr(ide.tpNF), "Tipo do Documento Fiscal");
    campo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToStr(ide.idDest),
          "Identificador de Local de destino da operação");
    campo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município de Ocorrência do Fato Gerador");
    if (!dfe::ValidarCodigoMunicipio(ide.cMunFG))
        alertaInvalido("B12", "cMunFG", "Código do Município de Ocorrência do Fato Gerador");
    campo(tcStr, "B21", "tpImp", 1, 1, 1, TpImpToStr(ide.tpImp), "Formato de Impressão do DANFE");
    campo(tcStr, "B22", "tpEmis", 1, 1, 1, TpEmisToStr(ide.tpEmis), "Tipo de Emissão da NF-e");
    campo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Dígito Verificador da Chave de Acesso");
    campo(tcStr, "B24", "tpAmb", 1, 1, 1, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
    campo(tcStr, "B25", "finNFe", 1, 1, 1, FinNFeToStr(ide.finNFe), "Finalidade de emissão da NF-e");
    campo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToStr(ide.indFinal),
          "Indica operação com Consumidor final");
    campo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToStr(ide.indPres),
          "Indicador de presença do comprador no estabelecimento comercial no momento da operação");
    // indIntermed is left out before 4.00 and when its value is iiSemOperacao.
    if (versaoMinima(4.00) && ide.indIntermed != iiSemOperacao)
        campo(tcStr, "B25c", "indIntermed", 1, 1, 0, indIntermedToStr(ide.indIntermed),
              "Indicador de intermediador/marketplace");
    campo(tcStr, "B26", "procEmi", 1, 1, 1, procEmiToStr(ide.procEmi), "Processo de emissão da NF-e");
    campo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão da NF-e");
    // Either value alone brings in both contingency elements, and each is then written as
    // required.
    if (ide.dhCont != 0 || !ide.xJust.trimmed().isEmpty()) {
        campo(tcStr, "B28", "dhCont", 25, 25, 1, DateTimeTodhComFuso(ide.dhCont, ide.cUF, TimeZoneConf, ide.fusoCont),
              "Data e Hora da entrada em contingência");
        campo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa da entrada em contingência");
    }
    // All references are written first and their count is checked afterwards against 500. A longer
    // list is still written in full.
    for (const TNFrefCollectionItem &ref : ide.NFref)
        GerarIdeNFref(ref);
    limite(ide.NFref.Count(), 500, "B12a", "NFref", "Informação de Documentos Fiscais referenciados");
    grupo(QStringLiteral("/ide"));
}

void TNFeW::GerarIdeNFref(const TNFrefCollectionItem &ref)
{
    // Writes one NFref group per reference item. Each kind below is tested separately, so an item
    // that fills more than one kind writes all of them inside the same group.
    grupo(QStringLiteral("NFref"), "B12a");
    if (!ref.refNFe.isEmpty()) {
        // The written key keeps only digits, while ValidarChave receives the text as stored.
        campo(tcEsp, "B13", "refNFe", 44, 44, 1, dfe::SomenteDigitos(ref.refNFe),
              "Chave de acesso da NF-e referenciada");
        if (!dfe::ValidarChave(ref.refNFe))
            alertaInvalido("B13", "refNFe", "Chave de acesso da NF-e referenciada");
    }
    // The refNF subgroup is recognised by a positive number; a zero nNF leaves the whole subgroup
    // out.
    if (ref.RefNF.nNF > 0) {
        const TRefNF &r = ref.RefNF;
        grupo(QStringLiteral("refNF"), "B14");
        campo(tcInt, "B15", "cUF", 2, 2, 1, r.cUF, "Código da UF do emitente do Documento Fiscal");
        if (!dfe::ValidarCodigoUF(r.cUF))
            alertaInvalido("B15", "cUF", "Código da UF do emitente do Documento Fiscal");
        campo(tcEsp, "B16", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês de emissão da NF-e");
        if (!dfe::ValidarAAMM(r.AAMM))
            alerta("B16", "AAMM", U("Periodo inválido"), "Ano e Mês de emissão da NF-e");
        // The CNPJ is required and passed with preencheZeros set.
        cnpjcpf("B17", "B17", r.CNPJ, true, true);
        campo(tcInt, "B18", "mod", 2, 2, 1, r.modelo, "Modelo do Documento Fiscal");
        // From 4.00 on, models 1 and 2 are accepted; before that only model 1 is. A model 2
        // reference in a 3.10 document is still written, but raises an alert.
        const bool modeloOk = versaoMinima(4.00) ? (r.modelo == 1 || r.modelo == 2) : r.modelo == 1;
        if (!modeloOk)
            alerta("B18", "mod", U("Modelo de documento inválido"), "Modelo do Documento Fiscal");
        campo(tcInt, "B19", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
        campo(tcInt, "B20", "nNF", 1, 9, 1, r.nNF, "Número do Documento Fiscal");
        grupo(QStringLiteral("/refNF"));
    }
    // refNFP also depends on a positive number. Unlike refNF, it takes a CNPJ or a CPF and adds
    // the issuer's IE.
    if (ref.RefNFP.nNF > 0) {
        const TRefNFP &r = ref.RefNFP;
        grupo(QStringLiteral("refNFP"), "B20a");
        campo(tcInt, "B20b", "cUF", 2, 2, 1, r.cUF, "Código da UF do emitente do Documento Fiscal");
        if (!dfe::ValidarCodigoUF(r.cUF))
            alertaInvalido("B20b", "cUF", "Código da UF do emitente do Documento Fiscal");
        campo(tcEsp, "B20c", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês de emissão da NF-e");
        if (!dfe::ValidarAAMM(r.AAMM))
            alerta("B20c", "AAMM", U("Periodo inválido"), "Ano e Mês de emissão da NF-e");
        cnpjcpf("B20d", "B20e", r.CNPJCPF, true, true);
        campo(tcStr, "B20f", "IE", 1, 14, 1, r.IE, "IE do emitente");
        campo(tcInt, "B20f", "mod", 2, 2, 1, r.modelo, "Modelo do Documento Fiscal");
        campo(tcInt, "B20g", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
        campo(tcInt, "B20h", "nNF", 1, 9, 1, r.nNF, "Número do Documento Fiscal");
        grupo(QStringLiteral("/refNFP"));
    }
    // The CT-e key follows the same rule as refNFe: digits written, stored text validated.
    if (!ref.refCTe.isEmpty()) {
        campo(tcEsp, "B20i", "refCTe", 44, 44, 1, dfe::SomenteDigitos(ref.refCTe),
              "Chave de acesso do CT-e referenciado");
        if (!dfe::ValidarChave(ref.refCTe))
            alertaInvalido("B20i", "refCTe", "Chave de acesso do CT-e referenciado");
    }
    // The ECF reference is written when its COO text is not empty. Its model goes through
    // ECFModRefToStr.
    if (!ref.RefECF.nCOO.isEmpty()) {
        const TRefECF &r = ref.RefECF;
        grupo(QStringLiteral("refECF"), "B20j");
        campo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToStr(r.modelo), "Modelo do Documento Fiscal");
        campo(tcInt, "B20l", "nECF", 3, 3, 1, r.nECF, "Número de ordem sequencial do ECF");
        campo(tcInt, "B20m", "nCOO", 6, 6, 1, r.nCOO, "Número do Contador de Ordem de Operação - COO");
        grupo(QStringLiteral("/refECF"));
    }
    grupo(QStringLiteral("/NFref"));
}

// ---- parties ------------------------------------------------------------------------------------

void TNFeW::GerarEmit()
{
    const TEmit &e = NFe->Emit;
    grupo(QStringLiteral("emit"), "C01");
    // The emitter's document is required and zero-filled. The same value feeds the access key
    // unless a tax office CNPJ replaces it.
    cnpjcpf("C02", "C02a", e.CNPJCPF, true, true);
    campo(tcStr, "C03", "xNome", 2, 60, 1, e.xNome, "Razão Social ou Nome do emitente");
    campo(tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome fantasia");
    GerarEnderEmit();
    // Goes through ie(), so "ISENTO" stays as it is and any other value loses its punctuation.
    ie("C17", "IE", 0, 14, 1, e.IE, "Inscrição Estadual do Emitente");
    campo(tcStr, "C18", "IEST", 2, 14, 0, e.IEST, "Inscrição Estadual do Substituto Tributário");
    campo(tcStr, "C19", "IM", 1, 15, 0, e.IM, "Inscrição Municipal do Prestador de Serviço");
    // CNAE is written only alongside a municipal registration, never on its own.
    if (!e.IM.trimmed().isEmpty())
        campo(tcStr, "C20", "CNAE", 7, 7, 0, e.CNAE, "CNAE fiscal");
    campo(tcStr, "C21", "CRT", 1, 1, 1, CRTToStr(e.CRT), "Código de Regime Tributário");
    grupo(QStringLiteral("/emit"));
}

void TNFeW::GerarEnderEmit()
{
    const TenderEmit &en = NFe->Emit.EnderEmit;
    // The emitter's address is always Brazilian for this purpose: it is written as it is.
    const EnderecoAjustado a = ajustarExterior(1058, en.cMun, en.xMun, en.UF);
    grupo(QStringLiteral("enderEmit"), "C05");
    campo(tcStr, "C06", "xLgr", 2, 60, 1, en.xLgr, "Logradouro");
    campo(tcStr, "C07", "nro", 1, 60, 1, en.nro, "Número");
    campo(tcStr, "C08", "xCpl", 1, 60, 0, en.xCpl, "Complemento");
    campo(tcStr, "C09", "xBairro", 2, 60, 1, en.xBairro, "Bairro");
    // The municipality and UF are validated after being written. An invalid value stays in the
    // output and is only flagged.
    campo(tcInt, "C10", "cMun", 1, 7, 1, a.cMun, "Código do município");
    if (!dfe::ValidarCodigoMunicipio(a.cMun))
        alertaInvalido("C10", "cMun", "Código do município");
    campo(tcStr, "C11", "xMun", 2, 60, 1, a.xMun, "Nome do município");
    campo(tcStr, "C12", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    if (!dfe::ValidarUF(a.UF))
        alertaInvalido("C12", "UF", "Sigla da UF");
    campo(tcInt, "C13", "CEP", 8, 8, 1, en.CEP, "Código do CEP");
    campo(tcInt, "C14", "cPais", 4, 4, 0, en.cPais, "Código do País");
    campo(tcStr, "C15", "xPais", 1, 60, 0, en.xPais, "Nome do País");
    // The phone keeps only its digits, so "(12) 3456-7890" is written as "1234567890". The 6 to 14
    // length applies after this reduction.
    campo(tcStr, "C16", "fone", 6, 14, 0, dfe::SomenteDigitos(en.fone), "Telefone");
    grupo(QStringLiteral("/enderEmit"));
}

void TNFeW::GerarAvulsa()
{
    const TAvulsa &a = NFe->Avulsa;
    // Written only when the tax office's CNPJ is filled, the same test GerarXml uses to put that
    // CNPJ into the access key.
    if (a.CNPJ.trimmed().isEmpty())
        return;
    grupo(QStringLiteral("avulsa"), "D01");
    campo(tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ do órgão emissor");
    campo(tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Órgão emitente");
    campo(tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente do Fisco");
    campo(tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente do Fisco");
    campo(tcStr, "D06", "fone", 6, 14, 0, dfe::SomenteDigitos(a.fone), "Telefone");
    campo(tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    if (!dfe::ValidarUF(a.UF))
        alertaInvalido("D07", "UF", "Sigla da UF");
    campo(tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento de Arrecadação de Receita");
    campo(tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão do DAR");
    campo(tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR, "Valor Total constante no DAR");
    campo(tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
    campo(tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do DAR");
    grupo(QStringLiteral("/avulsa"));
}

void TNFeW::GerarDest()
{
    const TDest &d = NFe->Dest;
    // ehModelo55 decides several requirements below: the CNPJ/CPF and the name are mandatory, and
    // the address is always written, only for model 55.
    const bool m55 = ehModelo55();
    grupo(QStringLiteral("dest"), "E01");
    const int cPais = d.EnderDest.cPais;
    // A foreign buyer is recognised by a filled idEstrangeiro or by a country code other than 0
    // and 1058. The foreign id then replaces the CNPJ/CPF, so only one of the two is written.
    if (!d.idEstrangeiro.trimmed().isEmpty() || (cPais != 0 && cPais != 1058))
        campo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro,
              "Identificação do destinatário no caso de comprador estrangeiro");
    else
        cnpjcpf("E02", "E03", d.CNPJCPF, m55, true);
    // In the homologation environment the name is replaced by the fixed text for every model,
    // whatever xNome holds.
    const QString nome = NFe->Ide.tpAmb == taHomologacao
                             ? QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                             : d.xNome;
    campo(tcStr, "E04", "xNome", 2, 60, m55 ? 1 : 0, nome, "Razão Social ou nome do destinatário");
    // Model 55 always writes the address; other models write it only when a street is given.
    if (m55 || !d.EnderDest.xLgr.trimmed().isEmpty())
        GerarEnderDest();
    // indIEDest is always written. IE follows only when the indicator is not inIsento and an IE is
    // filled.
    campo(tcStr, "E16a", "indIEDest", 1, 1, 1, indIEDestToStr(d.indIEDest), "Indicador da IE do destinatário");
    if (d.indIEDest != inIsento && !d.IE.trimmed().isEmpty())
        ie("E17", "IE", 0, 14, 1, d.IE, "Inscrição Estadual do destinatário");
    campo(tcStr, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA");
    campo(tcStr, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal do Tomador do Serviço");
    campo(tcStr, "E19", "email", 1, 60, 0, d.Email, "email");
    grupo(QStringLiteral("/dest"));
}

void TNFeW::GerarEnderDest()
{
    const TenderDest &en = NFe->Dest.EnderDest;
    // For a country code other than 1058, the municipality, its name and the UF become 9999999,
    // EXTERIOR and EX before they are written and validated. cPais itself is written as stored.
    const EnderecoAjustado a = ajustarExterior(en.cPais, en.cMun, en.xMun, en.UF);
    grupo(QStringLiteral("enderDest"), "E05");
    campo(tcStr, "E06", "xLgr", 2, 60, 1, en.xLgr, "Logradouro");
    campo(tcStr, "E07", "nro", 1, 60, 1, en.nro, "Número");
    campo(tcStr, "E08", "xCpl", 1, 60, 0, en.xCpl, "Complemento");
    campo(tcStr, "E09", "xBairro", 1, 60, 1, en.xBairro, "Bairro");
    campo(tcInt, "E10", "cMun", 1, 7, 1, a.cMun, "Código do município");
    if (!dfe::ValidarCodigoMunicipio(a.cMun))
        alertaInvalido("E10", "cMun", "Código do município");
    campo(tcStr, "E11", "xMun", 2, 60, 1, a.xMun, "Nome do município");
    campo(tcStr, "E12", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    if (!dfe::ValidarUF(a.UF))
        alertaInvalido("E12", "UF", "Sigla da UF");
    campo(tcInt, "E13", "CEP", 8, 8, 0, en.CEP, "Código do CEP");
    campo(tcInt, "E14", "cPais", 2, 4, 0, en.cPais, "Código do País");
    // The country code is checked only when it is positive, so an unset code raises no alert.
    if (en.cPais > 0 && !dfe::ValidarCodigoPais(en.cPais))
        alertaInvalido("E14", "cPais", "Código do País");
    campo(tcStr, "E15", "xPais", 2, 60, 0, en.xPais, "Nome do País");
    campo(tcStr, "E16", "fone", 6, 14, 0, dfe::SomenteDigitos(en.fone), "Telefone");
    grupo(QStringLiteral("/enderDest"));
}

namespace
{
// Identifiers of the withdrawal (F) and delivery (G) place elements, in element order.
struct IdsLocal {
    // Holds one schema id per element written by GERAR_LOCAL, in the order the macro uses them.
    // The retirada and entrega tables differ only in their letter, so both places share one body.
    const char *grupo, *cnpj, *cpf, *xNome, *xLgr, *nro, *xCpl, *xBairro, *cMun, *xMun, *UF, *CEP, *cPais, *xPais,
        *fone, *email, *IE;
};
// For example, the CPF element of retirada gets F02a and its name F02b, while cMun gets F07 and IE
// gets F15.
constexpr IdsLocal kRetirada{"F01", "F02", "F02a", "F02b", "F03", "F04", "F05", "F06", "F07",
                             "F08", "F09", "F10",  "F11",  "F12", "F13", "F14", "F15"};
constexpr IdsLocal kEntrega{"G01", "G02", "G02a", "G02b", "G03", "G04", "G05", "G06", "G07",
                            "G08", "G09", "G10",  "G11",  "G12", "G13", "G14", "G15"};
} // namespace

// Writes a place group from a TLocal. The return inside the do/while leaves the calling Gerar
// method when the street is blank, so the macro only fits as a method's whole body. With AJUSTAR,
// the municipality and UF are adjusted by the emitter's country code, not the place's own. The
// document is written with preencheZeros false. An IE of "ISENTO" is written as required; any
// other IE is reduced to digits and written as optional.
#define GERAR_LOCAL(NOME, LOCAL, IDS, AJUSTAR)                                                                         \
    do {                                                                                                               \
        const TLocal &l = LOCAL;                                                                                       \
        if (l.xLgr.trimmed().isEmpty())                                                                                \
            return;                                                                                                    \
        const EnderecoAjustado a = AJUSTAR ? ajustarExterior(NFe->Emit.EnderEmit.cPais, l.cMun, l.xMun, l.UF)          \
                                           : EnderecoAjustado{l.cMun, l.xMun, l.UF};                                   \
        grupo(QStringLiteral(NOME), IDS.grupo);                                                                        \
        cnpjcpf(IDS.cnpj, IDS.cpf, l.CNPJCPF, true, false);                                                            \
        campo(tcStr, IDS.xNome, "xNome", 2, 60, 0, l.xNome, "Razão Social ou Nome");                                   \
        campo(tcStr, IDS.xLgr, "xLgr", 2, 60, 1, l.xLgr, "Logradouro");                                                \
        campo(tcStr, IDS.nro, "nro", 1, 60, 1, l.nro, "Número");                                                       \
        campo(tcStr, IDS.xCpl, "xCpl", 1, 60, 0, l.xCpl, "Complemento");                                               \
        campo(tcStr, IDS.xBairro, "xBairro", 1, 60, 1, l.xBairro, "Bairro");                                           \
        campo(tcInt, IDS.cMun, "cMun", 1, 7, 1, a.cMun, "Código do município");                                        \
        if (!dfe::ValidarCodigoMunicipio(a.cMun))                                                                      \
            alertaInvalido(IDS.cMun, "cMun", "Código do município");                                                   \
        campo(tcStr, IDS.xMun, "xMun", 2, 60, 1, a.xMun, "Nome do município");                                         \
        campo(tcStr, IDS.UF, "UF", 2, 2, 1, a.UF, "Sigla da UF");                                                      \
        if (!dfe::ValidarUF(a.UF))                                                                                     \
            alertaInvalido(IDS.UF, "UF", "Sigla da UF");                                                               \
        campo(tcInt, IDS.CEP, "CEP", 8, 8, 0, l.CEP, "Código do CEP");                                                 \
        campo(tcInt, IDS.cPais, "cPais", 2, 4, 0, l.cPais, "Código do País");                                          \
        if (l.cPais > 0 && !dfe::ValidarCodigoPais(l.cPais))                                                           \
            alertaInvalido(IDS.cPais, "cPais", "Código do País");                                                      \
        campo(tcStr, IDS.xPais, "xPais", 2, 60, 0, l.xPais, "Nome do País");                                           \
        campo(tcStr, IDS.fone, "fone", 6, 14, 0, dfe::SomenteDigitos(l.fone), "Telefone");                             \
        campo(tcStr, IDS.email, "email", 1, 60, 0, l.Email, "Endereço de e-mail");                                     \
        if (ehIsento(l.IE))                                                                                            \
            campo(tcStr, IDS.IE, "IE", 0, 14, 1, QStringLiteral("ISENTO"), "Inscrição Estadual");                      \
        else                                                                                                           \
            campo(tcStr, IDS.IE, "IE", 2, 14, 0, dfe::SomenteDigitos(l.IE), "Inscrição Estadual");                     \
        grupo(QStringLiteral("/" NOME));                                                                               \
    } while (false)

void TNFeW::GerarRetirada()
{
    // The withdrawal place goes through ajustarExterior with the emitter's country code.
    GERAR_LOCAL("retirada", NFe->Retirada, kRetirada, true);
}

void TNFeW::GerarEntrega()
{
    // The delivery place is written with its municipality, name and UF as stored.
    GERAR_LOCAL("entrega", NFe->Entrega, kEntrega, false);
}

#undef GERAR_LOCAL

void TNFeW::GerarAutXML()
{
    // Each authorized party gets its own autXML group with a required, zero-filled document.
    // Entries beyond 10 are still written and raise one alert.
    for (const TautXMLCollectionItem &a : NFe->autXML) {
        grupo(QStringLiteral("autXML"), "G50");
        cnpjcpf("G51", "G52", a.CNPJCPF, true, true);
        grupo(QStringLiteral("/autXML"));
    }
    limite(NFe->autXML.Count(), 10, "G50", "autXML", "Autorização para obter XML");
}

// ---- items --------------------------------------------------------------------------------------

void TNFeW::GerarDet()
{
    // Items are written in list order, with nItem taken from each item as stored, not renumbered.
    // The reference is non-const because GerarDetProd may fill GTIN fields in the document.
    for (TDetCollectionItem &item : NFe->Det) {
        // The opening tag text carries the item number as an attribute, as in det nItem="3", so
        // the generator is called directly.
        Gerador.wGrupo(QStringLiteral("det nItem=\"") + QString::number(item.Prod.nItem) + QLatin1Char('"'),
                       QStringLiteral("H01"));
        GerarDetProd(item);
        GerarDetImposto(item);
        // The returned-goods group follows only when pDevol is above a default Currency value,
        // which serves as zero here as it does elsewhere.
        if (item.pDevol > Currency())
            GerarDetImpostoDevol(item);
        campo(tcStr, "V01", "infAdProd", 1, 500, 0, item.infAdProd, "Informações adicionais do Produto");
        grupo(QStringLiteral("/det"));
    }
    // The 990-item limit is checked after all items are written, so a longer list is still written
    // in full.
    limite(NFe->Det.Count(), 990, "H02", "nItem", "Número do item");
}

void TNFeW::GerarDetProd(TDetCollectionItem &item)
{
    TProd &p = item.Prod;
    // v4 changes several rules in this method: the GTIN placeholders, the CEST elements, the
    // rastro groups and the limit on med entries.
    const bool v4 = versaoMinima(4.00);
    grupo(QStringLiteral("prod"), "I01");
    campo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
    // From 4.00 on, a blank GTIN is stored back into the document as "SEM GTIN" and written that
    // way. Because Prod itself changes, a second run or a later read sees the placeholder.
    if (v4 && p.cEAN.trimmed().isEmpty())
        p.cEAN = QStringLiteral("SEM GTIN");
    campo(tcStr, "I03", "cEAN", 0, 14, 1, p.cEAN, "GTIN (Global Trade Item Number) do produto");
    // GTIN checks skip blank values and "SEM GTIN". ValidarGTIN returns an error text, empty when
    // the code passes, and that text becomes the alert message.
    if (!p.cEAN.trimmed().isEmpty() && p.cEAN.trimmed() != QLatin1String("SEM GTIN")) {
        const QString erro = dfe::ValidarGTIN(p.cEAN.trimmed());
        if (!erro.isEmpty())
            alerta("I03", "cEAN", erro, "GTIN (Global Trade Item Number) do produto");
    }
    // For model 65 in homologation, only the first item's description is replaced with the fixed
    // text; the other items keep their own.
    const QString xProd = (NFe->Ide.modelo == 65 && NFe->Ide.tpAmb == taHomologacao && p.nItem == 1)
                              ? QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                              : p.xProd;
    campo(tcStr, "I04", "xProd", 1, 120, 1, xProd, "Descrição do produto ou serviço");
    campo(tcStr, "I05", "NCM", 2, 8, 1, p.NCM, "Código NCM");
    // Each NVE code is written and validated in turn. More than 8 codes are still written and
    // raise one alert.
    for (const TNVECollectionItem &n : p.NVE) {
        campo(tcStr, "I05a", "NVE", 6, 6, 0, n.NVE, "Codificação NVE - Nomenclatura de Valor Aduaneiro e Estatística");
        if (!dfe::ValidarNVE(n.NVE))
            alertaInvalido("I05a", "NVE", "Codificação NVE - Nomenclatura de Valor Aduaneiro e Estatística");
    }
    limite(p.NVE.Count(), 8, "I05a", "NVE", "Codificação NVE - Nomenclatura de Valor Aduaneiro e Estatística");
    if (v4) {
        // From 4.00 on, CEST is written only as digits and only when digits remain; for example,
        // "28.038.00" becomes "2803800". indEscala and CNPJFab go with it and are left out without
        // it, while cBenef does not depend on it.
        const QString cest = dfe::SomenteDigitos(p.CEST);
        if (!cest.isEmpty()) {
            campo(tcStr, "I05c", "CEST", 7, 7, 1, cest, "Código Especificador da Substituição Tributária");
            campo(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaToStr(p.indEscala), "Indicador de Escala Relevante");
            campo(tcStr, "I05e", "CNPJFab", 14, 14, 0, p.CNPJFab, "CNPJ do Fabricante da Mercadoria");
        }
        campo(tcStr, "I05f", "cBenef", 8, 10, 0, p.cBenef, "Código de Benefício Fiscal na UF aplicado ao item");
    } else {
        // Before 4.00, CEST is optional and written as stored.
        campo(tcStr, "I05w", "CEST", 7, 7, 0, p.CEST, "Código Especificador da Substituição Tributária");
    }
    campo(tcStr, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI");
    // The CFOP keeps only its digits, so "5.102" is written as "5102".
    campo(tcEsp, "I08", "CFOP", 4, 4, 1, dfe::SomenteDigitos(p.CFOP), "CFOP");
    campo(tcStr, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
    campo(tcDe4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade Comercial");
    campo(tcDe10, "I10a", "vUnCom", 0, 21, 1, p.vUnCom, "Valor Unitário de Comercialização");
    campo(tcDe2, "I11", "vProd", 0, 15, 1, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    if (v4 && p.cEANTrib.trimmed().isEmpty())
        p.cEANTrib = QStringLiteral("SEM GTIN");
    campo(tcStr, "I12", "cEANTrib", 0, 14, 1, p.cEANTrib, "GTIN (Global Trade Item Number) da unidade tributável");
    if (!p.cEANTrib.trimmed().isEmpty() && p.cEANTrib.trimmed() != QLatin1String("SEM GTIN")) {
        const QString erro = dfe::ValidarGTIN(p.cEANTrib.trimmed());
        if (!erro.isEmpty())
            alerta("I12", "cEANTrib", erro, "GTIN (Global Trade Item Number) da unidade tributável");
    }
    campo(tcStr, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável");
    campo(tcDe4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade Tributável");
    campo(tcDe10, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib, "Valor Unitário de tributação");
    campo(tcDe2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor Total do Frete");
    campo(tcDe2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor Total do Seguro");
    campo(tcDe2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do Desconto");
    campo(tcDe2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras despesas acessórias");
    campo(tcStr, "I17b", "indTot", 1, 1, 1, indTotToStr(p.IndTot),
          "Indica se valor do Item (vProd) entra no valor total da NF-e");
    // The DI and detExport lists are written in full; their limits of 100 and 500 only raise
    // alerts.
    for (const TDICollectionItem &di : p.DI)
        GerarDetProdDI(di);
    limite(p.DI.Count(), 100, "I18", "DI", "Declaração de Importação");
    for (const TdetExportCollectionItem &e : p.detExport)
        GerarDetProdDetExport(e);
    limite(p.detExport.Count(), 500, "I50", "detExport", "Grupo de informações de exportação para o item");
    campo(tcStr, "I30", "xPed", 1, 15, 0, p.xPed, "Número do Pedido de Compra");
    campo(tcStr, "I31", "nItemPed", 1, 6, 0, dfe::SomenteDigitos(p.nItemPed), "Item do Pedido de Compra");
    campo(tcStr, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de controle da FCI - Ficha de Conteúdo de Importação");
    // Tracking groups exist only from 4.00 on, so earlier versions ignore the rastro list
    // entirely.
    if (v4) {
        for (const TRastroCollectionItem &r : p.rastro)
            GerarDetProdRastro(r);
        limite(p.rastro.Count(), 500, "I80", "rastro", "Detalhamento de produto sujeito a rastreabilidade");
    }
    // The vehicle group is written when a chassis is given. The med limit is 1 from 4.00 on and
    // 500 before, and the fuel group needs a positive cProdANP.
    if (!p.veicProd.chassi.isEmpty())
        GerarDetProdVeicProd(p.veicProd);
    for (const TmedCollectionItem &m : p.med)
        GerarDetProdMed(m);
    limite(p.med.Count(), v4 ? 1 : 500, "K01", "med", "Detalhamento de Medicamentos");
    for (const TarmaCollectionItem &a : p.arma)
        GerarDetProdArma(a);
    limite(p.arma.Count(), 500, "L01", "arma", "Detalhamento de Armamentos");
    if (p.comb.cProdANP > 0)
        GerarDetProdComb(p.comb);
    campo(tcStr, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, "Número do RECOPI");
    // nRECOPI is validated only when it is filled.
    if (!p.nRECOPI.trimmed().isEmpty() && !dfe::ValidarRECOPI(p.nRECOPI))
        alertaInvalido("L109", "nRECOPI", "Número do RECOPI");
    grupo(QStringLiteral("/prod"));
}

void TNFeW::GerarDetProdDI(const TDICollectionItem &di)
{
    grupo(QStringLiteral("DI"), "I18");
    campo(tcStr, "I19", "nDI", 1, 12, 1, di.nDi, "Número do Documento de Importação");
    // The import document number is validated right after being written, and an invalid one is
    // still kept in the output.
    if (!dfe::ValidarNumeroDI(di.nDi))
        alertaInvalido("I19", "nDI", "Número do Documento de Importação");
    campo(tcDat, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA");
    campo(tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de desembaraço");
    campo(tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
    if (!dfe::ValidarUF(di.UFDesemb))
        alertaInvalido("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
    campo(tcDat, "I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do Desembaraço Aduaneiro");
    // From 3.10 on, the transport fields follow. vAFRMM is required only when the transport is
    // tvMaritima and optional otherwise. UFTerceiro is validated only when it is filled.
    if (versaoMinima(3.10)) {
        campo(tcStr, "I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspToStr(di.tpViaTransp),
              "Via de transporte internacional");
        campo(tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0, di.vAFRMM,
              "Valor da AFRMM - Adicional ao Frete para Renovação da Marinha Mercante");
        campo(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(di.tpIntermedio),
              "Forma de importação quanto a intermediação");
        campo(tcStr, "I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ do adquirente ou do encomendante");
        campo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF do adquirente ou do encomendante");
        if (!di.UFTerceiro.trimmed().isEmpty() && !dfe::ValidarUF(di.UFTerceiro))
            alertaInvalido("I23e", "UFTerceiro", "Sigla da UF do adquirente ou do encomendante");
    }
    campo(tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do Exportador");
    // Each adição gets its own adi group inside its DI. More than 100 adições in one DI are still
    // written and raise one alert.
    for (const TAdiCollectionItem &adi : di.adi) {
        grupo(QStringLiteral("adi"), "I25");
        campo(tcInt, "I26", "nAdicao", 1, 3, 1, adi.nAdicao, "Número da Adição");
        campo(tcInt, "I27", "nSeqAdic", 1, 3, 1, adi.nSeqAdi, "Número sequencial do item dentro da Adição");
        campo(tcStr, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Código do fabricante estrangeiro");
        campo(tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI, "Valor do desconto do item da DI – Adição");
        campo(tcStr, "I29a", "nDraw", 9, 11, 0, adi.nDraw, "Número do ato concessório de Drawback");
        // The drawback number is checked only when it is filled.
        if (!adi.nDraw.trimmed().isEmpty() && !dfe::ValidarDrawback(adi.nDraw))
            alertaInvalido("I29a", "nDraw", "Número do ato concessório de Drawback");
        grupo(QStringLiteral("/adi"));
    }
    limite(di.adi.Count(), 100, "I25", "adi", "Adições");
    grupo(QStringLiteral("/DI"));
}

void TNFeW::GerarDetProdDetExport(const TdetExportCollectionItem &e)
{
    grupo(QStringLiteral("detExport"), "I50");
    // nDraw is optional and checked only when it is filled, just as in the adi groups.
    campo(tcStr, "I51", "nDraw", 9, 11, 0, e.nDraw, "Número do ato concessório de Drawback");
    if (!e.nDraw.trimmed().isEmpty() && !dfe::ValidarDrawback(e.nDraw))
        alertaInvalido("I51", "nDraw", "Número do ato concessório de Drawback");
    // exportInd appears when either nRE or chNFe is set. Both are then written as required and
    // both are validated, so filling only one still runs the check on the other.
    if (!e.nRE.isEmpty() || !e.chNFe.isEmpty()) {
        grupo(QStringLiteral("exportInd"), "I52");
        campo(tcStr, "I53", "nRE", 0, 12, 1, e.nRE, "Número do Registro de Exportação");
        if (!dfe::ValidarRE(e.nRE))
            alertaInvalido("I53", "nRE", "Número do Registro de Exportação");
        // The key is written as digits only, while ValidarChave receives the stored text.
        campo(tcEsp, "I54", "chNFe", 44, 44, 1, dfe::SomenteDigitos(e.chNFe),
              "Chave de Acesso da NF-e recebida para exportação");
        if (!dfe::ValidarChave(e.chNFe))
            alertaInvalido("I54", "chNFe", "Chave de Acesso da NF-e recebida para exportação");
        campo(tcDe4, "I55", "qExport", 0, 15, 1, e.qExport, "Quantidade do item realmente exportado");
        grupo(QStringLiteral("/exportInd"));
    }
    grupo(QStringLiteral("/detExport"));
}

void TNFeW::GerarDetProdRastro(const TRastroCollectionItem &r)
{
    // The lot number, quantity, manufacturing date and expiry date are required; the aggregation
    // code is optional.
    grupo(QStringLiteral("rastro"), "I80");
    campo(tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do produto");
    campo(tcDe3, "I82", "qLote", 0, 11, 1, r.qLote, "Quantidade de produto no Lote");
    campo(tcDat, "I83", "dFab", 10, 10, 1, r.dFab, "Data de fabricação/produção");
    campo(tcDat, "I84", "dVal", 10, 10, 1, r.dVal, "Data de validade");
    campo(tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
    grupo(QStringLiteral("/rastro"));
}

void TNFeW::GerarDetProdVeicProd(const TveicProd &v)
{
    // Every vehicle element is written as required, in fixed order, straight from the stored
    // values. Only tpOP and condVeic go through their text conversions.
    grupo(QStringLiteral("veicProd"), "J01");
    campo(tcStr, "J02", "tpOp", 1, 1, 1, tpOPToStr(v.tpOP), "Tipo da Operação");
    campo(tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Chassi do veículo");
    campo(tcStr, "J04", "cCor", 4, 4, 1, v.cCor, "Cor");
    campo(tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
    campo(tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor (CV)");
    campo(tcStr, "J07", "cilin", 4, 4, 1, v.Cilin, "Cilindradas");
    campo(tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido");
    campo(tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto");
    campo(tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Serial (série)");
    campo(tcStr, "J11", "tpComb", 2, 2, 1, v.tpComb, "Tipo de combustível");
    campo(tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
    campo(tcStr, "J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    campo(tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre eixos");
    campo(tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano Modelo de Fabricação");
    campo(tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
    campo(tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
    campo(tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
    campo(tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de Veículo");
    campo(tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
    campo(tcStr, "J22", "condVeic", 0, 1, 1, condVeicToStr(v.condVeic), "Condição do Veículo");
    campo(tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Código Marca Modelo");
    campo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor");
    campo(tcInt, "J25", "lota", 1, 3, 1, v.lota, "Capacidade máxima de lotação");
    campo(tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
    grupo(QStringLiteral("/veicProd"));
}

void TNFeW::GerarDetProdMed(const TmedCollectionItem &m)
{
    grupo(QStringLiteral("med"), "K01");
    // From 4.00 on, med carries the ANVISA code and the exemption reason; earlier versions carry
    // lot data instead. vPMC is written in both cases.
    if (versaoMinima(4.00)) {
        campo(tcStr, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA, "Código de Produto da ANVISA");
        // A six-character code is accepted only as "ISENTO" in any letter case: "isento" passes,
        // while "123456" raises an alert. Codes of any other length are not checked here.
        if (m.cProdANVISA.size() == 6 && m.cProdANVISA.toUpper() != QLatin1String("ISENTO"))
            alerta("K01a", "cProdANVISA", U("Valor inválido."), "Código de Produto da ANVISA");
        campo(tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao, "Motivo da isenção da ANVISA");
    } else {
        campo(tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento");
        campo(tcDe3, "K03", "qLote", 0, 11, 1, m.qLote, "Quantidade de produtos no lote");
        campo(tcDat, "K04", "dFab", 10, 10, 1, m.dFab, "Data de Fabricação");
        campo(tcDat, "K05", "dVal", 10, 10, 1, m.dVal, "Data de Validade");
    }
    campo(tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor");
    grupo(QStringLiteral("/med"));
}

void TNFeW::GerarDetProdArma(const TarmaCollectionItem &a)
{
    grupo(QStringLiteral("arma"), "L01");
    campo(tcStr, "L02", "tpArma", 1, 1, 1, tpArmaToStr(a.tpArma), "Indicador do tipo de arma de fogo");
    campo(tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série da arma");
    campo(tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Número de série do cano");
    campo(tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa da arma");
    grupo(QStringLiteral("/arma"));
}

void TNFeW::GerarDetProdComb(const TComb &c)
{
    grupo(QStringLiteral("comb"), "L101");
    // The ANP product code is required, and its value also decides the LPG percentage block below.
    campo(tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código de produto da ANP");
    if (versaoMinima(4.00)) {
        campo(tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
        if (c.cProdANP == 210203001) {
            // Percentages of liquefied petroleum gas: exactly 100 is written with two decimals.
            const Currency cem = Currency::fromInt(100);
            // The lambda picks the format. Exactly 100 is written through tcDe2 as optional, and
            // any other value through tcDe4 as required. For example, pGLP 100 and pGNn 0 write
            // the first with tcDe2 and the second with tcDe4.
            const auto percentual = [&](const char *id, const char *tag, Currency v, const char *dsc) {
                if (v == cem)
                    campo(tcDe2, id, tag, 1, 7, 0, v, dsc);
                else
                    campo(tcDe4, id, tag, 1, 7, 1, v, dsc);
            };
            percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo");
            percentual("LA03b", "pGNn", c.pGNn, "Percentual de Gás Natural Nacional");
            percentual("LA03c", "pGNi", c.pGNi, "Percentual de Gás Natural Importado");
            campo(tcDe2, "LA03d", "vPart", 1, 15, 1, c.vPart, "Valor de partida");
        }
    } else {
        // Before 4.00, only the optional pMixGN percentage is written here.
        campo(tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de gás natural para o produto GLP");
    }
    // CODIF is written only when its text is not empty, and qTemp only when it is non-zero; both
    // are required once written.
    if (!c.CODIF.isEmpty())
        campo(tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF, "Código de autorização / registro do CODIF");
    if (!c.qTemp.isZero())
        campo(tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp, "Quantidade de combustível faturada à temperatura ambiente");
    // The consumption UF is always required and validated.
    campo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
    if (!dfe::ValidarUF(c.UFcons))
        alertaInvalido("L120", "UFCons", "Sigla da UF de consumo");
    const Currency zero;
    // CIDE appears when any of its three values is positive. All three are then required,
    // including any that is zero.
    if (c.CIDE.qBCProd > zero || c.CIDE.vAliqProd > zero || c.CIDE.vCIDE > zero) {
        grupo(QStringLiteral("CIDE"), "L105");
        campo(tcDe4, "L106", "qBCProd", 1, 16, 1, c.CIDE.qBCProd, "BC da CIDE");
        campo(tcDe4, "L107", "vAliqProd", 1, 15, 1, c.CIDE.vAliqProd, "Valor da alíquota da CIDE");
        campo(tcDe2, "L108", "vCIDE", 1, 15, 1, c.CIDE.vCIDE, "Valor da CIDE");
        grupo(QStringLiteral("/CIDE"));
    }
    // The encerrante group depends on a positive nBico. The pump number is optional; the tank
    // number and both meter readings are required.
    if (c.encerrante.nBico > 0) {
        grupo(QStringLiteral("encerrante"), "LA11");
        campo(tcInt, "LA12", "nBico", 1, 3, 1, c.encerrante.nBico, "Número de identificação do bico");
        campo(tcInt, "LA13", "nBomba", 1, 3, 0, c.encerrante.nBomba, "Número de identificação da bomba");
        campo(tcInt, "LA14", "nTanque", 1, 3, 1, c.encerrante.nTanque, "Número de identificação do tanque");
        campo(tcDe3, "LA15", "vEncIni", 1, 15, 1, c.encerrante.vEncIni,
              "Valor do Encerrante no início do abastecimento");
        campo(tcDe3, "LA16", "vEncFin", 1, 15, 1, c.encerrante.vEncFin,
              "Valor do Encerrante no final do abastecimento");
        grupo(QStringLiteral("/encerrante"));
    }
    grupo(QStringLiteral("/comb"));
}

// ---- totals -------------------------------------------------------------------------------------

void TNFeW::GerarTotal()
{
    const TICMSTot &t = NFe->Total.ICMSTot;
    const bool v310 = versaoMinima(3.10), v4 = versaoMinima(4.00);
    // All totals share tcDe2 with lengths 1 to 15; only the occurrence value differs from call to
    // call.
    const auto valor = [&](const char *id, const char *tag, Currency v, int oc, const char *dsc) {
        campo(tcDe2, id, tag, 1, 15, oc, v, dsc);
    };
    // ICMSTot is always written. Elements added by 3.10 and 4.00 sit between older ones, so each
    // version check must stay at its position for the element order to hold.
    grupo(QStringLiteral("total"), "W01");
    grupo(QStringLiteral("ICMSTot"), "W02");
    valor("W03", "vBC", t.vBC, 1, "Base de Cálculo do ICMS");
    valor("W04", "vICMS", t.vICMS, 1, "Valor Total do ICMS");
    if (v310) {
        valor("W04a", "vICMSDeson", t.vICMSDeson, 1, "Valor Total do ICMS desonerado");
        // The three sharing totals are optional, while vICMSDeson, written from 3.10 on, is
        // required.
        valor("W04c", "vFCPUFDest", t.vFCPUFDest, 0, "Valor total do ICMS relativo ao FCP da UF de destino");
        valor("W04e", "vICMSUFDest", t.vICMSUFDest, 0, "Valor total do ICMS de partilha para a UF do destinatário");
        valor("W04g", "vICMSUFRemet", t.vICMSUFRemet, 0, "Valor total do ICMS de partilha para a UF do remetente");
    }
    if (v4)
        valor("W04h", "vFCP", t.vFCP, 1, "Valor Total do FCP (Fundo de Combate à Pobreza)");
    valor("W05", "vBCST", t.vBCST, 1, "Base de Cálculo do ICMS ST");
    valor("W06", "vST", t.vST, 1, "Valor Total do ICMS ST");
    if (v4) {
        valor("W06a", "vFCPST", t.vFCPST, 1, "Valor Total do FCP retido por substituição tributária");
        valor("W06b", "vFCPSTRet", t.vFCPSTRet, 1,
              "Valor Total do FCP retido anteriormente por substituição tributária");
    }
    valor("W07", "vProd", t.vProd, 1, "Valor Total dos produtos e serviços");
    valor("W08", "vFrete", t.vFrete, 1, "Valor Total do Frete");
    valor("W09", "vSeg", t.vSeg, 1, "Valor Total do Seguro");
    valor("W10", "vDesc", t.vDesc, 1, "Valor Total do Desconto");
    valor("W11", "vII", t.vII, 1, "Valor Total do II");
    valor("W12", "vIPI", t.vIPI, 1, "Valor Total do IPI");
    if (v4)
        valor("W12a", "vIPIDevol", t.vIPIDevol, 1, "Valor Total do IPI devolvido");
    valor("W13", "vPIS", t.vPIS, 1, "Valor do PIS");
    valor("W14", "vCOFINS", t.vCOFINS, 1, "Valor da COFINS");
    valor("W15", "vOutro", t.vOutro, 1, "Outras Despesas acessórias");
    valor("W16", "vNF", t.vNF, 1, "Valor Total da NF-e");
    valor("W16a", "vTotTrib", t.vTotTrib, 0, "Valor aproximado total de tributos federais, estaduais e municipais");
    grupo(QStringLiteral("/ICMSTot"));

    const TISSQNtot &s = NFe->Total.ISSQNtot;
    const Currency zero;
    // ISSQNtot appears only when one of its first five values is positive; the fields added in
    // 3.10 never bring the group in on their own. Once the group is written, dCompet is required.
    if (s.vServ > zero || s.vBC > zero || s.vISS > zero || s.vPIS > zero || s.vCOFINS > zero) {
        grupo(QStringLiteral("ISSQNtot"), "W17");
        valor("W18", "vServ", s.vServ, 0, "Valor total dos Serviços sob não-incidência ou não tributados pelo ICMS");
        valor("W19", "vBC", s.vBC, 0, "Valor total Base de Cálculo do ISS");
        valor("W20", "vISS", s.vISS, 0, "Valor total do ISS");
        valor("W21", "vPIS", s.vPIS, 0, "Valor total do PIS sobre serviços");
        valor("W22", "vCOFINS", s.vCOFINS, 0, "Valor total da COFINS sobre serviços");
        if (v310) {
            campo(tcDat, "W22a", "dCompet", 10, 10, 1, s.dCompet, "Data da prestação do serviço");
            valor("W22b", "vDeducao", s.vDeducao, 0, "Valor total dedução para redução da Base de Cálculo");
            valor("W22c", "vOutro", s.vOutro, 0, "Valor total outras retenções");
            valor("W22d", "vDescIncond", s.vDescIncond, 0, "Valor total desconto incondicionado");
            valor("W22e", "vDescCond", s.vDescCond, 0, "Valor total desconto condicionado");
            valor("W22f", "vISSRet", s.vISSRet, 0, "Valor total retenção ISS");
            // cRegTrib is left out when its value is RTISSNenhum.
            if (s.cRegTrib != RTISSNenhum)
                campo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToStr(s.cRegTrib),
                      "Código do Regime Especial de Tributação");
        }
        grupo(QStringLiteral("/ISSQNtot"));
    }

    const TretTrib &r = NFe->Total.retTrib;
    // retTrib appears when any of its seven values is positive, and all seven are then written as
    // optional.
    if (r.vRetPIS > zero || r.vRetCOFINS > zero || r.vRetCSLL > zero || r.vBCIRRF > zero || r.vIRRF > zero ||
        r.vBCRetPrev > zero || r.vRetPrev > zero) {
        grupo(QStringLiteral("retTrib"), "W23");
        valor("W24", "vRetPIS", r.vRetPIS, 0, "Valor Retido de PIS");
        valor("W25", "vRetCOFINS", r.vRetCOFINS, 0, "Valor Retido de COFINS");
        valor("W26", "vRetCSLL", r.vRetCSLL, 0, "Valor Retido de CSLL");
        valor("W27", "vBCIRRF", r.vBCIRRF, 0, "Base de Cálculo do IRRF");
        valor("W28", "vIRRF", r.vIRRF, 0, "Valor Retido do IRRF");
        valor("W29", "vBCRetPrev", r.vBCRetPrev, 0, "Base de Cálculo da Retenção da Previdência Social");
        valor("W30", "vRetPrev", r.vRetPrev, 0, "Valor da Retenção da Previdência Social");
        grupo(QStringLiteral("/retTrib"));
    }
    grupo(QStringLiteral("/total"));
}

// ---- transport, billing, payment ----------------------------------------------------------------

void TNFeW::GerarTransp()
{
    const TTransp &t = NFe->Transp;
    const Currency zero;
    grupo(QStringLiteral("transp"), "X01");
    // The freight mode is the only element that is always written in transp.
    campo(tcStr, "X02", "modFrete", 1, 1, 1, modFreteToStr(t.modFrete), "Modalidade do frete");

    const TTransporta &tr = t.Transporta;
    // transporta appears when any of its six text fields is non-blank. The CNPJ/CPF element inside
    // it is written only when that document is given.
    if (!tr.CNPJCPF.trimmed().isEmpty() || !tr.xNome.trimmed().isEmpty() || !tr.IE.trimmed().isEmpty() ||
        !tr.xEnder.trimmed().isEmpty() || !tr.xMun.trimmed().isEmpty() || !tr.UF.trimmed().isEmpty()) {
        grupo(QStringLiteral("transporta"), "X03");
        if (!tr.CNPJCPF.trimmed().isEmpty())
            cnpjcpf("X04", "X05", tr.CNPJCPF, true, true);
        campo(tcStr, "X06", "xNome", 1, 60, 0, tr.xNome, "Razão Social ou nome");
        // Goes through ie(), so "ISENTO" is kept and any other IE is reduced to digits. It is
        // optional, with a minimum of 2 characters.
        ie("X07", "IE", 2, 14, 0, tr.IE, "Inscrição Estadual do Transportador");
        campo(tcStr, "X08", "xEnder", 1, 60, 0, tr.xEnder, "Endereço Completo");
        campo(tcStr, "X09", "xMun", 1, 60, 0, tr.xMun, "Nome do município");
        // The UF is written and validated only when it is filled.
        if (!tr.UF.trimmed().isEmpty()) {
            campo(tcStr, "X10", "UF", 1, 2, 0, tr.UF, "Sigla da UF");
            if (!dfe::ValidarUF(tr.UF))
                alertaInvalido("X10", "UF", "Sigla da UF");
        }
        grupo(QStringLiteral("/transporta"));
    }

    const TretTransp &rt = t.retTransp;
    // retTransp appears when any of its values is set, and every element in it is then required.
    if (rt.vServ > zero || rt.vBCRet > zero || rt.pICMSRet > zero || rt.vICMSRet > zero || !rt.CFOP.isEmpty() ||
        rt.cMunFG > 0) {
        grupo(QStringLiteral("retTransp"), "X11");
        campo(tcDe2, "X12", "vServ", 1, 15, 1, rt.vServ, "Valor do Serviço");
        campo(tcDe2, "X13", "vBCRet", 1, 15, 1, rt.vBCRet, "BC da Retenção do ICMS");
        campo(tcDe2, "X14", "pICMSRet", 1, 5, 1, rt.pICMSRet, "Alíquota da Retenção");
        campo(tcDe2, "X15", "vICMSRet", 1, 15, 1, rt.vICMSRet, "Valor do ICMS Retido");
        // The CFOP keeps only its digits, as in the item group.
        campo(tcEsp, "X16", "CFOP", 4, 4, 1, dfe::SomenteDigitos(rt.CFOP), "CFOP");
        campo(tcStr, "X17", "cMunFG", 7, 7, 1, rt.cMunFG,
              "Código do município de ocorrência do fato gerador do ICMS do transporte");
        if (!dfe::ValidarCodigoMunicipio(rt.cMunFG))
            alertaInvalido("X17", "cMunFG", "Código do município de ocorrência do fato gerador do ICMS do transporte");
        grupo(QStringLiteral("/retTransp"));
    }

    const TveicTransp &v = t.veicTransp;
    // veicTransp appears when a plate, UF or RNTC is given. The plate and UF are then required,
    // and the UF is validated.
    if (!v.placa.isEmpty() || !v.UF.isEmpty() || !v.RNTC.isEmpty()) {
        grupo(QStringLiteral("veicTransp"), "X18");
        campo(tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo");
        campo(tcStr, "X20", "UF", 2, 2, 1, v.UF, "Sigla da UF");
        if (!dfe::ValidarUF(v.UF))
            alertaInvalido("X20", "UF", "Sigla da UF");
        campo(tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
        grupo(QStringLiteral("/veicTransp"));
    }

    // Here the limit of 5 trailers is checked before the loop. As elsewhere, it only warns, and
    // all trailers are written.
    limite(t.Reboque.Count(), 5, "X22", "reboque", "Dados do reboque/Dolly");
    for (const TreboqueCollectionItem &r : t.Reboque) {
        grupo(QStringLiteral("reboque"), "X22");
        campo(tcStr, "X23", "placa", 6, 7, 1, r.placa, "Placa do Veículo");
        campo(tcStr, "X24", "UF", 2, 2, 1, r.UF, "Sigla da UF");
        if (!dfe::ValidarUF(r.UF))
            alertaInvalido("X24", "UF", "Sigla da UF");
        campo(tcStr, "X25", "RNTC", 1, 20, 0, r.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
        grupo(QStringLiteral("/reboque"));
    }
    // The wagon and ferry identifications are optional single elements after the trailers.
    campo(tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
    campo(tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");

    // Volumes have no count check. Each volume writes its seals as nested lacres groups.
    for (const TVolCollectionItem &vol : t.Vol) {
        grupo(QStringLiteral("vol"), "X26");
        campo(tcInt, "X27", "qVol", 1, 15, 1, vol.qVol, "Quantidade de volumes transportados");
        campo(tcStr, "X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados");
        campo(tcStr, "X29", "marca", 1, 60, 0, vol.marca, "Marca dos volumes transportados");
        campo(tcStr, "X30", "nVol", 1, 60, 0, vol.nVol, "Numeração dos volumes transportados");
        campo(tcDe3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)");
        campo(tcDe3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)");
        for (const TLacresCollectionItem &l : vol.Lacres) {
            grupo(QStringLiteral("lacres"), "X33");
            campo(tcStr, "X34", "nLacre", 1, 60, 1, l.nLacre, "Número dos Lacres");
            grupo(QStringLiteral("/lacres"));
        }
        grupo(QStringLiteral("/vol"));
    }
    grupo(QStringLiteral("/transp"));
}

void TNFeW::GerarCobr()
{
    const TCobr &c = NFe->Cobr;
    const Currency zero;
    // A fatura exists when its number is filled or one of its three values is positive.
    const bool temFatura =
        !c.Fat.nFat.trimmed().isEmpty() || c.Fat.vOrig > zero || c.Fat.vDesc > zero || c.Fat.vLiq > zero;
    // No cobr group is written when there is neither a fatura nor a duplicata.
    if (!temFatura && c.Dup.Count() == 0)
        return;
    const bool v4 = versaoMinima(4.00);
    grupo(QStringLiteral("cobr"), "Y01");
    if (temFatura) {
        // The fatura elements become required only when the CamposFatObrigatorios option is set
        // and the version is 4.00 or later; otherwise all four are optional.
        const int oc = (Opcoes.CamposFatObrigatorios && v4) ? 1 : 0;
        grupo(QStringLiteral("fat"), "Y02");
        campo(tcStr, "Y03", "nFat", 1, 60, oc, c.Fat.nFat, "Número da Fatura");
        campo(tcDe2, "Y04", "vOrig", 1, 15, oc, c.Fat.vOrig, "Valor Original da Fatura");
        campo(tcDe2, "Y05", "vDesc", 1, 15, oc, c.Fat.vDesc, "Valor do desconto");
        campo(tcDe2, "Y06", "vLiq", 1, 15, oc, c.Fat.vLiq, "Valor Líquido da Fatura");
        grupo(QStringLiteral("/fat"));
    }
    for (const TDupCollectionItem &d : c.Dup) {
        grupo(QStringLiteral("dup"), "Y07");
        // From 4.00 on, nDup and dVenc are required; vDup always is. More than 120 duplicatas are
        // still written and raise one alert.
        campo(tcStr, "Y08", "nDup", 1, 60, v4 ? 1 : 0, d.nDup, "Número da Duplicata");
        campo(tcDat, "Y09", "dVenc", 10, 10, v4 ? 1 : 0, d.dVenc, "Data de vencimento");
        campo(tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata");
        grupo(QStringLiteral("/dup"));
    }
    limite(c.Dup.Count(), 120, "Y07", "dup", "Grupo Duplicata");
    grupo(QStringLiteral("/cobr"));
}

void TNFeW::GerarPag()
{
    const TpagCollection &pag = NFe->pag;
    // The card group is written only for credit or debit card payments, and only when a card
    // company CNPJ or a tpIntegra other than tiNaoInformado is given.
    const auto cartao = [&](const TpagCollectionItem &p) {
        if (!(p.tPag == fpCartaoCredito || p.tPag == fpCartaoDebito))
            return;
        if (p.CNPJ.trimmed().isEmpty() && p.tpIntegra == tiNaoInformado)
            return;
        grupo(QStringLiteral("card"), "YA04");
        campo(tcStr, "YA04a", "tpIntegra", 1, 1, 1, tpIntegraToStr(p.tpIntegra), "Tipo de Integração para pagamento");
        // The brand and authorization code follow only with a CNPJ. tpIntegra is always written
        // once the group opens.
        if (!p.CNPJ.trimmed().isEmpty()) {
            campo(tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ da Credenciadora de cartão de crédito e/ou débito");
            campo(tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToStr(p.tBand),
                  "Bandeira da operadora de cartão de crédito e/ou débito");
            campo(tcStr, "YA07", "cAut", 1, 20, 0, p.cAut,
                  "Número de autorização da operação cartão de crédito e/ou débito");
        }
        grupo(QStringLiteral("/card"));
    };

    // From 4.00 on, one pag group holds a detPag per payment plus vTroco, so two payments give one
    // pag with two detPag; in 4.00 the group is written even with no payments. Earlier versions
    // write one pag group per payment and no change value.
    if (versaoMinima(4.00)) {
        grupo(QStringLiteral("pag"), "YA01");
        for (const TpagCollectionItem &p : pag) {
            grupo(QStringLiteral("detPag"), "YA01a");
            // The per-payment indicator is optional and written only in the 4.00 layout.
            campo(tcStr, "YA01b", "indPag", 1, 1, 0, IndpagToStr(p.indPag), "Indicador da Forma de Pagamento");
            campo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), "Forma de Pagamento");
            campo(tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
            cartao(p);
            grupo(QStringLiteral("/detPag"));
        }
        limite(pag.Count(), 100, "YA01", "pag", "Grupo de Formas de Pagamento");
        campo(tcDe2, "YA09", "vTroco", 1, 15, 0, pag.vTroco, "Valor do troco");
        grupo(QStringLiteral("/pag"));
    } else {
        for (const TpagCollectionItem &p : pag) {
            grupo(QStringLiteral("pag"), "YA01");
            campo(tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), "Forma de Pagamento");
            campo(tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
            cartao(p);
            grupo(QStringLiteral("/pag"));
        }
        limite(pag.Count(), 100, "YA01", "pag", "Grupo de Formas de Pagamento");
    }
}

// Intermediary of the sale (marketplace): written only when the document names one.
void TNFeW::GerarInfIntermed()
{
    const TinfIntermed &i = NFe->infIntermed;
    if (!versaoMinima(4.00) || i.CNPJ.trimmed().isEmpty())
        return;
    grupo(QStringLiteral("infIntermed"), "YB01");
    // The intermediary's CNPJ keeps only its digits, and its registered id is required alongside
    // it.
    campo(tcStr, "YB02", "CNPJ", 14, 14, 1, dfe::SomenteDigitos(i.CNPJ), "CNPJ do Intermediador da Transação");
    campo(tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran, "Identificador cadastrado no intermediador");
    grupo(QStringLiteral("/infIntermed"));
}

// ---- additional groups --------------------------------------------------------------------------

void TNFeW::GerarInfAdic()
{
    const TInfAdic &a = NFe->InfAdic;
    // Returns without writing a group when both texts are blank and all three lists are empty.
    if (a.infAdFisco.trimmed().isEmpty() && a.infCpl.trimmed().isEmpty() && a.obsCont.Count() == 0 &&
        a.obsFisco.Count() == 0 && a.procRef.Count() == 0)
        return;
    grupo(QStringLiteral("infAdic"), "Z01");
    campo(tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco, "Informações Adicionais de Interesse do Fisco");
    campo(tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl, "Informações Complementares de interesse do Contribuinte");

    // A generic lambda, so the same code serves both the obsCont and obsFisco lists. It checks the
    // limit of 10 first, then writes each entry with xCampo as an attribute of the opening tag and
    // xTexto as its only element.
    const auto observacoes = [&](const auto &lista, const char *nome, const char *idGrupo, const char *idCampo,
                                 const char *idTexto) {
        limite(lista.Count(), 10, idGrupo, nome, "Observações");
        for (const TobsItem &o : lista) {
            // An xCampo longer than 20 characters, or a blank one, raises an alert, but the entry
            // is still written with that attribute.
            if (o.xCampo.size() > 20)
                alerta(idCampo, "xCampo", U("Tamanho maior que o máximo permitido"), "Identificação do campo");
            if (o.xCampo.trimmed().isEmpty())
                alerta(idCampo, "xCampo", U(MSG_NENHUM_VALOR), "Identificação do campo");
            // The attribute is built by TGerador::Atributo and placed in the opening tag text, so
            // the generator is called directly.
            Gerador.wGrupo(QString::fromLatin1(nome) + QLatin1Char(' ') +
                               TGerador::Atributo(QStringLiteral("xCampo"), o.xCampo),
                           QString::fromLatin1(idGrupo));
            campo(tcStr, idTexto, "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do campo");
            Gerador.wGrupo(QLatin1Char('/') + QString::fromLatin1(nome));
        }
    };
    observacoes(a.obsCont, "obsCont", "Z04", "Z05", "Z06");
    observacoes(a.obsFisco, "obsFisco", "Z07", "Z08", "Z09");

    // procRef has no count check. nProc and indProc are both required.
    for (const TprocRefCollectionItem &p : a.procRef) {
        grupo(QStringLiteral("procRef"), "Z10");
        campo(tcStr, "Z11", "nProc", 1, 60, 1, p.nProc, "Identificador do processo ou ato concessório");
        campo(tcStr, "Z12", "indProc", 1, 1, 1, indProcToStr(p.indProc), "Indicador da origem do processo");
        grupo(QStringLiteral("/procRef"));
    }
    grupo(QStringLiteral("/infAdic"));
}

void TNFeW::GerarExporta()
{
    const TExporta &e = NFe->exporta;
    // exporta is written only from 3.10 on, and only when the boarding UF is filled.
    if (!versaoMinima(3.10) || e.UFSaidaPais.trimmed().isEmpty())
        return;
    grupo(QStringLiteral("exporta"), "ZA01");
    campo(tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais,
          "Sigla da UF de Embarque ou de transposição de fronteira");
    if (!dfe::ValidarUF(e.UFSaidaPais))
        alertaInvalido("ZA02", "UFSaidaPais", "Sigla da UF de Embarque ou de transposição de fronteira");
    campo(tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta,
          "Descrição do Local de Embarque ou de transposição de fronteira");
    campo(tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Descrição do local de despacho");
    grupo(QStringLiteral("/exporta"));
}

void TNFeW::GerarCompra()
{
    const TCompra &c = NFe->compra;
    // The three texts are joined before the blank test, so any one non-blank value brings in the
    // group; all three are optional inside it.
    if ((c.xNEmp + c.xPed + c.xCont).trimmed().isEmpty())
        return;
    grupo(QStringLiteral("compra"), "ZB01");
    campo(tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
    campo(tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
    campo(tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
    grupo(QStringLiteral("/compra"));
}

void TNFeW::GerarCana()
{
    const TCana &c = NFe->cana;
    // The cana group is left out when safra and ref are blank and both lists are empty.
    if (c.safra.trimmed().isEmpty() && c.ref.trimmed().isEmpty() && c.fordia.Count() == 0 && c.deduc.Count() == 0)
        return;
    grupo(QStringLiteral("cana"), "ZC01");
    campo(tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
    campo(tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
    // 32 or more daily entries raise the alert with maximum 31, the same rule limite applies, and
    // all entries are still written.
    if (c.fordia.Count() >= 32)
        alerta("ZC04", "forDia", limiteMensagem(31), "Grupo Fornecimento diário de cana");
    for (const TForDiaCollectionItem &f : c.fordia) {
        // Each day is written as an attribute of its forDia tag, with the quantity as its only
        // element.
        Gerador.wGrupo(QStringLiteral("forDia dia=\"") + QString::number(f.dia) + QLatin1Char('"'),
                       QStringLiteral("ZC04"));
        campo(tcDe10, "ZC06", "qtde", 11, 21, 1, f.qtde, "Quantidade");
        grupo(QStringLiteral("/forDia"));
    }
    campo(tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
    campo(tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
    campo(tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
    // The limit of 10 deductions is checked before the loop and only warns.
    limite(c.deduc.Count(), 10, "ZC10", "deduc", "Grupo Deduções – Taxas e Contribuições");
    for (const TDeducCollectionItem &d : c.deduc) {
        grupo(QStringLiteral("deduc"), "ZC10");
        campo(tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução");
        campo(tcDe2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução");
        grupo(QStringLiteral("/deduc"));
    }
    campo(tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
    campo(tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
    campo(tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
    grupo(QStringLiteral("/cana"));
}

void TNFeW::GerarInfRespTec()
{
    const TinfRespTec &r = NFe->infRespTec;
    // Without a CNPJ, no infRespTec group is written.
    if (r.CNPJ.trimmed().isEmpty())
        return;
    grupo(QStringLiteral("infRespTec"), "#081");
    // The CNPJ goes through wCampoCNPJ with the id "#82" and the country code 1058.
    Gerador.wCampoCNPJ(QStringLiteral("#82"), r.CNPJ, true, 1058);
    campo(tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada");
    campo(tcStr, "#084", "email", 6, 60, 1, r.email, "E-mail da pessoa jurídica a ser contatada");
    campo(tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone da pessoa jurídica/física a ser contatada");
    // The CSRT pair is written only when both the id and the token are set.
    if (IdCSRT != 0 && !CSRT.trimmed().isEmpty()) {
        // SHA-1 of the token followed by the access key, in Base64 (28 characters).
        const QByteArray hash = QCryptographicHash::hash((CSRT + ChaveNFe).toUtf8(), QCryptographicHash::Sha1);
        // ChaveNFe is set by GerarXml before GerarInfNFe runs, so the hash covers this run's key.
        // A SHA-1 digest is 20 bytes, which Base64 turns into 28 characters, matching hashCSRT's
        // fixed length.
        campo(tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT, "Identificador do CSRT");
        campo(tcStr, "#087", "hashCSRT", 28, 28, 1, QString::fromLatin1(hash.toBase64()), "Hash do CSRT");
    }
    grupo(QStringLiteral("/infRespTec"));
}

// ---- after infNFe -------------------------------------------------------------------------------

void TNFeW::GerarInfNFeSupl()
{
    const QString codigo = NFe->infNFeSupl.qrCode.trimmed();
    // A CDATA section cannot hold its own terminator; such a code is written as escaped text.
    const QString qr =
        codigo.contains(QLatin1String("]]>")) ? codigo : QStringLiteral("<![CDATA[") + codigo + QStringLiteral("]]>");
    grupo(QStringLiteral("infNFeSupl"), "ZX01");
    // The 100 to 600 limits apply to the wrapped text, including the 12 characters of the CDATA
    // markers; a 95-character code becomes 107 and passes the minimum. parse is false for both
    // fields.
    campo(tcStr, "ZX02", "qrCode", 100, 600, 1, qr, "Texto com o QR-Code impresso no DANFE NFC-e", false);
    // urlChave is written only from 4.00 on, as stored.
    if (versaoMinima(4.00))
        campo(tcStr, "ZX03", "urlChave", 21, 85, 1, NFe->infNFeSupl.urlChave,
              "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
    grupo(QStringLiteral("/infNFeSupl"));
}

void TNFeW::GerarAssinatura()
{
    // The signature is taken by reference because URI is set on the document itself.
    TSignature &s = NFe->signature;
    // Filled means all three values are present, and empty means all three are absent. A partly
    // filled signature is neither, so both conditional modes skip it.
    const bool preenchida = !s.DigestValue.isEmpty() && !s.SignatureValue.isEmpty() && !s.X509Certificate.isEmpty();
    const bool vazia = s.DigestValue.isEmpty() && s.SignatureValue.isEmpty() && s.X509Certificate.isEmpty();
    bool gerar = false;
    // taSempre writes the block even with blank values, while taNunca never writes it.
    switch (Opcoes.GerarTagAssinatura) {
    case taSempre:
        gerar = true;
        break;
    case taNunca:
        gerar = false;
        break;
    case taSomenteSeAssinada:
        gerar = preenchida;
        break;
    case taSomenteParaNaoAssinada:
        gerar = vazia;
        break;
    }
    if (!gerar)
        return;
    // The URI is "#NFe" plus the digits of the Id. With an Id of "NFe" followed by the numeric
    // key, this equals "#" plus the Id.
    s.URI = QStringLiteral("#NFe") + dfe::SomenteDigitos(NFe->infNFe.ID);
    // GerarXMLAssinatura's text is appended as raw text, after infNFeSupl and before the closing
    // NFe tag.
    Gerador.wTexto(GerarXMLAssinatura(s));
}

void TNFeW::GerarProtNFe()
{
    const TProcNFe &p = NFe->procNFe;
    // The offset SEFAZ wrote (kept by the reader and the answer readers), else the state's zone.
    const QString fuso = p.fusoRecbto.isEmpty()
                             ? dfe::FusoNaDataHora(dfe::FusoOficialDaUF(dfe::UFparaCodigo(NFe->Ide.cUF)), p.dhRecbto)
                             : p.fusoRecbto;
    // From 3.10 on, the offset follows the date and time; earlier versions write only the date and
    // time.
    const QString dhRecbto = versaoMinima(3.10) ? DateTimeTodh(p.dhRecbto) + fuso : DateTimeTodh(p.dhRecbto);
    // Each value is escaped by EscaparXML; the tag names are fixed literals.
    const auto e = [](const QString &tag, const QString &valor) {
        return QLatin1Char('<') + tag + QLatin1Char('>') + EscaparXML(valor) + QStringLiteral("</") + tag +
               QLatin1Char('>');
    };
    // Versao was set by GerarXml. The whole protNFe is built as one string and appended raw, so no
    // length checks or alerts apply to it.
    QString xml = QStringLiteral("<protNFe versao=\"") + Versao + QStringLiteral("\"><infProt>");
    xml += e(QStringLiteral("tpAmb"), TpAmbToStr(p.tpAmb));
    xml += e(QStringLiteral("verAplic"), p.verAplic);
    xml += e(QStringLiteral("chNFe"), p.chNFe);
    xml += e(QStringLiteral("dhRecbto"), dhRecbto);
    xml += e(QStringLiteral("nProt"), p.nProt);
    xml += e(QStringLiteral("digVal"), p.digVal);
    xml += e(QStringLiteral("cStat"), QString::number(p.cStat));
    xml += e(QStringLiteral("xMotivo"), p.xMotivo);
    // cMsg and xMsg are written as a pair when either one is set, so a non-empty xMsg brings in
    // cMsg even when it is 0.
    if (p.cMsg > 0 || !p.xMsg.isEmpty()) {
        xml += e(QStringLiteral("cMsg"), QString::number(p.cMsg));
        xml += e(QStringLiteral("xMsg"), p.xMsg);
    }
    xml += QStringLiteral("</infProt></protNFe>");
    Gerador.wTexto(xml);
}

// ---- signature, nfeProc, contingency key --------------------------------------------------------

QString GerarXMLAssinatura(const TSignature &s)
{
    // Uses a separate generator, so the caller's Gerador text and alerts are untouched. Only the
    // text is returned, and any alert g records is dropped.
    TGerador g;
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    const auto algoritmo = [](const char *uri) {
        return TGerador::Atributo(QStringLiteral("Algorithm"), QString::fromLatin1(uri));
    };
    // The canonicalization URI serves both as CanonicalizationMethod and as the second Transform.
    const QString c14n = algoritmo("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    g.wGrupo(QStringLiteral("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\""), QStringLiteral("XS01"));
    g.wGrupo(QStringLiteral("SignedInfo"), QStringLiteral("XS02"));
    // Elements with an empty value carry only the Algorithm attribute, passed as the last
    // argument.
    g.wCampo(tcStr, QStringLiteral("XS03"), QStringLiteral("CanonicalizationMethod"), 0, 0, 1, QString(), {}, false,
             c14n);
    g.wCampo(tcStr, QStringLiteral("XS05"), QStringLiteral("SignatureMethod"), 0, 0, 1, QString(), {}, false,
             algoritmo("http://www.w3.org/2000/09/xmldsig#rsa-sha1"));
    // The Reference URI comes from s.URI, which GerarAssinatura sets before calling this function.
    g.wGrupo(QStringLiteral("Reference ") + TGerador::Atributo(QStringLiteral("URI"), s.URI), QStringLiteral("XS07"));
    g.wGrupo(QStringLiteral("Transforms"), QStringLiteral("XS09"));
    // The transforms are written enveloped-signature first, then canonicalization.
    g.wCampo(tcStr, QStringLiteral("XS10"), QStringLiteral("Transform"), 0, 0, 1, QString(), {}, false,
             algoritmo("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    g.wCampo(tcStr, QStringLiteral("XS10"), QStringLiteral("Transform"), 0, 0, 1, QString(), {}, false, c14n);
    g.wGrupo(QStringLiteral("/Transforms"));
    g.wCampo(tcStr, QStringLiteral("XS13"), QStringLiteral("DigestMethod"), 0, 0, 1, QString(), {}, false,
             algoritmo("http://www.w3.org/2000/09/xmldsig#sha1"));
    // DigestValue, SignatureValue and X509Certificate each accept up to 999 characters and are
    // written as stored.
    g.wCampo(tcStr, QStringLiteral("XS15"), QStringLiteral("DigestValue"), 0, 999, 1, s.DigestValue, {}, false);
    g.wGrupo(QStringLiteral("/Reference"));
    g.wGrupo(QStringLiteral("/SignedInfo"));
    g.wCampo(tcStr, QStringLiteral("XS16"), QStringLiteral("SignatureValue"), 0, 999, 1, s.SignatureValue, {}, false);
    g.wGrupo(QStringLiteral("KeyInfo"), QStringLiteral("XS17"));
    g.wGrupo(QStringLiteral("X509Data"), QStringLiteral("XS18"));
    g.wCampo(tcStr, QStringLiteral("XS19"), QStringLiteral("X509Certificate"), 0, 999, 1, s.X509Certificate, {}, false);
    g.wGrupo(QStringLiteral("/X509Data"));
    g.wGrupo(QStringLiteral("/KeyInfo"));
    g.wGrupo(QStringLiteral("/Signature"));
    return g.ArquivoFormatoXML;
}

// Builds nfeProc from two stored texts, the signed NF-e and its protocol. It returns false with an
// alert when either text is blank or when the NFe element cannot be found.
bool TProcNFeW::GerarXML()
{
    Gerador.ListaDeAlertas.clear();
    Gerador.LimparArquivo();
    const TProcNFe &p = *ProcNFe;
    if (p.XML_NFe.trimmed().isEmpty())
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("NFe"), U(MSG_NENHUM_VALOR),
                        QStringLiteral("XML da NF-e"));
    if (p.XML_prot.trimmed().isEmpty())
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("protNFe"), U(MSG_NENHUM_VALOR),
                        QStringLiteral("XML do protocolo"));
    // Both blank checks run before returning, so both alerts can appear together.
    if (!Gerador.ListaDeAlertas.isEmpty())
        return false;
    // The NF-e text must contain exactly "<NFe xmlns". The search for "</NFe>" starts from there,
    // so a closing tag appearing earlier in the text cannot be picked.
    const int inicio = p.XML_NFe.indexOf(QLatin1String("<NFe xmlns"));
    const int fim = inicio < 0 ? -1 : p.XML_NFe.indexOf(QLatin1String("</NFe>"), inicio);
    if (inicio < 0 || fim < 0) {
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("NFe"), U(MSG_CONTEUDO_INVALIDO),
                        QStringLiteral("XML da NF-e"));
        return false;
    }
    // 6 is the length of "</NFe>", so the slice ends with that tag: with inicio 40 and fim 900 it
    // is 866 characters, from index 40 through 905. Anything before the NFe element, such as an
    // XML declaration, is dropped.
    const QString nfe = p.XML_NFe.mid(inicio, fim + 6 - inicio);
    Gerador.wTexto(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The versao attribute comes from p.Versao, and both attributes are built by
    // TGerador::Atributo.
    Gerador.wTexto(QStringLiteral("<nfeProc ") + TGerador::Atributo(QStringLiteral("versao"), p.Versao) +
                   QLatin1Char(' ') + TGerador::Atributo(QStringLiteral("xmlns"), NAME_SPACE_NFE()) + QLatin1Char('>'));
    Gerador.wTexto(nfe);
    // The protocol text is inserted as stored, without any check of its content.
    Gerador.wTexto(p.XML_prot);
    Gerador.wTexto(QStringLiteral("</nfeProc>"));
    return true;
}

QString GerarChaveContingencia(const TNFe &nfe)
{
    // A destination UF of "EX" marks a buyer abroad, which changes the first and third parts of
    // the key.
    const bool exterior = nfe.Dest.EnderDest.UF == QLatin1String("EX");
    // The parts follow in order: a 2-character origin, 1 emission digit, a 14-character document,
    // the value in cents as 14 digits, an ICMS flag, an ST flag, the 2-digit day, and finally the
    // dfe::Modulo11 result.
    QString chave;
    // Abroad gives 99. An outgoing document (tnSaida) takes the first two digits of the
    // destination municipality code; any other takes the emitter's.
    if (exterior)
        chave = QStringLiteral("99");
    else if (nfe.Ide.tpNF == tnSaida)
        chave = QString::number(nfe.Dest.EnderDest.cMun).left(2);
    else
        chave = QString::number(nfe.Emit.EnderEmit.cMun).left(2);
    const int tpEmis = codigoTpEmis(nfe.Ide.tpEmis);
    // Only emission types 2, 5, 6 and 7 keep their digit; any other type writes 0.
    chave += (tpEmis == 2 || tpEmis == 5 || tpEmis == 6 || tpEmis == 7) ? QString::number(tpEmis) : QStringLiteral("0");
    if (exterior) {
        chave += QString(14, QLatin1Char('0'));
    } else {
        // The document is left-padded to 14 characters with zeros, so "12345678901" becomes
        // "00012345678901". Longer text is cut to its first 14 characters, and a buyer abroad gets
        // 14 zeros instead.
        QString doc = nfe.Dest.CNPJCPF.trimmed();
        if (doc.size() < 14)
            doc = QString(14 - doc.size(), QLatin1Char('0')) + doc;
        chave += doc.left(14);
    }
    // vNF in cents, rounded (Currency holds four decimals).
    const qint64 raw = nfe.Total.ICMSTot.vNF.raw();
    // Dropping two of the four decimals rounds half away from zero: raw 1234567 (123.4567) gives
    // (1234567 + 50) / 100 = 12346 cents.
    const qint64 centavos = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    // right(14) keeps only the last 14 digits when zeros returns more than that.
    chave += zeros(centavos, 14).right(14);
    // 1 when the document has ICMS, 2 when its ICMS total is zero; the next line does the same for
    // ST.
    chave += nfe.Total.ICMSTot.vICMS.isZero() ? QLatin1Char('2') : QLatin1Char('1');
    chave += nfe.Total.ICMSTot.vST.isZero() ? QLatin1Char('2') : QLatin1Char('1');
    // The day of the month of the emission date, as two digits.
    chave += dfe::ParaQDateTime(nfe.Ide.dEmi).date().toString(QStringLiteral("dd"));
    // The Modulo11 result over the characters built so far is appended as the last character.
    return chave + QString::number(dfe::Modulo11(chave));
}
