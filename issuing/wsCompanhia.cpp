/*
 * Reads the companion-service settings, builds and posts SOAP calls, and turns their answers into
 * a result text or an exception. Ler strips trailing slashes and keeps only a positive TimeOut.
 * Chama sets the SOAP action for the chosen version, posts the envelope over TLS 1.2 with an
 * optional extra CA, and hands the body to Resultado, which raises for faults and missing results.
 * PostaFormulario uses the same TLS setup for plain form posts. RegistraServicoNaoConfigurado
 * keeps a mutex-guarded set for the whole process, so that each missing service is logged once.
 */
#include "issuing/wsCompanhia.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/model/TamanhoDocumento.h"
#include "engine/sefaz/EnvelopeSoap.h"
#include "engine/transport/TMotorWinHTTPReqResp.h"
#include "engine/xml/NosXml.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/RunLog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace
{

const char *const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const char *const kSoap12 = "http://www.w3.org/2003/05/soap-envelope";

// The reason phrase of the last status line of the answer headers.
QString frase(const QStringList &cabecalhos, int codigo)
{
    QString r;
    // Each status line overwrites r, so the last one wins. section(' ', 2) keeps everything from
    // the third word on: "HTTP/1.1 500 Internal Server Error" gives "Internal Server Error".
    for (const QString &linha : cabecalhos)
        if (linha.startsWith(QLatin1String("HTTP/")))
            r = linha.section(QLatin1Char(' '), 2).trimmed();
    // With no status line or an empty phrase, code 503 gives "HTTP 503".
    return r.isEmpty() ? QStringLiteral("HTTP %1").arg(codigo) : r;
}

void configuraTLS(TMotorWinReqResp &req, const QString &arquivoCA)
{
    // Every request is set to TLS 1.2; a configured CA file is appended to the request's CA list.
    req.SSLType = TSSLType::LT_TLSv1_2;
    if (!arquivoCA.isEmpty())
        req.OpcoesTLS.ArquivosCA << arquivoCA;
}

} // namespace

ConfigServicosCompanhia ConfigServicosCompanhia::Ler()
{
    const QString s = QStringLiteral("ServicosCompanhia");
    ConfigServicosCompanhia c;
    c.Servidor = ValorConfiguracao(s, QStringLiteral("Servidor"), QString());
    while (c.Servidor.endsWith(QLatin1Char('/')))
        c.Servidor.chop(1);
    c.ServidorRejeicao = ValorConfiguracao(s, QStringLiteral("ServidorRejeicao"), QString());
    while (c.ServidorRejeicao.endsWith(QLatin1Char('/')))
        c.ServidorRejeicao.chop(1);
    c.Namespace = ValorConfiguracao(s, QStringLiteral("Namespace"), QString());
    c.TokenDFe = ValorConfiguracao(s, QStringLiteral("TokenDFe"), QString());
    c.TokenPessoas = ValorConfiguracao(s, QStringLiteral("TokenPessoas"), QString());
    c.TokenEmpresas = ValorConfiguracao(s, QStringLiteral("TokenEmpresas"), QString());
    c.TokenProdutos = ValorConfiguracao(s, QStringLiteral("TokenProdutos"), QString());
    c.ArquivoCA = ValorConfiguracao(s, QStringLiteral("ArquivoCA"), QString());
    bool ok = false;
    // A missing, non-numeric, zero or negative TimeOut keeps the default of 10000 ms.
    const int t = ValorConfiguracao(s, QStringLiteral("TimeOut"), QString()).toInt(&ok);
    if (ok && t > 0)
        c.TimeOut = t;
    return c;
}

void RegistraServicoNaoConfigurado(const QString &servico)
{
    // The lock makes the check and the insert one step when several threads report the same
    // service.
    static QMutex trava;
    static QSet<QString> avisados;
    QMutexLocker l(&trava);
    if (avisados.contains(servico))
        return;
    avisados.insert(servico);
    RegistraLog(servico + QStringLiteral(" não configurado na seção [ServicosCompanhia] de ") +
                ArquivoConfiguracaoExecucao() + QStringLiteral(": nada será enviado."));
}

QByteArray ClienteSoapCompanhia::Envelope(VersaoSoap versao, const QString &ns, const QString &operacao,
                                          const QList<ParametroSoap> &parametros)
{
    TEnvelopeSoap e;
    e.SoapVersion = versao == Soap12 ? QStringLiteral("soap12") : QStringLiteral("soap");
    e.SoapEnvelopeAtributtes = {{e.SoapVersion, QString::fromLatin1(versao == Soap12 ? kSoap12 : kSoap11)}};
    e.BodyElement = operacao;
    e.Servico = ns;
    e.DeclaracaoXml = true;
    return MontarEnvelopeSoap(e, parametros).toUtf8();
}

