// Steps 1 and 2 confirmed without windows (external-call unattended runs and the demo): the same
// checks as the screens, the test-environment notice asked through the message responder, and the
// installed emission driver run with the checked items.
#include "TelasTestSupport.h"

#include "hostdb/ConsultaSQL.h"
#include "issuing/uEtapasDesassistidas.h"
#include "issuing/uEtapasEmissao.h"
#include "issuing/uTiposEmissao.h"

using namespace telastest;

namespace
{

// Runs steps 1 and 2 of an issue for stored orders with no window on screen, using the same checks
// as the screens. Each test starts from the fixture's prepared environment. The homologation
// question goes to the message responder, which records each box's title, text and answer and can
// be given queued answers. ConfirmaEtapasDesassistido fills the shared EmissaoAtual record and the
// item list. EmiteNFeDesassistido also hands the checked items to the driver installed with
// DefineEmissorNFe. kTermo is the exact notice text the responder must receive.
const QString kTermo =
    QStringLiteral("Este software está configurado para emitir Nota Fiscal Eletrônica em modo HOMOLOGAÇÃO "
                   "(TESTES)\r\rEstou ciente que esta Nota Fiscal Eletrônica será emitida no ambiente de "
                   "homologação, com a finalidade única de testes, sem valor fiscal.");

class EtapasDesassistidas : public AmbienteTelas
{
protected:
    void SetUp() override
    {
        Prepara();
        // The clock is fixed at 10:00 of the current day, so the emission and exit times the steps
        // compute are the same on every run, while date checks against today still pass.
        DefineRelogio([] { return QDateTime(QDate::currentDate(), QTime(10, 0)); });
        DefineConfirmacaoHomologacao({}); // asked as a box, answered by the script
    }
};

TEST_F(EtapasDesassistidas, AnOrderAsReadPassesBothStepsAfterTheNotice)
{
    // The pen's own code is its GTIN; the notebook keeps an in-house code, so only the pen is listed
    // for the companion service.
    ConsultaSQL codigo;
    // Giving product 1 a code that is a GTIN puts it into ListaProdutosGTIN; the last check shows
    // that product 2, which keeps its own code, is left out.
    codigo.linha(QStringLiteral("UPDATE TabEst1 SET Codigo=:pCodigo WHERE Controle=1"))
        .parametro(QStringLiteral("pCodigo"), QStringLiteral("7891234567895"));
    codigo.executa();
    TItensEtapa2 itens;
    // The responder's texts are joined into the failure output, so a refused order shows which box
    // stopped the steps.
    ASSERT_TRUE(ConfirmaEtapasDesassistido(1, itens)) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(itens.size(), 2);
    // Only the homologation notice may be shown; any other box would mean a check failed or
    // warned.
    ASSERT_EQ(respondedor().registros().size(), 1);
    const auto &termo = respondedor().registros().first();
    EXPECT_EQ(termo.titulo, QStringLiteral("Termo de utilização"));
    EXPECT_EQ(termo.texto, kTermo);
    // Nothing was queued, so the responder answered the notice with IDOK; the cancelled case below
    // queues IDCANCEL instead.
    EXPECT_EQ(termo.resposta, IDOK);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.NumeroNF, 1);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.NaturezaOP, QStringLiteral("Venda a vista"));
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.Nome, QStringLiteral("Maria Aparecida dos Santos"));
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.IE, QStringLiteral("ISENTO"));
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.CNPJ, QStringLiteral("52998224725"));
    // Order 1 has no freight and no freight mode, so the unattended step picks mode 9, matching
    // the screen's zero-freight rule.
    EXPECT_EQ(EmissaoAtual.DadosTransporte.modFrete, QStringLiteral("9"));
    // Each checked item leaves step 2 with CFOP 5102.
    for (const QSqlRecord &r : itens)
        EXPECT_EQ(r.value(QStringLiteral("CFOPProd")).toString(), QStringLiteral("5102"));
    // A GTIN entry is the code padded to 20 characters and then the description; on failure the
    // first 60 characters are printed.
    EXPECT_TRUE(EmissaoAtual.ListaProdutosGTIN.startsWith(QStringLiteral("7891234567895").leftJustified(20) +
                                                          QStringLiteral("CANETA ESFEROGRAFICA AZUL")))
        << EmissaoAtual.ListaProdutosGTIN.left(60).toStdString();
    EXPECT_FALSE(EmissaoAtual.ListaProdutosGTIN.contains(QStringLiteral("CADERNO")));
}

