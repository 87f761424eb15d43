#pragma once
// The records of one run and the process-wide values every screen reads: the session (`Sessao`),
// the emitter's registration (`DadosEmitente`), the workstation's printing and tax defaults
// (`Configuracoes`) and the other workstation settings, the stop flag, and the keys through which
// screens hand work to each other.

#include "engine/model/Conversao.h"
#include "platform/TIniFile.h"

#include <QDateTime>
#include <QString>

#include <memory>

// Title of the application; also names the single-instance lock.
inline const QString kTituloAplicacao = QStringLiteral("Emissor de Ravendo");

// The certificate chosen for SEFAZ work, remembered for the run.
struct TCertificado {
    QString NumeroSerie;
    QDateTime Validade;
};

struct TSessao {
    QString Guid;           // "{XXXXXXXX-...}", new per run
    QString VersaoSoftware; // "major.minor.release"
    bool ChamadaExterna = false;
    int ControleEst3a = 0;     // order key (external call: parameter 1)
    int LkUser = 0;            // user key (external call: parameter 2)
    int LkUserSolicitante = 0; // the user who asked for the external call
    int ControleNotaEM = 0;    // note key of the current workflow
    QString Usuario;           // logged-in host user
    QString NomeRede;          // system user name
    bool ConfigsValidas = false;

    QString PastaBDReg;        // host data folder, no trailing "/"
    QString PastaDeDados;      // the same with a trailing "/"
    QString PastaTMP;          // this run's temporary folder
    QString PastaProgDataNFe;  // program data folder
    QString PastaXMLs;         // exchange folder (the engine's save folder)
    QString PastaNFeLocal;     // issued-XML folder (the engine's NF-e folder)
    QString PastaSchemas;      // schema folder
    QString PastaRelatsFontes; // reports folder
    QString PastaNFe;          // month XML folder (set by DefinePastaXML)
    QString ArquivoLOG;        // run log file

    std::unique_ptr<TIniFile> INIPreferencias;  // "pref.Ravendo.ini" beside the executable
    std::unique_ptr<TIniFile> INIConfiguracoes; // "config.Ravendo.ini" beside the executable

    TCertificado Certificado;
};

struct TDadosEmitente {
    QString CNPJ;
    QString IE;
    QString RazaoSocial;
    QString Fantasia;
    QString Telefone;
    int CEP = 0;
    QString Logradouro;
    QString Numero;
    QString Complemento;
    QString Bairro;
    int CodMunicipio = 0;
    QString Municipio;
    QString UF;
    QString Email;
    TCRT CRT = crtRegimeNormal;
    QString Logotipo;
    QString Site;
};

enum TOrientacaoPapel { topRetrato, topPaisagem };

struct TConfiguracoes {
    QString Impressora;
    int IMpressoraIndex = 0;
    TOrientacaoPapel OrientacaoPapel = topRetrato;
    int NumCopiasImpressao = 0;
    bool ExibeDanfe = true;
    bool PedeCaminhoPDF = true;
    bool PDFAux = false;
    bool PDFAuxImpressao = false;
    QString CaminhoPDFPadrao;
    QString CaminhoPDFAux;
    // Only taProducao and taHomologacao are valid; anything else fails the emitter check.
    int AmbienteEmissao = taHomologacao;
    int nCasasDecimais = 2;
    QString CSTPis = QStringLiteral("99");
    QString CSTCofins = QStringLiteral("99");
    TVersaoDF VersaoNFe = ve400;
};

// Workstation settings of the other screens (login, order search, sale screen, card terminal,
// service check, fuel and coupon groups), read at start-up with the rest.
struct TConfiguracoesEstacao {
    double PercDesconto = 0;           // host INI [PV]
    QString TEFPontoCaptura;           // [TEF] PontoCaptura
    int TEFComprovanteTamFonte = 8;    // [TEF] ComprovanteTamFonte
    bool VendaAtribuiVendedor = false; // [Venda]
    bool VendaLancarNoCaixa = false;
    bool VendaPedirNumOrca = false;
    QString VendaCx2 = QStringLiteral("0");
    QString VendaCx3 = QStringLiteral("0");
    int SecProt = 2720;                             // [Emissao] SecProt
    double pGLP = 0, pGNn = 0, pGNi = 0, vPart = 0; // [GLP]
    QString NumeroECF;                              // [ECF]
    QString UltimoUsuario;                          // preferences [Login] Usuario
    bool AceitaCheque = false;                      // preferences [Venda]
    bool SomenteCartaoDinheiro = false;
    int PesquisaPor = 0; // preferences [Pesquisa]
};

extern TSessao Sessao;
extern TDadosEmitente DadosEmitente;
extern TConfiguracoes Configuracoes;
extern TConfiguracoesEstacao ConfiguracoesEstacao;

// The host suite's INI ("ORVO.INI" in the data folder), open for the run (null before start-up).
TIniFile *IniHost();
void DefineIniHost(std::unique_ptr<TIniFile> ini);

// Stop flag: set by any fatal start-up condition; only ever set.
bool ExecucaoInterrompida();
void InterrompeExecucao();

// Multi-store database (TabLoja and MultiLoja.ini both present).
extern bool MultiLoja;
// The emitter's logo file.
extern QString ArquivoLogotipo;

// Key of the note chosen in a browser (a TabNotaEM key, -1 for none).
extern int ControleNotaEscolhida;

// Clears every record and value above, the stop flag included, as at process start. For tests that
// run the start-up more than once in one process.
void ReiniciaEstadoGlobal();
