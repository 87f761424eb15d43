#pragma once
// What the simulator remembers between calls: the notes it registered (authorised or denied, with
// their protocol and events), the batches waiting to be polled, the voided number ranges and the
// counters of protocol and receipt numbers. It can be kept in a JSON file so a restart goes on where
// the last run stopped.

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace sefazsim
{

struct TEventoRegistrado {
    QString tpEvento; // "110111", "110110"
    int nSeqEvento = 0;
    QString nProt;
    QString dhRegEvento;
    QByteArray procEventoNFe; // the processed event (request event + answer), as the query returns it
};

struct TNotaRegistrada {
    QString chave;
    QString cnpjEmitente; // CNPJ or CPF of the emitter, digits
    int modelo = 0;
    int serie = 0;
    int numero = 0;
    int cStat = 0; // 100, or a denial code (110, 301, 302)
    QString xMotivo;
    QString nProt;
    QString digVal;
    QString dhRecbto;
    QByteArray protNFe; // the protocol as answered
    std::vector<TEventoRegistrado> eventos;

    bool Cancelada() const;
    // Highest sequence of the events of this type (0 when none).
    int UltimaSequencia(const QString &tpEvento) const;
};

struct TLoteRecebido {
    QString nRec;
    QString cnpjTransmissor; // CNPJ of the client certificate that sent the batch
    int cUF = 0;
    int consultas = 0;                  // polls answered so far
    std::vector<QByteArray> protocolos; // one protNFe per note of the batch, in batch order
};

struct TInutilizacao {
    QString cnpj;
    int modelo = 0;
    int serie = 0;
    int ano = 0;
    int inicial = 0;
    int final = 0;
    QString nProt;
    QString dhRecbto;
};

class TEstadoSefaz
{
public:
    std::map<QString, TNotaRegistrada> notas; // by access key
    std::map<QString, TLoteRecebido> lotes;   // by receipt number
    std::vector<TInutilizacao> inutilizacoes;
    qint64 seqProtocolo = 0;
    qint64 seqRecibo = 0;

    // The note with the same emitter, model, series and number (any key); null when none.
    const TNotaRegistrada *NotaPorNumero(const QString &cnpj, int modelo, int serie, int numero) const;
    // Whether a voided range of the emitter, model and series holds the number (any year).
    bool NumeroInutilizado(const QString &cnpj, int modelo, int serie, int numero) const;

    QByteArray ParaJson() const;
    // Replaces this state with the one in the JSON text; false (state unchanged) when unreadable.
    bool DeJson(const QByteArray &json, QString *erro);
    // Whole-file write; false with erro on failure.
    bool Gravar(const QString &arquivo, QString *erro) const;
    // A missing file is an empty state (true); an unreadable one is an error.
    bool Carregar(const QString &arquivo, QString *erro);
};

} // namespace sefazsim
