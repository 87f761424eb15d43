/*
 * Builds, identifies and reads back voiding requests, and joins a signed request with its answer
 * into a processed voiding. TinutNFe writes its fields through its TGerador, raising alerts as it
 * goes. On reading, it also fills RetInutNFe from the same text. GerarXMLProcInutNFe works on
 * parsed libxml2 trees rather than on text, so the signed element is copied node for node.
 */
#include "engine/sefaz/TinutNFe.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/XmlLibXml2.h"
#include "engine/sefaz/RetornoApoio.h"
#include "engine/sefaz/TLeitor.h"
#include "engine/xml/TNFeW.h"
#include "engine/xml/ValidacoesDFe.h"

#include <libxml/tree.h>

namespace
{

QString U(const char *texto)
{
    return QString::fromUtf8(texto);
}

QString Zeros(int valor, int digitos)
{
    // Left-pads with zeros to a minimum width and never cuts: Zeros(7, 3) is "007", and
    // Zeros(2024, 4) stays "2024".
    return QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0'));
}

} // namespace

TinutNFe::TinutNFe()
{
    // The justification is single-line in the layout: line breaks become ";".
    Gerador.Opcoes.QuebraLinha = QStringLiteral(";");
}

QString TinutNFe::IDInutilizacao() const
{
    // Example: cUF 35, ano 2024, a 14-digit CNPJ, model 55, series 1 and numbers 10 to 20 give
    // "ID" + "35" + "24" + CNPJ + "55" + "001" + "000000010" + "000000020", which is 43
    // characters. An ano of 24 also gives "24", via "0024".right(2).
    return QStringLiteral("ID") + Zeros(cUF, 2) + Zeros(ano, 4).right(2) + dfe::SomenteDigitos(CNPJ) +
           Zeros(modelo, 2) + Zeros(serie, 3) + Zeros(nNFIni, 9) + Zeros(nNFFin, 9);
}

QString TinutNFe::NomeArquivo() const
{
    // Dropping the "ID" prefix leaves only digits, 41 of them for a 14-digit CNPJ.
    return dfe::SomenteDigitos(IDInutilizacao()) + QStringLiteral("-ped-inu.xml");
}

