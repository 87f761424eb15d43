/*
 * Maps event types and author types to and from their layout codes and descriptions through two
 * constant tables, supplies the correction letter's fixed condition text, and derives an event's
 * cOrgao. Every lookup scans its table in full and takes the first matching row. Lookups by type
 * go through Linha and turn a missing row into an empty string. Lookups by code compare trimmed
 * text.
 */
#include "engine/sefaz/TInfEvento.h"

#include <array>

namespace
{

// One row per event type, and each enumerator has exactly one row. codigo and descEvento are ASCII
// and are read with fromLatin1; descricao is decoded with fromUtf8.
struct LinhaEvento {
    TTpEvento tipo;
    const char *codigo;
    const char *descEvento;
    const char *descricao; // UTF-8
};

// descEvento as the layout spells it (no accents); the screen descriptions as the printouts show them.
constexpr std::array<LinhaEvento, 13> kEventos{{
    {teNaoMapeado, "-99999", "", ""},
    {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teCancSubst, "110112", "Cancelamento por substituicao", "Cancelamento por substituicao"},
    {teEPECNFe, "110140", "EPEC", "EPEC"},
    {tePedProrrog1, "111500", "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {tePedProrrog2, "111501", "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {teCanPedProrrog1, "111502", "Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},
    {teCanPedProrrog2, "111503", "Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},
    {teManifDestConfirmacao, "210200", "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "210210", "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "210220", "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
}};

// Returns nullptr only for a value outside the enum, because each of the 13 enumerators has a row.
const LinhaEvento *Linha(TTpEvento t)
{
    for (const LinhaEvento &l : kEventos)
        if (l.tipo == t)
            return &l;
    return nullptr;
}

struct LinhaAutor {
    TTipoAutor tipo;
    const char *codigo;
};
constexpr std::array<LinhaAutor, 6> kAutores{{
    {taEmpresaEmitente, "1"},
    {taEmpresaDestinataria, "2"},
    {taEmpresa, "3"},
    {taFisco, "5"},
    {taRFB, "6"},
    {taOutros, "9"},
}};

} // namespace

// teNaoMapeado has a row, so it yields its own code rather than an empty string.
QString TpEventoToStr(TTpEvento t)
{
    const LinhaEvento *l = Linha(t);
    return l ? QString::fromLatin1(l->codigo) : QString();
}

// Skips the teNaoMapeado row, so reading its code gives ok false instead of a match. For example,
// " 110111 " trims to "110111" and yields teCancelamento with ok true.
TTpEvento StrToTpEvento(bool &ok, const QString &codigo)
{
    const QString c = codigo.trimmed();
    for (const LinhaEvento &l : kEventos) {
        if (l.tipo != teNaoMapeado && c == QLatin1String(l.codigo)) {
            ok = true;
            return l.tipo;
        }
    }
    ok = false;
    return teNaoMapeado;
}

QString TpEventoToDescStr(TTpEvento t)
{
    const LinhaEvento *l = Linha(t);
    return l ? QString::fromLatin1(l->descEvento) : QString();
}

// The teNaoMapeado row has an empty description, so it falls to "Não Definido" just as a value
// without a row does.
QString DescricaoTipoEvento(TTpEvento t)
{
    const LinhaEvento *l = Linha(t);
    const QString d = l ? QString::fromUtf8(l->descricao) : QString();
    return d.isEmpty() ? QStringLiteral("Não Definido") : d;
}

bool EhManifestacaoDestinatario(TTpEvento t)
{
    return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
           t == teManifDestOperNaoRealizada;
}

// Gives an empty string for a value without a row.
QString TipoAutorToStr(TTipoAutor t)
{
    for (const LinhaAutor &l : kAutores)
        if (l.tipo == t)
            return QString::fromLatin1(l.codigo);
    return {};
}

// For an unknown code ok is false but the result is still taEmpresaEmitente, so callers must test
// ok rather than the returned type.
TTipoAutor StrToTipoAutor(bool &ok, const QString &codigo)
{
    for (const LinhaAutor &l : kAutores) {
        if (codigo.trimmed() == QLatin1String(l.codigo)) {
            ok = true;
            return l.tipo;
        }
    }
    ok = false;
    return taEmpresaEmitente;
}

// TDetEvento::xCondUso falls back to this text whenever its stored value is empty.
QString TextoCondicaoUsoCCe()
{
    return QStringLiteral(
        "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
        "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
        "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
        "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
        "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de "
        "saida.");
}

// Zero in m_cOrgao means unset, so SetcOrgao(0) brings back the derivation. The derivation parses
// the first two characters of the trimmed key: a key starting "35" gives 35, and a key starting
// with a non-digit gives 0.
int TInfEvento::cOrgao() const
{
    if (m_cOrgao != 0)
        return m_cOrgao;
    bool ok = false;
    const int uf = chNFe.trimmed().left(2).toInt(&ok);
    return ok ? uf : 0;
}

QString TInfEvento::TipoEvento() const
{
    return TpEventoToStr(tpEvento);
}
