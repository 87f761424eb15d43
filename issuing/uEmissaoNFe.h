#pragma once
// The emission driver behind "&Emitir NFe..." of step 2: it checks the items, resolves the order's
// earlier unfinished attempts, builds, signs and validates the note, records the attempt in TabNotaEM
// before sending, sends it, interprets the answer, stores the XML (issued folder, month folder,
// TabNotaEM) and the result (note number, the sale, the user's corrections), produces the DANFE PDF
// and notifies the companion services.
//
// The driver reads what steps 1 and 2 left in the process-wide records (EmissaoAtual.IdentificacaoNFE,
// EmissaoAtual.DadosDestinatario, EmissaoAtual.DadosTransporte, EmissaoAtual.DadosEtapa1) and the item grid it is
// given; it does not touch any window. The step-2 screen disables its controls, calls EmiteNFe and then does what the
// result says: enable its controls again and stay (focusing the grid when an item failed), or close both steps.

#include "issuing/uListaProdutosDados.h"

#include <QString>

#include <functional>

struct TResultadoEmissao {
    enum TFim {
        Permanece,   // enable the controls again; step 2 stays open
        FechaEtapas, // close step 2 and step 1
    };
    TFim fim = Permanece;
    // Grid row of the first item that failed the checks (-1 when the checks passed).
    int itemComFalha = -1;

    // What became of the order: an earlier attempt found processed (or undetermined) during the
    // recovery, in which case nothing was sent.
    int notasRecuperadas = 0;
    bool recuperacaoIndeterminada = false;

    bool enviada = false;          // the batch was handed to the transport
    bool tempoEsgotado = false;    // the send timed out (the attempt is kept as 105)
    int status = 0;                // SEFAZ status of the send (100/150, a denial, a pending code or a rejection)
    bool registrosGravados = true; // false: processed by SEFAZ, but its records could not be written (rolled back)
    int controleNotaEM = 0;        // TabNotaEM key of the attempt (0 when none was recorded)
    QString chave;                 // access key of the note built (empty when none was built)
    QString arquivoXMLMes;         // the copy in the month folder (authorised or denied notes)
    QString arquivoPDF;            // the DANFE PDF (authorised notes)

    // An authorised (100, 150) or denied (110, 301, 302, 303) note.
    bool Processada() const;
};

// "&Emitir NFe...": the whole emission for the order of step 1 and the item grid of step 2 (which may
// be corrected in place: cleaned CFOPs). Every message goes through the message helpers and every step
// is logged.
TResultadoEmissao EmiteNFe(TItensEtapa2 &itens);

// Simples Nacional: the step-2 grid holds CSOSN codes instead of CSTs.
bool EmitenteSimplesNacional();

// The address of the information page about layout 4.00 (run configuration [Emissao] PaginaNFe400).
QString PaginaInformacoesNFe400();

// The receipt placeholder of a new attempt row: the first 15 hexadecimal digits of a new GUID.
QString NovoReciboProvisorio();

// Follows the driver's progress (the road benchmark times its steps with it): called with the name of
// each step as it starts ("verificacoes", "montagem", "assinatura", "validacao", "registro", "envio",
// "gravacao", "danfe", "servicos") and with "fim" when the driver returns. An empty function removes it.
using ObservadorEmissao = std::function<void(const char *passo)>;
void DefineObservadorEmissao(ObservadorEmissao observador);
