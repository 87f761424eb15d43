#pragma once
// The protocol query of one access key (consSitNFe): the note's situation, its authorisation protocol,
// an old-style cancellation and the events attached to it. True for a processed or a cancelled code.

#include "engine/sefaz/TNFeWebService.h"
#include "engine/sefaz/TRetConsSitNFe.h"

class TNFeConsulta : public TNFeWebService
{
public:
    explicit TNFeConsulta(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeConsulta"); }

    const QString &NFeChave() const { return FNFeChave; }
    // Reduced to digits; an invalid key raises "Chave "{value}" inválida.".
    void SetNFeChave(const QString &valor);
    bool ExtrairEventos = false;

    QString Protocolo;
    double DhRecbto = 0;
    QString FusoRecbto; // offset of DhRecbto as SEFAZ wrote it (empty when the answer's part has none kept)
    QString XMotivo;
    QString versao;
    TTipoAmbiente TpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString RetNFeDFe;
    TProcNFe protNFe;
    TRetCancNFe retCancNFe;
    TRetEventoNFeCollection procEventoNFe;

protected:
    bool Repetivel() const override { return true; } // a query
    void Clear() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override;
    QStringList ElementosResultado() const override;

private:
    void SalvarEventos(const QString &retorno);
    QString FNFeChave;
};
