/*
 * Finds the program's folders from environment overrides with fallbacks, each returned with a
 * trailing slash through IncluiBarra. It also finds names in a folder without regard to case:
 * NomeNaPasta walks the name one component at a time, and LocalizaArquivo and ExisteNaPasta build
 * full paths from its result.
 */
#include "platform/Pastas.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

QString IncluiBarra(const QString &pasta)
{
    if (pasta.endsWith(QLatin1Char('/')))
        return pasta;
    return pasta + QLatin1Char('/');
}

QString PastaExecutavel()
{
    const QString home = qEnvironmentVariable("RAVENDO_HOME");
    if (!home.isEmpty())
        return IncluiBarra(QDir::cleanPath(QDir(home).absolutePath()));
    // /proc/self/exe links to the running binary; when it cannot be read, the current directory is
    // used.
    const QString alvo = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!alvo.isEmpty())
        return IncluiBarra(QFileInfo(alvo).absolutePath());
    return IncluiBarra(QDir::currentPath());
}

QString PastaTemporariaSistema()
{
    return IncluiBarra(QDir::tempPath());
}

namespace
{
bool pastaUtilizavel(const QString &pasta)
{
    // A candidate must exist (created if needed) and give this process write and search access; a
    // successful mkpath alone is not enough.
    if (!QDir().mkpath(pasta))
        return false;
    return ::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) == 0;
}
} // namespace

QString PastaDadosComuns(QString *erro)
{
    QStringList candidatas;
    const QString env = qEnvironmentVariable("RAVENDO_PROGDATA");
    // A set RAVENDO_PROGDATA is the only candidate, so when it is unusable nothing else is tried.
    if (!env.isEmpty()) {
        candidatas << env;
    } else {
        candidatas << QStringLiteral("/var/lib/quintara");
        QString dados = qEnvironmentVariable("XDG_DATA_HOME");
        if (dados.isEmpty())
            dados = QDir::homePath() + QStringLiteral("/.local/share");
        candidatas << dados + QStringLiteral("/quintara");
    }
    for (const QString &c : std::as_const(candidatas)) {
        if (pastaUtilizavel(c))
            return IncluiBarra(QDir::cleanPath(QDir(c).absolutePath()));
    }
    if (erro)
        *erro = QString::fromUtf8(kErroPastaComum);
    return QString();
}

QString NomeNaPasta(const QString &pasta, const QString &nome)
{
    // SkipEmptyParts drops leading and doubled slashes, so "a//b" becomes "a/b"; a trailing slash
    // is restored below.
    const QStringList partes = nome.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString atual = pasta;
    QStringList achadas;
    bool existe = true;
    for (const QString &parte : partes) {
        QString escolhida = parte;
        // Once a component is found in no case, the later ones are not searched and keep their
        // spelling. E.g. "relats/X" beside "Relats/x" gives "Relats/x", while with no "relats" at
        // all it gives "relats/X".
        if (existe) {
            const QDir dir(atual);
            if (!dir.exists(parte)) {
                existe = false;
                const QStringList entradas =
                    dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString &e : entradas) {
                    if (e.compare(parte, Qt::CaseInsensitive) == 0) {
                        escolhida = e;
                        existe = true;
                        break;
                    }
                }
            }
        }
        achadas << escolhida;
        atual = IncluiBarra(atual) + escolhida;
    }
    QString resultado = achadas.join(QLatin1Char('/'));
    if (nome.endsWith(QLatin1Char('/')))
        resultado += QLatin1Char('/');
    return resultado;
}

QString LocalizaArquivo(const QString &pasta, const QString &nome)
{
    return IncluiBarra(pasta) + NomeNaPasta(pasta, nome);
}

bool ExisteNaPasta(const QString &pasta, const QString &nome)
{
    return QFileInfo::exists(LocalizaArquivo(pasta, nome));
}
