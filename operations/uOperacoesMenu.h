#pragma once
// The main menu's way into the operations on one issued note: the cancellation screen (button 3), the
// correction-letter screen and the reprint of a letter already sent (button 4). The menu chooses the
// note with its note search (TAcoesMenu::PesquisaNota) and hands its key here.

struct TAcoesMenu;

// Fills the cancellation, correction-letter and letter-printout actions of the menu.
void InstalaOperacoesNota(TAcoesMenu &acoes);
