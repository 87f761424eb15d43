#pragma once
// The printout of one NF-e event (A4 portrait): header with logo and title on every page, the note
// (model, series, number, month, key and its barcode), the event and its result, the justification,
// the emitter and recipient of the note when it is known, the conditions of use and the correction,
// the foot lines, and the watermark. Which blocks print and where the watermark goes depend on the
// event type (ConteudoEvento). A memo that does not fit its page continues on the next one.

#include "printouts/ConteudoEvento.h"
#include "printouts/FormaRelatorio.h"

#include <QImage>
#include <QList>

class TNFe;
struct TInfEventoCollectionItem;

class TfrlDANFeEventoRLRetrato : public danfe::FormaRelatorio
{
public:
    // nfe is the note the event refers to, or null.
    TfrlDANFeEventoRLRetrato(const TMotorNFeDANFeRL &dono, const TInfEventoCollectionItem &evento, const TNFe *nfe);

    const danfe::ConteudoEvento &Conteudo() const { return FConteudo; }
    const TInfEventoCollectionItem &Evento() const { return FEvento; }
    const TNFe *NFe() const { return FNFe; }

    QString Titulo() const override { return FConteudo.tituloRelatorio; }
    int Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo) override;

    // Vertical centre of the watermark in report pixels from the top of the printable area, as the
    // last rendering placed it (whether or not a watermark file is set).
    double CentroMarcaDagua() const { return FCentroMarca; }

private:
    // One block placed on a page: a fixed block, or a memo block (or the part of one on this page).
    struct Peca {
        enum Tipo { Nota, Evento, Justificativa, Emitente, Destinatario, Condicoes, Correcao } tipo;
        int pagina = 0; // 0-based
        double y = 0;
        double altura = 0;
        QString texto; // memo: the part on this page
    };

    void planejar(danfe::Pintor &pt);
    double alturaFixa(Peca::Tipo tipo) const;
    void desenharCabecalho(danfe::Pintor &pt, int pagina);
    void desenharPeca(danfe::Pintor &pt, const Peca &p);
    void desenharParte(danfe::Pintor &pt, double y, const QString &titulo, const danfe::ParteEvento &parte);
    void desenharMemo(danfe::Pintor &pt, const Peca &p, const QString &titulo);
    void desenharRodape(danfe::Pintor &pt, int pagina);
    void desenharMarcaDagua(danfe::Pintor &pt);

    const TInfEventoCollectionItem &FEvento;
    const TNFe *FNFe;
    danfe::ConteudoEvento FConteudo;
    danfe::FontesForma F;
    QImage FLogo, FMarca;
    double W = 0, H = 0;
    QList<Peca> FPecas;
    int FPaginas = 1;
    double FCentroMarca = 0;
};
