// RavendoCfg400 PASTA: in the host settings table TabConfig2 of the data folder, sets "NFe.Versao"
// to "4" and "NFe.IncluirFreteBaseCalc" to "1" in every row of those keys. Nothing is shown; a
// failure leaves the one-line file "RavendoCfg400.Erros.log" (in the folder, or in the current
// folder when no folder was given). The exit code is 0 in every case, as installers expect.

#include "hostdb/SessaoBD.h"
#include "hostdb/TabelasNFe.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/Relogio.h"

#include <QCoreApplication>
#include <QDir>

namespace
{

const QString kArquivoErros = QStringLiteral("RavendoCfg400.Erros.log");

void gravaErro(const QString &pasta, const QString &texto)
{
    const QString linha = DateTimeToStr(Agora()) + QStringLiteral(" - ") + texto + QStringLiteral("\r\n");
    GravaArquivoInteiro(QDir(pasta).filePath(kArquivoErros), linha.toUtf8());
}

// Silences the message boxes of the shared code: the updater has no window.
class SemJanelas : public RespondedorMensagens
{
public:
    int responde(const PedidoMensagem &pedido) override { return BotaoPadrao(pedido.estilo); }
};

void atualiza(const QString &pasta)
{
    QString erro;
    if (!AbreConexaoBD(ConfigBDDaPasta(pasta), &erro))
        throw EDatabaseError(erro);
    // Each key is written on its own, as the host suite's table walk posts row by row: a failure
    // on the second key leaves the first one changed.
    GravaValorConfig2(QStringLiteral("NFe.Versao"), QStringLiteral("4"));
    GravaValorConfig2(QStringLiteral("NFe.IncluirFreteBaseCalc"), QStringLiteral("1"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SemJanelas semJanelas;
    DefineRespondedor(&semJanelas);

    const QStringList args = app.arguments();
    const QString pasta = args.size() > 1 ? args.at(1).trimmed() : QString();
    if (pasta.isEmpty()) {
        gravaErro(QDir::currentPath(), QStringLiteral("Não foi informada a pasta onde está o banco de dados."));
        return 0;
    }
    const QString pastaComBarra = IncluiBarra(pasta);
    try {
        // The table must be there; an UPDATE of a missing key changes nothing and is no error.
        atualiza(pastaComBarra);
    } catch (const Excecao &e) {
        gravaErro(pastaComBarra, QStringLiteral("Ocorreu um erro do tipo ") + e.className() + QStringLiteral(" - ") +
                                     e.mensagem().simplified());
    }
    FechaSessaoBD();
    DefineRespondedor(nullptr);
    return 0;
}
