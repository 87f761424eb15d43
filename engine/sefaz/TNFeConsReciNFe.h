#pragma once
// The receipt query (consReciNFe) the two receipt services send: the stand-alone query (TNFeRecibo)
// and the polling after an asynchronous batch (TNFeRetRecepcao). Both find the endpoint from the
// loaded notes, name their files after the receipt and read the same answer; each keeps its own
// verdict and summary.

#include "engine/sefaz/TNFeWebService.h"
#include "engine/sefaz/TRetConsReciDFe.h"

#include <memory>

class TNFeConsReciNFe : public TNFeWebService, public TCabecalhoRetorno
{
public:
    int cMsg = 0;
    QString xMsg;
    QString Recibo;
    // The parsed answer of the last query.
    TRetConsReciDFe &NFeRetorno() { return *FNFeRetorno; }

protected:
    bool Repetivel() const override { return true; } // a query
    TNFeConsReciNFe(TMotorNFe &motor, TStatusMotorNFe status);

    void Clear() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    QString GerarPrefixoArquivo() const override;
    QStringList ElementosResultado() const override;
    // Reads RetWS into NFeRetorno() and the fields (Msg = xMotivo).
    void LerRetornoRecibo();

    std::unique_ptr<TRetConsReciDFe> FNFeRetorno = std::make_unique<TRetConsReciDFe>();
};

// The receipt-query request (consReciNFe) shared by polling and the stand-alone query.
QString GerarConsReciNFe(const QString &versao, TTipoAmbiente tpAmb, const QString &recibo);
