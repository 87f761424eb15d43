#pragma once
// The NF-e reader: fills a document model from the XML text of a stored NF-e or of a processed NF-e
// (nfeProc), the inverse of the writer, so that a written and re-read document writes the same XML
// again. It takes what it finds and never validates.
//
// The text is parsed with libxml2 without network access and without loading or expanding DTDs or
// entities; a text with a DOCTYPE is refused. Elements are found by their local name, so the text may
// carry the NF-e namespace or not.

#include <QString>

class TNFe;

class TNFeR
{
public:
    explicit TNFeR(TNFe *nfe) : NFe(nfe) {}

    // The XML text to read (well-formed, entities as written in the file).
    QString Arquivo;
    // The document filled by LerXml (not owned). It should be a new document: lists are appended to,
    // and the item list is cleared before the items are read.
    TNFe *NFe;

    // Reads Arquivo into NFe. Returns false, leaving the document as it was, when the text has no
    // infNFe, its Id holds no digits or its version is not a number. Throws EMotorNFeException when
    // the text is empty, is not well-formed XML or declares a DOCTYPE.
    bool LerXml();
};
