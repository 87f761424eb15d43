#pragma once
// One SMTP exchange over libcurl: connect (plain, implicit TLS on smtps://, or STARTTLS demanded on
// smtp://), authenticate when asked, hand the message to the server, disconnect. With TLS the server
// certificate and host name are always verified (the system CAs plus the configured CA files), TLS
// 1.2 at least, and a server that cannot do TLS is a failure: the credentials never travel in clear
// on a connection that was meant to be encrypted. The password goes to libcurl and nowhere else; no
// error text holds it.

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class ModoTLS {
    Nenhum,    // plain SMTP
    Implicito, // TLS from the first byte (smtps://, usually port 465)
    STARTTLS   // plain greeting, then STARTTLS, which the server must offer
};

struct ParametrosSMTP {
    QString servidor;
    int porta = 0;
    ModoTLS tls = ModoTLS::Nenhum;
    bool autenticar = false;
    QString usuario;
    QByteArray senha;
    // Further PEM files of trusted CAs (private servers); the system's CAs are always trusted.
    QStringList arquivosCA;
    int tempoConexaoMs = 30000;
    // Longest wait for one server answer, and for a stalled transfer.
    int tempoRespostaS = 60;
};

// Sends the message (the whole text, CR LF lines) from the envelope sender to every recipient.
// False with the reason in *erro.
bool EnviaSMTP(const ParametrosSMTP &parametros, const QString &remetente, const QStringList &destinatarios,
               const QByteArray &mensagem, QString *erro);

// A host name or address fit for a URL: letters, digits, ".", "-", or an IPv6 address in brackets.
bool ServidorSMTPValido(const QString &servidor);
