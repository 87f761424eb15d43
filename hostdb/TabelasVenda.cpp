/*
 * Sales-counter queries on the host tables: product lookup and search, payment methods, quotes,
 * customers, card brands, and the recording of a finished sale. Each routine builds a ConsultaSQL
 * with bound parameters, copies its logged text into the optional sqlLog, and maps rows into
 * ProdutoVenda or ClienteVenda through the helpers of the anonymous namespace. The product queries
 * take an optional store: with one, the sale price (and stock) come from tabest10 for that store,
 * otherwise from tabest1. GravaVenda writes header, card, items, stock and cash entry inside one
 * TransacaoBD, confirmed only after every write has run.
 */
#include "hostdb/TabelasVenda.h"

#include "hostdb/ConsultaSQL.h"
#include "hostdb/SessaoBD.h"

namespace
{

// Active-product filter: a null inativo also counts as active. Every query that appends it must
// bind pInativo, which both product searches bind to false.
const QString kAtivo = QStringLiteral("((tabest1.inativo is null) or (tabest1.inativo=:pInativo))");

// Copies the text only when the caller passed a pointer; the routines call it before the rows are
// fetched.
void anota(const ConsultaSQL &q, QString *sqlLog)
{
    if (sqlLog)
        *sqlLog = q.textoLog();
}

// Reads columns by name. Stock comes from "quantidade", which only PesquisaProdutos selects; the
// other product queries do not select it.
ProdutoVenda produtoDe(const QSqlRecord &r)
{
    ProdutoVenda p;
    p.controle = CampoInteiro(r.value(QStringLiteral("controle")));
    p.codigo = CampoTexto(r.value(QStringLiteral("codigo")));
    p.produto = CampoTexto(r.value(QStringLiteral("produto")));
    p.precoVenda = CampoMoeda(r.value(QStringLiteral("precovenda")));
    p.precoCusto = CampoMoeda(r.value(QStringLiteral("precocusto")));
    p.estoque = CampoReal(r.value(QStringLiteral("quantidade")));
    return p;
}

// Logs the query, then converts every returned row.
QList<ProdutoVenda> produtos(ConsultaSQL &q, QString *sqlLog)
{
    anota(q, sqlLog);
    QList<ProdutoVenda> r;
    for (const QSqlRecord &l : q.linhas())
        r.append(produtoDe(l));
    return r;
}

// The document is read from the cgc column.
ClienteVenda clienteDe(const QSqlRecord &r)
{
    ClienteVenda c;
    c.controle = CampoInteiro(r.value(QStringLiteral("controle")));
    c.nome = CampoTexto(r.value(QStringLiteral("nome")));
    c.codigo = CampoTexto(r.value(QStringLiteral("codigo")));
    c.documento = CampoTexto(r.value(QStringLiteral("cgc")));
    return c;
}

} // namespace

// Exact match on code or name. The columns are upper-cased, but txtDig is bound as given, so
// mixed-case text never matches. With a store, only products that have a tabest10 row for it are
// found, priced from tabest10 with cost from tabest1.
QList<ProdutoVenda> ProdutosPorCodigoOuNome(const QString &txtDig, std::optional<int> lkLoja, QString *sqlLog)
{
    ConsultaSQL q;
    if (lkLoja) {
        q.linha(QStringLiteral("select tabest1.controle, tabest1.codigo, tabest1.produto, tabest1.precocusto, "
                               "tabest10.precovenda from tabest1, tabest10"))
            .linha(QStringLiteral("where (tabest10.lkest1=tabest1.controle) and (tabest10.lkloja=:pLoja) and ") +
                   kAtivo)
            .parametro(QStringLiteral("pLoja"), *lkLoja);
    } else {
        q.linha(QStringLiteral(
                    "select tabest1.controle, tabest1.codigo, tabest1.produto, tabest1.precovenda, tabest1.precocusto "
                    "from tabest1"))
            .linha(QStringLiteral("where ") + kAtivo);
    }
    // Follows either WHERE clause. The named parameter txtDig is bound once and used in both
    // comparisons.
    q.linha(QStringLiteral("and ((Upper(tabest1.codigo)=:txtDig) or (Upper(tabest1.Produto)=:txtDig))"))
        .parametro(QStringLiteral("pInativo"), false)
        .parametro(QStringLiteral("txtDig"), txtDig);
    return produtos(q, sqlLog);
}

