// The MIME messages the program writes, read back by Python's e-mail parser: encoded subject and
// names, attachments byte for byte, headers that no value can extend.
#include "ApoioEmail.h"

#include "operations/MensagemMIME.h"

#include <QTimeZone>

using namespace emailtest;

namespace
{

// Writes the message and parses it with tests/support/mime_partes.py.
struct Lida {
    // The fields the parser reports, the decoded HTML body, and each attachment's bytes in order.
    QJsonObject partes;
    QString corpo;
    QList<QByteArray> anexos;
};
// Writes the message to a temporary directory and runs the Python script, which must exit with 0;
// its stderr is printed on failure. The script writes partes.json, corpo.html and anexos/<index>.
// All files are read back before the directory is removed at return.
Lida le(const QByteArray &mensagem)
{
    QTemporaryDir d;
    const QString eml = d.path() + QStringLiteral("/m.eml");
    testsupport::writeFile(eml, mensagem);
    QByteArray erro;
    EXPECT_EQ(testsupport::runProgram(QStringLiteral("/usr/bin/python3"),
                                      {QStringLiteral(RAVENDO_SOURCE_DIR "/tests/support/mime_partes.py"), eml,
                                       d.path() + QStringLiteral("/saida")},
                                      &erro),
              0)
        << erro.toStdString();
    Lida l;
    l.partes = QJsonDocument::fromJson(testsupport::readFile(d.path() + QStringLiteral("/saida/partes.json"))).object();
    l.corpo = QString::fromUtf8(testsupport::readFile(d.path() + QStringLiteral("/saida/corpo.html")));
    // The number of attachment files to read comes from the length of the JSON anexos array.
    for (int i = 0; i < l.partes.value(QStringLiteral("anexos")).toArray().size(); ++i)
        l.anexos << testsupport::readFile(d.path() + QStringLiteral("/saida/anexos/") + QString::number(i));
    return l;
}

// Returns 768 bytes: every value from 0 to 255, three times. An attachment must keep NUL, CR, LF
// and high bytes unchanged.
QByteArray todosOsBytes()
{
    QByteArray b;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 256; ++i)
            b += char(i);
    return b;
}

} // namespace