TEST_F(EtapasDesassistidas, TheIssueRunsTheInstalledDriverAndClearsAfter)
{
    QList<int> emitidos;
    // The installed driver records how many items it received and returns FechaEtapas, which ends
    // the steps.
    DefineEmissorNFe([&](TItensEtapa2 &itens) {
        emitidos << int(itens.size());
        return TFimEmissao::FechaEtapas;
    });
    // A serial number is set beforehand, so the test can see the run clear it afterwards.
    Sessao.Certificado.NumeroSerie = QStringLiteral("ABC");
    EXPECT_TRUE(EmiteNFeDesassistido(1));
    // A single call with the two checked items of order 1 is expected.
    EXPECT_EQ(emitidos, QList<int>{2});
    EXPECT_TRUE(Sessao.Certificado.NumeroSerie.isEmpty());
    EXPECT_TRUE(EmissaoAtual.ListaProdutosGTIN.isEmpty());
    // The reuse-maintenance entry is logged after the issue; the cancelled case checks that it is
    // logged there too.
    EXPECT_TRUE(textoLog().contains(QStringLiteral("Manutenção de reuso")));
}

TEST_F(EtapasDesassistidas, ACancelledNoticeStopsBeforeStep2)
{
    // The queued IDCANCEL becomes the answer to the notice, so the steps stop before the driver is
    // reached.
    respondedor().enfileira(IDCANCEL);
    int emissoes = 0;
    DefineEmissorNFe([&](TItensEtapa2 &) {
        ++emissoes;
        return TFimEmissao::FechaEtapas;
    });
    EXPECT_FALSE(EmiteNFeDesassistido(1));
    EXPECT_EQ(emissoes, 0);
    // The notice is the only box: every check before it passed.
    EXPECT_EQ(respondedor().textos(), QStringList{kTermo});
    // The maintenance entry is written even when the run stops at the notice.
    EXPECT_TRUE(textoLog().contains(QStringLiteral("Manutenção de reuso")));
}

// One unattended failure: the order to confirm, the SQL that breaks it first, and the text of the
// box that must stop it.
struct CasoDesassistido {
    const char *nome;
    // Order number passed to ConfirmaEtapasDesassistido; 77 matches no stored order.
    int pedido;
    // Statements run through sql() before the steps; empty when the stored order fails as it is.
    QStringList sql;
    QString mensagem; // the last box shown
};

// Combines the unattended fixture with one CasoDesassistido per instance.
class FalhaDesassistida : public EtapasDesassistidas, public ::testing::WithParamInterface<CasoDesassistido>
{
};

TEST_P(FalhaDesassistida, StopsWithTheScreensMessage)
{
    const CasoDesassistido &caso = GetParam();
    QString erro;
    // The setup SQL must succeed, or the failure would come from the data change and not from the
    // check under test.
    ASSERT_TRUE(sql(caso.sql, &erro)) << erro.toStdString();
    TItensEtapa2 itens;
    EXPECT_FALSE(ConfirmaEtapasDesassistido(caso.pedido, itens));
    // A refused order leaves no items for step 2.
    EXPECT_TRUE(itens.isEmpty());
    ASSERT_FALSE(respondedor().textos().isEmpty());
    // Only the last box is compared, so boxes shown before the failing check do not matter.
    EXPECT_EQ(respondedor().textos().last(), caso.mensagem);
}

// Each case name becomes the test name through the last argument. Order 2 fails without any
// change: it has freight but no freight mode, and with no screen no one can choose a mode. Each
// change to order 1 breaks exactly one field.
INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaDesassistida,
    ::testing::Values(
        CasoDesassistido{
            "PedidoInexistente",
            77,
            {},
            QStringLiteral("Ocorreu um erro na leitura dos dados: ERRO: Registro 77 não localizado no banco de dados")},
        CasoDesassistido{
            "FreteSemModalidade",
            2,
            {},
            QStringLiteral(
                "Selecione a forma de cobrança do frete (dentro do quadro \"Frete\", campo \"por conta do\").")},
        CasoDesassistido{"TelefoneCurto",
                         1,
                         {QStringLiteral("UPDATE TabCli SET telefone='1234' WHERE Controle=1")},
                         QStringLiteral("O número de telefone do destinatário deve ter no mínimo 6 dígitos.")},
        CasoDesassistido{"CidadeForaDoIBGE",
                         1,
                         {QStringLiteral("UPDATE TabCli SET cidade='Atlântida' WHERE Controle=1")},
                         QStringLiteral("Município não localizado na base dados do IBGE")},
        CasoDesassistido{"NCMCurto",
                         1,
                         {QStringLiteral("UPDATE TabEst1 SET CodIPI='9608' WHERE Controle=2")},
                         QStringLiteral("Você deve informar todos os dados dos produtos corretamente.")}),
    [](const ::testing::TestParamInfo<CasoDesassistido> &caso) { return std::string(caso.param.nome); });

} // namespace
