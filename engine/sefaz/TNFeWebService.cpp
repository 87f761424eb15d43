/*
 * Implements the call sequence shared by every SEFAZ service. Executar resets the buffers, sets
 * the engine status, picks the endpoint with LerServico, has the service build its request in
 * DefinirDadosMsg, wraps it in the SOAP envelope, saves it, sends it with EnviarDados, pulls the
 * result out with ExtrairRetorno and hands it to TratarResposta. The steps pass data through the
 * string fields DadosMsg, EnvelopeSoap, RetornoWS and RetWS, so each step relies on the one before
 * it having run. A scope guard restores the TLS type and the header element and sets the engine
 * back to idle whenever Executar exits.
 */
#include "engine/sefaz/TNFeWebService.h"

#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/model/TamanhoDocumento.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TTabelaServicos.h"
#include "engine/xml/TGerador.h"
#include "platform/Relogio.h"

// Environment and state code are set from the arguments rather than zeroed, so they show the
// configured values until an answer's head is copied over them.
void TCabecalhoRetorno::LimparCabecalho(TTipoAmbiente tpAmb, int codigoUF)
{
    versao.clear();
    TpAmb = tpAmb;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = codigoUF;
}

TNFeWebService::TNFeWebService(TMotorNFe &motor, TStatusMotorNFe status, TLayOut layout, const QString &arqEnv,
                               const QString &arqResp)
    : ArqEnv(arqEnv), ArqResp(arqResp), Status(status), Layout(layout), FMotor(motor)
{
}

TNFeWebService::~TNFeWebService() = default;

// Clears what the previous call left behind and reloads environment and state code from the
// configuration, so a configuration change takes effect on the next Executar.
void TNFeWebService::Clear()
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    FtpAmb = c.WebServices.Ambiente;
    FcUF = c.WebServices.UFCodigo();
    Msg.clear();
    RetWS.clear();
    RetornoWS.clear();
    DadosMsg.clear();
    EnvelopeSoap.clear();
    // Set again on every call, so whatever value an earlier call left here is overwritten.
    FMotor.SSL().UseCertificateHTTP = true;
}

void TNFeWebService::LerServico(int modelo, const QString &uf, TTipoAmbiente ambiente, double versao)
{
    // Any model other than 55 or 65 gives an empty model name, and the table lookup receives it as
    // it is.
    const QString nomeModelo = modelo == 65 ? QStringLiteral("NFCe") : modelo == 55 ? QStringLiteral("NFe") : QString();
    // The place depends on the emission form as well as the state, so the lookup can be made under
    // the SVC place instead of the state's own.
    const QString lugar = TTabelaServicos::Lugar(FMotor.Configuracoes().Geral.FormaEmissao, uf);
    const TServicoTabela s =
        FMotor.TabelaServicos().LerURL(nomeModelo, lugar, ambiente, LayOutToServico(Layout), versao);
    URL = s.URL;
    FServicoTabela = s.Servico;
    FActionTabela = s.SoapAction;
    double versaoServico = s.Versao;
    double versaoSchema = 0;
    // A schema version found for this layout overrides the table's. For example, table 3.10 and
    // schema 4.00 give "4.00". When no schema is found, versaoSchema stays 0 and the table's
    // version is kept.
    FMotor.GerarNomeArqSchema(Layout, versao, &versaoSchema);
    if (versaoSchema > 0)
        versaoServico = versaoSchema;
    // Always two decimals, e.g. 4 becomes "4.00". Executar compares this text against 4.0 and
    // sends it as the data version.
    VersaoServico = QString::number(versaoServico, 'f', 2);
}

double TNFeWebService::LerServicoDasNotas(TLayOut autorizacao, TLayOut recepcao)
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    double versao = VersaoDFToDbl(c.Geral.VersaoDF);
    int modelo = c.Geral.ModeloDF == moNFCe ? 65 : 55;
    int codigoUF = c.WebServices.UFCodigo();
    // The first loaded note decides for the whole batch; the configuration's version, model and
    // state are used only when no note is loaded.
    if (FMotor.NotasFiscais.Count() > 0) {
        const TNFe &nfe = FMotor.NotasFiscais[0].NFe;
        versao = nfe.infNFe.Versao();
        modelo = nfe.Ide.modelo;
        codigoUF = nfe.Ide.cUF;
    }
    Layout = TMotorDFe::EhAutorizacao(versao, modelo, codigoUF) ? autorizacao : recepcao;
    LerServico(modelo, UFdoCodigo(codigoUF), c.WebServices.Ambiente, versao);
    return versao;
}

// The default endpoint choice, which uses the configuration alone; it is virtual so a service can
// choose differently.
void TNFeWebService::DefinirURL()
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    LerServico(c.Geral.ModeloDF == moNFCe ? 65 : 55, c.WebServices.UF(), c.WebServices.Ambiente,
               VersaoDFToDbl(c.Geral.VersaoDF));
}

