#pragma once
// INI files as the host suite and the program keep them: Windows-1252 on disk, sections and keys
// without regard to case, raw values (blanks around them trimmed, one pair of enclosing quotes
// removed), integers with defaults on bad text, booleans read as integers (0 = false) and written
// "1"/"0". Every write saves the whole file at once (temporary file and rename); a change made by
// someone else on disk is seen by the next read.

#include <QString>
#include <QStringList>

#include <cstdint>

class TIniFile
{
public:
    explicit TIniFile(const QString &arquivo);

    const QString &FileName() const { return m_arquivo; }

    QString ReadString(const QString &secao, const QString &chave, const QString &padrao) const;
    // "0x1F" is read as hexadecimal; text that is not a whole number gives the default.
    int ReadInteger(const QString &secao, const QString &chave, int padrao) const;
    bool ReadBool(const QString &secao, const QString &chave, bool padrao) const;
    // Decimal comma or point; text that is not a number gives the default.
    double ReadFloat(const QString &secao, const QString &chave, double padrao) const;

    // Each write saves the file; false (with ErroGravacao()) when it could not be saved.
    bool WriteString(const QString &secao, const QString &chave, const QString &valor);
    bool WriteInteger(const QString &secao, const QString &chave, int valor);
    bool WriteBool(const QString &secao, const QString &chave, bool valor);

    bool SectionExists(const QString &secao) const;
    bool ValueExists(const QString &secao, const QString &chave) const;
    // Key names of a section, in file order.
    QStringList ReadSection(const QString &secao) const;
    QStringList ReadSections() const;
    // "key=value" lines of a section.
    QStringList ReadSectionValues(const QString &secao) const;
    bool EraseSection(const QString &secao);
    bool DeleteKey(const QString &secao, const QString &chave);

    QString ErroGravacao() const { return m_erro; }

private:
    struct Marca {
        std::uint64_t dispositivo = 0, inode = 0;
        std::int64_t tamanho = -1, segundos = 0, nanos = 0;
        bool operator==(const Marca &) const = default;
    };

    void atualiza() const;
    Marca marcaAtual() const;
    bool salva();
    // Index of the section header line, -1 when missing.
    qsizetype linhaSecao(const QString &secao) const;
    // One past the last line that belongs to the section starting at `inicio`.
    qsizetype fimSecao(qsizetype inicio) const;
    qsizetype linhaChave(qsizetype inicioSecao, const QString &chave) const;

    QString m_arquivo;
    QString m_erro;
    mutable QStringList m_linhas;
    mutable Marca m_marca;
    mutable bool m_crlf = false;
};
