/*
 * Implements the after-issue queries declared beside it, each as one ConsultaSQL built line by
 * line with bound values. Two local helpers carry the shared steps. anota copies the finished
 * statement into the caller's sqlLog before it runs, so the text is there even when execution
 * throws. insere runs an INSERT and hands back the new row's key. The cancellation and
 * correction-letter reads share one join of TabnotaEM with its sale (TabEst3a) and client
 * (TabCli), built by juncaoPedidoCliente.
 */
#include "hostdb/TabelasEventosNFe.h"

namespace
{

// Does nothing when sqlLog is null; otherwise the previous text is replaced, so after a routine it
// holds only the last statement logged.
void anota(const ConsultaSQL &q, QString *sqlLog)
{
    if (sqlLog)
        *sqlLog = q.textoLog();
}

// Logs first, then runs, then returns ultimoControle from the same ConsultaSQL, which each insert
// routine passes back as the new row's Controle.
qint64 insere(ConsultaSQL &q, QString *sqlLog)
{
    anota(q, sqlLog);
    q.executa();
    return q.ultimoControle();
}

// The note of the screens, joined with its order and client.
ConsultaSQL &juncaoPedidoCliente(ConsultaSQL &q)
{
    // Outer joins, so a note whose sale or client row is gone is still returned, with Pedido and
    // Nome null; the same query is returned so the caller can append its WHERE.
    return q.linha(QStringLiteral("FROM TabnotaEM"))
        .linha(QStringLiteral("LEFT OUTER JOIN TabEst3a ON TabNotaEM.LkEst3a=TabEst3a.Controle"))
        .linha(QStringLiteral("LEFT OUTER JOIN TabCli ON TabEst3a.LkCliente=TabCli.Controle"));
}

} // namespace

// The log text is taken before primeira runs the query; a key with no row gives an empty optional
// rather than an error.
std::optional<QSqlRecord> NotaParaCancelamento(int controleNotaEM, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT TabnotaEM.*, TabEst3a.Pedido, TabCli.Nome"));
    juncaoPedidoCliente(q)
        .linha(QStringLiteral("WHERE TabnotaEM.Controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controleNotaEM);
    anota(q, sqlLog);
    return q.primeira();
}

qint64 InsereCancelamento(const CancelamentoNota &c, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, DataHora, NfeXML, NFeStatus, NFeRecibo)"))
        .linha(QStringLiteral("VALUES(:pLkNotaEm, :pDataHora, :pNfeXML, :pNFeStatus, :pNFeRecibo)"))
        .parametro(QStringLiteral("pLkNotaEm"), c.lkNotaEM)
        .parametro(QStringLiteral("pDataHora"), c.dataHora)
        .parametro(QStringLiteral("pNfeXML"), c.xml)
        .parametro(QStringLiteral("pNFeStatus"), c.status)
        .parametro(QStringLiteral("pNFeRecibo"), c.recibo);
    return insere(q, sqlLog);
}

// Only the sale row changes; the TabNotaEM attempt and its XML stay as they are. Returns 0 when no
// TabEst3a row has this key.
int MarcaVendaCancelada(int controleEst3a, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("UPDATE TABEST3A SET cancelada=true, nota=null, serie=null, datanota=null, tipodoc=null, "
                           "nfe_chave_prod=null, nfe_chave_test=null, nfe_chave=null, nfe_ambiente=null"))
        .linha(QStringLiteral("WHERE Controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controleEst3a);
    anota(q, sqlLog);
    q.executa();
    return q.linhasAfetadas();
}

std::optional<QSqlRecord> NotaParaCCe(int controleNotaEM, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT TabnotaEM.Controle, TabnotaEM.NFE_CHAVE, TabnotaEM.NFeStatus, TabnotaEM.NfeXML, "
                           "TabEst3a.Pedido, TabEst3a.Nota, TabCli.Nome"));
    juncaoPedidoCliente(q)
        .linha(QStringLiteral("WHERE TabnotaEM.Controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controleNotaEM);
    anota(q, sqlLog);
    return q.primeira();
}

// Ordered by NumSeqEvento, so the last element is the highest sequence recorded; an empty list
// means the note has no letter yet.
QList<int> SequenciasCCe(int controleNotaEM, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select NumSeqEvento from tabnotacce where lknotaem=:pLkNotaEM order by NumSeqEvento"))
        .parametro(QStringLiteral("pLkNotaEM"), controleNotaEM);
    anota(q, sqlLog);
    QList<int> r;
    for (const QSqlRecord &l : q.linhas())
        r << CampoInteiro(l.value(0));
    return r;
}

qint64 InsereCCe(const CartaCorrecaoNota &c, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "INSERT INTO TabNotaCCe( LkNotaEm, NumSeqEvento, DataHora, Correcao, NfeXML, NfeStatus, NfeRecibo)"))
        .linha(QStringLiteral("VALUES( :pLkNotaEm, :pSequ, :pDataHora, :pCorrecao, :pNfeXML, :pNfeStatus, :pRecibo )"))
        .parametro(QStringLiteral("pLkNotaEm"), c.lkNotaEM)
        .parametro(QStringLiteral("pSequ"), c.sequencia)
        .parametro(QStringLiteral("pDataHora"), c.dataHora)
        .parametro(QStringLiteral("pCorrecao"), c.correcao)
        .parametro(QStringLiteral("pNfeXML"), c.xml)
        .parametro(QStringLiteral("pNfeStatus"), c.status)
        .parametro(QStringLiteral("pRecibo"), c.recibo);
    return insere(q, sqlLog);
}

