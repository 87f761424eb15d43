#pragma once
// The event sender (envEvento): every event of the engine's set signed on its own, the batch validated
// against the schemas before anything is sent, and, for each registered event (135, 136, 155), the
// processed event (procEventoNFe) built and stored. True only for 128, batch processed.

#include "engine/sefaz/TNFeWebService.h"
#include "engine/sefaz/TRetEventoNFe.h"

class TNFeEnvEvento : public TNFeWebService
{
public:
    explicit TNFeEnvEvento(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeEnvEvento"); }

    int idLote = 0;
    int cStat = 0;
    QString xMotivo;
    TTipoAmbiente TpAmb = taHomologacao;
    TRetEventoNFe EventoRetorno;

protected:
    void Clear() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override;
    QStringList ElementosResultado() const override;
};
