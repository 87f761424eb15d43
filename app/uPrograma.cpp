/*
 * Drives one run: start-up, then the screens when a widget application exists, then the
 * external-call issue or the main menu through the installed hooks, and finally the teardown. The
 * hooks come from one global set installed before ExecutaPrograma; an empty hook is skipped with a
 * log line.
 */
#include "app/uPrograma.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uInicializacao.h"
#include "app/uTipos.h"
#include "app/ufrmStatus.h"
#include "app/ufrmTermoHomologacao.h"
#include "platform/RunLog.h"

#include <QApplication>

#include <memory>

namespace
{
GanchosPrograma g_ganchos;
}

void DefineGanchosPrograma(GanchosPrograma ganchos)
{
    g_ganchos = std::move(ganchos);
}

int ExecutaPrograma(const QStringList &parametros)
{
    // Without a QApplication, no screens are created and the log gets no status window.
    const bool comJanelas = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    if (comJanelas)
        QApplication::setApplicationDisplayName(kTituloAplicacao);

    Inicializa(parametros);

    // The program's screens, once, in their order; the progress window takes the run log's texts.
    std::unique_ptr<TfrmTermoHomologacao> frmTermoHomologacao;
    std::unique_ptr<TfrmStatus> frmStatus;
    if (comJanelas) {
        if (g_ganchos.CriaFormularios)
            g_ganchos.CriaFormularios();
        frmTermoHomologacao = std::make_unique<TfrmTermoHomologacao>();
        frmStatus = std::make_unique<TfrmStatus>();
        DefineStatusLog(frmStatus.get());
    }

    int codigo = 0;
    // A stopped start-up skips both modes but still goes through the teardown below.
    if (ExecucaoInterrompida()) {
        codigo = 1;
    } else if (Sessao.ChamadaExterna) {
        ExigeConfiguracao(operacao::EmitirNFe);
        if (!g_ganchos.EmitirNFe || !g_ganchos.VerificaServicoEmissao) {
            RegistraLog(QStringLiteral("Emissão por chamada externa indisponível nesta versão; encerrando."));
        } else if (Sessao.ConfigsValidas && g_ganchos.VerificaServicoEmissao()) {
            g_ganchos.EmitirNFe(Sessao.ControleEst3a);
        }
    } else if (g_ganchos.ExecutaMenuPrincipal) {
        codigo = g_ganchos.ExecutaMenuPrincipal();
    } else {
        RegistraLog(QStringLiteral("Menu principal indisponível nesta versão; encerrando."));
    }

    // The log is detached before the status window is destroyed.
    DefineStatusLog(nullptr);
    frmStatus.reset();
    frmTermoHomologacao.reset();
    FinalizaAplicacao();
    return codigo;
}
