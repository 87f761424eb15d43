/*
 * Builds the modal password box for a certificate and hands the typed password out once. The
 * keep-in-keyring box is shown only when podeGuardar is true, and GuardarNoChaveiro reports a tick
 * only while that box is shown. TomaSenha empties the input so the text does not stay in the
 * dialog.
 */
#include "app/uSenhaCertificado.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSenhaCertificado::TfrmSenhaCertificado(const QString &numeroSerie, bool podeGuardar, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSenhaCertificado"));
    setWindowTitle(QStringLiteral("Certificado digital"));
    setModal(true);
    auto *rotulo = new QLabel(QStringLiteral("Senha do certificado digital ") + numeroSerie + QLatin1Char(':'), this);
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("edtSenha"));
    m_senha->setEchoMode(QLineEdit::Password);
    rotulo->setBuddy(m_senha);
    m_guardar = new QCheckBox(QStringLiteral("&Lembrar a senha no chaveiro da sessão"), this);
    m_guardar->setObjectName(QStringLiteral("chkGuardarSenha"));
    m_guardar->setToolTip(QStringLiteral("A senha fica no chaveiro do usuário (GNOME Keyring, KWallet) e não é mais "
                                         "perguntada neste computador"));
    m_guardar->setVisible(podeGuardar);
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
    botoes->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancelar"));
    // Only the cancel button is relabelled; OK keeps Qt's own text.
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(m_senha);
    layout->addWidget(m_guardar);
    layout->addWidget(botoes);
}

TfrmSenhaCertificado::~TfrmSenhaCertificado()
{
    // The input is emptied when the dialog goes away, even when TomaSenha was never called.
    m_senha->clear();
}

QByteArray TfrmSenhaCertificado::TomaSenha()
{
    QString texto = m_senha->text();
    const QByteArray senha = texto.toUtf8();
    // The local copy is overwritten and the box cleared, so a second call returns an empty array.
    texto.fill(QLatin1Char(' '));
    m_senha->clear();
    return senha;
}

bool TfrmSenhaCertificado::GuardarNoChaveiro() const
{
    return !m_guardar->isHidden() && m_guardar->isChecked();
}
