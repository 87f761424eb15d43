/*
 * Signs, checks and schema-validates XML documents with libxml2 and OpenSSL. AssinarArvore parses
 * the text, removes any old signature of the chosen element and canonicalizes that element, or the
 * whole document. It then builds a Signature element whose method URIs follow the facade's
 * SSLDgst, fills DigestValue with the crypt back-end's plain hash, canonicalizes SignedInfo, and
 * fills SignatureValue with the crypt back-end's signing hash and KeyInfo with the certificate in
 * DER Base64. VerificarAssinatura and VerificarTodas parse the text again and hand each Signature
 * node to VerificarNo, which recomputes the digest and checks the signature with the certificate
 * carried in the signature. The declaration helpers keep a leading declaration only when it names
 * UTF-8; any other is removed before parsing.
 */
#include "engine/security/TDFeSSLXmlSignLibXml2.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/OpenSSLUtil.h"
#include "engine/security/TDFeSSL.h"
#include "engine/security/TDFeSSLCryptClass.h"
#include "engine/security/XmlLibXml2.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <openssl/err.h>

namespace
{

// The namespace that EhAssinatura compares by URI to tell a signature from a same-named element of
// another namespace, and the default namespace of every signature built here.
const char *const kDSig = "http://www.w3.org/2000/09/xmldsig#";
const char *const kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const char *const kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// libxml2 takes strings as xmlChar (unsigned char); the pointer is reinterpreted in place, with no
// copy.
const xmlChar *X(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

struct Metodos {
    const char *assinatura;
    const char *digest;
};

// Only SHA-256 and SHA-512 have their own pair of URIs; any other value, SHA-1 included, falls to
// the SHA-1 pair.
Metodos MetodosDe(TSSLDgst dgst)
{
    switch (dgst) {
    case TSSLDgst::dgstSHA256:
        return {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "http://www.w3.org/2001/04/xmlenc#sha256"};
    case TSSLDgst::dgstSHA512:
        return {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", "http://www.w3.org/2001/04/xmlenc#sha512"};
    default:
        return {"http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"};
    }
}

// Matches on local name and namespace URI, not on prefix, so ds:Signature and a Signature under a
// default xmldsig namespace both match. A null node gives false, so callers can pass the result of
// a search that found nothing.
bool EhAssinatura(const xmlNode *n, const QByteArray &nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmllib::NomeLocal(n) == nome && n->ns && n->ns->href &&
           qstrcmp(reinterpret_cast<const char *>(n->ns->href), kDSig) == 0;
}

// The signature of the element inf: searched among the children of inf's parent from the last one
// back to inf, then as the last element of the root.
xmlNode *LocalizarAssinatura(xmlDoc *doc, xmlNode *pai, xmlNode *inf, const QByteArray &nome)
{
    // The walk runs backwards from the last child and stops at inf, so only siblings after inf are
    // considered; a signature placed before inf is not found here.
    if (pai)
        for (xmlNode *n = pai->last; n && n != inf; n = n->prev)
            if (EhAssinatura(n, nome))
                return n;
    // Fallback: only the last element child of the root is examined. When it is not a signature,
    // the search ends with null instead of looking further back.
    xmlNode *raiz = xmlDocGetRootElement(doc);
    for (xmlNode *n = raiz ? raiz->last : nullptr; n; n = n->prev)
        if (n->type == XML_ELEMENT_NODE)
            return EhAssinatura(n, nome) ? n : nullptr;
    return nullptr;
}

// Copies the string libxml2 allocated and frees it. A missing attribute gives an empty array,
// which callers treat the same as an empty value.
QByteArray Atributo(xmlNode *n, const QByteArray &nome)
{
    xmlChar *v = xmlGetProp(n, X(nome.constData()));
    QByteArray r = v ? QByteArray(reinterpret_cast<const char *>(v)) : QByteArray();
    xmlFree(v);
    return r;
}

// Base64 in DigestValue, SignatureValue and X509Certificate may be wrapped or indented. Spaces,
// CR, LF and tabs are removed so fromBase64 sees one run; for example "AAAA\r\n  BBBB" becomes
// "AAAABBBB".
QByteArray SemEspacos(QByteArray b)
{
    b.replace(' ', "").replace('\r', "").replace('\n', "").replace('\t', "");
    return b;
}

// Checks one Signature element of the document.
bool VerificarNo(xmlDoc *doc, xmlNode *sig, const QString &nomeInf, const QByteArray &idAttr, QString *msg,
                 QString *uriSaida)
{
    // The checks run in this order: SignedInfo, algorithm, reference, digest, certificate,
    // signature value. The first failure writes msg and returns false, and success clears msg, so
    // msg must not be null; uriSaida may be null.
    xmlNode *signedInfo = xmllib::Filho(sig, "SignedInfo");
    if (!signedInfo) {
        *msg = QStringLiteral("Node SignedInfo não encontrado");
        return false;
    }
    xmlNode *metodo = xmllib::Filho(signedInfo, "SignatureMethod");
    const QByteArray alg = metodo ? Atributo(metodo, "Algorithm") : QByteArray();
    if (alg.isEmpty()) {
        *msg = QStringLiteral("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
        return false;
    }
    // Both the xmldsig and the xmldsig-more spelling are accepted for each algorithm. The digest
    // chosen here serves both the reference digest and the signature check below.
    TSSLDgst dgst;
    if (alg == "http://www.w3.org/2000/09/xmldsig#rsa-sha1" || alg == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha1")
        dgst = TSSLDgst::dgstSHA1;
    else if (alg == "http://www.w3.org/2000/09/xmldsig#rsa-sha256" ||
             alg == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256")
        dgst = TSSLDgst::dgstSHA256;
    else if (alg == "http://www.w3.org/2000/09/xmldsig#rsa-sha512" ||
             alg == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512")
        dgst = TSSLDgst::dgstSHA512;
    else {
        *msg = QStringLiteral("Digest Algorithm, \"") + QString::fromUtf8(alg) + QStringLiteral("\" não suportado");
        return false;
    }
    const EVP_MD *md = ossl::Digest(dgst);

    // Only the first Reference is checked. Its URI is handed out before any later step can fail,
    // so VerificarTodas can report which element a failed signature covered.
    xmlNode *ref = xmllib::Filho(signedInfo, "Reference");
    const QByteArray uri = ref ? Atributo(ref, "URI") : QByteArray();
    if (uriSaida)
        *uriSaida = QString::fromUtf8(uri);
    xmlNode *referenciado = nullptr;
    // An empty or missing URI means the whole document: referenciado stays null and the digest
    // below covers the document. Only same-document references are accepted; "#abc" looks for the
    // element whose idAttr attribute equals "abc", searching from the root.
    if (!uri.isEmpty()) {
        if (!uri.startsWith('#')) {
            *msg = QStringLiteral("Referência da assinatura não suportada: ") + QString::fromUtf8(uri);
            return false;
        }
        referenciado = xmllib::BuscarPorAtributo(xmlDocGetRootElement(doc), idAttr.constData(), uri.mid(1));
        if (!referenciado) {
            *msg = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
            return false;
        }
    }
    // The name used in the messages is the caller's infElement, else the referenced element's
    // local name, else the root's local name.
    const QString nome = !nomeInf.isEmpty() ? nomeInf
                         : referenciado     ? QString::fromUtf8(xmllib::NomeLocal(referenciado))
                                            : QString::fromUtf8(xmllib::NomeLocal(xmlDocGetRootElement(doc)));

    // The enveloped-signature transform: the signature itself is never part of what it signs.
    // The canonical bytes go to the digest as they are written (no copy of a large note beside its tree).
    unsigned char dig[EVP_MAX_MD_SIZE];
    unsigned int nDig = 0;
    ossl::MdCtxPtr resumo(EVP_MD_CTX_new());
    // Canonical bytes are streamed into the digest. The first callback feeds each piece, and the
    // second puts the digest back to its initial state, discarding the bytes fed so far. sig is
    // passed as the node left out of the output.
    const bool resumido = resumo && EVP_DigestInit_ex(resumo.get(), md, nullptr) == 1 &&
                          xmllib::CanonizarEmPartes(
                              doc, referenciado, sig,
                              [&](const char *dados, qsizetype n) { EVP_DigestUpdate(resumo.get(), dados, size_t(n)); },
                              [&] { EVP_DigestInit_ex(resumo.get(), md, nullptr); }) &&
                          EVP_DigestFinal_ex(resumo.get(), dig, &nDig) == 1;
    if (!resumido) {
        *msg = QStringLiteral("Erro ao aplicar transformação C14N");
        return false;
    }
    // The digest is compared as raw bytes after Base64 decoding. A missing Reference or
    // DigestValue gives empty text, which cannot equal the digest computed above.
    const QByteArray digestValue =
        QByteArray::fromBase64(SemEspacos(xmllib::Texto(ref ? xmllib::Filho(ref, "DigestValue") : nullptr)));
    if (digestValue != QByteArray(reinterpret_cast<const char *>(dig), int(nDig))) {
        *msg = QStringLiteral("DigestValue não confere. Conteúdo de \"%1\" foi alterado").arg(nome);
        return false;
    }

    // The public key comes from the certificate inside the signature, not from the configured
    // certificate, so a document signed by anyone can be checked. X509Certificate is searched
    // anywhere under KeyInfo.
    xmlNode *x509 = xmllib::BuscarElemento(xmllib::Filho(sig, "KeyInfo"), "X509Certificate");
    ossl::X509Ptr cert = ossl::LerCertificado(QByteArray::fromBase64(SemEspacos(xmllib::Texto(x509))));
    EVP_PKEY *publica = cert ? X509_get0_pubkey(cert.get()) : nullptr;
    if (!publica) {
        *msg = QStringLiteral("Certificado da assinatura (X509Certificate) inválido");
        // The OpenSSL error queue is emptied so that a failed certificate parse leaves no entries
        // for a later, unrelated OpenSSL call to report as its own.
        ERR_clear_error();
        return false;
    }
    QByteArray signedInfoC14N;
    // SignedInfo is canonicalized alone, where it sits in the document, because those bytes are
    // what SignatureValue signs.
    if (!xmllib::Canonizar(doc, signedInfo, nullptr, &signedInfoC14N)) {
        *msg = QStringLiteral("Erro ao aplicar transformação C14N");
        return false;
    }
    const QByteArray valor = QByteArray::fromBase64(SemEspacos(xmllib::Texto(xmllib::Filho(sig, "SignatureValue"))));
    ossl::MdCtxPtr ctx(EVP_MD_CTX_new());
    const bool ok =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, publica) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(valor.constData()), size_t(valor.size()),
                         reinterpret_cast<const unsigned char *>(signedInfoC14N.constData()),
                         size_t(signedInfoC14N.size())) == 1;
    // The queue is emptied whether or not verification succeeded, since a mismatch also leaves
    // entries in it.
    ERR_clear_error();
    if (!ok) {
        *msg = QStringLiteral("SignatureValue não confere. A assinatura de \"%1\" é inválida").arg(nome);
        return false;
    }
    msg->clear();
    return true;
}

} // namespace

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL &AOwner) : TDFeSSLXmlSignClass(AOwner) {}

QString TDFeSSLXmlSignLibXml2::DeclaracaoUTF8(const QString &xml)
{
    // The declaration this system writes, at the very start: what the expression below finds, without
    // running it (it runs three times for every document signed).
    static const QString propria = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    if (xml.startsWith(propria))
        return propria;
    // Otherwise only the first 200 characters are searched, and the declaration must start before
    // character 50, counting leading whitespace. For example, 60 spaces before the declaration
    // give an empty result. The encoding may use either kind of quote and any letter case, so
    // utf-8 also matches.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(<\\?xml\\s[^>]*encoding\\s*=\\s*[\"']UTF-8[\"'][^>]*\\?>)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(xml.left(200));
    if (!m.hasMatch() || m.capturedStart(1) >= 50)
        return QString();
    // The declaration is returned exactly as written, with its own quoting and spacing, so the
    // output repeats the caller's form.
    return m.captured(1);
}

QString TDFeSSLXmlSignLibXml2::RemoverDeclaracao(const QString &xml)
{
    // Removes a leading declaration whatever its encoding, along with the whitespace before it;
    // text without one comes back unchanged.
    static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml\\s[^>]*\\?>"));
    QString r = xml;
    return r.remove(re);
}

QString TDFeSSLXmlSignLibXml2::Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                                       const QString &SignatureNode, const QString &SelectionNamespaces,
                                       const QString &IdSignature, const QString &IdAttr)
{
    // Assinar is AssinarArvore without a tree; the text is copied into the by-value parameter.
    return AssinarArvore(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr,
                         nullptr);
}

QString TDFeSSLXmlSignLibXml2::AssinarArvore(QString ConteudoXML, const QString &docElement, const QString &infElement,
                                             const QString &SignatureNode, const QString &, const QString &IdSignature,
                                             const QString &IdAttr, xmllib::DocPtr *arvore)
{
    // A UTF-8 declaration stays in the text and temDeclaracao tells the serializer to write one
    // back. Any other declaration is removed before parsing.
    const bool temDeclaracao = !DeclaracaoUTF8(ConteudoXML).isEmpty();
    QString texto = temDeclaracao ? ConteudoXML : RemoverDeclaracao(ConteudoXML);
    // The signed output carries no line breaks; they are taken out before the digest is computed so
    // that the signature matches the text that is handed back.
    texto.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

    QString erro;
    // The size in UTF-16 units of the text as signed, kept so the output buffer can be sized after
    // the text is freed.
    const qsizetype tamanhoEntrada = texto.size();
    qsizetype bytesEntrada = 0;
    xmllib::DocPtr doc;
    {
        // UTF-8 in a buffer of its exact size, read by the parser in pieces (no second copy of the text).
        const QByteArray utf8 = xmllib::Utf8(texto);
        bytesEntrada = utf8.size();
        // The UTF-16 text is not needed any more: when the caller handed it over, its memory goes back
        // before the tree is built.
        texto = QString();
        ConteudoXML = QString();
        // Short texts inside their nodes: a smaller tree. Its text nodes are never changed below (the
        // signature is added as new elements, an old one removed whole).
        doc = xmllib::Interpretar(utf8, &erro, true);
    }
    // When the text cannot be parsed, the parser's message is thrown unchanged.
    if (!doc)
        throw EMotorDFeException(erro);
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    // docElement chooses the element the signature is appended to; empty means the root.
    xmlNode *docNode = docElement.isEmpty() ? raiz : xmllib::BuscarElemento(raiz, docElement.toUtf8().constData());
    if (!docNode)
        throw EMotorDFeException(QStringLiteral("Nenhum elemento encontrado"));
    xmlNode *infNode = nullptr;
    // infElement is searched only below docNode. When infElement is empty, uri stays empty and the
    // whole document is signed with URI="".
    if (!infElement.isEmpty()) {
        infNode = xmllib::BuscarElemento(docNode->children, infElement.toUtf8().constData());
        if (!infNode)
            throw EMotorDFeException(QStringLiteral("Erro: Falha ao localizar o nó de Assinatura"));
    }
    // The Id attribute name defaults to "Id". An infElement without that attribute also leaves uri
    // empty, and so yields a whole-document signature.
    const QByteArray idAttr = IdAttr.isEmpty() ? QByteArray("Id") : IdAttr.toUtf8();
    const QByteArray uri = infNode ? Atributo(infNode, idAttr) : QByteArray();
    const QByteArray nomeAssinatura = SignatureNode.isEmpty() ? QByteArray("Signature") : SignatureNode.toUtf8();

    // Signing again replaces the old signature.
    if (xmlNode *antiga =
            LocalizarAssinatura(doc.get(), infNode ? infNode->parent : docNode, infNode, nomeAssinatura)) {
        // The old signature is unlinked before it is freed, so the parent's child list no longer
        // points at it. This must happen before the canonicalization below, or the old signature
        // would be part of the new digest.
        xmlUnlinkNode(antiga);
        xmlFreeNode(antiga);
    }

    // The canonicalization runs before the new signature exists, so no node needs to be left out:
    // the result is already that of the enveloped transform.
    QByteArray canonico;
    // The canonical bytes of the signed element are about the size of the text read.
    if (!xmllib::Canonizar(doc.get(), uri.isEmpty() ? nullptr : infNode, nullptr, &canonico, bytesEntrada + 4 * 1024))
        throw EMotorDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));

