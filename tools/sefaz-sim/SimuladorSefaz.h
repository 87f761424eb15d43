#pragma once
// The SEFAZ homologation simulator without its network part: it takes the path and body of a SOAP 1.2
// call plus the CNPJ of the client certificate, checks the message as the authority does (schema,
// signature, access key, certificate CNPJ, environment, duplicates), keeps the state of the notes,
// batches, events and voided ranges, and returns the answer envelope (`nfeResultMsg` with the ret*
// element) together with what the fault modes ask of the server (delay, dropped answer, HTTP status).

#include "tools/sefaz-sim/EstadoSefaz.h"
#include "tools/sefaz-sim/FalhasSim.h"
#include "tools/sefaz-sim/XmlSim.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace sefazsim
{

// The six services of layout 4.00, served at "/ws/" + their name.
enum class TServicoSim { Status, Autorizacao, RetAutorizacao, ConsultaProtocolo, Inutilizacao, RecepcaoEvento };

// "NFeStatusServico4", "NFeAutorizacao4", "NFeRetAutorizacao4", "NFeConsultaProtocolo4",
// "NFeInutilizacao4", "NFeRecepcaoEvento4".
QString NomeServico(TServicoSim servico);
// The service of a path such as "/ws/NFeAutorizacao4" (letter case ignored); nothing for others.
std::optional<TServicoSim> ServicoPorCaminho(const QString &caminho);

// The service table in the engine's format (sections NFe_<place>_<H|P>, keys <service>_4.00) with
// every state and shared environment pointing at urlBase ("https://127.0.0.1:PORT").
QByteArray TabelaServicos(const QString &urlBase);

struct TConfigSim {
    QString arquivoEstado; // JSON file that keeps the state across runs; empty: memory only
    // CNPJ/CPF (digits) whose notes are denied: as recipient (302 by default) or as emitter (301 by
    // default); a code other than 0 (110, 301 or 302) is used instead.
    std::map<QString, int> denegar;
    int consultasEmProcessamento = 1;         // polls of a batch answered 105 before the 104
    int cUFPadrao = 35;                       // state code of answers whose message names none
    TFalhasSim falhas;                        // faults from the start
    QString pastaSchemas;                     // where the schemas are written; empty: a private temporary folder
    std::function<void(const QString &)> Log; // one line per call (may be empty)
};

struct TRespostaSim {
    int http = 200;
    QByteArray corpo;
    QByteArray tipo = "application/soap+xml; charset=utf-8";
    int atrasoMs = 0;       // wait this long before answering
    bool descartar = false; // close the connection without answering
    int cStat = 0;          // cStat of the answer (of the first protocol or event when there is one)
};

class SimuladorSefaz
{
public:
    explicit SimuladorSefaz(TConfigSim config);
    ~SimuladorSefaz();
    SimuladorSefaz(const SimuladorSefaz &) = delete;
    SimuladorSefaz &operator=(const SimuladorSefaz &) = delete;

    // Writes the schemas and loads the state file; false with erro when either fails.
    bool Iniciar(QString *erro);

    // One service call. cnpjCliente: the CNPJ (or CPF) of the client certificate, digits.
    TRespostaSim Atender(const QString &caminho, const QByteArray &corpo, const QString &cnpjCliente);

    // POST /controle: the body changes the faults (see FalhasSim.h); the answer (text/plain) lists the
    // faults in force, or the error with HTTP 400.
    TRespostaSim Controlar(const QByteArray &corpo);
    // The same from code: faults for the next `vezes` calls, or from now on when 0.
    void DefinirFalhas(const TFalhasSim &falhas, int vezes = 0);
    // The faults the next service call will meet.
    TFalhasSim Falhas() const;

    // Service calls received so far (whatever was answered), by service.
    int Chamadas(TServicoSim servico) const;

    // A copy of the state, for tests and inspection.
    TEstadoSefaz Estado() const;
    // The last failure to write the state file (empty when none).
    QString ErroPersistencia() const;
    const QString &PastaSchemas() const { return m_schemas.Pasta(); }

private:
    struct Contexto;
    TFalhasSim ConsumirFalhas();
    void Persistir();
    void Registrar(const QString &linha) const;

    void Status(Contexto &c);
    void Autorizacao(Contexto &c, bool foraPrazo);
    void RetAutorizacao(Contexto &c);
    void ConsultaProtocolo(Contexto &c);
    void Inutilizacao(Contexto &c);
    void RecepcaoEvento(Contexto &c);
    // The service's answer with only a status (rejection of the whole message, or a halted service).
    void RespostaSimples(Contexto &c, int cStat, const QString &xMotivo);

    QByteArray ProcessarNFe(xmlNode *nfe, const std::map<QString, bool> &assinaturas, const QString &cnpjCliente,
                            const QString &nRec, bool foraPrazo, int *cStat);
    QByteArray ProcessarEvento(xmlNode *evento, const std::map<QString, bool> &assinaturas, const QString &cnpjCliente,
                               bool foraPrazo, int *cStat);

    QString NovoProtocolo(int cUF);
    QString NovoRecibo(int cUF);

    TConfigSim m_config;
    mutable std::mutex m_trava;
    std::unique_ptr<QTemporaryDir> m_pastaTemporaria;
    SchemasSim m_schemas;
    TEstadoSefaz m_estado;
    TFalhasSim m_falhasTemporarias;
    int m_vezes = 0;
    std::map<TServicoSim, int> m_chamadas;
    QString m_erroPersistencia;
};

} // namespace sefazsim
