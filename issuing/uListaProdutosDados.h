#pragma once
// Step 2 of an issue without its window: the order's items as the item grid holds them (one record per
// item with the columns of the step-2 item query), the checks "&Emitir NFe..." runs on them, and the
// product list for the companion product service.

#include <QList>
#include <QSqlRecord>
#include <QString>

// The item grid: rows of the step-2 item query, edited in place by the screen.
using TItensEtapa2 = QList<QSqlRecord>;

// Reads the order's items (with TabEst1.cProdANP when the fuel box is ticked) and prepares them for the
// grid: every CFOPProd becomes the step-1 CFOP without punctuation, and in Simples Nacional a CST of
// the normal regime (starting with "0") is cleared so that a CSOSN must be chosen. Throws
// EDatabaseError when the query fails.
TItensEtapa2 ItensParaEtapa2(int controleEst3a, const QString &cfopEtapa1, bool combustivel, bool simplesNacional);

// The item columns that hold a number (the ICMS rate): shown and typed in the operator's form.
bool ColunaNumericaItem(const QString &campo);
// The value of an item column as the grid shows and edits it: numbers in the operator's form
// ("12,5", "1.234,56"), texts as they are.
QString TextoValorItem(const QVariant &valor, const QString &campo);
// Stores what the operator typed into an item column. A number column takes a number in the operator's
// form ("12,5", "1.234,56", also "12.5"), stored as a number, or nothing (an empty text); anything else,
// or a negative number, is refused with a warning naming the column (`titulo`) and the item keeps its
// value. Text columns take the text as typed. True when stored.
bool DefineValorItem(QSqlRecord &item, const QString &campo, const QString &titulo, const QString &texto);

// Writes a value into the column of every item ("Repetir CFOP", "Repetir CSOSN").
void RepeteValor(TItensEtapa2 &itens, const QString &coluna, const QString &valor);

// The item checks of "&Emitir NFe...": every column filled (except those about IPI, weights, GTIN,
// ANP, CEST, origin, maker and unit; ICMS only in the normal regimes), a valid CFOP and an NCM of 8
// digits. The first failing item stops the checks with a warning and returns false (its index in
// *itemComFalha). Passing items get their CFOP without punctuation. On success the product list is
// built into EmissaoAtual.ListaProdutosGTIN.
bool VerificaItensEtapa2(TItensEtapa2 &itens, bool simplesNacional, int *itemComFalha = nullptr);

// The product list for the companion product service: for each item whose code does not start with
// "200", whose GTIN is valid and whose description is longer than 5 characters and does not start with
// "TESTE", the columns Codigo, Produto, Fabricante, Unidade, NCM, PesoBruto, PesoLiq joined without
// separator (texts padded to the column's width, numbers as "0.00" or "0" padded to 10).
QString MontaListaProdutos(const TItensEtapa2 &itens);