// The text is trimmed and upper-cased here. An empty text adds no name filter, so every active
// product is listed, ordered by name.
QList<ProdutoVenda> PesquisaProdutos(const QString &texto, std::optional<int> lkLoja, QString *sqlLog)
{
    const QString t = texto.trimmed().toUpper();
    ConsultaSQL q;
    if (lkLoja) {
        q.linha(QStringLiteral("select tabest1.controle, tabest1.codigo, tabest1.produto, tabest1.precocusto, "
                               "tabest10.precovenda, tabest10.quantidade from tabest1, tabest10"))
            .linha(QStringLiteral("where (tabest10.lkest1=tabest1.controle) and (tabest10.lkloja=:pLoja) and ") +
                   kAtivo)
            .parametro(QStringLiteral("pLoja"), *lkLoja);
    } else {
        q.linha(QStringLiteral("select tabest1.controle, tabest1.codigo, tabest1.produto, tabest1.precovenda, "
                               "tabest1.quantidade, tabest1.precocusto from tabest1"))
            .linha(QStringLiteral("where ") + kAtivo);
    }
    if (!t.isEmpty()) {
        // The text is a bound pattern: its own % and _ are matched literally.
        QString padrao = t;
        // The backslash is escaped first; otherwise the escapes added for % and _ would be
        // doubled. Example: "50%_A" becomes "50\%\_A" and is bound as "%50\%\_A%".
        padrao.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        q.linha(QStringLiteral("and (upper(tabest1.produto) like :pTexto escape '\\')"))
            .parametro(QStringLiteral("pTexto"), QLatin1Char('%') + padrao + QLatin1Char('%'));
    }
    // ORDER BY is appended after the optional LIKE line so it stays the last clause in both cases.
    q.linha(QStringLiteral("order by tabest1.produto")).parametro(QStringLiteral("pInativo"), false);
    return produtos(q, sqlLog);
}

// No active filter and no store: inactive products match too, priced from tabest1. The code is
// trimmed and upper-cased before binding.
QList<ProdutoVenda> ProdutosPorCodigo(const QString &codigo, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "select controle, codigo, produto, precocusto, precovenda from tabest1 where upper(codigo)=:pCod"))
        .parametro(QStringLiteral("pCod"), codigo.trimmed().toUpper());
    return produtos(q, sqlLog);
}

