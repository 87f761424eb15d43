/*
 * Reports one issued document to wsDFeEmitido as a SOAP 1.2 call and returns the service's result
 * text unread.
 */
#include "issuing/wsDFeEmitido.h"

QString wsDFeEmitidoSoap::IncluiDFeEmitido(const QString &Token, int RC, int Filial, int TipoDFe, int Ambiente,
                                           int Modulo, const QString &Versao, const QString &WinVer, int Controle,
                                           int Numero, int Serie)
{
    // Numbers go out as plain decimal text, so Serie 1 becomes "1" and a negative value keeps its
    // minus sign. Widening to qint64 lets this one lambda take every int parameter.
    const auto n = [](qint64 v) { return QString::number(v); };
    return m_cliente.Chama(kCaminhoWsDFeEmitido, ClienteSoapCompanhia::Soap12, QStringLiteral("IncluiDFeEmitido"),
                           {{QStringLiteral("Token"), Token},
                            {QStringLiteral("RC"), n(RC)},
                            {QStringLiteral("Filial"), n(Filial)},
                            {QStringLiteral("TipoDFe"), n(TipoDFe)},
                            {QStringLiteral("Ambiente"), n(Ambiente)},
                            {QStringLiteral("Modulo"), n(Modulo)},
                            {QStringLiteral("Versao"), Versao},
                            {QStringLiteral("WinVer"), WinVer},
                            {QStringLiteral("Controle"), n(Controle)},
                            {QStringLiteral("Numero"), n(Numero)},
                            {QStringLiteral("Serie"), n(Serie)}});
}
