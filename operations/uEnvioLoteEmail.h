#pragma once
// The batch e-mail of the management screen: the DANFE and XML of every authorised note not yet
// e-mailed go to the client's registered address, one e-mail per note; each note sent is marked
// (TabNotaEM.EnviouEmail) and a failed one stays for the next batch. A plain routine: the screen
// passes what it shows while the batch runs.

#include <QDateTime>
#include <QString>

#include <functional>

// The screen's side of the batch; every member may be empty.
struct TTelaLoteEmail {
    // false: every control disabled while the batch runs; true: enabled again.
    std::function<void(bool)> HabilitaControles;
    // The progress bar (maximum = notes) and its label, shown only for more than one note.
    std::function<void(int maximo, const QString &rotulo)> MostraProgresso;
    // One note done (1, 2, ...).
    std::function<void(int posicao)> AvancaProgresso;
    std::function<void(const QString &rotulo)> DefineRotulo;
    std::function<void()> EscondeProgresso;
    // Sends one note's DANFE and XML to its client; empty: EnviaEmailCliente.
    std::function<bool(const QString &xml, const QString &email, const QDateTime &dataHoraEmissao)> Envia;
};

struct TResultadoLoteEmail {
    bool executado = false; // the notes were read and gone through
    int notas = 0;          // notes gone through
    int enviados = 0;       // e-mails sent (and notes marked)
    int semEmail = 0;       // notes whose client has no valid address
};

// More pending notes than this ask from which issue date to send.
inline constexpr int kLimiteLoteSemData = 100;

// The whole batch, from the question "Deseja enviar os arquivos XML ...?" to the closing box.
TResultadoLoteEmail EnviaArquivosXMLClientes(const TTelaLoteEmail &tela = {});

// The management screen opened with the batch already requested (the hook
// GanchosGerenciamento().AbreGerenciamentoComEnvioXML); without it, the batch runs on its own.
void AbreGerenciamentoComEnvioXML();
