/*
 * Reads and writes the host tables behind issuing an NF-e from a sale. These cover order search,
 * the sale's header, items, payments and instalments, and the issue attempts in TabNotaEM. They
 * also cover the sale, product, item and client rows updated once a note is issued, and the number
 * counters kept as text in TabConfig2. Each routine builds one ConsultaSQL with bound values, and
 * routines taking sqlLog hand back the text of a statement they ran. The attempt updates pick
 * their rows through AlvoTentativa. ReservaNumeroNota and AvancaNumeroConfig2 read the counter
 * under a PostgreSQL row lock that lasts only while the caller's transaction is open.
 */
#include "hostdb/TabelasNFe.h"

#include "hostdb/SessaoBD.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QSqlField>

#include <algorithm>

namespace
{

// Overwrites *sqlLog with the current statement; when a routine logs more than once, only the last
// text remains.
void anota(const ConsultaSQL &q, QString *sqlLog)
{
    if (sqlLog)
        *sqlLog = q.textoLog();
}

QList<QSqlRecord> todas(ConsultaSQL &q, QString *sqlLog)
{
    anota(q, sqlLog);
    return q.linhas();
}

// Logs, runs and returns the number of rows the statement changed, which is 0 when nothing
// matched.
int executaAlteracao(ConsultaSQL &q, QString *sqlLog)
{
    anota(q, sqlLog);
    q.executa();
    return q.linhasAfetadas();
}

// Appends the single WHERE clause for the target kind: by receipt together with the sale key, by
// the attempt's key, or by the sale. The parameter names end in Alvo so they never clash with the
// SET values bound by the update routines, such as pRecibo in AtualizaStatusFinal.
void whereTentativa(ConsultaSQL &q, const AlvoTentativa &alvo)
{
    switch (alvo.tipo) {
    case AlvoTentativa::PorRecibo:
        q.linha(QStringLiteral("WHERE (NFeRecibo=:pReciboAlvo) and (LkEst3a=:pLkEst3aAlvo)"))
            .parametro(QStringLiteral("pReciboAlvo"), alvo.recibo)
            .parametro(QStringLiteral("pLkEst3aAlvo"), alvo.lkEst3a);
        break;
    case AlvoTentativa::PorControle:
        q.linha(QStringLiteral("WHERE Controle=:pControleAlvo"))
            .parametro(QStringLiteral("pControleAlvo"), alvo.controle);
        break;
    case AlvoTentativa::PorPedido:
        q.linha(QStringLiteral("WHERE LkEst3a=:pLkEst3aAlvo")).parametro(QStringLiteral("pLkEst3aAlvo"), alvo.lkEst3a);
        break;
    }
}

} // namespace

QSqlQuery PesquisaPedidos(ModoPesquisaPedido modo, const QVariant &valor, QString *sqlLog)
{
    ConsultaSQL q;
    // Made scrollable rather than forward-only, because the query is handed back to the caller,
    // who may move back and forth over it.
    q.query().setForwardOnly(false);
    q.linha(QStringLiteral(
                "SELECT TabEst3a.Controle, TabEst3a.Data, TabEst3a.Pedido, TabEst3a.Nota, Tabcli.Nome, TabCli.Codigo"))
        .linha(QStringLiteral("FROM TabEst3a "));
    // The order-number and date modes outer-join the client, so sales without one are listed with
    // null client columns; the two client modes filter on the client and use an inner join.
    switch (modo) {
    case ModoPesquisaPedido::NumeroPedido:
        q.linha(QStringLiteral("LEFT OUTER JOIN TabCli on TabEst3a.LkCliente=TabCli.Controle"))
            .linha(QStringLiteral("WHERE TabEst3a.Pedido=:pPedido"))
            .linha(QStringLiteral("order by TabEst3a.data desc"))
            .parametro(QStringLiteral("pPedido"), valor.toLongLong());
        break;
    case ModoPesquisaPedido::Data:
        q.linha(QStringLiteral("LEFT OUTER JOIN TabCli on TabEst3a.LkCliente=TabCli.Controle"))
            .linha(QStringLiteral("WHERE TabEst3a.Data=:pData"))
            .linha(QStringLiteral("order by TabEst3a.Pedido desc"))
            .parametro(QStringLiteral("pData"), valor.toDate());
        break;
    // The code is trimmed, upper-cased and matched exactly, so " c12 " looks up C12 and matches
    // only a code stored as C12.
    case ModoPesquisaPedido::CodigoCliente:
        q.linha(QStringLiteral("JOIN TabCli on TabEst3a.LkCliente=TabCli.Controle"))
            .linha(QStringLiteral("WHERE TabCli.Codigo=:pCodCli"))
            .linha(QStringLiteral("order by TabEst3a.data desc"))
            .parametro(QStringLiteral("pCodCli"), valor.toString().trimmed().toUpper());
        break;
    // Contains-match in upper case: " silva " becomes %SILVA% and is compared against UPPER(Nome).
    case ModoPesquisaPedido::NomeCliente:
        q.linha(QStringLiteral("JOIN TabCli on TabEst3a.LkCliente=TabCli.Controle"))
            .linha(QStringLiteral("WHERE UPPER(TabCli.Nome) LIKE :pNomeCli"))
            .linha(QStringLiteral("order by TabCli.Nome"))
            .parametro(QStringLiteral("pNomeCli"),
                       QLatin1Char('%') + valor.toString().trimmed().toUpper() + QLatin1Char('%'));
        break;
    }
    anota(q, sqlLog);
    q.executa();
    // The executed query is moved out of the ConsultaSQL, so the caller receives the open result.
    return std::move(q.query());
}

