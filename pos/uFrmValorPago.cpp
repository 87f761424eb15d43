/*
 * Cash-payment dialog: it shows the sale total, takes the amount paid and shows the change as the
 * operator types. All of its state is kept in ValoresVenda. showEvent sets pago to the total and
 * clears dinheiroConfirmado. Each key release reads the field again, and AtualizaTela recomputes
 * troco through pos::CalculaTroco. Concluir leaves the decision to AvaliaPagamento and accepts
 * only when dinheiroConfirmado ends up true. Voltar rejects.
 */
#include "pos/uFrmValorPago.h"

#include "platform/Conversoes.h"
#include "platform/Mensagens.h"
#include "pos/uPagamentoDados.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pos
{

TfrmValorPago::TfrmValorPago(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmValorPago"));
    setWindowTitle(QStringLiteral("Pagamento em dinheiro"));
    // These flags keep a title bar but leave out the other window buttons, so the dialog is
    // normally left through Voltar or Concluir.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *grade = new QGridLayout;
    m_valorVenda = new QLabel(this);
    m_valorVenda->setObjectName(QStringLiteral("lblValorVenda"));
    m_rotuloPago = new QLabel(QStringLiteral("Valor pago"), this);
    m_pago = new QLineEdit(this);
    m_pago->setObjectName(QStringLiteral("edtValorPago"));
    m_pago->setMaxLength(10);
    m_rotuloTroco = new QLabel(QStringLiteral("Troco"), this);
    m_valorTroco = new QLabel(this);
    m_valorTroco->setObjectName(QStringLiteral("lblValorTroco"));
    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    for (QWidget *w :
         {static_cast<QWidget *>(m_valorVenda), static_cast<QWidget *>(m_pago), static_cast<QWidget *>(m_valorTroco)})
        w->setFont(grande);
    grade->addWidget(new QLabel(QStringLiteral("Total da venda"), this), 0, 0);
    grade->addWidget(m_valorVenda, 0, 1);
    grade->addWidget(m_rotuloPago, 1, 0);
    grade->addWidget(m_pago, 1, 1);
    grade->addWidget(m_rotuloTroco, 2, 0);
    grade->addWidget(m_valorTroco, 2, 1);
    m_voltar = new QPushButton(QStringLiteral("&Voltar"), this);
    m_concluir = new QPushButton(QStringLiteral("&Concluir"), this);
    m_concluir->setDefault(true);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_voltar);
    botoes->addWidget(m_concluir);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addLayout(botoes);
    connect(m_voltar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_concluir, &QPushButton::clicked, this, &TfrmValorPago::btConcluirClick);
    m_pago->installEventFilter(this);
}

void TfrmValorPago::showEvent(QShowEvent *e)
{
    // The flag is cleared on every show, so a confirmation from an earlier payment never carries
    // over.
    ValoresVenda.dinheiroConfirmado = false;
    m_valorVenda->setText(FormataMoeda(ValoresVenda.total));
    // The field starts at the exact total, so an exact payment needs only Concluir. selectAll lets
    // the first key typed replace the whole value.
    m_pago->setText(FormatFloat(QStringLiteral("0.00"), ValoresVenda.total.toDouble()));
    ValoresVenda.pago = ValoresVenda.total;
    m_pago->setFocus();
    m_pago->selectAll();
    AtualizaTela();
    QDialog::showEvent(e);
}

bool TfrmValorPago::eventFilter(QObject *alvo, QEvent *e)
{
    if (alvo == m_pago && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter is consumed and moves focus to Concluir; the payment is not concluded by this key.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_concluir->setFocus();
            return true;
        }
    }
    // The value is read on key release, after the QLineEdit has applied the key, so the text
    // already includes it. Text that cannot be read counts as 0.
    if (alvo == m_pago && e->type() == QEvent::KeyRelease) {
        ValoresVenda.pago = Currency::fromDouble(LeNumeroDigitado(m_pago->text().trimmed()).value_or(0));
        AtualizaTela();
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmValorPago::CalculaTroco()
{
    // The pos:: qualifier reaches the free function, which this member's own name would otherwise
    // hide.
    ValoresVenda.troco = pos::CalculaTroco(ValoresVenda.total, ValoresVenda.pago);
}

void TfrmValorPago::AtualizaTela()
{
    CalculaTroco();
    // The change row is hidden whenever the change is zero, which means paid ≤ total.
    const bool troco = ValoresVenda.troco > Currency();
    m_rotuloTroco->setVisible(troco);
    m_valorTroco->setVisible(troco);
    m_valorTroco->setText(FormataMoeda(ValoresVenda.troco));
    QPalette p = m_rotuloPago->palette();
    // The "Valor pago" label turns red while the amount paid is short, for example total 50 and
    // paid 40. Otherwise it takes the dialog's normal text colour.
    p.setColor(QPalette::WindowText,
               ValoresVenda.total > ValoresVenda.pago ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    m_rotuloPago->setPalette(p);
}

void TfrmValorPago::btConcluirClick()
{
    CalculaTroco();
    ValoresVenda.dinheiroConfirmado = false;
    // The field is trimmed in place, so the text shown is the same text that is evaluated.
    m_pago->setText(m_pago->text().trimmed());
    const AvaliacaoPagamento a = AvaliaPagamento(ValoresVenda.total, m_pago->text());
    ValoresVenda.pago = a.pago;
    ValoresVenda.troco = a.troco;
    // With Erro, only the message is shown. With PerguntaTroco, a yes/no question with No as the
    // default decides. For example, total 20 and paid 200 give change of 180, which is above 100,
    // so the operator is asked.
    if (a.decisao == DecisaoPagamento::Erro)
        CaixaMensagem(a.mensagem, QStringLiteral("ERRO"), MB_ICONERROR, false);
    else if (a.decisao == DecisaoPagamento::Confirma)
        ValoresVenda.dinheiroConfirmado = true;
    else
        ValoresVenda.dinheiroConfirmado =
            CaixaMensagem(a.mensagem, QString(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, false) == IDYES;
    if (ValoresVenda.dinheiroConfirmado) {
        accept();
        return;
    }
    // After an error or a "No", the field gets focus with its text selected, ready to be typed
    // again.
    m_pago->setFocus();
    m_pago->selectAll();
}

} // namespace pos
