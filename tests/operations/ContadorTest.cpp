// The XML files menu: the accountant's month of production XML files zipped and e-mailed (checked with
// unzip), the month typed by hand, the address loop, the copy kept when the e-mail fails, the folder.
#include "ApoioEmail.h"

#include "app/uFuncoes.h"
#include "app/uTipos.h"
#include "issuing/uPergunta.h"
#include "operations/uArquivosXML.h"
#include "operations/uEnvioLoteEmail.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uSelecao.h"
#include "platform/Texto.h"

using namespace emailtest;

namespace
{

// File opener that always reports a PDF reader and always succeeds, recording the local path of
// each URL it is asked to open so tests can check what was opened.
class AbridorGravado : public AbridorArquivos
{
public:
    bool temLeitorPDF() override { return true; }
    bool abre(const QUrl &url, QString *) override
    {
        abertos << url.toLocalFile();
        return true;
    }
    QStringList abertos;
};

// Splits on '\n', drops empty pieces and trims each one, which also removes a trailing '\r'. The
// comparison therefore ignores line-ending style and blank lines.
QStringList linhas(const QString &texto)
{
    QStringList r = texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &l : r)
        l = l.trimmed();
    return r;
}

} // namespace

TEST(MesAno, ComoOOperadorDigita)
{
    // Accepted: a two-digit month from 01 to 12, a slash and a four-digit year, with blanks around
    // allowed. For example, " 01/2025 " gives 1 January 2025, while "2/2024" (one digit),
    // "00/2024" and "13/2024" are refused.
    const struct {
        const char *texto;
        int mes, ano; // 0: refused
    } casos[] = {
        {"02/2024", 2, 2024}, {"12/2023", 12, 2023}, {" 01/2025 ", 1, 2025}, {"13/2024", 0, 0}, {"2/2024", 0, 0},
        {"00/2024", 0, 0},    {"ab/2024", 0, 0},     {"02/", 0, 0},          {"02/20x4", 0, 0}, {"", 0, 0},
    };
    for (const auto &c : casos) {
        const std::optional<QDate> d = LeMesAno(QString::fromUtf8(c.texto));
        if (c.mes == 0) {
            EXPECT_FALSE(d.has_value()) << c.texto;
        } else {
            ASSERT_TRUE(d.has_value()) << c.texto;
            // An accepted text yields the first day of that month.
            EXPECT_EQ(*d, QDate(c.ano, c.mes, 1)) << c.texto;
        }
    }
}

class ArquivosXML : public ProgramaEmail
{
protected:
    void SetUp() override
    {
        ProgramaEmail::SetUp();
        // HOME and XDG_CONFIG_HOME point into m_casa, so folders derived from the home directory,
        // such as the Documents copy checked later, land in a temporary folder.
        m_env.define("HOME", m_casa.path());
        m_env.define("XDG_CONFIG_HOME", m_casa.path() + QStringLiteral("/.config"));
        DefineAbridorArquivos(&m_abridor);
        // Records each question with its pre-filled value in brackets, then answers with the next
        // queued reply. With the queue empty it returns false, and the value is left unchanged.
        DefinePerguntaTexto([this](const QString &, const QString &pergunta, QString &valor) {
            m_perguntas << pergunta + QStringLiteral(" [") + valor + QLatin1Char(']');
            if (m_respostasTexto.isEmpty())
                return false;
            valor = m_respostasTexto.takeFirst();
            return true;
        });
    }
    void TearDown() override
    {
        // Every hook installed in SetUp is cleared before the fixture is destroyed, because they
        // point to m_abridor and capture this.
        DefinePerguntaTexto({});
        DefineAbridorArquivos(nullptr);
        DefineGanchosGerenciamento({});
        ProgramaEmail::TearDown();
    }

