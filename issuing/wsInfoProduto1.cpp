/*
 * Sends a product batch over SOAP 1.2. Only a result reading "true" counts as accepted, in any
 * case and with surrounding whitespace ignored.
 */
#include "issuing/wsInfoProduto1.h"

bool wsInfoProduto1Soap::CadastrarLoteProdutos(const QString &Lote, const QString &token)
{
    const QString r =
        m_cliente.Chama(kCaminhoWsInfoProduto1, ClienteSoapCompanhia::Soap12, QStringLiteral("CadastrarLoteProdutos"),
                        {{QStringLiteral("Lote"), Lote}, {QStringLiteral("token"), token}});
    return r.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
