/*
 * Sends one company registration to wsCadEmpresas as a SOAP 1.1 call and returns the service's
 * result text as it comes, without reading what it says.
 */
#include "issuing/wsCadEmpresas.h"

// The token goes first, then the record's fields in this order; transport, HTTP and SOAP failures
// reach the caller as the exceptions Chama raises.
QString wsCadEmpresasSoap::IncluiEmpresa(const QString &Token, const DadosEmpresa &e)
{
    return m_cliente.Chama(kCaminhoWsCadEmpresas, ClienteSoapCompanhia::Soap11, QStringLiteral("IncluiEmpresa"),
                           {{QStringLiteral("Token"), Token},
                            {QStringLiteral("CNPJ"), e.CNPJ},
                            {QStringLiteral("RazaoSocial"), e.RazaoSocial},
                            {QStringLiteral("NomeFantasia"), e.NomeFantasia},
                            {QStringLiteral("Logradouro"), e.Logradouro},
                            {QStringLiteral("Numero"), e.Numero},
                            {QStringLiteral("Complemento"), e.Complemento},
                            {QStringLiteral("Bairro"), e.Bairro},
                            {QStringLiteral("UF"), e.UF},
                            {QStringLiteral("Cidade"), e.Cidade},
                            {QStringLiteral("CEP"), e.CEP},
                            {QStringLiteral("Telefone"), e.Telefone},
                            {QStringLiteral("Email"), e.Email},
                            {QStringLiteral("Situacao"), e.Situacao},
                            {QStringLiteral("InscricaoEstadual"), e.InscricaoEstadual}});
}
