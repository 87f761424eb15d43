/*
 * Formats environments, dates and request roots for the services, and strips texts down to their
 * digits.
 */
#include "engine/sefaz/TextoServico.h"

#include "engine/sefaz/TLayOut.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TGerador.h"

namespace servico
{

QString TextoAmbiente(TTipoAmbiente a)
{
    return a == taProducao ? QStringLiteral("Produção") : QStringLiteral("Homologação");
}

QString TextoDataHora(double dataHora)
{
    // A zero date means no date, so it shows empty rather than as a formatted epoch.
    if (dataHora == 0)
        return {};
    return dfe::ParaQDateTime(dataHora).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString RaizRequisicao(const QString &nome, const QString &versao)
{
    return nome + QLatin1Char(' ') + TGerador::Atributo(QStringLiteral("xmlns"), NAME_SPACE()) + QLatin1Char(' ') +
           TGerador::Atributo(QStringLiteral("versao"), versao);
}

QString Digitos(const QString &t)
{
    // Only ASCII 0–9 are kept, so "12.345-6" gives "123456".
    QString r;
    for (const QChar c : t)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

} // namespace servico
