// The ways in: the main menu's buttons 3 and 4 with the note search seam (the chosen key set by the
// test), and the built ravendo-operacoes as a script runs it (scripted responder, exit status 0 only on
// success), two of them at once on the same note included.

#include "ApoioOperacoesNota.h"

#include "app/uInicial.h"
#include "app/uLogin.h"
#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "operations/uCancelaNFe.h"
#include "operations/uCartaCorrecao.h"
#include "operations/uOperacoesMenu.h"
#include "platform/Mensagens.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace opertest;

namespace
{

QString texto(const QVariant &v)
{
    // Trims the CampoTexto reading so that padded column values compare equal to plain strings.
    return CampoTexto(v).trimmed();
}

class MenuOperacoes : public OperacoesE2E
{
protected:
    void SetUp() override
    {
        OperacoesE2E::SetUp();
        if (HasFatalFailure())
            return;
        // The search action below returns this note's Controle, so the note must be issued first.
        nota = emiteNota(1);
        TAcoesMenu acoes;
        // Installs the operation actions into the menu. The note search is then replaced to return
        // the issued note, and the service check to report success, so the buttons act without the
        // real search.
        InstalaOperacoesNota(acoes);
        acoes.PesquisaNota = [this] { return nota.controle; };
        acoes.VerificaServico = [] { return true; };
        DefineAcoesMenu(acoes);
        // Logs in a level-2 user so that AtualizaBotoes enables the buttons. The assert confirms
        // this before any test clicks.
        UsuarioLogado.Logado = true;
        UsuarioLogado.Nivel = 2;
        form = std::make_unique<TfrmInicial>();
        form->AtualizaBotoes();
        ASSERT_TRUE(form->btCancelarNFe()->isEnabled());
    }
    void TearDown() override
    {
        // The form goes first, then the menu actions and the login are cleared, before the base
        // tear-down stops the program.
        form.reset();
        DefineAcoesMenu({});
        LimpaUsuarioLogado();
        OperacoesE2E::TearDown();
    }

    // Runs `acao` on the modal screen the click opens (none: nullptr) and closes it unless it closed.
    template <class Tela> void naTela(QPushButton *botao, const std::function<void(Tela *)> &acao)
    {
        // Clicking a button that opens a modal screen blocks inside the screen's own event loop.
        // The zero-delay timer fires inside that loop, so acao sees the screen as the active modal
        // widget. If the click opens nothing, the timer fires in processEvents afterwards and acao
        // gets nullptr. visto proves the timer ran either way.
        bool visto = false;
        QTimer::singleShot(0, [&] {
            Tela *tela = qobject_cast<Tela *>(QApplication::activeModalWidget());
            visto = true;
            acao(tela);
            // reject ends the modal loop so that click() can return. A screen that acao already
            // closed is left alone.
            if (tela && tela->isVisible())
                tela->reject();
        });
        botao->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(visto);
    }

    NotaEmitida nota;
    std::unique_ptr<TfrmInicial> form;
};

TEST_F(MenuOperacoes, Button3OpensTheCancellationOfTheChosenNoteAndRefusesItOnceCancelled)
{
    // Inside the screen, the global must already hold the searched note. A successful cancellation
    // closes the screen by itself.
    naTela<TfrmCancelaNota>(form->btCancelarNFe(), [&](TfrmCancelaNota *tela) {
        ASSERT_NE(tela, nullptr);
        EXPECT_EQ(ControleNotaEscolhida, nota.controle);
        EXPECT_EQ(tela->lbResumo(3)->text(), QStringLiteral("Chave de acesso: ") + nota.chave);
        tela->mmJustificativa()->setPlainText(QStringLiteral("Mercadoria devolvida pelo cliente"));
        QTest::mouseClick(tela->btCancelarNFe(), Qt::LeftButton);
        EXPECT_FALSE(tela->isVisible());
    });
    EXPECT_EQ(linhas(QStringLiteral("SELECT * FROM TabNotaCan")).size(), 1);
    // Clears the success box so that the second click's boxes stand alone.
    respostas().limpa();

    // Chosen again: the menu says when it was cancelled and opens nothing.
    naTela<TfrmCancelaNota>(form->btCancelarNFe(), [](TfrmCancelaNota *tela) { EXPECT_EQ(tela, nullptr); });
    // The menu refuses the cancelled note itself and shows one box, so the timer found no modal
    // screen.
    const QStringList c = caixasELimpa();
    ASSERT_EQ(c.size(), 1);
    EXPECT_TRUE(c[0].startsWith(QStringLiteral("Mensagem | Esta NF-e já foi cancelada em "))) << c[0].toStdString();
}

TEST_F(MenuOperacoes, Button4ShowsTheNoticeThenTheLetterScreenOfTheChosenNote)
{
    naTela<TfrmCartaCorrecao>(form->btEnviarCCe(), [&](TfrmCartaCorrecao *tela) {
        ASSERT_NE(tela, nullptr);
        EXPECT_EQ(tela->seSequencia()->value(), 1);
        tela->mmCorrecao()->setPlainText(QStringLiteral("Placa do veiculo: ABC1D23"));
        QTest::mouseClick(tela->btEnviar(), Qt::LeftButton);
        EXPECT_FALSE(tela->isVisible());
    });
    const QStringList c = caixasELimpa();
    // The notice box is recorded before the letter screen opens, so two boxes follow: the notice
    // and then the success.
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0], QStringLiteral("ATENÇÃO! | ") + AvisoCartaCorrecao());
    EXPECT_TRUE(c[1].startsWith(QStringLiteral("SUCESSO | ")));
    EXPECT_EQ(linhas(QStringLiteral("SELECT * FROM TabNotaCCe")).size(), 1);
}