QString ClienteSoapCompanhia::Resultado(const QByteArray &resposta, const QString &operacao)
{
    // The size is checked before parsing. XML_PARSE_NONET keeps the parser off the network, and
    // the other two flags stop libxml2 from printing its errors.
    VerificarTamanhoXML(resposta.size());
    xmllib::DocPtr doc(xmlReadMemory(resposta.constData(), int(resposta.size()), nullptr, "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        throw EMotorDFeException(QStringLiteral("Resposta inválida do serviço ") + operacao + QStringLiteral(": ") +
                                 QString::fromUtf8(resposta.left(200)));
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    // A fault is reported before any result is looked for. SOAP 1.1 puts its text in faultstring
    // and SOAP 1.2 in Reason/Text; when neither is found, the text of the whole fault is used.
    if (xmlNode *falha = xmllib::BuscarElemento(raiz, "Fault")) {
        xmlNode *texto = xmllib::BuscarElemento(falha->children, "faultstring");
        if (!texto)
            texto = xmllib::BuscarElemento(falha->children, "Text"); // SOAP 1.2 Reason/Text
        throw EMotorDFeException((texto ? xmllib::Conteudo(texto) : xmllib::Conteudo(falha)).trimmed());
    }
    // The result element is named after the operation: "IncluiPessoa" is answered in
    // IncluiPessoaResult.
    xmlNode *resultado = xmllib::BuscarElemento(raiz, (operacao + QStringLiteral("Result")).toUtf8().constData());
    if (!resultado)
        throw EMotorDFeException(QStringLiteral("A resposta do serviço ") + operacao +
                                 QStringLiteral(" não contém o resultado."));
    return xmllib::Conteudo(resultado);
}

QString ClienteSoapCompanhia::Chama(const QString &caminho, VersaoSoap versao, const QString &operacao,
                                    const QList<ParametroSoap> &parametros)
{
    TMotorWinHTTPReqResp req;
    configuraTLS(req, m_config.ArquivoCA);
    req.TimeOut = m_config.TimeOut;
    req.SetURL(m_config.Servidor + caminho);
    QString acao = m_config.Namespace;
    if (!acao.endsWith(QLatin1Char('/')))
        acao += QLatin1Char('/');
    acao += operacao;
    // SOAP 1.2 carries the action inside the Content-Type; SOAP 1.1 sends text/xml with a separate
    // SOAPAction.
    if (versao == Soap12) {
        req.MimeType = QStringLiteral("application/soap+xml; action=\"") + acao + QLatin1Char('"');
    } else {
        req.MimeType = QStringLiteral("text/xml");
        req.SOAPAction = acao;
    }
    QByteArray resposta;
    req.Execute(Envelope(versao, m_config.Namespace, operacao, parametros), resposta);
    // An ASMX service answers a fault with status 500 and the fault in the body.
    if (req.HttpResultCode < 200 || req.HttpResultCode > 299) {
        // A fault body goes through Resultado so that the fault's own text is raised. If Resultado
        // finds a result instead, it returns and the HTTP error below is raised; if it finds
        // neither, it raises for the missing result.
        if (resposta.contains("Fault"))
            Resultado(resposta, operacao);
        throw EMotorWinReqResp(QStringLiteral("Erro HTTP: %1 - ").arg(req.HttpResultCode) +
                                   frase(req.HeaderResp, req.HttpResultCode),
                               0, req.HttpResultCode);
    }
    return Resultado(resposta, operacao);
}

QByteArray PostaFormulario(const QString &url, const QList<ParametroSoap> &campos, int timeOutMs,
                           const QString &arquivoCA)
{
    QByteArray corpo;
    for (const ParametroSoap &c : campos) {
        if (!corpo.isEmpty())
            corpo += '&';
        // Names and values are both percent-encoded: "a b" becomes "a%20b".
        corpo += QUrl::toPercentEncoding(c.nome) + '=' + QUrl::toPercentEncoding(c.valor);
    }
    TMotorWinHTTPReqResp req;
    configuraTLS(req, arquivoCA);
    req.TimeOut = timeOutMs;
    req.MimeType = QStringLiteral("application/x-www-form-urlencoded");
    req.SetURL(url);
    QByteArray resposta;
    req.Execute(corpo, resposta);
    // Unlike Chama, this drops the body of a non-2xx answer and raises only the reason phrase and
    // the code.
    if (req.HttpResultCode < 200 || req.HttpResultCode > 299)
        throw EMotorWinReqResp(frase(req.HeaderResp, req.HttpResultCode), 0, req.HttpResultCode);
    return resposta;
}
