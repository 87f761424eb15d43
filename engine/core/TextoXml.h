#pragma once
// The text rules of the engine's XML files: the UTF-8 declaration, the signed test, the cut of the NFe
// element out of a document, and the decoding of an answer that came as escaped text.

#include <QString>

// The declaration every XML file of the engine starts with.
inline QString CUTF8DeclaracaoXML()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// True when, among the first 50 characters compared without case, "encoding" occurs and "utf-8"
// occurs after it.
bool XmlEhUTF8(const QString &xml);
// A text that declares UTF-8 unchanged; any other text with the UTF-8 declaration in front (an existing
// declaration of another encoding is left where it is).
QString ConverteXMLtoUTF8(const QString &xml);
// A text that declares UTF-8 without its declaration; other texts unchanged.
QString ConverteXMLtoNativeString(const QString &xml);
// The XML declaration (from "<?" to the next "?>") when the text starts with one, else empty.
QString ObtemDeclaracaoXML(const QString &xml);
QString RemoverDeclaracaoXML(const QString &xml);
// True when the text holds "<signature", compared without case.
bool XmlEstaAssinado(const QString &xml);
// First position from `de` on of an ASCII mark ("</NFe>"), or -1, as QStringView::indexOf gives it.
// Made for marks searched over a whole note: eight positions are looked at in one step.
qsizetype PosicaoMarca(QStringView texto, QLatin1String marca, qsizetype de = 0);

// The NFe element of a document with the declaration (when present) in front: the text from
// "<NFe xmlns" up to and including the first "</NFe>", or, when there is no "<NFe xmlns", the content
// of the first NFe element wrapped in "<NFe>" and "</NFe>". Empty when there is no NFe element.
QString ExtrairNFe(const QString &xml);

// Content of the first element of this name (any prefix, name compared without case); empty when absent.
QString ExtrairConteudoElemento(const QString &xml, const QString &nome, bool *achou = nullptr);
// The whole first element of this name, tags included (any prefix, name compared without case).
QString ExtrairElemento(const QString &xml, const QString &nome, int ocorrencia = 1);

// Decodes the five XML entities, numeric character references and the named Portuguese accent
// entities (&aacute; ... &Ccedil;).
QString DecodificarEntidades(const QString &texto);
// Only the named accent entities, which are not XML and would stop a parser.
QString DecodificarEntidadesAcentos(const QString &texto);
