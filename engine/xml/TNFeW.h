#pragma once
// The NF-e writer: turns one document of the model into the XML text of layout 4.00 (3.10 when the
// document says so). It never refuses a document: every defect becomes a line of the builder's alert
// list and the element is written anyway; GerarXml answers whether the list stayed empty.

#include "engine/model/TNFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TGerador.h"

#include <QString>

// The NF-e namespace, the target namespace of the layout's schemas.
inline QString NAME_SPACE_NFE()
{
    return QStringLiteral("http://www.portalfiscal.inf.br/nfe");
}

enum TTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum TForcarGeracaoTag { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };

// Options of the NF-e writer (the document set copies its configuration into them before each run).
struct TNFeWOpcoes {
    bool GerarTXTSimultaneamente = false;
    bool GerarTagIPIparaNaoTributado = true;
    bool NormatizarMunicipios = false;
    QString PathArquivoMunicipios;
    TTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
};

// Descriptor and values of a PIS or COFINS group (engine/xml/TNFeWImpostos.cpp).
struct TContribuicaoXml;
struct TValoresContribuicao;

class TNFeW
{
public:
    explicit TNFeW(TNFe *nfe);

    TGerador Gerador;
    TNFe *NFe; // not owned
    TNFeWOpcoes Opcoes;
    TTimeZoneConf TimeZoneConf;
    int IdCSRT = 0;
    QString CSRT;
    // Written ahead of the document (the document set's XML declaration, so that its text needs no
    // second copy with the declaration in front). Empty by default.
    QString Inicio;

    // Computed at each run.
    bool Usar_tcDe4 = false;
    QString Versao;
    QString ChaveNFe;

    // Writes the whole document into Gerador.ArquivoFormatoXML; true when no alert was raised.
    bool GerarXml();

private:
    // Element shorthands: identifiers and tags are ASCII, descriptions UTF-8.
    void campo(TTipoCampo tipo, const char *id, const char *tag, int minimo, int maximo, int ocorrencias,
               const ValorCampo &valor, const char *descricao, bool parse = true);
    void grupo(QStringView tag, const char *id = "");
    void alerta(const char *id, const char *tag, const QString &mensagem, const char *descricao);
    void alertaInvalido(const char *id, const char *tag, const char *descricao);
    void limite(int quantidade, int maximo, const char *id, const char *tag, const char *descricao);
    void cnpjcpf(const char *id1, const char *id2, const QString &valor, bool obrigatorio, bool preencheZeros);
    void ie(const char *id, const char *tag, int minimo, int maximo, int ocorrencias, const QString &valor,
            const char *descricao);

    bool versaoMinima(double v) const;
    bool ehModelo55() const { return NFe->Ide.modelo == 55; }

    void GerarInfNFe();
    void GerarIde();
    void GerarIdeNFref(const TNFrefCollectionItem &ref);
    void GerarEmit();
    void GerarEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    void GerarEnderDest();
    void GerarRetirada();
    void GerarEntrega();
    void GerarAutXML();
    void GerarDet();
    void GerarDetProd(TDetCollectionItem &item);
    void GerarDetProdDI(const TDICollectionItem &di);
    void GerarDetProdDetExport(const TdetExportCollectionItem &exp);
    void GerarDetProdRastro(const TRastroCollectionItem &r);
    void GerarDetProdVeicProd(const TveicProd &v);
    void GerarDetProdMed(const TmedCollectionItem &m);
    void GerarDetProdArma(const TarmaCollectionItem &a);
    void GerarDetProdComb(const TComb &c);
    void GerarTotal();
    void GerarTransp();
    void GerarCobr();
    void GerarPag();
    void GerarInfIntermed();
    void GerarInfAdic();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarInfRespTec();
    void GerarInfNFeSupl();
    void GerarAssinatura();
    void GerarProtNFe();

    // Item taxes.
    void GerarDetImposto(TDetCollectionItem &item);
    void GerarDetImpostoICMS(const TDetCollectionItem &item);
    void GerarICMSRegimeNormal(const TICMS &icms);
    void GerarICMSSimples(const TICMS &icms);
    void GerarDetImpostoIPI(TDetCollectionItem &item);
    void GerarDetImpostoII(const TDetCollectionItem &item);
    void GerarDetImpostoPIS(const TDetCollectionItem &item);
    void GerarDetImpostoPISST(const TDetCollectionItem &item);
    void GerarDetImpostoCOFINS(const TDetCollectionItem &item);
    void GerarDetImpostoCOFINSST(const TDetCollectionItem &item);
    // PIS and COFINS share one shape; a descriptor gives each its layout ids, tags and texts.
    void GerarContribuicao(const TContribuicaoXml &d, const TValoresContribuicao &v);
    void GerarContribuicaoST(const TContribuicaoXml &d, const TValoresContribuicao &v);
    void GerarDetImpostoISSQN(const TDetCollectionItem &item);
    void GerarDetImpostoICMSUFDest(const TDetCollectionItem &item);
    void GerarDetImpostoDevol(const TDetCollectionItem &item);

    // ICMS blocks.
    void dinheiro(const char *id, const char *tag, Currency v, int ocorrencias, const char *descricao);
    void aliquota(const char *id, const char *tag, Currency v, int ocorrencias, const char *descricao);
    void aliquota2(const char *id, const char *tag, Currency v, int ocorrencias, const char *descricao);
    void blocoFCP(const TICMS &icms, int ocorrencias);
    void blocoFCPST(const TICMS &icms, int ocorrencias);
    void blocoFCPSTRet(const TICMS &icms, int ocorrencias);
    void blocoDesoneracao(const TICMS &icms, const char *idValor = "N28a", const char *idMotivo = "N28");
    void blocoEfetivo(const TICMS &icms);
    void blocoST(const TICMS &icms, bool pMVASTFixo2 = false);
    void blocoRetido(const TICMS &icms, bool pSTObrigatorio);
    void blocoPartilha(const TICMS &icms);
    bool forcar938() const;

    struct EnderecoAjustado {
        int cMun;
        QString xMun;
        QString UF;
    };
    static EnderecoAjustado ajustarExterior(int cPais, int cMun, const QString &xMun, const QString &UF);

    double m_versao = 4.0;
};

// The protocol wrapper `nfeProc`: the signed NF-e joined with the protocol of its authorisation.
class TProcNFeW
{
public:
    explicit TProcNFeW(const TProcNFe *proc) : ProcNFe(proc) {}
    TGerador Gerador;
    const TProcNFe *ProcNFe; // not owned
    // Builds the wrapper from XML_NFe, XML_prot and Versao; true when no alert was raised.
    bool GerarXML();
};

// The Signature element written from stored values (the signing component computes them).
QString GerarXMLAssinatura(const TSignature &assinatura);

// The contingency data key (36 digits) printed by the DANFE for the FS and FS-DA emission types.
QString GerarChaveContingencia(const TNFe &nfe);
