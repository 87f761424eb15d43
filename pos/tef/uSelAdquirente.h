#pragma once
// The acquirer choice of a card sale ("Pagamento com cartão - TEF"): the acquirers the terminal offers,
// in a drop-down list with nothing selected.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

class TfrmSelAdquirente : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelAdquirente(const QStringList &nomes, QWidget *parent = nullptr);

    // Shows the dialog modally: the chosen name, trimmed; empty when the dialog was closed otherwise.
    static QString Execute(const QStringList &nomes, QWidget *parent = nullptr);

    QComboBox *cbAdquirente() const { return m_lista; }
    QPushButton *btContinuar() const { return m_continuar; }

    void btContinuarClick();
    // Closing with no acquirer chosen is refused with the same box as "Continuar".
    void reject() override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool semEscolha() const;

    QComboBox *m_lista;
    QPushButton *m_continuar;
};