// One run of the built command.
struct Execucao {
    // Stays -1 when the command crashed or did not finish in time.
    int codigo = -1;
    QStringList textos; // the boxes shown, from the scripted responder's output
    QString erro;
};

class ComandoOperacoes : public OperacoesE2E
{
protected:
    // Issues order 1 in this process, then ends this process's run so that the command may start.
    void SetUp() override
    {
        OperacoesE2E::SetUp();
        if (HasFatalFailure())
            return;
        nota = emiteNota(1);
        // Resetting inicio ends the program started in this process, so the command can take the
        // single-instance lock. The machine and the issued note remain.
        inicio.reset();
    }

    static QString programa() { return QStringLiteral(RAVENDO_BINARY_DIR "/bin/ravendo-operacoes"); }

    std::unique_ptr<QProcess> inicia(const QStringList &argumentos)
    {
        auto p = std::make_unique<QProcess>();
        // The command gets the machine's environment, so it runs against the same machine as this
        // process.
        p->setProcessEnvironment(maquina->ambientePrograma());
        p->start(programa(), argumentos);
        return p;
    }

    static Execucao termina(QProcess &p)
    {
        Execucao r;
        // Two minutes to finish. On time-out the process is killed and waited for, codigo stays
        // -1, and erro says the command did not end.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(5000);
            r.erro = QStringLiteral("o comando não terminou");
            return r;
        }
        // A crash gives -1 rather than whatever exit code Qt reports.
        r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.erro = QString::fromUtf8(p.readAllStandardError());
        // Each standard-output line that parses as a JSON object is one box from the scripted
        // responder, and its texto field is kept. Other lines are ignored.
        for (const QByteArray &linha : p.readAllStandardOutput().split('\n')) {
            const QJsonDocument doc = QJsonDocument::fromJson(linha);
            if (doc.isObject())
                r.textos << doc.object().value(QStringLiteral("texto")).toString();
        }
        return r;
    }

    Execucao executa(const QStringList &argumentos) { return termina(*inicia(argumentos)); }

    NotaEmitida nota;
};

TEST_F(ComandoOperacoes, CancelRefusesAShortJustificationThenCancelsAndRecords)
{
    Execucao r = executa({QStringLiteral("cancelar"), nota.chave, QStringLiteral("--justificativa"),
                          QStringLiteral("Erro de digita"), QStringLiteral("--usuario"), QStringLiteral("1")});
    // A refused justification exits with 1, and nothing reaches the simulator.
    EXPECT_EQ(r.codigo, 1) << r.erro.toStdString();
    EXPECT_TRUE(r.textos.contains(
        QStringLiteral("A justificativa deve ter no mínimo 15 caracteres e no máximo 255 caracteres.")));
    EXPECT_EQ(eventosNoSimulador(nota.chave), 0);

    r = executa({QStringLiteral("cancelar"), nota.chave, QStringLiteral("--justificativa"),
                 QStringLiteral("Cliente desistiu da compra"), QStringLiteral("--usuario"), QStringLiteral("1")});
    EXPECT_EQ(r.codigo, 0) << r.erro.toStdString() << r.textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        r.textos.contains(QStringLiteral("A NF-e ") + nota.chave + QStringLiteral(" foi cancelada com sucesso.")));
    const QList<QSqlRecord> can = linhas(QStringLiteral("SELECT * FROM TabNotaCan"));
    ASSERT_EQ(can.size(), 1);
    EXPECT_EQ(CampoInteiro(can[0].value(QStringLiteral("LkNotaEm"))), nota.controle);
    EXPECT_EQ(CampoInteiro(can[0].value(QStringLiteral("NFeStatus"))), 101);
    EXPECT_TRUE(CampoLogico(venda(1).value(QStringLiteral("Cancelada"))));
    // The event PDF the run log names, in the workstation's PDF folder.
    const QString marca = QStringLiteral("Gerando arquivo PDF ");
    // Takes the text after the last "Gerando arquivo PDF " in the log, up to the end of that line,
    // as the path of the PDF.
    const QString pdf = log().section(marca, -1).section(QLatin1Char('\n'), 0, 0).trimmed();
    EXPECT_TRUE(pdf.endsWith(QStringLiteral("/110111") + nota.chave + QStringLiteral("01-procEventoNFe.pdf")))
        << pdf.toStdString();
    EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    EXPECT_TRUE(CodigosDeBarras(pdf).contains(QStringLiteral("CODE-128:") + nota.chave));

    // Again: the note is already cancelled.
    r = executa({QStringLiteral("cancelar"), nota.chave, QStringLiteral("--justificativa"),
                 QStringLiteral("Cliente desistiu da compra"), QStringLiteral("--usuario"), QStringLiteral("1")});
    // A third run exits 1, and its last box says the note was already cancelled.
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.textos.last().startsWith(QStringLiteral("Esta NF-e já foi cancelada em ")));
}

