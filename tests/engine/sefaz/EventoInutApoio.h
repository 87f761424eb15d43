#pragma once
// What the answer, event and voiding tests share: the fixtures of data/, and the outside checks of
// what the engine writes (xmllint against the official schemas, xmlsec1 for the signatures).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable GoogleTest output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << l.join(QLatin1Char('\n')).toStdString();
}

namespace apoio
{

// A file of data/ ("retornos/retConsStatServ-107.xml"), as text.
QString Dado(const char *caminho);
// Path of a schema of resources/schemas.
QString Schema(const char *nome);
// A schema declaring procEventoNFe and retEnvEvento, which the shipped files only define as types, from
// one of the event layouts ("leiauteEventoCancNFe_v1.00.xsd"). Written once into a temporary folder.
QString SchemaEventos(const char *leiaute);
// xmllint's verdict on a text against a schema file; its output in saida.
bool XmllintValida(const QString &xml, const QString &schema, QByteArray *saida = nullptr);
// xmlsec1's verdict on a signed text whose signed element (Id attribute) is elemento; the certificate
// must chain to the test CA.
bool XmlSecAceita(const QString &assinado, const char *elemento, QByteArray *saida = nullptr);

// Access keys of the fixtures: emitter 11222333000181, SP, March 2024, series 1, numbers 123 and 124;
// and one of series 920 whose emitter is the CPF 123.456.789-09.
inline QString Chave1()
{
    return QStringLiteral("35240311222333000181550010000001231123456788");
}
inline QString Chave2()
{
    return QStringLiteral("35240311222333000181550010000001241123456785");
}
inline QString ChaveCPF()
{
    return QStringLiteral("35240300012345678909559200000000011123456784");
}

} // namespace apoio
