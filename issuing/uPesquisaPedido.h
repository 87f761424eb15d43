#pragma once
// The choice of the order to issue (main-menu button 1: an earlier sale found by the order search, the
// last sale without a note, or a new sale at the point of sale), the order search screen
// TfrmPesquisaPedido, and the entry of the issue EmitirNFe: service check, the order's items checked,
// then step 1 of the issue, which is plugged in through the hook table TGanchosEmissao like the other
// screens this workflow hands work to.

#include "app/uTelaPesquisa.h"
#include "hostdb/TabelasNFe.h"

#include <QDialog>
#include <QList>
#include <QProcessEnvironment>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;

// --- Screens and programs this workflow hands work to (installed by the program) --------------------

// How the host program is started to register products.
struct TChamadaHost {
    QString programa;
    QStringList argumentos;
    QProcessEnvironment ambiente;
};

// The screens and programs this workflow hands work to: one table, filled once by the program
// (app/main/main.cpp). An empty entry is a screen this build lacks (the user is told so when it is
// asked for), or the default named below.
struct TGanchosEmissao {
    // Step 1 of the issue, modal, for the order in Sessao.ControleEst3a.
    std::function<void()> Etapa1;
    // The DANFE printing screen for a note (TabNotaEM key).
    std::function<void(int controleNotaEM)> ImpressaoDANFe;
    // The sale screen of the point of sale.
    std::function<void()> TelaVenda;
    // The option dialog of button 1: 1, 2 or 3, or 0 for "&Voltar" (default: TfrmOpcaoEmissao).
    std::function<int()> DialogoOpcaoEmissao;
    // The order search: the chosen TabEst3a key or -1 (default: TfrmPesquisaPedido::Execute).
    std::function<int()> PesquisaPedido;
    // Starts the host program (default: detached); false when it could not start.
    std::function<bool(const TChamadaHost &)> InicioProgramaHost;
};
// Installs the whole table (an empty table removes every hook).
void DefineGanchosEmissao(TGanchosEmissao ganchos);
// The installed table, for changing one entry.
TGanchosEmissao &GanchosEmissao();
// The host program's product registration for the logged-in user. The password never goes on the
// command line (any local user can read it there): with [Orvo] SenhaCadastro=ambiente in the run
// configuration it goes in the environment variable ORVO_SENHA, otherwise the host program asks for
// it. The program is [Orvo] Programa of the run configuration, by default "orvo" in the host's install
// folder.
TChamadaHost ChamadaCadastroProdutos(const QString &usuario, const QString &senha);

// --- The order choice ------------------------------------------------------------------------------

// Button 1 of the main menu. `botao` (may be null) is disabled while the option dialog is open.
// True when the main menu must close (the host program was started to register products).
bool EscolhePedidoEmissao(QWidget *botao = nullptr);

// Option 2's question for the last sale without a note.
QString TextoConfirmaUltimaVenda(const VendaSemNota &venda, bool multiLoja);

// The issue of the order in Sessao.ControleEst3a: service check, items, then step 1.
void EmitirNFe();
// The issue of the sale just completed at the point of sale.
void EmitirDFe(int controleEst3a);
// The order's items ("select * from tabest3b where lkest3a=" + order); a failure is shown and logged
// and gives no items.
QList<QSqlRecord> AbreEst3b(int controleEst3a);
// The first failing item's messages: no items, an item without sale value and/or quantity. Empty when
// every item can be issued.
QStringList ProblemasItens(const QList<QSqlRecord> &itens);

// --- The option dialog -------------------------------------------------------------------------------

class TfrmOpcaoEmissao : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpcaoEmissao(QWidget *parent = nullptr);
    // 1, 2 or 3 (0 when none is ticked).
    int Opcao() const;
    QRadioButton *Radio(int opcao) const { return m_opcoes[opcao - 1]; }
    QPushButton *btContinuar() const { return m_continuar; }
    void btContinuarClick();

private:
    QRadioButton *m_opcoes[3];
    QPushButton *m_continuar;
};

// --- The order search screen ---------------------------------------------------------------------------

// The stored search mode (preferences INI "Pesquisa"/"PesquisaPor"); 4 or more (or below 0) is 0.
int ModoPesquisaArmazenado();
// The search value of a mode from the text typed, or nothing with the mode's message shown (kind and
// text as the screen shows them). *limpar tells whether the input is to be cleared.
std::optional<QVariant> ValorPesquisa(ModoPesquisaPedido modo, const QString &texto, bool *limpar = nullptr);

class TfrmPesquisaPedido : public TTelaPesquisa
{
    Q_OBJECT
public:
    explicit TfrmPesquisaPedido(QWidget *parent = nullptr);
    ~TfrmPesquisaPedido() override;

    // Shows the screen modally; the chosen order key, or -1 when cancelled.
    static int Execute();

    QLineEdit *Entrada(ModoPesquisaPedido modo) const { return EntradaModo(int(modo)); }
    QSqlQueryModel *Modelo() const { return m_modelo; }

    void btPesquisarClick() override;
    void btSelecionarClick() override;

protected:
    QString Prompt(int modo) const override;
    void GravaModo(int modo) override;
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    QSqlQueryModel *m_modelo;
};
