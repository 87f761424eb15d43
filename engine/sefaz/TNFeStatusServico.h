#pragma once
// The service-status query (consStatServ): true only for cStat 107, service in operation.

#include "engine/sefaz/TNFeWebService.h"
#include "engine/sefaz/TRetConsStatServ.h"

class TNFeStatusServico : public TNFeWebService
{
public:
    explicit TNFeStatusServico(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeStatusServico"); }

    QString versao;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    double dhRecbto = 0;
    int TMed = 0;
    double dhRetorno = 0;
    QString xObs;

protected:
    bool Repetivel() const override { return true; } // a query
    void Clear() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const Excecao &e) const override;
    QStringList ElementosResultado() const override;
};

// The SVRS receipt-time correction: dhRecbto one hour earlier when the URL is an SVRS one, the answer
// differs from the local clock by more than 50 seconds and the state is not in summer time then.
double CorrigirDhRecbtoSVRS(double dhRecbto, const QString &url, const QString &dominioSVRS, const QString &uf,
                            const QDateTime &agora);
