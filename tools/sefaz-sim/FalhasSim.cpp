/*
 * Parses fault-injection requests for the simulator and renders the current fault settings as a
 * key=value line. InterpretarFalhas starts from the current settings and applies each part in
 * turn. The first unknown key or bad value rejects the whole request and leaves *pedido untouched.
 * When limpar is set, the other parts are parsed again over default settings, so they replace the
 * current faults instead of adding to them.
 */
#include "tools/sefaz-sim/FalhasSim.h"

#include <QRegularExpression>
#include <QStringList>

namespace sefazsim
{

QString TFalhasSim::Texto() const
{
    // Uses the same keys the parser accepts and writes flags as 1/0, which Logico reads, so this
    // line can be fed back into InterpretarFalhas.
    return QStringLiteral("atraso=%1 descartar=%2 http=%3 malformado=%4 status=%5 vazio=%6 consulta=%7 foraprazo=%8")
        .arg(atrasoMs)
        .arg(descartar ? 1 : 0)
        .arg(http)
        .arg(malformado ? 1 : 0)
        .arg(status)
        .arg(vazio ? 1 : 0)
        .arg(consulta)
        .arg(foraPrazo ? 1 : 0);
}

namespace
{

bool Inteiro(const QString &valor, int minimo, int maximo, int *saida)
{
    bool ok = false;
    const int v = valor.toInt(&ok);
    // Both bounds are inclusive. On failure *saida keeps its old value.
    if (!ok || v < minimo || v > maximo)
        return false;
    *saida = v;
    return true;
}

bool Logico(const QString &valor, bool *saida)
{
    // Exact matches only: the value is not lowercased, so "Sim" is rejected.
    if (valor == QLatin1String("1") || valor == QLatin1String("sim")) {
        *saida = true;
        return true;
    }
    if (valor == QLatin1String("0") || valor == QLatin1String("nao") || valor == QLatin1String("não")) {
        *saida = false;
        return true;
    }
    return false;
}

} // namespace

bool InterpretarFalhas(const QString &texto, const TFalhasSim &atuais, TPedidoFalhas *pedido, QString *erro)
{
    TPedidoFalhas p;
    p.falhas = atuais;
    // Parts may be separated by '&', ';' or whitespace, and runs of separators count as one.
    // Example: "atraso=500 & http=503" gives two parts.
    static const QRegularExpression separador(QStringLiteral("[&;\\s]+"));
    const QStringList partes = texto.split(separador, Qt::SkipEmptyParts);
    for (const QString &parte : partes) {
        const qsizetype igual = parte.indexOf(QLatin1Char('='));
        // Keys are case-insensitive, and a part with no '=' counts as the key set to "1".
        const QString chave = (igual < 0 ? parte : parte.left(igual)).trimmed().toLower();
        // Example: a bare "descartar" turns dropping on, while a bare "atraso" sets a 1 ms delay.
        const QString valor = igual < 0 ? QStringLiteral("1") : parte.mid(igual + 1).trimmed();
        bool ok = true;
        if (chave == QLatin1String("atraso"))
            ok = Inteiro(valor, 0, 600000, &p.falhas.atrasoMs);
        else if (chave == QLatin1String("descartar"))
            ok = Logico(valor, &p.falhas.descartar);
        else if (chave == QLatin1String("malformado"))
            ok = Logico(valor, &p.falhas.malformado);
        else if (chave == QLatin1String("foraprazo"))
            ok = Logico(valor, &p.falhas.foraPrazo);
        else if (chave == QLatin1String("http"))
            ok = Inteiro(valor, 0, 599, &p.falhas.http) &&
                 (p.falhas.http == 0 || p.falhas.http == 500 || p.falhas.http == 503);
        else if (chave == QLatin1String("status"))
            ok = Inteiro(valor, 0, 999, &p.falhas.status) &&
                 (p.falhas.status == 0 || p.falhas.status == 108 || p.falhas.status == 109);
        else if (chave == QLatin1String("vazio"))
            ok = Logico(valor, &p.falhas.vazio);
        else if (chave == QLatin1String("consulta"))
            ok = Inteiro(valor, 0, 999, &p.falhas.consulta) && (p.falhas.consulta == 0 || p.falhas.consulta >= 100);
        else if (chave == QLatin1String("vezes"))
            ok = Inteiro(valor, 0, 1000000, &p.vezes);
        else if (chave == QLatin1String("limpar"))
            ok = Logico(valor, &p.limpar);
        else {
            *erro = QStringLiteral("chave desconhecida: ") + chave;
            return false;
        }
        // One bad part rejects the whole request, so earlier parts are not applied either.
        if (!ok) {
            *erro = QStringLiteral("valor inválido para ") + chave + QStringLiteral(": ") + valor;
            return false;
        }
    }
    // Example: "limpar http=500" re-parses "http=500" over default settings, giving http 500 and
    // every other fault at its default.
    if (p.limpar) {
        // "limpar=1" alone clears; keys given with it apply over a clean state.
        TPedidoFalhas limpo;
        limpo.limpar = true;
        // vezes comes from the first pass, where every part, including vezes, was already read.
        limpo.vezes = p.vezes;
        TFalhasSim base;
        TPedidoFalhas reaplicado;
        QString ignorado;
        QStringList semLimpar;
        // Drops every part beginning with "limpar", so the nested call cannot take this branch
        // again.
        for (const QString &parte : partes)
            if (!parte.trimmed().toLower().startsWith(QLatin1String("limpar")))
                semLimpar << parte;
        // The result is ignored because the same parts already passed validation in the first
        // pass.
        InterpretarFalhas(semLimpar.join(QLatin1Char('&')), base, &reaplicado, &ignorado);
        limpo.falhas = reaplicado.falhas;
        p = limpo;
    }
    *pedido = p;
    return true;
}

} // namespace sefazsim
