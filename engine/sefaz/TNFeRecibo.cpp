/*
 * Queries one receipt through the shared consReciNFe reading and reports success only for 104,
 * logging the receipt and status without touching any document.
 */
#include "engine/sefaz/TNFeRecibo.h"

#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TextoServico.h"

TNFeRecibo::TNFeRecibo(TMotorNFe &motor) : TNFeConsReciNFe(motor, stNFeRecibo) {}

bool TNFeRecibo::TratarResposta()
{
    LerRetornoRecibo();
    return cStat == 104;
}

QString TNFeRecibo::GerarMsgLog() const
{
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\n")
        .arg(versao, servico::TextoAmbiente(TpAmb), verAplic, Recibo, QString::number(cStat), xMotivo, UFdoCodigo(cUF));
}
