/*
 * Builds the e-mail feature's host-table queries with ConsultaSQL one line at a time, with named
 * parameters. Each function can copy the logged query text into the caller's string, then runs the
 * query and returns either the rows or the number of rows changed. Each function makes its own
 * query object on the session connection, so it takes part in any TransacaoBD that is open.
 */
#include "hostdb/ConsultasEmail.h"

#include "hostdb/ConsultaSQL.h"

QList<QSqlRecord> NotasSemEnvioEmail(const std::optional<QDateTime> &aPartirDe, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(
         QStringLiteral("select tabnotaem.controle, tabnotaem.datahoraemissao, tabnotaem.nfexml, tabest3a.lkcliente, "
                        "tabcli.email from tabnotaem"))
        .linha(QStringLiteral("join tabest3a on tabnotaem.lkest3a=tabest3a.controle"))
        .linha(QStringLiteral("join tabcli on tabest3a.lkcliente=tabcli.controle"));
    // With no start instant the date filter is left out, so every authorised note not yet e-mailed
    // comes back, however old.
    if (aPartirDe) {
        q.linha(QStringLiteral("where (tabnotaem.datahoraemissao>=:pData) and (tabnotaem.NFeStatus=0) and "
                               "(tabnotaem.EnviouEmail is null)"))
            .parametro(QStringLiteral("pData"), *aPartirDe);
    } else {
        q.linha(QStringLiteral("where (tabnotaem.NFeStatus=0) and (tabnotaem.EnviouEmail is null)"));
    }
    // Oldest first, so that a batch that stops half-way has sent the oldest notes.
    q.linha(QStringLiteral("order by tabnotaem.datahoraemissao, tabnotaem.controle"));
    // The log text is taken before the query runs, so the caller has it even when running throws.
    if (sqlLog)
        *sqlLog = q.textoLog();
    return q.linhas();
}

int MarcaEmailEnviado(int controleNotaEM, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("update tabnotaem set enviouemail=:pEnviou where controle=:pControle"))
        .parametro(QStringLiteral("pEnviou"), true)
        .parametro(QStringLiteral("pControle"), controleNotaEM);
    if (sqlLog)
        *sqlLog = q.textoLog();
    q.executa();
    // One for an existing note; zero when no row has that controle.
    return q.linhasAfetadas();
}

QList<QSqlRecord> NotasProducaoDoPeriodo(const QDateTime &inicio, const QDateTime &fim, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(
         QStringLiteral("select * from tabnotaem where (nfe_ambiente=1) and ((nfestatus=0) or (nfestatus is null)) and "
                        "(datahoraemissao between :pDataInicial and :pDataFinal)"))
        .parametro(QStringLiteral("pDataInicial"), inicio)
        .parametro(QStringLiteral("pDataFinal"), fim);
    if (sqlLog)
        *sqlLog = q.textoLog();
    return q.linhas();
}