    // Notes of February 2024 and around it; returns the XML of those that belong in the archive, by key.
    QMap<QString, QByteArray> notasDeFevereiro()
    {
        QMap<QString, QByteArray> esperadas;
        const auto nota = [&](const char *chave, const char *dataHora, int status, int ambiente, bool entra) {
            const QString xml = QStringLiteral("<nfeProc><chave>") + QLatin1String(chave) +
                                QStringLiteral("</chave><xNome>Papelaria Ação</xNome></nfeProc>");
            insereNota(1, xml, QString::fromLatin1(dataHora), status, ambiente, QString::fromLatin1(chave));
            if (entra)
                esperadas[QString::fromLatin1(chave) + QStringLiteral(".xml")] = xml.toUtf8();
        };
        // Only production notes (ambiente 1) with status 0 or no status enter. Both edge instants,
        // 02-01 00:00:00 and 02-29 23:59:59, are inside February, while 03-01 00:00:00 and 01-31
        // 23:59:59 fall outside, so 3 of the 7 notes are expected, each named by key plus ".xml".
        nota("35240211222333000181550010000000011000000011", "2024-02-01 00:00:00", 0, 1, true);
        nota("35240211222333000181550010000000021000000022", "2024-02-29 23:59:59", 0, 1, true);
        nota("35240211222333000181550010000000031000000033", "2024-02-15 12:00:00", -10000, 1, true); // no status
        nota("35240211222333000181550010000000041000000044", "2024-02-15 12:00:00", 0, 0, false);     // homologation
        nota("35240211222333000181550010000000051000000055", "2024-02-15 12:00:00", 110, 1, false);   // denied
        nota("35240311222333000181550010000000061000000066", "2024-03-01 00:00:00", 0, 1, false);     // March
        nota("35240111222333000181550010000000071000000077", "2024-01-31 23:59:59", 0, 1, false);     // January
        return esperadas;
    }

    // unzip -t must exit 0 and report no errors. The -Z1 listing, one name per line, is compared
    // in order with the QMap keys, which are sorted, so the archive must hold exactly those names
    // in that order. Each file is then extracted and its bytes compared.
    void confereZip(const QByteArray &zip, const QMap<QString, QByteArray> &esperadas)
    {
        QTemporaryDir d;
        const QString arquivo = d.path() + QStringLiteral("/a.zip");
        testsupport::writeFile(arquivo, zip);
        QByteArray saida;
        EXPECT_EQ(testsupport::runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), arquivo}, &saida), 0);
        EXPECT_TRUE(saida.contains("No errors detected")) << saida.toStdString();
        testsupport::runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), arquivo}, &saida);
        EXPECT_EQ(linhas(QString::fromUtf8(saida)), QStringList(esperadas.keys()));
        testsupport::runProgram(QStringLiteral("unzip"),
                                {QStringLiteral("-q"), arquivo, QStringLiteral("-d"), d.path()});
        for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
            EXPECT_EQ(testsupport::readFile(d.path() + QLatin1Char('/') + it.key()), it.value())
                << it.key().toStdString();
    }

    QTemporaryDir m_casa;
    iniciotest::VariaveisAmbiente m_env;
    AbridorGravado m_abridor;
    QStringList m_respostasTexto;
    QStringList m_perguntas;
};

