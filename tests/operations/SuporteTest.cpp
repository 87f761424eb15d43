// The support report (F10 of the main menu): the program's logs and INI files and the exchange folder
// in a 7z archive checked by 7-Zip, secrets of the INI files blanked, the support account of the run
// configuration; without that account nothing is sent.
#include "ApoioEmail.h"

#include "app/uInicial.h"
#include "app/uTipos.h"
#include "operations/uEnviaEmail.h"
#include "platform/Pastas.h"

#include "platform/Texto.h"

#include <QRegularExpression>

using namespace emailtest;

namespace
{

// `7z l -slt` prints one "Path = …" and "Method = …" line per entry, which the tests search as
// plain text. The exit code is written only when a pointer is passed.
QString lista7z(const QString &arquivo, int *codigo = nullptr)
{
    QByteArray saida;
    const int rc =
        testsupport::runProgram(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), arquivo}, &saida);
    if (codigo)
        *codigo = rc;
    return QString::fromUtf8(saida);
}

} // namespace

class Suporte : public ProgramaEmail
{
protected:
    void TearDown() override
    {
        // Clears the menu actions set by a test before the base fixture tears down.
        DefineAcoesMenu({});
        ProgramaEmail::TearDown();
    }
    void configuraSuporte()
    {
        // A unique password, so confereSemSenha can later search for it. The [Suporte] section
        // points SMTP at the local smtps port.
        m_senhaSuporte = Unico(QStringLiteral("Sup-"));
        configuraExecucao(
            QStringLiteral("[Suporte]\nServidorSMTP=127.0.0.1\nPortaSMTP=") + QString::number(m_portas.smtps) +
            QStringLiteral("\nConta=suporte-envio@quintara.com.br\nSenha=") + m_senhaSuporte + QLatin1Char('\n'));
    }
    QString m_senhaSuporte;
};

