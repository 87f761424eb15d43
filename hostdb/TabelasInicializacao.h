#pragma once
// Host-database checks and copies the program's start-up needs: which tables the host database has
// (before the session starts), the seed databases the installer leaves in the program-data folder
// (small SQLite files holding one table, e.g. TabIBGE.db) and the IBGE city lookup.

#include "hostdb/SessaoBD.h"

#include <QString>
#include <QStringList>

#include <optional>

// Names of the host database's tables, read over a connection opened for this check only (nothing is
// logged or shown, and the session's connection is closed again afterwards). Nothing when the
// database cannot be opened, with the reason in *erro.
std::optional<QStringList> TabelasBancoHost(const ConfigBD &config, QString *erro = nullptr);

// True when the session's database has the table (any case) and it holds at least one row. A
// table created empty by the host's schema counts as missing, like a table file that is not there.
bool TabelaComDados(const QString &tabela);

// Copies the rows of `tabela` (the given columns) from the seed database file into the session's
// database, replacing the rows there; the table is created from the host schema when missing. All
// or nothing: one transaction. False with the reason in *erro.
bool CopiaTabelaSemente(const QString &arquivoSemente, const QString &tabela, const QStringList &colunas,
                        QString *erro = nullptr);

// IBGE codes of the rows of TabIBGE for the municipality (upper case, without accents) and the state
// name (without accents; compared without regard to case, since host tables keep it in either).
// Nothing on a database failure, with its text in *erro. Fits ConsultaCodigoCidade (platform/Funcoes.h).
std::optional<QStringList> CodigosCidadeIBGE(const QString &municipio, const QString &unidadeFe, QString *erro);
