#pragma once
// What the issue step tells the maker's companion services: after an authorised note the issued
// document, the recipient (a person or a company) and the products with valid GTINs; after a
// rejection, a rejection report. None of this affects the note: answers and failures are only logged.

#include <QString>

// After an authorised note (from EmissaoAtual.IdentificacaoNFE, EmissaoAtual.DadosDestinatario and the emitter): the
// document report, then the recipient's registration when it has a name and a CNPJ/CPF.
void NotificaNFeEmitida();

// Uploads EmissaoAtual.ListaProdutosGTIN when it is not empty.
void EnviaListaProdutos();

// Reports a rejection (code above 0 and not the last code reported in this run) with the emitter,
// version, environment (empty when nothing was sent yet), system version, the HTTP error number found
// after "erro: " in ultimoErro, and the message when given.
void EnviaRejeicao(int codigo, const QString &mensagem, const QString &ultimoErro = QString(),
                   bool envioRealizado = true);
// Forgets the last code reported (for tests).
void ReiniciaUltimaRejeicao();
