#pragma once
// The rows and rules of the notes browser without its window: the issued notes (all, or of a period)
// with their cancellation, the accepted correction letters of a note, how a row shows, and the
// 24-hour rule of the cancellation.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <optional>

// Issued notes (statuses 100, 110, 301, 302 and 0) with Controle, NumNota, Serie, DataHoraEmissao,
// NFeXML, NFeStatus, LkEst3a and, from their cancellation, StatusCAN, DataHoraCAN, XMLCAN. Without a
// period: all, newest first; with one: from the initial date at 00:00 to the end of the final date,
// by series and number (highest first). Throws EDatabaseError.
QList<QSqlRecord> NotasEmitidasPeriodo(const std::optional<QDate> &inicial = std::nullopt,
                                       const std::optional<QDate> &final = std::nullopt);

// The accepted correction letters (status 135) of a note: LkNotaEM, DHCCe, Correcao, XMLCCe,
// StatusCCe, NumSeqEvento. Throws EDatabaseError.
QList<QSqlRecord> CartasCorrecaoNota(int controleNotaEM);

// The refusal of a period whose initial date comes after the final date (empty when valid).
QString ErroPeriodo(const QDate &inicial, const QDate &final);

// How the browser shows a note row.
struct TSituacaoNota {
    bool cancelada = false; // red label and cancellation print shown, cancel and CC-e disabled
    QString painel;         // status panel 1: "NFe CANCELADA EM " + date-time
};
TSituacaoNota SituacaoNota(const QSqlRecord &nota);

// Whether a note issued at `emissao` may still be cancelled at `agora` (both the emitter's wall
// times): no more than 24 whole hours apart, in either direction.
bool DentroPrazoCancelamento(const QDateTime &emissao, const QDateTime &agora);

// The e-mail address of the client of an order (empty when none). Throws EDatabaseError.
QString EmailClientePedido(int controleEst3a);
