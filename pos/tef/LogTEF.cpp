/*
 * TLogTEF appends timestamped lines to one file under a mutex. It counts the existing file's lines
 * once, then keeps the count in memory. When the count reaches the limit, roda renames the file
 * with a time stamp and writes a fresh banner before the next line is appended.
 */
#include "pos/tef/LogTEF.h"

#include "platform/Conversoes.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TLogTEF::TLogTEF(const QString &arquivo) : m_arquivo(arquivo) {}

QString TLogTEF::NomeRotacao(const QString &arquivo, const QDateTime &instante)
{
    const QFileInfo info(arquivo);
    // A file without a suffix gets no dot. completeBaseName keeps inner dots, so "a.b.log" gives
    // "a.b" + stamp + ".log".
    const QString sufixo = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           FormatDateTime(QStringLiteral("ddmmyyyyhhnnss"), instante) + sufixo;
}

void TLogTEF::roda()
{
    const QDateTime agora = Agora();
    const QString guardado = NomeRotacao(m_arquivo, agora);
    // An existing file of that name is never replaced: the rotation waits for the next line.
    if (!QFile::rename(m_arquivo, guardado)) {
        RegistraLog(QStringLiteral("Não foi possível guardar o log %1 como %2.").arg(m_arquivo, guardado));
        // The count stays at or above the limit, so the next line tries the rotation again; the
        // current line is still appended to the old file.
        return;
    }
    const QString barra(49, QLatin1Char('='));
    const QString texto = barra + QStringLiteral("\n   ***LOG REINICIADO EM ") +
                          FormatDateTime(QStringLiteral("dd/mm/yyyy-hh:nn:ss"), agora) + QStringLiteral("***\n") +
                          barra + QLatin1Char('\n');
    GravaArquivoInteiro(m_arquivo, texto.toUtf8());
    // The banner takes three lines, so the count restarts at 3.
    m_linhas = 3;
}

void TLogTEF::Registra(const QString &texto)
{
    QMutexLocker trava(&m_mutex);
    // The folder is created on every call, so a folder removed while running is recreated.
    QDir().mkpath(QFileInfo(m_arquivo).absolutePath());
    if (m_linhas < 0)
        m_linhas = QFile::exists(m_arquivo) ? runlog::ContaLinhas(m_arquivo) : 0;
    if (m_linhas >= kLimiteLinhas)
        roda();
    const QString linha =
        FormatDateTime(QStringLiteral("[dd/mm/yyyy hh:nn:ss] - "), Agora()) + texto + QLatin1Char('\n');
    QFile arquivo(m_arquivo);
    // If the file cannot be opened, the line is lost and the count is left unchanged.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    arquivo.write(linha.toUtf8());
    arquivo.flush();
    ++m_linhas;
}
