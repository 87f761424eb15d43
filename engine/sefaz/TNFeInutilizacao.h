#pragma once
// The voiding of a range of numbers (inutNFe, signed): true only for 102; a granted voiding (102, or
// 563) is stored as ProcInutNFe, except that a 563 never replaces a stored 102 of the same range.

#include "engine/sefaz/TNFeWebService.h"
#include "engine/sefaz/TRetInutNFe.h"

class TNFeInutilizacao : public TNFeWebService, public TCabecalhoRetorno
{
public:
    explicit TNFeInutilizacao(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeInutilizacao"); }

    QString CNPJ;
    int Modelo = 55;
    int Serie = 0;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    QString Justificativa;

    QString Protocolo;
    double dhRecbto = 0;
    QString XML_ProcInutNFe;
    QString NomeArquivo;
    // The signed request of the last call.
    QString XMLAssinado;

protected:
    void Clear() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override;
    QStringList ElementosResultado() const override;

private:
    QString FID;
};

// True when the file holds a processed voiding whose answer granted it (102).
bool InutilizacaoConcedidaGravada(const QString &arquivo);
