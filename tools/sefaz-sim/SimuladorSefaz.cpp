/*
 * Simulates the NF-e authority's web services for homologation. Atender takes each request under a
 * single lock: it counts the call, takes the fault modes in force, checks the SOAP 1.2 envelope,
 * copies the message out of nfeDadosMsg and validates it against its schema. It then hands the
 * message to one handler per service, and every handler writes its answer through RespostaSimples.
 * Notes, batches, number ranges and events live in m_estado; a handler that changes them sets
 * Contexto::mudouEstado so that Persistir saves the state once the request is done. Controlar and
 * DefinirFalhas change the fault modes under the same lock.
 */
#include "tools/sefaz-sim/SimuladorSefaz.h"

#include "engine/security/TDFeSSLXmlSignLibXml2.h"
#include "engine/xml/ChaveAcesso.h"
#include "platform/Relogio.h"

#include <QDateTime>
#include <QStringList>

#include <libxml/tree.h>

#include <algorithm>

namespace sefazsim
{

namespace
{

// Written as verAplic in every answer and protocol, and as the versao attribute of the result
// elements (4.00 for notes, 1.00 for events).
constexpr const char *kVerAplic = "SEFAZ-SIM-4.00";
constexpr const char *kVersaoNFe = "4.00";
constexpr const char *kVersaoEvento = "1.00";

// Binds each service to three names: its URL path, its key in the service table, and the schema
// its message is validated against.
struct DefServico {
    TServicoSim servico;
    const char *nome;   // after "/ws/" and after the WSDL base
    const char *chave;  // key stem in the service table
    const char *schema; // schema of the message
};

// Order matters only for TabelaServicos, which writes one line per entry in this order, and for
// Def's fallback to the first entry.
const DefServico kServicos[] = {
    {TServicoSim::Status, "NFeStatusServico4", "NfeStatusServico", "consStatServ_v4.00.xsd"},
    {TServicoSim::Autorizacao, "NFeAutorizacao4", "NfeAutorizacao", "enviNFe_v4.00.xsd"},
    {TServicoSim::RetAutorizacao, "NFeRetAutorizacao4", "NfeRetAutorizacao", "consReciNFe_v4.00.xsd"},
    {TServicoSim::ConsultaProtocolo, "NFeConsultaProtocolo4", "NfeConsultaProtocolo", "consSitNFe_v4.00.xsd"},
    {TServicoSim::Inutilizacao, "NFeInutilizacao4", "NfeInutilizacao", "inutNFe_v4.00.xsd"},
    {TServicoSim::RecepcaoEvento, "NFeRecepcaoEvento4", "RecepcaoEvento", "envEvento_v1.00.xsd"},
};

// Linear search; an enum value with no entry falls back to the status service's definition.
const DefServico &Def(TServicoSim s)
{
    for (const auto &d : kServicos)
        if (d.servico == s)
            return d;
    return kServicos[0];
}

// The authority's clock: the process clock (the real one, unless a test in the same process set its
// own, so that a test that moves the program's clock moves SEFAZ's with it).
QDateTime RelogioSefaz()
{
    // toUTC keeps comparisons and the offset arithmetic in Agora independent of the host's time
    // zone.
    return ::Agora().toUTC();
}

// Date-time of the authority: Brasília time (UTC-03:00), as the layout's TDateTimeUTC writes it.
QString Agora()
{
    // Shifts the UTC instant back three hours and writes the fixed offset. For example, 12:00:00
    // UTC becomes "…T09:00:00-03:00" and 01:00:00 UTC becomes 22:00:00 of the day before.
    return RelogioSefaz().addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
}

// xMotivo for each cStat the simulator produces. Any other code, such as a denial code taken from
// m_config.denegar that is not listed here, gets the bare "Rejeição".
QString Motivo(int cStat)
{
    switch (cStat) {
    case 100:
        return QStringLiteral("Autorizado o uso da NF-e");
    case 101:
        return QStringLiteral("Cancelamento de NF-e homologado");
    case 102:
        return QStringLiteral("Inutilização de número homologado");
    case 103:
        return QStringLiteral("Lote recebido com sucesso");
    case 104:
        return QStringLiteral("Lote processado");
    case 105:
        return QStringLiteral("Lote em processamento");
    case 106:
        return QStringLiteral("Lote não localizado");
    case 107:
        return QStringLiteral("Serviço em Operação");
    case 108:
        return QStringLiteral("Serviço Paralisado Momentaneamente (curto prazo)");
    case 109:
        return QStringLiteral("Serviço Paralisado sem Previsão");
    case 110:
        return QStringLiteral("Uso Denegado");
    case 128:
        return QStringLiteral("Lote de Evento Processado");
    case 150:
        return QStringLiteral("Autorizado o uso da NF-e, autorização fora de prazo");
    case 135:
        return QStringLiteral("Evento registrado e vinculado a NF-e");
    case 155:
        return QStringLiteral("Cancelamento homologado fora de prazo");
    case 204:
        return QStringLiteral("Rejeição: Duplicidade de NF-e");
    case 205:
        return QStringLiteral("Rejeição: NF-e está denegada na base de dados da SEFAZ");
    case 206:
        return QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ");
    case 213:
        return QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
    case 215:
        return QStringLiteral("Rejeição: Falha no schema XML");
    case 217:
        return QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    case 226:
        return QStringLiteral("Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    case 222:
        return QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
    case 223:
        return QStringLiteral("Rejeição: CNPJ do transmissor do lote difere do CNPJ do transmissor da consulta");
    case 225:
        return QStringLiteral("Rejeição: Falha no Schema XML da NFe");
    case 241:
        return QStringLiteral("Rejeição: Um número da faixa já foi utilizado");
    case 252:
        return QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento");
    case 253:
        return QStringLiteral("Rejeição: Digito Verificador da chave de acesso composta inválida");
    case 256:
        return QStringLiteral("Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ");
    case 297:
        return QStringLiteral("Rejeição: Assinatura difere do calculado");
    case 301:
        return QStringLiteral("Uso Denegado: Irregularidade fiscal do emitente");
    case 302:
        return QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário");
    case 420:
        return QStringLiteral("Rejeição: Cancelamento para NF-e já cancelada");
    case 452:
        return QStringLiteral("Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e (indSinc=1)");
    case 491:
        return QStringLiteral("Rejeição: O tpEvento informado inválido");
    case 494:
        return QStringLiteral("Rejeição: Chave de Acesso inexistente");
    case 502:
        return QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos "
                              "campos correspondentes");
    case 563:
        return QStringLiteral("Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
    case 572:
        return QStringLiteral("Rejeição: Erro Atributo ID do evento não corresponde a concatenação dos campos "
                              "(\"ID\" + tpEvento + chNFe + nSeqEvento)");
    case 573:
        return QStringLiteral("Rejeição: Duplicidade de Evento");
    case 574:
        return QStringLiteral("Rejeição: O autor do evento diverge do emissor da NF-e");
    case 578:
        return QStringLiteral("Rejeição: A data do evento não pode ser maior que a data do processamento");
    case 580:
        return QStringLiteral("Rejeição: O evento exige uma NF-e autorizada");
    case 999:
        return QStringLiteral("Rejeição: Erro não catalogado");
    default:
        return QStringLiteral("Rejeição");
    }
}

// True when a date-time with offset names an instant more than five minutes after the authority's
// clock (the instant is compared, whatever offset the sender wrote); a text without an offset is not
// judged here (the schema requires one).
bool NoFuturo(const QString &dataHora)
{
    // A text with no offset parses to Qt::LocalTime and is accepted. With an offset, the instant
    // is compared in UTC. With the clock at 10:00 UTC, an event at 10:04 passes and one at 10:06
    // is refused.
    const QDateTime t = QDateTime::fromString(dataHora, Qt::ISODate);
    if (!t.isValid() || t.timeSpec() == Qt::LocalTime)
        return false;
    return t.toUTC() > RelogioSefaz().addSecs(300);
}

QString Digitos(const QString &s)
{
    // Keeps only the digit characters, so the CNPJ read from the client certificate compares with
    // the bare digits in the XML.
    QString d;
    for (QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

// Same company: CNPJ roots (first 8 digits) for two CNPJs, the whole number otherwise.
bool MesmoContribuinte(const QString &a, const QString &b)
{
    // An empty side never matches, so a connection whose certificate yields no CNPJ is refused by
    // every check that calls this.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Two 14-digit numbers match on their first eight digits: 12345678000199 and 12345678000280
    // are the same company. An 11-digit CPF must match in full.
    if (a.size() == 14 && b.size() == 14)
        return a.left(8) == b.left(8);
    return a == b;
}

QString Zeros(qint64 v, int largura)
{
    // Left-pads with zeros to at least largura digits; a wider value is written in full and is not
    // cut, so callers that need an exact width reduce it with % first.
    return QStringLiteral("%1").arg(v, largura, 10, QLatin1Char('0'));
}

// Result of every signature of a document, by its reference ("#NFe3519...").
std::map<QString, bool> Assinaturas(xmlDoc *doc)
{
    // The message is serialized again because the verifier works on text. Keys keep the leading
    // '#', as in the Reference URI.
    std::map<QString, bool> mapa;
    const QString xml = QString::fromUtf8(Serializar(doc));
    for (const auto &r : TDFeSSLXmlSignLibXml2::VerificarTodas(xml))
        mapa[r.Referencia] = mapa.count(r.Referencia) ? (mapa[r.Referencia] && r.Valida) : r.Valida;
    return mapa;
}

bool AssinaturaValida(const std::map<QString, bool> &mapa, const QString &id)
{
    // A reference with no signature at all counts as invalid, the same as a failed one.
    const auto it = mapa.find(QLatin1Char('#') + id);
    return it != mapa.end() && it->second;
}

} // namespace

QString NomeServico(TServicoSim servico)
{
    return QString::fromLatin1(Def(servico).nome);
}

// Exact match on "/ws/" plus the service name, ignoring case: "/ws/nfestatusservico4" finds
// Status, while a trailing slash or a query finds nothing and Atender answers 404.
std::optional<TServicoSim> ServicoPorCaminho(const QString &caminho)
{
    for (const auto &d : kServicos)
        if (caminho.compare(QStringLiteral("/ws/") + QLatin1String(d.nome), Qt::CaseInsensitive) == 0)
            return d.servico;
    return std::nullopt;
}

QByteArray TabelaServicos(const QString &urlBase)
{
    static const char *lugares[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF",   "ES",   "GO",     "MA",    "MG",
                                    "MS", "MT", "PA", "PB", "PE", "PI", "PR",   "RJ",   "RN",     "RO",    "RR",
                                    "RS", "SC", "SE", "SP", "TO", "AN", "SVAN", "SVRS", "SVC-AN", "SVC-RS"};
    QString texto = QStringLiteral("; SEFAZ homologation simulator at %1: every state and shared environment\n"
                                   "; points here (production sections too, so that a client set for production\n"
                                   "; is answered with 252 instead of reaching an authority).\n")
                        .arg(urlBase);
    // H and P get identical URLs. The production sections exist only so that a client set for
    // production reaches the simulator and is refused with 252.
    for (const char *ambiente : {"H", "P"}) {
        for (const char *lugar : lugares) {
            texto += QStringLiteral("\n[NFe_%1_%2]\n").arg(QLatin1String(lugar), QLatin1String(ambiente));
            for (const auto &d : kServicos)
                texto +=
                    QStringLiteral("%1_4.00=%2/ws/%3\n").arg(QLatin1String(d.chave), urlBase, QLatin1String(d.nome));
        }
    }
    return texto.toUtf8();
}

// Per-request working state shared by Atender, RespostaSimples and the service handlers; it lives
// only for one call of Atender.
struct SimuladorSefaz::Contexto {
    TServicoSim servico = TServicoSim::Status;
    QString cnpjCliente;
    xmllib::DocPtr docMensagem; // the content of nfeDadosMsg as its own document (null when none)
    // Root element of docMensagem; the handlers read the request through it, so it is valid only
    // while docMensagem lives.
    xmlNode *mensagem = nullptr;
    // Builds the answer envelope; the handlers append to the tree that RespostaSimples starts.
    ConstrutorXml b;
    // The nfeResultMsg element under which RespostaSimples places the service's ret element.
    xmlNode *resultMsg = nullptr;
    // Set by RespostaSimples; the batch handlers then overwrite it with the first item's result so
    // the log and TRespostaSim report that.
    int cStat = 0;
    // Set by any handler that changed m_estado, including a receipt or protocol sequence moving
    // on; Atender calls Persistir once when it is true.
    bool mudouEstado = false;
    bool foraPrazo = false; // out of time: accepted cancellations are registered with 155
    // Read from the message as far as it can be read.
    int cUF = 0;
    QString chNFe;
    QString nRec;
    QString idLote;
};

SimuladorSefaz::SimuladorSefaz(TConfigSim config) : m_config(std::move(config)) {}

SimuladorSefaz::~SimuladorSefaz() = default;

// Prepares the schemas in the configured folder, or in a temporary folder that m_pastaTemporaria
// keeps alive for the simulator's lifetime, then loads the saved state if a state file is
// configured. Each failure stops here with erro filled in.
bool SimuladorSefaz::Iniciar(QString *erro)
{
    std::lock_guard<std::mutex> g(m_trava);
    QString pasta = m_config.pastaSchemas;
    if (pasta.isEmpty()) {
        m_pastaTemporaria = std::make_unique<QTemporaryDir>();
        if (!m_pastaTemporaria->isValid()) {
            *erro = QStringLiteral("não foi possível criar a pasta temporária dos schemas");
            return false;
        }
        pasta = m_pastaTemporaria->path();
    }
    if (!m_schemas.Preparar(pasta, erro))
        return false;
    if (!m_config.arquivoEstado.isEmpty() && !m_estado.Carregar(m_config.arquivoEstado, erro))
        return false;
    return true;
}

void SimuladorSefaz::Registrar(const QString &linha) const
{
    if (m_config.Log)
        m_config.Log(linha);
}

// vezes > 0 sets only the temporary faults and leaves the permanent ones untouched. vezes <= 0
// replaces the permanent faults and drops any pending temporary count.
void SimuladorSefaz::DefinirFalhas(const TFalhasSim &falhas, int vezes)
{
    std::lock_guard<std::mutex> g(m_trava);
    if (vezes > 0) {
        m_falhasTemporarias = falhas;
        m_vezes = vezes;
    } else {
        m_config.falhas = falhas;
        m_vezes = 0;
    }
}

// Reports the temporary faults while calls remain on the count, without using one up.
TFalhasSim SimuladorSefaz::Falhas() const
{
    std::lock_guard<std::mutex> g(m_trava);
    return m_vezes > 0 ? m_falhasTemporarias : m_config.falhas;
}

// No lock here: the only caller, Atender, already holds m_trava. With m_vezes = 2, the next two
// service calls get the temporary faults and the third gets m_config.falhas again.
TFalhasSim SimuladorSefaz::ConsumirFalhas()
{
    if (m_vezes > 0) {
        --m_vezes;
        return m_falhasTemporarias;
    }
    return m_config.falhas;
}

// Counts every call to a known path, including calls answered with a simulated HTTP fault or a
// SOAP fault; an unknown path is not counted.
int SimuladorSefaz::Chamadas(TServicoSim servico) const
{
    std::lock_guard<std::mutex> g(m_trava);
    const auto it = m_chamadas.find(servico);
    return it == m_chamadas.end() ? 0 : it->second;
}

TEstadoSefaz SimuladorSefaz::Estado() const
{
    std::lock_guard<std::mutex> g(m_trava);
    return m_estado;
}

QString SimuladorSefaz::ErroPersistencia() const
{
    std::lock_guard<std::mutex> g(m_trava);
    return m_erroPersistencia;
}

// Called with m_trava held. A failed write keeps its error for ErroPersistencia and logs it; the
// next successful write clears it.
void SimuladorSefaz::Persistir()
{
    if (m_config.arquivoEstado.isEmpty())
        return;
    QString erro;
    if (m_estado.Gravar(m_config.arquivoEstado, &erro)) {
        m_erroPersistencia.clear();
    } else {
        m_erroPersistencia = erro;
        Registrar(QStringLiteral("ERRO ao gravar o estado: ") + erro);
    }
}

// Both GET and POST /controle land here. A blank body changes nothing and only reports the faults,
// so GET serves as a read.
TRespostaSim SimuladorSefaz::Controlar(const QByteArray &corpo)
{
    TRespostaSim r;
    r.tipo = "text/plain; charset=utf-8";
    std::lock_guard<std::mutex> g(m_trava);
    const QString texto = QString::fromUtf8(corpo);
    if (!texto.trimmed().isEmpty()) {
        TPedidoFalhas pedido;
        QString erro;
        // Keys are read over the permanent faults, not the temporary ones in force:
        // "http=503&vezes=2" applies a 503 over m_config.falhas for the next two calls only.
        if (!InterpretarFalhas(texto, m_config.falhas, &pedido, &erro)) {
            r.http = 400;
            r.corpo = erro.toUtf8() + '\n';
            return r;
        }
        // Same rule as DefinirFalhas. The reply is the Texto of the faults now in force plus "
        // vezes=N", for example "… foraprazo=0 vezes=2".
        if (pedido.vezes > 0) {
            m_falhasTemporarias = pedido.falhas;
            m_vezes = pedido.vezes;
        } else {
            m_config.falhas = pedido.falhas;
            m_vezes = 0;
        }
    }
    // An empty body only asks for the faults in force.
    const TFalhasSim vigentes = m_vezes > 0 ? m_falhasTemporarias : m_config.falhas;
    r.corpo = vigentes.Texto().toUtf8() + QByteArray(" vezes=") + QByteArray::number(m_vezes) + '\n';
    Registrar(QStringLiteral("controle: ") + QString::fromUtf8(r.corpo).trimmed());
    return r;
}

namespace
{

// The SOAP 1.2 fault the server answers with HTTP 500.
QByteArray FalhaSoap(const QString &texto, const char *codigo = "soap:Receiver")
{
    // SOAP 1.2 Fault with Code/Value and a Reason/Text in pt-BR. The default Receiver code marks a
    // simulated server error; Atender passes soap:Sender when the request itself is unusable.
    ConstrutorXml b;
    xmlNode *env = b.Raiz("Envelope", kNsSoap12, "soap");
    xmlNode *body = b.Elemento(env, "Body");
    xmlNode *fault = b.Elemento(body, "Fault");
    b.Elemento(b.Elemento(fault, "Code"), "Value", QString::fromLatin1(codigo));
    xmlNode *t = b.Elemento(b.Elemento(fault, "Reason"), "Text", texto);
    xmlNodeSetLang(t, reinterpret_cast<const xmlChar *>("pt-BR"));
    return b.Xml();
}

} // namespace

TRespostaSim SimuladorSefaz::Atender(const QString &caminho, const QByteArray &corpo, const QString &cnpjCliente)
{
    TRespostaSim r;
    // Checked before taking the lock: a 404 neither counts a call nor uses up a temporary fault.
    const auto servico = ServicoPorCaminho(caminho);
    if (!servico) {
        r.http = 404;
        r.tipo = "text/plain; charset=utf-8";
        r.corpo = "Serviço desconhecido\n";
        return r;
    }
    // Everything from here on, faults, state and the answer, runs under m_trava, so requests on
    // different connections are served one at a time.
    std::lock_guard<std::mutex> g(m_trava);
    ++m_chamadas[*servico];
    // Faults are taken before the envelope is checked, so a request that later gets a SOAP fault
    // still uses up one of the "vezes" calls.
    const TFalhasSim falhas = ConsumirFalhas();
    // The delay is passed on with every answer, including the 503 and 500 below; the server waits
    // it out before answering.
    r.atrasoMs = falhas.atrasoMs;
    // http=503 and http=500 answer before the body is read, so no state changes and the status and
    // consulta faults are not reached.
    if (falhas.http == 503) {
        r.http = 503;
        r.tipo = "text/plain; charset=utf-8";
        r.corpo = "Service Unavailable\n";
        Registrar(NomeServico(*servico) + QStringLiteral(": HTTP 503 (falha simulada)"));
        return r;
    }
    if (falhas.http == 500) {
        r.http = 500;
        r.corpo = FalhaSoap(QStringLiteral("Erro interno do servidor (falha simulada)"));
        Registrar(NomeServico(*servico) + QStringLiteral(": HTTP 500 (falha simulada)"));
        return r;
    }

    // The SOAP 1.2 envelope and its nfeDadosMsg in the service's namespace.
    const QString nsServico = QString::fromLatin1(kNsWsdlBase) + NomeServico(*servico);
    // Checks run in order: well-formed XML, a SOAP 1.2 Envelope root, Body/nfeDadosMsg present,
    // and nfeDadosMsg in the namespace of the service named by the path. The first failure becomes
    // the fault text.
    xmllib::DocPtr envelope = xmllib::Interpretar(corpo);
    xmlNode *raiz = envelope ? xmlDocGetRootElement(envelope.get()) : nullptr;
    xmlNode *dados = nullptr;
    QString problema;
    if (!raiz)
        problema = QStringLiteral("XML mal formado");
    else if (Nome(raiz) != "Envelope" || !raiz->ns ||
             xmlStrcmp(raiz->ns->href, reinterpret_cast<const xmlChar *>(kNsSoap12)) != 0)
        problema = QStringLiteral("Envelope SOAP 1.2 esperado");
    else if (!(dados = Caminho(raiz, {"Body", "nfeDadosMsg"})))
        problema = QStringLiteral("Elemento nfeDadosMsg não encontrado");
    else if (!dados->ns || QString::fromUtf8(reinterpret_cast<const char *>(dados->ns->href)) != nsServico)
        problema = QStringLiteral("nfeDadosMsg fora do namespace ") + nsServico;
    // A broken request gets HTTP 500 with a Sender fault, not a cStat, since there is no message
    // to answer in.
    if (!problema.isEmpty()) {
        r.http = 500;
        r.corpo = FalhaSoap(problema, "soap:Sender");
        Registrar(NomeServico(*servico) + QStringLiteral(": falha SOAP: ") + problema);
        return r;
    }

    Contexto c;
    c.servico = *servico;
    c.foraPrazo = falhas.foraPrazo;
    c.cnpjCliente = Digitos(cnpjCliente);
    // Only the first element child is taken, copied into its own document, so schema validation
    // and signature checks see the service message alone without the SOAP wrapper.
    for (xmlNode *n = dados->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) {
            c.docMensagem = CopiarParaDocumento(n);
            c.mensagem = xmlDocGetRootElement(c.docMensagem.get());
            break;
        }

    // What the answer needs even when the message is refused.
    const xmlNode *m = c.mensagem;
    // Read before validation because even a refusal must name a state in its cUF. m may be null
    // here and these reads run anyway.
    switch (c.servico) {
    case TServicoSim::Status:
        c.cUF = Texto(m, {"cUF"}).toInt();
        break;
    case TServicoSim::Autorizacao:
        c.cUF = Texto(m, {"NFe", "infNFe", "ide", "cUF"}).toInt();
        break;
    case TServicoSim::RetAutorizacao:
        c.nRec = Texto(m, {"nRec"});
        if (const auto it = m_estado.lotes.find(c.nRec); it != m_estado.lotes.end())
            c.cUF = it->second.cUF;
        break;
    case TServicoSim::ConsultaProtocolo:
        c.chNFe = Texto(m, {"chNFe"});
        // The first two digits of the access key are the state: a key starting "35" gives cUF 35.
        c.cUF = c.chNFe.left(2).toInt();
        break;
    case TServicoSim::Inutilizacao:
        c.cUF = Texto(m, {"infInut", "cUF"}).toInt();
        break;
    case TServicoSim::RecepcaoEvento:
        c.idLote = Texto(m, {"idLote"});
        c.cUF = Texto(m, {"evento", "infEvento", "cOrgao"}).toInt();
        break;
    }
    // Anything outside 11..53, an empty or unreadable field included, falls back to the configured
    // default. The receipt query takes the state stored with its batch.
    if (c.cUF < 11 || c.cUF > 53)
        c.cUF = m_config.cUFPadrao;

    xmlNode *env = c.b.Raiz("Envelope", kNsSoap12, "soap");
    xmlNode *body = c.b.Elemento(env, "Body");
    // The answer's nfeResultMsg takes the same namespace as the request's nfeDadosMsg.
    c.resultMsg = c.b.ElementoNs(body, "nfeResultMsg", nsServico.toUtf8().constData());

    // status=108/109 answers that cStat without validating or touching the state, even for an
    // invalid message.
    if (falhas.status) {
        RespostaSimples(c, falhas.status, Motivo(falhas.status));
    } else if (falhas.consulta && c.servico == TServicoSim::ConsultaProtocolo) {
        RespostaSimples(c, falhas.consulta, Motivo(falhas.consulta));
    } else {
        TResultadoSchema v;
        if (c.mensagem)
            v = m_schemas.Validar(c.docMensagem.get(), QString::fromLatin1(Def(c.servico).schema));
        else
            v.mensagem = QStringLiteral("nfeDadosMsg vazio");
        if (!v.valido) {
            // Schema failure: 225 only when a note batch fails inside an NFe element, 215 for
            // everything else; the detail goes to the log, not the answer.
            const int cStat = c.servico == TServicoSim::Autorizacao && v.falhaDentroDeNFe ? 225 : 215;
            RespostaSimples(c, cStat, Motivo(cStat));
            Registrar(NomeServico(c.servico) + QStringLiteral(": schema: ") + v.mensagem);
        } else {
            switch (c.servico) {
            case TServicoSim::Status:
                Status(c);
                break;
            case TServicoSim::Autorizacao:
                Autorizacao(c, falhas.foraPrazo);
                break;
            case TServicoSim::RetAutorizacao:
                RetAutorizacao(c);
                break;
            case TServicoSim::ConsultaProtocolo:
                ConsultaProtocolo(c);
                break;
            case TServicoSim::Inutilizacao:
                Inutilizacao(c);
                break;
            case TServicoSim::RecepcaoEvento:
                RecepcaoEvento(c);
                break;
            }
        }
    }
    // Saved after processing and before any fault replaces the answer, so a dropped, empty or cut
    // answer still leaves the state changed on disk.
    if (c.mudouEstado)
        Persistir();

    // cStat is that of the processing, even when the body below is replaced.
    r.cStat = c.cStat;
    r.corpo = c.b.Xml();
    // vazio=1: a new envelope with an empty nfeResultMsg replaces the built answer, although the
    // request was processed.
    if (falhas.vazio) {
        // The envelope and its result element, with nothing inside.
        ConstrutorXml vazio;
        xmlNode *raizVazia = vazio.Raiz("Envelope", kNsSoap12, "soap");
        vazio.ElementoNs(vazio.Elemento(raizVazia, "Body"), "nfeResultMsg", nsServico.toUtf8().constData());
        r.corpo = vazio.Xml();
    }
    // Applied after vazio, so both together cut the empty envelope in half.
    if (falhas.malformado)
        r.corpo = r.corpo.left(r.corpo.size() / 2); // cut inside an element: no parser can read it
    r.descartar = falhas.descartar;
    Registrar(QStringLiteral("%1: cStat=%2%3%4")
                  .arg(NomeServico(c.servico))
                  .arg(c.cStat)
                  .arg(falhas.descartar ? QStringLiteral(" (resposta descartada)") : QString())
                  .arg(falhas.malformado ? QStringLiteral(" (resposta malformada)")
                       : falhas.vazio    ? QStringLiteral(" (resposta vazia)")
                                         : QString()));
    return r;
}

// Writes the service's ret element under c.resultMsg in the NFe namespace, with cStat/xMotivo and
// the fields that answer's schema requires. Handlers call it first and then append their own
// elements to the ret it made.
void SimuladorSefaz::RespostaSimples(Contexto &c, int cStat, const QString &xMotivo)
{
    c.cStat = cStat;
    ConstrutorXml &b = c.b;
    const QString uf = QString::number(c.cUF);
    // The pieces every 4.00 answer shares, in the order the answer schemas put them.
    const auto raiz = [&](const char *nome, const char *versao) {
        // Each answer root gets the versao attribute: 4.00 for note services, 1.00 for events.
        xmlNode *ret = b.ElementoNs(c.resultMsg, nome, kNsNFe);
        b.DefinirAtributo(ret, "versao", QString::fromLatin1(versao));
        return ret;
    };
    const auto ambiente = [&](xmlNode *pai) {
        b.Elemento(pai, "tpAmb", QStringLiteral("2"));
        b.Elemento(pai, "verAplic", QString::fromLatin1(kVerAplic));
    };
    const auto situacao = [&](xmlNode *pai) {
        b.Elemento(pai, "cStat", QString::number(cStat));
        b.Elemento(pai, "xMotivo", xMotivo);
        b.Elemento(pai, "cUF", uf);
        b.Elemento(pai, "dhRecbto", Agora());
    };
    switch (c.servico) {
    case TServicoSim::Status: {
        xmlNode *ret = raiz("retConsStatServ", kVersaoNFe);
        ambiente(ret);
        situacao(ret);
        // The average time element goes only with 107 (service running), as "1".
        if (cStat == 107)
            b.Elemento(ret, "tMed", QStringLiteral("1"));
        break;
    }
    case TServicoSim::Autorizacao: {
        xmlNode *ret = raiz("retEnviNFe", kVersaoNFe);
        ambiente(ret);
        situacao(ret);
        break;
    }
    case TServicoSim::RetAutorizacao: {
        xmlNode *ret = raiz("retConsReciNFe", kVersaoNFe);
        ambiente(ret);
        // An nRec that is not exactly 15 digits is replaced by 15 zeros so that the refusal stays
        // valid against the answer schema; the same holds for chNFe (44 zeros) and idLote ("0")
        // below.
        const bool reciboLegivel = c.nRec.size() == 15 && Digitos(c.nRec) == c.nRec;
        b.Elemento(ret, "nRec", reciboLegivel ? c.nRec : QString(15, QLatin1Char('0')));
        situacao(ret);
        break;
    }
    case TServicoSim::ConsultaProtocolo: {
        xmlNode *ret = raiz("retConsSitNFe", kVersaoNFe);
        ambiente(ret);
        situacao(ret);
        const bool chaveLegivel = c.chNFe.size() == 44 && Digitos(c.chNFe) == c.chNFe;
        b.Elemento(ret, "chNFe", chaveLegivel ? c.chNFe : QString(44, QLatin1Char('0')));
        break;
    }
    case TServicoSim::Inutilizacao: {
        xmlNode *inf = b.Elemento(raiz("retInutNFe", kVersaoNFe), "infInut");
        ambiente(inf);
        situacao(inf);
        break;
    }
    case TServicoSim::RecepcaoEvento: {
        xmlNode *ret = raiz("retEnvEvento", kVersaoEvento);
        // idLote must be 1 to 15 digits to be echoed as sent.
        const bool loteLegivel = !c.idLote.isEmpty() && c.idLote.size() <= 15 && Digitos(c.idLote) == c.idLote;
        b.Elemento(ret, "idLote", loteLegivel ? c.idLote : QStringLiteral("0"));
        ambiente(ret);
        b.Elemento(ret, "cOrgao", uf);
        b.Elemento(ret, "cStat", QString::number(cStat));
        b.Elemento(ret, "xMotivo", xMotivo);
        break;
    }
    }
}

// Each call advances and saves the shared sequence, so a protocol number is used once for notes,
// events and ranges alike.
QString SimuladorSefaz::NovoProtocolo(int cUF)
{
    // 1 (kind) + state + year + sequence: 15 digits.
    ++m_estado.seqProtocolo;
    // "1" + two-digit state + last two digits of the current UTC year + sequence modulo 10^10 in
    // ten digits. cUF 35, sequence 42 gives "135" + yy + "0000000042", 15 digits.
    return QStringLiteral("1") + Zeros(cUF, 2) + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yy")) +
           Zeros(m_estado.seqProtocolo % 10000000000LL, 10);
}

QString SimuladorSefaz::NovoRecibo(int cUF)
{
    ++m_estado.seqRecibo;
    // State + "1" + sequence modulo 10^12 in twelve digits: cUF 35, sequence 7 gives
    // "351000000000007".
    return Zeros(cUF, 2) + QStringLiteral("1") + Zeros(m_estado.seqRecibo % 1000000000000LL, 12);
}

// The only check for the status query is homologation (tpAmb 2); anything else is 252, and
// otherwise the service is always reported running.
void SimuladorSefaz::Status(Contexto &c)
{
    if (Texto(c.mensagem, {"tpAmb"}) != QLatin1String("2"))
        return RespostaSimples(c, 252, Motivo(252));
    RespostaSimples(c, 107, Motivo(107));
}

// Judges one note of a batch and returns its serialized protNFe. When the note is authorised or
// denied it is also stored in m_estado.notas; the batch receipt number goes into duplicate
// messages.
QByteArray SimuladorSefaz::ProcessarNFe(xmlNode *nfe, const std::map<QString, bool> &assinaturas,
                                        const QString &cnpjCliente, const QString &nRec, bool foraPrazo,
                                        int *cStatSaida)
{
    xmlNode *inf = Filho(nfe, "infNFe");
    xmlNode *ide = Filho(inf, "ide");
    const QString id = Atributo(inf, "Id");
    // The Id is "NFe" followed by the key, so dropping three characters leaves the 44-digit key.
    const QString chave = id.mid(3);
    const QString cnpjEmit = Texto(inf, {"emit", "CNPJ"});
    const QString cpfEmit = Texto(inf, {"emit", "CPF"});
    const QString docEmit = cnpjEmit.isEmpty() ? cpfEmit : cnpjEmit;
    QString docDest = Texto(inf, {"dest", "CNPJ"});
    if (docDest.isEmpty())
        docDest = Texto(inf, {"dest", "CPF"});
    const int cUF = Texto(ide, {"cUF"}).toInt();
    const int modelo = Texto(ide, {"mod"}).toInt();
    const int serie = Texto(ide, {"serie"}).toInt();
    const int numero = Texto(ide, {"nNF"}).toInt();
    const QString dhEmi = Texto(ide, {"dhEmi"});
    const QString digVal = Texto(nfe, {"Signature", "SignedInfo", "Reference", "DigestValue"});

    // The key as the note's fields compose it.
    const QString composta = Zeros(cUF, 2) + dhEmi.mid(2, 2) + dhEmi.mid(5, 2) +
                             (cnpjEmit.isEmpty() ? QStringLiteral("000") + cpfEmit : cnpjEmit) + Zeros(modelo, 2) +
                             Zeros(serie, 3) + Zeros(numero, 9) + Texto(ide, {"tpEmis"}) +
                             Zeros(Texto(ide, {"cNF"}).toLongLong(), 8) + Texto(ide, {"cDV"});

    // The composed key takes state, the year and month digits from dhEmi, the emitter number (a
    // CPF padded with "000" to 14 digits), model, series, number, tpEmis, cNF and cDV. Its
    // comparison with the Id's key decides 502.
    int cStat = 0;
    QString xMotivo;
    const TNotaRegistrada *existente = nullptr;
    // Checks run in this order and the first that fails gives the cStat, so a note with a bad
    // signature and a bad key reports 297, not 253.
    if (Texto(ide, {"tpAmb"}) != QLatin1String("2"))
        cStat = 252;
    else if (!AssinaturaValida(assinaturas, id))
        cStat = 297;
    else if (QString::number(dfe::GerarDigito(chave.left(43))) != chave.right(1))
        cStat = 253;
    else if (composta != chave)
        cStat = 502;
    else if (!MesmoContribuinte(docEmit, cnpjCliente))
        cStat = 213;
    else if (m_estado.NumeroInutilizado(docEmit, modelo, serie, numero))
        cStat = 206;
    else if (const auto it = m_estado.notas.find(chave); it != m_estado.notas.end()) {
        existente = &it->second;
        // The same key again: 204 when the stored note was authorised (100 or 150), 205 when it
        // was denied.
        cStat = existente->cStat == 100 || existente->cStat == 150 ? 204 : 205;
    } else if ((existente = m_estado.NotaPorNumero(docEmit, modelo, serie, numero)))
        cStat = 539;
    else {
        // The denial list is read only for an otherwise accepted note. Within an entry the
        // recipient is checked before the emitter, the first entry that matches wins, and a code
        // of 0 means 302 for a recipient and 301 for an emitter.
        cStat = foraPrazo ? 150 : 100;
        for (const auto &[doc, codigo] : m_config.denegar) {
            if (doc == docDest) {
                cStat = codigo ? codigo : 302;
                break;
            }
            if (doc == docEmit) {
                cStat = codigo ? codigo : 301;
                break;
            }
        }
    }
    xMotivo = Motivo(cStat);
    // 204 names the current batch's receipt; 539 (a different key for a number already used)
    // writes its own text with the stored note's key, since Motivo has no entry for it.
    if (cStat == 204)
        xMotivo += QStringLiteral(" [nRec:%1]").arg(nRec);
    else if (cStat == 539)
        xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe: %1][nRec:%2]")
                      .arg(existente->chave, nRec);

    // Denied notes (110, 301, 302) are stored and get a protocol just as authorised ones do, which
    // makes a repeat of their key answer 205.
    const bool registra = cStat == 100 || cStat == 150 || cStat == 110 || cStat == 301 || cStat == 302;
    const QString dhRecbto = Agora();
    const QString nProt = registra ? NovoProtocolo(cUF) : QString();

    ConstrutorXml p;
    xmlNode *prot = p.Raiz("protNFe", kNsNFe);
    p.DefinirAtributo(prot, "versao", QString::fromLatin1(kVersaoNFe));
    xmlNode *infProt = p.Elemento(prot, "infProt");
    // Id and nProt appear only when the note is stored; a rejected note's infProt has neither.
    if (registra)
        p.DefinirAtributo(infProt, "Id", QStringLiteral("ID") + nProt);
    p.Elemento(infProt, "tpAmb", QStringLiteral("2"));
    p.Elemento(infProt, "verAplic", QString::fromLatin1(kVerAplic));
    p.Elemento(infProt, "chNFe", chave);
    p.Elemento(infProt, "dhRecbto", dhRecbto);
    if (registra)
        p.Elemento(infProt, "nProt", nProt);
    if (!digVal.isEmpty())
        p.Elemento(infProt, "digVal", digVal);
    p.Elemento(infProt, "cStat", QString::number(cStat));
    p.Elemento(infProt, "xMotivo", xMotivo);
    // The serialized bytes are kept with the note so that later protocol queries and receipt
    // queries return exactly this protNFe.
    const QByteArray protNFe = Serializar(p.Documento());

    if (registra) {
        TNotaRegistrada n;
        n.chave = chave;
        n.cnpjEmitente = docEmit;
        n.modelo = modelo;
        n.serie = serie;
        n.numero = numero;
        n.cStat = cStat;
        n.xMotivo = xMotivo;
        n.nProt = nProt;
        n.digVal = digVal;
        n.dhRecbto = dhRecbto;
        n.protNFe = protNFe;
        m_estado.notas[chave] = n;
    }
    Registrar(QStringLiteral("  NF-e %1: cStat=%2").arg(chave).arg(cStat));
    *cStatSaida = cStat;
    return protNFe;
}

void SimuladorSefaz::Autorizacao(Contexto &c, bool foraPrazo)
{
    // NFe children are processed in document order.
    const std::vector<xmlNode *> notas = Filhos(c.mensagem, "NFe");
    const bool sincrono = Texto(c.mensagem, {"indSinc"}) == QLatin1String("1");
    // A synchronous batch with more than one note is refused whole, before any note is read or a
    // receipt number is drawn.
    if (sincrono && notas.size() > 1)
        return RespostaSimples(c, 452, Motivo(452));

    const std::map<QString, bool> assinaturas = Assinaturas(c.docMensagem.get());
    // A receipt number is drawn for synchronous batches too, since duplicate messages cite it.
    const QString nRec = NovoRecibo(c.cUF);
    std::vector<QByteArray> protocolos;
    int primeiro = 0;
    for (xmlNode *nfe : notas) {
        int cStat = 0;
        protocolos.push_back(ProcessarNFe(nfe, assinaturas, c.cnpjCliente, nRec, foraPrazo, &cStat));
        // ProcessarNFe never returns 0, so this keeps the first note's result.
        if (!primeiro)
            primeiro = cStat;
    }
    // Always set: the receipt sequence moved even if every note was rejected.
    c.mudouEstado = true;

    // Synchronous: 104 plus the single note's protNFe at once, with nothing kept for a receipt
    // query; the reported cStat becomes the note's.
    if (sincrono) {
        RespostaSimples(c, 104, Motivo(104));
        xmlNode *ret = Filho(c.resultMsg, "retEnviNFe");
        c.b.AnexarFragmento(ret, protocolos.front());
        // The batch code 104 stays in the XML; only the value reported to the caller changes.
        c.cStat = primeiro;
        return;
    }
    // Asynchronous: the protocols wait in a stored batch keyed by receipt until RetAutorizacao
    // asks for them. The answer is 103 with infRec carrying nRec and an average time of 1.
    TLoteRecebido lote;
    lote.nRec = nRec;
    lote.cnpjTransmissor = c.cnpjCliente;
    lote.cUF = c.cUF;
    lote.protocolos = protocolos;
    m_estado.lotes[nRec] = lote;
    RespostaSimples(c, 103, Motivo(103));
    xmlNode *ret = Filho(c.resultMsg, "retEnviNFe");
    xmlNode *infRec = c.b.Elemento(ret, "infRec");
    c.b.Elemento(infRec, "nRec", nRec);
    c.b.Elemento(infRec, "tMed", QStringLiteral("1"));
}

void SimuladorSefaz::RetAutorizacao(Contexto &c)
{
    if (Texto(c.mensagem, {"tpAmb"}) != QLatin1String("2"))
        return RespostaSimples(c, 252, Motivo(252));
    const auto it = m_estado.lotes.find(c.nRec);
    if (it == m_estado.lotes.end())
        return RespostaSimples(c, 106, Motivo(106));
    TLoteRecebido &lote = it->second;
    // Only a client of the same company as the one that sent the batch may read it; otherwise 223.
    if (!MesmoContribuinte(lote.cnpjTransmissor, c.cnpjCliente))
        return RespostaSimples(c, 223, Motivo(223));
    // Every allowed query counts and the count is saved. With consultasEmProcessamento = 2, the
    // first two queries get 105, and the third and later ones get 104 with the protocols.
    ++lote.consultas;
    c.mudouEstado = true;
    if (lote.consultas <= m_config.consultasEmProcessamento)
        return RespostaSimples(c, 105, Motivo(105));
    RespostaSimples(c, 104, Motivo(104));
    xmlNode *ret = Filho(c.resultMsg, "retConsReciNFe");
    for (const QByteArray &p : lote.protocolos)
        c.b.AnexarFragmento(ret, p);
}

void SimuladorSefaz::ConsultaProtocolo(Contexto &c)
{
    if (Texto(c.mensagem, {"tpAmb"}) != QLatin1String("2"))
        return RespostaSimples(c, 252, Motivo(252));
    // The key was read into c.chNFe by Atender; a key never stored gives 217.
    const auto it = m_estado.notas.find(c.chNFe);
    if (it == m_estado.notas.end())
        return RespostaSimples(c, 217, Motivo(217));
    const TNotaRegistrada &n = it->second;
    // A cancelled note reports 101; otherwise the note's stored cStat and xMotivo, such as 150 or
    // 302, are repeated.
    if (n.Cancelada())
        RespostaSimples(c, 101, Motivo(101));
    else
        RespostaSimples(c, n.cStat, n.xMotivo);
    xmlNode *ret = Filho(c.resultMsg, "retConsSitNFe");
    c.b.AnexarFragmento(ret, n.protNFe);
    // The stored protNFe comes first, then every registered event in the order it was registered.
    for (const auto &e : n.eventos)
        c.b.AnexarFragmento(ret, e.procEventoNFe);
}

void SimuladorSefaz::Inutilizacao(Contexto &c)
{
    // The numbers are read as integers for the checks; the echo below uses the original texts.
    xmlNode *inf = Filho(c.mensagem, "infInut");
    const QString id = Atributo(inf, "Id");
    const QString cnpj = Texto(inf, {"CNPJ"});
    const int modelo = Texto(inf, {"mod"}).toInt();
    const int serie = Texto(inf, {"serie"}).toInt();
    const int ano = Texto(inf, {"ano"}).toInt();
    const int inicial = Texto(inf, {"nNFIni"}).toInt();
    const int final = Texto(inf, {"nNFFin"}).toInt();

    int cStat = 102;
    // Checks run in order and the first failure wins. An inverted range gives 999 with an added
    // explanation, and asking again for exactly the same range gives 563 before any number is
    // examined.
    if (Texto(inf, {"tpAmb"}) != QLatin1String("2"))
        cStat = 252;
    else if (!AssinaturaValida(Assinaturas(c.docMensagem.get()), id))
        cStat = 297;
    else if (!MesmoContribuinte(cnpj, c.cnpjCliente))
        cStat = 213;
    else if (inicial > final)
        cStat = 999;
    else if (std::any_of(m_estado.inutilizacoes.begin(), m_estado.inutilizacoes.end(), [&](const TInutilizacao &i) {
                 return i.cnpj == cnpj && i.modelo == modelo && i.serie == serie && i.ano == ano &&
                        i.inicial == inicial && i.final == final;
             }))
        cStat = 563; // the very same range asked again
    else {
        // Stops at the first conflicting number. For range 10..12 with a stored note at 11, 10
        // passes and 11 gives 241; a number already in another range gives 256.
        for (int n = inicial; n <= final && cStat == 102; ++n) {
            if (m_estado.NumeroInutilizado(cnpj, modelo, serie, n))
                cStat = 256;
            else if (m_estado.NotaPorNumero(cnpj, modelo, serie, n))
                cStat = 241;
        }
    }
    RespostaSimples(c, cStat,
                    cStat == 999 ? Motivo(999) + QStringLiteral(": número final menor que o inicial") : Motivo(cStat));
    if (cStat != 102)
        return;
    // Only an accepted range is stored and gets a protocol.
    TInutilizacao i;
    i.cnpj = cnpj;
    i.modelo = modelo;
    i.serie = serie;
    i.ano = ano;
    i.inicial = inicial;
    i.final = final;
    i.nProt = NovoProtocolo(c.cUF);
    // The answer echoes the range and carries the protocol; dhRecbto is already written.
    xmlNode *infRet = Caminho(c.resultMsg, {"retInutNFe", "infInut"});
    // dhRecbto is taken from the answer RespostaSimples already wrote, so the stored range carries
    // the same time as the answer.
    i.dhRecbto = Texto(infRet, {"dhRecbto"});
    c.b.DefinirAtributo(infRet, "Id", QStringLiteral("ID") + i.nProt);
    xmlNode *dh = Filho(infRet, "dhRecbto");
    // Elements between cUF and dhRecbto, in the layout's order.
    auto antes = [&](const char *nome, const QString &valor) {
        // The inserted elements share infInut's namespace. Each one goes just before dhRecbto, so
        // six calls leave cUF, ano, CNPJ, mod, serie, nNFIni, nNFFin, dhRecbto in order, and nProt
        // is appended after them.
        xmlNode *novo = xmlNewDocNode(c.b.Documento(), infRet->ns, reinterpret_cast<const xmlChar *>(nome), nullptr);
        xmlNodeAddContent(novo, reinterpret_cast<const xmlChar *>(valor.toUtf8().constData()));
        xmlAddPrevSibling(dh, novo);
    };
    // The texts are echoed as received, keeping any leading zeros the integers would lose.
    antes("ano", Texto(inf, {"ano"}));
    antes("CNPJ", cnpj);
    antes("mod", Texto(inf, {"mod"}));
    antes("serie", Texto(inf, {"serie"}));
    antes("nNFIni", Texto(inf, {"nNFIni"}));
    antes("nNFFin", Texto(inf, {"nNFFin"}));
    c.b.Elemento(infRet, "nProt", i.nProt);
    m_estado.inutilizacoes.push_back(i);
    c.mudouEstado = true;
}

QByteArray SimuladorSefaz::ProcessarEvento(xmlNode *evento, const std::map<QString, bool> &assinaturas,
                                           const QString &cnpjCliente, bool foraPrazo, int *cStatSaida)
{
    // Judges one event of a batch and returns its serialized retEvento. A registered event is
    // stored in the note as a procEventoNFe: the event as received plus this retEvento.
    xmlNode *inf = Filho(evento, "infEvento");
    const QString id = Atributo(inf, "Id");
    const QString cOrgao = Texto(inf, {"cOrgao"});
    const QString chave = Texto(inf, {"chNFe"});
    const QString tpEvento = Texto(inf, {"tpEvento"});
    const QString nSeqTexto = Texto(inf, {"nSeqEvento"});
    const int nSeq = nSeqTexto.toInt();
    QString autor = Texto(inf, {"CNPJ"});
    if (autor.isEmpty())
        autor = Texto(inf, {"CPF"});
    xmlNode *det = Filho(inf, "detEvento");

    // Only cancellation (110111) and correction letter (110110) are handled; any other type gets
    // 491.
    const bool cancelamento = tpEvento == QLatin1String("110111");
    const bool cce = tpEvento == QLatin1String("110110");
    TNotaRegistrada *nota = nullptr;
    if (const auto it = m_estado.notas.find(chave); it != m_estado.notas.end())
        nota = &it->second;

    int cStat = 135;
    // Checks run in order and the first failure wins. The Id must be "ID" + tpEvento + chNFe +
    // nSeqEvento in two digits: type 110111 with sequence 1 ends in the key followed by "01".
    if (Texto(inf, {"tpAmb"}) != QLatin1String("2"))
        cStat = 252;
    else if (!AssinaturaValida(assinaturas, id))
        cStat = 297;
    else if (!cancelamento && !cce)
        cStat = 491;
    else if (id != QStringLiteral("ID") + tpEvento + chave + Zeros(nSeq, 2))
        cStat = 572;
    else if (NoFuturo(Texto(inf, {"dhEvento"})))
        cStat = 578;
    else if (!MesmoContribuinte(autor, cnpjCliente))
        cStat = 213;
    else if (!nota)
        cStat = 494;
    else if (autor != nota->cnpjEmitente)
        cStat = 574;
    else if (nota->cStat != 100 && nota->cStat != 150)
        cStat = 580;
    else if (cancelamento) {
        // A cancellation repeating the last cancellation sequence is 573. A cancelled note gets
        // 420, and a protocol that differs from the note's nProt gets 222.
        if (nota->UltimaSequencia(tpEvento) == nSeq)
            cStat = 573;
        else if (nota->Cancelada())
            cStat = 420;
        else if (Texto(det, {"nProt"}) != nota->nProt)
            cStat = 222;
    } else if (cce) {
        // A correction letter needs a note that is not cancelled, and a sequence above the last
        // one of its type: after sequence 2, another 2 gives 573 and 3 is registered.
        if (nota->Cancelada())
            cStat = 580;
        else if (nSeq <= nota->UltimaSequencia(tpEvento))
            cStat = 573; // the letters of a note take increasing sequence numbers
    }
    // foraprazo turns only an accepted cancellation into 155; a correction letter stays at 135.
    if (cStat == 135 && cancelamento && foraPrazo)
        cStat = 155;
    const bool registrado = cStat == 135 || cStat == 155;

    const QString dhReg = Agora();
    // The protocol is drawn only for a registered event and takes the event's cOrgao as its state.
    const QString nProt = registrado ? NovoProtocolo(cOrgao.toInt()) : QString();
    ConstrutorXml r;
    xmlNode *ret = r.Raiz("retEvento", kNsNFe);
    r.DefinirAtributo(ret, "versao", QString::fromLatin1(kVersaoEvento));
    xmlNode *infRet = r.Elemento(ret, "infEvento");
    if (registrado)
        r.DefinirAtributo(infRet, "Id", QStringLiteral("ID") + nProt);
    r.Elemento(infRet, "tpAmb", QStringLiteral("2"));
    r.Elemento(infRet, "verAplic", QString::fromLatin1(kVerAplic));
    r.Elemento(infRet, "cOrgao", cOrgao);
    r.Elemento(infRet, "cStat", QString::number(cStat));
    r.Elemento(infRet, "xMotivo", Motivo(cStat));
    r.Elemento(infRet, "chNFe", chave);
    r.Elemento(infRet, "tpEvento", tpEvento);
    // xEvento is written only for the two handled types.
    if (cancelamento || cce)
        r.Elemento(infRet, "xEvento",
                   cancelamento ? QStringLiteral("Cancelamento registrado")
                                : QStringLiteral("Carta de Correção registrada"));
    r.Elemento(infRet, "nSeqEvento", nSeqTexto);
    r.Elemento(infRet, "dhRegEvento", dhReg);
    if (registrado)
        r.Elemento(infRet, "nProt", nProt);
    const QByteArray retEvento = Serializar(r.Documento());

    // nota is non-null here: every registered path passed the !nota check.
    if (registrado) {
        ConstrutorXml pe;
        xmlNode *proc = pe.Raiz("procEventoNFe", kNsNFe);
        pe.DefinirAtributo(proc, "versao", QString::fromLatin1(kVersaoEvento));
        pe.AnexarCopia(proc, evento);
        pe.AnexarFragmento(proc, retEvento);
        TEventoRegistrado e;
        e.tpEvento = tpEvento;
        e.nSeqEvento = nSeq;
        e.nProt = nProt;
        e.dhRegEvento = dhReg;
        e.procEventoNFe = Serializar(pe.Documento());
        nota->eventos.push_back(e);
    }
    Registrar(QStringLiteral("  evento %1 seq %2 da NF-e %3: cStat=%4").arg(tpEvento, nSeqTexto, chave).arg(cStat));
    *cStatSaida = cStat;
    return retEvento;
}

void SimuladorSefaz::RecepcaoEvento(Contexto &c)
{
    // All evento children are processed in document order.
    const std::vector<xmlNode *> eventos = Filhos(c.mensagem, "evento");
    // The detail of each known type against its own schema: a failure refuses the whole batch.
    for (xmlNode *evento : eventos) {
        const QString tipo = Texto(evento, {"infEvento", "tpEvento"});
        // Only the two handled types have a detail schema; other types skip it and are refused
        // later with 491.
        if (tipo != QLatin1String("110111") && tipo != QLatin1String("110110"))
            continue;
        // Each detEvento is copied into its own document and validated against
        // e<tpEvento>_v1.00.xsd. A single failure answers 215 for the whole batch before any event
        // is judged or stored.
        xmllib::DocPtr det = CopiarParaDocumento(Caminho(evento, {"infEvento", "detEvento"}));
        const TResultadoSchema v = m_schemas.Validar(det.get(), QStringLiteral("e%1_v1.00.xsd").arg(tipo));
        if (!v.valido) {
            Registrar(NomeServico(c.servico) + QStringLiteral(": schema do evento: ") + v.mensagem);
            return RespostaSimples(c, 215, Motivo(215));
        }
    }
    // Signatures are checked once over the whole message and looked up per event Id.
    const std::map<QString, bool> assinaturas = Assinaturas(c.docMensagem.get());
    std::vector<QByteArray> resultados;
    int primeiro = 0;
    for (xmlNode *evento : eventos) {
        int cStat = 0;
        resultados.push_back(ProcessarEvento(evento, assinaturas, c.cnpjCliente, c.foraPrazo, &cStat));
        if (!primeiro)
            primeiro = cStat;
        // The state is saved only when some event was registered, since only then did the protocol
        // sequence or a note change.
        if (cStat == 135 || cStat == 155)
            c.mudouEstado = true;
    }
    // The batch answer is always 128 with every retEvento appended in order; the reported cStat
    // becomes the first event's.
    RespostaSimples(c, 128, Motivo(128));
    xmlNode *ret = Filho(c.resultMsg, "retEnvEvento");
    for (const QByteArray &r : resultados)
        c.b.AnexarFragmento(ret, r);
    c.cStat = primeiro;
}

} // namespace sefazsim
