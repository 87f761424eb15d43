/*
 * Keeps an INI file as a list of decoded lines and searches it linearly for sections and keys,
 * comparing names without regard to case. Each lookup and edit first calls atualiza. atualiza
 * rereads the file only when its device, inode, size or modification time differ from the stored
 * mark, so outside edits are seen without reparsing an unchanged file. Writes edit the line list
 * in place, keeping comments, order and the key's spelling. salva then rewrites the whole file in
 * Windows-1252 with the line break the file already used.
 */
#include "platform/TIniFile.h"

#include "platform/Cp1252.h"
#include "platform/GravacaoArquivo.h"

#include <QFile>

#include <sys/stat.h>

namespace
{

// A line is a header when, trimmed, it starts with "[" and contains "]". The name is the trimmed
// text between them, and whatever follows "]" is ignored: " [ Geral ] x" gives "Geral".
bool ehSecao(const QString &linha, QString *nome = nullptr)
{
    const QString t = linha.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype fecha = t.indexOf(QLatin1Char(']'));
    if (fecha < 0)
        return false;
    if (nome)
        *nome = t.mid(1, fecha - 1).trimmed();
    return true;
}

// Blank lines count as comments here, so they never yield a key.
bool ehComentario(const QString &linha)
{
    const QString t = linha.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char(';'));
}

// Splits "key=value"; false when the line has no "=".
bool parChaveValor(const QString &linha, QString *chave, QString *valor)
{
    // Comment lines never give a pair even with "=", as in ";a=b". The key ends at the first "=",
    // so "a=b=c" gives key "a" and value "b=c".
    const qsizetype igual = linha.indexOf(QLatin1Char('='));
    if (igual < 0 || ehComentario(linha))
        return false;
    if (chave)
        *chave = linha.left(igual).trimmed();
    if (valor) {
        QString v = linha.mid(igual + 1).trimmed();
        // Quotes are stripped only when both ends match: 'x' gives x, while 'x" is kept as it is.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *valor = v;
    }
    return true;
}