TEST_F(ArquivosXML, OContadorRecebeAsNotasDeProducaoDoMes)
{
    const QMap<QString, QByteArray> esperadas = notasDeFevereiro();
    const QString contador = Unico(QStringLiteral("contador-")) + QStringLiteral("@exemplo.com.br");
    // Replies in order: the month, an empty address (refused), "contador@" (invalid), then the
    // valid address. That makes three address questions, hence the three identical prompts checked
    // below.
    m_respostasTexto = {QStringLiteral("02/2024"), QString(), QStringLiteral("contador@"), contador};

    EnviaXMLContador();

    // The month question comes pre-filled with the current month.
    const QString mes = QDate::currentDate().toString(QStringLiteral("MM/yyyy"));
    EXPECT_EQ(m_perguntas, (QStringList{QStringLiteral("Informe o mês/ano de emissão das notas para envio ao "
                                                       "contador: [") +
                                            mes + QLatin1Char(']'),
                                        QStringLiteral("Informe o endereço de e-mail do contador: []"),
                                        QStringLiteral("Informe o endereço de e-mail do contador: []"),
                                        QStringLiteral("Informe o endereço de e-mail do contador: []")}));
    // The count of 3 matches the three notes that notasDeFevereiro marks as entering.
    EXPECT_EQ(textos(), (QStringList{QStringLiteral("Digite o endereço de e-mail."),
                                     QStringLiteral("O endereço de e-mail \"contador@\" não é válido!"),
                                     QStringLiteral("Quantidade de arquivos XML que serão enviados: 3\r\n\r\n"
                                                    "Endereço de e-mail do contador: ") +
                                         contador + QStringLiteral("\r\n\r\nConfirma o envio?"),
                                     QStringLiteral("O e-mail foi enviado.")}));

    const QList<MensagemRecebida> recebidas = MensagensPara(contador);
    ASSERT_EQ(recebidas.size(), 1);
    const MensagemRecebida &m = recebidas.first();
    EXPECT_EQ(m.partes.value(QStringLiteral("subject")).toString(),
              QStringLiteral("Arquivos XML de notas emitidas em 02/2024 - CNPJ ") + DadosEmitente.CNPJ);
    EXPECT_TRUE(m.corpoHTML.contains(QStringLiteral("Em anexo os arquivos XML de notas emitidas em 02/2024.")));
    const QJsonArray anexos = m.partes.value(QStringLiteral("anexos")).toArray();
    ASSERT_EQ(anexos.size(), 1);
    EXPECT_EQ(anexos[0].toObject().value(QStringLiteral("nome")).toString(),
              QStringLiteral("Arquivos_XML_02_2024_") + SomenteNumeros(DadosEmitente.CNPJ) + QStringLiteral(".zip"));
    EXPECT_EQ(anexos[0].toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("application/zip"));
    confereZip(m.anexos[0], esperadas);

    // The address is stored under Email/EnviarXML only after a successful send. The pre-filled
    // question at the end depends on it.
    EXPECT_EQ(Sessao.INIPreferencias->ReadString(QStringLiteral("Email"), QStringLiteral("EnviarXML"), QString()),
              contador);
    EXPECT_TRUE(temporarios().isEmpty()) << temporarios().join(QLatin1Char(' ')).toStdString();
    // Nothing is opened on success, since the copy in Documents is offered only after a failure.
    EXPECT_TRUE(m_abridor.abertos.isEmpty());

    // The next time the address comes pre-filled.
    m_perguntas.clear();
    // Only the month is queued, so the hook gets no reply for the address question and returns
    // false. Only the pre-filled value of that second question is checked.
    m_respostasTexto = {QStringLiteral("02/2024")};
    respostas().limpa();
    EnviaXMLContador();
    EXPECT_EQ(m_perguntas.value(1),
              QStringLiteral("Informe o endereço de e-mail do contador: [") + contador + QLatin1Char(']'));
}