std::optional<VendaSemNota> UltimaVendaSemNota(std::optional<int> lkLoja, QString *sqlLog)
{
    ConsultaSQL q;
    // Rows in key order, so that "the last row" is the newest sale on both engines.
    if (lkLoja) {
        // With a store given, the loja column is read as well and the rows are limited to that
        // store; a sale whose nota is null or 0 counts as having no note.
        q
            .linha(QStringLiteral(
                "select controle, data, hora, loja from tabest3a where (venda=true) and ((nota is null) or (nota=0))"))
            .linha(QStringLiteral("and (lkloja=:pLkLoja)"))
            .parametro(QStringLiteral("pLkLoja"), *lkLoja);
    } else {
        q.linha(QStringLiteral(
            "select controle, data, hora from tabest3a where (venda=true) and ((nota is null) or (nota=0))"));
    }
    q.linha(QStringLiteral("order by controle"));
    anota(q, sqlLog);
    q.executa();
    std::optional<VendaSemNota> ultima;
    // Every row is read and each one replaces the previous, so the one kept has the highest
    // controle; no rows leave the optional empty.
    while (q.proxima()) {
        VendaSemNota v;
        v.controle = CampoInteiro(q.campo(QStringLiteral("controle")));
        v.data = CampoData(q.campo(QStringLiteral("data")));
        v.hora = CampoHora(q.campo(QStringLiteral("hora")));
        // loja is in the select list only when a store was given.
        if (lkLoja)
            v.loja = CampoTexto(q.campo(QStringLiteral("loja")));
        ultima = v;
    }
    return ultima;
}

// Returns the Controle of an authorised attempt (status 0) of the sale that has no valid
// cancellation (101 or 135). It returns 0 when there is none or every such attempt is cancelled,
// and -1 when a query throws. Example: attempts 10 and 12 are both at status 0 and 10 is cancelled
// under 135, so the result is 12.
int NotaEmitida(int controleEst3a, QString *erro)
{
    RegistraLog(QStringLiteral("TNFeClass.NotaEmitida: Verificando se a nota com LkEst3a.Controle = ") +
                QString::number(controleEst3a) + QStringLiteral(" já foi emitida sem ser cancelada"));
    int resultado = 0;
    try {
        ConsultaSQL q;
        q.linha(QStringLiteral("SELECT Controle FROM TabNotaEM WHERE (LkEst3a=:pLkEst3a) and (NFeStatus=0)"))
            .parametro(QStringLiteral("pLkEst3a"), controleEst3a);
        const QList<QSqlRecord> notas = q.linhas();
        RegistraLog(QStringLiteral("TNFeClass.NotaEmitida - Nº de registros retornados: ") +
                    QString::number(notas.size()));
        // The first uncancelled attempt, in the order the database returns them, is taken and the
        // rest are not checked.
        for (const QSqlRecord &nota : notas) {
            const int controle = CampoInteiro(nota.value(0));
            ConsultaSQL can;
            can.linha(QStringLiteral("select controle from tabnotacan where (lknotaem=:pLkNotaEM) and ( ( "
                                     "nfestatus=101 ) or ( nfestatus=135 ) )"))
                .parametro(QStringLiteral("pLkNotaEM"), controle);
            if (!can.primeira()) {
                resultado = controle;
                break;
            }
        }
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("TNFeClass.NotaEmitida: ") + TextoErro(e));
        if (erro)
            *erro = e.mensagem();
        resultado = -1;
    }
    RegistraLog(QStringLiteral("TNFeClass.NotaEmitida: Result = ") + QString::number(resultado));
    return resultado;
}

