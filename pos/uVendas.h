#pragma once
// The sale screen of the point of sale (TfrmVenda, "Venda"): the lines typed in a grid, the payment
// method, totals and status panels, keys, the options dialog and Finalizar. Everything it decides
// lives in TVendaDados (uVendaDados.h); the screen forwards keys and shows the result.

#include "pos/ModeloMemDataset.h"
#include "pos/uVendaDados.h"

#include <QDialog>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;

namespace pos
{

// The card terminal the sale screens use (the program installs the payment library's).
void DefineTerminalCartao(TerminalCartao terminal);
const TerminalCartao &TerminalCartaoInstalado();

class TfrmVenda : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmVenda(QWidget *parent = nullptr);
    ~TfrmVenda() override;

    // Opens the screen modally for a fresh sale (one instance for the run).
    static void Executa();

    TVendaDados &Venda() { return m_venda; }
    TInterfaceVenda &Interface() { return m_ui; }
    QTableView *Grid() const { return m_grid; }
    ModeloMemDataset *Modelo() const { return m_modelo; }
    QComboBox *ComboPagamento() const { return m_pagamento; }
    QLabel *lblTotal() const { return m_total; }
    QLabel *Painel(int i) const { return m_paineis[i]; }
    QPushButton *btOpcoes() const { return m_opcoes; }
    QPushButton *btFinalizar() const { return m_finalizar; }
    QPushButton *btSair() const { return m_sair; }

    void Inicializar();
    void AtualizaTotal();
    void Tela(int acao);
    void LerOrcamento();
    void AtribuirCliente();
    void MostraCliente();
    void DarDesconto();
    void VendaPorValor();
    void btOpcoesClick();
    void btFinalizarClick();
    // Enter in the grid with the cell editor of `coluna` holding `texto` (what the key does).
    void EnterNaGrade(int coluna, const QString &texto);
    // Selects the payment method by key.
    bool EscolhePagamento(int controle);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *alvo, QEvent *e) override;

private:
    bool teclaNaCelula(QLineEdit *editor, QKeyEvent *tecla);
    void escNaGrade();
    void aplicaFoco(FocoVenda foco);
    void mostra();
    void novaVenda();
    void carregaPagamentos();

    TVendaDados m_venda;
    TInterfaceVenda m_ui;
    QTableView *m_grid;
    ModeloMemDataset *m_modelo;
    DelegadoVenda *m_delegado;
    QComboBox *m_pagamento;
    QLabel *m_total;
    QStatusBar *m_status;
    QLabel *m_paineis[3];
    QPushButton *m_opcoes;
    QPushButton *m_finalizar;
    QPushButton *m_sair;
};

} // namespace pos
