#pragma once
// The cancellation of one issued NF-e without its window: the note as the screen shows it, the
// justification and 24-hour rules, and the cancel button's whole run (engine, event, SEFAZ, host
// records, event PDF), every message through the message helpers. TfrmCancelaNota only forwards here.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class TNFe;

// The note of a TabNotaEM row, with its order and client.
struct TNotaCancelamento {
    int controle = 0;
    int numNota = 0;
    QDateTime dataHoraEmissao;
    QString nome;
    QString chave;
    int pedido = 0;
    int lkEst3a = 0;
    QString xml;
};

// The note of the key; none when the key has no row. Logs the query; throws EDatabaseError.
std::optional<TNotaCancelamento> CarregaNotaCancelamento(int controleNotaEM);

// The five summary lines: number, issue date-time, client, access key, and the order number (its key
// when the number is 0).
QStringList ResumoNotaCancelamento(const TNotaCancelamento &nota);

inline constexpr int kJustificativaMinima = 15;
inline constexpr int kJustificativaMaxima = 255;
// 15 to 255 characters, as typed.
bool JustificativaCancelamentoValida(const QString &justificativa);
// The counter under the memo: empty (hidden) below 2 characters, else the length + " caracteres".
QString TextoContadorJustificativa(const QString &justificativa);

// The instant the 24 hours count from: the document's exit date plus exit time when both are set,
// else the record's issue date-time.
QDateTime ReferenciaPrazoCancelamento(const TNFe &nfe, const QDateTime &dataHoraEmissao);
// True when the whole hours between the two instants, in either direction, are 24 or more.
bool ForaDoPrazoCancelamento(const QDateTime &referencia, const QDateTime &agora);

// The value "cOrgao" of the configuration INI's section "Cancelamento" (0 when missing or not a number).
int COrgaoCancelamento();

struct TResultadoCancelamento {
    enum Fim {
        JustificativaInvalida, // refused before anything was done (message shown)
        Desistiu,              // the operator said No to the 24-hour question
        NaoCancelada,          // SEFAZ refused, or the engine or the connection failed (message shown)
        Cancelada              // SEFAZ accepted (135 or 155)
    } fim = NaoCancelada;
    int cStat = 0;
    QString xMotivo;
    QString protocolo;
    bool registrada = false; // the host records were written
    QString arquivoPDF;      // the event printout, when it was written
};

// The cancel button: checks the justification, sets up an engine with the certificate, loads the
// note, asks when it is 24 hours old or more, sends the cancellation event, records an accepted one in
// TabNotaCan and on the sale, tells the user, and writes and opens the event PDF.
TResultadoCancelamento CancelaNotaFiscal(const TNotaCancelamento &nota, const QString &justificativa);