// Only cancellations at status 101 or 135 count; the first such row returned gives the date, and
// an empty optional means no valid cancellation was found.
std::optional<QDateTime> DataCancelamento(int controleNotaEM, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select datahora from tabnotacan where (lknotaem=:pLkNotaEM) and ( ( nfestatus=101 ) or ( "
                           "nfestatus=135 ) )"))
        .parametro(QStringLiteral("pLkNotaEM"), controleNotaEM);
    anota(q, sqlLog);
    if (auto r = q.primeira())
        return CampoDataHora(r->value(0));
    return std::nullopt;
}

QList<QSqlRecord> ItensDoPedido(int controleEst3a, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select * from tabest3b where lkest3a=:pLkEst3a"))
        .parametro(QStringLiteral("pLkEst3a"), controleEst3a);
    return todas(q, sqlLog);
}

// Outer joins keep the sale even without a client, operation type or receipt kind; those columns
// then read as null.
std::optional<QSqlRecord> CabecalhoPedido(int controleEst3a, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT TabEst3a.*, TabCli.*, TabEst6.Tipo, TabEst7.Recebimento "))
        .linha(QStringLiteral("FROM TabEst3a "))
        .linha(QStringLiteral("LEFT OUTER JOIN TabCli ON TabEst3a.LkCliente=TabCli.Controle "))
        .linha(QStringLiteral("LEFT OUTER JOIN TabEst6 ON TabEst3a.LkTipo=TabEst6.Controle "))
        .linha(QStringLiteral("LEFT OUTER JOIN TabEst7 ON TabEst3a.LkReceb=TabEst7.Controle "))
        .linha(QStringLiteral("WHERE TabEst3a.Controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controleEst3a);
    anota(q, sqlLog);
    return q.primeira();
}

// Only CF-e rows that were emitted and not cancelled are returned; the list is empty when the sale
// has none.
QStringList ChavesCFeDoPedido(int controleEst3a, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "select chave from tabcfe where (lkest3a=:pLkEst3a) and (not emitido is null) and (cancelado is null)"))
        .parametro(QStringLiteral("pLkEst3a"), controleEst3a);
    QStringList r;
    for (const QSqlRecord &l : todas(q, sqlLog))
        r << CampoTexto(l.value(0));
    return r;
}

// Each fixed fragment ends in a comma, so the optional cProdANP column fits in before the TabEst3b
// columns. That column is asked for only when comANP is set, since AdicionaCampoANP is what adds
// it to TabEst1. The inner join leaves out items whose product row is gone, and items come in key
// order.
QList<QSqlRecord> ItensEtapa2(int controleEst3a, bool comANP, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "SELECT TabEst1.Codigo, TabEst1.cEan, TabEst1.cEantrib, TabEst1.Produto, TabEst1.CodIPI as NCM, "
                "TabEst1.ICMS, TabEst1.Unidade, TabEst1.CST, TabEst1.CEST, "))
        .linha(QStringLiteral("TabEst1.Origem, "))
        .linha(QStringLiteral("TabEst1.IPI_CST, TabEst1.IPI, TabEst1.Fabricante, TabEst1.PesoBruto, TabEst1.PesoLiq, "
                              "TabEst1.BaseCalculo, "));
    if (comANP)
        q.linha(QStringLiteral("TabEst1.cProdANP, "));
    q.linha(QStringLiteral("TabEst3b.Controle as LkEst3b, TabEst3b.LkProduto, TabEst3b.CFOPProd, TabEst3b.TotVenda, "
                           "TabEst3b.Quantidade, TabEst3b.Total "))
        .linha(QStringLiteral("FROM TabEst3b "))
        .linha(QStringLiteral("JOIN TabEst1 ON TabEst3b.LkProduto=TabEst1.Controle"))
        .linha(QStringLiteral("WHERE TabEst3b.LkEst3a=:pLkEst3a"))
        .linha(QStringLiteral("ORDER BY TabEst3b.Controle"))
        .parametro(QStringLiteral("pLkEst3a"), controleEst3a);
    return todas(q, sqlLog);
}

