#pragma once
// The common base of the engine component: it owns the configuration tree and the security facade,
// reports its activity through two hooks (status changes and log lines), raises its exception family,
// writes the engine's XML files and resolves schema files by name and version.

#include "engine/core/TConfiguracoesNFe.h"
#include "engine/core/TDANFEBase.h"
#include "engine/security/TDFeSSL.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the engine is doing, shown to the user while a web-service call runs.
enum TStatusMotorNFe {
    stIdle,
    stNFeStatusServico,
    stNFeRecepcao,
    stNFeRetRecepcao,
    stNFeConsulta,
    stNFeCancelamento,
    stNFeInutilizacao,
    stNFeRecibo,
    stNFeCadastro,
    stNFeEmail,
    stNFeCCe,
    stNFeEvento,
    stConsNFeDest,
    stDownloadNFe,
    stAdmCSCNFCe,
    stDistDFeInt,
    stEnvioWebService
};

class TMotorDFe
{
public:
    // The hooks the caller installs; the engine never writes to a screen or a file of its own accord.
    using TOnStatusChange = std::function<void(TMotorDFe &sender)>;
    using TOnGerarLog = std::function<void(const QString &mensagem, bool &tratado)>;

    TMotorDFe();
    virtual ~TMotorDFe();
    TMotorDFe(const TMotorDFe &) = delete;
    TMotorDFe &operator=(const TMotorDFe &) = delete;

    TConfiguracoesNFe &Configuracoes() { return *FConfiguracoes; }
    const TConfiguracoesNFe &Configuracoes() const { return *FConfiguracoes; }
    TDFeSSL &SSL() { return *FSSL; }

    TOnStatusChange OnStatusChange;
    TOnGerarLog OnGerarLog;

    TStatusMotorNFe Status() const { return FStatus; }
    // Stores the new status and fires OnStatusChange when it differs from the current one.
    void SetStatus(TStatusMotorNFe status);

    // Hands a non-empty message to OnGerarLog; tratado tells whether the handler took it.
    void FazerLog(const QString &mensagem, bool &tratado);
    // The same for a line meant to be seen (a service's summary): when no handler took it and
    // WebServices.Visualizar is on, it is also shown in a message box.
    void FazerLog(const QString &mensagem, bool &tratado, bool exibir);
    void FazerLog(const QString &mensagem);
    // Logs "ERRO: " + text (message, CR LF and the cause when given) and raises EMotorDFeException with
    // the text unless the log handler marked the line handled.
    void GerarException(const QString &mensagem, const QString &causa = QString());

    // Writes an XML text whole. Folder: the name's own, else aPath, else PathSalvar. "<-><->" is removed,
    // the UTF-8 declaration put in front when the text has none. Failures go to GerarException with
    // "Erro ao salvar." and the cause; false when that did not raise.
    bool Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath = QString(),
                bool ConteudoEhUTF8 = true);

    // The schema file (PathSchemas + name) for a schema name ("Nfe", "consStatServ", "envEvento") and a
    // version: the exact "<name>_v<version>.xsd" (any case), else the greatest version not above the
    // one asked; empty when none. versaoEncontrada receives the version of the file found (0 for none).
    QString GerarNomeArqSchema(const QString &nomeSchema, double versao, double *versaoEncontrada = nullptr);
    // The detail schema of an event type: PathSchemas + "e" + type code (+ the model name for EPEC) +
    // "_v" + version + ".xsd"; empty for version 0.
    QString GerarNomeArqSchemaEvento(int tpEvento, double versao);
    // The sorted ".xsd" names of the schema folder (re-read when the folder changed).
    const QStringList &ListaSchemas();

    // "NFe" or "NFCe", by the configured model.
    QString NomeModeloDFe() const { return FConfiguracoes->NomeModeloDFe(); }

    // The linked DANFE report (not owned); linking a report links it back to this engine and unlinks the
    // previous one.
    TDANFEBase *DANFE() const { return FDANFE; }
    void SetDANFE(TDANFEBase *danfe);

    // True for the authorisation layouts: 3.10 and 4.00 (model 65 at 3.10 except in state 13).
    static bool EhAutorizacao(double versao, int modelo, int codigoUF);

private:
    std::unique_ptr<TDFeSSL> FSSL;
    std::unique_ptr<TConfiguracoesNFe> FConfiguracoes;
    TStatusMotorNFe FStatus = stIdle;
    TDANFEBase *FDANFE = nullptr;
    QStringList FListaSchemas;
    QString FPastaListaSchemas;
    // The last answer of GerarNomeArqSchema (every note validated asks the same question).
    struct UltimoSchema {
        QString nome;
        double versao = -1;
        QString pasta;
        QString caminho;
        double versaoAchada = 0;
    } FUltimoSchema;
};