// Lookup by key with no active filter; returns the list the shared converter builds.
QList<ProdutoVenda> ProdutoPorControle(int controle, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral(
                "select Controle, Codigo, Produto, PrecoVenda, PrecoCusto from tabest1 where Controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controle);
    return produtos(q, sqlLog);
}

// somaenteCartaoDinheiro wins over aceitaCheque. It keeps only the keys bound as pDinheiro (2) and
// pCartao (5); without cheques every key above the one bound as pCheque (1) is kept.
QList<QSqlRecord> FormasPagamento(bool aceitaCheque, bool somenteCartaoDinheiro, QString *sqlLog)
{
    ConsultaSQL q;
    if (somenteCartaoDinheiro)
        q.linha(QStringLiteral("select * from tabest7 where (controle=:pDinheiro) or (controle=:pCartao)"))
            .parametro(QStringLiteral("pDinheiro"), 2)
            .parametro(QStringLiteral("pCartao"), 5);
    else if (aceitaCheque)
        q.linha(QStringLiteral("select * from tabest7"));
    else
        q.linha(QStringLiteral("select * from tabest7 where controle>:pCheque"))
            .parametro(QStringLiteral("pCheque"), 1);
    // Appended after each branch, with or without a WHERE clause.
    q.linha(QStringLiteral("order by controle"));
    anota(q, sqlLog);
    return q.linhas();
}

// The first row of the quote, none when the number has no row.
std::optional<QSqlRecord> Orcamento(int numero, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select * from tabest4 where controle=:pNumero"))
        .parametro(QStringLiteral("pNumero"), numero);
    anota(q, sqlLog);
    return q.primeira();
}

QList<QSqlRecord> ItensOrcamento(int numero, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select * from tabest5 where lkorcamento=:pNumero order by controle"))
        .parametro(QStringLiteral("pNumero"), numero);
    anota(q, sqlLog);
    return q.linhas();
}

// The document is compared exactly as stored, so the caller must pass it in the same format; with
// several matches the first row is used.
std::optional<ClienteVenda> ClientePorDocumento(const QString &documentoFormatado, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select controle, nome, codigo, cgc from tabcli where cgc=:pCgc"))
        .parametro(QStringLiteral("pCgc"), documentoFormatado);
    anota(q, sqlLog);
    const auto r = q.primeira();
    return r ? std::optional<ClienteVenda>(clienteDe(*r)) : std::nullopt;
}

std::optional<ClienteVenda> ClientePorControle(int controle, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select controle, cgc, nome, codigo from tabcli where controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controle);
    anota(q, sqlLog);
    const auto r = q.primeira();
    return r ? std::optional<ClienteVenda>(clienteDe(*r)) : std::nullopt;
}

// Every card row is read and compared in the program. bandeira is compared as given, not trimmed
// or upper-cased, and the first match wins.
std::optional<int> CartaoPorNome(const QString &bandeira, QString *sqlLog)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select controle, cartao from tabcart"));
    anota(q, sqlLog);
    // Trimmed and upper-cased in the program: the same on both engines whatever their trim rules.
    for (const QSqlRecord &r : q.linhas())
        if (CampoTexto(r.value(QStringLiteral("cartao"))).trimmed().toUpper() == bandeira)
            return CampoInteiro(r.value(QStringLiteral("controle")));
    return std::nullopt;
}