bool TinutNFe::GerarXML()
{
    // Both are cleared first, so a second call does not keep the text or alerts of the first.
    Gerador.ListaDeAlertas.clear();
    Gerador.LimparArquivo();
    const QString id = IDInutilizacao();
    // An 11-digit CPF gives a 40-character identifier and lands here. Alerts do not stop the
    // writing: the XML is still produced, and the result is false.
    if (id.size() < 43)
        Gerador.wAlerta(QStringLiteral("DP04"), QStringLiteral("Id"), U("ID de inutilização inválido"),
                        U("Identificador da TAG a ser assinada"));

    Gerador.wGrupo(QStringLiteral("inutNFe ") + TGerador::Atributo(QStringLiteral("xmlns"), NAME_SPACE_NFE()) +
                       QLatin1Char(' ') + TGerador::Atributo(QStringLiteral("versao"), Versao),
                   QStringLiteral("DP01"));
    Gerador.wGrupo(QStringLiteral("infInut ") + TGerador::Atributo(QStringLiteral("Id"), id), QStringLiteral("DP03"));
    Gerador.wCampo(tcStr, QStringLiteral("DP05"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
                   U("Identificação do Ambiente"));
    Gerador.wCampo(tcStr, QStringLiteral("DP06"), QStringLiteral("xServ"), 10, 10, 1, QStringLiteral("INUTILIZAR"),
                   U("Serviço Solicitado"));
    Gerador.wCampo(tcInt, QStringLiteral("DP07"), QStringLiteral("cUF"), 2, 2, 1, cUF,
                   U("Código da UF do solicitante"));
    if (!dfe::ValidarCodigoUF(cUF))
        Gerador.wAlerta(QStringLiteral("DP07"), QStringLiteral("cUF"), U(MSG_CONTEUDO_INVALIDO),
                        U("Código da UF do solicitante"));
    // The layout takes two digits, so 2024 is written as 24, and a year already given as 24 stays
    // 24.
    Gerador.wCampo(tcInt, QStringLiteral("DP08"), QStringLiteral("ano"), 2, 2, 1, ano > 2000 ? ano - 2000 : ano,
                   U("Ano de inutilização da numeração"));
    const QString cnpj = dfe::SomenteDigitos(CNPJ);
    Gerador.wCampo(tcEsp, QStringLiteral("DP09"), QStringLiteral("CNPJ"), 14, 14, 1, cnpj, U("CNPJ do emitente"));
    if (!dfe::ValidarCNPJ(cnpj))
        Gerador.wAlerta(QStringLiteral("DP09"), QStringLiteral("CNPJ"), U(MSG_CONTEUDO_INVALIDO),
                        U("CNPJ do emitente"));
    Gerador.wCampo(tcInt, QStringLiteral("DP10"), QStringLiteral("mod"), 2, 2, 1, modelo, U("Modelo da NF-e"));
    Gerador.wCampo(tcInt, QStringLiteral("DP11"), QStringLiteral("serie"), 1, 3, 1, serie, U("Série da NF-e"));
    Gerador.wCampo(tcInt, QStringLiteral("DP12"), QStringLiteral("nNFIni"), 1, 9, 1, nNFIni,
                   U("Número da NF-e inicial"));
    Gerador.wCampo(tcInt, QStringLiteral("DP13"), QStringLiteral("nNFFin"), 1, 9, 1, nNFFin, U("Número da NF-e final"));
    if (nNFFin < nNFIni)
        Gerador.wAlerta(QStringLiteral("DP13"), QStringLiteral("nNFFin"),
                        U("O numero final não pode ser menor que o inicial"), U("Número da NF-e final"));
    Gerador.wCampo(tcStr, QStringLiteral("DP14"), QStringLiteral("xJust"), 15, 255, 1, xJust, U("Justificativa"));
    Gerador.wGrupo(QStringLiteral("/infInut"));
    // The signature block is written only when a signature URI is held; otherwise the request
    // closes unsigned.
    if (!signature.URI.isEmpty())
        Gerador.wTexto(GerarXMLAssinatura(signature));
    Gerador.wGrupo(QStringLiteral("/inutNFe"));
    return Gerador.ListaDeAlertas.isEmpty();
}

bool TinutNFe::LerXMLFromString(const QString &xml)
{
    return retorno::Ler([&] {
        TLeitor l;
        l.Arquivo = xml;
        // A local reader is used, so RetInutNFe.Leitor keeps its own text. Without inutNFe, or
        // without its infInut, the text holds no voiding.
        if (l.rExtrai(1, QStringLiteral("inutNFe")).isEmpty())
            return false;
        Versao = l.rAtributo(QStringLiteral("versao"), QStringLiteral("inutNFe"));
        if (l.rExtrai(2, QStringLiteral("infInut")).isEmpty())
            return false;
        tpAmb = retorno::Ambiente(l.rCampoStr(QStringLiteral("tpAmb")));
        cUF = l.rCampoInt(QStringLiteral("cUF"));
        ano = l.rCampoInt(QStringLiteral("ano"));
        CNPJ = l.rCampoStr(QStringLiteral("CNPJ"));
        modelo = l.rCampoInt(QStringLiteral("mod"));
        serie = l.rCampoInt(QStringLiteral("serie"));
        nNFIni = l.rCampoInt(QStringLiteral("nNFIni"));
        nNFFin = l.rCampoInt(QStringLiteral("nNFFin"));
        xJust = l.rCampoStr(QStringLiteral("xJust"));
        // The signature is reset before reading, so a text without Signature cannot leave the
        // previous request's values behind.
        signature = TSignature();
        if (!l.rExtrai(2, QStringLiteral("Signature")).isEmpty()) {
            signature.URI = l.rAtributo(QStringLiteral("URI"), QStringLiteral("Reference"));
            signature.DigestValue = l.rCampoStr(QStringLiteral("DigestValue"));
            signature.SignatureValue = l.rCampoStr(QStringLiteral("SignatureValue"));
            signature.X509Certificate = l.rCampoStr(QStringLiteral("X509Certificate"));
        }
        // The answer is read from the same text, but its outcome does not change the result: true
        // only says the request was read.
        RetInutNFe = TRetInutNFe();
        RetInutNFe.Leitor.Arquivo = xml;
        RetInutNFe.LerXml();
        return true;
    });
}

QString GerarXMLProcInutNFe(const QString &versao, const QString &inutAssinado, const QString &retInutNFe)
{
    QString erro;
    xmllib::DocPtr pedido = xmllib::Interpretar(inutAssinado.toUtf8(), &erro);
    // Both inputs are parsed before anything is built; erro is reused and holds the message of
    // whichever parse failed.
    if (!pedido)
        throw EMotorDFeException(U("Inutilização assinada inválida: ") + erro);
    xmllib::DocPtr resposta = xmllib::Interpretar(retInutNFe.toUtf8(), &erro);
    if (!resposta)
        throw EMotorDFeException(U("Retorno da inutilização inválido: ") + erro);
    xmlNode *inut = xmllib::BuscarElemento(xmlDocGetRootElement(pedido.get()), "inutNFe");
    xmlNode *ret = xmllib::BuscarElemento(xmlDocGetRootElement(resposta.get()), "retInutNFe");
    // The request must already carry a Signature child; an unsigned request is refused rather than
    // joined.
    if (!inut || !xmllib::Filho(inut, "Signature"))
        throw EMotorDFeException(U("Inutilização assinada sem inutNFe ou Signature"));
    if (!ret)
        throw EMotorDFeException(U("Retorno da inutilização sem retInutNFe"));

    const auto x = [](const char *s) { return reinterpret_cast<const xmlChar *>(s); };
    xmllib::DocPtr proc(xmlNewDoc(x("1.0")));
    xmlNode *raiz = xmlNewNode(nullptr, x("ProcInutNFe"));
    xmlDocSetRootElement(proc.get(), raiz);
    // The NF-e namespace is declared on ProcInutNFe as the default one, with no prefix. libxml2
    // copies the strings, so the temporary UTF-8 buffers may end with the statement.
    xmlNs *nfe = xmlNewNs(raiz, x(NAME_SPACE_NFE().toUtf8().constData()), nullptr);
    xmlSetNs(raiz, nfe);
    xmlNewProp(raiz, x("versao"), x(versao.toUtf8().constData()));
    // These are deep copies into the new document, request first and answer second, so both parsed
    // inputs can be freed when their DocPtr ends.
    xmlAddChild(raiz, xmlDocCopyNode(inut, proc.get(), 1));
    // Each copy declares the namespaces it used from its old ancestors; nothing more is declared
    // above the signed element, which therefore canonicalises as it did when signed.
    xmlAddChild(raiz, xmlDocCopyNode(ret, proc.get(), 1));
    return QString::fromUtf8(xmllib::Serializar(proc.get(), true));
}
