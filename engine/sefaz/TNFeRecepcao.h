#pragma once
// The batch authorisation (enviNFe): asynchronous (true for 103, batch received, then polled) or
// synchronous (true for 104 with an authorised or denied protocol, attached at once).

#include "engine/sefaz/TNFeWebService.h"
#include "engine/sefaz/TRetConsSitNFe.h"
#include "engine/sefaz/TretEnvNFe.h"

#include <memory>

class TNFeRecepcao : public TNFeWebService, public TCabecalhoRetorno
{
public:
    explicit TNFeRecepcao(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeRecepcao"); }

    QString Recibo;
    double dhRecbto = 0;
    int TMed = 0;
    QString Protocolo;
    QString Lote;
    bool Sincrono = false;
    bool Zipado = false;
    // The parsed answers of the last call (batch receipt; synchronous result).
    TretEnvNFe &NFeRetorno() { return *FNFeRetorno; }
    TRetConsSitNFe &NFeRetornoSincrono() { return *FNFeRetornoSincrono; }

    // Largest request accepted (characters).
    static constexpr int kTamanhoMaximo = 512000;

protected:
    void Clear() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override;
    QStringList ElementosResultado() const override;

private:
    std::unique_ptr<TretEnvNFe> FNFeRetorno = std::make_unique<TretEnvNFe>();
    std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
};
