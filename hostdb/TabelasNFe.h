#pragma once
// The host-table queries of the issuing workflow and of the NF-e tables (TabNotaEM, TabNotaCan,
// TabNotaCCe), one routine per query. Each keeps the host suite's query text; every value is a
// bound parameter. These routines throw EDatabaseError on a database failure (callers catch at
// their top level and log "Ocorreu um erro do tipo " + className() + ...); the three routines
// NotaEmitida, VerificaCCeEmitida and AdicionaCampoANP report as their callers expect instead.
//
// Where a caller logs the SQL, the optional sqlLog receives the text with the values in place.

#include "hostdb/ConsultaSQL.h"
#include "hostdb/StatusNFe.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// --- Order search and pre-checks ---------------------------------------------------------------

// Search modes of the order search screen, in combo order.
enum class ModoPesquisaPedido { NumeroPedido = 0, Data = 1, CodigoCliente = 2, NomeCliente = 3 };

// Runs the order search and returns the open query (scrollable, for a grid model). Columns:
// Controle, Data, Pedido, Nota, Nome, Codigo. valor: the order number (int), the date (QDate), the
// customer code or the customer name as typed (trimmed and upper-cased here; the name is searched
// with "%" on both sides).
QSqlQuery PesquisaPedidos(ModoPesquisaPedido modo, const QVariant &valor, QString *sqlLog = nullptr);

// A completed sale with no note yet.
struct VendaSemNota {
    int controle = 0;
    QDate data;
    QTime hora;
    QString loja; // multi-store databases only
};
// The last row of the open-sales query (the query has no ORDER BY; rows come in key order).
// With a store (multi-store databases) only that store's sales count, also for store 0 (a user
// without a store is offered none).
std::optional<VendaSemNota> UltimaVendaSemNota(std::optional<int> lkLoja = std::nullopt, QString *sqlLog = nullptr);

// TabNotaEM.Controle of a valid note of the order (status 0 and no accepted cancellation), 0 for
// none, -1 when the database failed (logged; the database's text in *erro).
int NotaEmitida(int controleEst3a, QString *erro = nullptr);

// Date-time of the accepted cancellation (status 101 or 135) of a note, if it has one.
std::optional<QDateTime> DataCancelamento(int controleNotaEM, QString *sqlLog = nullptr);

// "select * from tabest3b where lkest3a=" + order.
QList<QSqlRecord> ItensDoPedido(int controleEst3a, QString *sqlLog = nullptr);

// --- Step 1 and step 2 ---------------------------------------------------------------------------

// Order header with customer, sale type and payment method (TabEst3a.*, TabCli.*, TabEst6.Tipo,
// TabEst7.Recebimento); none when the order does not exist.
std::optional<QSqlRecord> CabecalhoPedido(int controleEst3a, QString *sqlLog = nullptr);

// Keys of the electronic coupons issued and not cancelled for the order.
QStringList ChavesCFeDoPedido(int controleEst3a, QString *sqlLog = nullptr);

// Items of the order with their products (step 2). comANP adds TabEst1.cProdANP.
QList<QSqlRecord> ItensEtapa2(int controleEst3a, bool comANP, QString *sqlLog = nullptr);

// --- Building the document -----------------------------------------------------------------------

// Name of a payment method (TabEst7.Recebimento), none when the key does not exist.
std::optional<QString> RecebimentoDe(int lkReceb, QString *sqlLog = nullptr);
// Payments of the order (TabEst3r: LkEst3a, LkEst7, Valor).
QList<QSqlRecord> PagamentosDoPedido(int controleEst3a, QString *sqlLog = nullptr);
// Receivable instalments of the order: numdoc, vencimento, valor.
QList<QSqlRecord> ParcelasDoPedido(int controleEst3a, QString *sqlLog = nullptr);
// Descriptions of a fuel code (normally one row; the caller logs any other count).
QStringList DescricoesANP(qint64 codigo, QString *sqlLog = nullptr);

// --- Attempts of an issue (TabNotaEM) -------------------------------------------------------------

// Rows of the order's attempts that have no cancellation of status 101.
QList<QSqlRecord> TentativasPendentes(int controleEst3a, QString *sqlLog = nullptr);

// After consulting a pending attempt: status, status date-time, receipt and XML. Rows changed.
int AtualizaTentativaConsultada(int controleNotaEM, int status, const QDateTime &dhStatus, const QString &recibo,
                                const QString &xml, QString *sqlLog = nullptr);
// Deletes an attempt row. Rows deleted.
int ApagaTentativa(int controleNotaEM, QString *sqlLog = nullptr);

