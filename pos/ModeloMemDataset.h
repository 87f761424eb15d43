#pragma once
// The sale lines of a MemDataset shown in the sale screen's grid: four columns (quantity, product,
// unit price, line total), numbers typed as an operator types them ("12,5", "1.234,56"), money shown
// with the currency symbol, and a cell editor (DelegadoVenda) whose keys the screen sees first.

#include "pos/MemDataset.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>

class QKeyEvent;
class QLineEdit;

namespace pos
{

class ModeloMemDataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    ModeloMemDataset(MemDataset &dados, QObject *parent = nullptr);

    int rowCount(const QModelIndex &pai = {}) const override;
    int columnCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;
    bool setData(const QModelIndex &indice, const QVariant &valor, int papel) override;

    // Columns 2 and 3 editable (the user may change prices).
    void DefinePrecoEditavel(bool editavel) { m_precoEditavel = editavel; }
    // Shows the dataset again (after rows were added or removed).
    void Atualiza();

private:
    MemDataset &m_dados;
    bool m_precoEditavel = false;
};

// A plain line editor for every cell; the grid's owner sees its keys (Enter, Esc) before the
// delegate's own handling.
class DelegadoVenda : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit DelegadoVenda(QObject *parent = nullptr);
    // A key pressed in a cell editor; true when handled.
    std::function<bool(QLineEdit *editor, QKeyEvent *tecla)> teclas;
    QWidget *createEditor(QWidget *pai, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override;
    void setEditorData(QWidget *editor, const QModelIndex &indice) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *modelo, const QModelIndex &indice) const override;

protected:
    bool eventFilter(QObject *alvo, QEvent *e) override;
};

} // namespace pos
