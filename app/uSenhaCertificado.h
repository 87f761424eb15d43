#pragma once
// The question for a certificate's password: a hidden-input box that, when a desktop keyring is
// running, also offers to keep the password there so that later runs do not ask.

#include <QByteArray>
#include <QDialog>

class QCheckBox;
class QLineEdit;

class TfrmSenhaCertificado : public QDialog
{
    Q_OBJECT
public:
    // `podeGuardar`: a keyring is available, so the choice to keep the password is shown.
    TfrmSenhaCertificado(const QString &numeroSerie, bool podeGuardar, QWidget *parent = nullptr);
    ~TfrmSenhaCertificado() override;

    QLineEdit *edtSenha() const { return m_senha; }
    QCheckBox *chkGuardar() const { return m_guardar; }
    // The typed password (UTF-8); the box is blanked afterwards.
    QByteArray TomaSenha();
    bool GuardarNoChaveiro() const;

private:
    QLineEdit *m_senha;
    QCheckBox *m_guardar;
};