    // SSLDgst chooses both the URIs written and the hash computed, so the two agree for SHA-1,
    // SHA-256 and SHA-512.
    const TSSLDgst dgst = FpDFeSSL.SSLDgst();
    const Metodos metodos = MetodosDe(dgst);
    // The Signature element is built detached, declares xmldsig as its own default namespace with
    // no prefix, and every child is created in that namespace.
    xmlNode *sig = xmlNewDocNode(doc.get(), nullptr, X(nomeAssinatura.constData()), nullptr);
    xmlNs *ns = xmlNewNs(sig, X(kDSig), nullptr);
    xmlSetNs(sig, ns);
    // IdSignature is trimmed; when it is empty, no Id attribute is written.
    if (!IdSignature.isEmpty())
        xmlSetProp(sig, X("Id"), X(IdSignature.trimmed().toUtf8().constData()));
    xmlNode *signedInfo = xmlNewChild(sig, ns, X("SignedInfo"), nullptr);
    xmlSetProp(xmlNewChild(signedInfo, ns, X("CanonicalizationMethod"), nullptr), X("Algorithm"), X(kC14N));
    xmlSetProp(xmlNewChild(signedInfo, ns, X("SignatureMethod"), nullptr), X("Algorithm"), X(metodos.assinatura));
    xmlNode *reference = xmlNewChild(signedInfo, ns, X("Reference"), nullptr);
    // The URI is "#" followed by the element's Id, or empty for the whole document. These are the
    // two forms VerificarNo accepts.
    xmlSetProp(reference, X("URI"), X(uri.isEmpty() ? "" : ('#' + uri).constData()));
    xmlNode *transforms = xmlNewChild(reference, ns, X("Transforms"), nullptr);
    xmlSetProp(xmlNewChild(transforms, ns, X("Transform"), nullptr), X("Algorithm"), X(kEnveloped));
    xmlSetProp(xmlNewChild(transforms, ns, X("Transform"), nullptr), X("Algorithm"), X(kC14N));
    xmlSetProp(xmlNewChild(reference, ns, X("DigestMethod"), nullptr), X("Algorithm"), X(metodos.digest));
    xmlNode *digestValue = xmlNewChild(reference, ns, X("DigestValue"), nullptr);
    xmlNode *signatureValue = xmlNewChild(sig, ns, X("SignatureValue"), nullptr);
    xmlNode *x509Data = xmlNewChild(xmlNewChild(sig, ns, X("KeyInfo"), nullptr), ns, X("X509Data"), nullptr);
    xmlNode *x509Certificate = xmlNewChild(x509Data, ns, X("X509Certificate"), nullptr);
    // The signature is attached as the last child of docNode only now, after the element digest
    // was taken. SignedInfo is canonicalized after this, in its place in the document and with the
    // namespaces in scope there.
    xmlAddChild(docNode, sig);

