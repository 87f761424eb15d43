/*
 * Builds the wire text of an e-mail. The static helpers encode header values: printable ASCII goes
 * out as it is, and other text becomes UTF-8 base64 encoded words cut at character boundaries.
 * File names become quoted strings or RFC 2231 percent-encoded parameters, split into parts when
 * long. The setters only store values; Gera reads them all at once and writes the headers in a
 * fixed order. It then writes either a single base64 HTML body, or a multipart/mixed body holding
 * the HTML part and then each attachment, separated by a random boundary.
 */
#include "operations/MensagemMIME.h"

#include "platform/Relogio.h"

#include <QRandomGenerator>
#include <QUuid>

namespace
{

const QByteArray kFimLinha = QByteArrayLiteral("\r\n");
// Raw UTF-8 bytes per encoded word: 45 bytes give 60 base64 characters, 72 with the delimiters.
constexpr int kBytesPorPalavra = 45;
// Characters of an RFC 2231 value per continuation line.
constexpr int kCaracteresPorParte = 60;

// Control characters (CR and LF among them) become blanks.
QString semControles(const QString &texto)
{
    // Works on UTF-16 code units. C0 controls, DEL and the Unicode line and paragraph separators
    // become spaces, so the text keeps its length.
    QString r = texto;
    for (QChar &c : r) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return r;
}

bool asciiImprimivel(const QString &texto)
{
    // Any code unit outside 0x20..0x7E fails, so tabs and all non-ASCII text take the encoded
    // path.
    for (QChar c : texto) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// The UTF-8 text cut into pieces of at most `limite` bytes, never inside a character.
QList<QByteArray> pedacosUtf8(const QByteArray &utf8, int limite)
{
    // Example with limite 45: if a 2-byte "ç" occupies bytes 44 and 45, fim starts at 45 on its
    // continuation byte and backs off to 44. The piece is then 44 bytes, and "ç" starts the next
    // one.
    QList<QByteArray> pedacos;
    qsizetype inicio = 0;
    while (inicio < utf8.size()) {
        qsizetype fim = std::min(inicio + limite, utf8.size());
        // Back off continuation bytes (10xxxxxx) so the cut falls before a character's first byte.
        while (fim < utf8.size() && fim > inicio && (uchar(utf8.at(fim)) & 0xC0) == 0x80)
            --fim;
        pedacos << utf8.mid(inicio, fim - inicio);
        inicio = fim;
    }
    return pedacos;
}

QList<QByteArray> palavrasCodificadas(const QString &texto)
{
    QList<QByteArray> palavras;
    // Each piece becomes its own word, so no character is split across words. Callers join the
    // words with CR LF and a space, which puts each word on its own folded line.
    for (const QByteArray &p : pedacosUtf8(texto.toUtf8(), kBytesPorPalavra))
        palavras << QByteArrayLiteral("=?UTF-8?B?") + p.toBase64() + QByteArrayLiteral("?=");
    return palavras;
}

// Callers pass only printable ASCII, so toLatin1 loses nothing. Backslashes are doubled before
// quotes are escaped; in the other order, the backslash added for a quote would be doubled as
// well.
QByteArray entreAspas(const QString &texto)
{
    QByteArray r = texto.toLatin1();
    r.replace('\\', QByteArrayLiteral("\\\\"));
    r.replace('"', QByteArrayLiteral("\\\""));
    return '"' + r + '"';
}

// RFC 2231 attribute characters, sent as they are; everything else is %XX.
bool caractereAtributo(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayLiteral("!#$&+-.^_`|~").contains(c);
}

QByteArray dominioDe(const QString &endereco)
{
    // Takes the text after the first "@" and keeps only ASCII letters, digits, dots and hyphens.
    // When nothing is left it falls back to a fixed local domain, so a generated Message-ID always
    // has a domain part.
    const QString dominio = endereco.section(QLatin1Char('@'), 1).trimmed();
    QByteArray r;
    for (QChar c : dominio) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-'))
            r += char(c.unicode());
    }
    return r.isEmpty() ? QByteArrayLiteral("ravendo.localdomain") : r;
}

void cabecalho(QByteArray &m, const char *nome, const QByteArray &valor)
{
    m += nome;
    m += ": ";
    m += valor;
    m += kFimLinha;
}

} // namespace

void MensagemMIME::DefineRemetente(const QString &nome, const QString &endereco)
{
    m_nomeRemetente = nome;
    m_enderecoRemetente = endereco;
}

