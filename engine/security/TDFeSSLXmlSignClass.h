#pragma once
// Base of the XML-sign back-ends of the security facade: builds the enveloped signature, checks it and
// validates documents against a schema. Each operation fails here with a message naming the class.

#include "engine/xml/NosXml.h"

#include <QString>

class TDFeSSL;

class TDFeSSLXmlSignClass
{
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL &AOwner);
    virtual ~TDFeSSLXmlSignClass();
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass &) = delete;
    TDFeSSLXmlSignClass &operator=(const TDFeSSLXmlSignClass &) = delete;

    virtual QString className() const { return QStringLiteral("TDFeSSLXmlSignClass"); }

    virtual QString Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                            const QString &SignatureNode, const QString &SelectionNamespaces,
                            const QString &IdSignature, const QString &IdAttr);
    virtual bool Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro);
    // Assinar that also hands over the signed tree (when given and the back-end has one; else it is
    // left empty), and the validation of such a tree, for a caller that validates what it just signed.
    // The text is taken by value: a caller that moves it in lets the back-end drop it once parsed.
    virtual QString AssinarArvore(QString ConteudoXML, const QString &docElement, const QString &infElement,
                                  const QString &SignatureNode, const QString &SelectionNamespaces,
                                  const QString &IdSignature, const QString &IdAttr, xmllib::DocPtr *arvore);
    virtual bool ValidarArvore(xmlDoc *doc, const QString &ArqSchema, QString &MsgErro);
    virtual bool VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement,
                                     const QString &SignatureNode, const QString &SelectionNamespaces,
                                     const QString &IdSignature, const QString &IdAttr);

protected:
    TDFeSSL &FpDFeSSL;
};
