#pragma once
// A complete demo data folder of the host suite: the host database (orvo.db) with settings, users,
// customers, products, completed sales and the IBGE cities they use; the host INI with the emitter's
// registration; a registry file that points at the folder; and the program's two INI files.

#include <QString>

namespace demo
{

enum class Regime { SimplesNacional, Normal };

struct OpcoesDemo {
    QString pasta; // data folder (also the host install folder)
    Regime regime = Regime::SimplesNacional;
    // A PostgreSQL database (existing, empty) to hold the host tables instead of orvo.db; the host
    // INI's [BancoDeDados] is written to match. Empty host: SQLite.
    QString pgHost{};
    int pgPorta = 5432;
    QString pgBanco{};
    QString pgUsuario{};
};

// Builds the folder; refuses one that already holds a host database (or a PostgreSQL database that
// already holds the host tables). False with the reason in erro.
bool CriaDadosDemo(const OpcoesDemo &opcoes, QString *erro);

// Emitter registration written to the host INI.
QString CNPJEmitente();
QString IEEmitente();

} // namespace demo
