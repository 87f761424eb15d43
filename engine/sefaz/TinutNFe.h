#pragma once
// A voiding request (inutNFe): a range of numbers of one series that will never be used, and, once
// sent or read back from a processed voiding, SEFAZ's answer.

#include "engine/model/Conversao.h"
#include "engine/model/TNFe.h"
#include "engine/sefaz/TRetInutNFe.h"
#include "engine/xml/TGerador.h"

#include <QString>

class TinutNFe
{
public:
    TinutNFe();

    TTipoAmbiente tpAmb = taProducao;
    int cUF = 0;
    int ano = 0; // two or four digits
    QString CNPJ;
    int modelo = 55;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QString xJust;
    QString Versao = QStringLiteral("4.00");
    TSignature signature;
    TRetInutNFe RetInutNFe;
    // The builder the XML is written into; its options (accents, blanks, alert format) are the caller's.
    TGerador Gerador;

    // "ID" + state (2) + year (2) + CNPJ digits + model (2) + series (3) + first (9) and last (9)
    // number: 43 characters for a 14-digit CNPJ.
    QString IDInutilizacao() const;
    // The request's own file name: the identifier's digits + "-ped-inu.xml".
    QString NomeArquivo() const;

    // Writes inutNFe into Gerador.ArquivoFormatoXML; true when the builder raised no alert.
    bool GerarXML();
    const QString &XML() const { return Gerador.ArquivoFormatoXML; }

    // Reads a voiding request, or a processed voiding (ProcInutNFe) with its answer, into the request
    // fields, the signature and RetInutNFe. False when the text holds no voiding.
    bool LerXMLFromString(const QString &xml);
};

// The processed voiding (ProcInutNFe) of a granted request: the signed request and SEFAZ's answer
// (retInutNFe) under one root, built with libxml2, with its XML declaration. versao is the voiding
// service version. Throws EMotorDFeException when an input is not XML or lacks its element.
QString GerarXMLProcInutNFe(const QString &versao, const QString &inutAssinado, const QString &retInutNFe);