TEST(MensagemMIME, UmLeitorDeEmailLeAssuntoNomesEAnexosComoForamDados)
{
    // The subject is long and not ASCII, so it must be encoded and still decode to the same text.
    const QString assunto = QStringLiteral("Nota Fiscal Eletrônica 35240311222333000181550010000001231000000007 — "
                                           "emissão de março, ação nº 12");
    // The long non-ASCII name checks that the name is split over several parameter lines and
    // rejoined intact.
    const QString nomeLongo = QStringLiteral("Relatório de ações e operações do mês de março de 2024 — "
                                             "loja de São João da Boa Vista.xml");
    MensagemMIME m;
    // A display name with an ampersand and double quotes must come back exactly as given.
    m.DefineRemetente(QStringLiteral("Papelaria Ação & Cia \"Ltda\""), QStringLiteral("loja@exemplo.com.br"));
    m.DefineDestinatarios({QStringLiteral("a@exemplo.com.br"), QStringLiteral("b@exemplo.com.br")});
    m.DefineAssunto(assunto);
    m.DefineOrganizacao(QStringLiteral("Papelaria Ação Ltda"));
    // The body's CR LF, and a line that begins with a dot, must survive the encoding unchanged.
    m.DefineCorpoHTML(QStringLiteral("<HTML><BODY>Olá, <B>cliente</B>\r\n. linha que começa com ponto</BODY></HTML>"));
    m.AdicionaAnexo(QStringLiteral("nota.xml"), "text/xml", QByteArrayLiteral("<a>1</a>"));
    m.AdicionaAnexo(QStringLiteral("ação.pdf"), "application/pdf", todosOsBytes());
    m.AdicionaAnexo(nomeLongo, "text/xml", QByteArray());
    const QByteArray bruta = m.Gera();

    // Splitting on LF leaves the CR on each line, so 999 bytes plus LF stays within SMTP's
    // 1000-byte line. Every byte must be below 0x80, so all non-ASCII text has to be encoded.
    for (const QByteArray &linha : bruta.split('\n')) {
        EXPECT_LE(linha.size(), 999) << "linha acima do limite do SMTP";
        for (char c : linha)
            EXPECT_TRUE(uchar(c) < 0x80) << "byte fora do ASCII no texto da mensagem";
    }
    EXPECT_FALSE(bruta.contains("\n\n")) << "toda linha termina em CR LF";

    const Lida l = le(bruta);
    EXPECT_EQ(l.partes.value(QStringLiteral("subject")).toString(), assunto);
    EXPECT_EQ(l.partes.value(QStringLiteral("from_name")).toString(), QStringLiteral("Papelaria Ação & Cia \"Ltda\""));
    EXPECT_EQ(l.partes.value(QStringLiteral("from_addr")).toString(), QStringLiteral("loja@exemplo.com.br"));
    EXPECT_EQ(l.partes.value(QStringLiteral("to")).toArray().size(), 2);
    EXPECT_EQ(l.partes.value(QStringLiteral("organization")).toString(), QStringLiteral("Papelaria Ação Ltda"));
    EXPECT_EQ(l.partes.value(QStringLiteral("content_type")).toString(), QStringLiteral("multipart/mixed"));
    EXPECT_TRUE(l.partes.value(QStringLiteral("message_id")).toString().endsWith(QStringLiteral("@exemplo.com.br>")));
    // An empty defects array means the parser found no malformed part or header.
    EXPECT_TRUE(l.partes.value(QStringLiteral("defects")).toArray().isEmpty());
    EXPECT_EQ(l.corpo, QStringLiteral("<HTML><BODY>Olá, <B>cliente</B>\r\n. linha que começa com ponto</BODY></HTML>"));
    const QJsonArray anexos = l.partes.value(QStringLiteral("anexos")).toArray();
    ASSERT_EQ(anexos.size(), 3);
    EXPECT_EQ(anexos[0].toObject().value(QStringLiteral("nome")).toString(), QStringLiteral("nota.xml"));
    EXPECT_EQ(anexos[0].toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("text/xml"));
    EXPECT_EQ(anexos[1].toObject().value(QStringLiteral("nome")).toString(), QStringLiteral("ação.pdf"));
    EXPECT_EQ(anexos[1].toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(anexos[2].toObject().value(QStringLiteral("nome")).toString(), nomeLongo) << "RFC 2231 continuations";
    ASSERT_EQ(l.anexos.size(), 3);
    EXPECT_EQ(l.anexos[0], QByteArrayLiteral("<a>1</a>"));
    EXPECT_EQ(l.anexos[1], todosOsBytes());
    EXPECT_TRUE(l.anexos[2].isEmpty());
}

TEST(MensagemMIME, UmValorComQuebraDeLinhaNaoCriaCabecalho)
{
    MensagemMIME m;
    // Each value carries CR, LF or both. None of them may start a header line of its own in the
    // generated text.
    m.DefineRemetente(QStringLiteral("Loja\r\nBcc: vitima@exemplo.com"), QStringLiteral("loja@exemplo.com.br"));
    m.DefineDestinatarios({QStringLiteral("a@exemplo.com.br")});
    m.DefineAssunto(QStringLiteral("Oi\r\nBcc: vitima@exemplo.com"));
    m.DefineOrganizacao(QStringLiteral("Org\nX-Injetado: 1"));
    m.AdicionaAnexo(QStringLiteral("a\r\nX-Injetado: 2.xml"), "text/xml", "x");
    const QByteArray bruta = m.Gera();
    EXPECT_FALSE(bruta.contains("\r\nBcc:"));
    EXPECT_FALSE(bruta.contains("\r\nX-Injetado"));
    const Lida l = le(bruta);
    // The subject comes back with CR and LF each turned into a space, which gives the two spaces
    // after "Oi".
    EXPECT_EQ(l.partes.value(QStringLiteral("subject")).toString(), QStringLiteral("Oi  Bcc: vitima@exemplo.com"));
}

// With no attachment the message is a single text/html part rather than multipart/mixed.
TEST(MensagemMIME, SemAnexoEhUmaMensagemHTMLSimples)
{
    MensagemMIME m;
    // An empty display name is accepted.
    m.DefineRemetente(QString(), QStringLiteral("loja@exemplo.com.br"));
    m.DefineDestinatarios({QStringLiteral("a@exemplo.com.br")});
    m.DefineAssunto(QStringLiteral("Arquivos XML"));
    m.DefineCorpoHTML(QStringLiteral("<P>Olá</P>"));
    const Lida l = le(m.Gera());
    EXPECT_EQ(l.partes.value(QStringLiteral("content_type")).toString(), QStringLiteral("text/html"));
    EXPECT_EQ(l.corpo, QStringLiteral("<P>Olá</P>"));
    EXPECT_TRUE(l.partes.value(QStringLiteral("anexos")).toArray().isEmpty());
}

TEST(MensagemMIME, DataComDiaMesEmInglesEODeslocamentoDoInstante)
{
    // English weekday and month abbreviations, the day without a leading zero ("6 Jan"), and the
    // offset of the instant's own zone as ±hhmm, including the half-hour +0530.
    const struct {
        QDateTime instante;
        const char *esperado;
    } casos[] = {
        {QDateTime(QDate(2024, 3, 10), QTime(14, 3, 22), QTimeZone(-3 * 3600)), "Sun, 10 Mar 2024 14:03:22 -0300"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), QTimeZone(9 * 3600)), "Tue, 31 Dec 2024 23:59:59 +0900"},
        {QDateTime(QDate(2025, 1, 6), QTime(0, 0, 0), QTimeZone(-4 * 3600)), "Mon, 6 Jan 2025 00:00:00 -0400"},
        {QDateTime(QDate(2024, 7, 1), QTime(8, 5, 0), QTimeZone(5 * 3600 + 1800)), "Mon, 1 Jul 2024 08:05:00 +0530"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(MensagemMIME::DataRFC5322(c.instante), QByteArray(c.esperado));
}

TEST(MensagemMIME, EnderecosDaListaDeDestinatarios)
{
    // Addresses are split on ";" and ",", trimmed, and empty pieces skipped, so an empty text is
    // valid with no addresses. A space inside an address, CR LF, angle brackets, a doubled @, an
    // empty local part or a non-ASCII character makes the whole list invalid.
    const struct {
        const char *texto;
        bool valido;
        QStringList enderecos;
    } casos[] = {
        {"a@b.com.br", true, {QStringLiteral("a@b.com.br")}},
        {" a@b.com.br ; c@d.com , e@f.org;",
         true,
         {QStringLiteral("a@b.com.br"), QStringLiteral("c@d.com"), QStringLiteral("e@f.org")}},
        {"", true, {}},
        {"a b@c.com", false, {}},
        {"a@b.com>\r\nRCPT TO:<x@y.com", false, {}},
        {"<a@b.com>", false, {}},
        {"a@@b.com", false, {}},
        {"@b.com", false, {}},
        {"joão@b.com", false, {}},
    };
    for (const auto &c : casos) {
        QStringList enderecos;
        EXPECT_EQ(MensagemMIME::SeparaEnderecos(QString::fromUtf8(c.texto), enderecos), c.valido) << c.texto;
        // The list is compared only for valid texts; an invalid text's output is not checked.
        if (c.valido) {
            EXPECT_EQ(enderecos, c.enderecos) << c.texto;
        }
    }
}
