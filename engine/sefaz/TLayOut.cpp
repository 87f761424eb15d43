/*
 * Translates a layout kind into its service-table key stem and its layout 4.00 defaults.
 * DefinirServicoEAction merges values from the service table with those defaults to produce the
 * namespace and SOAP action of a call. LayOutToServico covers every kind, while ServicoPadrao
 * covers only the kinds that have a 4.00 service. A call fails with an exception when neither the
 * table nor the defaults supply a value.
 */
#include "engine/sefaz/TLayOut.h"

#include "engine/model/EMotorDFeException.h"

QString LayOutToServico(TLayOut layout)
{
    // Every enumerator has a case, so the empty string after the switch is reached only for a
    // value outside the enum. All three event kinds share the stem "RecepcaoEvento".
    switch (layout) {
    case LayNfeRecepcao:
        return QStringLiteral("NfeRecepcao");
    case LayNfeRetRecepcao:
        return QStringLiteral("NfeRetRecepcao");
    case LayNfeCancelamento:
        return QStringLiteral("NfeCancelamento");
    case LayNfeInutilizacao:
        return QStringLiteral("NfeInutilizacao");
    case LayNfeConsulta:
        return QStringLiteral("NfeConsultaProtocolo");
    case LayNfeStatusServico:
        return QStringLiteral("NfeStatusServico");
    case LayNfeCadastro:
        return QStringLiteral("NfeConsultaCadastro");
    case LayNFeCCe:
    case LayNFeEvento:
    case LayNFeEventoAN:
        return QStringLiteral("RecepcaoEvento");
    case LayNFeConsNFeDest:
        return QStringLiteral("NfeConsultaDest");
    case LayNFeDownloadNFe:
        return QStringLiteral("NfeDownloadNF");
    case LayNfeAutorizacao:
        return QStringLiteral("NfeAutorizacao");
    case LayNfeRetAutorizacao:
        return QStringLiteral("NfeRetAutorizacao");
    case LayAdministrarCSCNFCe:
        return QStringLiteral("AdministrarCSCNFCe");
    case LayDistDFeInt:
        return QStringLiteral("NFeDistribuicaoDFe");
    case LayNFCeEPEC:
        return QStringLiteral("EventoEPEC");
    }
    return QString();
}

TServicoPadrao ServicoPadrao(TLayOut layout)
{
    // The kinds not listed return two empty strings: the old reception, return reception and
    // cancellation kinds, ConsNFeDest, DownloadNFe and NFCeEPEC. DefinirServicoEAction then
    // depends on the table for them.
    switch (layout) {
    case LayNfeStatusServico:
        return {QStringLiteral("NFeStatusServico4"), QStringLiteral("/nfeStatusServicoNF")};
    case LayNfeAutorizacao:
        return {QStringLiteral("NFeAutorizacao4"), QStringLiteral("/nfeAutorizacaoLote")};
    case LayNfeRetAutorizacao:
        return {QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("/nfeRetAutorizacaoLote")};
    case LayNfeConsulta:
        return {QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("/nfeConsultaNF")};
    case LayNfeInutilizacao:
        return {QStringLiteral("NFeInutilizacao4"), QStringLiteral("/nfeInutilizacaoNF")};
    case LayNFeCCe:
    case LayNFeEvento:
    case LayNFeEventoAN:
        return {QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("/nfeRecepcaoEvento")};
    case LayNfeCadastro:
        return {QStringLiteral("CadConsultaCadastro4"), QStringLiteral("/consultaCadastro")};
    case LayAdministrarCSCNFCe:
        return {QStringLiteral("CscNFCe"), QStringLiteral("/admCscNFCe")};
    case LayDistDFeInt:
        return {QStringLiteral("NFeDistribuicaoDFe"), QStringLiteral("/nfeDistDFeInteresse")};
    default:
        return {};
    }
}

TServicoEAction DefinirServicoEAction(TLayOut layout, const QString &servicoTabela, const QString &actionTabela,
                                      const QString &nomeClasse)
{
    // Table values win and the defaults only fill gaps. For example, LayNfeStatusServico with both
    // table values empty gives WSDL_BASE()+"NFeStatusServico4" and that followed by
    // "/nfeStatusServicoNF".
    const TServicoPadrao padrao = ServicoPadrao(layout);
    TServicoEAction r{servicoTabela, actionTabela};
    if (r.Servico.isEmpty() && !padrao.Nome.isEmpty())
        r.Servico = WSDL_BASE() + padrao.Nome;
    // The action is built from the final Servico, so a namespace taken from the table with no
    // action gets the default operation appended to it.
    if (r.SoapAction.isEmpty() && !r.Servico.isEmpty() && !padrao.Operacao.isEmpty())
        r.SoapAction = r.Servico + padrao.Operacao;
    if (r.Servico.isEmpty())
        throw EMotorDFeException(QStringLiteral("Servico não definido para: ") + nomeClasse);
    if (r.SoapAction.isEmpty())
        throw EMotorDFeException(QStringLiteral("SoapAction não definido para: ") + nomeClasse);
    // "*" is checked after the emptiness checks, so it passes them and only then becomes empty.
    // This is the only way the result can hold an empty SoapAction.
    if (r.SoapAction == QLatin1String("*"))
        r.SoapAction.clear();
    return r;
}
