#pragma once
// Certificate passwords kept in the desktop keyring, when the user chose to keep them there: one item
// per certificate, found by its serial number. They come first when a password is needed (then the
// configured password file, then the question), and are never written anywhere else.

#include <QByteArray>
#include <QString>

class ChaveiroCertificados
{
public:
    // True when the process's keyring (ChaveiroSenhas) answers.
    static bool Disponivel();
    // The password kept for the certificate; empty when there is none, when there is no keyring, or
    // when it was refused earlier in this run.
    static QByteArray Ler(const QString &numeroSerie);
    static bool Tem(const QString &numeroSerie);
    // Keeps the password of the certificate (replacing an older one). False with the reason in *erro.
    static bool Guardar(const QString &numeroSerie, const QByteArray &senha, QString *erro);
    // Removes the kept password. False when there was none (erro empty) or on failure (erro says why).
    static bool Esquecer(const QString &numeroSerie, QString *erro);
    // The kept password did not open the certificate: it is not offered again in this run.
    static void Recusar(const QString &numeroSerie);

    // Names of the keyring items: service and account (the serial number, normalised).
    static QString Servico();
    static QString Conta(const QString &numeroSerie);
};
