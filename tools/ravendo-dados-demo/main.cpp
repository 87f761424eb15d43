// ravendo-dados-demo PASTA [--regime simples|normal] [--postgres HOST:PORTA/BANCO --usuario U]: makes a
// demo data folder of the host suite; with --postgres the host tables go to that (existing, empty)
// PostgreSQL database and the host INI points at it (password from RAVENDO_DB_PASSWORD, else ~/.pgpass).
#include "DadosDemo.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Drops the program name so that only options and the folder remain.
    const QStringList args = app.arguments().mid(1);
    demo::OpcoesDemo opcoes;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option given without a following value fails this test and falls through to the last
        // branch, which ends in the usage message.
        if (a == QLatin1String("--regime") && i + 1 < args.size()) {
            // Case-insensitive: "Normal" and "NORMAL" are both accepted.
            const QString r = args.at(++i).toLower();
            if (r == QLatin1String("simples"))
                opcoes.regime = demo::Regime::SimplesNacional;
            else if (r == QLatin1String("normal"))
                opcoes.regime = demo::Regime::Normal;
            else {
                err << "regime desconhecido: " << r << " (use simples ou normal)\n";
                return 2;
            }
        } else if (a == QLatin1String("--postgres") && i + 1 < args.size()) {
            // HOST:PORTA/BANCO
            const QString v = args.at(++i);
            // Example: "db:5433/demo" gives server "db:5433", database "demo", host "db" and port
            // "5433". Without a '/', the database is empty and the value is rejected.
            const QString servidor = v.section(QLatin1Char('/'), 0, 0);
            opcoes.pgBanco = v.section(QLatin1Char('/'), 1);
            opcoes.pgHost = servidor.section(QLatin1Char(':'), 0, 0);
            // Takes everything after the first ':', so "h:1:2" gives "1:2", which fails toInt. An
            // absent port keeps the default 5432.
            const QString porta = servidor.section(QLatin1Char(':'), 1);
            bool ok = true;
            if (!porta.isEmpty())
                opcoes.pgPorta = porta.toInt(&ok);
            if (opcoes.pgHost.isEmpty() || opcoes.pgBanco.isEmpty() || !ok) {
                err << "--postgres inválido: " << v << " (use HOST:PORTA/BANCO)\n";
                return 2;
            }
        } else if (a == QLatin1String("--usuario") && i + 1 < args.size()) {
            opcoes.pgUsuario = args.at(++i);
        } else if (opcoes.pasta.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            opcoes.pasta = a;
        } else {
            // Clearing the folder makes any unknown option or extra argument end in the usage
            // message with status 2.
            opcoes.pasta.clear();
            break;
        }
    }
    if (opcoes.pasta.isEmpty()) {
        err << "uso: ravendo-dados-demo PASTA [--regime simples|normal] [--postgres HOST:PORTA/BANCO --usuario U]\n";
        return 2;
    }
    QString erro;
    // Status 1 separates a failed creation from a command-line error, which returns 2.
    if (!demo::CriaDadosDemo(opcoes, &erro)) {
        err << "ravendo-dados-demo: " << erro << '\n';
        return 1;
    }
    // Made absolute so that the printed export lines hold from any working directory.
    const QString pasta = QDir(opcoes.pasta).absolutePath();
    out << "Pasta de dados de demonstração criada em " << pasta << '\n'
        << "  export RAVENDO_REGISTRY=" << pasta << "/registry.ini\n"
        << "  export RAVENDO_HOME=" << pasta << "/home\n"
        << "Usuário ADMIN, senha 123456.\n";
    return 0;
}
