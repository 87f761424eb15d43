#pragma once
// The note search without its window: the six search modes, the check of what was typed and the
// query of authorised notes. Every value typed is bound as a parameter; the client code must be an
// integer and the key 44 digits.

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

// Search modes, in combo order.
enum class TModoPesquisaNota { Pedido = 0, Data = 1, CodigoCliente = 2, NomeCliente = 3, NumeroNota = 4, Chave = 5 };
inline constexpr int kModosPesquisaNota = 6;

// The prompt of a mode ("Digite ... para pesquisa:").
QString PromptPesquisaNota(TModoPesquisaNota modo);
// The end of "Não foi encontrada nenhuma Nota Fiscal Eletrônica emitida" for a mode.
QString FimSemResultado(TModoPesquisaNota modo);

// The value to search from the text typed; nothing, with the mode's refusal shown, when it is not
// valid for the mode (*limpar then tells the screen to empty and focus the box).
std::optional<QVariant> ValorPesquisaNota(TModoPesquisaNota modo, const QString &texto, bool *limpar = nullptr);

// Authorised notes (status 0) found by a mode: Controle, NFE_CHAVE, NFeStatus, DataHoraEmissao,
// LkEst3a, Pedido, Nota, Nome, Codigo. The client name is matched as typed: no wildcard is added and
// "%" or "_" in it match only themselves. Throws EDatabaseError.
QList<QSqlRecord> PesquisaNotas(TModoPesquisaNota modo, const QVariant &valor);

// The stored mode (preferences INI "Pesquisa"/"PesquisaPor"; out of range is 0).
int ModoPesquisaNotaArmazenado();
void GravaModoPesquisaNota(int modo);
