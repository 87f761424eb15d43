#pragma once
// Where the program keeps its files. Every folder returned here ends with "/".

#include <QString>

// Name the program has on the host suite's side: it names the INI files, the temporary and
// program-data sub-folders and the host INI section.
inline constexpr const char *kNomeExecutavel = "Ravendo.exe";
// Base name of the files kept beside the executable (run log "Ravendo.log").
inline constexpr const char *kBaseExecutavel = "Ravendo";

// Folder of the running executable; $RAVENDO_HOME overrides it.
QString PastaExecutavel();
