/*
 * Holds the one instance of each run record and flag. The host INI and the stop flag are private
 * to this file and reached only through the functions below. ReiniciaEstadoGlobal puts every one
 * of them back to its starting value.
 */
#include "app/uTipos.h"

TSessao Sessao;
TDadosEmitente DadosEmitente;
TConfiguracoes Configuracoes;
TConfiguracoesEstacao ConfiguracoesEstacao;
bool MultiLoja = false;
QString ArquivoLogotipo;
int ControleNotaEscolhida = -1;

namespace
{
bool g_interrompida = false;
std::unique_ptr<TIniFile> g_iniHost;
} // namespace

TIniFile *IniHost()
{
    return g_iniHost.get();
}
void DefineIniHost(std::unique_ptr<TIniFile> ini)
{
    g_iniHost = std::move(ini);
}

bool ExecucaoInterrompida()
{
    return g_interrompida;
}
void InterrompeExecucao()
{
    g_interrompida = true;
}

void ReiniciaEstadoGlobal()
{
    Sessao = TSessao();
    DadosEmitente = TDadosEmitente();
    Configuracoes = TConfiguracoes();
    ConfiguracoesEstacao = TConfiguracoesEstacao();
    g_iniHost.reset();
    g_interrompida = false;
    MultiLoja = false;
    ArquivoLogotipo.clear();
    // -1 means no note chosen, the same value the variable starts with.
    ControleNotaEscolhida = -1;
}
