#pragma once
// Steps 1 and 2 of an issue confirmed without windows, for external calls run unattended and for the
// demo: the data are taken as read from the order and go through the same checks as the screens, with
// every box going to the message responder (the scripted responder answers as the user would).

#include "issuing/uListaProdutosDados.h"

// Step 1 (the header read from the order, the checks of "&Continuar", the test-environment notice in
// homologation, PreencheNfe and the exit date-time) and step 2 (the items read and checked as
// "&Emitir NFe..." checks them). True with the step records filled and the checked items in `itens`;
// false when a check failed (its message shown) or a step could not start. On false the step-2 data are
// already cleared; on true the caller runs the emission and then calls FinalizaEtapa2.
bool ConfirmaEtapasDesassistido(int controleEst3a, TItensEtapa2 &itens);

// The whole unattended issue: ConfirmaEtapasDesassistido, then the emitter installed with
// DefineEmissorNFe, then FinalizaEtapa2. True when the steps were confirmed and the emitter ran.
bool EmiteNFeDesassistido(int controleEst3a);
