#pragma once
// What the answer, event and voiding tests share: the fixtures of data/ and their access keys. The
// outside checks of what the engine writes are in VerificacaoTeste (library apoio_verificacao).

#include "VerificacaoTeste.h"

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
