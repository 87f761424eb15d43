#pragma once
// Where the program keeps its files. Every folder returned here ends with "/".

#include <QString>

// Name the program has on the host suite's side: it names the INI files, the temporary and
// program-data sub-folders and the host INI section.
inline constexpr const char *kNomeExecutavel = "Ravendo.exe";
// Base name of the files kept beside the executable (run log "Ravendo.log").
inline constexpr const char *kBaseExecutavel = "Ravendo";
// Text of the failure to get the common application-data folder.
inline constexpr const char *kErroPastaComum = "Erro ao solicitar a pasta.";

// Folder of the running executable; $RAVENDO_HOME overrides it.
QString PastaExecutavel();
// The system's temporary folder ($TMPDIR, else /tmp).
QString PastaTemporariaSistema();
// The common application-data folder, created when missing: $RAVENDO_PROGDATA, else
// /var/lib/quintara, else (not writable) $XDG_DATA_HOME/quintara. Empty on failure, with
// "Erro ao solicitar a pasta." in *erro.
QString PastaDadosComuns(QString *erro = nullptr);

// Name under which a file of this name exists in the folder, found without regard to case (an exact
// match wins); the name as given when there is none. The name may hold sub-folders ("Relats/rav").
QString NomeNaPasta(const QString &pasta, const QString &nome);
// Full path of a file in a folder, found without regard to case (see NomeNaPasta).
QString LocalizaArquivo(const QString &pasta, const QString &nome);
// True when a file or folder of this name exists in the folder, in any case.
bool ExisteNaPasta(const QString &pasta, const QString &nome);
// Adds the trailing "/" when missing.
QString IncluiBarra(const QString &pasta);
