#pragma once
// The in-memory form of one NF-e (model 55; model 65 uses the same classes): a tree of groups named
// after the groups and elements of layout 4.00. The issuing workflow fills it, the writer turns it into
// XML, the reader fills it back from a stored XML and the DANFE prints from it.
//
// Member kinds: text is QString; integer is int; date-time is a double counting days since 1899-12-30
// with the time of day as fraction (0 = not set, see DataHora.h); money (amounts, rates, percentages
// and quantities) is Currency; the unit prices vUnCom/vUnTrib and the cane totals are double.
// Every group is a value owned by its parent and always present: a group a document does not need is
// left empty or zero, and the writer decides from the values whether to write it. Copying a group (or
// Assign) copies everything below it.

#include "engine/model/Conversao.h"
#include "engine/model/TColecao.h"
#include "platform/Currency.h"

#include <QString>

// ---------------------------------------------------------------- identification (ide)

struct TRefNF : TGrupo<TRefNF> {
    int cUF = 0;
    QString AAMM;
    QString CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
};

struct TRefNFP : TGrupo<TRefNFP> {
    int cUF = 0;
    QString AAMM;
    QString CNPJCPF;
    QString IE;
    QString modelo;
    int serie = 0;
    int nNF = 0;
};

struct TRefECF : TGrupo<TRefECF> {
    TECFModRef modelo = ECFModRefVazio;
    QString nECF;
    QString nCOO;
};

// One referenced document; the writer writes each kind whose key member is set.
struct TNFrefCollectionItem : TGrupo<TNFrefCollectionItem> {
    QString refNFe;
    QString refCTe;
    TRefNF RefNF;
    TRefNFP RefNFP;
    TRefECF RefECF;
};
using TNFrefCollection = TColecao<TNFrefCollectionItem>;

struct TIde : TGrupo<TIde> {
    int cUF = 0;
    int cNF = 0; // overwritten by the writer from the access key; -2 keeps 0 as the numeric code
    QString natOp;
    TIndicadorPagamento indPag = ipVista;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    double dEmi = 0;
    double dSaiEnt = 0;
    double hSaiEnt = 0;
    // Offsets "±hh:mm" of dEmi, dSaiEnt and dhCont as read or stamped (the date-times are wall times in
    // that offset); empty: the writer applies the time-zone rule of the configuration.
    QString fusoEmi;
    QString fusoSaiEnt;
    QString fusoCont;
    TTipoNFe tpNF = tnEntrada;
    TDestinoOperacao idDest = doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TTipoImpressao tpImp = tiSemGeracao;
    TTipoEmissao tpEmis = teNormal;
    int cDV = 0;
    TTipoAmbiente tpAmb = taProducao;
    TFinalidadeNFe finNFe = fnNormal;
    TConsumidorFinal indFinal = cfNao;
    TPresencaComprador indPres = pcNao;
    TindIntermed indIntermed = iiSemOperacao;
    TProcessoEmissao procEmi = peAplicativoContribuinte;
    QString verProc;
    double dhCont = 0;
    QString xJust;
};

// ---------------------------------------------------------------- parties

// Address of the emitter (enderEmit) and of the receiver (enderDest).
struct TEndereco : TGrupo<TEndereco> {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 1058;
    QString xPais = QStringLiteral("BRASIL");
    QString fone;
};
struct TenderEmit : TEndereco {
    void Assign(const TenderEmit &o) { *this = o; }
};
struct TenderDest : TEndereco {
    void Assign(const TenderDest &o) { *this = o; }
};

struct TEmit : TGrupo<TEmit> {
    QString CNPJCPF; // digits of a CNPJ or a CPF; the length decides which element is written
    QString xNome;
    QString xFant;
    TenderEmit EnderEmit;
    QString IE;
    QString IEST;
    QString IM;
    QString CNAE;
    TCRT CRT = crtSimplesNacional;
};

