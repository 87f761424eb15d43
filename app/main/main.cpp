// Ravendo: the NF-e module of the Orvo suite. No parameters: interactive mode; an order key and a
// user key: external-call mode (issue that order and end). RAVENDO_RESPONDEDOR selects a scripted
// message responder for unattended runs (see app/uRespondedorRoteiro.h).
#include "app/RespondedorQt.h"
#include "app/uConfiguracoes.h"
#include "app/uInicial.h"
#include "app/uOperador.h"
#include "app/uPrograma.h"
#include "app/uRespondedorRoteiro.h"
#include "app/uSeletorCertificado.h"
#include "app/uTipos.h"
#include "issuing/uEmissaoDesassistida.h"
#include "issuing/uEspelhoNota.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPerguntaQt.h"
#include "issuing/uPesquisaPedido.h"
#include "operations/uArquivosXML.h"
#include "operations/uEnviaEmail.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uImprimeDanfe.h"
#include "operations/uInstalaGerenciamento.h"
#include "operations/uOperacoesMenu.h"
#include "pos/uVendas.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

namespace
{

// The screens and workflows of the other folders, plugged into the hook table of each layer: the
// program main and the main menu (app), the management screens (operations), the issue (issuing).
void InstalaTelas()
{
    GanchosPrograma ganchos;
    ganchos.CriaFormularios = [] { CriaFormInicial(); };
    ganchos.ExecutaMenuPrincipal = [] { return ExecutaMenuPrincipal(); };
    ganchos.VerificaServicoEmissao = [] { return VerificaServico(); };
    ganchos.EmitirNFe = [](int controleEst3a) { EmitirDFe(controleEst3a); };
    DefineGanchosPrograma(std::move(ganchos));

    TAcoesMenu acoes;
    acoes.EmitirNFe = [](QWidget *botao) { return EscolhePedidoEmissao(botao); };
    acoes.VerificaServico = [] { return VerificaServico(); };
    acoes.DefinePastaXML = [] { DefinePastaXML(); };
    acoes.ArquivosXML = [] { MenuArquivosXML(); };
    acoes.EnviaSuporte = [](const QString &email) { return EnviaSuporte(email); };
    InstalaOperacoesNota(acoes);
    TGanchosGerenciamento gerenciamento;
    InstalaTelasGerenciamento(acoes, gerenciamento);
    DefineAcoesMenu(std::move(acoes));
    DefineGanchosGerenciamento(std::move(gerenciamento));

    pos::DefineTerminalCartao(pos::TerminalPGWeb());

    InstalaTelaConfiguracoes();
    InstalaSeletorCertificado();

    // The issue: step 1 and step 2 in their windows, or confirmed without windows when nobody sits at
    // the screens (the scripted responder answers the boxes); either way step 2 hands the items to the
    // emission driver.
    InstalaEmissorNFe();
    TGanchosEmissao emissao;
    if (ExecucaoAssistida()) {
        emissao.Etapa1 = [] { TfrmEspelhoNota::Execute(Sessao.ControleEst3a); };
        InstalaPerguntaTextoQt(); // input boxes of the steps ("Repetir CFOP", Ctrl+O, F3, fuel data)
    } else {
        emissao.Etapa1 = [] { EmiteNFeDesassistida(Sessao.ControleEst3a); };
        InstalaServicosDesassistidos();
    }
    // What the order choice of button 1 hands work to besides step 1.
    emissao.ImpressaoDANFe = [](int nota) { MostraImprimeDanfe(nota); };
    // Option 3 of the issuing dialog: the sale screen of the point of sale.
    emissao.TelaVenda = [] { pos::TfrmVenda::Executa(); };
    DefineGanchosEmissao(std::move(emissao));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // File names and archive entries with accents need a UTF-8 C library locale, whatever LANG says.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");

    QString erro;
    std::unique_ptr<RespondedorRoteiroArquivo> roteiro = CriaRespondedorDoAmbiente(&erro);
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "Ravendo: %s\n", erro.toUtf8().constData());
        return 2;
    }
    RespondedorQt respondedorQt;
    // A script answers boxes, not windows: the screens then count as cancelled.
    DefineExecucaoAssistida(!roteiro);
    if (roteiro)
        DefineRespondedor(roteiro.get());
    else
        DefineRespondedor(&respondedorQt);

    InstalaTelas();
    const int codigo = ExecutaPrograma(app.arguments().mid(1));
    LiberaFormInicial();
    DefineRespondedor(nullptr);
    return codigo;
}