TEST_F(Suporte, F10EnviaLogsEConfiguracoesCompactadosEm7z)
{
    configuraSuporte();
    // More files beside the program and in the exchange folder.
    const QString home = PastaExecutavel();
    // Senha, TokenDFe and PIN are expected blanked with "***", while Usuario, Outra and the CRLF
    // line ends come back unchanged.
    testsupport::writeFile(home + QStringLiteral("sub/extra.ini"),
                           QByteArrayLiteral("[Conta]\r\nUsuario=loja\r\nSenha=segredo-123\r\nTokenDFe=abc\r\n"
                                             "PIN=1234\r\nOutra=1\r\n"));
    testsupport::writeFile(home + QStringLiteral("ocorrências-ação.log"), QByteArrayLiteral("linha\n"));
    // A .txt beside the program is left out of the archive.
    testsupport::writeFile(home + QStringLiteral("fora.txt"), QByteArrayLiteral("não vai"));
    ASSERT_FALSE(Sessao.PastaXMLs.isEmpty());
    testsupport::writeFile(Sessao.PastaXMLs + QStringLiteral("lote/123-env-lot.xml"), QByteArrayLiteral("<enviNFe/>"));

    const QString para = Unico(QStringLiteral("atendimento+")) + QStringLiteral("@quintara.com.br");
    TAcoesMenu acoes;
    acoes.EnviaSuporte = [](const QString &email) { return EnviaSuporte(email); };
    acoes.PerguntaEmailSuporte = [&](QString &email) {
        email = para;
        return true;
    };
    DefineAcoesMenu(acoes);
    TfrmInicial menu;
    // IDYES answers the confirmation before the report is built and sent.
    respostas().enfileira(IDYES);
    menu.SuporteTecnico();
    EXPECT_EQ(textos().last(), QStringLiteral("As informações foram enviadas com sucesso."));
    EXPECT_TRUE(menu.isEnabled());

    const QList<MensagemRecebida> recebidas = MensagensPara(para);
    ASSERT_EQ(recebidas.size(), 1);
    const MensagemRecebida &m = recebidas.first();
    // The report goes through the smtps listener, logging in and using the support account as
    // envelope sender, while the From header is the emitter's address.
    EXPECT_EQ(m.ouvinte, QStringLiteral("smtps"));
    EXPECT_EQ(m.login, QStringLiteral("suporte-envio@quintara.com.br"));
    EXPECT_EQ(m.mailFrom, QStringLiteral("suporte-envio@quintara.com.br"));
    EXPECT_EQ(m.partes.value(QStringLiteral("from_addr")).toString(), DadosEmitente.Email);
    EXPECT_EQ(m.partes.value(QStringLiteral("subject")).toString(),
              QStringLiteral("LOG módulo Ravendo.exe - Cliente ") + SomenteNumeros(DadosEmitente.CNPJ) +
                  QStringLiteral(" - ") + DadosEmitente.RazaoSocial);
    EXPECT_TRUE(m.corpoHTML.contains(QStringLiteral(" - Informações para o suporte técnico</P>")));
    EXPECT_TRUE(m.corpoHTML.contains(QStringLiteral("<P>Versão do software: ") + Sessao.VersaoSoftware));
    EXPECT_TRUE(m.corpoHTML.contains(QStringLiteral("<P>CNPJ do emitente: ") + DadosEmitente.CNPJ));

    const QJsonArray anexos = m.partes.value(QStringLiteral("anexos")).toArray();
    ASSERT_EQ(anexos.size(), 1);
    EXPECT_EQ(anexos[0].toObject().value(QStringLiteral("tipo")).toString(),
              QStringLiteral("application/x-7z-compressed"));
    EXPECT_TRUE(anexos[0].toObject().value(QStringLiteral("nome")).toString().endsWith(QStringLiteral(".7z")));
    QTemporaryDir d;
    const QString arquivo = d.path() + QStringLiteral("/suporte.7z");
    testsupport::writeFile(arquivo, m.anexos[0]);
    QByteArray teste;
    // `7z t` checks the archive's integrity and must exit with 0.
    EXPECT_EQ(testsupport::runProgram(QStringLiteral("7z"), {QStringLiteral("t"), arquivo}, &teste), 0);
    EXPECT_TRUE(teste.contains("Everything is Ok")) << teste.toStdString();
    const QString lista = lista7z(arquivo);
    // The listing must show the log with accented characters in its name, the nested INI and the
    // exchange folder under XML/, all compressed with LZMA.
    for (const char *nome :
         {"Path = Ravendo.log", "Path = pref.Ravendo.ini", "Path = config.Ravendo.ini", "Path = sub/extra.ini",
          "Path = ocorrências-ação.log", "Path = XML/lote/123-env-lot.xml", "Method = LZMA"})
        EXPECT_TRUE(lista.contains(QString::fromUtf8(nome))) << nome << "\n" << lista.toStdString();
    EXPECT_FALSE(lista.contains(QStringLiteral("fora.txt")));

    QByteArray saida;
    testsupport::runProgram(QStringLiteral("7z"),
                            {QStringLiteral("x"), QStringLiteral("-o") + d.path() + QStringLiteral("/x"), arquivo},
                            &saida);
    EXPECT_EQ(testsupport::readFile(d.path() + QStringLiteral("/x/sub/extra.ini")),
              QByteArrayLiteral("[Conta]\r\nUsuario=loja\r\nSenha=***\r\nTokenDFe=***\r\nPIN=***\r\nOutra=1\r\n"));
    EXPECT_EQ(testsupport::readFile(d.path() + QStringLiteral("/x/XML/lote/123-env-lot.xml")),
              QByteArrayLiteral("<enviNFe/>"));

    // No temporary files are left behind, and the support password appears nowhere.
    EXPECT_TRUE(temporarios().isEmpty()) << temporarios().join(QLatin1Char(' ')).toStdString();
    confereSemSenha(m_senhaSuporte);
}

TEST_F(Suporte, SemAContaDoSuporteNadaEhEnviado)
{
    const QString para = Unico(QStringLiteral("atendimento+")) + QStringLiteral("@quintara.com.br");
    // Without a [Suporte] configuration, EnviaSuporte returns false, shows one box naming the
    // section and delivers nothing.
    EXPECT_FALSE(EnviaSuporte(para));
    ASSERT_EQ(textos().size(), 1);
    EXPECT_TRUE(textos().first().startsWith(QStringLiteral(
        "Ocorreu um erro no envio do e-mail: a conta de e-mail do suporte técnico não está configurada")))
        << textos().first().toStdString();
    EXPECT_TRUE(textos().first().contains(QStringLiteral("[Suporte]")));
    EXPECT_TRUE(MensagensPara(para).isEmpty());
    EXPECT_TRUE(temporarios().isEmpty());
}
