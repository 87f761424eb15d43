// The e-mails against the test SMTP server: what the client receives, TLS that is refused when it
// cannot be had (and the password that never leaves), the port setting, the webmail providers.
#include "ApoioEmail.h"

#include "app/uTipos.h"
#include "operations/uEnviaEmail.h"
#include "operations/uEnvioLoteEmail.h"

#include "platform/Texto.h"

#include <QRegularExpression>

using namespace emailtest;

namespace
{

// Expected From address in the first test, where HomeAddr is empty and the issuer's e-mail is
// used.
const QString kRemetenteDemo = QStringLiteral("fiscal@ravendo-demo.exemplo.com.br");
// Prefix of every send-failure box. The tests match it with startsWith or build the full text from
// it.
const QString kErroEnvio = QStringLiteral("Ocorreu um erro no envio do e-mail: ");

// Removes every whitespace character so the key can be found in text extracted from the PDF, even
// when the extraction breaks it with spaces or line breaks.
QString semBrancos(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

} // namespace

class EnvioEmail : public ProgramaEmail
{
};

TEST_F(EnvioEmail, OClienteRecebeODanfeEOXmlDaNotaEAEnvioFicaMarcado)
{
    const QString cliente = Unico(QStringLiteral("cliente-")) + QStringLiteral("@exemplo.com.br");
    // The address is stored upper-cased with a trailing blank, yet the message must arrive under
    // the lower-case address that MensagensPara is asked for.
    sql({QStringLiteral("UPDATE TabCli SET email='") + cliente.toUpper() + QStringLiteral(" ' WHERE Controle=1")});
    // The stored XML as the host keeps it, blanks around it included.
    const QString xml = XmlNotaExemplo();
    const int nota = insereNota(1, QStringLiteral("\r\n  ") + xml + QStringLiteral("\n\n"),
                                QStringLiteral("2024-03-10 14:03:22"), 0, 0, ChaveNotaExemplo());

    // The batch sends to each note not yet marked. Here that is the single inserted note, so
    // enviados is 1 and the note's EnviouEmail becomes 1.
    const TResultadoLoteEmail r = EnviaArquivosXMLClientes();
    EXPECT_TRUE(r.executado);
    EXPECT_EQ(r.enviados, 1);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT EnviouEmail FROM TabNotaEM WHERE Controle=") + QString::number(nota)).toInt(), 1);
    EXPECT_EQ(textos().last(), QStringLiteral("Processamento concluído.\r\rNº de e-mails enviados: 1"));

    const QList<MensagemRecebida> recebidas = MensagensPara(cliente);
    ASSERT_EQ(recebidas.size(), 1);
    const MensagemRecebida &m = recebidas.first();
    // With the default settings the message goes through the plain listener, logging in as "loja".
    EXPECT_EQ(m.ouvinte, QStringLiteral("plain"));
    EXPECT_EQ(m.login, QStringLiteral("loja"));
    EXPECT_EQ(m.mailFrom, kRemetenteDemo) << "HomeAddr vazio: o e-mail do emitente";
    EXPECT_EQ(m.partes.value(QStringLiteral("subject")).toString(),
              QStringLiteral("Nota Fiscal Eletrônica ") + ChaveNotaExemplo());
    EXPECT_EQ(m.partes.value(QStringLiteral("from_addr")).toString(), kRemetenteDemo);
    EXPECT_EQ(m.partes.value(QStringLiteral("from_name")).toString(), DadosEmitente.RazaoSocial);
    EXPECT_EQ(m.partes.value(QStringLiteral("organization")).toString(), DadosEmitente.RazaoSocial);
    EXPECT_TRUE(m.corpoHTML.contains(
        QStringLiteral("<A HREF=\"https://www.nfe.fazenda.gov.br/portal/consulta.aspx?tipoConsulta=completa\">") +
        ChaveNotaExemplo() + QStringLiteral("</A>")))
        << m.corpoHTML.toStdString();
    EXPECT_TRUE(m.corpoHTML.contains(QStringLiteral("Nota Fiscal Eletrônica emitida em 10/03/2024 14:03hs.")));
    EXPECT_TRUE(m.corpoHTML.contains(DadosEmitente.Fantasia.toHtmlEscaped()));

    const QJsonArray anexos = m.partes.value(QStringLiteral("anexos")).toArray();
    ASSERT_EQ(anexos.size(), 2);
    EXPECT_EQ(anexos[0].toObject().value(QStringLiteral("nome")).toString(),
              ChaveNotaExemplo() + QStringLiteral(".xml"));
    EXPECT_EQ(anexos[0].toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("text/xml"));
    EXPECT_EQ(m.anexos[0], xml.trimmed().toUtf8()) << "o XML guardado, sem os brancos das pontas";
    EXPECT_EQ(anexos[1].toObject().value(QStringLiteral("nome")).toString(),
              ChaveNotaExemplo() + QStringLiteral("-nfe.pdf"));
    EXPECT_EQ(anexos[1].toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("application/pdf"));
    EXPECT_TRUE(semBrancos(TextoPDF(m.anexos[1])).contains(ChaveNotaExemplo()));

    EXPECT_TRUE(temporarios().isEmpty()) << temporarios().join(QLatin1Char(' ')).toStdString();
    confereSemSenha(m_senha);

    // Marked: the next batch has nothing to send.
    respostas().limpa();
    // executado is false when there is no unmarked note left to send.
    EXPECT_FALSE(EnviaArquivosXMLClientes().executado);
    EXPECT_EQ(textos().last(), QStringLiteral("Não existem notas emitidas sem envio por e-mail."));
}

// Sending with TLS required: a server that cannot give TLS with a trusted certificate is a failure
// before any password is sent; a good one gets it over TLS.
TEST_F(EnvioEmail, ComRequerSSLOTLSEhObrigatorio)
{
    const struct {
        const char *nome;
        // porta points to a PortasSMTP member, so m_portas.*c.porta picks the listener for each
        // case. ouvinteOuErro is the expected listener when the message is sent, otherwise a piece
        // of the expected error text.
        int PortasSMTP::*porta;
        const char *remetente;
        bool errada;
        bool enviado;
        const char *ouvinteOuErro;
    } casos[] = {
        {"TLS implícito", &PortasSMTP::smtps, "loja@exemplo.com.br", false, true, "smtps"},
        {"STARTTLS de um provedor da lista", &PortasSMTP::starttls, "Vendas@HotMail.com.br", false, true, "starttls"},
        {"certificado de uma CA não confiável", &PortasSMTP::outra, "loja@exemplo.com.br", false, false,
         "o certificado do servidor não é confiável"},
        {"servidor sem STARTTLS", &PortasSMTP::plain, "loja@gmail.com", false, false,
         "o servidor não oferece conexão segura (STARTTLS)"},
        {"TLS implícito num servidor sem TLS", &PortasSMTP::plain, "loja@exemplo.com.br", false, false, "SSL"},
        {"senha recusada", &PortasSMTP::smtps, "loja@exemplo.com.br", true, false,
         "usuário ou senha recusados pelo servidor"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets a unique password, so finding it in the auth log or output ties it to
        // that case. The "errada-" prefix marks the case expected to be rejected.
        const QString senha = Unico(c.errada ? QStringLiteral("errada-") : QStringLiteral("Sx-"));
        const QString para = Unico(QStringLiteral("contador-")) + QStringLiteral("@exemplo.com.br");
        configuraEmail({{QStringLiteral("RequerSSL"), QStringLiteral("1")},
                        {QStringLiteral("PortaSMTP"), QString::number(m_portas.*c.porta)},
                        {QStringLiteral("HomeAddr"), QString::fromUtf8(c.remetente)},
                        {QStringLiteral("Password"), senha}});
        respostas().limpa();
        EXPECT_EQ(EnviaEmail(para, QStringLiteral("Teste"), QStringLiteral("Assunto"), QString()), c.enviado);
        const QList<MensagemRecebida> recebidas = MensagensPara(para);
        if (c.enviado) {
            ASSERT_EQ(recebidas.size(), 1);
            EXPECT_EQ(recebidas[0].ouvinte, QString::fromUtf8(c.ouvinteOuErro));
            EXPECT_EQ(recebidas[0].login, QStringLiteral("loja"));
            EXPECT_TRUE(textos().isEmpty());
            continue;
        }
        EXPECT_TRUE(recebidas.isEmpty());
        ASSERT_EQ(respostas().registros().size(), 1);
        const auto &caixa = respostas().registros().first();
        EXPECT_EQ(caixa.tipo, 1) << "EnviaEmail mostra a falha com o ícone de erro";
        EXPECT_TRUE(caixa.texto.startsWith(kErroEnvio)) << caixa.texto.toStdString();
        EXPECT_TRUE(caixa.texto.endsWith(QStringLiteral("\rDestinatário: ") + para)) << caixa.texto.toStdString();
        EXPECT_TRUE(caixa.texto.contains(QString::fromUtf8(c.ouvinteOuErro))) << caixa.texto.toStdString();
        // Only when the password is right does the failure come before authentication, so the
        // server's auth log must not contain it. With a wrong password it was sent and refused.
        if (!c.errada) {
            EXPECT_FALSE(RegistroAuth().contains(senha)) << "o servidor recebeu a senha";
        }
        confereSemSenha(senha);
    }
}

TEST_F(EnvioEmail, PortaSMTPVaziaOuNaoNumericaFalhaComAMensagemDeConversao)
{
    // Empty, letters, an inner blank and a decimal comma: each fails integer conversion, and the
    // error quotes the raw value between apostrophes.
    const char *portas[] = {"", "abc", "58 7", "12,5"};
    for (const char *porta : portas) {
        SCOPED_TRACE(porta);
        configuraEmail({{QStringLiteral("PortaSMTP"), QString::fromUtf8(porta)}});
        respostas().limpa();
        const QString para = Unico(QStringLiteral("p-")) + QStringLiteral("@exemplo.com.br");
        // The failure comes before any connection, so nothing is received and no temporary file is
        // left.
        EXPECT_FALSE(EnviaEmailCliente(XmlNotaExemplo(), para, QDateTime::currentDateTime()));
        ASSERT_EQ(textos().size(), 1);
        EXPECT_EQ(textos().first(), kErroEnvio + QLatin1Char('\'') + QString::fromUtf8(porta) +
                                        QStringLiteral("' is not a valid integer value\rDestinatário: ") + para);
        EXPECT_TRUE(MensagensPara(para).isEmpty());
        EXPECT_TRUE(temporarios().isEmpty());
    }
}

TEST_F(EnvioEmail, NadaAEnviarSemXmlOuSemDestinatario)
{
    // XML made only of blanks, or a blank recipient, returns false without showing any box.
    EXPECT_FALSE(EnviaEmailCliente(QStringLiteral("  \r\n"), QStringLiteral("a@exemplo.com.br"), {}));
    EXPECT_FALSE(EnviaEmailCliente(XmlNotaExemplo(), QStringLiteral("   "), {}));
    EXPECT_TRUE(textos().isEmpty());
}

TEST(ProvedoresWebmail, FragmentosDoDominioSemDiferencaDeCaixa)
{
    // Only the part after '@' is matched, case ignored. An address without '@' never uses
    // STARTTLS.
    EXPECT_TRUE(UsaSTARTTLS(QStringLiteral("loja@GMAIL.com")));
    EXPECT_TRUE(UsaSTARTTLS(QStringLiteral("loja@hotmail.com.br")));
    EXPECT_FALSE(UsaSTARTTLS(QStringLiteral("gmail@exemplo.com.br"))) << "só o domínio conta";
    EXPECT_FALSE(UsaSTARTTLS(QStringLiteral("loja@exemplo.com.br")));
    EXPECT_FALSE(UsaSTARTTLS(QStringLiteral("sem-arroba")));
}
