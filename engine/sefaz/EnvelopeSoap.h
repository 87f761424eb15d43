#pragma once
// The SOAP envelope of a SEFAZ call, written without whitespace between tags:
//   <soap12:Envelope xmlns:xsi=".." xmlns:xsd=".." xmlns:soap12="..">
//     [<soap12:Header><nfeCabecMsg
//     xmlns="{Servico}"><cUF>..</cUF><versaoDados>..</versaoDados></nfeCabecMsg></soap12:Header>]
//     <soap12:Body><nfeDadosMsg xmlns="{Servico}">{DadosMsg}</nfeDadosMsg></soap12:Body>
//   </soap12:Envelope>
// The header is written only when HeaderElement is set (never for layout 4.00). The companion-service
// client uses the same builder: SOAP 1.1 or 1.2 namespace only, an XML declaration, and the body
// element's children made of parameters.

#include <QList>
#include <QPair>
#include <QString>

struct TEnvelopeSoap {
    QString SoapVersion = QStringLiteral("soap12");
    // Namespace declarations of the envelope (prefix, namespace), in order.
    QList<QPair<QString, QString>> SoapEnvelopeAtributtes = {
        {QStringLiteral("xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance")},
        {QStringLiteral("xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema")},
        {QStringLiteral("soap12"), QStringLiteral("http://www.w3.org/2003/05/soap-envelope")}};
    QString HeaderElement; // "nfeCabecMsg" before layout 4.00
    QString BodyElement = QStringLiteral("nfeDadosMsg");
    QString Servico;            // namespace of the header and body elements
    QString cUF;                // state code, for the header
    QString VersaoDados;        // VersaoServico, for the header
    bool DeclaracaoXml = false; // <?xml version="1.0" encoding="UTF-8"?> before the envelope
};

// One child element of the body element, its text escaped.
struct ParametroSoap {
    QString nome;
    QString valor;
};

// The envelope around DadosMsg (a complete XML element, inserted as it is). Fails with
// EMotorDFeException when the XML writer fails.
QString MontarEnvelopeSoap(const TEnvelopeSoap &envelope, const QString &DadosMsg);
// The envelope with one child element per parameter, in order, inside the body element.
QString MontarEnvelopeSoap(const TEnvelopeSoap &envelope, const QList<ParametroSoap> &parametros);
