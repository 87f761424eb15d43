// motornfe: the NF-e engine from the command line. The first one or two arguments name the command
// (see Comandos.h); "motornfe ajuda" lists them.
#include "AvisosQt.h"
#include "Comandos.h"

#include "platform/Excecao.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <memory>

namespace
{

int Ajuda()
{
    QString texto = QStringLiteral("Uso: motornfe COMANDO [ARGUMENTOS]\n\nComandos:\n");
    for (const auto &[nome, comando] : TabelaComandos())
        texto += QStringLiteral("  motornfe %1\n      %2\n").arg(comando.uso, comando.descricao);
    Escrever(texto);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    InstalarFiltroAvisosQt();
    // The commands that draw (danfe, evento, inutilizacao) need fonts, hence a GUI application; without
    // a display it runs on the offscreen platform. Every other command keeps a plain core application.
    const bool grafico = argc > 1 && (std::strcmp(argv[1], "danfe") == 0 || std::strcmp(argv[1], "evento") == 0 ||
                                      std::strcmp(argv[1], "inutilizacao") == 0);
    if (grafico && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> aplicacao =
        grafico ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *aplicacao;
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QStringLiteral("ajuda") || args.first() == QStringLiteral("--ajuda") ||
        args.first() == QStringLiteral("--help"))
        return Ajuda();

    const auto &tabela = TabelaComandos();
    auto it = tabela.end();
    int palavras = 0;
    if (args.size() >= 2)
        it = tabela.find(args.at(0) + QLatin1Char(' ') + args.at(1)), palavras = 2;
    if (it == tabela.end())
        it = tabela.find(args.at(0)), palavras = 1;
    if (it == tabela.end())
        return Falha(
            QStringLiteral("Comando desconhecido: %1 (veja \"motornfe ajuda\")").arg(args.join(QLatin1Char(' '))));

    try {
        return it->second.executar(args.mid(palavras));
    } catch (const Excecao &e) {
        return Falha(e.mensagem());
    } catch (const std::exception &e) {
        return Falha(QString::fromUtf8(e.what()));
    }
}
