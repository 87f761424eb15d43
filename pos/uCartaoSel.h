#pragma once
// Card type and installments (TfrmCartaoSel, "Pagamento com cartão").

#include <QDialog>

class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pos
{

class TfrmCartaoSel : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCartaoSel(QWidget *parent = nullptr);

    int Parcelas() const;
    bool Debito() const;
    QRadioButton *rbCredito() const { return m_credito; }
    QRadioButton *rbDebito() const { return m_debito; }
    QSpinBox *edtParcelas() const { return m_parcelas; }
    QPushButton *btFinalizar() const { return m_finalizar; }
    QPushButton *btCancelar() const { return m_cancelar; }

    // Choosing a type: debit sets 1 installment and disables the box; credit enables it.
    void TipoChange();
    void done(int resultado) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *alvo, QEvent *e) override;

private:
    QRadioButton *m_credito;
    QRadioButton *m_debito;
    QSpinBox *m_parcelas;
    QPushButton *m_finalizar;
    QPushButton *m_cancelar;
};

} // namespace pos
