#pragma once
// What the management screen does, without the window: the consultation of one NF-e at SEFAZ with
// the repair of the local records that disagree with it, and the batch e-mail of the XML files of
// issued notes to their clients.

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// "Resultado da consulta" text of a consultation status (the number itself for a code without text).
QString TextoResultadoConsulta(int cStat);

// The date of the first <dhEvento> of an answer (year at characters 1-4, month at 6-7, day at 9-10 of
// its value); nothing when there is none or it is unreadable.
std::optional<QDate> DataDoEvento(const QString &retorno);

// What the repair of the local records did.
enum class TReparoNota {
    Nenhum,              // SEFAZ and the records agree, or the status is not one that repairs
    NotaNaoConsta,       // no TabNotaEM row holds the key
    CancelamentoGravado, // a cancelled note without its TabNotaCan row: recorded, the order freed
    StatusCorrigido,     // an authorised note not recorded as authorised: TabNotaEM.NFeStatus = 0
    Falhou,              // the database failed (logged and shown); nothing changed
};

// Brings the records of the note with this key in line with SEFAZ's answer: an authorised note
// (100, 150) gets NFeStatus 0; a cancelled one (101, 135, 151, 155) without a cancellation row gets
// one (dated by the answer's event, the answer as its XML, status 101) and its order loses the
// note's number, series, keys, date and document kind, all in one transaction. Any other status
// changes nothing. Shows the boxes the operator reads.
TReparoNota ReparaRegistrosNota(const QString &chave, int cStat, const QString &retorno);

struct TConsultaGerencia {
    bool executada = false; // SEFAZ answered with a status
    int cStat = 0;
    QString retorno; // the answer's text
    TReparoNota reparo = TReparoNota::Nenhum;
};

// The consultation of the management screen for a key as typed (only its digits count): a fresh
// engine with the certificate, the protocol query (at the SVC service for a note issued there), the
// result box, then ReparaRegistrosNota.
TConsultaGerencia ConsultaNFeGerenciamento(const QString &chaveDigitada);
