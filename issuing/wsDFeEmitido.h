/*
 * Holds a client built from a copy of the given configuration, so later changes to that
 * configuration do not reach it; each call posts to Servidor plus kCaminhoWsDFeEmitido.
 */
#pragma once
// Companion service "wsDFeEmitido" (port wsDFeEmitidoSoap12, SOAP 1.2): reports an issued document.

#include "issuing/wsCompanhia.h"

inline const QString kCaminhoWsDFeEmitido = QStringLiteral("/wsNCM/wsDFeEmitido.asmx");

class wsDFeEmitidoSoap
{
public:
    explicit wsDFeEmitidoSoap(const ConfigServicosCompanhia &config) : m_cliente(config) {}
    QString IncluiDFeEmitido(const QString &Token, int RC, int Filial, int TipoDFe, int Ambiente, int Modulo,
                             const QString &Versao, const QString &WinVer, int Controle, int Numero, int Serie);

private:
    ClienteSoapCompanhia m_cliente;
};
