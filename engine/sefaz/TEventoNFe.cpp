/*
 * Writes the envEvento lot of NF-e events through Gerador, names event files, reads back one
 * event, and builds procEventoNFe from a signed event and its answer. GerarXML empties Gerador and
 * writes idLote, then calls gerarEvento for each item. gerarEvento uses gerarAutor and
 * gerarDetEvento, and gerarDetEvento uses gerarEPEC for that event type. Faulty data becomes an
 * alert in Gerador rather than an exception, so GerarXML reports success only when no alert was
 * raised. GerarXMLProcEventoNFe works on libxml2 trees instead: it copies the signed infEvento and
 * Signature node for node, so their canonical form stays as it was when signed.
 */
#include "engine/sefaz/TEventoNFe.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/XmlLibXml2.h"
#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TNFeW.h"
#include "engine/xml/ValidacoesDFe.h"

#include <libxml/tree.h>

#include <functional>

namespace
{

// A wall time with its offset in the zone of a state (a code without a UF counts as DF).
QString DataHoraNaUF(double dataHora, int codigoUF)
{
    // The wall time is followed by the offset that the state's official zone has at that
    // date-time, so a date inside and a date outside daylight saving can get different offsets.
    return DateTimeTodh(dataHora) + dfe::FusoNaDataHora(dfe::FusoOficialDaUF(dfe::UFparaCodigo(codigoUF)), dataHora);
}

// dhEvento with the offset it was read or stamped with; else the offset of that date-time in the zone
// of the state whose code is cOrgao (the emitter's state, from the key, for a national organ).
QString DataHoraDoEvento(const TInfEvento &e)
{
    // When cOrgao maps to no state, the first two digits of the key are used as the emitter's
    // state code. For example, a key starting "35" gives code 35.
    QString uf = dfe::UFparaCodigo(e.cOrgao());
    if (uf.isEmpty())
        uf = dfe::UFparaCodigo(dfe::SomenteDigitos(e.chNFe).left(2).toInt());
    if (e.fusoEvento.isEmpty())
        return DataHoraNaUF(e.dhEvento, dfe::CodigoParaUF(uf));
    return DateTimeTodh(e.dhEvento) + e.fusoEvento;
}

QString U(const char *texto)
{
    return QString::fromUtf8(texto);
}

} // namespace

TEventoNFe::TEventoNFe()
{
    // Event texts are single-line in the layout: line breaks become ";".
    Gerador.Opcoes.QuebraLinha = QStringLiteral(";");
}

// The Id is "ID", then the event type code, then the key's digits, then the sequence number padded
// to two digits (1 gives "01"). With a 6-digit type and a 44-digit key this makes 54 characters.
// The width is only a minimum, so a sequence of 100 gives 55 characters.
QString TEventoNFe::GerarID(const TInfEvento &evento)
{
    return QStringLiteral("ID") + TpEventoToStr(evento.tpEvento) + dfe::SomenteDigitos(evento.chNFe) +
           QStringLiteral("%1").arg(evento.nSeqEvento, 2, 10, QLatin1Char('0'));
}

// The alerts and the file are cleared first, so a repeated call does not carry over an earlier
// result.
bool TEventoNFe::GerarXML()
{
    Gerador.ListaDeAlertas.clear();
    Gerador.LimparArquivo();
    const QString ns = TGerador::Atributo(QStringLiteral("xmlns"), NAME_SPACE_NFE());
    const QString versao = TGerador::Atributo(QStringLiteral("versao"), Versao);

    Gerador.wGrupo(QStringLiteral("envEvento ") + ns + QLatin1Char(' ') + versao, QStringLiteral("HP01"));
    Gerador.wCampo(tcInt, QStringLiteral("HP03"), QStringLiteral("idLote"), 1, 15, 1, idLote,
                   U("Identificador do lote"));
    for (TInfEventoCollectionItem &item : Evento)
        gerarEvento(item);
    Gerador.wGrupo(QStringLiteral("/envEvento"));
    // True only when no field or check raised an alert while writing.
    return Gerador.ListaDeAlertas.isEmpty();
}

