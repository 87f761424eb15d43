#pragma once
// The machine's run configuration: values the program needs that belong to the installation and not
// to the code (time servers, connectivity host, download pages, service addresses and accounts). An
// INI file, $RAVENDO_CONF or /etc/quintara/ravendo.conf, meant to be readable by the program's group
// only; a missing file or key gives the default.

#include <QString>

class TIniFile;

QString ArquivoConfiguracaoExecucao();
// The file, read on demand (changes on disk are seen by the next read).
const TIniFile &ConfiguracaoExecucao();
// One value, or the default when the file or the key is missing or empty.
QString ValorConfiguracao(const QString &secao, const QString &chave, const QString &padrao);