// Document issued by the tax office.
struct TAvulsa : TGrupo<TAvulsa> {
    QString CNPJ;
    QString xOrgao;
    QString matr;
    QString xAgente;
    QString fone;
    QString UF;
    QString nDAR;
    double dEmi = 0;
    Currency vDAR;
    QString repEmi;
    double dPag = 0;
};

struct TDest : TGrupo<TDest> {
    QString CNPJCPF;
    QString idEstrangeiro;
    QString xNome;
    TenderDest EnderDest;
    TindIEDest indIEDest = inContribuinte;
    QString IE;
    QString ISUF;
    QString IM;
    QString Email;
};

// Withdrawal (retirada) and delivery (entrega) places.
struct TLocal : TGrupo<TLocal> {
    QString CNPJCPF;
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
    QString Email;
    QString IE;
};
struct TRetirada : TLocal {
    void Assign(const TRetirada &o) { *this = o; }
};
struct TEntrega : TLocal {
    void Assign(const TEntrega &o) { *this = o; }
};

struct TautXMLCollectionItem : TGrupo<TautXMLCollectionItem> {
    QString CNPJCPF;
};
using TautXMLCollection = TColecao<TautXMLCollectionItem>;

// ---------------------------------------------------------------- product (prod)

struct TNVECollectionItem : TGrupo<TNVECollectionItem> {
    QString NVE;
};
using TNVECollection = TColecao<TNVECollectionItem>;

struct TAdiCollectionItem : TGrupo<TAdiCollectionItem> {
    int nAdicao = 0;
    int nSeqAdi = 0;
    QString cFabricante;
    Currency vDescDI;
    QString nDraw;
};
using TAdiCollection = TColecao<TAdiCollectionItem>;

// Import declaration.
struct TDICollectionItem : TGrupo<TDICollectionItem> {
    QString nDi;
    double dDi = 0;
    QString xLocDesemb;
    QString UFDesemb;
    double dDesemb = 0;
    TTipoViaTransp tpViaTransp = tvMaritima;
    Currency vAFRMM;
    TTipoIntermedio tpIntermedio = tiContaPropria;
    QString CNPJ;
    QString UFTerceiro;
    QString cExportador;
    TAdiCollection adi;
};
using TDICollection = TColecao<TDICollectionItem>;

struct TdetExportCollectionItem : TGrupo<TdetExportCollectionItem> {
    QString nDraw;
    QString nRE;
    QString chNFe;
    Currency qExport;
};
using TdetExportCollection = TColecao<TdetExportCollectionItem>;

// Traceability of a batch.
struct TRastroCollectionItem : TGrupo<TRastroCollectionItem> {
    QString nLote;
    Currency qLote;
    double dFab = 0;
    double dVal = 0;
    QString cAgreg;
};
using TRastroCollection = TColecao<TRastroCollectionItem>;

struct TmedCollectionItem : TGrupo<TmedCollectionItem> {
    QString cProdANVISA;
    QString xMotivoIsencao;
    QString nLote;
    Currency qLote;
    double dFab = 0;
    double dVal = 0;
    Currency vPMC;
};
using TmedCollection = TColecao<TmedCollectionItem>;

struct TarmaCollectionItem : TGrupo<TarmaCollectionItem> {
    TTipoArma tpArma = taUsoPermitido;
    QString nSerie;
    QString nCano;
    QString descr;
};
using TarmaCollection = TColecao<TarmaCollectionItem>;

struct TveicProd : TGrupo<TveicProd> {
    TTipoOperacao tpOP = toVendaConcessionaria;
    QString chassi;
    QString cCor;
    QString xCor;
    QString pot;
    QString Cilin;
    QString pesoL;
    QString pesoB;
    QString nSerie;
    QString tpComb;
    QString nMotor;
    QString CMT;
    QString dist;
    int anoMod = 0;
    int anoFab = 0;
    QString tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    QString VIN;
    TCondicaoVeiculo condVeic = cvAcabado;
    QString cMod;
    QString cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // Description of tpComb read as a number ("02 - GASOLINA" ...); other values return tpComb as is.
    QString CombDescricao() const;
};

