/*
 * Voids a range of note numbers with the state service. DefinirURL picks the endpoint,
 * DefinirDadosMsg builds and signs the inutNFe request, and TratarResposta reads the answer into
 * the inherited status header. DefinirDadosMsg stores the request's Id in FID, which later
 * prefixes the logged files and names the procInutNFe file, so it must run before TratarResposta
 * and GerarPrefixoArquivo. A 102 or 563 answer is joined with the sent body into a processed
 * voiding and saved under the CNPJ's voiding folder.
 */
#include "engine/sefaz/TNFeInutilizacao.h"

#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TextoServico.h"
#include "engine/sefaz/TinutNFe.h"

#include <QFile>

TNFeInutilizacao::TNFeInutilizacao(TMotorNFe &motor)
    : TNFeWebService(motor, stNFeInutilizacao, LayNfeInutilizacao, QStringLiteral("ped-inu"), QStringLiteral("inu"))
{
}

// Resets the inherited answer header from FtpAmb and FcUF and drops every result of a previous
// call, including FID, so a reused object never names files after an earlier range.
void TNFeInutilizacao::Clear()
{
    TNFeWebService::Clear();
    LimparCabecalho(FtpAmb, FcUF);
    Protocolo.clear();
    dhRecbto = 0;
    XML_ProcInutNFe.clear();
    NomeArquivo.clear();
    XMLAssinado.clear();
    FID.clear();
}

void TNFeInutilizacao::DefinirURL()
{
    // Only models 55 and 65 pass; any other value throws before any service lookup.
    if (Modelo != 55 && Modelo != 65)
        throw EMotorNFeException(QStringLiteral("Modelo Inválido: ") + QString::number(Modelo));
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    // Voiding is always asked of the state itself, never of a contingency environment.
    const TTipoEmissao forma = FMotor.Configuracoes().Geral.FormaEmissao;
    FMotor.Configuracoes().Geral.FormaEmissao = teNormal;
    // The guard puts the saved emission form back when the function leaves, whether LerServico
    // returns or throws, so the forced normal form never reaches later services.
    struct Restaurar {
        TMotorNFe &m;
        TTipoEmissao f;
        ~Restaurar() { m.Configuracoes().Geral.FormaEmissao = f; }
    } restaurar{FMotor, forma};
    LerServico(Modelo, c.WebServices.UF(), c.WebServices.Ambiente, VersaoDFToDbl(c.Geral.VersaoDF));
}

void TNFeInutilizacao::DefinirDadosMsg()
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    TinutNFe inut;
    PrepararGerador(inut.Gerador);
    inut.tpAmb = c.WebServices.Ambiente;
    inut.cUF = c.WebServices.UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNFIni = NumeroInicial;
    inut.nNFFin = NumeroFinal;
    inut.xJust = Justificativa;
    inut.Versao = VersaoServico;
    inut.GerarXML();
    // FID comes from the generated request's Id and is used again by GerarPrefixoArquivo and by
    // the procInutNFe file name.
    FID = servico::Digitos(inut.IDInutilizacao());
    // Only an Excecao from signing is caught; it is rethrown with the voiding context in front of
    // its own message.
    try {
        XMLAssinado =
            FMotor.SSL().Assinar(ConverteXMLtoUTF8(inut.XML()), QStringLiteral("inutNFe"), QStringLiteral("infInut"));
    } catch (const Excecao &e) {
        throw EMotorDFeException(QStringLiteral("Falha ao assinar Inutilização Nota Fiscal Eletrônica \r\n") +
                                 e.mensagem());
    }
    // The body is sent without its XML declaration; XMLAssinado keeps the full signed text.
    DadosMsg = RemoverDeclaracaoXML(XMLAssinado);
}

QStringList TNFeInutilizacao::ElementosResultado() const
{
    return {QStringLiteral("nfeInutilizacaoNF2Result"), QStringLiteral("nfeInutilizacaoNFResult"),
            QStringLiteral("nfeResultMsg")};
}

QString TNFeInutilizacao::GerarPrefixoArquivo() const
{
    return FID;
}

bool TNFeInutilizacao::TratarResposta()
{
    TRetInutNFe r;
    r.Leitor.Arquivo = RetWS;
    r.LerXml();
    CopiarCabecalho(r);
    Msg = xMotivo;
    dhRecbto = r.dhRecbto;
    Protocolo = r.nProt;
    // Both codes build and may store the proof, but only 102 makes the call succeed.
    if (cStat == 102 || cStat == 563) {
        XML_ProcInutNFe = GerarXMLProcInutNFe(VersaoServico, DadosMsg, RetWS);
        TArquivosConfNFe &a = FMotor.Configuracoes().Arquivos;
        NomeArquivo = a.GetPathInu(CNPJ) + FID + QStringLiteral("-procInutNFe.xml");
        // A repeated request of the same range has the same name: its 563 answer ("already asked")
        // must not replace the stored proof of the granted voiding, which is the only one with the
        // protocol.
        if (cStat == 563 && InutilizacaoConcedidaGravada(NomeArquivo))
            FMotor.FazerLog(QStringLiteral("Inutilização já homologada guardada em ") + NomeArquivo +
                            QStringLiteral("; a resposta 563 não a substitui."));
        else if (a.Salvar)
            FMotor.Gravar(NomeArquivo, XML_ProcInutNFe);
    }
    return cStat == 102;
}

bool InutilizacaoConcedidaGravada(const QString &arquivo)
{
    // A file that is missing or cannot be opened gives false, so the 563 answer is then written.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    TRetInutNFe r;
    r.Leitor.Arquivo = QString::fromUtf8(f.readAll());
    // A parse failure or any status other than 102 also gives false.
    return r.LerXml() && r.cStat == 102;
}

QString TNFeInutilizacao::GerarMsgLog() const
{
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                          "Status Descrição: %5 \r\nUF: %6 \r\nRecebimento: %7 \r\n")
        .arg(versao, servico::TextoAmbiente(TpAmb), verAplic, QString::number(cStat), xMotivo, UFdoCodigo(cUF),
             servico::TextoDataHora(dhRecbto));
}
