/*
 * Holds the note search without its window: per-mode prompts and not-found endings, the conversion
 * of typed text into a search value, the query run with that value, and the stored default mode.
 * ValorPesquisaNota must succeed before PesquisaNotas runs, because the query reads the value with
 * toInt, toDate or toString according to the mode. The stored mode is kept in ConfiguracoesEstacao
 * and, when a preferences INI is open, under Pesquisa/PesquisaPor, and the INI value wins when it
 * is read.
 */
#include "operations/uPesquisaNotaDados.h"

#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "platform/Conversoes.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"

namespace
{

// The text of a LIKE pattern that matches itself only ("\" is the escape character).
QString padraoLiteral(const QString &texto)
{
    // Puts a backslash before each backslash, percent or underscore; for example A_B% becomes
    // A\_B\%, which under ESCAPE '\' matches only that text. Escaping the backslash itself keeps a
    // typed backslash from making the next character literal.
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

} // namespace

QString PromptPesquisaNota(TModoPesquisaNota modo)
{
    switch (modo) {
    case TModoPesquisaNota::Pedido:
        return QStringLiteral("Digite o número do pedido para pesquisa:");
    case TModoPesquisaNota::Data:
        return QStringLiteral("Digite a data da pesquisa:");
    case TModoPesquisaNota::CodigoCliente:
        return QStringLiteral("Digite o código do cliente para a pesquisa:");
    case TModoPesquisaNota::NomeCliente:
        return QStringLiteral("Digite o nome do cliente para a pesquisa:");
    case TModoPesquisaNota::NumeroNota:
        return QStringLiteral("Digite o número da NF-e para a pesquisa:");
    case TModoPesquisaNota::Chave:
        return QStringLiteral("Digite chave de acesso da NF-e para a pesquisa:");
    }
    // Reached only for a value outside the enum, which gets an empty prompt.
    return QString();
}

QString FimSemResultado(TModoPesquisaNota modo)
{
    switch (modo) {
    case TModoPesquisaNota::Pedido:
        return QStringLiteral(" com este número de pedido.");
    case TModoPesquisaNota::Data:
        return QStringLiteral(" nesta data.");
    case TModoPesquisaNota::CodigoCliente:
    case TModoPesquisaNota::NomeCliente:
        return QStringLiteral(" para este cliente.");
    case TModoPesquisaNota::NumeroNota:
        return QStringLiteral(" com este número.");
    case TModoPesquisaNota::Chave:
        return QStringLiteral(" com esta chave de acesso.");
    }
    return QString();
}

std::optional<QVariant> ValorPesquisaNota(TModoPesquisaNota modo, const QString &texto, bool *limpar)
{
    // It stays true on success as well; only the refusal path reads it.
    if (limpar)
        *limpar = true;
    const QString t = texto.trimmed();
    switch (modo) {
    case TModoPesquisaNota::Pedido:
        if (const std::optional<int> n = TryStrToInt(t))
            return QVariant(*n);
        ExibeMensagem(2, QString(), QStringLiteral("Você deve informar um número de pedido válido."));
        return std::nullopt;
    case TModoPesquisaNota::Data:
        if (const std::optional<QDate> d = TryStrToDate(t))
            return QVariant(*d);
        ExibeMensagem(0, QString(), QStringLiteral("Você deve informar uma data válida para a pesquisa."));
        return std::nullopt;
    case TModoPesquisaNota::CodigoCliente:
        if (const std::optional<int> n = TryStrToInt(t))
            return QVariant(*n);
        ExibeMensagem(0, QString(), QStringLiteral("Você deve informar um código de cliente válido."));
        return std::nullopt;
    case TModoPesquisaNota::NomeCliente:
        // Only a blank name is refused; the value passed on is the text as typed, with its spaces.
        if (!t.isEmpty())
            return QVariant(texto);
        ExibeMensagem(0, QString(), QStringLiteral("Informe um nome para pesquisa."));
        return std::nullopt;
    case TModoPesquisaNota::NumeroNota:
        if (const std::optional<int> n = TryStrToInt(t))
            return QVariant(*n);
        ExibeMensagem(0, QString(), QStringLiteral("Informe um número de nota para pesquisa."));
        return std::nullopt;
    case TModoPesquisaNota::Chave: {
        // The key must be exactly 44 characters, each an ASCII digit. isDigit alone would also
        // accept digits of other scripts, hence the < 128 test; an empty text fails on length.
        bool digitos = t.size() == 44;
        for (const QChar c : t)
            digitos = digitos && c.isDigit() && c.unicode() < 128;
        if (digitos)
            return QVariant(t);
        ExibeMensagem(0, QString(),
                      QStringLiteral("Informe uma chave de acesso válida para pesquisa, contendo 44 números."));
        return std::nullopt;
    }
    }
    // Reached only for a mode outside the enum.
    return std::nullopt;
}

QList<QSqlRecord> PesquisaNotas(TModoPesquisaNota modo, const QVariant &valor)
{
    ConsultaSQL q;
    // Left outer joins keep a note that has no order or client row; those columns then come back
    // null.
    q.linha(QStringLiteral("SELECT TabnotaEM.Controle, TabnotaEM.NFE_CHAVE, TabnotaEM.NFeStatus, "
                           "TabnotaEM.DataHoraEmissao, TabnotaEM.LkEst3a, TabEst3a.Pedido, TabEst3a.Nota, TabCli.Nome, "
                           "TabCli.Codigo"))
        .linha(QStringLiteral("FROM TabnotaEM"))
        .linha(QStringLiteral("LEFT OUTER JOIN TabEst3a ON TabNotaEM.LkEst3a=TabEst3a.Controle"))
        .linha(QStringLiteral("LEFT OUTER JOIN TabCli ON TabEst3a.LkCliente=TabCli.Controle"));
    // Each mode adds its own filter and also requires NFEStatus=0.
    switch (modo) {
    case TModoPesquisaNota::Pedido:
        q.linha(QStringLiteral("WHERE TabEst3a.Pedido=:pPedido AND TabNotaEM.NFEStatus=0"))
            .parametro(QStringLiteral("pPedido"), valor.toInt());
        break;
    case TModoPesquisaNota::Data: {
        // Covers the chosen day from 00:00:00 to 23:59:59, both ends included by BETWEEN.
        const QDate dia = valor.toDate();
        q.linha(QStringLiteral("WHERE (TabNotaEM.DataHoraEmissao between :pDataIni and :pDataFim) and "
                               "(TabNotaEM.NFEStatus=0)"))
            .parametro(QStringLiteral("pDataIni"), QDateTime(dia, QTime(0, 0, 0)))
            .parametro(QStringLiteral("pDataFim"), QDateTime(dia, QTime(23, 59, 59)));
        break;
    }
    case TModoPesquisaNota::CodigoCliente:
        // Compares the order's LkCliente, the same key that the join matches against
        // TabCli.Controle.
        q.linha(QStringLiteral("WHERE TabEst3a.LkCliente=:pCliente AND TabNotaEM.NFEStatus=0"))
            .parametro(QStringLiteral("pCliente"), valor.toInt());
        break;
    case TModoPesquisaNota::NomeCliente:
        // No wildcard is added, so the pattern matches the stored name only as a whole, compared
        // by the database's own rules.
        q.linha(QStringLiteral("WHERE TabCli.Nome LIKE :pNome ESCAPE '\\' AND TabNotaEM.NFEStatus=0"))
            .parametro(QStringLiteral("pNome"), padraoLiteral(valor.toString()));
        break;
    case TModoPesquisaNota::NumeroNota:
        q.linha(QStringLiteral("WHERE (TabNotaEm.NumNota=:pNumero) and (TabNotaEM.NFEStatus=0)"))
            .parametro(QStringLiteral("pNumero"), valor.toInt());
        break;
    case TModoPesquisaNota::Chave:
        q.linha(QStringLiteral("WHERE (TabNotaEm.NFE_CHAVE=:pChave) and (TabNotaEM.NFEStatus=0)"))
            .parametro(QStringLiteral("pChave"), valor.toString());
        break;
    }
    // Issue time first and Controle to break ties, so notes issued at the same moment keep a fixed
    // order on the grid.
    q.linha(QStringLiteral("ORDER BY TabnotaEM.DataHoraEmissao, TabnotaEM.Controle"));
    QList<QSqlRecord> linhas = q.linhas();
    // Logged after the query, so a query that throws leaves no log line here.
    RegistraLog(QStringLiteral("Pesquisa de NF-e: ") + q.textoLog());
    return linhas;
}

int ModoPesquisaNotaArmazenado()
{
    // The station setting is the fallback; an open preferences INI overrides it, giving 0 when the
    // key is absent.
    int modo = ConfiguracoesEstacao.PesquisaPor;
    if (const TIniFile *pref = Sessao.INIPreferencias.get())
        modo = pref->ReadInteger(QStringLiteral("Pesquisa"), QStringLiteral("PesquisaPor"), 0);
    // A value outside 0 to 5, for example 7 or -1, becomes 0, the order-number mode.
    return modo >= 0 && modo < kModosPesquisaNota ? modo : 0;
}

void GravaModoPesquisaNota(int modo)
{
    // Writes both places so the station setting and the INI agree.
    ConfiguracoesEstacao.PesquisaPor = modo;
    if (TIniFile *pref = Sessao.INIPreferencias.get())
        pref->WriteInteger(QStringLiteral("Pesquisa"), QStringLiteral("PesquisaPor"), modo);
}