std::optional<QString> RecebimentoDe(int lkReceb, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select recebimento from tabest7 where controle=:pControle"))
        .parametro(QStringLiteral("pControle"), lkReceb);
    anota(q, sqlLog);
    if (auto r = q.primeira())
        return CampoTexto(r->value(0));
    return std::nullopt;
}

QList<QSqlRecord> PagamentosDoPedido(int controleEst3a, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select * from tabest3r where lkest3a=:pLkEst3a"))
        .parametro(QStringLiteral("pLkEst3a"), controleEst3a);
    return todas(q, sqlLog);
}

// Document number, due date and value of each tabcr1 row of the sale, in the database's order
// since there is no ORDER BY.
QList<QSqlRecord> ParcelasDoPedido(int controleEst3a, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select numdoc, vencimento, valor from tabcr1 where lkest3a=:pLkEst3a"))
        .parametro(QStringLiteral("pLkEst3a"), controleEst3a);
    return todas(q, sqlLog);
}

// Every description stored for the ANP code; the list is empty when the code has none.
QStringList DescricoesANP(qint64 codigo, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select Descricao from TabCodANP where Codigo=:pCodigo"))
        .parametro(QStringLiteral("pCodigo"), codigo);
    QStringList r;
    for (const QSqlRecord &l : todas(q, sqlLog))
        r << CampoTexto(l.value(0));
    return r;
}

// Returns all attempts of the sale in key order, except those with a TabNotaCAN row at status 101.
// The IS NOT NULL matters: a single null lknotaem in the subquery would make NOT IN yield no rows
// at all.
QList<QSqlRecord> TentativasPendentes(int controleEst3a, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT * FROM TabnotaEM"))
        .linha(QStringLiteral("WHERE LkEst3a=:pLkEst3a and controle NOT IN "))
        .linha(QStringLiteral(
            "( SELECT lknotaem FROM TabNotaCAN WHERE TabNotaCAN.NfeStatus=101 AND lknotaem IS NOT NULL )"))
        .linha(QStringLiteral("ORDER BY controle"))
        .parametro(QStringLiteral("pLkEst3a"), controleEst3a);
    return todas(q, sqlLog);
}

// Stores what a consultation returned over the attempt, replacing status, its time, receipt and
// XML together; returns 0 when the key no longer exists.
int AtualizaTentativaConsultada(int controleNotaEM, int status, const QDateTime &dhStatus, const QString &recibo,
                                const QString &xml, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "UPDATE TabNotaEM SET NFeStatus=:pNFeStatus, NFeDHStatus=:pDHStatus, NFeRecibo=:pRecibo, NFeXml=:pXML"))
        .linha(QStringLiteral("where controle=:pControle"))
        .parametro(QStringLiteral("pNFeStatus"), status)
        .parametro(QStringLiteral("pDHStatus"), dhStatus)
        .parametro(QStringLiteral("pRecibo"), recibo)
        .parametro(QStringLiteral("pXML"), xml)
        .parametro(QStringLiteral("pControle"), controleNotaEM);
    return executaAlteracao(q, sqlLog);
}

