#pragma once
// Test-environment notice "Termo de utilização": issuing in homologation goes on only after the
// user ticks that the note has no fiscal value.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmTermoHomologacao : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTermoHomologacao(QWidget *parent = nullptr);

    QLabel *PanelAviso() const { return m_aviso; }
    QCheckBox *CheckCiente() const { return m_ciente; }
    QPushButton *btContinuar() const { return m_continuar; }
    QPushButton *btCancelar() const { return m_cancelar; }

    void btContinuarClick();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    QLabel *m_aviso;
    QCheckBox *m_ciente;
    QPushButton *m_continuar;
    QPushButton *m_cancelar;
};
