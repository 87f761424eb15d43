#pragma once
// Companion service "wsCadEmpresas" (port wsCadEmpresasSoap, SOAP 1.1): registers a company.

#include "issuing/wsCompanhia.h"

inline const QString kCaminhoWsCadEmpresas = QStringLiteral("/ws2/wsCadEmpresas.asmx");

// A company's registration as the service takes it.
struct DadosEmpresa {
    QString CNPJ;
    QString RazaoSocial;
    QString NomeFantasia;
    QString Logradouro;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString UF;
    QString Cidade;
    QString CEP;
    QString Telefone;
    QString Email;
    QString Situacao;
    QString InscricaoEstadual;
};

class wsCadEmpresasSoap
{
public:
    explicit wsCadEmpresasSoap(const ConfigServicosCompanhia &config) : m_cliente(config) {}
    QString IncluiEmpresa(const QString &Token, const DadosEmpresa &empresa);

private:
    ClienteSoapCompanhia m_cliente;
};
