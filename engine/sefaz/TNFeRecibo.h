#pragma once
// A stand-alone receipt query (consReciNFe) for the management screens: true for 104; it attaches
// nothing to documents.

#include "engine/sefaz/TNFeConsReciNFe.h"

class TNFeRecibo : public TNFeConsReciNFe
{
public:
    explicit TNFeRecibo(TMotorNFe &motor);
    QString NomeClasse() const override { return QStringLiteral("TNFeRecibo"); }

protected:
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
};
