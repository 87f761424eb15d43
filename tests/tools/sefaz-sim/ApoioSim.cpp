/*
 * Builds the SOAP requests used by the SEFAZ simulator tests and reads their replies. Nota,
 * InutNFe and the event builders produce XML signed with a single shared certificate facade.
 * Envelope wraps a message in SOAP 1.2 under a namespace derived from the service, and Chamar
 * sends it to a SimuladorSefaz at the matching path. Retorno copies the first element inside
 * Body/nfeResultMsg into its own document for field lookups, and ErrosSchema validates it with
 * xmllint against a schema folder that is assembled once per process.
 */
#include "ApoioSim.h"

#include "PkiTeste.h"
#include "tests/engine/xml/NotasTeste.h"
#include "tests/support/TestSupport.h"

#include "engine/security/TDFeSSLXmlSignLibXml2.h"
#include "engine/security/XmlLibXml2.h"
#include "engine/xml/TNFeW.h"
#include "tools/sefaz-sim/XmlSim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>

using namespace sefazsim;

namespace apoiosim
{

namespace
{

// The facade is created on the first call and reused by every signing for the rest of the process.
TDFeSSL &Facade()
{
    static std::unique_ptr<TDFeSSL> ssl = pki::FacadeEmpresa();
    return *ssl;
}

// doc names the element that is signed and inf the element that the reference points at. The XML
// declaration is stripped from the result so it can be embedded as a fragment in a batch or
// envelope.
QByteArray Assinar(const QByteArray &xml, const char *doc, const char *inf)
{
    const QString assinado =
        Facade().Assinar(QString::fromUtf8(xml), QString::fromLatin1(doc), QString::fromLatin1(inf));
    return TDFeSSLXmlSignLibXml2::RemoverDeclaracao(assinado).toUtf8();
}

// A message root in the NF-e namespace with versao.
xmlNode *RaizNFe(ConstrutorXml &b, const char *nome, const char *versao)
{
    xmlNode *r = b.Raiz(nome, kNsNFe);
    b.DefinirAtributo(r, "versao", QString::fromLatin1(versao));
    return r;
}

QByteArray SemDeclaracao(const ConstrutorXml &b)
{
    return xmllib::Serializar(b.Documento(), false);
}

// The event Id is "ID" followed by the type, the key and the sequence number padded to two digits.
// For example, type 110111 with sequence 1 gives "ID110111" + key + "01". cOrgao is taken from the
// first two characters of the key and the CNPJ from characters 6 to 19. The detalhe callback fills
// detEvento before the event is signed, so its content is covered by the signature, and the signed
// event is then placed in an envEvento batch with idLote 7.
QByteArray Evento(const QString &tipo, const QString &chave, int nSeq,
                  const std::function<void(ConstrutorXml &, xmlNode *)> &detalhe)
{
    ConstrutorXml b;
    xmlNode *ev = RaizNFe(b, "evento", "1.00");
    xmlNode *inf = b.Elemento(ev, "infEvento");
    b.DefinirAtributo(inf, "Id", QStringLiteral("ID%1%2%3").arg(tipo, chave).arg(nSeq, 2, 10, QLatin1Char('0')));
    b.Elemento(inf, "cOrgao", chave.left(2));
    b.Elemento(inf, "tpAmb", QStringLiteral("2"));
    b.Elemento(inf, "CNPJ", chave.mid(6, 14));
    b.Elemento(inf, "chNFe", chave);
    b.Elemento(inf, "dhEvento", QStringLiteral("2024-03-11T10:00:00-03:00"));
    b.Elemento(inf, "tpEvento", tipo);
    b.Elemento(inf, "nSeqEvento", QString::number(nSeq));
    b.Elemento(inf, "verEvento", QStringLiteral("1.00"));
    xmlNode *det = b.Elemento(inf, "detEvento");
    b.DefinirAtributo(det, "versao", QStringLiteral("1.00"));
    detalhe(b, det);
    const QByteArray assinado = Assinar(SemDeclaracao(b), "evento", "infEvento");

    ConstrutorXml lote;
    xmlNode *env = RaizNFe(lote, "envEvento", "1.00");
    lote.Elemento(env, "idLote", QStringLiteral("7"));
    lote.AnexarFragmento(env, assinado);
    return SemDeclaracao(lote);
}

// Merges every .xsd from the resources with the event-return schema from the test data into one
// temporary directory. call_once makes the copy happen once, and the static directory lives until
// the process exits.
const QString &PastaSchemasTeste()
{
    static QTemporaryDir pasta;
    static std::once_flag uma;
    std::call_once(uma, [] {
        const QDir origem(testsupport::resourcesDir() + QStringLiteral("/schemas"));
        for (const QString &f : origem.entryList({QStringLiteral("*.xsd")}, QDir::Files))
            QFile::copy(origem.filePath(f), pasta.filePath(f));
        QFile::copy(QStringLiteral(RAVENDO_TEST_DATA_DIR "/retEnvEvento_v1.00.xsd"),
                    pasta.filePath(QStringLiteral("retEnvEvento_v1.00.xsd")));
    });
    static const QString caminho = pasta.path();
    return caminho;
}

} // namespace

// ajustar changes the note model before the XML is generated, while antesDeAssinar edits the
// generated text. Either way the signature covers the altered result, so tests can send notes that
// are validly signed but wrong in content.
QByteArray Nota(int nNF, const std::function<void(TNFe &)> &ajustar,
                const std::function<QString(QString)> &antesDeAssinar)
{
    TNFe nfe;
    notasteste::PreencherNotaBase(nfe);
    nfe.Ide.nNF = nNF;
    if (ajustar)
        ajustar(nfe);
    TNFeW w(&nfe);
    w.GerarXml();
    QString xml = TDFeSSLXmlSignLibXml2::RemoverDeclaracao(w.Gerador.ArquivoFormatoXML);
    if (antesDeAssinar)
        xml = antesDeAssinar(xml);
    return Assinar(xml.toUtf8(), "NFe", "infNFe");
}

// Returns the infNFe Id attribute without its first three characters.
QString Chave(const QByteArray &nfe)
{
    xmllib::DocPtr doc = xmllib::Interpretar(nfe);
    return Atributo(Filho(xmlDocGetRootElement(doc.get()), "infNFe"), "Id").mid(3);
}

QString Digest(const QByteArray &nfe)
{
    xmllib::DocPtr doc = xmllib::Interpretar(nfe);
    return Texto(xmlDocGetRootElement(doc.get()), {"Signature", "SignedInfo", "Reference", "DigestValue"});
}

QByteArray ConsStatServ(const QString &tpAmb)
{
    ConstrutorXml b;
    xmlNode *r = RaizNFe(b, "consStatServ", "4.00");
    b.Elemento(r, "tpAmb", tpAmb);
    b.Elemento(r, "cUF", QStringLiteral("35"));
    b.Elemento(r, "xServ", QStringLiteral("STATUS"));
    return SemDeclaracao(b);
}

// Notes are appended in the given order, and indSinc is "1" only when sincrono is true.
QByteArray EnviNFe(const QList<QByteArray> &notas, bool sincrono, const QString &idLote)
{
    ConstrutorXml b;
    xmlNode *r = RaizNFe(b, "enviNFe", "4.00");
    b.Elemento(r, "idLote", idLote);
    b.Elemento(r, "indSinc", sincrono ? QStringLiteral("1") : QStringLiteral("0"));
    for (const QByteArray &n : notas)
        b.AnexarFragmento(r, n);
    return SemDeclaracao(b);
}

QByteArray ConsReciNFe(const QString &nRec)
{
    ConstrutorXml b;
    xmlNode *r = RaizNFe(b, "consReciNFe", "4.00");
    b.Elemento(r, "tpAmb", QStringLiteral("2"));
    b.Elemento(r, "nRec", nRec);
    return SemDeclaracao(b);
}

QByteArray ConsSitNFe(const QString &chave, const QString &tpAmb)
{
    ConstrutorXml b;
    xmlNode *r = RaizNFe(b, "consSitNFe", "4.00");
    b.Elemento(r, "tpAmb", tpAmb);
    b.Elemento(r, "xServ", QStringLiteral("CONSULTAR"));
    b.Elemento(r, "chNFe", chave);
    return SemDeclaracao(b);
}

// The signature covers infInut, and the environment, state, year, model and series are fixed.
QByteArray InutNFe(int inicial, int final, const QString &cnpj)
{
    ConstrutorXml b;
    xmlNode *r = RaizNFe(b, "inutNFe", "4.00");
    xmlNode *inf = b.Elemento(r, "infInut");
    b.DefinirAtributo(inf, "Id",
                      QStringLiteral("ID3524%1055001%2%3")
                          .arg(cnpj)
                          .arg(inicial, 9, 10, QLatin1Char('0'))
                          .arg(final, 9, 10, QLatin1Char('0')));
    b.Elemento(inf, "tpAmb", QStringLiteral("2"));
    b.Elemento(inf, "xServ", QStringLiteral("INUTILIZAR"));
    b.Elemento(inf, "cUF", QStringLiteral("35"));
    b.Elemento(inf, "ano", QStringLiteral("24"));
    b.Elemento(inf, "CNPJ", cnpj);
    b.Elemento(inf, "mod", QStringLiteral("55"));
    b.Elemento(inf, "serie", QStringLiteral("1"));
    b.Elemento(inf, "nNFIni", QString::number(inicial));
    b.Elemento(inf, "nNFFin", QString::number(final));
    b.Elemento(inf, "xJust", QStringLiteral("Numeracao pulada por falha no sistema"));
    return Assinar(SemDeclaracao(b), "inutNFe", "infInut");
}

QByteArray Cancelamento(const QString &chave, const QString &nProt, int nSeq)
{
    return Evento(QStringLiteral("110111"), chave, nSeq, [&](ConstrutorXml &b, xmlNode *det) {
        b.Elemento(det, "descEvento", QStringLiteral("Cancelamento"));
        b.Elemento(det, "nProt", nProt);
        b.Elemento(det, "xJust", QStringLiteral("Pedido cancelado pelo cliente"));
    });
}

// The xCondUso text is a fixed literal, so any test that compares it against the simulator depends
// on this exact wording.
QByteArray CartaCorrecao(const QString &chave, int nSeq, const QString &correcao)
{
    return Evento(QStringLiteral("110110"), chave, nSeq, [&](ConstrutorXml &b, xmlNode *det) {
        b.Elemento(det, "descEvento", QStringLiteral("Carta de Correcao"));
        b.Elemento(det, "xCorrecao", correcao);
        b.Elemento(det, "xCondUso",
                   QStringLiteral(
                       "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
                       "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
                       "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
                       "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
                       "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
                       "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida."));
    });
}

// The nfeDadosMsg namespace is the WSDL base followed by the service name, the same name Caminho
// uses for the path. If the message cannot be embedded, the text "<malformado" is returned, which
// is not well-formed, so the simulator receives a malformed request.
QByteArray Envelope(TServicoSim servico, const QByteArray &mensagem)
{
    ConstrutorXml b;
    xmlNode *env = b.Raiz("Envelope", kNsSoap12, "soap12");
    xmlNode *body = b.Elemento(env, "Body");
    xmlNode *dados = b.ElementoNs(body, "nfeDadosMsg",
                                  (QString::fromLatin1(kNsWsdlBase) + NomeServico(servico)).toUtf8().constData());
    if (!b.AnexarFragmento(dados, mensagem))
        return "<malformado";
    return b.Xml();
}

QString Caminho(TServicoSim servico)
{
    return QStringLiteral("/ws/") + NomeServico(servico);
}

// When parsing fails, or the Body/nfeResultMsg path is missing, or it has no element child, m_doc
// stays null and every accessor returns empty text or 0. The first element child is copied into
// its own document so it outlives the envelope, and the shared_ptr with xmlFreeDoc lets copies of
// a Retorno share that document.
Retorno::Retorno(const QByteArray &envelope)
{
    xmllib::DocPtr doc = xmllib::Interpretar(envelope);
    xmlNode *msg = doc ? sefazsim::Caminho(xmlDocGetRootElement(doc.get()), {"Body", "nfeResultMsg"}) : nullptr;
    xmlNode *ret = nullptr;
    for (xmlNode *n = msg ? msg->children : nullptr; n && !ret; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            ret = n;
    if (!ret)
        return;
    xmllib::DocPtr proprio = CopiarParaDocumento(ret);
    m_xml = xmllib::Serializar(proprio.get(), true);
    m_doc = std::shared_ptr<xmlDoc>(proprio.release(), xmlFreeDoc);
}

QString Retorno::Raiz() const
{
    return m_doc ? QString::fromUtf8(Nome(xmlDocGetRootElement(m_doc.get()))) : QString();
}

QString Retorno::Campo(const char *nome) const
{
    if (!m_doc)
        return {};
    return Texto(xmllib::BuscarElemento(xmlDocGetRootElement(m_doc.get()), nome));
}

namespace
{
// Walks n, its siblings and all their descendants depth first, so nested elements with the same
// name are all collected in document order.
void Coletar(xmlNode *n, const char *nome, std::vector<xmlNode *> &saida)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (Nome(n) == nome)
            saida.push_back(n);
        Coletar(n->children, nome, saida);
    }
}
} // namespace

