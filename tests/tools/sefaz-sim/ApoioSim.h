#pragma once
// Helpers of the simulator tests: signed notes, events and voiding requests made with the engine's
// writer and signer and the test PKI; the request messages of the six services in their SOAP
// envelope; the answer read back (its ret* element) and checked against the official schemas.

#include "tools/sefaz-sim/SimuladorSefaz.h"

#include "engine/model/TNFe.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace apoiosim
{

constexpr const char *kCNPJ = "11222333000181";

// A signed NFe element (no declaration) of the shared base note with number nNF. `ajustar` changes the
// note first; `antesDeAssinar` may change the written XML before it is signed.
QByteArray Nota(int nNF, const std::function<void(TNFe &)> &ajustar = {},
                const std::function<QString(QString)> &antesDeAssinar = {});
// The access key of a signed NFe element.
QString Chave(const QByteArray &nfe);
// The DigestValue of its signature.
QString Digest(const QByteArray &nfe);

QByteArray ConsStatServ(const QString &tpAmb = QStringLiteral("2"));
QByteArray EnviNFe(const QList<QByteArray> &notas, bool sincrono, const QString &idLote = QStringLiteral("1"));
QByteArray ConsReciNFe(const QString &nRec);
QByteArray ConsSitNFe(const QString &chave, const QString &tpAmb = QStringLiteral("2"));
// Signed inutNFe for series 1 of model 55, year 24.
QByteArray InutNFe(int inicial, int final, const QString &cnpj = QString::fromLatin1(kCNPJ));
// A signed cancellation (110111, sequence 1) or correction letter (110110) in an envEvento batch.
QByteArray Cancelamento(const QString &chave, const QString &nProt, int nSeq = 1);
QByteArray CartaCorrecao(const QString &chave, int nSeq,
                         const QString &correcao = QStringLiteral("Corrige o endereço do destinatário"));

// The SOAP 1.2 envelope of a service around a message.
QByteArray Envelope(sefazsim::TServicoSim servico, const QByteArray &mensagem);
QString Caminho(sefazsim::TServicoSim servico);

// An answer read back: the ret* element under nfeResultMsg.
class Retorno
{
public:
    explicit Retorno(const QByteArray &envelope);
    bool Valido() const { return m_doc != nullptr; }
    QString Raiz() const;
    // Text of the first element with this local name anywhere under the ret* element, or under the
    // n-th element named `dentro`.
    QString Campo(const char *nome) const;
    QString CampoEm(const char *dentro, int n, const char *nome) const;
    int Contar(const char *nome) const;
    QString Stat() const { return Campo("cStat"); }
    // The ret* element as its own document.
    const QByteArray &Xml() const { return m_xml; }
    // Validation with xmllint against the official schema of this answer (with the declaration of the
    // event batch answer that the official set lacks); empty when valid, else xmllint's output.
    QString ErrosSchema() const;

private:
    std::shared_ptr<xmlDoc> m_doc;
    QByteArray m_xml;
};

// A simulator ready to answer (schemas written into a private folder).
std::unique_ptr<sefazsim::SimuladorSefaz> NovoSimulador(sefazsim::TConfigSim config = {});

// Calls the simulator in-process with the emitter's CNPJ as the client certificate's.
sefazsim::TRespostaSim Chamar(sefazsim::SimuladorSefaz &sim, sefazsim::TServicoSim servico, const QByteArray &mensagem,
                              const QString &cnpjCliente = QString::fromLatin1(kCNPJ));

} // namespace apoiosim