TEST_F(ComandoOperacoes, LettersTakeTheNextSequenceAndVoidingKeepsItsLimits)
{
    // Two letters in two runs. Each run reads TabNotaCCe and takes the next sequence, 1 and then
    // 2.
    for (int seq = 1; seq <= 2; ++seq) {
        const Execucao r = executa({QStringLiteral("cce"), nota.chave, QStringLiteral("--correcao"),
                                    QStringLiteral("Peso bruto correto: %1 kg").arg(seq * 10),
                                    QStringLiteral("--usuario"), QStringLiteral("1")});
        EXPECT_EQ(r.codigo, 0) << r.erro.toStdString() << r.textos.join(QLatin1Char('\n')).toStdString();
    }
    const QList<QSqlRecord> cce = linhas(QStringLiteral("SELECT * FROM TabNotaCCe ORDER BY Controle"));
    ASSERT_EQ(cce.size(), 2);
    EXPECT_EQ(CampoInteiro(cce[1].value(QStringLiteral("NumSeqEvento"))), 2);
    EXPECT_EQ(texto(cce[1].value(QStringLiteral("Correcao"))), QStringLiteral("Peso bruto correto: 20 kg"));

    const auto inutiliza = [&](const QString &primeiro, const QString &ultimo, const QString &usuario) {
        return executa({QStringLiteral("inutilizar"), QStringLiteral("--serie"), QStringLiteral("1"),
                        QStringLiteral("--inicio"), primeiro, QStringLiteral("--fim"), ultimo,
                        QStringLiteral("--justificativa"), QStringLiteral("Numeracao pulada por falha no sistema"),
                        QStringLiteral("--usuario"), usuario});
    };
    // 1 to 1000 covers 1000 numbers, one more than the 999 allowed, so the run is refused with
    // code 1.
    Execucao r = inutiliza(QStringLiteral("1"), QStringLiteral("1000"), QStringLiteral("1"));
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.textos.contains(QStringLiteral("Não é possível cancelar mais que 999 numerações de uma só vez.")));
    r = inutiliza(QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("2")); // level 1
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.textos.contains(QStringLiteral("Você não pode acessar esta opção do sistema.")));
    // The same range by user 1 is accepted, and it is stored as one TabNotaIN row from 20 to 22.
    r = inutiliza(QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("1"));
    EXPECT_EQ(r.codigo, 0) << r.erro.toStdString() << r.textos.join(QLatin1Char('\n')).toStdString();
    const QList<QSqlRecord> in = linhas(QStringLiteral("SELECT * FROM TabNotaIN"));
    ASSERT_EQ(in.size(), 1);
    EXPECT_EQ(CampoInteiro(in[0].value(QStringLiteral("NumIni"))), 20);
    EXPECT_EQ(CampoInteiro(in[0].value(QStringLiteral("NumFim"))), 22);

    // Missing required arguments or an unknown command give exit code 2, which is apart from the 1
    // of a refused operation.
    EXPECT_EQ(executa({QStringLiteral("inutilizar"), QStringLiteral("--serie"), QStringLiteral("1")}).codigo, 2);
    EXPECT_EQ(executa({QStringLiteral("apagar"), QStringLiteral("--usuario"), QStringLiteral("1")}).codigo, 2);
}

TEST_F(ComandoOperacoes, TwoCancellationsOfOneNoteAtOnceCancelItOnce)
{
    const QStringList args = {QStringLiteral("cancelar"),        nota.chave,
                              QStringLiteral("--justificativa"), QStringLiteral("Cliente desistiu da compra"),
                              QStringLiteral("--usuario"),       QStringLiteral("1")};
    // Both processes start before either is waited for, so they run at the same time on one note.
    auto a = inicia(args);
    auto b = inicia(args);
    const Execucao ra = termina(*a);
    const Execucao rb = termina(*b);
    // Exactly one run succeeds. A sum of 1 also proves the other exited 1, not -1 from a crash or
    // time-out, and only one row and one event exist.
    EXPECT_EQ(int(ra.codigo == 0) + int(rb.codigo == 0), 1)
        << ra.textos.join(QLatin1Char('\n')).toStdString() << "\n---\n"
        << rb.textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ra.codigo + rb.codigo, 1);
    EXPECT_EQ(linhas(QStringLiteral("SELECT * FROM TabNotaCan")).size(), 1);
    EXPECT_EQ(eventosNoSimulador(nota.chave), 1);
}

} // namespace
