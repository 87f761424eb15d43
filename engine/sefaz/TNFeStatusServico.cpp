/*
 * Queries the service status (consStatServ) and reports success only for status 107.
 * TratarResposta copies the answer into public members, corrects the receipt time of SVRS
 * endpoints through CorrigirDhRecbtoSVRS and, when configured, turns the answered average time
 * into the wait that receipt polling applies before its first query. dominioSVRS takes the host
 * suffix shared by the SVRS production and homologation status URLs from the service table, so the
 * correction applies only when the called URL contains that suffix.
 */
#include "engine/sefaz/TNFeStatusServico.h"

#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TextoServico.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TGerador.h"
#include "platform/Relogio.h"

#include <QUrl>

namespace
{

// The host part shared by the SVRS status endpoints of production and homologation ("svrs.rs.gov.br");
// empty when the table has none or the hosts are addresses.
QString dominioSVRS(TTabelaServicos &tabela)
{
    QStringList hosts;
    for (const char *secao : {"NFe_SVRS_P", "NFe_SVRS_H"}) {
        const QString url = tabela.Ini().ReadString(QLatin1String(secao), QStringLiteral("NfeStatusServico_4.00"));
        const QString host = QUrl(url).host();
        // A section without a parsable host gives no domain, which turns the correction off.
        if (host.isEmpty())
            return {};
        hosts << host.toLower();
    }
    const QStringList a = hosts[0].split(QLatin1Char('.'));
    const QStringList b = hosts[1].split(QLatin1Char('.'));
    QStringList comum;
    for (int i = 1; i <= std::min(a.size(), b.size()); ++i) {
        if (a[a.size() - i] != b[b.size() - i])
            break;
        comum.prepend(a[a.size() - i]);
    }
    const QString d = comum.join(QLatin1Char('.'));
    bool temLetra = false;
    for (const QChar c : d)
        temLetra = temLetra || c.isLetter();
    return comum.size() >= 2 && temLetra ? d : QString();
}

bool ufComHorarioDeVerao(const QString &uf)
{
    static const QStringList ufs = {QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("GO"),
                                    QStringLiteral("MG"), QStringLiteral("ES"), QStringLiteral("RJ"),
                                    QStringLiteral("SP"), QStringLiteral("PR"), QStringLiteral("SC"),
                                    QStringLiteral("RS"), QStringLiteral("DF")};
    // The state code is compared in upper case.
    return ufs.contains(uf.toUpper());
}

} // namespace

double CorrigirDhRecbtoSVRS(double dhRecbto, const QString &url, const QString &dominio, const QString &uf,
                            const QDateTime &agora)
{
    // A zero time, an empty domain or a URL outside it are returned unchanged.
    if (dhRecbto == 0 || dominio.isEmpty() || !url.contains(dominio, Qt::CaseInsensitive))
        return dhRecbto;
    // dhRecbto is a wall time of the state: compared with the state's wall clock at `agora`.
    const QDateTime recebido = dfe::ParaQDateTime(dhRecbto);
    const QDateTime agoraNaUF = agora.toTimeZone(dfe::FusoOficialDaUF(uf));
    const QDateTime parede = dfe::ParaQDateTime(dfe::DeQDateTime(agoraNaUF));
    // Within 50 seconds of the state's wall clock the time is taken as correct.
    if (std::abs(recebido.secsTo(parede)) <= 50)
        return dhRecbto;
    // For a listed state on a date that dfe::HorarioDeVerao reports, the time is also left alone.
    if (ufComHorarioDeVerao(uf) && dfe::HorarioDeVerao(parede.date()))
        return dhRecbto;
    // Otherwise the time is one hour ahead; e.g. 10:00:00 received at a wall clock of 09:00:05
    // becomes 09:00:00.
    return dfe::DeQDateTime(recebido.addSecs(-3600));
}

TNFeStatusServico::TNFeStatusServico(TMotorNFe &motor)
    : TNFeWebService(motor, stNFeStatusServico, LayNfeStatusServico, QStringLiteral("ped-sta"), QStringLiteral("sta"))
{
}

void TNFeStatusServico::Clear()
{
    TNFeWebService::Clear();
    versao.clear();
    // The header fields start from the configured environment and state, not from an earlier
    // answer.
    tpAmb = FtpAmb;
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cUF = FcUF;
    dhRecbto = 0;
    TMed = 0;
    dhRetorno = 0;
    xObs.clear();
}

void TNFeStatusServico::DefinirDadosMsg()
{
    TGerador g;
    PrepararGerador(g);
    g.wGrupo(servico::RaizRequisicao(QStringLiteral("consStatServ"), VersaoServico));
    g.wCampo(tcStr, QStringLiteral("FP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(FtpAmb));
    g.wCampo(tcStr, QStringLiteral("FP04"), QStringLiteral("cUF"), 2, 2, 1,
             QString::number(FMotor.Configuracoes().WebServices.UFCodigo()));
    g.wCampo(tcStr, QStringLiteral("FP05"), QStringLiteral("xServ"), 6, 6, 1, QStringLiteral("STATUS"));
    g.wGrupo(QStringLiteral("/consStatServ"));
    DadosMsg = g.ArquivoFormatoXML;
}

QStringList TNFeStatusServico::ElementosResultado() const
{
    return {QStringLiteral("nfeStatusServicoNF2Result"), QStringLiteral("NfeStatusServicoNFResult"),
            QStringLiteral("nfeResultMsg")};
}

bool TNFeStatusServico::TratarResposta()
{
    TRetConsStatServ r;
    r.Leitor.Arquivo = RetWS;
    r.LerXml();
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    dhRecbto = CorrigirDhRecbtoSVRS(r.dhRecbto, URL, dominioSVRS(FMotor.TabelaServicos()),
                                    FMotor.Configuracoes().WebServices.UF(), Agora());
    TMed = r.tMed;
    dhRetorno = r.dhRetorno;
    xObs = r.xObs;
    Msg = xMotivo + QStringLiteral("\r\n") + xObs;
    // TMed is in seconds and the wait in milliseconds; e.g. an average of 3 sets a 3000 ms wait
    // before polling.
    if (FMotor.Configuracoes().WebServices.AjustaAguardaConsultaRet)
        FMotor.Configuracoes().WebServices.AguardarConsultaRet = TMed * 1000;
    return cStat == 107;
}

QString TNFeStatusServico::GerarMsgLog() const
{
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2\r\nVersão Aplicativo: %3 \r\nStatus Código: %4\r\n"
                          "Status Descrição: %5\r\nUF: %6\r\nRecebimento: %7\r\nTempo Médio: %8\r\nRetorno: %9\r\n"
                          "Observação: %10\r\n")
        .arg(versao, servico::TextoAmbiente(tpAmb), verAplic, QString::number(cStat), xMotivo, UFdoCodigo(cUF),
             servico::TextoDataHora(dhRecbto), QString::number(TMed), servico::TextoDataHora(dhRetorno), xObs);
}

// The same text is given for any exception; its details are not used.
QString TNFeStatusServico::GerarMsgErro(const Excecao &) const
{
    return QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.");
}
