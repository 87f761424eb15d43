#pragma once
// The program's three e-mails: the DANFE and XML of one NF-e to its client (EnviaEmailCliente), a
// message with one archive attached (EnviaEmail, the accountant's month of XML files) and the support
// report with the program's logs and settings (EnviaSuporte). Each reports its own failure in a box
// ("Ocorreu um erro no envio do e-mail: ...") and returns false; the temporary files it made are gone
// when it returns, whatever happened.
//
// The shop's mail server comes from the host INI, section "Email", read at every sending; the support
// account and the TLS details from the run configuration (platform/ConfiguracaoExecucao.h):
//   [Email]   ProvedoresSTARTTLS  fragments of sender domains that use STARTTLS (default gmail;hotmail)
//             ArquivosCA          further PEM files of trusted CAs for SMTP servers, ";"-separated
//             PortalNFe           the consultation page linked in the client e-mail
//   [Suporte] ServidorSMTP, PortaSMTP (465), Conta, Senha or ArquivoSenha (a file only its owner
//             reads), Cliente (the customer identification of the subject)

#include "operations/EnvioSMTP.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The mail settings of the host INI ("Email" section).
struct TConfiguracaoEmail {
    bool AutenticarSMTP = true;
    bool RequerSSL = false;
    QString LoginServer;
    QString HomeAddr;
    QString Password;
    QString SMTPServer;
    QString PortaSMTP;
};

// Reads them from the host INI of the run (defaults when there is none).
TConfiguracaoEmail LeConfiguracaoEmail();

// The sender address: "HomeAddr", else the emitter's e-mail.
QString RemetenteEmail(const TConfiguracaoEmail &config);

// The domain fragments of the webmail providers reached with STARTTLS ([Email] ProvedoresSTARTTLS).
QStringList ProvedoresSTARTTLS();
// True when the sender's domain holds one of them (without regard to case).
bool UsaSTARTTLS(const QString &remetente);

// The SMTP exchange for the shop's settings: host, port "PortaSMTP" as an integer (EConvertError
// "'x' is not a valid integer value" otherwise), TLS when "RequerSSL" (STARTTLS for the listed
// providers, implicit TLS otherwise), authentication when "AutenticarSMTP" as "LoginServer" (else the
// sender) with "Password".
ParametrosSMTP ParametrosSMTPDoHost(const TConfiguracaoEmail &config, const QString &remetente);

// The address of the national NF-e portal's full consultation page.
QString EnderecoConsultaNFe();

// The HTML bodies (lines joined with CR LF).
QString CorpoEmailCliente(const QString &chave, const QDateTime &dataHoraEmissao);
QString CorpoEmail(const QString &texto);
QString CorpoEmailSuporte();

bool EnviaEmailCliente(const QString &xmlNFe, const QString &destinatario, const QDateTime &dataHoraEmissao);
bool EnviaEmail(const QString &destinatario, const QString &corpo, const QString &assunto, const QString &anexo);
bool EnviaSuporte(const QString &destinatario);

// Whether the support account is configured; otherwise what is missing, in *falta.
bool SuporteConfigurado(QString *falta = nullptr);
