#pragma once
// The correction letter (CC-e) of one issued NF-e without its window: the note and the sequence the
// screen opens with, the text rule, the send button's whole run (engine, event, SEFAZ, TabNotaCCe,
// messages, printout) and ImprimeCCe, the PDF of the last letter recorded for a note.
// TfrmCartaCorrecao only forwards here.

#include <QString>

#include <optional>

struct TNotaCCe {
    int controle = 0;
    QString chave;
    int status = 0;
    QString xml;
    int pedido = 0;
    int nota = 0;
    QString nome;
};

// The note of the key; none when the key has no row. Logs the query; throws EDatabaseError.
std::optional<TNotaCCe> CarregaNotaCCe(int controleNotaEM);
// The sequence a new letter of the note takes: the last one recorded + 1, or 1. Throws EDatabaseError.
int ProximaSequenciaCCe(int controleNotaEM);

inline constexpr int kCorrecaoMinima = 15;
inline constexpr int kCorrecaoMaxima = 1000;
inline constexpr int kSequenciaMaximaCCe = 99;
// The text after trimming has 15 to 1000 characters.
bool CorrecaoValida(const QString &correcao);
// The warning shown when the operator changes the sequence.
QString AvisoSequenciaCCe();

struct TResultadoCCe {
    bool textoInvalido = false; // refused before anything was done (message shown)
    bool registrada = false;    // SEFAZ registered it (135 or 136) and TabNotaCCe has its row
    int cStat = 0;
    QString xMotivo;
    QString arquivoPDF;
};

// The send button: the text trimmed and checked, an engine with the certificate, the letter sent with
// the note's key as batch, an accepted letter recorded; then the success box and the printout, or the
// box saying it was not sent.
TResultadoCCe EnviaCartaCorrecao(const TNotaCCe &nota, const QString &correcao, int sequencia);

// The PDF of the last letter recorded for the note, written and opened. Returns the file, or empty
// (every failure shown and logged).
QString ImprimeCCe(int controleNotaEM);