void TEventoNFe::gerarEvento(TInfEventoCollectionItem &item)
{
    TInfEvento &e = item.InfEvento;
    // The Id is rebuilt from the current fields on each call, replacing any Id that was read or
    // set before.
    e.Id = GerarID(e);
    // A short Id means the key's digits or the type code came up short, since the padded sequence
    // always gives two characters.
    if (e.Id.size() < 54)
        Gerador.wAlerta(QStringLiteral("HP07"), QStringLiteral("Id"), U("ID de Evento inválido"),
                        U("Identificador do Evento"));

    const QString ns = TGerador::Atributo(QStringLiteral("xmlns"), NAME_SPACE_NFE());
    Gerador.wGrupo(QStringLiteral("evento ") + ns + QLatin1Char(' ') +
                       TGerador::Atributo(QStringLiteral("versao"), Versao),
                   QStringLiteral("HP04"));
    Gerador.wGrupo(QStringLiteral("infEvento ") + TGerador::Atributo(QStringLiteral("Id"), e.Id),
                   QStringLiteral("HP06"));
    Gerador.wCampo(tcInt, QStringLiteral("HP08"), QStringLiteral("cOrgao"), 1, 2, 1, e.cOrgao(),
                   U("Código do órgão de recepção do Evento"));
    Gerador.wCampo(tcStr, QStringLiteral("HP09"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(e.tpAmb),
                   U("Identificação do Ambiente"));
    gerarAutor(e);
    Gerador.wCampo(tcStr, QStringLiteral("HP12"), QStringLiteral("chNFe"), 44, 44, 1, e.chNFe,
                   U("Chave de Acesso da NF-e vinculada ao evento"));
    // The key is written even when it is invalid; the check only adds an alert.
    if (!dfe::ValidarChave(e.chNFe))
        Gerador.wAlerta(QStringLiteral("HP12"), QStringLiteral("chNFe"), U("Chave de NFe inválida"),
                        U("Chave de Acesso da NF-e vinculada ao evento"));
    // The field is fixed at 25 characters: a 19-character date-time such as "2024-01-31T10:00:00"
    // plus a 6-character offset such as "-03:00".
    Gerador.wCampo(tcStr, QStringLiteral("HP13"), QStringLiteral("dhEvento"), 25, 25, 1, DataHoraDoEvento(e),
                   U("Data e hora do evento"));
    Gerador.wCampo(tcStr, QStringLiteral("HP14"), QStringLiteral("tpEvento"), 6, 6, 1, e.TipoEvento(),
                   U("Código do tipo de evento"));
    Gerador.wCampo(tcInt, QStringLiteral("HP15"), QStringLiteral("nSeqEvento"), 1, 2, 1, e.nSeqEvento,
                   U("Seqüencial do evento para o mesmo tipo de evento"));
    Gerador.wCampo(tcStr, QStringLiteral("HP16"), QStringLiteral("verEvento"), 1, 4, 1, Versao,
                   U("Versão do Tipo do Evento"));
    gerarDetEvento(e);
    Gerador.wGrupo(QStringLiteral("/infEvento"));
    // The signature is inserted as raw text after infEvento closes and inside evento, and only
    // when its URI is set.
    if (!item.signature.URI.isEmpty())
        Gerador.wTexto(GerarXMLAssinatura(item.signature));
    Gerador.wGrupo(QStringLiteral("/evento"));
}

void TEventoNFe::gerarAutor(const TInfEvento &e)
{
    // Without a CNPJ, the author is the 14 characters starting at index 6 of the key, taken as
    // they stand (the key is not reduced to digits here).
    QString autor = dfe::SomenteDigitos(e.CNPJ);
    if (autor.isEmpty())
        autor = e.chNFe.mid(6, 14); // the emitter's document inside the key
    if (autor.size() == 14) {
        // Series 910 to 969 are those of emitters identified by a CPF ("000" + CPF in the key).
        bool ok = false;
        // Characters 22 to 24 of the key are the series. For example, series 920 with author
        // "00012345678901" gives the CPF "12345678901". Manifestation events keep all 14 digits.
        const int serie = e.chNFe.mid(22, 3).toInt(&ok);
        if (ok && serie >= 910 && serie <= 969 && !EhManifestacaoDestinatario(e.tpEvento))
            autor = autor.mid(3, 11);
    }
    // Only exactly 11 digits make a CPF. Any other length, including an empty author, is written
    // as a CNPJ and then checked by ValidarCNPJ.
    if (autor.size() == 11) {
        Gerador.wCampo(tcStr, QStringLiteral("HP11"), QStringLiteral("CPF"), 11, 11, 1, autor,
                       U("CPF do autor do Evento"));
        if (!dfe::ValidarCPF(autor))
            Gerador.wAlerta(QStringLiteral("HP11"), QStringLiteral("CPF"), U(MSG_CONTEUDO_INVALIDO),
                            U("CPF do autor do Evento"));
    } else {
        Gerador.wCampo(tcStr, QStringLiteral("HP10"), QStringLiteral("CNPJ"), 14, 14, 1, autor,
                       U("CNPJ do autor do Evento"));
        if (!dfe::ValidarCNPJ(autor))
            Gerador.wAlerta(QStringLiteral("HP10"), QStringLiteral("CNPJ"), U(MSG_CONTEUDO_INVALIDO),
                            U("CNPJ do autor do Evento"));
    }
}

// descEvento is always written; the fields that follow depend on the event type and come in layout
// order.
void TEventoNFe::gerarDetEvento(const TInfEvento &e)
{
    const TDetEvento &d = e.detEvento;
    Gerador.wGrupo(QStringLiteral("detEvento ") + TGerador::Atributo(QStringLiteral("versao"), Versao),
                   QStringLiteral("HP17"));
    Gerador.wCampo(tcStr, QStringLiteral("HP19"), QStringLiteral("descEvento"), 4, 60, 1, e.DescEvento(),
                   U("Descrição do Evento"));
    // nProt and xJust appear in several event types with the same field ids, so they are written
    // by shared lambdas. The order of the calls in each case sets the element order.
    const auto nProt = [&] {
        Gerador.wCampo(tcStr, QStringLiteral("HP20"), QStringLiteral("nProt"), 15, 15, 1, d.nProt,
                       U("Número do Protocolo de Status da NF-e"));
    };
    const auto xJust = [&] {
        Gerador.wCampo(tcStr, QStringLiteral("HP21"), QStringLiteral("xJust"), 15, 255, 1, d.xJust, U("Justificativa"));
    };
    switch (e.tpEvento) {
    case teCCe:
        Gerador.wCampo(tcStr, QStringLiteral("HP20"), QStringLiteral("xCorrecao"), 15, 1000, 1, d.xCorrecao,
                       U("Correção a ser considerada"));
        Gerador.wCampo(tcStr, QStringLiteral("HP20a"), QStringLiteral("xCondUso"), 1, 5000, 1, d.xCondUso(),
                       U("Texto Fixo com as condições de uso da Carta de Correção"));
        break;
    case teCancelamento:
        nProt();
        xJust();
        break;
    case teManifDestOperNaoRealizada:
        xJust();
        break;
    case teEPECNFe:
        gerarEPEC(e);
        break;
    case tePedProrrog1:
    case tePedProrrog2:
        nProt();
        // Each requested item becomes an itemPedido group carrying numItem as an attribute, with
        // its quantity inside.
        for (const TitemPedidoCollectionItem &i : d.itemPedido) {
            Gerador.wGrupo(QStringLiteral("itemPedido ") +
                               TGerador::Atributo(QStringLiteral("numItem"), QString::number(i.numItem)),
                           QStringLiteral("HP22"));
            Gerador.wCampo(tcDe4, QStringLiteral("HP24"), QStringLiteral("qtdeItem"), 1, 15, 1, i.qtdeItem,
                           U("Quantidade do item"));
            Gerador.wGrupo(QStringLiteral("/itemPedido"));
        }
        break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        Gerador.wCampo(tcStr, QStringLiteral("HP20"), QStringLiteral("idPedidoCancelado"), 54, 54, 1,
                       d.idPedidoCancelado, U("Identificador do evento a ser cancelado"));
        nProt();
        break;
    case teCancSubst:
        Gerador.wCampo(tcInt, QStringLiteral("HP20"), QStringLiteral("cOrgaoAutor"), 1, 2, 1, d.cOrgaoAutor,
                       U("Código do órgão autor do Evento"));
        // For a cancellation by substitution the author type is always "1", whatever is set in
        // detEvento.
        Gerador.wCampo(tcStr, QStringLiteral("HP21"), QStringLiteral("tpAutor"), 1, 1, 1, QStringLiteral("1"),
                       U("Tipo do autor"));
        Gerador.wCampo(tcStr, QStringLiteral("HP22"), QStringLiteral("verAplic"), 1, 20, 1, d.verAplic,
                       U("Versão do aplicativo do autor do Evento"));
        nProt();
        xJust();
        Gerador.wCampo(tcStr, QStringLiteral("HP25"), QStringLiteral("chNFeRef"), 44, 44, 1, d.chNFeRef,
                       U("Chave de Acesso da NF-e substituta"));
        // As with chNFe, the substitute key is written anyway and only raises an alert when
        // invalid.
        if (!dfe::ValidarChave(d.chNFeRef))
            Gerador.wAlerta(QStringLiteral("HP25"), QStringLiteral("chNFeRef"), U("Chave de NFe Refenciada inválida"),
                            U("Chave de Acesso da NF-e substituta"));
        break;
    default: // the other manifestation types carry only descEvento
        break;
    }
    Gerador.wGrupo(QStringLiteral("/detEvento"));
}

void TEventoNFe::gerarEPEC(const TInfEvento &e)
{
    const TDetEvento &d = e.detEvento;
    // Characters 20 and 21 of the key hold the model. "65" makes the recipient's UF optional and
    // leaves out the recipient's IE and vST.
    const bool nfce = e.chNFe.mid(20, 2) == QLatin1String("65");
    Gerador.wCampo(tcInt, QStringLiteral("P20"), QStringLiteral("cOrgaoAutor"), 1, 2, 1, d.cOrgaoAutor,
                   U("Código do Órgão do Autor do Evento"));
    Gerador.wCampo(tcStr, QStringLiteral("P21"), QStringLiteral("tpAutor"), 1, 1, 1, TipoAutorToStr(d.tpAutor),
                   U("Tipo do Autor"));
    Gerador.wCampo(tcStr, QStringLiteral("P22"), QStringLiteral("verAplic"), 1, 20, 1, d.verAplic,
                   U("Versão do Aplicativo do Autor do Evento"));
    // The issue date-time takes the offset of the author organ's state (cOrgaoAutor), not the
    // state in the key.
    Gerador.wCampo(tcStr, QStringLiteral("P23"), QStringLiteral("dhEmi"), 1, 50, 1,
                   DataHoraNaUF(d.dhEmi, d.cOrgaoAutor), U("Data e Hora da Emissão"));
    Gerador.wCampo(tcStr, QStringLiteral("P24"), QStringLiteral("tpNF"), 1, 1, 1, tpNFToStr(d.tpNF),
                   U("Tipo de Operação"));
    Gerador.wCampo(tcStr, QStringLiteral("P25"), QStringLiteral("IE"), 2, 14, 1, d.IE, U("IE do Emitente"));
    Gerador.wGrupo(QStringLiteral("dest"), QStringLiteral("P26"));
    Gerador.wCampo(tcStr, QStringLiteral("P27"), QStringLiteral("UF"), 2, 2, nfce ? 0 : 1, d.dest.UF,
                   U("Sigla da UF do destinatário"));
    // A foreign id replaces the CNPJ/CPF; the two are never written together.
    if (!d.dest.idEstrangeiro.isEmpty())
        Gerador.wCampo(tcStr, QStringLiteral("P30"), QStringLiteral("idEstrangeiro"), 0, 20, 1, d.dest.idEstrangeiro,
                       U("Identificação do destinatário no caso de comprador estrangeiro"));
    else
        Gerador.wCampoCNPJCPF(QStringLiteral("P28"), QStringLiteral("P29"), d.dest.CNPJCPF);
    if (!nfce)
        Gerador.wCampo(tcStr, QStringLiteral("P31"), QStringLiteral("IE"), 2, 14, 0, d.dest.IE,
                       U("IE do destinatário"));
    Gerador.wCampo(tcDe2, QStringLiteral("P32"), QStringLiteral("vNF"), 1, 15, 1, d.vNF, U("Valor total da NF-e"));
    Gerador.wCampo(tcDe2, QStringLiteral("P33"), QStringLiteral("vICMS"), 1, 15, 1, d.vICMS, U("Valor total do ICMS"));
    if (!nfce)
        Gerador.wCampo(tcDe2, QStringLiteral("P34"), QStringLiteral("vST"), 1, 15, 1, d.vST,
                       U("Valor total do ICMS ST"));
    Gerador.wGrupo(QStringLiteral("/dest"));
}

// Gives the file name suffix for each event type. Cancellation and substitution share one suffix,
// and so do the four manifestation types. Any other type throws.
QString TEventoNFe::ObterNomeArquivo(TTpEvento tipo) const
{
    switch (tipo) {
    case teCCe:
        return QStringLiteral("-cce.xml");
    case teCancelamento:
    case teCancSubst:
        return QStringLiteral("-can-eve.xml");
    case teEPECNFe:
        return QStringLiteral("-ped-epec.xml");
    case tePedProrrog1:
    case tePedProrrog2:
        return QStringLiteral("-ped-prorr.xml");
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        return QStringLiteral("-can-prorr.xml");
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
        return QStringLiteral("-man-des.xml");
    default:
        throw EMotorDFeException(U("Obter nome do arquivo de Evento não Implementado!"));
    }
}

// The text is read with the answer reader. It is refused when reading fails or when neither an Id
// nor a key was found. On success a new item is appended and no existing item is replaced. Only
// the first retEvento's information is kept, with the whole given text stored as its XML.
bool TEventoNFe::LerXMLFromString(const QString &xml)
{
    TRetEventoNFe ret;
    ret.Leitor.Arquivo = xml;
    if (!ret.LerXml() || (ret.InfEvento.Id.isEmpty() && ret.InfEvento.chNFe.isEmpty()))
        return false;
    TInfEventoCollectionItem *item = Evento.New();
    item->InfEvento = ret.InfEvento;
    item->signature = ret.signature;
    if (ret.retEvento.Count() > 0) {
        item->RetInfEvento = ret.retEvento[0].RetInfEvento;
        item->RetInfEvento.XML = xml;
    }
    return true;
}

// ---- processed event ---------------------------------------------------------------------------

namespace
{

// Walks the tree depth-first in document order over topo, its following siblings and their
// descendants, counting elements by local name. n counts from 1, so n of 0 or less never matches
// and null is returned. The walk stops at the n-th match, and the children of a matched element
// are not searched.
xmlNode *EnesimoElemento(xmlNode *topo, const char *nome, int n)
{
    int contagem = 0;
    xmlNode *achado = nullptr;
    std::function<void(xmlNode *)> visitar = [&](xmlNode *no) {
        for (; no && !achado; no = no->next) {
            if (no->type != XML_ELEMENT_NODE)
                continue;
            if (xmllib::NomeLocal(no) == nome && ++contagem == n) {
                achado = no;
                return;
            }
            visitar(no->children);
        }
    };
    visitar(topo);
    return achado;
}

} // namespace

QString GerarXMLProcEventoNFe(const QString &versao, const QString &eventoAssinado, const QString &infEventoRetorno,
                              int n)
{
    QString erro;
    // Interpretar refuses a DOCTYPE and expands no entities, so both inputs are parsed with those
    // limits.
    xmllib::DocPtr pedido = xmllib::Interpretar(eventoAssinado.toUtf8(), &erro);
    if (!pedido)
        throw EMotorDFeException(U("Evento assinado inválido: ") + erro);
    xmllib::DocPtr retorno = xmllib::Interpretar(infEventoRetorno.toUtf8(), &erro);
    if (!retorno)
        throw EMotorDFeException(U("Retorno do evento inválido: ") + erro);

    // n picks the n-th evento of the signed request, which may hold several events. The answer's
    // first infEvento is used.
    xmlNode *evento = EnesimoElemento(xmlDocGetRootElement(pedido.get()), "evento", n);
    xmlNode *infEvento = evento ? xmllib::Filho(evento, "infEvento") : nullptr;
    xmlNode *assinatura = evento ? xmllib::Filho(evento, "Signature") : nullptr;
    xmlNode *infRetorno = EnesimoElemento(xmlDocGetRootElement(retorno.get()), "infEvento", 1);
    if (!infEvento || !assinatura)
        throw EMotorDFeException(U("Evento assinado sem infEvento ou Signature"));
    if (!infRetorno)
        throw EMotorDFeException(U("Retorno do evento sem infEvento"));

    // A new document is built, so nothing of either source document's wrapper (envEvento, its root
    // attributes or other events) is carried over.
    xmllib::DocPtr proc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    const QByteArray v = versao.toUtf8();
    const auto x = [](const char *s) { return reinterpret_cast<const xmlChar *>(s); };
    xmlNode *raiz = xmlNewNode(nullptr, x("procEventoNFe"));
    xmlDocSetRootElement(proc.get(), raiz);
    // The NF-e namespace is declared as the default namespace (no prefix) on the root. The root
    // and the evento and retEvento elements are placed in it, so none of them needs a prefix.
    xmlNs *nfe = xmlNewNs(raiz, x(NAME_SPACE_NFE().toUtf8().constData()), nullptr);
    xmlSetNs(raiz, nfe);
    xmlNewProp(raiz, x("versao"), x(v.constData()));

    xmlNode *novoEvento = xmlNewChild(raiz, nfe, x("evento"), nullptr);
    xmlNewProp(novoEvento, x("versao"), x(v.constData()));
    // A copy declares on itself the namespaces it took from ancestors that were not copied (the NF-e
    // namespace on infEvento). Nothing else is declared above it, so the signed element canonicalises
    // exactly as it did when it was signed.
    xmlAddChild(novoEvento, xmlDocCopyNode(infEvento, proc.get(), 1));
    xmlAddChild(novoEvento, xmlDocCopyNode(assinatura, proc.get(), 1));
    xmlNode *retEvento = xmlNewChild(raiz, nfe, x("retEvento"), nullptr);
    xmlNewProp(retEvento, x("versao"), x(v.constData()));
    xmlAddChild(retEvento, xmlDocCopyNode(infRetorno, proc.get(), 1));

    // The result has the XML declaration, and every empty element is written as a start tag and an
    // end tag.
    return QString::fromUtf8(xmllib::Serializar(proc.get(), true));
}
