#pragma once
// The XML files menu of the main form ("&7 - Arquivos XML"): the batch e-mail to the clients, the
// folder of the issued XML files, and a month of production XML files zipped and e-mailed to the
// emitter's accountant (with a copy to the user's documents folder when the e-mail fails).

#include <QDate>
#include <QString>

#include <optional>

// The items of the choice dialog, in order.
enum ItemArquivosXML { ixEnviarClientes = 0, ixAbrirPasta = 1, ixEnviarContador = 2 };

// The menu: the choice dialog and the chosen item.
void MenuArquivosXML();

// Item 1: the data folder's "NFe/" + the emitter's CNPJ digits, opened with the desktop's application.
QString PastaArquivosXML();
void AbrePastaArquivosXML();

// Item 2, the accountant's archive.
void EnviaXMLContador();

// "MM/AAAA" as typed: the month is characters 1-2 and the year characters 4 to the end; the first
// day of that month, or none when either is not a number or the date does not exist ("2/2024",
// "13/2024").
std::optional<QDate> LeMesAno(const QString &texto);

// The folder of the user's documents that receives the archive when the e-mail fails.
QString PastaCopiaArquivosXML();