    TDFeSSLCryptClass *crypt = FpDFeSSL.SSLCryptClass();
    // DigestValue holds the plain hash (assina false) of the element's canonical bytes, in Base64.
    xmlNodeAddContent(digestValue, X(crypt->CalcHash(canonico, dgst, false).toBase64().constData()));
    canonico = QByteArray(); // not needed any more: its memory goes back before the text is written

    // SignedInfo is canonicalized only after DigestValue is filled, because the signature must
    // cover the digest. Its signing hash (assina true) goes into SignatureValue.
    QByteArray signedInfoC14N;
    if (!xmllib::Canonizar(doc.get(), signedInfo, nullptr, &signedInfoC14N))
        throw EMotorDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    xmlNodeAddContent(signatureValue, X(crypt->CalcHash(signedInfoC14N, dgst, true).toBase64().constData()));
    // The certificate written is the one the crypt back-end has loaded, the same one whose key
    // produced SignatureValue.
    xmlNodeAddContent(x509Certificate, X(crypt->DadosCertificado().DERBase64.toLatin1().constData()));

    // The signed text is the input and the signature (about 3 KiB); its size is known well enough to
    // write it into one allocation, and it is written as text straight away (no UTF-8 copy beside the
    // tree and the text).
    QString saida = xmllib::SerializarTextoSemQuebras(doc.get(), temDeclaracao, tamanhoEntrada + 8 * 1024);
    // The tree, now holding the signature, is handed over only after serialization. Without arvore
    // it is freed on return.
    if (arvore)
        *arvore = std::move(doc);
    return saida;
}