bool igual(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TIniFile::TIniFile(const QString &arquivo) : m_arquivo(arquivo)
{
    atualiza();
}

// A missing file leaves the default mark with size -1. That never equals the mark of an existing
// file, even an empty one of size 0.
TIniFile::Marca TIniFile::marcaAtual() const
{
    Marca m;
    struct stat st {
    };
    if (::stat(QFile::encodeName(m_arquivo).constData(), &st) == 0) {
        m.dispositivo = st.st_dev;
        m.inode = st.st_ino;
        m.tamanho = st.st_size;
        m.segundos = st.st_mtim.tv_sec;
        m.nanos = st.st_mtim.tv_nsec;
    }
    return m;
}

void TIniFile::atualiza() const
{
    const Marca agora = marcaAtual();
    // Same mark: the cached lines stay, including an edit this object already saved.
    if (agora == m_marca)
        return;
    m_marca = agora;
    // Cleared before opening, so an unreadable or removed file reads as having no sections.
    m_linhas.clear();
    QFile f(m_arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    // The break style is remembered from the raw bytes so a save writes the same one; a file that
    // ends its lines with CR only is saved with LF.
    m_crlf = bytes.contains("\r\n");
    QString texto = DeCp1252(bytes);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_linhas = texto.split(QLatin1Char('\n'));
    // The break after the last line would otherwise leave an empty final entry, which salva would
    // write out as an extra blank line.
    if (!m_linhas.isEmpty() && m_linhas.last().isEmpty())
        m_linhas.removeLast();
}

bool TIniFile::salva()
{
    const QString quebra = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString texto;
    for (const QString &linha : std::as_const(m_linhas))
        texto += linha + quebra;
    if (!GravaArquivoInteiro(m_arquivo, ParaCp1252(texto), &m_erro)) {
        // Forget the unsaved change: the next read takes the file as it is on disk.
        m_marca = Marca{};
        atualiza();
        return false;
    }
    m_erro.clear();
    // Taking the mark after the write makes the next read treat the saved file as current instead
    // of parsing it again.
    m_marca = marcaAtual();
    return true;
}

qsizetype TIniFile::linhaSecao(const QString &secao) const
{
    QString nome;
    // When a section header appears twice, the first one wins; the same holds for keys in
    // linhaChave.
    for (qsizetype i = 0; i < m_linhas.size(); ++i)
        if (ehSecao(m_linhas.at(i), &nome) && igual(nome, secao))
            return i;
    return -1;
}

qsizetype TIniFile::fimSecao(qsizetype inicio) const
{
    qsizetype i = inicio + 1;
    // Stops at the next header or at the end, so the range includes the section's comments and
    // trailing blank lines.
    while (i < m_linhas.size() && !ehSecao(m_linhas.at(i)))
        ++i;
    return i;
}

qsizetype TIniFile::linhaChave(qsizetype inicioSecao, const QString &chave) const
{
    const qsizetype fim = fimSecao(inicioSecao);
    QString nome;
    for (qsizetype i = inicioSecao + 1; i < fim; ++i)
        if (parChaveValor(m_linhas.at(i), &nome, nullptr) && igual(nome, chave))
            return i;
    return -1;
}

QString TIniFile::ReadString(const QString &secao, const QString &chave, const QString &padrao) const
{
    atualiza();
    const qsizetype s = linhaSecao(secao);
    if (s < 0)
        return padrao;
    const qsizetype k = linhaChave(s, chave);
    if (k < 0)
        return padrao;
    QString valor;
    parChaveValor(m_linhas.at(k), nullptr, &valor);
    return valor;
}

int TIniFile::ReadInteger(const QString &secao, const QString &chave, int padrao) const
{
    const QString texto = ReadString(secao, chave, QString()).trimmed();
    bool ok = false;
    int valor = 0;
    // "0x1F" and "$1F" are parsed as unsigned and then cast, so "0xFFFFFFFF" gives -1. "0x" alone
    // goes to the decimal branch and fails. A missing key reads empty and gives the default.
    if (texto.size() > 2 && texto.at(0) == QLatin1Char('0') &&
        (texto.at(1) == QLatin1Char('x') || texto.at(1) == QLatin1Char('X')))
        valor = int(texto.mid(2).toUInt(&ok, 16));
    else if (texto.startsWith(QLatin1Char('$')))
        valor = int(texto.mid(1).toUInt(&ok, 16));
    else
        valor = texto.toInt(&ok, 10);
    return ok ? valor : padrao;
}

bool TIniFile::ReadBool(const QString &secao, const QString &chave, bool padrao) const
{
    // A non-number yields the default as 0 or 1, so the default survives the round trip; "2" reads
    // as true.
    return ReadInteger(secao, chave, padrao ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &secao, const QString &chave, double padrao) const
{
    QString texto = ReadString(secao, chave, QString()).trimmed();
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valor = texto.toDouble(&ok);
    return ok ? valor : padrao;
}

bool TIniFile::WriteString(const QString &secao, const QString &chave, const QString &valor)
{
    atualiza();
    // The value is written raw, with no quotes added, so blanks around it are lost on the next
    // read, which trims.
    const QString linha = chave + QLatin1Char('=') + valor;
    qsizetype s = linhaSecao(secao);
    if (s < 0) {
        // A missing section is appended at the end of the file, header first and then the key.
        m_linhas << QLatin1Char('[') + secao + QLatin1Char(']') << linha;
        return salva();
    }
    const qsizetype k = linhaChave(s, chave);
    if (k >= 0) {
        QString nomeNoArquivo;
        parChaveValor(m_linhas.at(k), &nomeNoArquivo, nullptr);
        // Keeps the key's spelling from the file: writing "PORTA" over "Porta=1" leaves "Porta="
        // plus the new value. Blanks around "=" are dropped.
        m_linhas[k] = nomeNoArquivo + QLatin1Char('=') + valor;
        return salva();
    }
    // New key: after the section's last key, before the blank lines that end it.
    qsizetype pos = fimSecao(s);
    // For the lines "[A]", "x=1", "", "[B]", fimSecao gives 3 and the blank at index 2 moves pos
    // back to 2, so the key lands before the blank.
    while (pos > s + 1 && m_linhas.at(pos - 1).trimmed().isEmpty())
        --pos;
    m_linhas.insert(pos, linha);
    return salva();
}

bool TIniFile::WriteInteger(const QString &secao, const QString &chave, int valor)
{
    return WriteString(secao, chave, QString::number(valor));
}

bool TIniFile::WriteBool(const QString &secao, const QString &chave, bool valor)
{
    return WriteString(secao, chave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &secao) const
{
    atualiza();
    return linhaSecao(secao) >= 0;
}

bool TIniFile::ValueExists(const QString &secao, const QString &chave) const
{
    atualiza();
    const qsizetype s = linhaSecao(secao);
    return s >= 0 && linhaChave(s, chave) >= 0;
}

QStringList TIniFile::ReadSection(const QString &secao) const
{
    atualiza();
    QStringList chaves;
    const qsizetype s = linhaSecao(secao);
    if (s < 0)
        return chaves;
    QString nome;
    // fimSecao is recomputed on each pass; the list does not change inside the loop.
    for (qsizetype i = s + 1; i < fimSecao(s); ++i)
        if (parChaveValor(m_linhas.at(i), &nome, nullptr))
            chaves << nome;
    return chaves;
}

QStringList TIniFile::ReadSections() const
{
    atualiza();
    QStringList secoes;
    QString nome;
    for (const QString &linha : std::as_const(m_linhas))
        if (ehSecao(linha, &nome))
            secoes << nome;
    return secoes;
}

QStringList TIniFile::ReadSectionValues(const QString &secao) const
{
    atualiza();
    QStringList pares;
    const qsizetype s = linhaSecao(secao);
    if (s < 0)
        return pares;
    QString nome, valor;
    for (qsizetype i = s + 1; i < fimSecao(s); ++i)
        if (parChaveValor(m_linhas.at(i), &nome, &valor))
            pares << nome + QLatin1Char('=') + valor;
    return pares;
}

bool TIniFile::EraseSection(const QString &secao)
{
    atualiza();
    const qsizetype s = linhaSecao(secao);
    // A missing section counts as already erased, and nothing is saved.
    if (s < 0)
        return true;
    // Removes the header and every line up to the next header, comments and blanks included.
    m_linhas.remove(s, fimSecao(s) - s);
    return salva();
}

bool TIniFile::DeleteKey(const QString &secao, const QString &chave)
{
    atualiza();
    const qsizetype s = linhaSecao(secao);
    const qsizetype k = s < 0 ? -1 : linhaChave(s, chave);
    if (k < 0)
        return true;
    // Only the first matching key in the section is removed; a repeated key stays in the file.
    m_linhas.removeAt(k);
    return salva();
}