TEST_F(ArquivosXML, MesRecusadoOuSemNotas)
{
    notasDeFevereiro();
    // The example in the refusal message is the current month.
    const QString exemplo = QDate::currentDate().toString(QStringLiteral("MM/yyyy"));
    const struct {
        const char *resposta;
        QString caixa;
    } casos[] = {
        {"13/2024", QStringLiteral("Mês/Ano incorreto. Digite o mês e o ano no formato MM/AAAA. Exemplo: ") + exemplo},
        {"2/2024", QStringLiteral("Mês/Ano incorreto. Digite o mês e o ano no formato MM/AAAA. Exemplo: ") + exemplo},
        {"05/2023", QStringLiteral("Não foram emitidas notas no mês 05/2023 em ambiente de produção.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.resposta);
        m_perguntas.clear();
        m_respostasTexto = {QString::fromUtf8(c.resposta)};
        respostas().limpa();
        EnviaXMLContador();
        EXPECT_EQ(m_perguntas.size(), 1) << "nada além do mês é perguntado";
        EXPECT_EQ(textos(), QStringList{c.caixa});
    }
}

TEST_F(ArquivosXML, EmailNaoEnviadoOfereceACopiaNosDocumentos)
{
    const QMap<QString, QByteArray> esperadas = notasDeFevereiro();
    // A server whose certificate nobody trusts.
    configuraEmail({{QStringLiteral("RequerSSL"), QStringLiteral("1")},
                    {QStringLiteral("PortaSMTP"), QString::number(m_portas.outra)}});
    const QString contador = Unico(QStringLiteral("contador-")) + QStringLiteral("@exemplo.com.br");
    // Just two text replies are needed, because the first address given is valid.
    m_respostasTexto = {QStringLiteral("02/2024"), contador};
    respostas().enfileira(IDYES); // confirmation
    respostas().enfileira(IDOK);  // the failure
    respostas().enfileira(IDYES); // keep a copy

    EnviaXMLContador();

    const QStringList t = textos();
    // Three boxes appear: the confirmation, the failure and the offer to keep a copy.
    ASSERT_EQ(t.size(), 3) << t.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(t[1].startsWith(QStringLiteral("Ocorreu um erro no envio do e-mail: ")));
    EXPECT_EQ(t[2], QStringLiteral("O e-mail NÃO foi enviado. Deseja salvar o arquivo compactado na pasta \"Meus "
                                   "documentos\"?"));
    // The copy goes under Documents in the temporary home set in SetUp, and PastaCopiaArquivosXML
    // returns that folder with a trailing slash.
    const QString pasta = m_casa.path() + QStringLiteral("/Documents/Arquivos XML de notas emitidas/");
    EXPECT_EQ(PastaCopiaArquivosXML(), pasta);
    const QString copia =
        pasta + QStringLiteral("Arquivos_XML_02_2024_") + SomenteNumeros(DadosEmitente.CNPJ) + QStringLiteral(".zip");
    ASSERT_TRUE(QFileInfo::exists(copia));
    confereZip(testsupport::readFile(copia), esperadas);
    // After the copy is saved, the folder holding it is opened.
    EXPECT_EQ(m_abridor.abertos, QStringList{pasta});
    EXPECT_TRUE(MensagensPara(contador).isEmpty());
    EXPECT_TRUE(temporarios().isEmpty()) << temporarios().join(QLatin1Char(' ')).toStdString();
    // The address is not stored when the send failed.
    EXPECT_TRUE(
        Sessao.INIPreferencias->ReadString(QStringLiteral("Email"), QStringLiteral("EnviarXML"), QString()).isEmpty());
}

TEST_F(ArquivosXML, OMenuAbreAPastaOuOEnvioAosClientes)
{
    int gerenciamento = 0;
    TGanchosGerenciamento ganchos;
    ganchos.AbreGerenciamentoComEnvioXML = [&] { ++gerenciamento; };
    QStringList itens;
    int escolha = -1;
    // The hook records the items offered and returns escolha. The first value, -1, selects no
    // action, so neither the management hook nor the opener is called.
    ganchos.EscolheOpcao = [&](const QString &, const QString &, const QStringList &i) {
        itens = i;
        return escolha;
    };
    DefineGanchosGerenciamento(ganchos);

    MenuArquivosXML();
    EXPECT_EQ(itens,
              (QStringList{QStringLiteral("&Enviar os arquivos XML das notas emitidas por e-mail para os clientes"),
                           QStringLiteral("&Abrir pasta que contém os arquivos XML"),
                           QStringLiteral("&Enviar arquivos XML por e-mail para o contador")}));
    EXPECT_EQ(gerenciamento, 0);
    EXPECT_TRUE(m_abridor.abertos.isEmpty());

    escolha = ixAbrirPasta;
    MenuArquivosXML();
    // Opening the folder shows the data folder's NFe subfolder named by the CNPJ digits, with a
    // trailing slash.
    EXPECT_EQ(m_abridor.abertos, QStringList{Sessao.PastaDeDados + QStringLiteral("NFe/") +
                                             SomenteNumeros(DadosEmitente.CNPJ) + QLatin1Char('/')});

    escolha = ixEnviarClientes;
    MenuArquivosXML();
    // The option for clients goes to the management screen hook instead of sending anything here.
    EXPECT_EQ(gerenciamento, 1);
}
