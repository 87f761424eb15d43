#pragma once
// The voiding screen (TfrmInutilizacao, "Inutilização de numeração de NFe"): series (with "<<" for the
// configured one), first and last number, justification with its counter, the current environment,
// and "Inutilizar numeração", which hands the request to the routines beside it.

#include "operations/uInutilizaNumeracaoDados.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TfrmInutilizacao : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInutilizacao(QWidget *parent = nullptr);

    // Shows the screen modally.
    static void Execute();

    QSpinBox *seSerie() const { return m_serie; }
    QSpinBox *seNumInicial() const { return m_inicial; }
    QSpinBox *seNumFinal() const { return m_final; }
    QPlainTextEdit *mmJustificativa() const { return m_justificativa; }
    QLabel *lbContador() const { return m_contador; }
    QLabel *lbAmbiente() const { return m_ambiente; }
    QPushButton *btSerieConfigurada() const { return m_serieConfigurada; }
    QPushButton *btInutilizar() const { return m_inutilizar; }
    QPushButton *btCancelar() const { return m_cancelar; }
    const TResultadoInutilizacao &Resultado() const { return m_resultado; }

    // The request as the fields hold it.
    TPedidoInutilizacao Pedido() const;

    void btSerieConfiguradaClick();
    void mmJustificativaChange();
    void btInutilizarClick();

private:
    QSpinBox *m_serie;
    QSpinBox *m_inicial;
    QSpinBox *m_final;
    QPlainTextEdit *m_justificativa;
    QLabel *m_contador;
    QLabel *m_ambiente;
    QPushButton *m_serieConfigurada;
    QPushButton *m_inutilizar;
    QPushButton *m_cancelar;
    TResultadoInutilizacao m_resultado;
};
