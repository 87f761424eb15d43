#pragma once
// Zip and 7z archives through libarchive: the accountant's month of XML files (zip, deflate level 5)
// and the support report (7z, LZMA level 5). Entry names are UTF-8 whatever the process locale.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class FormatoCompactacao { Zip, SeteZip };

// One file of an archive: its name inside the archive ("XML/a.xml") and either the file to read or
// the bytes to store.
struct EntradaCompactacao {
    QString nome;
    QString arquivo;
    std::optional<QByteArray> dados;
};

// The archive library is part of this build; the checks for a missing library always pass.
bool BibliotecaCompactacaoDisponivel();

// Writes the archive with compression level 5 (zip: deflate; 7z: LZMA). A failure leaves no archive
// behind. False with the reason in *erro.
bool CompactaArquivos(FormatoCompactacao formato, const QString &destino, const QList<EntradaCompactacao> &entradas,
                      QString *erro);

// The files of a folder whose names match one of the masks ("*.log", any case), with their names
// inside the archive: `prefixo` + the path under the folder. With `recursivo` sub-folders count too.
// Files in sorted order; links are not followed.
QList<EntradaCompactacao> ArquivosDaPasta(const QString &pasta, const QStringList &mascaras, bool recursivo,
                                          const QString &prefixo = QString());
