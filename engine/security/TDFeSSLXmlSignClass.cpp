/*
 * Default bodies for the XML-sign back-end base. Every operation throws EMotorDFeException, and
 * the message names the class through the virtual className, so a subclass that leaves an
 * operation unimplemented reports its own name. AssinarArvore is the one body that does not throw
 * by itself: it empties the tree it was handed and defers to the virtual Assinar. A back-end that
 * overrides only Assinar therefore still serves callers that ask for the tree.
 */
#include "engine/security/TDFeSSLXmlSignClass.h"

#include "engine/model/EMotorDFeException.h"

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL &AOwner) : FpDFeSSL(AOwner) {}

TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

QString TDFeSSLXmlSignClass::Assinar(const QString &, const QString &, const QString &, const QString &,
                                     const QString &, const QString &, const QString &)
{
    throw EMotorDFeException(className() + QStringLiteral(".Assinar, não implementado"));
}

bool TDFeSSLXmlSignClass::Validar(const QString &, const QString &, QString &)
{
    throw EMotorDFeException(QStringLiteral("\"Validar\" não suportado em: ") + className());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const QString &, QString &, const QString &, const QString &,
                                              const QString &, const QString &, const QString &)
{
    throw EMotorDFeException(QStringLiteral("\"VerificarAssinatura\" não suportado em: ") + className());
}

QString TDFeSSLXmlSignClass::AssinarArvore(QString ConteudoXML, const QString &docElement, const QString &infElement,
                                           const QString &SignatureNode, const QString &SelectionNamespaces,
                                           const QString &IdSignature, const QString &IdAttr, xmllib::DocPtr *arvore)
{
    // The tree is emptied before Assinar runs, so a caller never reads a tree left from an earlier
    // call; this class never builds one.
    if (arvore)
        arvore->reset();
    return Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr);
}

bool TDFeSSLXmlSignClass::ValidarArvore(xmlDoc *, const QString &, QString &)
{
    throw EMotorDFeException(QStringLiteral("\"Validar\" não suportado em: ") + className());
}
