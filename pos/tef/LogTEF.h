#pragma once
// The card terminal's own log, TEF.log in the terminal's folder: one line per event,
// "[DD/MM/YYYY HH:MM:SS] - " + the text. A file that already holds 100000 lines or more is kept under
// a name carrying the current date and time (TEF13122026210500.log) and started again with a
// three-line banner before the next line is written. Safe to use from the worker and the window.

#include <QDateTime>
#include <QMutex>
#include <QString>

class TLogTEF
{
public:
    static constexpr qsizetype kLimiteLinhas = 100000;

    explicit TLogTEF(const QString &arquivo);

    void Registra(const QString &texto);
    const QString &Arquivo() const { return m_arquivo; }
    // Name the file is kept under when it is rotated at this instant.
    static QString NomeRotacao(const QString &arquivo, const QDateTime &instante);

private:
    void roda();

    QString m_arquivo;
    QMutex m_mutex;
    qsizetype m_linhas = -1; // lines in the file; counted at the first line written
};
