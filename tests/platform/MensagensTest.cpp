/*
 * Drives the message-box layer through a scripted responder that the fixture installs before each
 * case and removes after, so every box, question or secret prompt becomes a record of caption,
 * style, type, text and answer instead of a window. Parameter tables map ExibeMensagem types and
 * CaixaMensagem style codes to what the responder receives. Queued answers are used in call order,
 * then each box's default button. MensagensSemRespondedor relies on TearDown having cleared the
 * responder.
 */
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class MensagensTest : public ::testing::Test
{
protected:
    // Installed before every case, so each call below leaves one record instead of opening a
    // window.
    void SetUp() override { DefineRespondedor(&m_respondedor); }
    void TearDown() override { DefineRespondedor(nullptr); }
    RespondedorRoteirizado m_respondedor;
};

// tituloMostrado and estilo are the caption and MB_ icon the responder must receive for tipo and
// titulo; an empty titulo asks for the default caption.
struct CasoExibe {
    const char *nome;
    int tipo;
    const char *titulo;
    const char *tituloMostrado;
    int estilo;
};

class ExibeMensagemTipos : public MensagensTest, public ::testing::WithParamInterface<CasoExibe>
{
};

TEST_P(ExibeMensagemTipos, IconAndDefaultCaption)
{
    const CasoExibe c = GetParam();
    ExibeMensagem(c.tipo, QString::fromUtf8(c.titulo), QStringLiteral("texto"));
    ASSERT_EQ(m_respondedor.registros().size(), 1);
    const auto &r = m_respondedor.registros().first();
    EXPECT_EQ(r.titulo, QString::fromUtf8(c.tituloMostrado));
    EXPECT_EQ(r.estilo, c.estilo);
    EXPECT_EQ(r.tipo, c.tipo);
    EXPECT_EQ(r.texto, QStringLiteral("texto"));
    EXPECT_EQ(r.resposta, IDOK);
}

