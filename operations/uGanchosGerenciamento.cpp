/*
 * Keeps the process's single hook table. DefineGanchosGerenciamento replaces it whole;
 * GanchosGerenciamento returns a reference, so readers see hooks installed later.
 */
#include "operations/uGanchosGerenciamento.h"

#include "platform/Mensagens.h"
#include "platform/RunLog.h"

namespace
{
TGanchosGerenciamento g_ganchos;
}

void DefineGanchosGerenciamento(TGanchosGerenciamento ganchos)
{
    g_ganchos = std::move(ganchos);
}

TGanchosGerenciamento &GanchosGerenciamento()
{
    return g_ganchos;
}

bool OpcaoDisponivel(bool instalada, const QString &nome)
{
    if (instalada)
        return true;
    // The name goes only to the log; the user sees the generic sentence.
    RegistraLog(QStringLiteral("Opção indisponível nesta versão: ") + nome);
    ExibeMensagem(2, QString(), QStringLiteral("Esta opção não está disponível nesta versão do programa."));
    return false;
}