void MensagemMIME::AdicionaAnexo(const QString &nome, const QByteArray &tipo, const QByteArray &dados)
{
    m_anexos.append({nome, tipo, dados});
}

QByteArray MensagemMIME::CodificaTexto(const QString &texto)
{
    // The 900-character bound keeps a plain header line, name included, under RFC 5322's
    // 998-character limit. Longer text, or text that is not printable ASCII, becomes encoded
    // words.
    const QString limpo = semControles(texto);
    if (asciiImprimivel(limpo) && limpo.size() <= 900)
        return limpo.toLatin1();
    return palavrasCodificadas(limpo).join(QByteArrayLiteral("\r\n "));
}

QByteArray MensagemMIME::CaixaPostal(const QString &nome, const QString &endereco)
{
    // The address only loses its control characters and is wrapped in angle brackets. Example:
    // nome "Ana", endereco "a@b" gives "\"Ana\" <a@b>". A name that needs encoding pushes the
    // address onto its own continuation line.
    const QByteArray caixa = '<' + semControles(endereco).trimmed().toUtf8() + '>';
    const QString n = semControles(nome).trimmed();
    if (n.isEmpty())
        return caixa;
    if (asciiImprimivel(n) && n.size() <= 900)
        return entreAspas(n) + ' ' + caixa;
    return palavrasCodificadas(n).join(QByteArrayLiteral("\r\n ")) + "\r\n " + caixa;
}

