#pragma once
// The engine's set of SEFAZ services, created with the engine and living as long as it.

#include "engine/sefaz/TNFeConsulta.h"
#include "engine/sefaz/TNFeEnvEvento.h"
#include "engine/sefaz/TNFeInutilizacao.h"
#include "engine/sefaz/TNFeRecepcao.h"
#include "engine/sefaz/TNFeRecibo.h"
#include "engine/sefaz/TNFeRetRecepcao.h"
#include "engine/sefaz/TNFeStatusServico.h"

class TMotorNFe;

class TWebServices
{
public:
    explicit TWebServices(TMotorNFe &motor);

    TNFeStatusServico StatusServico;
    TNFeRecepcao Enviar;
    TNFeRetRecepcao Retorno;
    TNFeRecibo Recibo;
    TNFeConsulta Consulta;
    TNFeInutilizacao Inutilizacao;
    TNFeEnvEvento EnvEvento;

    // Authorises the engine's document set as one batch. Asynchronous: sends, then polls the receipt;
    // synchronous: stops at the answer unless it is 103. Raises the engine exception with the service's
    // message when a step does not succeed.
    bool Envia(int ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(const QString &ALote, bool ASincrono = false, bool AZipado = false);
    // Voids numbers ANumInicial..ANumFinal of one series; raises with the service's message unless 102.
    bool Inutiliza(const QString &CNPJ, QString AJustificativa, int Ano, int Modelo, int Serie, int NumeroInicial,
                   int NumeroFinal);

private:
    TMotorNFe &FMotor;
};
