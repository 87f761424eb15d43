#pragma once
// The XML-sign back-end of the chosen configuration: enveloped XML-Signature (Canonical XML 1.0,
// RSA-SHA1 over a SHA-1 digest by default) with libxml2, signing through the crypt back-end, and XSD
// validation with one parsed schema per file for the whole process.

#include "engine/security/SSLTipos.h"
#include "engine/security/TDFeSSLXmlSignClass.h"

#include <vector>

// Outcome of checking one signature of a document.
struct TResultadoAssinatura {
    QString Referencia; // the Reference URI ("#NFe3519..." or empty for the whole document)
    bool Valida = false;
    QString Mensagem; // empty when valid
};

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass
{
public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL &AOwner);

    QString className() const override { return QStringLiteral("TDFeSSLXmlSignLibXml2"); }

    QString Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                    const QString &SignatureNode, const QString &SelectionNamespaces, const QString &IdSignature,
                    const QString &IdAttr) override;
    bool Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro) override;
    QString AssinarArvore(QString ConteudoXML, const QString &docElement, const QString &infElement,
                          const QString &SignatureNode, const QString &SelectionNamespaces, const QString &IdSignature,
                          const QString &IdAttr, xmllib::DocPtr *arvore) override;
    bool ValidarArvore(xmlDoc *doc, const QString &ArqSchema, QString &MsgErro) override;
    bool VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement,
                             const QString &SignatureNode, const QString &SelectionNamespaces,
                             const QString &IdSignature, const QString &IdAttr) override;

    // Checks every signature of the document; a document that cannot be read gives one failed entry.
    static std::vector<TResultadoAssinatura> VerificarTodas(const QString &ConteudoXML, const QString &IdAttr = {});

    // The XML declaration at the start of the text when it names the UTF-8 encoding; empty otherwise.
    static QString DeclaracaoUTF8(const QString &xml);
    // The text without a leading XML declaration.
    static QString RemoverDeclaracao(const QString &xml);
};
