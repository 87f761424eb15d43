#pragma once
// The order's earlier issue attempts (TabNotaEM rows not cancelled), resolved before a new note is
// built: a row still waiting for SEFAZ, or a row left at -1 by a send that never got its answer, is
// consulted at SEFAZ. A note found authorised or denied is recorded (the attempt row, the sale, its XML
// in the month folder, the note number) and no new note is issued; a note SEFAZ does not know is
// forgotten (a pending row is deleted, a -1 row is rewritten by the new attempt); a note whose fate
// cannot be told now blocks the issue until it can.

#include <QDateTime>
#include <QSqlRecord>
#include <QString>

struct TRecuperacaoTentativas {
    bool erroConsulta = false; // the pending-attempts query failed (shown and logged)
    int controleReuso = -1;    // the -1 row the new attempt rewrites (-1: a new row is inserted)
    int processadas = 0;       // attempts found authorised or denied and recorded now
    int indeterminadas = 0;    // attempts whose fate could not be told

    bool PodeEmitir() const { return !erroConsulta && processadas == 0 && indeterminadas == 0; }
};

// Runs the pending-attempts query of the order and resolves every row (logged as the driver does).
TRecuperacaoTentativas ResolveTentativasAnteriores(int controleEst3a);

// What a consultation of one attempt found.
struct TConsultaTentativa {
    enum TSituacao {
        Falhou,          // no answer (engine, transport or certificate failure)
        EmProcessamento, // SEFAZ still processing, or its service stopped: undetermined
        Processada,      // authorised or denied: recorded
        Desconhecida,    // any other answer: SEFAZ holds no such note
    };
    TSituacao situacao = Falhou;
    int cStat = 0;
    QDateTime dataHora; // date-time of the answer (its protocol)
    QString protocolo;
    QString xml; // the note with its protocol (nfeProc), else the signed note, else the answer
};

// Consults one attempt row: by its stored XML (signed again, which gives the same signature that was
// sent, so that the protocol is joined and the processed note stored) or, without XML, by its key.
TConsultaTentativa ConsultaTentativa(const QSqlRecord &tentativa);

// The issued XML of the note (issued-XML folder + key + "-nfe.xml"), copied into the month folder as
// key + ".xml" (whole-file write, replacing). The copy's name, or empty when there was nothing to copy
// or the copy failed (logged).
QString CopiaXMLParaPastaDoMes(const QString &chave);
