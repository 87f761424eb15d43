/*
 * Each wsCadPessoasSoap holds a client built from its own copy of the given configuration; each
 * call posts to Servidor plus kCaminhoWsCadPessoas.
 */
#pragma once
// Companion service "wsCadPessoas" (port wsCadPessoasSoap, SOAP 1.1): registers a person.

#include "issuing/wsCompanhia.h"

inline const QString kCaminhoWsCadPessoas = QStringLiteral("/ws2/wsCadPessoas.asmx");

class wsCadPessoasSoap
{
public:
    explicit wsCadPessoasSoap(const ConfigServicosCompanhia &config) : m_cliente(config) {}
    QString IncluiPessoa(const QString &Token, const QString &CPF, const QString &Nome, const QString &Nascimento);
    QString PesquisaCPF(const QString &Token, const QString &CPF);

private:
    ClienteSoapCompanhia m_cliente;
};
