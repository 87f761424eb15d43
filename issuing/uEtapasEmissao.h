#pragma once
// What the two confirmation steps of an issue decide, without their windows: the checks of "&Continuar"
// in step 1, the opening and closing of the item grid of step 2 with its database-error paths, the
// "Repetir CFOP", F3 (IBPT) and Ctrl+O (other expenses) actions, and the seams through which the steps
// hand work on.
//
// How the steps hand work on:
//   order search --(TfrmEspelhoNota::Execute(order))--> step 1 --(modal)--> step 2
//   step 2 "&Emitir NFe..." --(item checks pass)--> the emitter installed with DefineEmissorNFe.
// The emitter gets the item grid (checked, CFOPs without punctuation) with EmissaoAtual.IdentificacaoNFE,
// EmissaoAtual.DadosDestinatario, EmissaoAtual.DadosTransporte, EmissaoAtual.DadosEtapa1 and
// EmissaoAtual.OutrasDespesas filled, and answers whether both steps close (the issue went to its end, whatever the
// outcome) or step 2 stays open with its controls enabled again. Step 2 then ends with one of the TResultadoEtapa2
// codes, and step 1 closes unless the user went back. Closing step 2 in any way runs FinalizaEtapa2. The program
// installs the emission driver, e.g.
//   DefineEmissorNFe([](TItensEtapa2 &itens) {
//       return EmiteNFe(itens).fim == TResultadoEmissao::FechaEtapas ? TFimEmissao::FechaEtapas
//                                                                     : TFimEmissao::Permanece; });
// Unattended runs use ConfirmaEtapasDesassistido / EmiteNFeDesassistido (uEtapasDesassistidas.h).

#include "issuing/uEspelhoNotaDados.h"
#include "issuing/uListaProdutosDados.h"

#include <QString>
#include <QStringList>

#include <functional>

// --- Step 1 ------------------------------------------------------------------------------------------

// The 27 UFs, sorted, as the UF boxes list them.
const QStringList &ListaUFs();

// Applies the screen's input rules to values read from the order: digits-only fields keep their digits
// (the customer's CNPJ/CPF is often stored with punctuation) and every field is cut to its box's length.
void NormalizaCamposEtapa1(TCamposEspelhoNota &campos);

// The checks of "&Continuar", in the screen's order. Trims the edits (not the UF boxes), upper-cases the
// IE, shows the information box when the freight differs from the order's and selects "Sem frete" for a
// zero freight without a mode. The first failing check shows its message (kind error) and returns false
// with the objectName of the control to focus in *campoFoco (empty when the check names none).
bool VerificaCamposEtapa1(TCamposEspelhoNota &campos, QString *campoFoco = nullptr);

// After PreencheNfe: true when the exit date-time is not earlier than the emission date-time; otherwise
// shows the error and gives the current time for the exit time field in *horaAtual.
bool VerificaDataHoraSaida(QString *horaAtual = nullptr);

// The test-environment notice when issuing in homologation; true when confirmed (always true in
// production). The screen installs the notice window; without one the notice is asked as an OK/Cancel
// box through the message responder (unattended runs answer it from their script).
using ConfirmacaoHomologacao = std::function<bool()>;
void DefineConfirmacaoHomologacao(ConfirmacaoHomologacao confirmacao);
bool ConfirmacaoHomologacaoInstalada();
bool ConfirmaAmbienteHomologacao();

// --- Step 2 ------------------------------------------------------------------------------------------

// Outcome of opening the item grid.
enum class TAberturaEtapa2 {
    Aberta,          // items read
    Voltar,          // the fuel-code column was added to the host table: the user goes back and retries
    EncerraPrograma, // a database error that ends the program
};

// Reads the order's items for the grid (step-1 CFOP, regime, fuel box from the step records) and
// handles a database failure as the screen does: logs it, shows the missing-CEST or the query error,
// adds the fuel-code column when that is what was missing.
TAberturaEtapa2 AbreItensEtapa2(int controleEst3a, TItensEtapa2 &itens);

// True in Simples Nacional (the grid shows CSOSN instead of CST and rate).
bool EtapaSimplesNacional();

// "Repetir CFOP": asks for the CFOP (the step-1 CFOP offered) and writes a valid one into every item.
// False when cancelled or invalid (the reason shown).
bool RepeteCFOP(TItensEtapa2 &itens);

// F3: asks for an NCM and shows its IBPT rate.
void ConsultaAliquotaIBPT();

// Ctrl+O: asks for the other expenses of the note and keeps a positive value in EmissaoAtual.OutrasDespesas (shown
// "Valor inválido!" and zeroed otherwise). False when the question was cancelled.
bool PerguntaOutrasDespesas();
// "Outras despesas: " + value, for the label shown when the value is positive.
QString TextoOutrasDespesas();

// Closing step 2 in any way: logs "Manutenção de reuso" and clears the item table, totals, freight,
// other expenses and the certificate chosen for the issue.
void FinalizaEtapa2();

// How step 2 ends (QDialog result codes).
enum TResultadoEtapa2 {
    etapa2Voltar = 0,    // back to step 1 ("Voltar" or the window closed)
    etapa2Concluida = 1, // the emitter ran to its end: both steps close
    etapa2Encerrar = 2,  // the program must end (database error while opening the items)
};

// The emission driver run by "&Emitir NFe..." once the item checks pass.
enum class TFimEmissao { Permanece, FechaEtapas };
using EmissorNFe = std::function<TFimEmissao(TItensEtapa2 &itens)>;
void DefineEmissorNFe(EmissorNFe emissor);
// Runs the installed emitter; without one nothing is sent, the attempt is logged and step 2 stays.
TFimEmissao ExecutaEmissorNFe(TItensEtapa2 &itens);

// Ends the program when step 2 cannot read the items: sets the stop flag and asks the application's
// event loops to end. Tests replace it.
void DefineEncerramentoPrograma(std::function<void()> encerramento);
void EncerraPrograma();
