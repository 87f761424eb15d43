#pragma once
// The kinds of SEFAZ service, their names in the service table, and the namespace and SOAP action
// each takes by default in layout 4.00.

#include <QString>

enum TLayOut : int {
    LayNfeRecepcao,
    LayNfeRetRecepcao,
    LayNfeCancelamento,
    LayNfeInutilizacao,
    LayNfeConsulta,
    LayNfeStatusServico,
    LayNfeCadastro,
    LayNFeCCe,
    LayNFeEvento,
    LayNFeEventoAN,
    LayNFeConsNFeDest,
    LayNFeDownloadNFe,
    LayNfeAutorizacao,
    LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe,
    LayDistDFeInt,
    LayNFCeEPEC
};

// Target namespace of the NF-e 4.00 schemas, and the base of the services' namespaces.
inline QString NAME_SPACE()
{
    return QStringLiteral("http://www.portalfiscal.inf.br/nfe");
}
inline QString WSDL_BASE()
{
    return NAME_SPACE() + QStringLiteral("/wsdl/");
}

// The key stem of the service in the table ("NfeStatusServico", "RecepcaoEvento", ...).
QString LayOutToServico(TLayOut layout);

// The service's 4.00 name after the WSDL base ("NFeStatusServico4") and the operation appended to the
// SOAP action ("/nfeStatusServicoNF"); both empty for the kinds with no 4.00 service.
struct TServicoPadrao {
    QString Nome;
    QString Operacao;
};
TServicoPadrao ServicoPadrao(TLayOut layout);

// Namespace and SOAP action of a call: the values from the service table when it gave them, else
// WSDL base + the 4.00 name and that + operation. An action "*" means no action (no SOAPAction header).
// Fails with "Servico não definido para: " or "SoapAction não definido para: " + nomeClasse.
struct TServicoEAction {
    QString Servico;
    QString SoapAction;
};
TServicoEAction DefinirServicoEAction(TLayOut layout, const QString &servicoTabela, const QString &actionTabela,
                                      const QString &nomeClasse);
