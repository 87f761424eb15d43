/*
 * Helpers the operation tests share on top of the end-to-end machine. Set-up points the runtime
 * folder at a temporary directory owned by the fixture before the base starts the program, and
 * tear-down restores the clock and the chosen note before the base stops it. emiteNota issues an
 * order through the simulator, finds the order's TabNotaEM row by key and status 0, and clears the
 * queued answers so each test starts with none. The simulator counts read a snapshot of its state,
 * and the free functions run pdftoppm and zbarimg to read bar codes and save widget grabs under
 * the build folder.
 */
#include "ApoioOperacoesNota.h"

#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "platform/Relogio.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

namespace opertest
{

void OperacoesE2E::SetUp()
{
    // The variable must be in place before the base SetUp starts the program, so that the
    // single-instance lock is created in this fixture's own folder and not in a folder other runs
    // share.
    m_env.define("XDG_RUNTIME_DIR", m_runtime.path());
    EmissaoE2E::SetUp();
}

void OperacoesE2E::TearDown()
{
    // An empty function gives the real clock back and -1 resets the chosen note, so an
    // adiantaRelogio call or a screen opened in one test does not carry into the next.
    DefineRelogio({});
    ControleNotaEscolhida = -1;
    EmissaoE2E::TearDown();
}

NotaEmitida OperacoesE2E::emiteNota(int pedido)
{
    NotaEmitida n;
    n.pedido = pedido;
    const TResultadoEmissao r = emite(pedido);
    EXPECT_EQ(r.status, 100) << textos().join(QLatin1Char('\n')).toStdString();
    n.chave = r.chave;
    n.controle =
        maquina
            ->valor(QStringLiteral("SELECT Controle FROM TabNotaEM WHERE NFE_CHAVE='%1' AND NFeStatus=0").arg(r.chave))
            .toInt();
    EXPECT_GT(n.controle, 0);
    respostas().limpa();
    return n;
}

QStringList OperacoesE2E::caixasELimpa()
{
    const QStringList r = caixas();
    respostas().limpa();
    return r;
}

int OperacoesE2E::eventosNoSimulador(const QString &chave) const
{
    const auto estado = maquina->sim().Estado();
    const auto it = estado.notas.find(chave);
    return it == estado.notas.end() ? 0 : int(it->second.eventos.size());
}

int OperacoesE2E::inutilizacoesNoSimulador() const
{
    return int(maquina->sim().Estado().inutilizacoes.size());
}

void OperacoesE2E::adiantaRelogio(qint64 segundos)
{
    // The function is called on every clock read, so the offset holds as real time runs on:
    // adiantaRelogio(3600) gives now plus one hour at each call.
    DefineRelogio([segundos] { return QDateTime::currentDateTime().addSecs(segundos); });
}

QStringList CodigosDeBarras(const QString &pdf)
{
    QTemporaryDir dir;
    const QString prefixo = dir.filePath(QStringLiteral("pagina"));
    // Only page 1 is rendered, at 300 dpi. A failed render gives an empty list, which the callers'
    // contains checks then report.
    if (testsupport::runProgram(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                 pdf, prefixo}) != 0)
        return {};
    const QStringList imagens = QDir(dir.path()).entryList({QStringLiteral("pagina*.png")});
    if (imagens.isEmpty())
        return {};
    QByteArray saida;
    testsupport::runProgram(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(imagens.first())}, &saida);
    return QString::fromUtf8(saida).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

::testing::AssertionResult SalvaImagem(QWidget &janela, const QString &nome)
{
    QDir().mkpath(QStringLiteral(RAVENDO_BINARY_DIR "/docs"));
    const QImage imagem = janela.grab().toImage();
    const QString arquivo = QStringLiteral(RAVENDO_BINARY_DIR "/docs/") + nome + QStringLiteral(".png");
    if (imagem.isNull() || !imagem.save(arquivo))
        return ::testing::AssertionFailure() << "a imagem " << arquivo.toStdString() << " não foi gravada";
    return ::testing::AssertionSuccess();
}

} // namespace opertest
