#pragma once
// Fault modes of the simulator: what goes wrong with the answer of a service call. They are set on
// the command line, through the in-process API or by POST /controle with a body such as
// "atraso=3000", "descartar=1", "http=503", "malformado=1", "status=108", "vazio=1", "consulta=999",
// "foraprazo=1" (several joined by '&', ';', blanks or line breaks). "vezes=N" makes the faults of that body apply to
// the next N service calls only; "limpar=1" goes back to no faults.

#include <QString>

namespace sefazsim
{

struct TFalhasSim {
    int atrasoMs = 0;        // the answer leaves this long after the request was processed
    bool descartar = false;  // processed, then the connection is closed without an answer
    int http = 0;            // 500 or 503: answered with that HTTP status, nothing processed
    bool malformado = false; // processed, then answered with a cut, unreadable envelope
    int status = 0;          // 108 or 109: every service answers that cStat, nothing processed
    bool vazio = false;      // processed, then answered with an envelope whose nfeResultMsg is empty
    int consulta = 0;        // 100..999: the protocol query answers that cStat without looking the note up
    bool foraPrazo = false;  // out of time: notes authorised now get 150 instead of 100, cancellations
                             // that would be registered get 155 instead of 135

    bool Nenhuma() const
    {
        return !atrasoMs && !descartar && !http && !malformado && !status && !vazio && !consulta && !foraPrazo;
    }
    bool operator==(const TFalhasSim &) const = default;
    // "atraso=0 descartar=0 http=0 malformado=0 status=0 vazio=0 consulta=0 foraprazo=0"
    QString Texto() const;
};

// A request to change the faults, as read from a control body.
struct TPedidoFalhas {
    TFalhasSim falhas; // starts from the current faults; keys given replace their values
    int vezes = 0;     // 0: from now on; N: for the next N service calls
    bool limpar = false;
};

// Reads a control body over the current faults. False with erro for an unknown key or a value out
// of range (http only 0, 500 or 503; status only 0, 108 or 109; consulta 0 or 100..999; atraso
// 0..600000 ms).
bool InterpretarFalhas(const QString &texto, const TFalhasSim &atuais, TPedidoFalhas *pedido, QString *erro);

} // namespace sefazsim