// n is zero-based, and nome is searched only among the children of the chosen element. For
// example, CampoEm("protNFe", 1, "cStat") reads cStat from the second protNFe, and an index past
// the end yields empty text.
QString Retorno::CampoEm(const char *dentro, int n, const char *nome) const
{
    if (!m_doc)
        return {};
    std::vector<xmlNode *> lista;
    Coletar(xmlDocGetRootElement(m_doc.get()), dentro, lista);
    if (n >= int(lista.size()))
        return {};
    return Texto(xmllib::BuscarElemento(lista[size_t(n)]->children, nome));
}

int Retorno::Contar(const char *nome) const
{
    if (!m_doc)
        return 0;
    std::vector<xmlNode *> lista;
    Coletar(xmlDocGetRootElement(m_doc.get()), nome, lista);
    return int(lista.size());
}

// Picks the schema from the root name: retEnvEvento uses the v1.00 file and every other root uses
// root + "_v4.00.xsd". Returns empty text when xmllint accepts the reply; otherwise it returns
// xmllint's output followed by the XML so the failure message shows both.
QString Retorno::ErrosSchema() const
{
    if (!m_doc)
        return QStringLiteral("sem resposta legível");
    const QString raiz = Raiz();
    const QString schema = raiz == QLatin1String("retEnvEvento") ? QStringLiteral("retEnvEvento_v1.00.xsd")
                                                                 : raiz + QStringLiteral("_v4.00.xsd");
    QTemporaryDir tmp;
    const QString arquivo = tmp.filePath(QStringLiteral("resposta.xml"));
    testsupport::writeFile(arquivo, m_xml);
    QByteArray saida;
    const int rc = testsupport::runProgram(QStringLiteral("xmllint"),
                                           {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                            PastaSchemasTeste() + QLatin1Char('/') + schema, arquivo},
                                           &saida, 30000);
    return rc == 0 ? QString() : QString::fromUtf8(saida) + QString::fromUtf8(m_xml);
}

// Returns nullptr when Iniciar fails, and the error text is discarded.
std::unique_ptr<SimuladorSefaz> NovoSimulador(TConfigSim config)
{
    auto sim = std::make_unique<SimuladorSefaz>(std::move(config));
    QString erro;
    if (!sim->Iniciar(&erro))
        return nullptr;
    return sim;
}

// The same service value picks both the request path and the envelope namespace, so they always
// agree.
TRespostaSim Chamar(SimuladorSefaz &sim, TServicoSim servico, const QByteArray &mensagem, const QString &cnpjCliente)
{
    return sim.Atender(Caminho(servico), Envelope(servico, mensagem), cnpjCliente);
}

} // namespace apoiosim
