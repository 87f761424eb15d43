#include "operations/uInstalaGerenciamento.h"

#include "app/uInicial.h"
#include "app/uOperador.h"
#include "issuing/uPesquisaPedido.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uImprimeDanfe.h"
#include "operations/uPesquisaNota.h"
#include "operations/ufrmGerenciamento.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

void InstalaTelasGerenciamento()
{
    TAcoesMenu acoes = AcoesMenu();
    acoes.PesquisaNota = [] { return TfrmPesquisaNota::Execute(); };
    acoes.ImprimeDANFe = [](int nota) { MostraImprimeDanfe(nota); };
    acoes.Gerenciamento = [] { AbreGerenciamento(false); };
    DefineAcoesMenu(std::move(acoes));
    DefineImpressaoDANFe([](int nota) { MostraImprimeDanfe(nota); });

    TGanchosGerenciamento &ganchos = GanchosGerenciamento();
    if (!ganchos.EscolheImpressora)
        ganchos.EscolheImpressora = []() -> std::optional<QString> {
            if (!PodeExibirTela(QStringLiteral("Imprimir")))
                return std::nullopt;
            QPrinter impressora;
            QPrintDialog dialogo(&impressora, QApplication::activeWindow());
            if (dialogo.exec() != QDialog::Accepted)
                return std::nullopt;
            return impressora.printerName();
        };
}
