#include "engine/sefaz/TNFeRecibo.h"

#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TextoServico.h"
#include "engine/xml/TGerador.h"

QString GerarConsReciNFe(const QString &versao, TTipoAmbiente tpAmb, const QString &recibo)
{
    TGerador g;
    g.wGrupo(servico::RaizRequisicao(QStringLiteral("consReciNFe"), versao));
    g.wCampo(tcStr, QStringLiteral("BP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb));
    g.wCampo(tcStr, QStringLiteral("BP04"), QStringLiteral("nRec"), 1, 15, 1, recibo);
    g.wGrupo(QStringLiteral("/consReciNFe"));
    return g.ArquivoFormatoXML;
}

TNFeRecibo::TNFeRecibo(TMotorNFe &motor) : TNFeWebService(motor)
{
    Status = stNFeRecibo;
    Layout = LayNfeRetRecepcao;
    ArqEnv = QStringLiteral("ped-rec");
    ArqResp = QStringLiteral("pro-rec");
}

void TNFeRecibo::Clear()
{
    TNFeWebService::Clear();
    versao.clear();
    TpAmb = FtpAmb;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FcUF;
    xMsg.clear();
    cMsg = 0;
    FNFeRetorno = std::make_unique<TRetConsReciDFe>();
}

void TNFeRecibo::DefinirURL()
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    double versao = VersaoDFToDbl(c.Geral.VersaoDF);
    int modelo = c.Geral.ModeloDF == moNFCe ? 65 : 55;
    int codigoUF = c.WebServices.UFCodigo();
    if (FMotor.NotasFiscais.Count() > 0) {
        const TNFe &nfe = FMotor.NotasFiscais[0].NFe;
        versao = nfe.infNFe.Versao();
        modelo = nfe.Ide.modelo;
        codigoUF = nfe.Ide.cUF;
    }
    Layout = TMotorDFe::EhAutorizacao(versao, modelo, codigoUF) ? LayNfeRetAutorizacao : LayNfeRetRecepcao;
    LerServico(modelo, UFdoCodigo(codigoUF), c.WebServices.Ambiente, versao);
}

void TNFeRecibo::DefinirDadosMsg()
{
    DadosMsg = GerarConsReciNFe(VersaoServico, FtpAmb, Recibo);
}

QStringList TNFeRecibo::ElementosResultado() const
{
    return {QStringLiteral("nfeRetAutorizacaoResult"), QStringLiteral("nfeRetAutorizacaoLoteResult"),
            QStringLiteral("nfeResultMsg"), QStringLiteral("nfeRetRecepcao2Result")};
}

QString TNFeRecibo::GerarPrefixoArquivo() const
{
    return Recibo;
}

bool TNFeRecibo::TratarResposta()
{
    ExtrairRetorno();
    TRetConsReciDFe &r = *FNFeRetorno;
    r.Leitor.Arquivo = RetWS;
    r.LerXML();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    xMsg = r.xMsg;
    cMsg = r.cMsg;
    Msg = xMotivo;
    return cStat == 104;
}

QString TNFeRecibo::GerarMsgLog() const
{
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\n")
        .arg(versao, servico::TextoAmbiente(TpAmb), verAplic, Recibo, QString::number(cStat), xMotivo,
             UFdoCodigo(cUF));
}
