#pragma once
// The voiding of a range of NF-e numbers without its window: the checks of the request in their order
// (series first, then the numbers and the size of the range), and the void button's run (engine,
// SEFAZ, TabNotaIN, messages). TfrmInutilizacao only forwards here.

#include <QString>

#include <optional>

struct TPedidoInutilizacao {
    int serie = 1;
    int numeroInicial = 1;
    int numeroFinal = 1;
    QString justificativa;
};

inline constexpr int kSerieMaxima = 999;
inline constexpr int kNumeroMaximo = 999999;
// Final - initial below this: at most 999 numbers per request.
inline constexpr int kDiferencaMaxima = 999;

// The series of normal issue configured for the current environment.
int SerieConfiguradaInutilizacao();
// "Produção" or "Homologação", the current environment.
QString AmbienteAtualInutilizacao();

// The field a refused request sends the focus to.
enum class TCampoInutilizacao { Nenhum, Serie, NumeroInicial, NumeroFinal };

// Checks the request in order, each refusal shown: a series other than the configured one asks first
// (OK/Cancel; Cancel refuses), then the initial and final numbers (1 to 999999), their order, and at
// most 999 numbers. None when the request may be sent; otherwise the field to focus.
std::optional<TCampoInutilizacao> VerificaPedidoInutilizacao(const TPedidoInutilizacao &pedido);

struct TResultadoInutilizacao {
    bool inutilizada = false; // SEFAZ granted the range (102)
    bool registrada = false;  // and TabNotaIN has its row
    int cStat = 0;
    QString xMotivo;
    QString protocolo;
};

// Sends the request (the engine checks the justification first) and records a granted range.
TResultadoInutilizacao InutilizaNumeracao(const TPedidoInutilizacao &pedido);