// Removes the attempt row by key and returns the rows deleted, which is 0 when it was already
// gone.
int ApagaTentativa(int controleNotaEM, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("delete from tabnotaem where controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controleNotaEM);
    return executaAlteracao(q, sqlLog);
}

namespace
{
// Binds the nine values InsereTentativa and ReusaTentativa share; each caller then binds its own
// extra parameter.
void parametrosTentativa(ConsultaSQL &q, const TentativaNFe &t)
{
    q.parametro(QStringLiteral("pLkEst3A"), t.lkEst3a)
        .parametro(QStringLiteral("pNumNota"), t.numNota)
        .parametro(QStringLiteral("pSerie"), t.serie)
        .parametro(QStringLiteral("pDHEmit"), t.dataHoraEmissao)
        .parametro(QStringLiteral("pDHSaida"), t.dataHoraSaida)
        .parametro(QStringLiteral("pXML"), t.xml)
        .parametro(QStringLiteral("pNFeStatus"), t.status)
        .parametro(QStringLiteral("pNfe_Chave"), t.chave)
        .parametro(QStringLiteral("pNfe_Ambiente"), t.ambiente);
}
} // namespace

qint64 InsereTentativa(const TentativaNFe &t, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "INSERT INTO TabNotaEM(LKEST3A, NumNota, Serie, DataHoraEmissao, DataHoraSaida, NFeXml, NFeStatus, "
                "NFE_CHAVE, NFE_AMBIENTE, NFeRecibo) "))
        .linha(QStringLiteral(
            "VALUES (:pLkEst3A, :pNumNota, :pSerie, :pDHEmit, :pDHSaida, :pXML, :pNFeStatus, :pNfe_Chave, "
            ":pNfe_Ambiente, :pNFeRecibo)"));
    parametrosTentativa(q, t);
    // Only the insert stores a receipt; ReusaTentativa's statement has no NFeRecibo.
    q.parametro(QStringLiteral("pNFeRecibo"), t.recibo);
    anota(q, sqlLog);
    q.executa();
    return q.ultimoControle();
}

// Rewrites an existing attempt in place with the new sale, number, dates, XML, status, key and
// environment. Its NFeRecibo and NFeDHStatus stay as they were. Returns rows changed.
int ReusaTentativa(int controleNotaEM, const TentativaNFe &t, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("UPDATE TabNotaEM "))
        .linha(QStringLiteral("SET LKEST3A=:pLkEst3A, NumNota=:pNumNota, Serie=:pSerie, DataHoraEmissao=:pDHEmit, "))
        .linha(QStringLiteral("DataHoraSaida=:pDHSaida, NFeXml=:pXML, NFeStatus=:pNFeStatus, NFE_CHAVE=:pNfe_Chave, "
                              "NFE_AMBIENTE=:pNfe_Ambiente"))
        .linha(QStringLiteral("WHERE TabNotaEm.Controle=:PcontroleEM"));
    parametrosTentativa(q, t);
    q.parametro(QStringLiteral("PcontroleEM"), controleNotaEM);
    return executaAlteracao(q, sqlLog);
}

// Changes only NFeStatus on every row the target selects, e.g. to 105 after a send time-out,
// leaving XML and receipt untouched.
int AtualizaStatusPendente(int status, const AlvoTentativa &alvo, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("UPDATE TabNotaEM SET NFeStatus=:pNFeStatus"))
        .parametro(QStringLiteral("pNFeStatus"), status);
    whereTentativa(q, alvo);
    return executaAlteracao(q, sqlLog);
}

// Writes the final answer over the target rows in one statement: XML, status, its time, access key
// and receipt.
int AtualizaStatusFinal(const QString &xml, int status, const QDateTime &dhStatus, const QString &chave,
                        const QString &recibo, const AlvoTentativa &alvo, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("UPDATE TabNotaEM SET NFeXml=:pXML, NFeStatus=:pNFeStatus, NFeDHStatus=:pDHStatus, "
                           "NFE_CHAVE=:pChave, NFeRecibo=:pRecibo "))
        .parametro(QStringLiteral("pXML"), xml)
        .parametro(QStringLiteral("pNFeStatus"), status)
        .parametro(QStringLiteral("pDHStatus"), dhStatus)
        .parametro(QStringLiteral("pChave"), chave)
        .parametro(QStringLiteral("pRecibo"), recibo);
    whereTentativa(q, alvo);
    return executaAlteracao(q, sqlLog);
}

