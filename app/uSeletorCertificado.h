#pragma once
// The certificate choice of the program: the dialog "Selecione um Certificado" that lists the
// certificates of the user's store (issued to, CNPJ, expiry, kind, serial) and returns the chosen serial
// number, and the question for a certificate's password, asked once per run and kept in memory only,
// unless the user keeps it in the desktop keyring (the dialog also removes it from there).
// InstalaSeletorCertificado registers both with the engine's security facade.

#include "engine/security/SSLTipos.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>

class QTableWidget;
class QPushButton;

class TfrmSelecionaCertificado : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelecionaCertificado(const TListaCertificados &certificados, QWidget *parent = nullptr);

    QTableWidget *Grade() const { return m_grade; }
    QPushButton *btOK() const { return m_ok; }
    // Shown when a desktop keyring is running; enabled when it keeps the selected certificate's password.
    QPushButton *btEsquecerSenha() const { return m_esquecer; }
    // Serial number of the selected row (empty when none).
    QString NumeroSerieSelecionado() const;

private:
    void btEsquecerSenhaClick();
    void atualizaEsquecer();

    QTableWidget *m_grade;
    QPushButton *m_ok;
    QPushButton *m_esquecer;
};

// Shows the dialog modally; the chosen serial number, empty when cancelled or when the store is empty.
// When the run configuration names a certificate ([Certificado] NumeroSerie) that the list holds, that
// one is chosen without the dialog.
QString SelecionaCertificado(const TListaCertificados &certificados);

// Asks for a password: (serial number, password out) -> true for OK. The default is a hidden-input box.
using PerguntaSenhaCertificado = std::function<bool(const QString &numeroSerie, QByteArray &senha)>;
// Replaces the question (an empty function restores the box).
void DefinePerguntaSenhaCertificado(PerguntaSenhaCertificado pergunta);

// The password of the store's certificate with this serial number: the one already accepted in this
// run, else asked until the certificate opens with it or the user cancels (empty then).
QByteArray SenhaCertificado(const QString &numeroSerie);
// Forgets every password accepted in this run.
void EsqueceSenhasCertificados();

// The PIN of a certificate on a token (A3), asked through the message responder with hidden input;
// empty when cancelled. Not kept here: the token stays logged in for the rest of the run.
QByteArray PinCertificadoToken(const QString &numeroSerie, const QString &token);

// Registers SelecionaCertificado, SenhaCertificado and PinCertificadoToken with the security facade, and
// the PKCS#11 module of the run configuration ([Certificado] ModuloPKCS11; OpenSC's by default).
void InstalaSeletorCertificado();
