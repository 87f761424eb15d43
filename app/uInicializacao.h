#pragma once
// Start-up and environment: the start-up routine that fills the session record, finds the host's
// data folder, opens the INI files and the database session, creates the working folders, writes the
// schema files and loads the settings; and the folder helpers of the program's life cycle.

#include <QString>
#include <QStringList>

// Runs the start-up routine for the command-line parameters (without the program name). Any fatal
// condition shows its message and sets the stop flag (ExecucaoInterrompida()).
void Inicializa(const QStringList &parametros);

// The box that tells the operator a line of the run log could not be saved (`erro`: the system's
// text). Inicializa installs it as the run log's save-failure hook.
void AvisaFalhaGravacaoLog(const QString &erro);

// The host data folder from the host suite's uninstall key and its ROTAS.INI; no trailing "/"; empty
// when the host suite is not installed.
QString LocalizaPastaDados();

// Writes the schema files that are missing from Sessao.PastaSchemas ("NFe01".."NFe28"); existing
// files are never touched.
void VerificaSchemas();

// Writes the embedded file `recurso` to folder + file, creating the folder first. Failures are shown
// and logged; false when no file was written.
bool ExportaRecurso(const QString &recurso, const QString &arquivo, const QString &pasta);

// Deletes the files directly inside the folder and then the folder. Refuses "/" and the top-level
// system folders, deleting nothing. True when the folder is gone.
bool ApagaPasta(const QString &pasta);

// Deletes the old database engine's lock files from the temporary folder.
void LimpaArquivosBloqueio();

// End of the run: closes the database session and removes this run's temporary folder.
void FinalizaAplicacao();
