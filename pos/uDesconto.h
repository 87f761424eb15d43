#pragma once
// Discount of the whole sale (TfrmDesconto, "Desconto"): a percent, an amount off or a target total;
// the result is the percent in ValoresVenda.percentualDesconto.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pos
{

class TfrmDesconto : public QDialog
{
    Q_OBJECT
public:
    // descontoMaximo: the user's maximum discount percent (0: no limit).
    explicit TfrmDesconto(double descontoMaximo, QWidget *parent = nullptr);

    int Tipo() const;
    QRadioButton *Radio(int tipo) const { return m_tipos[tipo]; }
    QLabel *lblValor() const { return m_rotulo; }
    QLineEdit *edtValor() const { return m_valor; }
    QPushButton *btAplicar() const { return m_aplicar; }

    void TipoChange(int tipo);
    void btAplicarClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *alvo, QEvent *e) override;

private:
    double m_descontoMaximo;
    QRadioButton *m_tipos[3];
    QLabel *m_rotulo;
    QLineEdit *m_valor;
    QPushButton *m_aplicar;
};

} // namespace pos
