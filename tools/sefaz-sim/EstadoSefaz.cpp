/*
 * Queries and persists the simulator state. The lookups scan the registered notes and voided
 * ranges linearly. ParaJson writes everything to one indented JSON object tagged with version 1,
 * and DeJson rebuilds a separate TEstadoSefaz from such text before replacing this one. Gravar and
 * Carregar wrap these in a whole-file write and a file read. The two 64-bit counters travel as
 * decimal strings, which keeps them exact where a JSON number, being a double, could not.
 */
#include "tools/sefaz-sim/EstadoSefaz.h"

#include "platform/GravacaoArquivo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sefazsim
{

bool TNotaRegistrada::Cancelada() const
{
    // Any event of type "110111" marks the note as cancelled, whatever its sequence or position in
    // the list.
    for (const auto &e : eventos)
        if (e.tpEvento == QLatin1String("110111"))
            return true;
    return false;
}

int TNotaRegistrada::UltimaSequencia(const QString &tpEvento) const
{
    // Starts at 0, so a note with no event of that type reports 0. Example: events of the type
    // with sequences 1 and 3 give 3.
    int maior = 0;
    for (const auto &e : eventos)
        if (e.tpEvento == tpEvento && e.nSeqEvento > maior)
            maior = e.nSeqEvento;
    return maior;
}

const TNotaRegistrada *TEstadoSefaz::NotaPorNumero(const QString &cnpj, int modelo, int serie, int numero) const
{
    // The map is keyed by access key, not by number, so this scans every note and returns the
    // first match in key order. The pointer stays valid only until the map changes.
    for (const auto &[chave, n] : notas)
        if (n.cnpjEmitente == cnpj && n.modelo == modelo && n.serie == serie && n.numero == numero)
            return &n;
    return nullptr;
}

bool TEstadoSefaz::NumeroInutilizado(const QString &cnpj, int modelo, int serie, int numero) const
{
    // Both ends of the range are inclusive, so a range 5..8 holds 5 and 8. The year is not
    // compared.
    for (const auto &i : inutilizacoes)
        if (i.cnpj == cnpj && i.modelo == modelo && i.serie == serie && numero >= i.inicial && numero <= i.final)
            return true;
    return false;
}

namespace
{

QString Txt(const QByteArray &b)
{
    return QString::fromUtf8(b);
}

QByteArray Bytes(const QJsonValue &v)
{
    // A missing or non-string value yields empty bytes.
    return v.toString().toUtf8();
}

} // namespace

QByteArray TEstadoSefaz::ParaJson() const
{
    QJsonObject raiz;
    // DeJson rejects any other version, so changing the layout means changing both functions
    // together.
    raiz[QStringLiteral("versao")] = 1;
    // Written as a string, and DeJson reads it back only as a string.
    raiz[QStringLiteral("seqProtocolo")] = QString::number(seqProtocolo);
    raiz[QStringLiteral("seqRecibo")] = QString::number(seqRecibo);
    QJsonArray lnotas;
    for (const auto &[chave, n] : notas) {
        QJsonObject o;
        // The key is also stored inside the object because DeJson uses it to rebuild the map key.
        o[QStringLiteral("chave")] = n.chave;
        o[QStringLiteral("cnpjEmitente")] = n.cnpjEmitente;
        o[QStringLiteral("modelo")] = n.modelo;
        o[QStringLiteral("serie")] = n.serie;
        o[QStringLiteral("numero")] = n.numero;
        o[QStringLiteral("cStat")] = n.cStat;
        o[QStringLiteral("xMotivo")] = n.xMotivo;
        o[QStringLiteral("nProt")] = n.nProt;
        o[QStringLiteral("digVal")] = n.digVal;
        o[QStringLiteral("dhRecbto")] = n.dhRecbto;
        o[QStringLiteral("protNFe")] = Txt(n.protNFe);
        QJsonArray eventos;
        for (const auto &e : n.eventos) {
            QJsonObject oe;
            oe[QStringLiteral("tpEvento")] = e.tpEvento;
            oe[QStringLiteral("nSeqEvento")] = e.nSeqEvento;
            oe[QStringLiteral("nProt")] = e.nProt;
            oe[QStringLiteral("dhRegEvento")] = e.dhRegEvento;
            oe[QStringLiteral("procEventoNFe")] = Txt(e.procEventoNFe);
            eventos.append(oe);
        }
        o[QStringLiteral("eventos")] = eventos;
        lnotas.append(o);
    }
    raiz[QStringLiteral("notas")] = lnotas;
    QJsonArray llotes;
    // Batches are written in receipt-number order, each with its protocols kept in batch order.
    for (const auto &[nRec, l] : lotes) {
        QJsonObject o;
        o[QStringLiteral("nRec")] = l.nRec;
        o[QStringLiteral("cnpjTransmissor")] = l.cnpjTransmissor;
        o[QStringLiteral("cUF")] = l.cUF;
        o[QStringLiteral("consultas")] = l.consultas;
        QJsonArray prots;
        for (const auto &p : l.protocolos)
            prots.append(Txt(p));
        o[QStringLiteral("protocolos")] = prots;
        llotes.append(o);
    }
    raiz[QStringLiteral("lotes")] = llotes;
    QJsonArray linut;
    for (const auto &i : inutilizacoes) {
        QJsonObject o;
        o[QStringLiteral("cnpj")] = i.cnpj;
        o[QStringLiteral("modelo")] = i.modelo;
        o[QStringLiteral("serie")] = i.serie;
        o[QStringLiteral("ano")] = i.ano;
        o[QStringLiteral("inicial")] = i.inicial;
        o[QStringLiteral("final")] = i.final;
        o[QStringLiteral("nProt")] = i.nProt;
        o[QStringLiteral("dhRecbto")] = i.dhRecbto;
        linut.append(o);
    }
    raiz[QStringLiteral("inutilizacoes")] = linut;
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}

bool TEstadoSefaz::DeJson(const QByteArray &json, QString *erro)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // A parse failure gives a null document. A valid array at the top level is rejected too.
    if (doc.isNull() || !doc.isObject()) {
        *erro = QStringLiteral("estado ilegível: ") + pe.errorString();
        return false;
    }
    const QJsonObject raiz = doc.object();
    // A missing version reads as 0 and is rejected.
    if (raiz.value(QStringLiteral("versao")).toInt() != 1) {
        *erro = QStringLiteral("versão do estado desconhecida");
        return false;
    }
    // Everything is built into a separate object, so each early return leaves *this unchanged.
    TEstadoSefaz novo;
    bool ok1 = false, ok2 = false;
    // A counter stored as a JSON number turns into an empty string here, fails toLongLong and
    // rejects the whole state.
    novo.seqProtocolo = raiz.value(QStringLiteral("seqProtocolo")).toString().toLongLong(&ok1);
    novo.seqRecibo = raiz.value(QStringLiteral("seqRecibo")).toString().toLongLong(&ok2);
    if (!ok1 || !ok2) {
        *erro = QStringLiteral("contadores do estado ilegíveis");
        return false;
    }
    // A missing array iterates as empty, and a non-object entry becomes an empty object whose
    // fields take their defaults.
    for (const QJsonValue &v : raiz.value(QStringLiteral("notas")).toArray()) {
        const QJsonObject o = v.toObject();
        TNotaRegistrada n;
        n.chave = o.value(QStringLiteral("chave")).toString();
        n.cnpjEmitente = o.value(QStringLiteral("cnpjEmitente")).toString();
        n.modelo = o.value(QStringLiteral("modelo")).toInt();
        n.serie = o.value(QStringLiteral("serie")).toInt();
        n.numero = o.value(QStringLiteral("numero")).toInt();
        n.cStat = o.value(QStringLiteral("cStat")).toInt();
        n.xMotivo = o.value(QStringLiteral("xMotivo")).toString();
        n.nProt = o.value(QStringLiteral("nProt")).toString();
        n.digVal = o.value(QStringLiteral("digVal")).toString();
        n.dhRecbto = o.value(QStringLiteral("dhRecbto")).toString();
        n.protNFe = Bytes(o.value(QStringLiteral("protNFe")));
        for (const QJsonValue &ve : o.value(QStringLiteral("eventos")).toArray()) {
            const QJsonObject oe = ve.toObject();
            TEventoRegistrado e;
            e.tpEvento = oe.value(QStringLiteral("tpEvento")).toString();
            e.nSeqEvento = oe.value(QStringLiteral("nSeqEvento")).toInt();
            e.nProt = oe.value(QStringLiteral("nProt")).toString();
            e.dhRegEvento = oe.value(QStringLiteral("dhRegEvento")).toString();
            e.procEventoNFe = Bytes(oe.value(QStringLiteral("procEventoNFe")));
            n.eventos.push_back(e);
        }
        // Checked only after the events are read. One bad note fails the whole load.
        if (n.chave.size() != 44) {
            *erro = QStringLiteral("nota do estado sem chave válida");
            return false;
        }
        // A repeated key overwrites the earlier note: the last one wins.
        novo.notas[n.chave] = n;
    }
    for (const QJsonValue &v : raiz.value(QStringLiteral("lotes")).toArray()) {
        const QJsonObject o = v.toObject();
        TLoteRecebido l;
        l.nRec = o.value(QStringLiteral("nRec")).toString();
        l.cnpjTransmissor = o.value(QStringLiteral("cnpjTransmissor")).toString();
        l.cUF = o.value(QStringLiteral("cUF")).toInt();
        l.consultas = o.value(QStringLiteral("consultas")).toInt();
        for (const QJsonValue &p : o.value(QStringLiteral("protocolos")).toArray())
            l.protocolos.push_back(Bytes(p));
        // Receipt numbers are not validated, so duplicates, including empty ones, overwrite each
        // other.
        novo.lotes[l.nRec] = l;
    }
    for (const QJsonValue &v : raiz.value(QStringLiteral("inutilizacoes")).toArray()) {
        const QJsonObject o = v.toObject();
        TInutilizacao i;
        i.cnpj = o.value(QStringLiteral("cnpj")).toString();
        i.modelo = o.value(QStringLiteral("modelo")).toInt();
        i.serie = o.value(QStringLiteral("serie")).toInt();
        i.ano = o.value(QStringLiteral("ano")).toInt();
        i.inicial = o.value(QStringLiteral("inicial")).toInt();
        i.final = o.value(QStringLiteral("final")).toInt();
        i.nProt = o.value(QStringLiteral("nProt")).toString();
        i.dhRecbto = o.value(QStringLiteral("dhRecbto")).toString();
        novo.inutilizacoes.push_back(i);
    }
    *this = std::move(novo);
    return true;
}

bool TEstadoSefaz::Gravar(const QString &arquivo, QString *erro) const
{
    // Serialises the whole state on every call. erro is filled by GravaArquivoInteiro on failure.
    return GravaArquivoInteiro(arquivo, ParaJson(), erro);
}

bool TEstadoSefaz::Carregar(const QString &arquivo, QString *erro)
{
    QFile f(arquivo);
    // An absent file returns true with erro untouched and leaves the current state as it is. That
    // state is empty only on a fresh object.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("não foi possível ler ") + arquivo + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return DeJson(f.readAll(), erro);
}

} // namespace sefazsim
