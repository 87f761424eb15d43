#pragma once
// The screens of this folder for the program's hook tables: the note search, the DANFE screen and the
// management screen for the main menu's buttons 2, 3, 4 and 5 (the menu's other actions are kept),
// and the whole operations table (voiding screen, printouts, choice dialog, client e-mail, print
// dialog, the management screen with the batch e-mail). The program installs both tables.

struct TAcoesMenu;
struct TGanchosGerenciamento;

void InstalaTelasGerenciamento(TAcoesMenu &acoes, TGanchosGerenciamento &ganchos);