struct TCIDE : TGrupo<TCIDE> {
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCIDE;
};
struct TICMSComb : TGrupo<TICMSComb> {
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
};
struct TICMSInter : TGrupo<TICMSInter> {
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
};
struct TICMSCons : TGrupo<TICMSCons> {
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    QString UFcons;
};
// Pump meter readings of a fuel sale.
struct Tencerrante : TGrupo<Tencerrante> {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Currency vEncIni;
    Currency vEncFin;
};

struct TComb : TGrupo<TComb> {
    int cProdANP = 0;
    Currency pMixGN;
    QString descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    QString CODIF;
    Currency qTemp;
    QString UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
};

struct TProd : TGrupo<TProd> {
    QString cProd;
    int nItem = 0;
    QString cEAN;
    QString xProd;
    QString NCM;
    TNVECollection NVE;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    Currency qCom;
    double vUnCom = 0;
    Currency vProd;
    QString cEANTrib;
    QString uTrib;
    Currency qTrib;
    double vUnTrib = 0;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    TIndicadorTotal IndTot = itSomaTotalNFe;
    TDICollection DI;
    QString xPed;
    QString nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    QString nRECOPI;
    QString nFCI;
    QString CEST;
    TIndEscala indEscala = ieNenhum;
    QString CNPJFab;
    QString cBenef;
};

// ---------------------------------------------------------------- item taxes (imposto)

// One object serves every ICMS situation; the writer picks the group from CST or CSOSN and the
// emitter's CRT.
struct TICMS : TGrupo<TICMS> {
    TOrigemMercadoria orig = oeNacional;
    TCSTIcms CST = cstVazio;
    TCSOSNIcms CSOSN = csosnVazio;
    TDeterminacaoBaseIcms modBC = dbiMargemValorAgregado;
    Currency pRedBC, vBC, pICMS, vICMS;
    TDeterminacaoBaseIcmsST modBCST = dbisPrecoTabelado;
    Currency pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    QString UFST;
    Currency pBCOp, vBCSTRet, vICMSSTRet;
    TMotivoDesoneracaoICMS motDesICMS = mdiTaxi;
    Currency pCredSN, vCredICMSSN, vBCSTDest, vICMSSTDest, vICMSDeson, vICMSOp, pDif, vICMSDif, vBCFCP, pFCP, vFCP,
        vBCFCPST, pFCPST, vFCPST, vBCFCPSTRet, pFCPSTRet, vFCPSTRet, pST, pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet,
        vICMSSubstituto;
};

struct TIPI : TGrupo<TIPI> {
    QString clEnq;
    QString CNPJProd;
    QString cSelo;
    int qSelo = 0;
    QString cEnq;
    TCstIpi CST = ipi00;
    Currency vBC, qUnid, vUnid, pIPI, vIPI;
};

struct TII : TGrupo<TII> {
    Currency vBc, vDespAdu, vII, vIOF;
};