void TNFeWebService::DefinirServicoEAction()
{
    const TServicoEAction r = ::DefinirServicoEAction(Layout, FServicoTabela, FActionTabela, NomeClasse());
    Servico = r.Servico;
    SoapAction = r.SoapAction;
}

void TNFeWebService::PrepararGerador(TGerador &g) const
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    g.Opcoes.RetirarAcentos = c.Geral.RetirarAcentos;
    g.Opcoes.RetirarEspacos = c.Geral.RetirarEspacos;
    g.Opcoes.IdentarXML = c.Geral.IdentarXML;
    g.Opcoes.FormatoAlerta = c.Geral.FormatoAlerta();
    // The line-break text of the request documents stays the one their writers chose (";" in events
    // and voidings, as the layout wants); QuebradeLinha is about the answers.
}

QString TNFeWebService::GerarMsgErro(const Excecao &) const
{
    return QString();
}

// Local time to the second. Two files saved in the same second share a prefix, and request and
// answer of one call can differ when the clock ticks between them.
QString TNFeWebService::GerarPrefixoArquivo() const
{
    return Agora().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Writes two files, each behind its own switch: prefix-ArqEnv.xml with the bare request and
// prefix-ArqEnv-soap.xml with the envelope. An empty ArqEnv saves neither.
void TNFeWebService::SalvarEnvio()
{
    const QString prefixo = GerarPrefixoArquivo();
    if (ArqEnv.isEmpty())
        return;
    if (FMotor.Configuracoes().Geral.Salvar)
        FMotor.Gravar(prefixo + QLatin1Char('-') + ArqEnv + QStringLiteral(".xml"), DadosMsg);
    if (FMotor.Configuracoes().WebServices.Salvar)
        FMotor.Gravar(prefixo + QLatin1Char('-') + ArqEnv + QStringLiteral("-soap.xml"), EnvelopeSoap);
}

void TNFeWebService::SalvarResposta()
{
    const QString prefixo = GerarPrefixoArquivo();
    if (ArqResp.isEmpty())
        return;
    // Unlike the request, an answer part is written only when it is non-empty, so a failed send
    // leaves no empty answer files.
    if (FMotor.Configuracoes().Geral.Salvar && !RetWS.isEmpty())
        FMotor.Gravar(prefixo + QLatin1Char('-') + ArqResp + QStringLiteral(".xml"), RetWS);
    if (FMotor.Configuracoes().WebServices.Salvar && !RetornoWS.isEmpty())
        FMotor.Gravar(prefixo + QLatin1Char('-') + ArqResp + QStringLiteral("-soap.xml"), RetornoWS);
}

void TNFeWebService::EnviarDados()
{
    // Emptied first, so a failed send never leaves the previous call's answer in place.
    RetWS.clear();
    RetornoWS.clear();
    TConfiguracoesNFe &c = FMotor.Configuracoes();
    // The certificate's validity is checked only when a certificate is loaded and checking is
    // switched on.
    if (c.Certificados.TemCertificado() && c.Certificados.VerificarValidade)
        FMotor.SSL().VerificarValidadeCertificado();

    QString envelope = EnvelopeSoap;
    // A signed envelope is sent unchanged. Other envelopes are converted to UTF-8 first when the
    // MIME type is unset or mentions xml.
    if ((MimeType.isEmpty() || MimeType.contains(QLatin1String("xml"), Qt::CaseInsensitive)) &&
        !XmlEstaAssinado(envelope))
        envelope = ConverteXMLtoUTF8(envelope);
    const QByteArray dados = envelope.toUtf8();

    // The transmission is repeated for as long as the error handler sets repetir; each other path
    // leaves through return or throw.
    for (;;) {
        int codigoHttp = 0, codigoInterno = 0;
        try {
            // A registered OnTransmit callback replaces the built-in SSL transport. A nonzero
            // internal code it reports is turned into an exception here.
            if (FMotor.OnTransmit) {
                QByteArray resposta;
                FMotor.OnTransmit(dados, URL, codigoHttp, codigoInterno, resposta, MimeType, SoapAction);
                if (codigoInterno != 0)
                    throw EMotorDFeException(QStringLiteral("Erro ao Transmitir"));
                RetornoWS = QString::fromUtf8(resposta);
            } else {
                RetornoWS = QString::fromUtf8(FMotor.SSL().Enviar(dados, URL, SoapAction, MimeType, Repetivel()));
            }
            return;
        } catch (const Excecao &) {
            // Without an error handler, the exception passes on unchanged.
            if (!FMotor.OnTransmitError)
                throw;
            // The codes are read from the SSL transport only when it did the sending; with the
            // callback, they keep whatever the callback had set before it failed.
            if (!FMotor.OnTransmit) {
                codigoHttp = FMotor.SSL().HTTPResultCode();
                codigoInterno = FMotor.SSL().InternalErrorCode();
            }
            bool tratado = false, repetir = false;
            FMotor.OnTransmitError(codigoHttp, codigoInterno, SoapAction, dados, URL, tratado, repetir);
            // repetir is checked before tratado. A handled error without a repeat returns with
            // RetornoWS still empty.
            if (repetir)
                continue;
            if (tratado)
                return;
            throw;
        }
    }
}

void TNFeWebService::ExtrairRetorno()
{
    // The size is checked before any search.
    VerificarTamanhoXML(RetornoWS.size());
    // The first name in ElementosResultado's order whose element is found wins; the later names
    // are not tried.
    for (const QString &nome : ElementosResultado()) {
        bool achou = false;
        const QString conteudo = ExtrairConteudoElemento(RetornoWS, nome, &achou).trimmed();
        if (!achou)
            continue;
        // An answer sent as escaped text is decoded into XML; a plain answer keeps its entities (its
        // reader decodes them), only the accent names that are not XML are turned into characters.
        RetWS = conteudo.startsWith(QLatin1String("&lt;")) ? DecodificarEntidades(conteudo)
                                                           : DecodificarEntidadesAcentos(conteudo);
        return;
    }
    // When no element is found, RetWS is emptied and the raw answer is appended after CR LF, so
    // the log shows what came back.
    RetWS.clear();
    QString m = QStringLiteral("Erro ao obter resposta do webservice.");
    if (!RetornoWS.isEmpty())
        m += QStringLiteral("\r\n") + RetornoWS;
    throw EMotorDFeException(m);
}

void TNFeWebService::logResumo()
{
    bool tratado = false;
    FMotor.FazerLog(GerarMsgLog(), tratado, true);
}

bool TNFeWebService::Executar()
{
    FMotor.FazerLog(QStringLiteral("Inicio ") + NomeClasse());
    // These are saved before anything changes, so the guard below can put them back.
    const TSSLType tlsAnterior = FMotor.SSL().SSLType;
    const QString cabecalhoAnterior = HeaderElement;
    bool resultado = false;
    // Always at the end, also on failure: TLS protocol and header element restored, engine idle.
    struct Finalizar {
        TNFeWebService &s;
        TSSLType tls;
        QString cabecalho;
        ~Finalizar()
        {
            s.FMotor.SSL().SSLType = tls;
            s.HeaderElement = cabecalho;
            s.FMotor.SetStatus(stIdle);
        }
    } finalizar{*this, tlsAnterior, cabecalhoAnterior};
    try {
        Clear();
        FMotor.SetStatus(Status);
        DefinirURL();
        // The header element is dropped for service versions from 4.00 on. The guard restores it
        // afterwards, so a later call with an older layout still sends it.
        if (VersaoServico.toDouble() >= 4.0)
            HeaderElement.clear();
        // An empty URL aborts the call before any request is built or saved.
        if (URL.isEmpty())
            throw EMotorDFeException(QStringLiteral("URL não definida para: ") + NomeClasse());
        DefinirServicoEAction();
        DefinirDadosMsg();

        TEnvelopeSoap env;
        env.SoapVersion = SoapVersion;
        env.HeaderElement = HeaderElement;
        env.BodyElement = BodyElement;
        env.Servico = Servico;
        // FcUF was loaded from the configuration in Clear.
        env.cUF = QString::number(FcUF);
        env.VersaoDados = VersaoServico;
        EnvelopeSoap = MontarEnvelopeSoap(env, DadosMsg);

        // The request is saved before sending, so it is on disk even when the send fails.
        SalvarEnvio();
        EnviarDados();
        // When extracting or reading the answer fails, the summary is logged and the answer saved
        // before the error is rethrown. A failed send skips this and saves no answer.
        try {
            ExtrairRetorno();
            resultado = TratarResposta();
        } catch (const Excecao &) {
            logResumo();
            SalvarResposta();
            throw;
        }
        logResumo();
        SalvarResposta();
    } catch (const Excecao &e) {
        QString mensagem = GerarMsgErro(e);
        // For example, error text "Falha" and cause "timeout" give "Falha\r\ntimeout"; with empty
        // error text, only the cause is used.
        mensagem = mensagem.isEmpty() ? e.mensagem() : mensagem + QStringLiteral("\r\n") + e.mensagem();
        bool tratado = false;
        FMotor.FazerLog(QStringLiteral("ERRO: ") + mensagem, tratado);
        // A log handler that marks the message handled turns the failure into a false result
        // instead of an exception.
        if (tratado)
            return false;
        // The NF-e exception kind is kept; every other exception becomes EMotorDFeException with
        // the combined message.
        if (dynamic_cast<const EMotorNFeException *>(&e))
            throw EMotorNFeException(mensagem);
        throw EMotorDFeException(mensagem);
    }
    return resultado;
}
