#pragma once
// The issue of an order without anyone at the screens (external-call runs with a scripted message
// responder, the demo, scripts and tests): steps 1 and 2 confirmed without windows, with the same
// checks as the screens (ConfirmaEtapasDesassistido), then the emission driver as "&Emitir NFe..."
// runs it. Every message still goes through the message helpers, so a scripted responder records it
// and answers the questions.

#include "issuing/uEmissaoNFe.h"

// Steps 1 and 2 without windows, the emission driver, and the closing of step 2. The driver's result;
// when a step refused to go on (its message shown), fim is Permanece and nothing was built or sent.
TResultadoEmissao EmiteNFeDesassistida(int controleEst3a);

// Installs the emission driver as the emitter of step 2's "&Emitir NFe..." (screens and unattended
// runs alike).
void InstalaEmissorNFe();

// For unattended runs of the program: no folder question (the PDF folder stays as configured) and no
// PDF viewer (the DANFE is only written, and the log says so).
void InstalaServicosDesassistidos();
