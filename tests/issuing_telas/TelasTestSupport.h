#pragma once
// A demo data folder per test (ravendo-dados-demo, Simples Nacional or normal regime), the program's
// start-up run in this process on it, a scripted message responder and scripted input boxes, and the
// issue's seams reset on both ends. Helpers to act on modal dialogs from a timer.

#include "app/uInicializacao.h"
#include "app/uTipos.h"
#include "issuing/uEspelhoNota.h"
#include "issuing/uEtapasEmissao.h"
#include "issuing/uPergunta.h"
#include "issuing/uTiposEmissao.h"
#include "platform/InstanciaUnica.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "tests/app/InicializacaoTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <ostream>

// Readable texts in the test failures.
inline void PrintTo(const QString &texto, std::ostream *os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace telastest
{

enum class Regime { SimplesNacional, Normal };

// Answers input boxes from a queue (an empty optional is Cancel); records the questions.
class PerguntasRoteirizadas
{
public:
    PerguntasRoteirizadas()
    {
        DefinePerguntaTexto([this](const QString &titulo, const QString &pergunta, QString &valor) {
            perguntas << titulo + QStringLiteral(" | ") + pergunta + QStringLiteral(" | ") + valor;
            if (respostas.empty())
                return false;
            const std::optional<QString> r = respostas.front();
            respostas.pop_front();
            if (!r)
                return false;
            valor = *r;
            return true;
        });
    }
    ~PerguntasRoteirizadas() { DefinePerguntaTexto({}); }
    std::deque<std::optional<QString>> respostas;
    QStringList perguntas;
};

// The fixture: demo folder, in-process start-up, issue seams reset.
class AmbienteTelas : public ::testing::Test
{
protected:
    void Prepara(Regime regime = Regime::SimplesNacional)
    {
        ASSERT_TRUE(m_raiz.isValid());
        QByteArray saida;
        QStringList args = {dados(), QStringLiteral("--regime"),
                            regime == Regime::Normal ? QStringLiteral("normal") : QStringLiteral("simples")};
        ASSERT_EQ(testsupport::runProgram(QStringLiteral(RAVENDO_BINARY_DIR "/bin/ravendo-dados-demo"), args, &saida),
                  0)
            << saida.toStdString();
        QDir().mkpath(m_raiz.path() + QStringLiteral("/tmp"));
        m_env.define("RAVENDO_REGISTRY", dados() + QStringLiteral("/registry.ini"));
        m_env.define("RAVENDO_HOME", dados() + QStringLiteral("/home"));
        m_env.define("RAVENDO_PROGDATA", m_raiz.path() + QStringLiteral("/progdata"));
        m_env.define("TMPDIR", m_raiz.path() + QStringLiteral("/tmp"));
        ReiniciaSeams();
        m_inicio = std::make_unique<iniciotest::InicioNoProcesso>();
        m_inicio->inicia();
        ASSERT_FALSE(ExecucaoInterrompida()) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
        respondedor().limpa();
        DefineEncerramentoPrograma([this] { ++encerramentos; });
        DefineConfirmacaoHomologacao([] { return true; });
    }

    void TearDown() override
    {
        m_inicio.reset();
        ReiniciaSeams();
    }

    static void ReiniciaSeams()
    {
        LimpaDados(QStringLiteral("4.0.0"));
        EmissaoAtual.DadosEtapa1 = TDadosEtapa1();
        LimpaDadosEtapa2();
        DefineEmissorNFe({});
        DefineConfirmacaoHomologacao({});
        DefineEncerramentoPrograma({});
        TfrmEspelhoNota::DefineAberturaEtapa2({});
        DefinePerguntaTexto({});
        DefineRelogio({});
    }

    RespondedorRoteirizado &respondedor() { return m_inicio->respondedor(); }
    QString dados() const { return m_raiz.path() + QStringLiteral("/dados"); }
    QString textoLog() const
    {
        return QString::fromUtf8(testsupport::readFile(dados() + QStringLiteral("/home/Ravendo.log")));
    }
    bool sql(const QStringList &comandos, QString *erro = nullptr) const
    {
        return iniciotest::AmbienteDemo::sqlEm(dados() + QStringLiteral("/orvo.db"), comandos, erro);
    }
    // The boxes of one kind (0 warning, 1 error, 2 information, 3 question), in order.
    QStringList mensagens(int tipo)
    {
        QStringList r;
        for (const auto &m : respondedor().registros())
            if (m.tipo == tipo)
                r << m.texto;
        return r;
    }

    int encerramentos = 0;

private:
    QTemporaryDir m_raiz;
    iniciotest::VariaveisAmbiente m_env;
    std::unique_ptr<iniciotest::InicioNoProcesso> m_inicio;
};

// Runs `acao` on the active modal dialog as soon as one other than `exceto` is open (polled from a
// timer, at most ~5 s); the action runs once.
inline void QuandoModal(std::function<void(QWidget *)> acao, QWidget *exceto = nullptr)
{
    auto *timer = new QTimer;
    auto tentativas = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, tentativas, acao = std::move(acao), exceto] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != exceto && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> janela(modal);
            acao(modal);
            // A dialog the action failed to close would hang the test: close it after a while, so the
            // test fails on its checks instead.
            QTimer::singleShot(4000, [janela] {
                if (janela && janela->isVisible()) {
                    ADD_FAILURE() << "a janela " << janela->objectName().toStdString() << " não foi fechada";
                    if (auto *d = qobject_cast<QDialog *>(janela.data()))
                        d->reject();
                }
            });
        } else if (++*tentativas > 250) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Saves the window's picture for the docs folder.
inline bool SalvaImagem(QWidget *janela, const QString &nome)
{
    QDir().mkpath(QStringLiteral(RAVENDO_SOURCE_DIR "/docs"));
    return janela->grab().save(QStringLiteral(RAVENDO_SOURCE_DIR "/docs/") + nome);
}

} // namespace telastest
