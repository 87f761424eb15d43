#pragma once
// The SOAP envelope of a SEFAZ call, written without whitespace between tags:
//   <soap12:Envelope xmlns:xsi=".." xmlns:xsd=".." xmlns:soap12="..">
//     [<soap12:Header><nfeCabecMsg
//     xmlns="{Servico}"><cUF>..</cUF><versaoDados>..</versaoDados></nfeCabecMsg></soap12:Header>]
//     <soap12:Body><nfeDadosMsg xmlns="{Servico}">{DadosMsg}</nfeDadosMsg></soap12:Body>
//   </soap12:Envelope>
// The header is written only when HeaderElement is set (never for layout 4.00).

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
    QString Servico;     // namespace of the header and body elements
    QString cUF;         // state code, for the header
    QString VersaoDados; // VersaoServico, for the header
};

// The envelope around DadosMsg (a complete XML element, inserted as it is). Fails with
// EMotorDFeException when the XML writer fails.
QString MontarEnvelopeSoap(const TEnvelopeSoap &envelope, const QString &DadosMsg);
