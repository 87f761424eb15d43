#pragma once
// The engine's exception family. Every failure the engine raises is one of these, with a Portuguese
// text; SEFAZ refusals are not exceptions but status codes in the answer objects.

#include "platform/Excecao.h"

RAVENDO_EXCECAO(EMotorDFeException, Excecao);
RAVENDO_EXCECAO(EMotorNFeException, EMotorDFeException);
RAVENDO_EXCECAO(EMotorDFeExceptionNoPrivateKey, EMotorDFeException);
// Raised by the HTTPS transport; carries the internal error code (12002 for a time-out, ...).
class EMotorWinReqResp : public EMotorDFeException
{
public:
    EMotorWinReqResp(QString mensagem, int codigoInterno = 0, int codigoHttp = 0)
        : EMotorDFeException(std::move(mensagem)), m_codigoInterno(codigoInterno), m_codigoHttp(codigoHttp)
    {
    }
    QString className() const override { return QStringLiteral("EMotorWinReqResp"); }
    int codigoInterno() const { return m_codigoInterno; }
    int codigoHttp() const { return m_codigoHttp; }

private:
    int m_codigoInterno;
    int m_codigoHttp;
};
