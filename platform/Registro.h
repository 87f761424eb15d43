#pragma once
// The Windows registry as INI files, one per hive. A key path is a section named exactly as the
// path ("SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Orvo"), a value is a key of it.
// HKEY_LOCAL_MACHINE: $RAVENDO_REGISTRY, else /etc/quintara/registry.ini.
// HKEY_CURRENT_USER: $RAVENDO_REGISTRY_HKCU, else ~/.config/quintara/registry.ini.

#include <QString>

#include <optional>

enum class Hive { LocalMachine, CurrentUser };

// INI file that holds the hive.
QString ArquivoRegistro(Hive hive);

bool ChaveRegistroExiste(Hive hive, const QString &chave);
// Text of a value; nothing when the key or the value is missing.
std::optional<QString> LeValorRegistro(Hive hive, const QString &chave, const QString &valor);
// Integer value; nothing when missing or not a number.
std::optional<int> LeInteiroRegistro(Hive hive, const QString &chave, const QString &valor);
// Writes a value, creating the key; false with the reason in *erro when the file cannot be saved.
bool GravaValorRegistro(Hive hive, const QString &chave, const QString &valor, const QString &texto,
                        QString *erro = nullptr);
