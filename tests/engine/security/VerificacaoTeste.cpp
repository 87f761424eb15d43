/*
 * Helpers that hand engine output to outside tools. Each writes the text into a fresh
 * QTemporaryDir, runs xmllint or xmlsec1 through testsupport::runProgram and turns the result into
 * a bool, handing the tool's output back for failure messages. SchemaEventos builds wrapper
 * schemas and caches their paths for the life of the process.
 */
#include "VerificacaoTeste.h"

#include "PkiTeste.h"
#include "tests/support/TestSupport.h"

#include <QHash>
#include <QTemporaryDir>

namespace verificacao
{

QString Schema(const char *nome)
{
    // Plain concatenation; the file's existence is not checked.
    return testsupport::resourcesDir() + QStringLiteral("/schemas/") + QLatin1String(nome);
}

QString SchemaEventos(const char *leiaute)
{
    // Function-local statics: one /tmp folder and one cache per test process, so wrapper files
    // outlive the call that wrote them and are reused by later calls.
    static QTemporaryDir dir(QStringLiteral("/tmp/ravendo-esquemas-XXXXXX"));
    static QHash<QString, QString> feitos;
    const QString chave = QLatin1String(leiaute);
    if (feitos.contains(chave))
        return feitos.value(chave);
    // Names come from the cache size: the first layout gets eventos-0.xsd, the second
    // eventos-1.xsd, so files never collide.
    const QString arquivo = dir.filePath(QStringLiteral("eventos-%1.xsd").arg(feitos.size()));
    // %1 is the absolute path of the shipped layout, so the xs:include resolves wherever the
    // wrapper lives.
    const QString texto =
        QStringLiteral(
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
            "targetNamespace=\"http://www.portalfiscal.inf.br/nfe\" elementFormDefault=\"qualified\">"
            "<xs:include schemaLocation=\"%1\"/>"
            "<xs:element name=\"procEventoNFe\" type=\"TProcEvento\"/>"
            "<xs:element name=\"retEnvEvento\" type=\"TRetEnvEvento\"/></xs:schema>")
            .arg(Schema(leiaute));
    testsupport::writeFile(arquivo, texto.toUtf8());
    feitos.insert(chave, arquivo);
    return arquivo;
}

bool XmllintValida(const QString &xml, const QString &schema, QByteArray *saida)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("doc.xml"));
    testsupport::writeFile(arquivo, xml.toUtf8());
    QByteArray out;
    const int rc = testsupport::runProgram(
        QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, arquivo}, &out);
    if (saida)
        *saida = out;
    // A pass needs both exit code 0 and the " validates" line in the output.
    return rc == 0 && out.contains(" validates");
}

bool XmlSecAceita(const QString &assinado, const char *elemento, QByteArray *saida)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("assinado.xml"));
    testsupport::writeFile(arquivo, assinado.toUtf8());
    QByteArray out;
    // --id-attr:Id with namespace:element declares that element's Id attribute as an ID, so the
    // signature's "#..." Reference can be resolved.
    const int rc = testsupport::runProgram(
        QStringLiteral("xmlsec1"),
        {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), pki::Arquivo("ca.crt"),
         QStringLiteral("--id-attr:Id"),
         QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + QLatin1String(elemento), arquivo},
        &out);
    if (saida)
        *saida = out;
    // Only the exit code decides the verdict.
    return rc == 0;
}

} // namespace verificacao
