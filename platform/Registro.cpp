/*
 * Reads and writes registry-style values kept in INI files. Each hive maps to one file, a key is
 * an INI section and a value is an entry in it. Every call opens the file again, and an absent
 * value comes back as nullopt.
 */
#include "platform/Registro.h"

#include "platform/TIniFile.h"

#include <QDir>
#include <QFileInfo>

QString ArquivoRegistro(Hive hive)
{
    if (hive == Hive::LocalMachine) {
        const QString env = qEnvironmentVariable("RAVENDO_REGISTRY");
        // The machine hive uses RAVENDO_REGISTRY or a system-wide file; the user hive below
        // follows RAVENDO_REGISTRY_HKCU, then XDG_CONFIG_HOME.
        return env.isEmpty() ? QStringLiteral("/etc/quintara/registry.ini") : env;
    }
    const QString env = qEnvironmentVariable("RAVENDO_REGISTRY_HKCU");
    if (!env.isEmpty())
        return env;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/quintara/registry.ini");
}

bool ChaveRegistroExiste(Hive hive, const QString &chave)
{
    return TIniFile(ArquivoRegistro(hive)).SectionExists(chave);
}

std::optional<QString> LeValorRegistro(Hive hive, const QString &chave, const QString &valor)
{
    const TIniFile ini(ArquivoRegistro(hive));
    // Existence is checked first, so an entry that is present but empty gives "" instead of
    // nullopt.
    if (!ini.ValueExists(chave, valor))
        return std::nullopt;
    return ini.ReadString(chave, valor, QString());
}

std::optional<int> LeInteiroRegistro(Hive hive, const QString &chave, const QString &valor)
{
    const std::optional<QString> texto = LeValorRegistro(hive, chave, valor);
    if (!texto)
        return std::nullopt;
    bool ok = false;
    // Surrounding spaces are ignored; text that is not an integer, e.g. "12a", gives nullopt just
    // as a missing value does.
    const int numero = texto->trimmed().toInt(&ok);
    return ok ? std::optional<int>(numero) : std::nullopt;
}

bool GravaValorRegistro(Hive hive, const QString &chave, const QString &valor, const QString &texto, QString *erro)
{
    const QString arquivo = ArquivoRegistro(hive);
    // The folder is created first because the user file's folder may not exist yet.
    if (!QDir().mkpath(QFileInfo(arquivo).absolutePath())) {
        if (erro)
            *erro = QStringLiteral("Não foi possível criar a pasta de \"%1\"").arg(arquivo);
        return false;
    }
    TIniFile ini(arquivo);
    if (ini.WriteString(chave, valor, texto))
        return true;
    if (erro)
        *erro = ini.ErroGravacao();
    return false;
}
