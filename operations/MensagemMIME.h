#pragma once
// An e-mail message as the program sends it: headers (From, To, Subject, Date, Message-ID,
// Organization, MIME 1.0) and an HTML body, alone or with attachments in a multipart/mixed message.
// Lines end with CR LF; header texts outside ASCII are RFC 2047 encoded words, attachment names RFC
// 2231 parameters (with an RFC 2047 name as well, for older readers); bodies and attachments are
// base64. Control characters never reach a header, so no value can add a header of its own.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class MensagemMIME
{
public:
    struct Anexo {
        QString nome;     // file name shown to the reader
        QByteArray tipo;  // "text/xml", "application/pdf"...
        QByteArray dados; // the file's bytes
    };

    // From: display name and address; an empty name gives the bare address.
    void DefineRemetente(const QString &nome, const QString &endereco);
    // Sender: the mailbox that actually sends, when not the From address (empty: none).
    void DefineEnviadoPor(const QString &endereco) { m_enviadoPor = endereco; }
    void DefineDestinatarios(const QStringList &enderecos) { m_destinatarios = enderecos; }
    void DefineAssunto(const QString &assunto) { m_assunto = assunto; }
    void DefineOrganizacao(const QString &organizacao) { m_organizacao = organizacao; }
    void DefineCorpoHTML(const QString &html) { m_html = html; }
    void AdicionaAnexo(const QString &nome, const QByteArray &tipo, const QByteArray &dados);
    // Date header (default: when the message is generated).
    void DefineData(const QDateTime &data) { m_data = data; }
    // Message-ID without the angle brackets (default: a new unique one at the sender's domain).
    void DefineIdentificador(const QString &id) { m_id = id; }

    const QString &EnderecoRemetente() const { return m_enderecoRemetente; }
    const QStringList &Destinatarios() const { return m_destinatarios; }
    const QList<Anexo> &Anexos() const { return m_anexos; }

    // The whole message.
    QByteArray Gera() const;

    // A header text as it goes on the wire: printable ASCII as it is, anything else as UTF-8 "B"
    // encoded words of at most 75 characters, folded onto continuation lines. Control characters
    // become blanks.
    static QByteArray CodificaTexto(const QString &texto);
    // "Name <address>" for an address header.
    static QByteArray CaixaPostal(const QString &nome, const QString &endereco);
    // The Date header value: "Sun, 13 Dec 2026 15:27:00 -0300" (English names, the instant's offset).
    static QByteArray DataRFC5322(const QDateTime &data);
    // Base64 in lines of 76 characters, each ended by CR LF.
    static QByteArray Base64EmLinhas(const QByteArray &dados);
    // The parameter "nome" of a header for a file name: `nome="x.pdf"` in ASCII, else RFC 2231
    // `nome*=UTF-8''%C3%A7...` (split into `nome*0*`, `nome*1*`... when long), each part on a
    // continuation line.
    static QByteArray ParametroNomeArquivo(const char *nome, const QString &arquivo);

    // The addresses of a recipient text (separated by "," or ";", blanks around them dropped).
    // False, with the offending address in *invalido, when one is not a plain address (local part,
    // "@", domain; no blanks, control characters or <>()[],;:"\).
    static bool SeparaEnderecos(const QString &texto, QStringList &enderecos, QString *invalido = nullptr);
    static bool EnderecoSimples(const QString &endereco);

private:
    QString m_nomeRemetente;
    QString m_enderecoRemetente;
    QString m_enviadoPor;
    QStringList m_destinatarios;
    QString m_assunto;
    QString m_organizacao;
    QString m_html;
    QList<Anexo> m_anexos;
    QDateTime m_data;
    QString m_id;
};
