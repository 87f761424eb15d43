#pragma once
// The cancellation screen (TfrmCancelaNota, "Cancelamento de NF-e emitida"): the summary of the chosen
// note (ControleNotaEscolhida), the justification memo with its counter, and "&Cancelar NF-e", which
// hands everything to CancelaNotaFiscal.

#include "operations/uCancelaNFeDados.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmCancelaNota : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCancelaNota(QWidget *parent = nullptr);

    // Shows the screen modally for the note (it becomes the chosen note).
    static void Execute(int controleNotaEM);

    // Loads the chosen note into the summary (the show step); false when it could not be read (shown)
    // and the screen closes.
    bool Carrega();

    QLabel *lbResumo(int linha) const { return m_resumo[linha]; }
    QPlainTextEdit *mmJustificativa() const { return m_justificativa; }
    QLabel *lbContador() const { return m_contador; }
    QPushButton *btCancelarNFe() const { return m_cancelar; }
    QPushButton *btSair() const { return m_sair; }
    const TResultadoCancelamento &Resultado() const { return m_resultado; }

    void mmJustificativaChange();
    void btCancelarNFeClick();

protected:
    void showEvent(QShowEvent *evento) override;
    void done(int resultado) override;

private:
    QLabel *m_resumo[5];
    QPlainTextEdit *m_justificativa;
    QLabel *m_contador;
    QPushButton *m_cancelar;
    QPushButton *m_sair;
    std::optional<TNotaCancelamento> m_nota;
    TResultadoCancelamento m_resultado;
};
