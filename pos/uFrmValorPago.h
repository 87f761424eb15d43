#pragma once
// Cash payment with change (TfrmValorPago, "Pagamento em dinheiro"): total, amount paid, change.
// Reads and writes the sale's shared values (ValoresVenda).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pos
{

class TfrmValorPago : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmValorPago(QWidget *parent = nullptr);

    QLabel *lblValorVenda() const { return m_valorVenda; }
    QLabel *lblValorPago() const { return m_rotuloPago; }
    QLabel *lblTroco() const { return m_rotuloTroco; }
    QLabel *lblValorTroco() const { return m_valorTroco; }
    QLineEdit *edtValorPago() const { return m_pago; }
    QPushButton *btConcluir() const { return m_concluir; }
    QPushButton *btVoltar() const { return m_voltar; }

    void CalculaTroco();
    void AtualizaTela();
    void btConcluirClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *alvo, QEvent *e) override;

private:
    QLabel *m_valorVenda;
    QLabel *m_rotuloPago;
    QLabel *m_rotuloTroco;
    QLabel *m_valorTroco;
    QLineEdit *m_pago;
    QPushButton *m_voltar;
    QPushButton *m_concluir;
};

} // namespace pos
