#pragma once
// Settings and emitter data: the keys of the host table TabConfig2, the emitter's registration in the
// host INI, the workstation settings in the program's INI files, the emitter check and the
// configure-first loop.

#include "app/uTipos.h"

#include <QString>
#include <QStringList>

#include <functional>

// The TabConfig2 keys the program makes sure exist, in their order.
const QStringList &ChavesConfig();

// Makes sure every key of ChavesConfig() has its rows in TabConfig2 (start-up).
void CriaChavesConfig();

// Loads the regime, environment and version from TabConfig2, the emitter from the host INI (then
// checks it without showing the list) and the workstation settings from the INI files.
void LerConfiguracoes();

// One TabConfig2 key each, into DadosEmitente.CRT, Configuracoes.AmbienteEmissao and
// Configuracoes.VersaoNFe.
void LeCRT();
void LeAmbiente();
void LeVersao();

// The emitter's logo file for the host INI's value: the value itself when it names an existing file
// with its folder, else the data folder + the value's file name; empty for an empty value.
QString ResolveArquivoLogotipo(const QString &valor);

// Emitter registration from the host INI, and the INI settings of the workstation.
void LeDadosEmitente();
void LeConfiguracoesINI();

// Writes the value into every TabConfig2 row of the key. `abreEFecha` is kept for the callers that
// opened the settings table themselves; every write goes through the session either way. True when
// at least one row changed.
bool GravaConfig2(const QString &chave, const QString &valor, bool abreEFecha = true);

// "Produção" for taProducao, "Homologação" otherwise.
QString NomeAmbiente(int ambiente);

namespace TNFE
{
// Last NF-e number used in the environment (taProducao / taHomologacao), normal or contingency issue;
// 0 when missing, empty or not a number. The next number offered is this + 1.
int UltimoNumeroNota(int ambiente, bool contingencia);
// Series of normal or contingency issue: 1 when the row is missing or the value not a number, 0 when
// the value is empty.
int NumeroSerieNota(int ambiente, bool contingencia);
// Records the last number used for the process-wide environment (contingency key when the
// contingency box of step 1 is ticked). A number of 0 or less is refused. The recorded number only
// grows: a lower one (another workstation recorded a later note meanwhile) leaves it as it is. Run
// inside a TransacaoBD, the key's rows stay locked until the transaction ends.
bool AtualizaNumeroNota(int numero, bool contingencia);
// The TabConfig2 key of the last number: "NFe.NumDoc" + "Producao"/"Homologacao" (+ "SCAN").
QString ChaveNumeroNota(int ambiente, bool contingencia);
} // namespace TNFE

// Checks the emitter's data and the environment; sets Sessao.ConfigsValidas. With `exibe` an invalid
// configuration is shown as one list. Returns the faulty lines (empty when valid).
QStringList ValidaEmitente(bool exibe);

// The configuration screen as the configure-first loop opens it: modal, true when closed with OK
// (the screen re-checks the emitter itself), false when cancelled.
using TelaConfiguracoes = std::function<bool()>;
// Installs the screen (an empty function: none, which counts as cancelled).
void DefineTelaConfiguracoes(TelaConfiguracoes tela);

// Operation codes of ExigeConfiguracao.
namespace operacao
{
inline constexpr int EmitirNFe = 1;
inline constexpr int CancelarNFe = 2;
inline constexpr int InutilizarNumeracao = 3;
} // namespace operacao

// Until the configuration is valid, tells the user and opens the configuration screen; stops when
// the screen is cancelled. Returns Sessao.ConfigsValidas.
bool ExigeConfiguracao(int operacao);
