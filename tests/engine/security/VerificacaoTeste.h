#pragma once
// The outside checks of what the engine and the operations write: xmllint against the official
// schemas (resources/schemas), xmlsec1 for the signatures (the test PKI's CA trusted).

#include <QByteArray>
#include <QString>

namespace verificacao
{

// Path of a schema of resources/schemas.
QString Schema(const char *nome);
// A schema declaring procEventoNFe and retEnvEvento, which the shipped files only define as types, from
// one of the event layouts ("leiauteEventoCancNFe_v1.00.xsd"). Written once per layout into a folder
// of /tmp (not TMPDIR, which tests point into folders of their own).
QString SchemaEventos(const char *leiaute);
// xmllint's verdict on a text against a schema file; its output in *saida.
bool XmllintValida(const QString &xml, const QString &schema, QByteArray *saida = nullptr);
// xmlsec1's verdict on a signed text: the referenced element (elemento) is found through its Id
// attribute and the certificate in KeyInfo must chain to the test CA.
bool XmlSecAceita(const QString &assinado, const char *elemento, QByteArray *saida = nullptr);

} // namespace verificacao