// The key column depends on the environment, and as a column name it goes into the text rather
// than into a parameter; the other environment's key is left untouched. TipoDoc is always written
// as NF.
int AtualizaVendaEmitida(int controleEst3a, bool producao, const QString &chave, const QDate &dataNota, int numNota,
                         const QString &serie, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("UPDATE TabEst3a SET ") +
            (producao ? QStringLiteral("NFE_CHAVE_PROD=:pChave, ") : QStringLiteral("NFE_CHAVE_TEST=:pChave, ")) +
            QStringLiteral("DataNota=:pDataNota, Nota=:pNumNota, Serie=:pNumSerie, TipoDoc=:pTipoDoc"))
        .linha(QStringLiteral("WHERE TabEst3a.Controle=:pControle"))
        .parametro(QStringLiteral("pChave"), chave)
        .parametro(QStringLiteral("pDataNota"), dataNota)
        .parametro(QStringLiteral("pNumNota"), numNota)
        .parametro(QStringLiteral("pNumSerie"), serie)
        .parametro(QStringLiteral("pTipoDoc"), QStringLiteral("NF"))
        .parametro(QStringLiteral("pControle"), controleEst3a);
    return executaAlteracao(q, sqlLog);
}

// cProdANP is set, and its parameter bound, only when a code is given; otherwise the product keeps
// its stored ANP code.
int AtualizaProdutoEmitido(int lkProduto, const QString &ncm, std::optional<qint64> codigoANP, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("update tabest1 set codipi=:pNCM") +
            (codigoANP ? QStringLiteral(", cProdANP=:pANP") : QString()) +
            QStringLiteral(" where controle=:pLkProduto"))
        .parametro(QStringLiteral("pNCM"), ncm)
        .parametro(QStringLiteral("pLkProduto"), lkProduto);
    if (codigoANP)
        q.parametro(QStringLiteral("pANP"), *codigoANP);
    return executaAlteracao(q, sqlLog);
}

// The rate goes through Currency::fromDouble before binding, so the column receives that value
// rather than the raw double.
int AtualizaItemEmitido(int lkEst3b, double icms, const QString &cfop, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("update tabest3b set icms=:pICMS, cfopprod=:pCFOP where controle=:pLkEst3b"))
        .parametro(QStringLiteral("pICMS"), Currency::fromDouble(icms))
        .parametro(QStringLiteral("pCFOP"), cfop)
        .parametro(QStringLiteral("pLkEst3b"), lkEst3b);
    return executaAlteracao(q, sqlLog);
}

// Every address field and the registration are overwritten, empty values included.
int AtualizaEnderecoCliente(int controleCliente, const EnderecoCliente &e, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("update tabcli set endereco=:pEnd, endnumero=:pEndNum, endcomplemento=:pEndComp, cep=:pCEP, "
                           "cidade=:pCidade, bairro=:pBairro, telefone=:pTel, insc=:pInsc where controle=:pControle"))
        .parametro(QStringLiteral("pEnd"), e.endereco)
        .parametro(QStringLiteral("pEndNum"), e.numero)
        .parametro(QStringLiteral("pEndComp"), e.complemento)
        .parametro(QStringLiteral("pCEP"), e.cep)
        .parametro(QStringLiteral("pCidade"), e.cidade)
        .parametro(QStringLiteral("pBairro"), e.bairro)
        .parametro(QStringLiteral("pTel"), e.telefone)
        .parametro(QStringLiteral("pInsc"), e.insc)
        .parametro(QStringLiteral("pControle"), controleCliente);
    return executaAlteracao(q, sqlLog);
}

// Name and password are upper-cased on both sides, so neither is compared with regard to case. No
// sqlLog is taken, so the statement text is never copied out.
std::optional<QSqlRecord> ConsultaLogin(const QString &usuario, const QString &senha)
{
    // The values are bound, never placed in the text: a typed name cannot change the query.
    ConsultaSQL q;
    q.linha(QStringLiteral("select * from tabuser where upper(nome)=:pNome and upper(senha)=:pSenha"))
        .parametro(QStringLiteral("pNome"), usuario.toUpper())
        .parametro(QStringLiteral("pSenha"), senha.toUpper());
    return q.primeira();
}

