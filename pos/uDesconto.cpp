/*
 * Discount dialog with three types chosen by radio buttons: percent, amount off and target total.
 * The radio index 0–2 is the type, and it goes through TipoChange and into CalculaDesconto
 * unchanged. On first show, percent is checked by default. Each type change resets the value field
 * and its label, and pre-fills the field with the sale total for type 2. An event filter lets only
 * digits and a single comma into the field, up to 10 characters. Aplicar closes the dialog only
 * when CalculaDesconto returns a percent, which is then written to
 * ValoresVenda.percentualDesconto.
 */
#include "pos/uDesconto.h"

#include "platform/Conversoes.h"
#include "platform/Mensagens.h"
#include "pos/uPagamentoDados.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pos
{

TfrmDesconto::TfrmDesconto(double descontoMaximo, QWidget *parent) : QDialog(parent), m_descontoMaximo(descontoMaximo)
{
    setObjectName(QStringLiteral("frmDesconto"));
    setWindowTitle(QStringLiteral("Desconto"));
    auto *grupo = new QGroupBox(QStringLiteral(" Tipo de desconto "), this);
    auto *lg = new QVBoxLayout(grupo);
    const QString textos[3] = {QStringLiteral("&Percentual"), QStringLiteral("&Valor"), QStringLiteral("&Total")};
    for (int i = 0; i < 3; ++i) {
        m_tipos[i] = new QRadioButton(textos[i], grupo);
        lg->addWidget(m_tipos[i]);
        // The lambda captures i by value, so each radio button calls TipoChange with its own type
        // index.
        connect(m_tipos[i], &QRadioButton::clicked, this, [this, i] { TipoChange(i); });
    }
    m_rotulo = new QLabel(this);
    m_valor = new QLineEdit(this);
    m_valor->setObjectName(QStringLiteral("edtValor"));
    m_aplicar = new QPushButton(QStringLiteral("&Aplicar"), this);
    m_aplicar->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grupo);
    layout->addWidget(m_rotulo);
    layout->addWidget(m_valor);
    layout->addWidget(m_aplicar);
    connect(m_aplicar, &QPushButton::clicked, this, &TfrmDesconto::btAplicarClick);
    // The filter sees each key before the QLineEdit does, so it can reject the key by returning
    // true.
    m_valor->installEventFilter(this);
}

int TfrmDesconto::Tipo() const
{
    for (int i = 0; i < 3; ++i)
        if (m_tipos[i]->isChecked())
            return i;
    // Returns -1 when no radio button is checked. showEvent checks one before calling TipoChange,
    // because TipoChange uses the value as an array index.
    return -1;
}

void TfrmDesconto::showEvent(QShowEvent *e)
{
    // Only the first show falls back to percent. Later shows keep the type already checked, but
    // TipoChange still resets the field.
    if (Tipo() < 0)
        m_tipos[0]->setChecked(true);
    TipoChange(Tipo());
    QDialog::showEvent(e);
}

void TfrmDesconto::TipoChange(int tipo)
{
    // The radio button is also checked here, so that a call made from code, as in showEvent, keeps
    // the buttons in step with the label.
    m_tipos[tipo]->setChecked(true);
    static const char *const rotulos[3] = {"Percentual", "Valor", "Valor total da venda"};
    static const char *const dicas[3] = {"Informe o percentual de desconto", "Informe o valor do desconto",
                                         "Informe o valor total que deseja para a venda"};
    m_rotulo->setText(QString::fromUtf8(rotulos[tipo]));
    m_valor->setToolTip(QString::fromUtf8(dicas[tipo]));
    // The target-total type starts from the current sale total with two decimals, for example 150
    // becomes "150.00". The other two types start empty.
    if (tipo == 2)
        m_valor->setText(FormatFloat(QStringLiteral("0.00"), ValoresVenda.total.toDouble()));
    else
        m_valor->clear();
    m_valor->setFocus();
}

bool TfrmDesconto::eventFilter(QObject *alvo, QEvent *e)
{
    if (alvo == m_valor && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter is consumed and only moves focus to Aplicar; the value is not applied yet.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_aplicar->setFocus();
            return true;
        }
        // Escape and the editing and navigation keys pass through unchanged, so Escape can still
        // close the dialog.
        if (k->key() == Qt::Key_Escape)
            return false;
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Left ||
            k->key() == Qt::Key_Right)
            return false;
        const QString t = k->text();
        // Keys that produce no text, such as function keys, are not filtered.
        if (t.isEmpty())
            return false;
        // Once the field holds 10 characters, every further key that produces text is dropped.
        // Backspace has already been let through above.
        if (m_valor->text().size() >= 10)
            return true;
        const bool digito = t.size() == 1 && t.at(0).isDigit();
        const bool virgula = t == QLatin1String(",") && !m_valor->text().contains(QLatin1Char(','));
        // A key is accepted only if it is a single digit or the first comma. For example, with
        // "12,5" in the field, another "," is swallowed.
        return !(digito || virgula);
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmDesconto::btAplicarClick()
{
    QString mensagem;
    // If CalculaDesconto fails, the error text is shown and the dialog stays open, so the operator
    // can correct the value.
    const auto p = CalculaDesconto(Tipo(), m_valor->text(), ValoresVenda.total, m_descontoMaximo, &mensagem);
    if (!p) {
        CaixaMensagem(mensagem, QStringLiteral("ERRO"), MB_ICONERROR, false);
        return;
    }
    ValoresVenda.percentualDesconto = *p;
    accept();
}

} // namespace pos
