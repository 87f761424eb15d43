/*
 * Builds the receipt-query request and the steps the two receipt services share. Clear resets the
 * header and swaps in a fresh answer object. DefinirDadosMsg writes the request from
 * VersaoServico, FtpAmb and Recibo. LerRetornoRecibo parses RetWS into that object and copies its
 * header and message fields.
 */
#include "engine/sefaz/TNFeConsReciNFe.h"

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

TNFeConsReciNFe::TNFeConsReciNFe(TMotorNFe &motor, TStatusMotorNFe status)
    : TNFeWebService(motor, status, LayNfeRetRecepcao, QStringLiteral("ped-rec"), QStringLiteral("pro-rec"))
{
}

void TNFeConsReciNFe::Clear()
{
    TNFeWebService::Clear();
    LimparCabecalho(FtpAmb, FcUF);
    cMsg = 0;
    xMsg.clear();
    // A new object is made so groups or fields of the previous answer cannot show through the next
    // reading.
    FNFeRetorno = std::make_unique<TRetConsReciDFe>();
}

void TNFeConsReciNFe::DefinirURL()
{
    LerServicoDasNotas(LayNfeRetAutorizacao, LayNfeRetRecepcao);
}

void TNFeConsReciNFe::DefinirDadosMsg()
{
    DadosMsg = GerarConsReciNFe(VersaoServico, FtpAmb, Recibo);
}

QStringList TNFeConsReciNFe::ElementosResultado() const
{
    return {QStringLiteral("nfeRetAutorizacaoResult"), QStringLiteral("nfeRetAutorizacaoLoteResult"),
            QStringLiteral("nfeResultMsg"), QStringLiteral("nfeRetRecepcao2Result")};
}

QString TNFeConsReciNFe::GerarPrefixoArquivo() const
{
    return Recibo;
}

void TNFeConsReciNFe::LerRetornoRecibo()
{
    TRetConsReciDFe &r = *FNFeRetorno;
    r.Leitor.Arquivo = RetWS;
    r.LerXML();
    CopiarCabecalho(r);
    cMsg = r.cMsg;
    xMsg = r.xMsg;
    Msg = xMotivo;
}
