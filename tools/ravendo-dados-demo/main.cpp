// ravendo-dados-demo PASTA [--regime simples|normal]: makes a demo data folder of the host suite.
#include "DadosDemo.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    demo::OpcoesDemo opcoes;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--regime") && i + 1 < args.size()) {
            const QString r = args.at(++i).toLower();
            if (r == QLatin1String("simples"))
                opcoes.regime = demo::Regime::SimplesNacional;
            else if (r == QLatin1String("normal"))
                opcoes.regime = demo::Regime::Normal;
            else {
                err << "regime desconhecido: " << r << " (use simples ou normal)\n";
                return 2;
            }
        } else if (opcoes.pasta.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            opcoes.pasta = a;
        } else {
            opcoes.pasta.clear();
            break;
        }
    }
    if (opcoes.pasta.isEmpty()) {
        err << "uso: ravendo-dados-demo PASTA [--regime simples|normal]\n";
        return 2;
    }
    QString erro;
    if (!demo::CriaDadosDemo(opcoes, &erro)) {
        err << "ravendo-dados-demo: " << erro << '\n';
        return 1;
    }
    const QString pasta = QDir(opcoes.pasta).absolutePath();
    out << "Pasta de dados de demonstração criada em " << pasta << '\n'
        << "  export RAVENDO_REGISTRY=" << pasta << "/registry.ini\n"
        << "  export RAVENDO_HOME=" << pasta << "/home\n"
        << "Usuário ADMIN, senha 123456.\n";
    return 0;
}
