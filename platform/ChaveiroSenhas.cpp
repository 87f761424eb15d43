/*
 * Chaveiro gives the keyring set by DefineChaveiro, or else one Secret Service instance built on
 * first use.
 */
#include "platform/ChaveiroSenhas.h"

#include "platform/ChaveiroSecretService.h"

namespace
{

ChaveiroSenhas *g_substituto = nullptr;

} // namespace

ChaveiroSenhas &Chaveiro()
{
    static ChaveiroSecretService secretService;
    return g_substituto ? *g_substituto : secretService;
}

void DefineChaveiro(ChaveiroSenhas *chaveiro)
{
    g_substituto = chaveiro;
}
