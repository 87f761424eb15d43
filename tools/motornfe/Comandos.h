#pragma once
// The dispatch table of motornfe. A command lives in its own file and registers itself with a static
// RegistroComando, e.g.
//
//     namespace { int Executar(const Argumentos &a) { ... } }
//     static const RegistroComando registro{"certificado listar", "certificado listar", "...", Executar};
//
// A name of two words ("certificado listar") is matched against the first two arguments.
// A command returns the exit code: 0 on success, 1 after printing a Portuguese message on stderr.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

// The arguments after the command's name: positional values and "--name value" options.
class Argumentos
{
public:
    // opcoesComValor: the option names that take a value ("--saida"); marcadores: the options that stand
    // alone ("--assincrono"). Any other "--x" is refused.
    static std::optional<Argumentos> Ler(const QStringList &args, const QStringList &opcoesComValor, QString *erro,
                                         const QStringList &marcadores = {});

    const QStringList &Posicionais() const { return FPosicionais; }
    QString Opcao(const QString &nome) const { return FOpcoes.value(nome); }
    bool Tem(const QString &nome) const { return FOpcoes.contains(nome); }

private:
    QStringList FPosicionais;
    QMap<QString, QString> FOpcoes;
};

using FuncaoComando = std::function<int(const QStringList &args)>;

struct Comando {
    QString uso;
    QString descricao;
    FuncaoComando executar;
};

class RegistroComando
{
public:
    RegistroComando(const char *nome, const char *uso, const char *descricao, FuncaoComando executar);
};

// Every registered command by name.
const std::map<QString, Comando> &TabelaComandos();

// Prints "motornfe: " + text on stderr and returns 1.
int Falha(const QString &texto);
// Writes text on stdout (UTF-8).
void Escrever(const QString &texto);
