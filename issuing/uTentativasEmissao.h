#pragma once
// The order's earlier issue attempts (TabNotaEM rows not cancelled), resolved before a new note is
// built: a row still waiting for SEFAZ, or a row left at -1 by a send that never got its answer, is
// consulted at SEFAZ (at the service the note was built for: the state's, or SVC-AN/SVC-RS). A note
// found authorised (100, 150) or denied is recorded in one transaction (the attempt row, the sale, the
// note number; its XML in the month folder) and no new note is issued. Only SEFAZ's "not in our
// database" (217) lets the attempt go: a pending row is deleted, a -1 row is rewritten by the new
// attempt. Any other outcome (no answer, an answer that cannot be read, in processing, a stopped
// service, a note found cancelled, any other code) keeps the row as it is and blocks the issue, with
// the reason in the message and the run log.

#include "engine/model/Conversao.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

struct TRecuperacaoTentativas {
    bool erroConsulta = false; // the pending-attempts query failed (shown and logged)
    int controleReuso = -1;    // the -1 row the new attempt rewrites (-1: a new row is inserted)
    QSqlRecord linhaReuso;     // that row as read
    int processadas = 0;       // attempts found authorised or denied and recorded now
    int indeterminadas = 0;    // attempts whose fate could not be told
    QStringList motivos;       // why, one line per undetermined attempt

    bool PodeEmitir() const { return !erroConsulta && processadas == 0 && indeterminadas == 0; }
};

// Runs the pending-attempts query of the order and resolves every row (logged as the driver does).
TRecuperacaoTentativas ResolveTentativasAnteriores(int controleEst3a);

// What a consultation of one attempt found.
struct TConsultaTentativa {
    enum TSituacao {
        Indeterminada, // no answer, an unreadable one, in processing, service stopped, cancelled, any other code
        Processada,    // authorised (100, 150) or denied: to be recorded
        NaoConsta,     // 217: SEFAZ holds no such note
    };
    TSituacao situacao = Indeterminada;
    QString motivo; // why the fate stays unknown, for the user and the run log
    int cStat = 0;
    TTipoEmissao tpEmis = teNormal; // the note's emission form (where it was consulted)
    QDateTime dataHora;             // date-time of the answer (its protocol)
    QString protocolo;
    QString xml; // the note with its protocol (nfeProc), else the signed note, else the answer
};

// Consults one attempt row: by its stored XML (signed again, which gives the same signature that was
// sent, so that the protocol is joined and the processed note stored) or, without XML, by its key; at
// the service of the note's emission form (its tpEmis, else the key's).
TConsultaTentativa ConsultaTentativa(const QSqlRecord &tentativa);

// The issued XML of the note (issued-XML folder + key + "-nfe.xml"), copied into the month folder as
// key + ".xml" (whole-file write, replacing). The copy's name, or empty when there was nothing to copy
// or the copy failed (logged).
QString CopiaXMLParaPastaDoMes(const QString &chave);
