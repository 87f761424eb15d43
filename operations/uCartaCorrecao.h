#pragma once
// The correction-letter screen (TfrmCartaCorrecao, "Carta de Correção Eletrônica (CCe)"): the chosen
// note (ControleNotaEscolhida) in a read-only grid, the correction memo with its counter, the event
// sequence (the next one by default; a change by the operator is warned about), "&Enviar carta de
// correção" and "&Imprimir carta de correção", which hand everything to the routines beside it.

#include "operations/uCartaCorrecaoDados.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TfrmCartaCorrecao : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCartaCorrecao(QWidget *parent = nullptr);

    // Shows the screen modally for the note (it becomes the chosen note).
    static void Execute(int controleNotaEM);

    // Loads the chosen note and the next sequence (the show step); false when the note could not be
    // read (shown) and the screen closes.
    bool Carrega();
    // The PDF of the last letter sent for the chosen note.
    QString ImprimeCCe();

    QTableWidget *grdNota() const { return m_grade; }
    QPlainTextEdit *mmCorrecao() const { return m_correcao; }
    QLabel *lbContador() const { return m_contador; }
    QSpinBox *seSequencia() const { return m_sequencia; }
    QPushButton *btEnviar() const { return m_enviar; }
    QPushButton *btImprimir() const { return m_imprimir; }
    QPushButton *btSair() const { return m_sair; }
    const TResultadoCCe &Resultado() const { return m_resultado; }

    void mmCorrecaoChange();
    void seSequenciaChange();
    void btEnviarClick();
    void btImprimirClick();

protected:
    void showEvent(QShowEvent *evento) override;
    void done(int resultado) override;

private:
    QTableWidget *m_grade;
    QPlainTextEdit *m_correcao;
    QLabel *m_contador;
    QSpinBox *m_sequencia;
    QPushButton *m_enviar;
    QPushButton *m_imprimir;
    QPushButton *m_sair;
    bool m_carregando = false;
    std::optional<TNotaCCe> m_nota;
    TResultadoCCe m_resultado;
};
