#pragma once
// Companion service "wsInfoProduto1" (port wsInfoProduto1Soap12, SOAP 1.2): uploads product data.

#include "issuing/wsCompanhia.h"

inline const QString kCaminhoWsInfoProduto1 = QStringLiteral("/wsinfoproduto/wsInfoProduto1.asmx");

class wsInfoProduto1Soap
{
public:
    explicit wsInfoProduto1Soap(const ConfigServicosCompanhia &config) : m_cliente(config) {}
    // True when the service took the list.
    bool CadastrarLoteProdutos(const QString &Lote, const QString &token);

private:
    ClienteSoapCompanhia m_cliente;
};