// The inner join returns a letter only while its note row exists, and every row carries the same
// note XML alongside the letter's own.
QList<QSqlRecord> CCesParaImpressao(int controleNotaEM, QString *sqlLog)
{
    ConsultaSQL q;
    // In key order, so that "the last letter" is the one sent last on every database engine.
    q.linha(QStringLiteral("SELECT TabNotaCCe.Controle, TabNotaCCe.NfeXML as XMLEvento, TabNotaEM.NFeXml as XMLNFe"))
        .linha(QStringLiteral("FROM TabNotaCCe"))
        .linha(QStringLiteral("JOIN TabNotaEM on TabNotaCCe.LkNotaEM=TabNotaEM.Controle"))
        .linha(QStringLiteral("WHERE TabNotaCCe.LkNotaEM=:pControleEM"))
        .linha(QStringLiteral("ORDER BY TabNotaCCe.Controle"))
        .parametro(QStringLiteral("pControleEM"), controleNotaEM);
    anota(q, sqlLog);
    return q.linhas();
}

// The series is bound as its decimal text (serie 1 becomes "1"), while year, model and the number
// range go in as integers.
qint64 InsereInutilizacao(const InutilizacaoNumeros &i, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "INSERT INTO TabNotaIN (DataHora, Ano, Modelo, Serie, NumIni, NumFim, NfeXML, NFeStatus, NFeRecibo)"))
        .linha(QStringLiteral("VALUES (:pDataHora, :pAno, :pModelo, :pSerie, :pNumInicial, :pNumFinal, :pNfeXML, "
                              ":pNFeStatus, :pNFeRecibo)"))
        .parametro(QStringLiteral("pDataHora"), i.dataHora)
        .parametro(QStringLiteral("pAno"), i.ano)
        .parametro(QStringLiteral("pModelo"), i.modelo)
        .parametro(QStringLiteral("pSerie"), QString::number(i.serie))
        .parametro(QStringLiteral("pNumInicial"), i.numeroInicial)
        .parametro(QStringLiteral("pNumFinal"), i.numeroFinal)
        .parametro(QStringLiteral("pNfeXML"), i.xml)
        .parametro(QStringLiteral("pNFeStatus"), i.status)
        .parametro(QStringLiteral("pNFeRecibo"), i.recibo);
    return insere(q, sqlLog);
}

// Status 0 is StatusNFe::Autorizada; the descending order makes primeira pick the highest
// Controle, e.g. rows 40 and 57 with the same key give 57.
std::optional<int> NotaAutorizadaPorChave(const QString &chave, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT Controle FROM TabNotaEM WHERE (NFE_CHAVE=:pChave) and (NFeStatus=0)"))
        .linha(QStringLiteral("ORDER BY Controle DESC"))
        .parametro(QStringLiteral("pChave"), chave);
    anota(q, sqlLog);
    if (const auto r = q.primeira())
        return CampoInteiro(r->value(0));
    return std::nullopt;
}

// Reads every tabuser column, so the record can be used by field name; an empty optional when the
// key has no row.
std::optional<QSqlRecord> UsuarioPorControle(int controle, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select * from tabuser where controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controle);
    anota(q, sqlLog);
    return q.primeira();
}
