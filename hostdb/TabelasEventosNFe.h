#pragma once
// The host-table queries of the after-issue operations on one note or one range of numbers: the note
// read by the cancellation and correction-letter screens, the rows they write (TabNotaCan, TabNotaCCe,
// TabNotaIN), the sale a cancellation clears, and the lookups of the unattended forms. Every value is a
// bound parameter; each routine throws EDatabaseError on a database failure. The optional sqlLog
// receives the text with the values in place, for the run log.

#include "hostdb/ConsultaSQL.h"

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <optional>

// The note with every TabNotaEM column, the order's Pedido and the client's Nome; none when the key
// has no row.
std::optional<QSqlRecord> NotaParaCancelamento(int controleNotaEM, QString *sqlLog = nullptr);

// One TabNotaCan row. Returns its Controle.
struct CancelamentoNota {
    int lkNotaEM = 0;
    QDateTime dataHora;
    QString xml; // the processed cancellation event
    int status = 0;
    QString recibo; // the event's protocol
};
qint64 InsereCancelamento(const CancelamentoNota &c, QString *sqlLog = nullptr);

// The sale of a cancelled note: marked cancelled, its note, series, date, document type, keys and
// environment cleared. Rows changed.
int MarcaVendaCancelada(int controleEst3a, QString *sqlLog = nullptr);

// The note of a correction letter: Controle, NFE_CHAVE, NFeStatus, NfeXML, the order's Pedido and
// Nota and the client's Nome; none when the key has no row.
std::optional<QSqlRecord> NotaParaCCe(int controleNotaEM, QString *sqlLog = nullptr);

// Sequences of the letters recorded for the note, in ascending order.
QList<int> SequenciasCCe(int controleNotaEM, QString *sqlLog = nullptr);

// One TabNotaCCe row. Returns its Controle.
struct CartaCorrecaoNota {
    int lkNotaEM = 0;
    int sequencia = 0;
    QDateTime dataHora; // SEFAZ's registration of the event
    QString correcao;
    QString xml; // the processed event
    int status = 0;
    QString recibo; // the event's protocol
};
qint64 InsereCCe(const CartaCorrecaoNota &c, QString *sqlLog = nullptr);

// The letters of the note with the note's XML (columns Controle, XMLEvento, XMLNFe), in the order they
// were recorded.
QList<QSqlRecord> CCesParaImpressao(int controleNotaEM, QString *sqlLog = nullptr);

// One TabNotaIN row. Returns its Controle.
struct InutilizacaoNumeros {
    QDateTime dataHora;
    int ano = 0;
    int modelo = 55;
    int serie = 0;
    int numeroInicial = 0;
    int numeroFinal = 0;
    QString xml; // the processed voiding
    int status = 0;
    QString recibo; // the voiding's protocol
};
qint64 InsereInutilizacao(const InutilizacaoNumeros &i, QString *sqlLog = nullptr);

// TabNotaEM.Controle of the authorised note (status 0) with this access key, the latest when more than
// one; none when there is none.
std::optional<int> NotaAutorizadaPorChave(const QString &chave, QString *sqlLog = nullptr);

// The host user with this key (tabuser.*); none when there is none.
std::optional<QSqlRecord> UsuarioPorControle(int controle, QString *sqlLog = nullptr);
