#pragma once
// The operations on issued notes without anyone at the screens (scripts, through the companion command
// ravendo-operacoes): the same checks, records and messages as the screens and the main menu, every
// box through the message helpers, so a scripted responder records it and answers the questions. Each
// returns true only when the operation was done and recorded.

#include "operations/uInutilizaNumeracaoDados.h"

#include <QString>

// Cancels the authorised note with this access key: configuration, service check, the note looked up
// by key and refused when already cancelled, then the cancel button's run.
bool CancelaNFeDesassistido(const QString &chave, const QString &justificativa);

// Sends a correction letter for the authorised note with this access key: the notice of the menu,
// service check, the note looked up by key, then the send button's run with the sequence given, or
// the next one when sequencia is 0.
bool EnviaCCeDesassistida(const QString &chave, const QString &correcao, int sequencia = 0);

// Voids a range: configuration, service check, the screen's checks, then the void button's run.
bool InutilizaNumeracaoDesassistida(const TPedidoInutilizacao &pedido);
