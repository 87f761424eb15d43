#pragma once
// The temporary files of one e-mail or archive job, in the run's temporary folder: each file is
// registered before it is written and every registered file is deleted at the end, on success and on
// failure alike (the destructor deletes what Apaga was not called for).

#include <QString>
#include <QStringList>

class TemporariosEmail
{
public:
    TemporariosEmail() = default;
    ~TemporariosEmail();
    TemporariosEmail(const TemporariosEmail &) = delete;
    TemporariosEmail &operator=(const TemporariosEmail &) = delete;

    // The run's temporary folder (created when missing), with a trailing "/".
    static QString Pasta();
    // Registers a file (or a folder, deleted with its content) and returns its name.
    QString Registra(const QString &caminho);
    // Deletes everything registered. False, with the files left behind and why in *erro, when
    // something could not be deleted.
    bool Apaga(QString *erro = nullptr);

private:
    QStringList m_caminhos;
};