// Returns the Controle of the note's first letter (lowest key), or 0 when it has none. A failure
// also returns 0, with the text logged and put in *erro, so only *erro tells the two cases apart.
int VerificaCCeEmitida(int controleNotaEM, QString *erro)
{
    RegistraLog(QStringLiteral("TNfe.VerificaCCeEmitida: Verificando se TabNotaEM.Controle=") +
                QString::number(controleNotaEM) + QStringLiteral(" já teve CCe emitida"));
    try {
        ConsultaSQL q;
        q.linha(QStringLiteral("SELECT TabNotaCCe.Controle"))
            .linha(QStringLiteral("FROM TabNotaCCe"))
            .linha(QStringLiteral("WHERE TabNotaCCe.LkNotaEM=:pControleEM"))
            .linha(QStringLiteral("ORDER BY TabNotaCCe.Controle"))
            .parametro(QStringLiteral("pControleEM"), controleNotaEM);
        if (auto r = q.primeira())
            return CampoInteiro(r->value(0));
        return 0;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        if (erro)
            *erro = e.mensagem();
        return 0;
    }
}

// True when cProdANP already exists or was added; false when reading the columns or altering the
// table throws, with the error logged.
bool AdicionaCampoANP()
{
    // Opening the table: its columns come with an empty read.
    QSqlRecord colunas;
    try {
        ConsultaSQL abre;
        abre.linha(QStringLiteral("SELECT * FROM TabEst1 WHERE 1=0")).executa();
        colunas = abre.registro();
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        return false;
    }
    // Names are compared in lower case, so a column spelled CPRODANP already counts as present.
    for (int i = 0; i < colunas.count(); ++i)
        if (colunas.fieldName(i).toLower() == QLatin1String("cprodanp"))
            return true;
    try {
        ConsultaSQL q;
        q.linha(QStringLiteral("ALTER TABLE TabEst1 ADD cProdANP int")).executa();
        return true;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        return false;
    }
}

// A key can have one row per TabConfig1 row (see CriaChaveConfig2), and the lowest Controle gives
// the value; an empty optional when the key has no row.
std::optional<QString> ValorConfig2(const QString &chave, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "SELECT TabConfig2.Value FROM TabConfig2 WHERE TabConfig2.Key=:pChave ORDER BY TabConfig2.Controle"))
        .parametro(QStringLiteral("pChave"), chave);
    anota(q, sqlLog);
    if (auto r = q.primeira())
        return CampoTexto(r->value(0));
    return std::nullopt;
}

// Updates every row of the key at once and returns the rows changed, which is 0 when the key does
// not exist; no row is created.
int GravaValorConfig2(const QString &chave, const QString &valor, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("UPDATE TabConfig2 SET Value=:pValor WHERE Key=:pChave"))
        .parametro(QStringLiteral("pValor"), valor)
        .parametro(QStringLiteral("pChave"), chave);
    return executaAlteracao(q, sqlLog);
}

namespace
{

// Locks the rows of a number key and returns its value (0 when empty or not a number); none when the
// key has no row.
std::optional<int> travaNumeroConfig2(const QString &chave, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "SELECT TabConfig2.Value FROM TabConfig2 WHERE TabConfig2.Key=:pChave ORDER BY TabConfig2.Controle"))
        .parametro(QStringLiteral("pChave"), chave);
    // On PostgreSQL, FOR UPDATE locks the key's rows until the caller's transaction ends, so
    // another locking read of the same key waits until then; other engines read without a lock.
    if (BancoHostEhPostgres())
        q.linha(QStringLiteral("FOR UPDATE"));
    const QList<QSqlRecord> linhas = todas(q, sqlLog);
    if (linhas.isEmpty())
        return std::nullopt;
    bool ok = false;
    // For example, " 57 " gives 57, while an empty value or "abc" gives 0.
    const int valor = CampoTexto(linhas.first().value(0)).trimmed().toInt(&ok);
    return ok ? valor : 0;
}

} // namespace

