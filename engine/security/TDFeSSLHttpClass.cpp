#include "engine/security/TDFeSSLHttpClass.h"

#include "engine/model/EMotorDFeException.h"

#include <chrono>
#include <condition_variable>
#include <thread>

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL *AOwner) : FpDFeSSL(AOwner) {}

TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

QString TDFeSSLHttpClass::LastErrorDesc() const
{
    return QString();
}

void TDFeSSLHttpClass::Clear()
{
    DataReq.clear();
    DataResp.clear();
    HeaderReq.clear();
    HeaderResp.clear();
    HTTPResultCode = 0;
    InternalErrorCode = 0;
    URL.clear();
    Method.clear();
    SoapAction.clear();
    MimeType.clear();
    Repetivel = false;
}

QByteArray TDFeSSLHttpClass::Enviar(const QByteArray &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                                    const QString &AMimeType)
{
    DataReq.clear();
    if (!ConteudoXML.isEmpty()) {
        DataReq = ConteudoXML;
        Method = QStringLiteral("POST");
    } else {
        Method = QStringLiteral("GET");
    }
    HeaderReq.clear();
    SoapAction = ASoapAction;
    MimeType = AMimeType;

    bool falhou = false;
    QByteArray resposta;
    try {
        HTTPMethod(Method, AURL);
        resposta = DataResp;
    } catch (const Excecao &) {
        // Reported below with the codes and the description of the internal error, as every transport
        // failure is; the caught text itself is not part of the message.
        falhou = true;
    }

    if (falhou || HTTPResultCode < 200 || HTTPResultCode > 202) {
        QString descricao = LastErrorDesc();
        // A 503 carries no internal error: name the status, so that callers can offer the contingency
        // service when the authority reports itself unavailable.
        if (descricao.isEmpty() && HTTPResultCode == 503)
            descricao = QStringLiteral("Service Unavailable (503)");
        throw EMotorDFeException(QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3\r\n%4")
                                     .arg(InternalErrorCode)
                                     .arg(HTTPResultCode)
                                     .arg(AURL, descricao));
    }
    return resposta;
}

void TDFeSSLHttpClass::HTTPMethod(const QString &AMethod, const QString &AURL)
{
    Method = AMethod;
    URL = AURL;
    Execute();
}

void TDFeSSLHttpClass::Execute()
{
    throw EMotorDFeException(QStringLiteral("\"Execute\" não suportado em: ") + className());
}

void TDFeSSLHttpClass::Abortar() {}

std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia() const
{
    return std::make_unique<TDFeSSLHttpClass>(FpDFeSSL);
}

namespace
{

// What the worker of one send shares with the caller. Held by both through a shared pointer, so that
// a worker the caller stopped waiting for can still finish and free it.
struct TDFeSendThread {
    std::unique_ptr<TDFeSSLHttpClass> BackEnd;
    TDFeTravaEnvio Trava;
    QByteArray ConteudoXML;
    QString URL;
    QString SoapAction;
    QString MimeType;

    std::mutex Estado;
    std::condition_variable Sinal;
    QByteArray Response;
    QString ExceptMessage;
    bool Terminado = false;  // told to stop by the caller
    bool Finalizado = false; // the worker has returned
    int HTTPResultCode = 0;
    int InternalErrorCode = 0;

    // True when told to stop, or a response or an error is present, or the worker has ended.
    bool Done() const { return Terminado || Finalizado || !Response.isEmpty() || !ExceptMessage.isEmpty(); }

    static void Executar(const std::shared_ptr<TDFeSendThread> &self)
    {
        QByteArray resposta;
        QString erro;
        {
            std::lock_guard<std::mutex> envio(*self->Trava);
            bool abandonado;
            {
                std::lock_guard<std::mutex> estado(self->Estado);
                abandonado = self->Terminado;
            }
            try {
                // A send abandoned while it waited for the lock is not started at all.
                if (!abandonado)
                    resposta = self->BackEnd->Enviar(self->ConteudoXML, self->URL, self->SoapAction, self->MimeType);
            } catch (const Excecao &e) {
                erro = e.mensagem();
                if (erro.isEmpty())
                    erro = e.className();
            } catch (const std::exception &e) {
                erro = QString::fromUtf8(e.what());
            }
        }
        std::lock_guard<std::mutex> estado(self->Estado);
        self->Response = resposta;
        self->ExceptMessage = erro;
        self->HTTPResultCode = self->BackEnd->HTTPResultCode;
        self->InternalErrorCode = self->BackEnd->InternalErrorCode;
        self->Finalizado = true;
        self->Sinal.notify_all();
    }
};

} // namespace

QByteArray EnviarPorFacade(TDFeSSLHttpClass &backEnd, const TDFeTravaEnvio &trava, bool timeOutPorThread, int timeOut,
                           const QByteArray &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                           const QString &AMimeType)
{
    const QString mimeType = AMimeType.isEmpty() ? QStringLiteral("application/soap+xml; charset=utf-8") : AMimeType;

    if (!timeOutPorThread) {
        std::lock_guard<std::mutex> envio(*trava);
        return backEnd.Enviar(ConteudoXML, AURL, ASoapAction, mimeType);
    }

    const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(timeOut, 0));
    if (!backEnd.DFeSSL() || ConteudoXML.isEmpty() || AURL.isEmpty())
        throw EMotorDFeException(QStringLiteral("TDFeSendThread, parâmetros inválidos"));

    auto envio = std::make_shared<TDFeSendThread>();
    envio->BackEnd = backEnd.NovaInstancia();
    envio->BackEnd->Repetivel = backEnd.Repetivel;
    envio->Trava = trava;
    envio->ConteudoXML = ConteudoXML;
    envio->URL = AURL;
    envio->SoapAction = ASoapAction;
    envio->MimeType = mimeType;
    std::thread(&TDFeSendThread::Executar, envio).detach();

    QByteArray resposta;
    QString erro;
    bool abortar = false;
    {
        std::unique_lock<std::mutex> estado(envio->Estado);
        // Polls every 50 ms until the worker is done or the deadline has passed.
        while (!envio->Done() && std::chrono::steady_clock::now() < prazo)
            envio->Sinal.wait_for(estado, std::chrono::milliseconds(50));
        resposta = envio->Response;
        erro = envio->ExceptMessage;
        if (envio->Finalizado) {
            backEnd.HTTPResultCode = envio->HTTPResultCode;
            backEnd.InternalErrorCode = envio->InternalErrorCode;
        } else {
            envio->Terminado = true;
            abortar = true;
            backEnd.HTTPResultCode = 0;
            backEnd.InternalErrorCode = 12002;
        }
    }
    // An unfinished worker is told to abort; it ends on its own and the last holder frees what it shares.
    if (abortar)
        envio->BackEnd->Abortar();

    if (!erro.isEmpty())
        throw EMotorDFeException(QStringLiteral("Erro na thread de envio: ") + erro);
    if (resposta.isEmpty())
        throw EMotorDFeException(QStringLiteral("Timeout - Não foi possível obter a resposta do servidor"));
    return resposta;
}