QByteArray MensagemMIME::DataRFC5322(const QDateTime &data)
{
    static const char *const dias[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = data.date();
    const QTime t = data.time();
    // offsetFromUtc is in seconds and is turned into minutes here, then split into hours and
    // minutes: -10800 s gives -180 min, written as "-0300". dayOfWeek counts Monday as 1, hence
    // the index minus one.
    const int offset = data.offsetFromUtc() / 60;
    const int absoluto = std::abs(offset);
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(dias[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(meses[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absoluto / 60, 2, 10, QLatin1Char('0'))
        .arg(absoluto % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray MensagemMIME::Base64EmLinhas(const QByteArray &dados)
{
    const QByteArray b64 = dados.toBase64();
    QByteArray r;
    // Room is reserved for a CR LF after each full line, plus 2 for the last one. Example: 100
    // bytes give 136 base64 characters, in lines of 76 and 60, for 140 bytes in all.
    r.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        r += b64.mid(i, 76);
        r += kFimLinha;
    }
    return r;
}

QByteArray MensagemMIME::ParametroNomeArquivo(const char *nome, const QString &arquivo)
{
    const QString limpo = semControles(arquivo);
    if (asciiImprimivel(limpo) && limpo.size() <= 900)
        return QByteArray(nome) + '=' + entreAspas(limpo);
    QByteArray valor;
    // Each UTF-8 byte outside the attribute set becomes %XX in upper-case hex: a space becomes
    // "%20", and a byte like 0x0A would become "%0A".
    for (char c : limpo.toUtf8()) {
        if (caractereAtributo(c))
            valor += c;
        else
            valor += '%' + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
    }
    // Up to 60 characters fit a single parameter of the form nome*=UTF-8''value. Longer values are
    // split into numbered parts, and only part 0 carries the charset prefix.
    if (valor.size() <= kCaracteresPorParte)
        return QByteArray(nome) + "*=UTF-8''" + valor;
    QList<QByteArray> partes;
    qsizetype inicio = 0;
    while (inicio < valor.size()) {
        qsizetype fim = std::min(inicio + kCaracteresPorParte, valor.size());
        // Never split a %XX escape.
        if (fim < valor.size() && valor.at(fim - 1) == '%')
            fim -= 1;
        else if (fim < valor.size() && fim >= 2 && valor.at(fim - 2) == '%')
            fim -= 2;
        partes << valor.mid(inicio, fim - inicio);
        inicio = fim;
    }
    QByteArray r;
    for (int i = 0; i < partes.size(); ++i) {
        if (i > 0)
            r += ";\r\n ";
        // The '*' after the index marks the part as percent-encoded, which every part here is.
        r += QByteArray(nome) + '*' + QByteArray::number(i) + '*' + '=';
        if (i == 0)
            r += "UTF-8''";
        r += partes.at(i);
    }
    return r;
}

bool MensagemMIME::EnderecoSimples(const QString &endereco)
{
    // Exactly one "@" is allowed, and it may be neither first nor last: "a@b" passes, while "@b",
    // "a@" and "a@b@c" fail.
    const qsizetype arroba = endereco.indexOf(QLatin1Char('@'));
    if (arroba < 1 || arroba != endereco.lastIndexOf(QLatin1Char('@')) || arroba == endereco.size() - 1)
        return false;
    for (QChar c : endereco) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || QStringLiteral("<>()[],;:\"\\").contains(c))
            return false;
    }
    return true;
}

bool MensagemMIME::SeparaEnderecos(const QString &texto, QStringList &enderecos, QString *invalido)
{
    enderecos.clear();
    QString normalizado = texto;
    // ';' is treated like ','. Empty fields such as the one in "a@b,,c@d" are skipped. At the
    // first bad address the function returns, with enderecos holding the addresses read before it.
    normalizado.replace(QLatin1Char(';'), QLatin1Char(','));
    for (const QString &parte : normalizado.split(QLatin1Char(','))) {
        const QString e = parte.trimmed();
        if (e.isEmpty())
            continue;
        if (!EnderecoSimples(e)) {
            if (invalido)
                *invalido = e;
            return false;
        }
        enderecos << e;
    }
    return true;
}

QByteArray MensagemMIME::Gera() const
{
    QByteArray m;
    cabecalho(m, "From", CaixaPostal(m_nomeRemetente, m_enderecoRemetente));
    // The Sender header is added only when its address differs from From, compared without regard
    // to case.
    if (!m_enviadoPor.isEmpty() && m_enviadoPor.compare(m_enderecoRemetente, Qt::CaseInsensitive) != 0)
        cabecalho(m, "Sender", CaixaPostal(QString(), m_enviadoPor));
    QList<QByteArray> para;
    for (const QString &d : m_destinatarios)
        para << semControles(d).trimmed().toUtf8();
    cabecalho(m, "To", para.join(",\r\n "));
    cabecalho(m, "Subject", CodificaTexto(m_assunto));
    cabecalho(m, "Date", DataRFC5322(m_data.isValid() ? m_data : Agora()));
    // Without a set id, a random UUID at the sender's domain is used; a given id only loses its
    // control characters.
    const QString id = m_id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') +
                                            QString::fromLatin1(dominioDe(m_enderecoRemetente))
                                      : semControles(m_id);
    cabecalho(m, "Message-ID", '<' + id.toUtf8() + '>');
    if (!m_organizacao.trimmed().isEmpty())
        cabecalho(m, "Organization", CodificaTexto(m_organizacao.trimmed()));
    cabecalho(m, "MIME-Version", "1.0");

    const QByteArray html = m_html.toUtf8();
    // Without attachments the HTML is the whole body, and no boundary is generated.
    if (m_anexos.isEmpty()) {
        cabecalho(m, "Content-Type", "text/html; charset=\"UTF-8\"");
        cabecalho(m, "Content-Transfer-Encoding", "base64");
        m += kFimLinha;
        m += Base64EmLinhas(html);
        return m;
    }

    // "=_" cannot occur in base64 text, so the boundary never meets a line of the parts.
    const QByteArray fronteira =
        QByteArrayLiteral("=_Ravendo_") + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    cabecalho(m, "Content-Type", "multipart/mixed;\r\n boundary=\"" + fronteira + '"');
    m += kFimLinha;
    m += "This is a multi-part message in MIME format.\r\n";
    m += "--" + fronteira + kFimLinha;
    cabecalho(m, "Content-Type", "text/html; charset=\"UTF-8\"");
    cabecalho(m, "Content-Transfer-Encoding", "base64");
    m += kFimLinha;
    m += Base64EmLinhas(html);
    for (const Anexo &a : m_anexos) {
        m += "--" + fronteira + kFimLinha;
        // The type and name of an attachment reach headers too, so they are cleaned here. The
        // name= parameter of Content-Type gets quoted encoded words for older readers, and
        // filename= gets the RFC 2231 form.
        const QByteArray tipo = semControles(QString::fromLatin1(a.tipo)).toLatin1();
        const QString nome = semControles(a.nome);
        const QByteArray nomeTipo =
            asciiImprimivel(nome) ? entreAspas(nome) : '"' + palavrasCodificadas(nome).join(' ') + '"';
        cabecalho(m, "Content-Type", tipo + ";\r\n name=" + nomeTipo);
        cabecalho(m, "Content-Transfer-Encoding", "base64");
        cabecalho(m, "Content-Disposition", "attachment;\r\n " + ParametroNomeArquivo("filename", nome));
        m += kFimLinha;
        m += Base64EmLinhas(a.dados);
    }
    // The boundary followed by "--" closes the multipart body after the last attachment.
    m += "--" + fronteira + "--" + kFimLinha;
    return m;
}
