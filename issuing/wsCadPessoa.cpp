/*
 * Calls the two operations of wsCadPessoas, registering a person and searching by CPF, each as a
 * SOAP 1.1 call whose result text is returned unread.
 */
#include "issuing/wsCadPessoa.h"

QString wsCadPessoasSoap::IncluiPessoa(const QString &Token, const QString &CPF, const QString &Nome,
                                       const QString &Nascimento)
{
    return m_cliente.Chama(kCaminhoWsCadPessoas, ClienteSoapCompanhia::Soap11, QStringLiteral("IncluiPessoa"),
                           {{QStringLiteral("Token"), Token},
                            {QStringLiteral("CPF"), CPF},
                            {QStringLiteral("Nome"), Nome},
                            {QStringLiteral("Nascimento"), Nascimento}});
}

// The lookup sends only the token and the CPF; errors surface as the exceptions Chama raises.
QString wsCadPessoasSoap::PesquisaCPF(const QString &Token, const QString &CPF)
{
    return m_cliente.Chama(kCaminhoWsCadPessoas, ClienteSoapCompanhia::Soap11, QStringLiteral("PesquisaCPF"),
                           {{QStringLiteral("Token"), Token}, {QStringLiteral("CPF"), CPF}});
}