struct TPIS : TGrupo<TPIS> {
    TCstPis CST = pis01;
    Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

struct TPISST : TGrupo<TPISST> {
    Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
};

struct TCOFINS : TGrupo<TCOFINS> {
    TCstCofins CST = cof01;
    Currency vBC, pCOFINS, vCOFINS, vBCProd, vAliqProd, qBCProd;
};

struct TCOFINSST : TGrupo<TCOFINSST> {
    Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
};

struct TISSQN : TGrupo<TISSQN> {
    Currency vBC, vAliq, vISSQN;
    int cMunFG = 0;
    QString cListServ;
    TISSQNcSitTrib cSitTrib = ISSQNcSitTribVazio;
    Currency vDeducao, vOutro, vDescIncond, vDescCond;
    TindISSRet indISSRet = iirSim;
    Currency vISSRet;
    TindISS indISS = iiExigivel;
    QString cServico;
    int cMun = 0;
    int cPais = 0;
    QString nProcesso;
    TindIncentivo indIncentivo = iiSim;
};

// Interstate sharing of the ICMS for final consumers.
struct TICMSUFDest : TGrupo<TICMSUFDest> {
    Currency vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart, vFCPUFDest, vICMSUFDest,
        vICMSUFRemet;
};

struct TImposto : TGrupo<TImposto> {
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
};

// One item (det).
struct TDetCollectionItem : TGrupo<TDetCollectionItem> {
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;
    Currency vIPIDevol;
    QString infAdProd;
};
using TDetCollection = TColecao<TDetCollectionItem>;

// ---------------------------------------------------------------- totals

struct TICMSTot : TGrupo<TICMSTot> {
    Currency vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST, vFCPST, vFCPSTRet, vProd,
        vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF, vTotTrib;
};

struct TISSQNtot : TGrupo<TISSQNtot> {
    Currency vServ, vBC, vISS, vPIS, vCOFINS;
    double dCompet = 0;
    Currency vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
    TRegTribISSQN cRegTrib = RTISSMicroempresaMunicipal;
};

struct TretTrib : TGrupo<TretTrib> {
    Currency vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev;
};

// The engine does not compute totals; the caller sets them.
struct TTotal : TGrupo<TTotal> {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
};

// ---------------------------------------------------------------- transport

struct TTransporta : TGrupo<TTransporta> {
    QString CNPJCPF;
    QString xNome;
    QString IE;
    QString xEnder;
    QString xMun;
    QString UF;
};

struct TretTransp : TGrupo<TretTransp> {
    Currency vServ, vBCRet, pICMSRet, vICMSRet;
    QString CFOP;
    int cMunFG = 0;
};

// Vehicle (veicTransp) and trailer (reboque).
struct TVeiculo : TGrupo<TVeiculo> {
    QString placa;
    QString UF;
    QString RNTC;
};
struct TveicTransp : TVeiculo {
    void Assign(const TveicTransp &o) { *this = o; }
};
struct TreboqueCollectionItem : TVeiculo {
    void Assign(const TreboqueCollectionItem &o) { *this = o; }
};
using TreboqueCollection = TColecao<TreboqueCollectionItem>;

struct TLacresCollectionItem : TGrupo<TLacresCollectionItem> {
    QString nLacre;
};
using TLacresCollection = TColecao<TLacresCollectionItem>;

struct TVolCollectionItem : TGrupo<TVolCollectionItem> {
    int qVol = 0;
    QString esp;
    QString marca;
    QString nVol;
    Currency pesoL;
    Currency pesoB;
    TLacresCollection Lacres;
};
using TVolCollection = TColecao<TVolCollectionItem>;

struct TTransp : TGrupo<TTransp> {
    TModalidadeFrete modFrete = mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TreboqueCollection Reboque;
    QString vagao;
    QString balsa;
};

// ---------------------------------------------------------------- billing and payment

struct TFat : TGrupo<TFat> {
    QString nFat;
    Currency vOrig, vDesc, vLiq;
};

struct TDupCollectionItem : TGrupo<TDupCollectionItem> {
    QString nDup;
    double dVenc = 0;
    Currency vDup;
};
using TDupCollection = TColecao<TDupCollectionItem>;

struct TCobr : TGrupo<TCobr> {
    TFat Fat;
    TDupCollection Dup;
};

// One payment (detPag in 4.00); its card data travel in the same item.
struct TpagCollectionItem : TGrupo<TpagCollectionItem> {
    TIndicadorPagamento indPag = ipNenhum;
    TFormaPagamento tPag = fpDinheiro;
    Currency vPag;
    TtpIntegra tpIntegra = tiNaoInformado;
    QString CNPJ;
    TBandeiraCartao tBand = bcVisa;
    QString cAut;
};

class TpagCollection : public TColecao<TpagCollectionItem>
{
public:
    Currency vTroco; // change given
};

// Intermediary of the sale (marketplace), NT 2020.006.
struct TinfIntermed : TGrupo<TinfIntermed> {
    QString CNPJ;
    QString idCadIntTran;
};

// ---------------------------------------------------------------- additional groups

struct TobsItem : TGrupo<TobsItem> {
    QString xCampo;
    QString xTexto;
};
struct TobsContCollectionItem : TobsItem {
    void Assign(const TobsContCollectionItem &o) { *this = o; }
};
struct TobsFiscoCollectionItem : TobsItem {
    void Assign(const TobsFiscoCollectionItem &o) { *this = o; }
};
using TobsContCollection = TColecao<TobsContCollectionItem>;
using TobsFiscoCollection = TColecao<TobsFiscoCollectionItem>;

struct TprocRefCollectionItem : TGrupo<TprocRefCollectionItem> {
    QString nProc;
    TIndicadorProcesso indProc = ipSEFAZ;
};
using TprocRefCollection = TColecao<TprocRefCollectionItem>;

struct TInfAdic : TGrupo<TInfAdic> {
    QString infAdFisco;
    QString infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

struct TExporta : TGrupo<TExporta> {
    QString UFembarq;   // layouts before 3.10
    QString xLocEmbarq; // layouts before 3.10
    QString UFSaidaPais;
    QString xLocExporta;
    QString xLocDespacho;
};

struct TCompra : TGrupo<TCompra> {
    QString xNEmp;
    QString xPed;
    QString xCont;
};

struct TForDiaCollectionItem : TGrupo<TForDiaCollectionItem> {
    int dia = 0;
    Currency qtde;
};
using TForDiaCollection = TColecao<TForDiaCollectionItem>;

struct TDeducCollectionItem : TGrupo<TDeducCollectionItem> {
    QString xDed;
    Currency vDed;
};
using TDeducCollection = TColecao<TDeducCollectionItem>;

// Sugar cane supply.
struct TCana : TGrupo<TCana> {
    QString safra;
    QString ref;
    TForDiaCollection fordia;
    double qTotMes = 0;
    double qTotAnt = 0;
    double qTotGer = 0;
    TDeducCollection deduc;
    Currency vFor, vTotDed, vLiqFor;
};

// Technical contact (the software maker).
struct TinfRespTec : TGrupo<TinfRespTec> {
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;
    QString hashCSRT;
};

// NFC-e only.
struct TinfNFeSupl : TGrupo<TinfNFeSupl> {
    QString qrCode;
    QString urlChave;
};

// The signature values of the document, as parsed or as produced by the signing component.
struct TSignature : TGrupo<TSignature> {
    QString URI;
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;
};

// The authorisation protocol attached to the document. A non-empty nProt marks an authorised
// document, which the writer wraps in nfeProc.
struct TProcNFe : TGrupo<TProcNFe> {
    QString PathNFe;
    QString PathRetConsReciNFe;
    QString PathRetConsSitNFe;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    QString chNFe;
    double dhRecbto = 0;
    QString fusoRecbto; // offset of dhRecbto as read; empty: the state's zone
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString Versao;
    int cMsg = 0;
    QString xMsg;
    QString XML_NFe;
    QString XML_prot;
};

struct TInfNFe : TGrupo<TInfNFe> {
    QString ID; // "NFe" followed by the 44-digit access key; set by the writer

    // Layout version; a stored value of 0 or below reads as 2.00.
    double Versao() const { return m_versao <= 0 ? 2.0 : m_versao; }
    void SetVersao(double v) { m_versao = v; }
    // The version attribute of a start tag: versao="4.00" (versao="2.00" for a version of 0 or below).
    QString VersaoStr() const;

private:
    double m_versao = 0;
};

// ---------------------------------------------------------------- the document

class TNFe : public TGrupo<TNFe>
{
public:
    TInfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    TinfNFeSupl infNFeSupl;
    TSignature signature;
    TProcNFe procNFe;
    TinfRespTec infRespTec;

    // Fills the tree from an NF-e or nfeProc XML text through the NF-e reader (engine/xml, TNFeR).
    // Defined with the reader: a program that calls it links engine_xml. Returns what the reader
    // returns; throws EMotorNFeException when the text is not well-formed XML.
    bool SetXMLString(const QString &xml);
};
