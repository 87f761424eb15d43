/*
 * Binds the menu's three note actions, cancellation, correction letter and letter printout, to
 * their screens; each action receives the chosen note's key from the menu's note search.
 */
#include "operations/uOperacoesMenu.h"

#include "app/uInicial.h"
#include "app/uTipos.h"
#include "operations/uCancelaNFe.h"
#include "operations/uCartaCorrecao.h"
#include "operations/uCartaCorrecaoDados.h"

void InstalaOperacoesNota(TAcoesMenu &acoes)
{
    acoes.CancelaNFe = [](int controleNotaEM) { TfrmCancelaNota::Execute(controleNotaEM); };
    acoes.CartaCorrecao = [](int controleNotaEM) { TfrmCartaCorrecao::Execute(controleNotaEM); };
    acoes.ImprimeCCe = [](int controleNotaEM) {
        ControleNotaEscolhida = controleNotaEM;
        ImprimeCCe(controleNotaEM);
    };
}