// Types 0 to 3 select warning, error, information and question icons, each with its own default
// caption; the last row keeps a given caption while the icon still follows the type.
INSTANTIATE_TEST_SUITE_P(Tabela, ExibeMensagemTipos,
                         ::testing::Values(CasoExibe{"aviso", 0, "", "ATENÇÃO !", MB_ICONWARNING},
                                           CasoExibe{"erro", 1, "", "ERRO !", MB_ICONERROR},
                                           CasoExibe{"informacao", 2, "", "Mensagem", MB_ICONINFORMATION},
                                           CasoExibe{"pergunta", 3, "", "Confirmação", MB_ICONQUESTION},
                                           CasoExibe{"titulo_proprio", 1, "Falha no envio", "Falha no envio",
                                                     MB_ICONERROR}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// estilo is a negative shorthand or a raw MB_ combination; the *Mostrado fields and resultado are
// what the responder sees and what CaixaMensagem returns.
struct CasoCaixa {
    const char *nome;
    int estilo;
    const char *titulo;
    int respostaRoteirizada; // 0: none queued, the default button is pressed
    int estiloMostrado;
    const char *tituloMostrado;
    int resultado;
};

class CaixaMensagemEstilos : public MensagensTest, public ::testing::WithParamInterface<CasoCaixa>
{
};

TEST_P(CaixaMensagemEstilos, StyleCaptionAndResult)
{
    const CasoCaixa c = GetParam();
    // With nothing queued, the default button is pressed, so resultado shows which button the
    // style made default.
    if (c.respostaRoteirizada)
        m_respondedor.enfileira(c.respostaRoteirizada);
    EXPECT_EQ(CaixaMensagem(QStringLiteral("Deseja continuar?"), QString::fromUtf8(c.titulo), c.estilo, false),
              c.resultado);
    ASSERT_EQ(m_respondedor.registros().size(), 1);
    const auto &r = m_respondedor.registros().first();
    EXPECT_EQ(r.estilo, c.estiloMostrado);
    EXPECT_EQ(r.titulo, QString::fromUtf8(c.tituloMostrado));
}

// -1 gives MB_OK; -2 gives MB_YESNO with the second button default, so Enter answers IDNO; -3 and
// anything lower, such as -7, give plain MB_YESNO answered IDYES. 16 is shown as MB_ICONERROR
// captioned ERRO; a raw combination passes through unchanged, and its MB_DEFBUTTON2 makes the
// default IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CaixaMensagemEstilos,
    ::testing::Values(CasoCaixa{"ok_simples", -1, "", 0, MB_OK, "Atenção", IDOK},
                      CasoCaixa{"sim_nao_enter_da_nao", -2, "", 0, MB_YESNO | MB_DEFBUTTON2, "Atenção", IDNO},
                      CasoCaixa{"sim_nao_enter_da_sim", -3, "", 0, MB_YESNO, "Atenção", IDYES},
                      CasoCaixa{"abaixo_de_menos_3", -7, "", 0, MB_YESNO, "Atenção", IDYES},
                      CasoCaixa{"sim_escolhido", -2, "Pergunta", IDYES, MB_YESNO | MB_DEFBUTTON2, "Pergunta", IDYES},
                      CasoCaixa{"estilo_erro", 16, "", 0, MB_ICONERROR, "ERRO", IDOK},
                      CasoCaixa{"estilo_windows", MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, "", 0,
                                MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, "Atenção", IDCANCEL}),
    [](const auto &caso) { return std::string(caso.param.nome); });

TEST_F(MensagensTest, CaixaMensagemAsksForAttentionAndExibeMensagemDoesNot)
{
    // This pair reaches the fixture's responder, so the spy below sees only the second pair.
    CaixaMensagem(QStringLiteral("a"), QString(), -1, false);
    ExibeMensagem(2, QString(), QStringLiteral("b"));
    struct Espiao : RespondedorMensagens {
        QList<bool> atencao;
        int responde(const PedidoMensagem &p) override
        {
            atencao << p.chamaAtencao;
            return IDOK;
        }
    } espiao;
    RespondedorInstalado instalado(&espiao);
    CaixaMensagem(QStringLiteral("a"), QString(), -1, false);
    ExibeMensagem(2, QString(), QStringLiteral("b"));
    // chamaAtencao is set for CaixaMensagem and not for ExibeMensagem.
    EXPECT_EQ(espiao.atencao, (QList<bool>{true, false}));
}

TEST_F(MensagensTest, LongTextAndCaptionAreCutAt1000Characters)
{
    const QString longo = QString(1500, QLatin1Char('x'));
    // Both are 1500 characters long, so each record must show them cut to kTamanhoMaximoMensagem.
    CaixaMensagem(longo, longo, -1, false);
    ExibeMensagem(1, longo, longo);
    for (const auto &r : m_respondedor.registros()) {
        EXPECT_EQ(r.texto.size(), kTamanhoMaximoMensagem);
        EXPECT_EQ(r.titulo.size(), kTamanhoMaximoMensagem);
    }
}

TEST_F(MensagensTest, LogFlagWritesTheWholeTextToTheRunLog)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.path() + QStringLiteral("/Ravendo.log");
    runlog::Abre(arquivo);
    // The file is read before runlog::Fecha, so the flagged line must already be on disk when
    // CaixaMensagem returns.
    CaixaMensagem(QStringLiteral("registrada"), QString(), -1, true);
    CaixaMensagem(QStringLiteral("não registrada"), QString(), -1, false);
    const QString log = QString::fromUtf8(testsupport::readFile(arquivo));
    runlog::Fecha();
    EXPECT_TRUE(log.contains(QStringLiteral(" - registrada\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("não registrada")));
}

TEST_F(MensagensTest, QueuedAnswersAreUsedInOrderThenDefaults)
{
    m_respondedor.enfileira(IDNO);
    m_respondedor.enfileira(IDYES);
    // The -3 box, default Yes, takes the queued IDNO; the -2 box, default No, takes IDYES; the
    // third finds the queue empty and gets its default IDNO.
    EXPECT_EQ(CaixaMensagem(QStringLiteral("1"), QString(), -3, false), IDNO);
    EXPECT_EQ(CaixaMensagem(QStringLiteral("2"), QString(), -2, false), IDYES);
    EXPECT_EQ(CaixaMensagem(QStringLiteral("3"), QString(), -2, false), IDNO);
    EXPECT_EQ(m_respondedor.textos(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST(MensagensSemRespondedor, QuestionsGetTheirDefaultButton)
{
    // No fixture here, so this relies on an earlier TearDown having cleared the responder.
    ASSERT_EQ(RespondedorAtual(), nullptr);
    EXPECT_EQ(CaixaMensagem(QStringLiteral("Deseja continuar?"), QString(), -2, false), IDNO);
    EXPECT_EQ(CaixaMensagem(QStringLiteral("Deseja continuar?"), QString(), -3, false), IDYES);
    ExibeMensagem(1, QString(), QStringLiteral("só no stderr"));
}

} // namespace

namespace
{

TEST_F(MensagensTest, SecretQuestionGivesTheQueuedSecretAndRecordsOnlyTheQuestion)
{
    // The secret comes back as bytes, while each record keeps only the question, so 4321 must
    // never appear in a record's text or caption.
    m_respondedor.enfileiraSegredo("4321");
    const std::optional<QByteArray> pin =
        PerguntaSegredo(QStringLiteral("Certificado digital A3"), QStringLiteral("PIN:"));
    ASSERT_TRUE(pin.has_value());
    EXPECT_EQ(*pin, QByteArrayLiteral("4321"));
    // Nothing queued: cancelled, like a closed box.
    EXPECT_FALSE(PerguntaSegredo(QStringLiteral("Certificado digital A3"), QStringLiteral("PIN:")).has_value());
    // One record per prompt: IDOK for the answered one, IDCANCEL for the one with nothing queued.
    ASSERT_EQ(m_respondedor.registros().size(), 2);
    EXPECT_EQ(m_respondedor.registros()[0].texto, QStringLiteral("PIN:"));
    EXPECT_EQ(m_respondedor.registros()[0].resposta, IDOK);
    EXPECT_EQ(m_respondedor.registros()[1].resposta, IDCANCEL);
    for (const auto &r : m_respondedor.registros())
        EXPECT_FALSE(r.texto.contains(QStringLiteral("4321")) || r.titulo.contains(QStringLiteral("4321")));

    // An empty answer is no answer; without a responder nobody can be asked.
    m_respondedor.enfileiraSegredo(QByteArray());
    EXPECT_FALSE(PerguntaSegredo(QString(), QStringLiteral("PIN:")).has_value());
    DefineRespondedor(nullptr);
    EXPECT_FALSE(PerguntaSegredo(QString(), QStringLiteral("PIN:")).has_value());
}

} // namespace