// Each statement's text goes to log just before it runs. The result holds the order number, the
// sum of the recorded items and the names of products not found.
VendaGravada GravaVenda(const VendaGravar &v, const std::function<void(const QString &)> &log)
{
    const auto registra = [&](const ConsultaSQL &q) {
        if (log)
            log(q.textoLog());
    };
    VendaGravada r;
    TransacaoBD transacao;

    // Header; its key is the order number.
    {
        // The header is recorded with venda true and lktipo 2. A zero seller or customer, an empty
        // note and a missing store are written as NULL.
        ConsultaSQL q;
        q.linha(QStringLiteral("insert into tabest3a(data, hora, venda, lkreceb, lkuser, lktipo, lkvendedor, "
                               "lkcliente, obs, lkloja)"))
            .linha(QStringLiteral("values(:pData, :pHora, :pVenda, :pLkReceb, :pLkUser, :pLkTipo, :pLkVendedor, "
                                  ":pLkCliente, :pObs, :pLkLoja)"))
            .parametro(QStringLiteral("pData"), v.data)
            .parametro(QStringLiteral("pHora"), v.hora)
            .parametro(QStringLiteral("pVenda"), true)
            .parametro(QStringLiteral("pLkReceb"), v.lkReceb)
            .parametro(QStringLiteral("pLkUser"), v.lkUser)
            .parametro(QStringLiteral("pLkTipo"), 2);
        if (v.lkVendedor > 0)
            q.parametro(QStringLiteral("pLkVendedor"), v.lkVendedor);
        else
            q.nulo(QStringLiteral("pLkVendedor"));
        if (v.lkCliente > 0)
            q.parametro(QStringLiteral("pLkCliente"), v.lkCliente);
        else
            q.nulo(QStringLiteral("pLkCliente"));
        if (!v.obs.isEmpty())
            q.parametro(QStringLiteral("pObs"), v.obs);
        else
            q.nulo(QStringLiteral("pObs"));
        if (v.lkLoja)
            q.parametro(QStringLiteral("pLkLoja"), *v.lkLoja);
        else
            q.nulo(QStringLiteral("pLkLoja"));
        // PostgreSQL returns the new key through RETURNING; the other engine reads the last
        // inserted key.
        const bool postgres = BancoHostEhPostgres();
        if (postgres)
            q.linha(QStringLiteral("returning controle"));
        registra(q);
        q.executa();
        if (postgres)
            r.pedido = q.proxima() ? CampoInteiro(q.campo(QStringLiteral("controle"))) : 0;
        else
            r.pedido = int(q.ultimoControle());
        // Without a key the routine throws before any card, item or cash row is written.
        if (r.pedido <= 0)
            throw EDatabaseError(QStringLiteral("O banco de dados não devolveu a chave da venda gravada."));
        // The order number is set to the row's own key, so pedido equals controle.
        ConsultaSQL p;
        p.linha(QStringLiteral("update tabest3a set pedido=:pPedido where controle=:pControle"))
            .parametro(QStringLiteral("pPedido"), r.pedido)
            .parametro(QStringLiteral("pControle"), r.pedido);
        registra(p);
        p.executa();
    }

    // The card row records v.total, not the item sum. parcloja is true for more than one
    // instalment, and the typed name is kept only when no card key was chosen.
    if (v.cartao) {
        const CartaoVendaGravar &c = *v.cartao;
        ConsultaSQL q;
        q.linha(QStringLiteral("insert into tabcar1(data, hora, valor, autoriza, lkcartao, numcard, validade, "
                               "parcelas, lkcliente, lkest3a, parcloja, nome)"))
            .linha(QStringLiteral("values(:pData, :pHora, :pValor, :pAutoriza, :pLkCartao, :pNumCard, :pValidade, "
                                  ":pParcelas, :pLkCliente, :pLkEst3a, :pParcLoja, :pNome)"))
            .parametro(QStringLiteral("pData"), v.data)
            .parametro(QStringLiteral("pHora"), v.hora)
            .parametro(QStringLiteral("pValor"), v.total)
            .parametro(QStringLiteral("pAutoriza"), c.autorizacao)
            .parametro(QStringLiteral("pLkCartao"), c.lkCartao)
            .parametro(QStringLiteral("pNumCard"), c.numeroCartao)
            .parametro(QStringLiteral("pValidade"), c.validade)
            .parametro(QStringLiteral("pParcelas"), c.parcelas)
            .parametro(QStringLiteral("pLkCliente"), v.lkCliente)
            .parametro(QStringLiteral("pLkEst3a"), r.pedido)
            .parametro(QStringLiteral("pParcLoja"), c.parcelas > 1);
        if (c.lkCartao == 0)
            q.parametro(QStringLiteral("pNome"), c.nome);
        else
            q.nulo(QStringLiteral("pNome"));
        registra(q);
        q.executa();
    }

    // Items without a product key are skipped silently. A product key with no tabest1 row is
    // skipped too; its name, when not empty, is reported in naoEncontrados. Neither kind counts in
    // somaItens.
    for (const ItemVendaGravar &i : v.itens) {
        if (i.lkEst1 <= 0)
            continue;
        ConsultaSQL existe;
        existe.linha(QStringLiteral("select quantidade from tabest1 where controle=:pControle"))
            .parametro(QStringLiteral("pControle"), i.lkEst1);
        registra(existe);
        if (!existe.primeira()) {
            if (!i.produto.isEmpty())
                r.naoEncontrados << i.produto;
            continue;
        }
        // acrescimo is the charged total above the original price, never negative. Example:
        // original 10 × 3 gives total 30; valorTotal 33 gives acrescimo 3, while 27 gives -3,
        // clamped to 0. The lucro bound below with price 12 and cost 8 is (12 - 8) × 3 = 12.
        const Currency quantidade = Currency::fromDouble(i.quantidade);
        const Currency total = i.valorOriginal * i.quantidade;
        Currency acrescimo = i.valorTotal - total;
        if (acrescimo < Currency())
            acrescimo = Currency();
        ConsultaSQL q;
        q.linha(QStringLiteral(
                    "insert into tabest3b(datainc,lkest3a,lkproduto,quantidade,totvenda,total,lucro,acrescimo) "))
            .linha(QStringLiteral("values(:pData,:pLkEst3a,:pLkProduto,:pQuant,:pTotVenda,:pTotal,:pLucro,:pAcre)"))
            .parametro(QStringLiteral("pData"), v.data)
            .parametro(QStringLiteral("pLkEst3a"), r.pedido)
            .parametro(QStringLiteral("pLkProduto"), i.lkEst1)
            .parametro(QStringLiteral("pQuant"), quantidade)
            .parametro(QStringLiteral("pTotVenda"), i.valorTotal)
            .parametro(QStringLiteral("pTotal"), total)
            .parametro(QStringLiteral("pLucro"), (i.valorUnitario - i.custo) * i.quantidade)
            .parametro(QStringLiteral("pAcre"), acrescimo);
        registra(q);
        q.executa();
        // Only inserted items are summed; this sum is the cash entry's value.
        r.somaItens += i.valorTotal;

        // Stock taken in the database itself, so that two counters selling the same product at once
        // both count.
        ConsultaSQL e;
        // Stock is taken once for each inserted item.
        e.linha(QStringLiteral("update tabest1 set quantidade=quantidade-:pQuant where controle=:pControle"))
            .parametro(QStringLiteral("pQuant"), quantidade)
            .parametro(QStringLiteral("pControle"), i.lkEst1);
        registra(e);
        e.executa();
        // The store's stock is lowered as well. A product without a tabest10 row for the store has
        // nothing to update.
        if (v.lkLoja) {
            if (log)
                log(QStringLiteral("Atualizando quantidade da loja"));
            ConsultaSQL l;
            l.linha(QStringLiteral(
                        "update tabest10 set quantidade=quantidade-:pQuant where lkest1=:pLkEst1 and lkloja=:pLkLoja"))
                .parametro(QStringLiteral("pQuant"), quantidade)
                .parametro(QStringLiteral("pLkEst1"), i.lkEst1)
                .parametro(QStringLiteral("pLkLoja"), *v.lkLoja);
            registra(l);
            l.executa();
        }
    }

    // first is the account and second the cash register. The value is somaItens, which leaves out
    // skipped items.
    if (v.caixa) {
        ConsultaSQL q;
        q.linha(QStringLiteral(
                    "insert into tabcx1(data,historico,numdoc,valor,operacao,lkconta,lkcaixa,lkuser,lkest3a,datalanc)"))
            .linha(QStringLiteral("values(:pData,:pHistorico,:pNumDoc,:pValor,:pOperacao,:pLkConta,:pLkCaixa,:pLkUser,"
                                  ":pLkEst3a,:pDataLanc)"))
            .parametro(QStringLiteral("pData"), v.data)
            .parametro(QStringLiteral("pDataLanc"), v.data)
            .parametro(QStringLiteral("pHistorico"), QStringLiteral("Venda"))
            .parametro(QStringLiteral("pNumDoc"), QString::number(r.pedido))
            .parametro(QStringLiteral("pValor"), r.somaItens)
            .parametro(QStringLiteral("pOperacao"), QStringLiteral("E"))
            .parametro(QStringLiteral("pLkConta"), v.caixa->first)
            .parametro(QStringLiteral("pLkCaixa"), v.caixa->second)
            .parametro(QStringLiteral("pLkUser"), v.lkUser)
            .parametro(QStringLiteral("pLkEst3a"), r.pedido);
        registra(q);
        q.executa();
    }

    // Confirmed only after every statement has executed; a throw earlier skips this call.
    transacao.confirma();
    return r;
}
