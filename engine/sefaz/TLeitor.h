#pragma once
// The reader that every SEFAZ answer object owns (`Leitor`). The answer text is parsed once with
// libxml2 (no network, no DTD, no entity expansion; a DOCTYPE is refused) and read in the engine's
// usual way: groups are extracted by level and occurrence, and fields are the first element of that
// name inside the current group. Names are compared without case and without namespace prefix.
//
// The text may be a fragment: XML declarations are dropped and the text is read as the content of a
// neutral outer element, so several top-level elements (or none) are fine. Bare ampersands, and the
// named accent entities that a decoded answer may still carry, are repaired before a second attempt.
// A text that is not XML after that (truncated, malformed) reads as empty: every group is absent and
// every field empty or zero.

#include "platform/Currency.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

class TLeitor
{
public:
    TLeitor();
    ~TLeitor();
    // A copy holds the same text and is parsed again on first use (groups are not copied).
    TLeitor(const TLeitor &o);
    TLeitor &operator=(const TLeitor &o);

    // The text to read. Parsed again whenever it changes.
    QString Arquivo;

    // True when Arquivo is XML (after the repairs above); Erro() then is empty.
    bool Interpretado();
    const QString &Erro() const { return m_erro; }

    // Extracts the n-th (1-based) element named tag, in document order, inside the group of level
    // nivel - 1 (level 0 is the whole text; the group itself counts). When found it becomes the group
    // of level nivel and the current group, and its XML text is returned; otherwise the result is
    // empty, the current group is left as it was and the levels below are cleared.
    QString rExtrai(int nivel, const QString &tag, int item = 1);
    // True when the group of level nivel was found by the last rExtrai of that level.
    bool TemNivel(int nivel) const;
    // Makes the group of a level the current one again (level 0: the whole text).
    void SelecionarNivel(int nivel);

    // True when the whole text contains an element of that name.
    bool Contem(const QString &tag);

    // Fields of the current group: the first element of that name (the group itself included).
    // Text: trimmed, entities decoded; empty when absent.
    QString rCampoStr(const QString &tag);
    // Integer: 0 when absent, empty or not a whole number.
    int rCampoInt(const QString &tag);
    // Decimal with "." (or ","): 0 when absent or not a number.
    double rCampoDe(const QString &tag);
    Currency rCampoCurrency(const QString &tag);
    // Date-time as the model keeps it (days since 1899-12-30): "yyyy-mm-ddThh:nn:ss" with any
    // time-zone suffix ignored (the time as written), "yyyy-mm-dd", or "dd/mm/yyyy hh:nn:ss"; 0 when
    // absent, empty or unreadable.
    double rCampoDatHor(const QString &tag);
    // The offset "±hh:mm" written after a "yyyy-mm-ddThh:nn:ss" field ("Z" as "+00:00"); empty when
    // the field has none.
    QString rCampoFuso(const QString &tag);
    // Every element of that name in the current group, in order.
    QStringList rCampos(const QString &tag);
    // Attribute of the first element named tag in the current group; with an empty tag, of the first
    // element (the group itself first) that carries the attribute.
    QString rAtributo(const QString &atributo, const QString &tag = {});

    // Reads a date-time text by the rules of rCampoDatHor.
    static double LerDataHora(const QString &texto);
    static QString LerFusoDataHora(const QString &texto);

private:
    bool preparar();
    _xmlNode *grupo();

    struct DocFree {
        void operator()(_xmlDoc *d) const;
    };
    std::unique_ptr<_xmlDoc, DocFree> m_doc;
    QString m_interpretado; // the text m_doc was made from
    bool m_temTexto = false;
    QString m_erro;
    std::vector<_xmlNode *> m_niveis; // [0] = the neutral outer element
    _xmlNode *m_grupo = nullptr;
};
