#pragma once
// What the SEFAZ service commands (status, enviar, consultar, cancelar, cce, inutilizar) share: the
// common options, one engine configured from them, and the report every command prints:
//
//     <cStat> <xMotivo>          the answer of the service, on one line
//     <file>                     each file the engine wrote, one per line: the documents first
//                                (nfe/, eventos/, inu/), then the requests and answers
//
// The exit code is 0 when the service gave the command's success status, 1 otherwise; a failure
// without an answer (certificate, transport, schema) prints only a Portuguese message on stderr.

#include "Comandos.h"

#include "engine/model/Conversao.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TInfEvento;
class TMotorNFe;

struct OpcoesServico {
    QString uf;
    TTipoAmbiente ambiente = taHomologacao;
    QString certificado;  // serial number of a certificate of the user's store
    QString senhaArquivo; // owner-only file with the certificate's password; empty: asked on the terminal
    QString servicos;     // service table replacing the embedded one
    QString ca;           // a further CA trusted for the SEFAZ server
    QString pasta;        // where the engine saves its files (default: the current folder)
    QString schemas;      // schema folder (default: the embedded schemas, written to a temporary folder)
    QString moduloPKCS11; // PKCS#11 module of the tokens (A3); empty: OpenSC's
};

// The answer of one service call as the command judges it.
struct RespostaServico {
    int cStat = 0; // 0: no answer was read
    QString xMotivo;
    bool sucesso = false;
};

// The value options every service command takes, to be joined with the command's own.
QStringList OpcoesComValorServico();
// " --uf UF --certificado SERIE [--ambiente 1|2] ..." for the usage lines.
QString UsoOpcoesServico();
// Reads and checks the common options; nothing, with erro, when one is missing or wrong.
std::optional<OpcoesServico> LerOpcoesServico(const Argumentos &a, QString *erro);

// A time-based batch number (MMddHHmmss, within an int), so that the request files of earlier runs are kept.
int LotePadrao();

class ServicoSefaz
{
public:
    explicit ServicoSefaz(OpcoesServico opcoes);
    ~ServicoSefaz();
    ServicoSefaz(const ServicoSefaz &) = delete;
    ServicoSefaz &operator=(const ServicoSefaz &) = delete;

    // Configures the engine and loads the certificate, then runs chamada. resposta reads the answer
    // afterwards, also when chamada failed (a refusal raises after the answer was read). Prints the
    // report and returns the exit code.
    int Executar(const std::function<void(TMotorNFe &)> &chamada,
                 const std::function<RespostaServico(TMotorNFe &)> &resposta);

private:
    void Preparar();

    OpcoesServico FOpcoes;
    std::unique_ptr<TMotorNFe> FMotor;
    struct Privado;
    std::unique_ptr<Privado> d;
};

// The access key given to a command, as digits; nothing, with erro, when it is not a valid key.
std::optional<QString> LerChave(const QString &texto, QString *erro);

// Sends one event (filled by preencher over the key, the author's CNPJ taken from the key, the
// environment and the current time) as a batch of its own. The event's own answer is judged, not the
// batch's: success is a cStat in sucessos.
int ExecutarEvento(ServicoSefaz &servico, const QString &chave, const std::function<void(TInfEvento &)> &preencher,
                   const QList<int> &sucessos);

// Turns the engine's CR LF line breaks into plain ones for the terminal.
QString TextoTerminal(QString texto);
