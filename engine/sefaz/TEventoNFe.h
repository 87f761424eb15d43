#pragma once
// The engine's event set: the events of one batch (cancellation, correction letter and the other
// NF-e event types), their XML (envEvento) and, once sent, the result of each.

#include "engine/model/TColecao.h"
#include "engine/model/TNFe.h"
#include "engine/sefaz/TInfEvento.h"
#include "engine/sefaz/TRetEventoNFe.h"
#include "engine/xml/TGerador.h"

#include <QString>

struct TInfEventoCollectionItem {
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
};
using TInfEventoCollection = TColecao<TInfEventoCollectionItem>;

class TEventoNFe
{
public:
    TEventoNFe();

    int idLote = 0;
    // Layout version written in the XML: the event service version ("1.00" with the shipped schemas).
    QString Versao = QStringLiteral("1.00");
    TInfEventoCollection Evento;
    // The builder the XML is written into; its options (accents, blanks, alert format) are the caller's.
    TGerador Gerador;

    // Writes envEvento into Gerador.ArquivoFormatoXML and sets each event's Id. True when the builder
    // raised no alert; the alerts are in Gerador.ListaDeAlertas.
    bool GerarXML();
    // The text written by the last GerarXML.
    const QString &XML() const { return Gerador.ArquivoFormatoXML; }

    // File-name suffix of a batch of this type (batch number or key in front); throws
    // EMotorDFeException "Obter nome do arquivo de Evento não Implementado!" for a type without one.
    QString ObterNomeArquivo(TTpEvento tipo) const;

    // Reads a processed event (procEventoNFe) or an event request into the set: each text adds one
    // event with its signature and, from a processed event, its result. False when the text holds no
    // event.
    bool LerXMLFromString(const QString &xml);

    // The event identifier: "ID" + type code + the key's digits + the sequence in two digits.
    static QString GerarID(const TInfEvento &evento);

private:
    void gerarEvento(TInfEventoCollectionItem &item);
    void gerarAutor(const TInfEvento &evento);
    void gerarDetEvento(const TInfEvento &evento);
    void gerarEPEC(const TInfEvento &evento);
};

// The engine's correction-letter container: a batch of CC-e events (type teCCe) kept apart from the
// general event set, with the same XML and reading.
class TCartaCorrecao
{
public:
    TEventoNFe CCe;
};

// The processed event (procEventoNFe) of one registered event, built with libxml2 from the signed
// event (an envEvento or an evento; the n-th evento when it holds several, 1-based) and the result
// element infEvento of SEFAZ's answer (as TRetInfEvento::XML holds it). versao is the event service
// version. Returns the document with its XML declaration; throws EMotorDFeException when an input is
// not XML or lacks the element needed.
QString GerarXMLProcEventoNFe(const QString &versao, const QString &eventoAssinado, const QString &infEventoRetorno,
                              int n = 1);
