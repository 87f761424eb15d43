// The hourglass along the issuing road, with the program's progress window taking the run log's texts as
// it does in the program: after the service check (also one that had to be retried), after step 1 is
// shown, after its checks open step 2, after step 2 is shown and after the emission driver, no cursor
// is left set.
#include "VerificaServicoApoio.h"

#include "app/ufrmStatus.h"
#include "issuing/uEspelhoNota.h"
#include "issuing/uEtapasEmissao.h"
#include "issuing/uListaProdutos.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"

#include <QGuiApplication>

using namespace servicotest;

namespace
{

class CursorDasEtapas : public MaquinaIniciada
{
protected:
    void SetUp() override
    {
        MaquinaIniciada::SetUp();
        DefineStatusLog(&status);
    }
    void TearDown() override
    {
        DefineStatusLog(nullptr);
        TfrmEspelhoNota::DefineAberturaEtapa2({});
        DefineEmissorNFe({});
        DefineConfirmacaoHomologacao({});
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        MaquinaIniciada::TearDown();
    }

    // The cursor override in place at a point of the road ("" when none).
    static std::string cursor()
    {
        const QCursor *c = QGuiApplication::overrideCursor();
        return c ? "cursor " + std::to_string(int(c->shape())) : std::string();
    }

    TfrmStatus status;
};

TEST_F(CursorDasEtapas, NoHourglassIsLeftAfterAnyStepOfTheRoad)
{
    // The first status call is answered with HTTP 503: the user retries (without contingency).
    sefazsim::TFalhasSim falha;
    falha.http = 503;
    maquina->sim().DefinirFalhas(falha, 1);
    respostas().enfileira(IDNO);  // no contingency (SVC)
    respostas().enfileira(IDYES); // try again
    ASSERT_TRUE(VerificaServico()) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(chamadas->status(), 2);
    EXPECT_FALSE(status.isVisible());
    EXPECT_EQ(cursor(), "") << "after the service check";

    QStringList passos;
    DefineConfirmacaoHomologacao([] { return true; });
    DefineEmissorNFe([&](TItensEtapa2 &itens) {
        passos << QStringLiteral("emissor com %1 itens").arg(itens.size());
        // What the driver shows on the progress window while it works.
        RegistraLog(QStringLiteral("Gerando XML da NFe..."), true);
        status.MotorNFeStatusChange(estadomotor::stNFeRecepcao);
        status.MotorNFeStatusChange(estadomotor::stIdle);
        return TFimEmissao::FechaEtapas;
    });
    TfrmEspelhoNota::DefineAberturaEtapa2([&](QWidget *) {
        passos << QStringLiteral("etapa 2") + QString::fromStdString(cursor());
        TfrmProdutosNota etapa2;
        EXPECT_EQ(etapa2.Exibe(EmissaoAtual.DadosEtapa1.ControleEst3a), TAberturaEtapa2::Aberta);
        passos << QStringLiteral("etapa 2 exibida") + QString::fromStdString(cursor());
        etapa2.btEmitirNFeClick();
        passos << QStringLiteral("emitida") + QString::fromStdString(cursor());
        return etapa2.result();
    });

    TfrmEspelhoNota etapa1;
    ASSERT_TRUE(etapa1.Exibe(1)) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cursor(), "") << "after step 1 is shown";
    etapa1.btContinuarClick();
    EXPECT_EQ(passos, (QStringList{QStringLiteral("etapa 2"), QStringLiteral("etapa 2 exibida"),
                                   QStringLiteral("emissor com 2 itens"), QStringLiteral("emitida")}))
        << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(etapa1.result(), etapa2Concluida);
    EXPECT_EQ(cursor(), "") << "after both steps";
}

} // namespace
