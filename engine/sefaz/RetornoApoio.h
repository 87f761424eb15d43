#pragma once
// What the answer readers share: the environment read from its digit and the rule that a reader never
// raises (a failure while reading answers false and keeps what was read).

#include "engine/model/Conversao.h"

#include <QString>

#include <exception>
#include <functional>

namespace retorno
{

// "1" production, "2" homologation; anything else reads as production, as an empty answer does.
inline TTipoAmbiente Ambiente(const QString &codigo)
{
    bool ok = false;
    const TTipoAmbiente v = StrToTpAmb(ok, codigo);
    return ok ? v : taProducao;
}

// Runs a reading step; an exception thrown by it (a bad allocation, an engine exception from a
// conversion) makes the result false, as the readers' contract says.
inline bool Ler(const std::function<bool()> &passo)
{
    try {
        return passo();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace retorno