// One issue attempt as it is recorded before sending.
struct TentativaNFe {
    int lkEst3a = 0;
    int numNota = 0;
    QString serie;
    QDateTime dataHoraEmissao;
    QDateTime dataHoraSaida;
    QString xml;
    int status = StatusNFe::Criada;
    QString chave;
    int ambiente = StatusNFe::AmbienteHomologacao; // 1 production, 0 homologation
    QString recibo;                                // the placeholder of a new row
};
// Inserts a new attempt; returns its Controle.
qint64 InsereTentativa(const TentativaNFe &t, QString *sqlLog = nullptr);
// Rewrites an earlier attempt row (the placeholder is not used). Rows changed.
int ReusaTentativa(int controleNotaEM, const TentativaNFe &t, QString *sqlLog = nullptr);

// Which attempt row a status update changes: the new row (by placeholder and order), the reused
// row (by key), or every row of the order.
struct AlvoTentativa {
    enum Tipo { PorRecibo, PorControle, PorPedido } tipo = PorPedido;
    QString recibo;
    int lkEst3a = 0;
    int controle = 0;

    static AlvoTentativa porRecibo(const QString &recibo, int lkEst3a) { return {PorRecibo, recibo, lkEst3a, 0}; }
    static AlvoTentativa porControle(int controle) { return {PorControle, {}, 0, controle}; }
    static AlvoTentativa porPedido(int lkEst3a) { return {PorPedido, {}, lkEst3a, 0}; }
};
// Pending status after an unanswered or in-processing send. Rows changed.
int AtualizaStatusPendente(int status, const AlvoTentativa &alvo, QString *sqlLog = nullptr);
// Final record of an authorised or denied note. Rows changed.
int AtualizaStatusFinal(const QString &xml, int status, const QDateTime &dhStatus, const QString &chave,
                        const QString &recibo, const AlvoTentativa &alvo, QString *sqlLog = nullptr);

// --- Write-back after an issue ----------------------------------------------------------------------

// Records the issued note on the sale: the production or test key column, date, number, series and
// TipoDoc "NF". Rows changed.
int AtualizaVendaEmitida(int controleEst3a, bool producao, const QString &chave, const QDate &dataNota, int numNota,
                         const QString &serie, QString *sqlLog = nullptr);
// Product NCM and, when given, its fuel code. Rows changed.
int AtualizaProdutoEmitido(int lkProduto, const QString &ncm, std::optional<qint64> codigoANP,
                           QString *sqlLog = nullptr);
// Item ICMS rate and CFOP. Rows changed.
int AtualizaItemEmitido(int lkEst3b, double icms, const QString &cfop, QString *sqlLog = nullptr);

// Recipient address columns the user corrected.
struct EnderecoCliente {
    QString endereco;
    QString numero;
    QString complemento;
    QString cep;
    QString cidade;
    QString bairro;
    QString telefone;
    QString insc;
};
int AtualizaEnderecoCliente(int controleCliente, const EnderecoCliente &e, QString *sqlLog = nullptr);

// --- Login, correction letters, fuel column ---------------------------------------------------------

// The host user whose name and password match, both compared upper-cased; none when no row matches.
// The row carries Controle, Nome, Senha, Inativo, Nivel, DescMax, LkVend, PVAltPreco, LkLoja.
std::optional<QSqlRecord> ConsultaLogin(const QString &usuario, const QString &senha);

// Controle of the note's first correction letter, 0 when none (or when the query failed: logged,
// the database's text in *erro).
int VerificaCCeEmitida(int controleNotaEM, QString *erro = nullptr);

// Adds TabEst1.cProdANP when the table lacks it. False when the table cannot be read or the column
// could not be added.
bool AdicionaCampoANP();

// --- Settings table (TabConfig2) --------------------------------------------------------------------

// Value of the first row of a key; none when the key has no row.
std::optional<QString> ValorConfig2(const QString &chave, QString *sqlLog = nullptr);
// Writes the value into every row of the key (one per TabConfig1 row). Rows changed.
int GravaValorConfig2(const QString &chave, const QString &valor, QString *sqlLog = nullptr);
// --- Note numbers shared by several workstations ----------------------------------------------------
// Both run inside a TransacaoBD. They first lock the rows of the number key (PostgreSQL: SELECT ...
// FOR UPDATE; on SQLite the IMMEDIATE transaction holds the database's write lock already), so that
// two workstations never read the same last number.

// The number a new attempt of this environment (TabNotaEM.NFE_AMBIENTE) and series gets: `desejado`
// (the number shown at step 1) when it is above the last recorded number (the key's value) and no
// other attempt row (any but `controleProprio`, the row being rewritten) holds it; otherwise the next
// free number, above both.
int ReservaNumeroNota(const QString &chaveNumero, int ambienteTabela, const QString &serie, int desejado,
                      int controleProprio, QString *sqlLog = nullptr);
// Raises the number key's value to `numero`, never lowering it (another workstation may have recorded
// a higher number meanwhile). Rows of the key (0 when it has none).
int AvancaNumeroConfig2(const QString &chave, int numero, QString *sqlLog = nullptr);

// Makes sure the key has a row for every TabConfig1 row (creating the TabConfig1 row "NFe.0" when
// the table is empty), with an empty value. Returns the rows added.
int CriaChaveConfig2(const QString &chave);
