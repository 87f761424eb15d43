#pragma once
// The NF-e engine component: configuration, security facade, document set, event and voiding
// documents, the service table and the SEFAZ services. One engine serves one job and is then freed.

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/sefaz/TEventoNFe.h"
#include "engine/sefaz/TLayOut.h"
#include "engine/sefaz/TTabelaServicos.h"
#include "engine/sefaz/TWebServices.h"
#include "engine/sefaz/TinutNFe.h"

#include <QByteArray>

#include <functional>
#include <memory>

class TMotorNFe : public TMotorDFe
{
public:
    // Performs the HTTP exchange instead of the security facade (envelope, URL, out HTTP code, out
    // internal code, out response, MIME type, SOAP action); a non-zero internal code fails the call.
    using TOnTransmit =
        std::function<void(const QByteArray &envelope, const QString &url, int &codigoHttp, int &codigoInterno,
                           QByteArray &resposta, const QString &mimeType, const QString &soapAction)>;

    // Told of a failed exchange (HTTP code, internal code, SOAP action, envelope, URL). Setting repetir
    // runs the exchange again; setting tratado drops the failure (the call then goes on with an empty
    // answer); neither passes the failure on.
    using TOnTransmitError =
        std::function<void(int codigoHttp, int codigoInterno, const QString &soapAction, const QByteArray &envelope,
                           const QString &url, bool &tratado, bool &repetir)>;

    TMotorNFe();
    ~TMotorNFe() override;

    TNotasFiscais NotasFiscais;
    TCartaCorrecao CartaCorrecao;
    TEventoNFe EventoNFe;
    TinutNFe InutNFe;
    TWebServices WebServices;
    TOnTransmit OnTransmit;
    TOnTransmitError OnTransmitError;

    // The service table, read from Arquivos.IniServicos (or the file beside the program, or the embedded
    // table) on first use.
    TTabelaServicos &TabelaServicos();
    // Makes the next lookup read the table again.
    void RecarregarServicos() { FTabela.reset(); }

    // The schema file of a service layout (the layout's schema name, by version); see TMotorDFe.
    using TMotorDFe::GerarNomeArqSchema;
    QString GerarNomeArqSchema(TLayOut layout, double versao, double *versaoEncontrada = nullptr);
    static QString NomeSchemaDoLayout(TLayOut layout);

    // Protocol query of a key (the document set emptied first) or of every loaded document.
    bool Consultar(const QString &AChave = QString(), bool AExtrairEventos = false);
    // Sends the engine's event set as batch idLote; raises with the service's message unless 128.
    bool EnviarEvento(int idLote);
    // Voids a range of numbers of the configured model (the final number comes before the initial one).
    bool Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int ANumFinal, int ANumInicial, int ASerie,
                    int AAno);
    // Sends the document set as one batch.
    bool Enviar(int ALote, bool ASincrono = false);

    // The printouts of EventoNFe (one per event) and of InutNFe through the linked report: printed, or
    // written as PDF files (names in the report's ArquivoPDF). Without a report they fail with
    // "Componente DANFE não associado.".
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();

private:
    std::unique_ptr<TTabelaServicos> FTabela;
};
