#pragma once
// One NF-e event as the emitter states it (infEvento): its type, author, key, sequence and the
// type's detail (detEvento). Shared by the event set (TEventoNFe) and the event answer reader
// (TRetEventoNFe), which reads a processed event back into the same fields.

#include "engine/model/Conversao.h"
#include "engine/model/TColecao.h"
#include "platform/Currency.h"

#include <QString>

// The NF-e event types; teNaoMapeado is what an unknown code read from a file becomes.
enum TTpEvento : int {
    teNaoMapeado,
    teCCe,
    teCancelamento,
    teCancSubst,
    teEPECNFe,
    tePedProrrog1,
    tePedProrrog2,
    teCanPedProrrog1,
    teCanPedProrrog2,
    teManifDestConfirmacao,
    teManifDestCiencia,
    teManifDestDesconhecimento,
    teManifDestOperNaoRealizada
};

// The 6-digit code of a type ("110111"); "-99999" for teNaoMapeado.
QString TpEventoToStr(TTpEvento t);
// The type of a code; ok is false and the result teNaoMapeado for an unknown code.
TTpEvento StrToTpEvento(bool &ok, const QString &codigo);
// The descEvento written in the event ("Cancelamento"); empty for a type without one.
QString TpEventoToDescStr(TTpEvento t);
// The description shown on screens and printouts ("CANCELAMENTO DE NF-e"); "Não Definido" when none.
QString DescricaoTipoEvento(TTpEvento t);
// The four recipient-manifestation types.
bool EhManifestacaoDestinatario(TTpEvento t);

// Author of an event (tpAutor): 1 the emitter, 2 the recipient, 3 a company, 5 the tax authority,
// 6 the federal revenue, 9 others.
enum TTipoAutor : int { taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros };
QString TipoAutorToStr(TTipoAutor t);
TTipoAutor StrToTipoAutor(bool &ok, const QString &codigo);

// The condition-of-use text that every correction letter carries (525 characters, without accents).
QString TextoCondicaoUsoCCe();

struct TDestinatario {
    QString UF;
    QString CNPJCPF;
    QString idEstrangeiro;
    QString IE;
};

struct TitemPedidoCollectionItem {
    int numItem = 0;
    Currency qtdeItem;
};
using TitemPedidoCollection = TColecao<TitemPedidoCollectionItem>;

class TDetEvento
{
public:
    QString versao;
    QString descEvento;
    QString xCorrecao;
    QString nProt;
    QString xJust;
    int cOrgaoAutor = 0;
    TTipoAutor tpAutor = taEmpresaEmitente;
    QString verAplic;
    double dhEmi = 0;
    TTipoNFe tpNF = tnSaida;
    QString IE;
    TDestinatario dest;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TitemPedidoCollection itemPedido;
    QString idPedidoCancelado;
    QString chNFeRef;

    // Never empty: an empty value (also one read from a file) stands for the fixed text.
    QString xCondUso() const { return m_xCondUso.isEmpty() ? TextoCondicaoUsoCCe() : m_xCondUso; }
    void SetxCondUso(const QString &v) { m_xCondUso = v.isEmpty() ? TextoCondicaoUsoCCe() : v; }

private:
    QString m_xCondUso;
};

class TInfEvento
{
public:
    QString Id;
    TTipoAmbiente tpAmb = taProducao;
    QString CNPJ; // the author's CNPJ or CPF
    QString chNFe;
    double dhEvento = 0;
    // Offset "±hh:mm" of dhEvento as read or stamped; empty: the offset of the state at that date-time.
    QString fusoEvento;
    TTpEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    QString versaoEvento;
    TDetEvento detEvento;

    // The stored value when not zero, else the state code of the key (its first two digits).
    int cOrgao() const;
    void SetcOrgao(int v) { m_cOrgao = v; }

    // The type's code ("-99999" for teNaoMapeado), its descEvento and its screen description.
    QString TipoEvento() const;
    QString DescEvento() const { return TpEventoToDescStr(tpEvento); }
    QString DescricaoTipoEvento() const { return ::DescricaoTipoEvento(tpEvento); }

private:
    int m_cOrgao = 0;
};
