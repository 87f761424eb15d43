#pragma once
// A stand-alone receipt query (consReciNFe) for the management screens: true for 104; it attaches
// nothing to documents.

#include "engine/sefaz/TNFeWebService.h"
#include "engine/sefaz/TRetConsReciDFe.h"

#include <memory>

class TNFeRecibo : public TNFeWebService {
public:
    explicit TNFeRecibo(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeRecibo"); }

    QString versao;
    TTipoAmbiente TpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString xMsg;
    int cMsg = 0;
    QString Recibo;
    // The parsed answer of the last query.
    TRetConsReciDFe &NFeRetorno() { return *FNFeRetorno; }

protected:
    void Clear() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override;
    QStringList ElementosResultado() const override;

private:
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno = std::make_unique<TRetConsReciDFe>();
};

// The receipt-query request (consReciNFe) shared by polling and the stand-alone query.
QString GerarConsReciNFe(const QString &versao, TTipoAmbiente tpAmb, const QString &recibo);
