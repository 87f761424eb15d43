// The signing pipeline against the library's general routines: the canonical form written straight from
// the tree equals libxml2's Canonical XML for every test note and for documents outside what the
// direct writer takes (which it hands back), the digest and signature values are those of libxml2's
// canonical bytes, and validating the signed tree in memory gives what validating its text gives.

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/security/TDFeSSL.h"
#include "engine/security/XmlLibXml2.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/engine/xml/NotasTeste.h"
#include "tests/engine/xml/NotasTesteCobertura.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libxml/xmlsave.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace
{

using notasteste::Variante;

class Motor
{
public:
    Motor()
    {
        TConfiguracoesNFe &c = motor.Configuracoes();
        c.Geral.SetSSLLib(TSSLLib::libWinCrypt);
        c.Certificados.SetArquivoPFX(pki::Arquivo("empresa.pfx"));
        c.Certificados.SetSenha(pki::Senha());
        c.Arquivos.Salvar = false;
        c.Arquivos.SetPathSalvar(dir.path());
        c.Arquivos.SetPathSchemas(testsupport::resourcesDir() + QStringLiteral("/schemas"));
    }
    NotaFiscal *nota(const Variante &v)
    {
        notas.Clear();
        NotaFiscal *n = notas.Add();
        notasteste::PreencherNotaBase(n->NFe);
        v.preparar(n->NFe);
        return n;
    }
    QTemporaryDir dir;
    TMotorDFe motor;
    TNotasFiscais notas{&motor};
};

xmllib::DocPtr ler(const QString &xml)
{
    QString erro;
    xmllib::DocPtr doc = xmllib::Interpretar(xml.toUtf8(), &erro);
    EXPECT_TRUE(doc) << erro.toStdString();
    return doc;
}

QByteArray canonicoLibxml2(xmlDoc *doc, xmlNode *elemento)
{
    QByteArray r;
    EXPECT_TRUE(xmllib::CanonizarComLibxml2(doc, elemento, nullptr, &r));
    return r;
}

// CanonizarEmPartes gathered into one buffer; pedacos counts the pieces handed over.
QByteArray canonicoEmPartes(xmlDoc *doc, xmlNode *elemento, xmlNode *excluir, int *pedacos = nullptr)
{
    QByteArray r;
    int n = 0;
    EXPECT_TRUE(xmllib::CanonizarEmPartes(
        doc, elemento, excluir,
        [&](const char *dados, qsizetype tamanho) {
            r.append(dados, tamanho);
            ++n;
        },
        [&] {
            r.clear();
            n = 0;
        }));
    if (pedacos)
        *pedacos = n;
    return r;
}

class PipelineAssinatura : public ::testing::TestWithParam<Variante>
{
};

// The digest and the signature of each note are those of libxml2's canonical bytes (RSA PKCS#1 v1.5
// is deterministic), and the signed text is what the serialiser writes of that tree.
TEST_P(PipelineAssinatura, CanonicoDiretoIgualAoDaBibliotecaEAssinaturaIgual)
{
    Motor m;
    NotaFiscal *n = m.nota(GetParam());
    const QString xml = n->GerarXML();
    {
        xmllib::DocPtr doc = ler(QString(xml).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
        ASSERT_TRUE(doc);
        xmlNode *inf = xmllib::BuscarElemento(xmlDocGetRootElement(doc.get()), "infNFe");
        QByteArray direto;
        ASSERT_TRUE(xmllib::CanonizarDireto(inf, nullptr, &direto)) << "a nota saiu do caminho direto";
        EXPECT_EQ(direto, canonicoLibxml2(doc.get(), inf));
    }

    n->Assinar();
    const QString assinado = n->XMLAssinadoAtual();
    xmllib::DocPtr doc = ler(assinado);
    ASSERT_TRUE(doc);
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    xmlNode *inf = xmllib::BuscarElemento(raiz, "infNFe");
    xmlNode *signedInfo = xmllib::BuscarElemento(raiz, "SignedInfo");
    ASSERT_TRUE(inf && signedInfo);

    const QByteArray infC14N = canonicoLibxml2(doc.get(), inf);
    unsigned char dig[EVP_MAX_MD_SIZE];
    unsigned int nDig = 0;
    EVP_Digest(infC14N.constData(), size_t(infC14N.size()), dig, &nDig, EVP_sha1(), nullptr);
    EXPECT_EQ(xmllib::Texto(xmllib::BuscarElemento(raiz, "DigestValue")),
              QByteArray(reinterpret_cast<const char *>(dig), int(nDig)).toBase64());

    TDFeSSL &ssl = m.motor.SSL();
    const QByteArray assinatura =
        ssl.CalcHash(canonicoLibxml2(doc.get(), signedInfo), TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true);
    EXPECT_EQ(xmllib::Texto(xmllib::BuscarElemento(raiz, "SignatureValue")), assinatura);

    // The text is libxml2's serialisation of its own tree (start and end tags for empty elements, line
    // breaks taken out), and the model holds the signature's values.
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY);
    xmlSaveDoc(ctx, doc.get());
    xmlSaveClose(ctx);
    QByteArray serializado(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    serializado.removeIf([](char c) { return c == '\r' || c == '\n'; });
    EXPECT_EQ(assinado.toUtf8(), serializado);
    EXPECT_EQ(n->NFe.signature.DigestValue.toUtf8(), xmllib::Texto(xmllib::BuscarElemento(raiz, "DigestValue")));
    EXPECT_EQ(n->NFe.signature.SignatureValue.toUtf8(), assinatura);
    EXPECT_EQ(n->NFe.signature.URI, QStringLiteral("#NFe") + n->NumID());
    EXPECT_EQ(n->NFe.signature.X509Certificate, ssl.CertDERBase64());

    // Validating the signed tree and validating the signed text give the same answer.
    QString porTexto;
    const bool validaPorTexto =
        ssl.Validar(ExtrairNFe(assinado), m.motor.GerarNomeArqSchema(QStringLiteral("Nfe"), 4.00), porTexto);
    QString porArvore;
    try {
        n->Validar();
    } catch (const EMotorNFeException &) {
        porArvore = n->ErroValidacaoCompleto;
    }
    EXPECT_EQ(porArvore.isEmpty(), validaPorTexto) << porArvore.toStdString();
    if (!validaPorTexto) {
        EXPECT_TRUE(porArvore.endsWith(QStringLiteral("\r\n") + porTexto)) << porArvore.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Notas, PipelineAssinatura, ::testing::ValuesIn(notasteste::TodasAsNotas({1, 50, 990})),
                         [](const ::testing::TestParamInfo<Variante> &i) { return i.param.nome; });

// Notes at the edges: signed, then validated (on the signed tree when it stands for the text), they
// pass or fail as the validation of the signed text does, with its texts, and the second validation
// (on the text) says the same: a note the schema refuses, and one whose text holds "</NFe>" before its
// end.
class PipelineAssinaturaFalha : public ::testing::TestWithParam<Variante>
{
};

TEST_P(PipelineAssinaturaFalha, ValidacaoDaArvoreDaOMesmoTextoQueADoTexto)
{
    Motor m;
    NotaFiscal *n = m.nota(GetParam());
    n->Assinar();
    QString porTexto;
    const bool validaPorTexto = m.motor.SSL().Validar(
        ExtrairNFe(n->XMLAssinadoAtual()), m.motor.GerarNomeArqSchema(QStringLiteral("Nfe"), 4.00), porTexto);
    const QString esperado = QStringLiteral("Falha na validação dos dados da nota: ") +
                             QString::number(n->NFe.Ide.nNF) + QStringLiteral("\r\n") + n->Alertas +
                             QStringLiteral("\r\n") + porTexto;
    for (int vez = 0; vez < 2; ++vez) {
        try {
            n->Validar();
            EXPECT_TRUE(validaPorTexto) << vez;
        } catch (const EMotorNFeException &e) {
            EXPECT_FALSE(validaPorTexto) << vez;
            EXPECT_EQ(e.mensagem(), esperado) << vez;
            EXPECT_EQ(n->ErroValidacaoCompleto, esperado) << vez;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Notas, PipelineAssinaturaFalha,
                         ::testing::Values(Variante{"sem_xNome", [](TNFe &nfe) { nfe.Emit.xNome.clear(); }},
                                           Variante{"cdata_com_fim_da_nota",
                                                    [](TNFe &nfe) {
                                                        nfe.InfAdic.infCpl =
                                                            QStringLiteral("<![CDATA[ver </NFe> depois]]>");
                                                    }}),
                         [](const ::testing::TestParamInfo<Variante> &i) { return i.param.nome; });

// A set of large notes: past the limit the later notes let their trees go; every note keeps the same
// signed text, validates and verifies.
TEST(PipelineAssinaturaLote, NotasGrandesValidadasComOuSemArvore)
{
    Motor m;
    m.notas.Clear();
    for (int i = 0; i < 3; ++i) {
        NotaFiscal *n = m.notas.Add();
        notasteste::PreencherNotaComItens(n->NFe, 990);
        n->NFe.Ide.nNF = 100 + i;
    }
    m.notas.Assinar();
    std::vector<QString> assinados;
    for (int i = 0; i < m.notas.Count(); ++i) {
        const NotaFiscal &n = m.notas[i];
        EXPECT_EQ(n.XMLOriginal(), n.XMLAssinadoAtual());
        EXPECT_TRUE(n.XMLAssinadoAtual().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe")));
        assinados.push_back(n.XMLAssinadoAtual());
    }
    EXPECT_NO_THROW(m.notas.Validar());
    QString erros;
    EXPECT_TRUE(m.notas.VerificarAssinatura(erros)) << erros.toStdString();
    for (int i = 0; i < m.notas.Count(); ++i)
        EXPECT_EQ(m.notas[i].XMLAssinadoAtual(), assinados[size_t(i)]);
}

struct CasoCanonico {
    const char *nome;
    const char *xml;
    const char *elemento; // the apex, by local name
    bool direto;          // whether the direct writer takes it
};

// Documents at the edges of Canonical XML: escapes in text and attributes, CDATA, comments, empty
// elements, attribute order, namespace changes and undeclarations; and what the direct writer leaves
// to the library (prefixes, xml:* attributes in scope, processing instructions).
const CasoCanonico kCasos[] = {
    {"escapes",
     "<a xmlns=\"urn:x\"><b c=\"1 &amp; &lt; &gt; &quot; ' &#9;&#10;&#13;\">1 &amp; &lt; &gt; \" ' &#13;x</b></a>", "b",
     true},
    {"cdata_comentario_vazio", "<a xmlns=\"urn:x\"><b><![CDATA[<&>]]><!-- nota --><c/><d></d></b></a>", "b", true},
    {"ordem_atributos", "<a xmlns=\"urn:x\"><b z=\"1\" a=\"2\" Id=\"3\" m=\"4\"/></a>", "b", true},
    {"acentos", "<a xmlns=\"urn:x\"><b>Pão de queijo — ação</b></a>", "b", true},
    {"desdeclaracao", "<a xmlns=\"urn:x\"><b><c xmlns=\"\"><d/></c><e xmlns=\"urn:y\"/></b></a>", "b", true},
    {"mesmo_ns_redeclarado", "<a xmlns=\"urn:x\"><b><c xmlns=\"urn:x\"/></b></a>", "b", true},
    {"sem_namespace", "<a><b x=\"1\">t</b></a>", "b", true},
    {"apice_raiz", "<a xmlns=\"urn:x\" v=\"1\"><b/></a>", "a", true},
    {"prefixo_no_ancestral", "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:x\"><b/></p:a>", "b", false},
    {"prefixo_no_elemento", "<a xmlns=\"urn:x\"><p:b xmlns:p=\"urn:p\"><p:c/></p:b></a>", "b", false},
    {"xml_lang_no_ancestral", "<a xmlns=\"urn:x\" xml:lang=\"pt\"><b/></a>", "b", false},
    {"instrucao", "<a xmlns=\"urn:x\"><b><?pi x?></b></a>", "b", false},
};

TEST(CanonicoDireto, CasosDeBordaIguaisAosDaBiblioteca)
{
    for (const CasoCanonico &c : kCasos) {
        SCOPED_TRACE(c.nome);
        QString erro;
        xmllib::DocPtr doc = xmllib::Interpretar(QByteArray(c.xml), &erro);
        ASSERT_TRUE(doc) << erro.toStdString();
        xmlNode *alvo = xmllib::BuscarElemento(xmlDocGetRootElement(doc.get()), c.elemento);
        ASSERT_TRUE(alvo);
        const QByteArray esperado = canonicoLibxml2(doc.get(), alvo);
        QByteArray direto;
        EXPECT_EQ(xmllib::CanonizarDireto(alvo, nullptr, &direto), c.direto);
        if (c.direto) {
            EXPECT_EQ(direto, esperado);
        }
        QByteArray escolhido;
        ASSERT_TRUE(xmllib::Canonizar(doc.get(), alvo, nullptr, &escolhido));
        EXPECT_EQ(escolhido, esperado);
        EXPECT_EQ(canonicoEmPartes(doc.get(), alvo, nullptr), esperado);
    }
}

// In pieces, a large element is handed over in several; when the direct writer gives up after some
// pieces went out (a prefixed element near the end), those are dropped and the library's bytes follow.
TEST(CanonicoDireto, EmPartesIgualAoInteiro)
{
    for (const bool comPrefixo : {false, true}) {
        SCOPED_TRACE(comPrefixo ? "com prefixo no fim" : "sem prefixo");
        QByteArray xml = "<a xmlns=\"urn:x\"><b>";
        for (int i = 0; i < 20000; ++i)
            xml += "<i n=\"" + QByteArray::number(i) + "\">texto &amp; mais</i>";
        if (comPrefixo)
            xml += "<p:c xmlns:p=\"urn:p\"/>";
        xml += "</b></a>";
        xmllib::DocPtr doc = xmllib::Interpretar(xml);
        ASSERT_TRUE(doc);
        xmlNode *b = xmllib::BuscarElemento(xmlDocGetRootElement(doc.get()), "b");
        int pedacos = 0;
        const QByteArray partes = canonicoEmPartes(doc.get(), b, nullptr, &pedacos);
        EXPECT_EQ(partes, canonicoLibxml2(doc.get(), b));
        if (!comPrefixo) {
            EXPECT_GT(pedacos, 1);
        }
    }
}

TEST(CanonicoDireto, SubarvoreExcluidaFicaDeFora)
{
    xmllib::DocPtr doc = xmllib::Interpretar(
        QByteArrayLiteral("<a xmlns=\"urn:x\"><b>1</b><Signature xmlns=\"urn:s\"><c/></Signature><d>2</d></a>"));
    ASSERT_TRUE(doc);
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    xmlNode *sig = xmllib::BuscarElemento(raiz, "Signature");
    QByteArray direto, biblioteca;
    ASSERT_TRUE(xmllib::CanonizarDireto(raiz, sig, &direto));
    ASSERT_TRUE(xmllib::CanonizarComLibxml2(doc.get(), raiz, sig, &biblioteca));
    EXPECT_EQ(direto, biblioteca);
    EXPECT_EQ(direto, QByteArrayLiteral("<a xmlns=\"urn:x\"><b>1</b><d>2</d></a>"));
    // An apex inside the excluded subtree is left to the library.
    EXPECT_FALSE(xmllib::CanonizarDireto(xmllib::BuscarElemento(sig, "c"), sig, &direto));
}

// The signer takes the unsigned text over; when signing fails there (here: the certificate cannot be
// read when the key is first needed, inside the signer), the note still holds its unsigned text, and the error is the
// signer's.
TEST(PipelineAssinaturaFalhaNaAssinatura, NotaGuardaOTextoSemAssinatura)
{
    Motor m;
    m.motor.Configuracoes().Certificados.SetArquivoPFX(m.dir.path() + QStringLiteral("/nao-existe.pfx"));
    // A hook that leaves the text as it is: the certificate is first needed inside the signer.
    m.motor.SSL().AntesDeAssinar = [](const QString &xml, const QString &, const QString &) { return xml; };
    NotaFiscal *n = m.nota({"itens_2", [](TNFe &nfe) { notasteste::PreencherNotaComItens(nfe, 2); }});
    const QString semAssinatura = n->GerarXML();
    ASSERT_FALSE(semAssinatura.isEmpty());
    const QString alertas = n->Alertas;
    QString mensagem;
    try {
        n->Assinar();
        FAIL() << "assinou sem certificado";
    } catch (const EMotorDFeException &e) {
        mensagem = e.mensagem();
    }
    EXPECT_FALSE(mensagem.isEmpty());
    EXPECT_EQ(n->XMLOriginal(), semAssinatura);
    EXPECT_TRUE(n->XMLAssinadoAtual().isEmpty());
    EXPECT_EQ(n->Alertas, alertas);
}

struct CasoSerial {
    const char *nome;
    const char *xml;
    bool direto;              // whether the direct writer takes it with the declaration
    bool diretoSemDeclaracao; // and without it
};

// Documents at the edges of the saver's output: escapes in text and attributes (decimal references,
// unlike Canonical XML), accents, empty elements, namespace changes, the declaration; and what the
// direct writer leaves to the saver (CDATA, comments, processing instructions, prefixes, a top-level
// comment; standalone or another XML version in the declaration).
const CasoSerial kCasosSerial[] = {
    {"escapes",
     "<a xmlns=\"urn:x\"><b c=\"1 &amp; &lt; &gt; &quot; ' &#9;&#10;&#13;\">1 &amp; &lt; &gt; \" ' "
     "&#13;&#9;&#10;x</b></a>",
     true, true},
    {"acentos", "<a xmlns=\"urn:x\"><b c=\"ação\">Pão de queijo — ação</b></a>", true, true},
    {"vazios", "<a xmlns=\"urn:x\"><b/><c></c><d x=\"\"/></a>", true, true},
    {"namespaces", "<a xmlns=\"urn:x\"><b><c xmlns=\"\"><d/></c><e xmlns=\"urn:y\"/></b></a>", true, true},
    {"atributos_na_ordem", "<a z=\"1\" a=\"2\" Id=\"3\"><b>t</b></a>", true, true},
    {"declaracao", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a xmlns=\"urn:x\"><b>1</b></a>", true, true},
    {"standalone", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a><b/></a>", false, true},
    {"versao_1_1", "<?xml version=\"1.1\"?><a><b/></a>", false, true},
    {"cdata", "<a xmlns=\"urn:x\"><b><![CDATA[<&>]]></b></a>", false, false},
    {"comentario", "<a xmlns=\"urn:x\"><b><!-- nota --></b></a>", false, false},
    {"comentario_no_topo", "<!-- nota --><a><b/></a>", false, false},
    {"instrucao", "<a xmlns=\"urn:x\"><b><?pi x?></b></a>", false, false},
    {"prefixo", "<a xmlns=\"urn:x\"><p:b xmlns:p=\"urn:p\"><p:c/></p:b></a>", false, false},
    {"xml_lang", "<a xmlns=\"urn:x\" xml:lang=\"pt\"><b/></a>", false, false},
    {"fora_do_plano_basico", "<a xmlns=\"urn:x\"><b c=\"\xF0\x9D\x84\x9E\">\xF0\x9F\x98\x80 \xC3\xA7</b></a>", true,
     true},
};

// The saver's bytes as the signed documents keep them: line breaks out, decoded.
QString textoSemQuebras(QByteArray bytes)
{
    bytes.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return QString::fromUtf8(bytes);
}

TEST(SerialDireto, CasosDeBordaIguaisAosDaBiblioteca)
{
    for (const CasoSerial &c : kCasosSerial) {
        SCOPED_TRACE(c.nome);
        QString erro;
        xmllib::DocPtr doc = xmllib::Interpretar(QByteArray(c.xml), &erro);
        ASSERT_TRUE(doc) << erro.toStdString();
        for (const bool declaracao : {true, false}) {
            SCOPED_TRACE(declaracao ? "com declaração" : "sem declaração");
            const QByteArray esperado = xmllib::SerializarComLibxml2(doc.get(), declaracao);
            QByteArray direto;
            const bool tomado = declaracao ? c.direto : c.diretoSemDeclaracao;
            EXPECT_EQ(xmllib::SerializarDireto(doc.get(), declaracao, 0, &direto), tomado);
            if (tomado) {
                EXPECT_EQ(direto, esperado);
            }
            EXPECT_EQ(xmllib::Serializar(doc.get(), declaracao), esperado);
            EXPECT_EQ(xmllib::SerializarTextoSemQuebras(doc.get(), declaracao), textoSemQuebras(esperado));
        }
    }
}

// Nodes added by the signer (xmlNewChild, xmlNodeAddContent, xmlSetProp) are written as the saver
// writes them, and the signed notes themselves take the direct way.
TEST(SerialDireto, ArvoreAssinadaPeloCaminhoDireto)
{
    Motor m;
    NotaFiscal *n = m.nota({"itens_3", [](TNFe &nfe) { notasteste::PreencherNotaComItens(nfe, 3); }});
    n->Assinar();
    xmllib::DocPtr doc = ler(n->XMLAssinadoAtual());
    ASSERT_TRUE(doc);
    QByteArray direto;
    ASSERT_TRUE(xmllib::SerializarDireto(doc.get(), true, 0, &direto)) << "a nota saiu do caminho direto";
    EXPECT_EQ(direto, xmllib::SerializarComLibxml2(doc.get(), true));

    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    xmlNode *novo = xmlNewChild(raiz, nullptr, reinterpret_cast<const xmlChar *>("obs"), nullptr);
    xmlSetProp(novo, reinterpret_cast<const xmlChar *>("x"), reinterpret_cast<const xmlChar *>("a\tb\"ç"));
    xmlNodeAddContent(novo, reinterpret_cast<const xmlChar *>("<ação> & \r"));
    ASSERT_TRUE(xmllib::SerializarDireto(doc.get(), false, 0, &direto));
    EXPECT_EQ(direto, xmllib::SerializarComLibxml2(doc.get(), false));
    EXPECT_EQ(xmllib::SerializarTextoSemQuebras(doc.get(), false), textoSemQuebras(direto));

    // Bytes that are not UTF-8 in a node added by hand: the text is the saver's, decoded as
    // QString::fromUtf8 decodes.
    xmlNodeAddContent(novo, reinterpret_cast<const xmlChar *>("\xC3("));
    EXPECT_EQ(xmllib::SerializarTextoSemQuebras(doc.get(), false),
              textoSemQuebras(xmllib::SerializarComLibxml2(doc.get(), false)));
}

// The signer reads the note into a compact tree (short texts inside their nodes) and then removes
// an old signature and adds elements and their texts: written, canonicalised and validated, that
// tree gives what the ordinary tree gives after the same changes.
TEST(ArvoreCompacta, MesmasSaidasQueAArvoreComum)
{
    Motor m;
    NotaFiscal *n = m.nota({"itens_3", [](TNFe &nfe) { notasteste::PreencherNotaComItens(nfe, 3); }});
    n->Assinar();
    const QByteArray texto = n->XMLAssinadoAtual().toUtf8();
    QString erro;
    xmllib::DocPtr comum = xmllib::Interpretar(texto, &erro);
    xmllib::DocPtr compacta = xmllib::Interpretar(texto, &erro, true);
    ASSERT_TRUE(comum && compacta) << erro.toStdString();
    const QString schema = m.motor.GerarNomeArqSchema(QStringLiteral("Nfe"), n->NFe.infNFe.Versao());
    QString msgComum, msgCompacta;
    EXPECT_TRUE(xmllib::ValidarSchemaDoc(compacta.get(), schema, &msgCompacta)) << msgCompacta.toStdString();
    EXPECT_TRUE(xmllib::ValidarSchemaDoc(comum.get(), schema, &msgComum)) << msgComum.toStdString();
    for (xmlDoc *doc : {comum.get(), compacta.get()}) {
        xmlNode *raiz = xmlDocGetRootElement(doc);
        xmlNode *sig = xmllib::Filho(raiz, "Signature");
        ASSERT_TRUE(sig);
        xmlUnlinkNode(sig);
        xmlFreeNode(sig);
        xmlNode *novo = xmlNewChild(raiz, nullptr, reinterpret_cast<const xmlChar *>("extra"), nullptr);
        xmlNodeAddContent(novo, reinterpret_cast<const xmlChar *>("1"));
        xmlNodeAddContent(novo, reinterpret_cast<const xmlChar *>(" e mais um texto longo"));
    }
    EXPECT_EQ(xmllib::SerializarComLibxml2(compacta.get(), true), xmllib::SerializarComLibxml2(comum.get(), true));
    EXPECT_EQ(xmllib::SerializarTextoSemQuebras(compacta.get(), true),
              xmllib::SerializarTextoSemQuebras(comum.get(), true));
    xmlNode *infComum = xmllib::BuscarElemento(xmlDocGetRootElement(comum.get()), "infNFe");
    xmlNode *infCompacta = xmllib::BuscarElemento(xmlDocGetRootElement(compacta.get()), "infNFe");
    QByteArray canonicoComum, canonicoCompacta;
    ASSERT_TRUE(xmllib::CanonizarDireto(infCompacta, nullptr, &canonicoCompacta));
    ASSERT_TRUE(xmllib::CanonizarDireto(infComum, nullptr, &canonicoComum));
    EXPECT_EQ(canonicoCompacta, canonicoComum);
    EXPECT_EQ(canonicoLibxml2(compacta.get(), infCompacta), canonicoComum);
    // Both now fail the schema the same way (the extra element), and both free cleanly.
    EXPECT_FALSE(xmllib::ValidarSchemaDoc(comum.get(), schema, &msgComum));
    EXPECT_FALSE(xmllib::ValidarSchemaDoc(compacta.get(), schema, &msgCompacta));
    EXPECT_EQ(msgCompacta, msgComum);
}

// Read from text in pieces, a document is the one read from its UTF-8 whole: accents, characters
// outside the basic plane, lone surrogates, a declaration; and the same failures.
TEST(InterpretarTexto, MesmoDocumentoQueDoUtf8)
{
    QString grande = QStringLiteral("<a xmlns=\"urn:x\">");
    for (int i = 0; i < 5000; ++i)
        grande += QStringLiteral("<b n=\"%1\">ação — 日本</b>").arg(i);
    grande += QStringLiteral("</a>");
    const QString casos[] = {grande,
                             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Pão</a>"),
                             QString::fromUtf8("<a>\xF0\x9F\x98\x80</a>"),
                             QStringLiteral("<a>") + QString(QChar(0xD800)) + QStringLiteral("</a>"),
                             QStringLiteral("<a><b></a>"),
                             QStringLiteral("<!DOCTYPE a><a/>"),
                             QString()};
    for (const QString &t : casos) {
        SCOPED_TRACE(t.left(40).toStdString());
        QString erroTexto, erroBytes;
        xmllib::DocPtr porTexto = xmllib::InterpretarTexto(t, &erroTexto, true);
        xmllib::DocPtr porBytes = xmllib::Interpretar(t.toUtf8(), &erroBytes);
        ASSERT_EQ(bool(porTexto), bool(porBytes));
        EXPECT_EQ(erroTexto, erroBytes);
        if (porBytes) {
            EXPECT_EQ(xmllib::SerializarComLibxml2(porTexto.get(), true),
                      xmllib::SerializarComLibxml2(porBytes.get(), true));
        }
    }
}

// The UTF-8 of a text in a buffer of its exact size: the bytes QString::toUtf8 gives.
TEST(Utf8, MesmosBytesQueToUtf8)
{
    const QString casos[] = {QString(), QStringLiteral("abc"), QStringLiteral("ação — Pão"),
                             QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E"),
                             QString(QChar(0xD800)) + QStringLiteral("x") + QString(QChar(0xDC00))};
    for (const QString &t : casos) {
        SCOPED_TRACE(t.toStdString());
        const QByteArray r = xmllib::Utf8(t);
        EXPECT_EQ(r, t.toUtf8());
        EXPECT_LE(r.capacity(), qsizetype(t.size()) * 3 / 2 + 8) << "a buffer of the text's size, not three times it";
    }
}

} // namespace
