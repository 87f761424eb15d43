#pragma once
// What the event printout and the voiding printout show, computed once from the engine's documents
// and the component's options: every text already formatted, and which blocks are printed. The forms
// (TfrlDANFeEventoRLRetrato, TfrmNFeDAInutRLRetrato) only place these texts, so the rules can be
// checked here without drawing.

#include "engine/sefaz/TInfEvento.h"

#include <QImage>
#include <QString>

class TMotorNFeDANFeRL;
class TNFe;
class TinutNFe;
struct TInfEventoCollectionItem;

namespace danfe
{

enum class FamiliaFonte;

// One party of the note (emitter or recipient) as the event printout shows it.
struct ParteEvento {
    QString nome, cnpjcpf, endereco, bairro, cep, municipio, fone, uf, ie;
};

// Where the watermark's vertical centre goes: half the height down to the bottom of the correction
// block (or of the last block above it that is printed), half the height down to the bottom of the
// recipient block, or its design position.
enum class PosicaoMarcaDagua { FimCorrecao, FimDestinatario, Desenho };

struct ConteudoEvento {
    QString titulo; // by event type; also the event block's title

    // Note block, from the event's access key.
    QString modelo, serie, numero, mesAno, chave, chaveFormatada;

    // Event block.
    QString orgao, ambiente, dataHoraEvento, codigoEvento, descricaoEvento, sequencia, versao, status, protocolo,
        dataHoraRegistro;

    // Blocks by event type; the parties only when the note is known.
    bool mostraJustificativa = true;
    bool mostraCondicoes = true;
    bool mostraCorrecao = true; // the "CORREÇÃO" caption and the correction block
    bool mostraPartes = false;
    PosicaoMarcaDagua posicaoMarca = PosicaoMarcaDagua::Desenho;

    QString justificativa;
    QString tituloCondicoes; // "CONDIÇÕES DE USO", or "DESCRIÇÃO" for EPEC
    QString condicoes;
    QString correcao;
    ParteEvento emitente, destinatario;

    QString rodapeUsuario; // "DATA / HORA DA IMPRESSÃO: ..." or empty
    QString rodapeSistema;
    QString tituloRelatorio; // the event identifier's digits
};

// Fills the event printout's contents; nfe is the note the event refers to, or null.
ConteudoEvento MontarConteudoEvento(const TInfEventoCollectionItem &evento, const TNFe *nfe,
                                    const TMotorNFeDANFeRL &opcoes);

// The title the printout gives an event type ("CANCELAMENTO DE NF-E"; "NOME DO EVENTO" for a type
// without one).
QString TituloEvento(TTpEvento tipo);

struct ConteudoInutilizacao {
    QString orgao, ambiente, ano, modelo, serie, numeracao, status, protocolo, justificativa;
    QString rodapeData;    // "DATA E HORA DA IMPRESSÃO: ..."
    QString rodapeSistema; // Sistema and Usuario, or the credit line
};

// Fills the voiding printout's contents from the voiding result.
ConteudoInutilizacao MontarConteudoInutilizacao(const TinutNFe &inut, const TMotorNFeDANFeRL &opcoes);

// The credit line of the voiding printout's foot when neither Sistema nor Usuario is set.
QString LinhaCreditoInutilizacao();

// The font family the component's Fonte.Nome chooses.
FamiliaFonte FamiliaDoComponente(const TMotorNFeDANFeRL &opcoes);
// The component's logo: an image file, or the image data itself; null when there is none or it cannot
// be read.
QImage LogoDoComponente(const TMotorNFeDANFeRL &opcoes);

} // namespace danfe
