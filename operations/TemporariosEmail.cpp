/*
 * Keeps a list of temporary files and folders created for e-mail, provides the folder to put them
 * in, and deletes everything registered when Apaga is called or the object is destroyed.
 */
#include "operations/TemporariosEmail.h"

#include "app/uTipos.h"
#include "platform/Pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TemporariosEmail::~TemporariosEmail()
{
    Apaga();
}

QString TemporariosEmail::Pasta()
{
    // Uses the session's folder when one is set; otherwise a folder under the system temporary
    // folder named after the executable. The folder is created if missing.
    QString pasta = Sessao.PastaTMP;
    if (pasta.isEmpty())
        pasta =
            PastaTemporariaSistema() + QStringLiteral("Quintara/") + QLatin1String(kNomeExecutavel) + QLatin1Char('/');
    pasta = IncluiBarra(pasta);
    QDir().mkpath(pasta);
    return pasta;
}

QString TemporariosEmail::Registra(const QString &caminho)
{
    // A path registered twice is stored only once.
    if (!m_caminhos.contains(caminho))
        m_caminhos << caminho;
    return caminho;
}

bool TemporariosEmail::Apaga(QString *erro)
{
    QStringList restantes;
    for (const QString &c : std::as_const(m_caminhos)) {
        const QFileInfo info(c);
        // Real folders are removed recursively; files and links, including links to folders, are
        // removed themselves. Anything still present afterwards is reported, and the list is
        // emptied either way.
        if (info.isDir() && !info.isSymLink()) {
            QDir(c).removeRecursively();
        } else if (info.exists() || info.isSymLink()) {
            QFile f(c);
            if (!f.remove())
                restantes << c + QStringLiteral(": ") + f.errorString();
            continue;
        }
        if (QFileInfo::exists(c))
            restantes << c;
    }
    m_caminhos.clear();
    if (erro)
        *erro = restantes.join(QStringLiteral("; "));
    return restantes.isEmpty();
}