// Picks the number for an attempt while holding the counter's lock. The wanted number is kept when
// it is above the counter and no other attempt has it in the same series and environment.
// controleProprio is excluded from that check so a reused row does not block itself. Otherwise the
// result is one past the larger of the counter and the other attempts' highest number: counter
// 120, desejado 118 and highest 125 give 126. ambienteTabela uses TabNotaEM's values (1
// production, 0 homologation).
int ReservaNumeroNota(const QString &chaveNumero, int ambienteTabela, const QString &serie, int desejado,
                      int controleProprio, QString *sqlLog)
{
    // Only this locking read reaches sqlLog; the two count queries below are not logged.
    const std::optional<int> ultimo = travaNumeroConfig2(chaveNumero, sqlLog);
    // A missing counter key is an error here, whereas AvancaNumeroConfig2 returns 0 for it.
    if (!ultimo)
        throw EDatabaseError(QStringLiteral("A chave ") + chaveNumero + QStringLiteral(" não existe em TabConfig2."));

    ConsultaSQL ocupado;
    ocupado
        .linha(QStringLiteral("SELECT count(*) FROM TabNotaEM WHERE NumNota=:pNumNota and Serie=:pSerie and "
                              "NFE_AMBIENTE=:pAmbiente and Controle<>:pControle"))
        .parametro(QStringLiteral("pNumNota"), desejado)
        .parametro(QStringLiteral("pSerie"), serie)
        .parametro(QStringLiteral("pAmbiente"), ambienteTabela)
        .parametro(QStringLiteral("pControle"), controleProprio);
    // With counter 120, a free desejado 121 is returned as is; if another attempt already holds
    // 121, control falls through to the max rule.
    if (desejado > *ultimo && CampoInteiro(ocupado.primeira()->value(0)) == 0)
        return desejado;

    ConsultaSQL maior;
    maior
        .linha(QStringLiteral("SELECT max(NumNota) FROM TabNotaEM WHERE Serie=:pSerie and NFE_AMBIENTE=:pAmbiente and "
                              "Controle<>:pControle"))
        .parametro(QStringLiteral("pSerie"), serie)
        .parametro(QStringLiteral("pAmbiente"), ambienteTabela)
        .parametro(QStringLiteral("pControle"), controleProprio);
    return std::max(*ultimo, CampoInteiro(maior.primeira()->value(0))) + 1;
}

// Moves the counter forward only. It returns 0 when the key is missing and 1 without writing when
// numero is not above the stored value; otherwise it returns the rows GravaValorConfig2 changed.
// With 120 stored, numero 118 returns 1, while numero 121 writes "121".
int AvancaNumeroConfig2(const QString &chave, int numero, QString *sqlLog)
{
    const std::optional<int> ultimo = travaNumeroConfig2(chave, sqlLog);
    if (!ultimo)
        return 0;
    if (numero <= *ultimo)
        return 1;
    return GravaValorConfig2(chave, QString::number(numero), sqlLog);
}

int CriaChaveConfig2(const QString &chave)
{
    ConsultaSQL conta;
    // Keys are created once per TabConfig1 row below, so an empty TabConfig1 first gets one row,
    // NFe.0, to hold the key.
    conta.linha(QStringLiteral("SELECT count(*) FROM TabConfig1"));
    if (CampoInteiro(conta.primeira()->value(0)) == 0) {
        ConsultaSQL novo;
        novo.linha(QStringLiteral("INSERT INTO TabConfig1(Descricao) VALUES (:pDescricao)"))
            .parametro(QStringLiteral("pDescricao"), QStringLiteral("NFe.0"))
            .executa();
    }
    ConsultaSQL existe;
    existe.linha(QStringLiteral("SELECT TabConfig2.Controle FROM TabConfig2 WHERE TabConfig2.Key=:pChave"))
        .parametro(QStringLiteral("pChave"), chave);
    // A key present under any configuration counts as existing, so nothing is added and 0 is
    // returned, even if other configurations lack it.
    if (existe.primeira())
        return 0;
    ConsultaSQL configs;
    configs.linha(QStringLiteral("SELECT Controle FROM TabConfig1 ORDER BY Controle"));
    int criadas = 0;
    // Each configuration gets the key with an empty value, which travaNumeroConfig2 reads as 0;
    // the count returned is the number of rows inserted.
    for (const QSqlRecord &config : configs.linhas()) {
        ConsultaSQL insere;
        insere
            .linha(
                QStringLiteral("INSERT INTO TabConfig2(LkConfig1, Key, Value) VALUES (:pLkConfig1, :pChave, :pValor)"))
            .parametro(QStringLiteral("pLkConfig1"), CampoInteiro(config.value(0)))
            .parametro(QStringLiteral("pChave"), chave)
            .parametro(QStringLiteral("pValor"), QString(QLatin1String("")))
            .executa();
        ++criadas;
    }
    return criadas;
}
