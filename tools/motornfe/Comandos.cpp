/*
 * Holds the command table, which each command's static RegistroComando fills when the program
 * starts, and the parser that turns a command's arguments into positional values and options. It
 * also has the two output helpers: Falha prints to stderr and returns exit code 1, and Escrever
 * writes to stdout.
 */
#include "Comandos.h"

#include <cstdio>

namespace
{

// The table is a function-local static, so it is built on first use. This means a RegistroComando
// in any other file can register itself safely, whatever order the files' static objects are
// initialised in.
std::map<QString, Comando> &tabela()
{
    static std::map<QString, Comando> t;
    return t;
}

} // namespace

RegistroComando::RegistroComando(const char *nome, const char *uso, const char *descricao, FuncaoComando executar)
{
    // Registering the same name twice keeps only the later command, because the map entry is
    // overwritten.
    tabela()[QString::fromUtf8(nome)] =
        Comando{QString::fromUtf8(uso), QString::fromUtf8(descricao), std::move(executar)};
}

const std::map<QString, Comando> &TabelaComandos()
{
    return tabela();
}

std::optional<Argumentos> Argumentos::Ler(const QStringList &args, const QStringList &opcoesComValor, QString *erro,
                                          const QStringList &marcadores)
{
    Argumentos a;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Any argument that does not start with "--" is positional, including "-x" and a lone "-".
        if (!arg.startsWith(QStringLiteral("--"))) {
            a.FPosicionais.append(arg);
            continue;
        }
        if (opcoesComValor.contains(arg)) {
            if (i + 1 >= args.size()) {
                *erro = QStringLiteral("A opção %1 exige um valor").arg(arg);
                return std::nullopt;
            }
            // The next argument is taken as the value even when it starts with "--". If an option
            // is repeated, QMap::insert keeps only the last value.
            a.FOpcoes.insert(arg, args.at(++i));
        } else if (marcadores.contains(arg)) {
            // A marker is stored with an empty value, so Tem returns true for it while Opcao
            // returns "".
            a.FOpcoes.insert(arg, QString());
        } else {
            *erro = QStringLiteral("Opção desconhecida: %1").arg(arg);
            return std::nullopt;
        }
    }
    return a;
}

int Falha(const QString &texto)
{
    // The text is converted to UTF-8 for the byte stream. Commands also call Falha for warnings
    // and ignore the returned 1.
    std::fprintf(stderr, "motornfe: %s\n", texto.toUtf8().constData());
    return 1;
}

void Escrever(const QString &texto)
{
    const QByteArray b = texto.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    // Flushing at once keeps stdout lines in order with the messages Falha writes to stderr.
    std::fflush(stdout);
}
