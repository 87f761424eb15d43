#pragma once
// The run log: one text file beside the executable ("Ravendo.log"), one line per event, each line
// the local date and time, " - " and the text. A file of more than 500000 lines is emptied when
// the log opens; otherwise an empty line separates the runs. Each run starts with the header
// "=== Inicializando aplicação ===", which is saved together with the first logged line.
//
// The file content is what rewriting the whole list at every line would give; the lines are
// appended and flushed one by one, so a long log costs no more per line than a short one.

#include <QString>
#include <QStringList>

#include <functional>

// Shows a logged text on the progress window (the application installs its window here).
class StatusLog
{
public:
    virtual ~StatusLog() = default;
    // Label text set, time bar hidden, window shown in front, pending events processed, and the
    // hourglass cursor set.
    virtual void exibeStatus(const QString &texto) = 0;
};

// Installs the progress window hook (not owned); nullptr removes it.
void DefineStatusLog(StatusLog *status);

// Told of every line that could not be saved, with the system's error text, right after the failed
// save (the line stays pending for the next one). The application installs the box that tells the
// operator; an empty function removes it.
void DefineFalhaGravacaoLog(std::function<void(const QString &erro)> falha);

namespace runlog
{

inline constexpr qsizetype kLimiteLinhas = 500000;
inline const QString kCabecalho = QStringLiteral("=== Inicializando aplicação ===");

// Opens the log at this file (default: the executable's folder + "Ravendo.log"), applying the size
// bound and queuing the run header. Logging without opening first opens the default file.
void Abre(const QString &arquivo = QString());
// Forgets the open log (the next line opens it again, as a new run). For tests.
void Fecha();
// Full name of the log file ("" before it is opened).
QString Arquivo();
// Default log file: executable folder + "Ravendo.log".
QString ArquivoPadrao();
// Lines not yet saved (a failed save keeps them for the next line).
QStringList Pendentes();
// Number of lines of a text file, as a line list reads it (CR, LF or CR LF end a line).
qsizetype ContaLinhas(const QString &arquivo);

} // namespace runlog

// Appends one line to the run log. With exibeStatus the text is also shown on the progress window.
void RegistraLog(const QString &texto, bool exibeStatus = false);
// Same as RegistraLog; the engine's event handlers call it.
void ProgressoLog(const QString &texto, bool exibeStatus = false);