bool TDFeSSLXmlSignLibXml2::Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro)
{
    // A blank schema name always throws. A schema already loaded under that name needs no file;
    // otherwise the file must exist on disk.
    if (ArqSchema.trimmed().isEmpty())
        throw EMotorDFeException(QStringLiteral("Arquivo de Schema não especificado"));
    if (!xmllib::SchemaCarregado(ArqSchema) && !QFileInfo(ArqSchema).isFile())
        throw EMotorDFeException(QStringLiteral("Arquivo \r\n") + ArqSchema + QStringLiteral("\r\nNão encontrado"));
    // As in signing, a declaration naming an encoding other than UTF-8 is dropped before the text
    // is parsed as UTF-8. The result and MsgErro come from ValidarSchema.
    const QString texto = DeclaracaoUTF8(ConteudoXML).isEmpty() ? RemoverDeclaracao(ConteudoXML) : ConteudoXML;
    return xmllib::ValidarSchema(xmllib::Utf8(texto), ArqSchema, &MsgErro);
}

bool TDFeSSLXmlSignLibXml2::ValidarArvore(xmlDoc *doc, const QString &ArqSchema, QString &MsgErro)
{
    if (ArqSchema.trimmed().isEmpty())
        throw EMotorDFeException(QStringLiteral("Arquivo de Schema não especificado"));
    // A schema already parsed and kept needs no file (and no look at the disk for every note).
    if (!xmllib::SchemaCarregado(ArqSchema) && !QFileInfo(ArqSchema).isFile())
        throw EMotorDFeException(QStringLiteral("Arquivo \r\n") + ArqSchema + QStringLiteral("\r\nNão encontrado"));
    // The tree is validated as it stands; since no text is parsed, no declaration is handled.
    return xmllib::ValidarSchemaDoc(doc, ArqSchema, &MsgErro);
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement,
                                                const QString &SignatureNode, const QString &, const QString &,
                                                const QString &IdAttr)
{
    // SelectionNamespaces and IdSignature are not used. The declaration is handled as in signing
    // so that the parsed bytes match what was signed.
    const QString texto = DeclaracaoUTF8(ConteudoXML).isEmpty() ? RemoverDeclaracao(ConteudoXML) : ConteudoXML;
    xmllib::DocPtr doc = xmllib::InterpretarTexto(texto, &MsgErro, true); // only read
    // A parse failure returns false, and the parser's message is left in MsgErro.
    if (!doc)
        return false;
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    const QByteArray nomeAssinatura = SignatureNode.isEmpty() ? QByteArray("Signature") : SignatureNode.toUtf8();
    xmlNode *sig = nullptr;
    if (!infElement.isEmpty()) {
        xmlNode *inf = xmllib::BuscarElemento(raiz, infElement.toUtf8().constData());
        if (!inf) {
            MsgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
            return false;
        }
        // With infElement, the signature is looked for after that element among its siblings, then
        // as the root's last element: the same search signing uses to replace an old signature.
        sig = LocalizarAssinatura(doc.get(), inf->parent, inf, nomeAssinatura);
    } else {
        // Without infElement, the element named nomeAssinatura that is found below the root counts
        // only when it is in the xmldsig namespace.
        sig = xmllib::BuscarElemento(raiz, nomeAssinatura.constData());
        if (!EhAssinatura(sig, nomeAssinatura))
            sig = nullptr;
    }
    if (!sig) {
        MsgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
        return false;
    }
    // The Id attribute name defaults to "Id", as in signing.
    return VerificarNo(doc.get(), sig, infElement, IdAttr.isEmpty() ? QByteArray("Id") : IdAttr.toUtf8(), &MsgErro,
                       nullptr);
}

