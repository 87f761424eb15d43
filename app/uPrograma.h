#pragma once
// The program main, as a routine of the app library: start-up, the program's screens, then either
// the main menu (interactive mode) or the issue of the order given on the command line (external-call
// mode), and the end of the run.
//
// Screens and workflows that live in other folders are plugged in here through GanchosPrograma: the
// main menu with its message loop, the remaining screens, the service check and the issue itself, and
// (in uConfiguracoesSistema.h) the configuration screen of the configure-first loop. A hook left empty
// is skipped: without a main menu an interactive run logs that and ends cleanly.

#include <QStringList>

#include <functional>

struct GanchosPrograma {
    // Creates the screens not made here, in the program's fixed order (main menu first).
    std::function<void()> CriaFormularios;
    // Interactive mode: shows the main menu and runs the message loop until it closes; the result is
    // the exit code.
    std::function<int()> ExecutaMenuPrincipal;
    // External-call mode: the service check for issuing; true when the issue may start.
    std::function<bool()> VerificaServicoEmissao;
    // External-call mode: issues the order's NF-e; returns when its screens have closed.
    std::function<void(int controleEst3a)> EmitirNFe;
};

// Installs the hooks (before ExecutaPrograma).
void DefineGanchosPrograma(GanchosPrograma ganchos);

// Runs the program for the command-line parameters (without the program name). Returns the exit
// code: 1 when the start-up stopped, else 0 or the main menu's result.
int ExecutaPrograma(const QStringList &parametros);
