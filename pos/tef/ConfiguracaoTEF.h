#pragma once
// Where the card terminal lives and the values the program hands it, from the run configuration
// (section [TEF]); never from the current folder.
//   Pasta         the terminal's folder: PGWebLib.so, the acquirer file TEF.ini and TEF.log
//                 (default: the folder TEF beside the executable)
//   Servidor      the card network's server, host:port
//   Desenvolvedor the developer company's name sent with every transaction
//   SenhaTecnica  the six-digit technical password of the installation: never logged or shown

#include <QString>

#include <chrono>

namespace tef
{

inline constexpr const char *kBiblioteca = "PGWebLib.so";

struct ConfiguracaoTEF {
    QString pasta; // ends with "/"
    QString servidor;
    QString desenvolvedor;
    QString senhaTecnica;

    QString biblioteca() const { return pasta + QLatin1String(kBiblioteca); }
    QString arquivoAdquirente() const { return pasta + QStringLiteral("TEF.ini"); }
    QString arquivoLog() const { return pasta + QStringLiteral("TEF.log"); }
};

ConfiguracaoTEF LeConfiguracaoTEF();

// Waits the terminal's dialogue makes (the pause after a transaction, PIN-pad polls). Tests shrink
// them with DefineEscalaEsperas (1 = the real waits; 0 = none).
void DefineEscalaEsperas(double escala);
void Espera(std::chrono::milliseconds tempo);

} // namespace tef
