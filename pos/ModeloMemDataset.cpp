/*
 * Adapts a MemDataset to Qt's table model. View columns 0 to 3 map to the dataset's first four
 * fields, which are read with MemDataset::valor and written through define on the current row. For
 * the price columns the display text is money and the edit text is a plain four-decimal number;
 * the cell editor loads the edit text. DelegadoVenda creates line editors and offers their key
 * presses to `teclas` before Qt's own handling.
 */
#include "pos/ModeloMemDataset.h"

#include "platform/Conversoes.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace pos
{

ModeloMemDataset::ModeloMemDataset(MemDataset &dados, QObject *parent) : QAbstractTableModel(parent), m_dados(dados) {}

int ModeloMemDataset::rowCount(const QModelIndex &pai) const
{
    // A flat table: a valid parent has no children.
    return pai.isValid() ? 0 : m_dados.quantidade();
}

int ModeloMemDataset::columnCount(const QModelIndex &pai) const
{
    return pai.isValid() ? 0 : 4;
}

QVariant ModeloMemDataset::data(const QModelIndex &indice, int papel) const
{
    if (!indice.isValid())
        return {};
    const ValorCampo &v = m_dados.valor(indice.row(), indice.column());
    // Alignment is answered before the null check, so empty cells align like filled ones: product
    // to the left, numbers to the right.
    if (papel == Qt::TextAlignmentRole)
        return indice.column() == 1 ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                    : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    if (papel != Qt::DisplayRole && papel != Qt::EditRole)
        return {};
    if (ValorNulo(v))
        return QString();
    switch (indice.column()) {
    case 0:
        // Quantity is shown with three decimals in the operator's typed style.
        return FormataNumeroDigitado(ValorReal(v), 3);
    case 1:
        return QString::fromStdString(ValorTexto(v));
    default:
        // In columns 2 and 3 the editor receives a four-decimal number it can parse back, while
        // the grid shows money.
        return papel == Qt::EditRole ? FormataNumeroDigitado(ValorReal(v), 4)
                                     : FormataMoeda(Currency::fromDouble(ValorReal(v)));
    }
}

QVariant ModeloMemDataset::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole)
        return QAbstractTableModel::headerData(secao, orientacao, papel);
    static const char *const titulos[4] = {"Quantidade", "Produto ou código", "Valor unitário", "Valor total"};
    return secao >= 0 && secao < 4 ? QString::fromUtf8(titulos[secao]) : QVariant();
}

Qt::ItemFlags ModeloMemDataset::flags(const QModelIndex &indice) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Quantity and product are always editable; the price columns only after
    // DefinePrecoEditavel(true).
    if (indice.column() < 2 || m_precoEditavel)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ModeloMemDataset::setData(const QModelIndex &indice, const QVariant &valor, int papel)
{
    // Only the current row is accepted, because define always writes to m_atual.
    if (!indice.isValid() || papel != Qt::EditRole || indice.row() != m_dados.atual())
        return false;
    const QString texto = valor.toString().trimmed();
    if (indice.column() == 1) {
        // A changed product text first zeroes LkEst1, so the Produto field hook sees that field
        // already at 0. Retyping the same text changes nothing.
        if (texto.toStdString() != m_dados.texto("Produto")) {
            m_dados.define("LkEst1", std::int64_t(0));
            m_dados.define("Produto", texto.toStdString());
        }
    } else if (texto.isEmpty()) {
        // Clearing a quantity stores null, while clearing a price keeps the old value. Text that
        // LeNumeroDigitado cannot read changes no field, yet the call still returns true.
        if (indice.column() == 0)
            m_dados.define(0, ValorCampo{});
    } else if (const auto v = LeNumeroDigitado(texto)) {
        m_dados.define(indice.column(), *v);
    }
    // The whole row is repainted because field hooks may have changed other columns.
    Q_EMIT dataChanged(index(indice.row(), 0), index(indice.row(), 3));
    return true;
}

void ModeloMemDataset::Atualiza()
{
    // A reset makes every attached view re-read all rows and columns.
    beginResetModel();
    endResetModel();
}

DelegadoVenda::DelegadoVenda(QObject *parent) : QStyledItemDelegate(parent) {}

bool DelegadoVenda::eventFilter(QObject *alvo, QEvent *e)
{
    // The delegate receives its editors' events as their filter. A key the owner's callback
    // handles is consumed and never reaches the default handling.
    if (e->type() == QEvent::KeyPress && teclas)
        if (auto *editor = qobject_cast<QLineEdit *>(alvo); editor && teclas(editor, static_cast<QKeyEvent *>(e)))
            return true;
    return QStyledItemDelegate::eventFilter(alvo, e);
}

QWidget *DelegadoVenda::createEditor(QWidget *pai, const QStyleOptionViewItem &, const QModelIndex &indice) const
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QStringLiteral("editorCelula"));
    // Product text is limited to 50 characters.
    if (indice.column() == 1)
        e->setMaxLength(50);
    return e;
}

void DelegadoVenda::setEditorData(QWidget *editor, const QModelIndex &indice) const
{
    // The editor is filled from EditRole, so a price cell opens as a parseable number and not as
    // formatted money.
    static_cast<QLineEdit *>(editor)->setText(indice.data(Qt::EditRole).toString());
}

void DelegadoVenda::setModelData(QWidget *editor, QAbstractItemModel *modelo, const QModelIndex &indice) const
{
    modelo->setData(indice, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

} // namespace pos
