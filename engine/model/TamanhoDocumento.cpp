/*
 * Refuses XML documents larger than kTamanhoMaximoXML before they are parsed, raising
 * EMotorDFeException with a text that gives the size and the limit.
 */
#include "engine/model/TamanhoDocumento.h"

#include "engine/model/EMotorDFeException.h"

QString TextoXMLGrandeDemais(qint64 tamanho)
{
    return QStringLiteral("Documento XML recusado: tem %1 bytes, acima do limite de %2 bytes (16 MiB) aceito para "
                          "NF-e, eventos e respostas da SEFAZ.")
        .arg(tamanho)
        .arg(kTamanhoMaximoXML);
}

void VerificarTamanhoXML(qint64 tamanho)
{
    // A size exactly at the limit passes; only larger ones are refused.
    if (tamanho > kTamanhoMaximoXML)
        throw EMotorDFeException(TextoXMLGrandeDemais(tamanho));
}
