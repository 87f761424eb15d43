/*
 * Writes zip or 7z archives with libarchive from a list of entries whose bytes come either from
 * memory or from a file on disk, and turns the files of a folder into such entries.
 * CompactaArquivos keeps a UTF-8 character locale on the calling thread for its whole run, sets
 * the format and compression options, then writes a header and the data of each entry in list
 * order. Any failing step goes through one exit that frees the writer and deletes the partial
 * destination file. ArquivosDaPasta returns entries in sorted path order, named by their path
 * under the folder plus an optional prefix.
 */
#include "operations/Compactacao.h"

#include "platform/Relogio.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <memory>

namespace
{

// The 7z writer turns entry names into UTF-16 through the C library's multibyte conversion: under the
// "C" locale every non-ASCII name would be stored empty. The calling thread uses a UTF-8 locale for
// the length of one archive (the process locale is left alone).
class LocaleUtf8NaThread
{
public:
    // Only LC_CTYPE is replaced, on a copy of the global locale, so the other categories keep the
    // process settings; if "C.UTF-8" cannot be created, m_locale stays null and the thread keeps
    // its current locale.
    LocaleUtf8NaThread()
    {
        m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", duplocale(LC_GLOBAL_LOCALE));
        if (m_locale != locale_t(nullptr))
            m_anterior = uselocale(m_locale);
    }
    // The previous thread locale is put back before the installed one is freed, because a locale
    // still in use by uselocale must not be freed.
    ~LocaleUtf8NaThread()
    {
        if (m_locale != locale_t(nullptr)) {
            uselocale(m_anterior);
            freelocale(m_locale);
        }
    }
    // A copy would restore and free the same locale twice.
    LocaleUtf8NaThread(const LocaleUtf8NaThread &) = delete;
    LocaleUtf8NaThread &operator=(const LocaleUtf8NaThread &) = delete;

private:
    locale_t m_locale = locale_t(nullptr);
    locale_t m_anterior = locale_t(nullptr);
};

// Joins the step text with libarchive's last message when there is one, for example "Opções de
// compactação recusadas: " followed by that message; with no message the step text stands alone.
QString erroArchive(archive *a, const QString &passo)
{
    const char *texto = archive_error_string(a);
    return passo + (texto ? QStringLiteral(": ") + QString::fromUtf8(texto) : QString());
}

} // namespace

// Always true, since libarchive is built into this program.
bool BibliotecaCompactacaoDisponivel()
{
    return true;
}

bool CompactaArquivos(FormatoCompactacao formato, const QString &destino, const QList<EntradaCompactacao> &entradas,
                      QString *erro)
{
    // Declared before the writer, so at scope exit the writer is freed first and the UTF-8 locale
    // stays active through the closing of the archive.
    LocaleUtf8NaThread locale;
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
    QString falha;
    // Each failure path returns through here. release() hands the pointer over, so the unique_ptr
    // does not free the writer a second time. The partial destination file is then removed.
    const auto falhou = [&](const QString &texto) {
        if (erro)
            *erro = texto;
        archive_write_free(a.release());
        QFile::remove(destino);
        return false;
    };
    if (!a)
        return falhou(QStringLiteral("Não foi possível criar o arquivo compactado."));

    const bool zip = formato == FormatoCompactacao::Zip;
    // Zip and SeteZip are the only two formats, so anything that is not Zip gets the 7z writer.
    if ((zip ? archive_write_set_format_zip(a.get()) : archive_write_set_format_7zip(a.get())) != ARCHIVE_OK)
        return falhou(erroArchive(a.get(), QStringLiteral("Formato de compactação indisponível")));
    const char *opcoes =
        zip ? "zip:compression=deflate,zip:compression-level=5" : "7zip:compression=lzma1,7zip:compression-level=5";
    if (archive_write_set_options(a.get(), opcoes) != ARCHIVE_OK)
        return falhou(erroArchive(a.get(), QStringLiteral("Opções de compactação recusadas")));
    QFile::remove(destino);
    if (archive_write_open_filename(a.get(), QFile::encodeName(destino).constData()) != ARCHIVE_OK)
        return falhou(erroArchive(a.get(), QStringLiteral("Não foi possível criar o arquivo ") + destino));

    for (const EntradaCompactacao &e : entradas) {
        QByteArray dados;
        // Bytes supplied in memory are stamped with the current time. Files read from disk keep
        // their own modification time.
        QDateTime modificado = Agora();
        if (e.dados) {
            dados = *e.dados;
        } else {
            QFile f(e.arquivo);
            if (!f.open(QIODevice::ReadOnly))
                return falhou(QStringLiteral("Não foi possível ler o arquivo ") + e.arquivo + QStringLiteral(": ") +
                              f.errorString());
            dados = f.readAll();
            modificado = QFileInfo(f).lastModified();
        }
        // Each entry is a regular file with permissions 0644. Its size is set to the exact byte
        // count before the header is written.
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entrada(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(entrada.get(), e.nome.toUtf8().constData());
        archive_entry_set_filetype(entrada.get(), AE_IFREG);
        archive_entry_set_perm(entrada.get(), 0644);
        archive_entry_set_size(entrada.get(), la_int64_t(dados.size()));
        archive_entry_set_mtime(entrada.get(), time_t(modificado.toSecsSinceEpoch()), 0);
        if (archive_write_header(a.get(), entrada.get()) != ARCHIVE_OK)
            return falhou(erroArchive(a.get(), QStringLiteral("Erro ao incluir ") + e.nome));
        // An empty entry writes only its header. archive_write_data returns the number of bytes it
        // took, so a short write also counts as a failure.
        if (!dados.isEmpty() && archive_write_data(a.get(), dados.constData(), size_t(dados.size())) != dados.size())
            return falhou(erroArchive(a.get(), QStringLiteral("Erro ao gravar ") + e.nome));
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return falhou(erroArchive(a.get(), QStringLiteral("Erro ao concluir o arquivo ") + destino));
    return true;
}

// An empty or missing folder gives an empty list. Hidden files are included and links are skipped.
// Example: with pasta "/x" and prefixo "LOG/", the file /x/a/b.log becomes the entry named
// "LOG/a/b.log", read from "/x/a/b.log", with no bytes in memory.
QList<EntradaCompactacao> ArquivosDaPasta(const QString &pasta, const QStringList &mascaras, bool recursivo,
                                          const QString &prefixo)
{
    QList<EntradaCompactacao> r;
    const QDir base(pasta);
    if (pasta.isEmpty() || !base.exists())
        return r;
    QDirIterator it(base.absolutePath(), mascaras, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    recursivo ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QStringList achados;
    while (it.hasNext())
        achados << it.next();
    // The iterator's order depends on the file system. Sorting the absolute paths gives the same
    // entry order on every run.
    achados.sort();
    for (const QString &arquivo : std::as_const(achados))
        r.append({prefixo + base.relativeFilePath(arquivo), arquivo, std::nullopt});
    return r;
}
