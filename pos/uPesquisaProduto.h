#pragma once
// Product search of the sale screen (TfrmPesquisaProduto, "Pesquisa de produtos"): active products
// whose name contains the text typed, with price and stock; returns the chosen one.

#include "hostdb/TabelasVenda.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pos
{

class TfrmPesquisaProduto : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPesquisaProduto(std::optional<int> lkLoja, QWidget *parent = nullptr);

    // Shows the search with the text; the chosen product, or nothing (Esc).
    static std::optional<ProdutoVenda> Executa(const QString &texto, std::optional<int> lkLoja, QWidget *pai = nullptr);

    QLineEdit *edtPesquisa() const { return m_texto; }
    QPushButton *btPesquisar() const { return m_pesquisar; }
    QPushButton *btSelecionar() const { return m_selecionar; }
    QTableView *Grade() const { return m_grade; }
    QLabel *lbRegistros() const { return m_registros; }
    std::optional<ProdutoVenda> Escolhido() const { return m_escolhido; }

    void btPesquisarClick();
    void btSelecionarClick();
    // Lists the active products (text empty: all of them).
    void Lista(const QString &texto);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *alvo, QEvent *e) override;

private:
    std::optional<int> m_loja;
    QLineEdit *m_texto;
    QPushButton *m_pesquisar;
    QPushButton *m_selecionar;
    QTableView *m_grade;
    QStandardItemModel *m_modelo;
    QLabel *m_registros;
    QList<ProdutoVenda> m_produtos;
    std::optional<ProdutoVenda> m_escolhido;
};

} // namespace pos