std::vector<TResultadoAssinatura> TDFeSSLXmlSignLibXml2::VerificarTodas(const QString &ConteudoXML,
                                                                        const QString &IdAttr)
{
    std::vector<TResultadoAssinatura> resultados;
    const QString texto = DeclaracaoUTF8(ConteudoXML).isEmpty() ? RemoverDeclaracao(ConteudoXML) : ConteudoXML;
    QString erro;
    xmllib::DocPtr doc = xmllib::InterpretarTexto(texto, &erro, true); // only read
    if (!doc) {
        // One entry with an empty reference, Valida false, and the parser's message.
        resultados.push_back({QString(), false, erro});
        return resultados;
    }
    std::vector<xmlNode *> assinaturas;
    // Elements are walked in document order, so results follow the order of the signatures in the
    // text. The walk does not descend into a signature, so a Signature nested inside another is
    // not collected. Only elements named exactly "Signature" are taken.
    std::function<void(xmlNode *)> coletar = [&](xmlNode *n) {
        for (; n; n = n->next) {
            if (EhAssinatura(n, "Signature"))
                assinaturas.push_back(n);
            else if (n->type == XML_ELEMENT_NODE)
                coletar(n->children);
        }
    };
    coletar(xmlDocGetRootElement(doc.get()));
    const QByteArray idAttr = IdAttr.isEmpty() ? QByteArray("Id") : IdAttr.toUtf8();
    for (xmlNode *sig : assinaturas) {
        TResultadoAssinatura r;
        // nomeInf is empty, so messages name the referenced element or the root. The reference URI
        // is stored even when the check fails. A document without signatures gives an empty
        // vector.
        r.Valida = VerificarNo(doc.get(), sig, QString(), idAttr, &r.Mensagem, &r.Referencia);
        resultados.push_back(r);
    }
    return resultados;
}
