#pragma once
// The notes browser (TfrmGerenciaEventos, "NFe - Operações efetuadas"): the issued notes of a period
// with their cancellation and correction letters, and the actions on the current note (DANFE print or
// e-mail, cancel, CC-e, letter and cancellation printouts). The management screen hands it the notes;
// the period filter reads them again. What it queries and decides lives in uGerenciaEventosDados.

#include <QDialog>
#include <QList>
#include <QSqlRecord>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TfrmGerenciaEventos : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGerenciaEventos(QWidget *parent = nullptr);
    ~TfrmGerenciaEventos() override;

    // The notes to show (the master query's rows, newest first).
    void Prepara(const QList<QSqlRecord> &notas);

    QDateEdit *edDataInicial() const { return m_dataInicial; }
    QDateEdit *edDataFinal() const { return m_dataFinal; }
    QPushButton *btAplicar() const { return m_aplicar; }
    QTableView *dbgNotas() const { return m_gradeNotas; }
    QTableView *dbgCCe() const { return m_gradeCartas; }
    QPlainTextEdit *mmCorrecao() const { return m_correcao; }
    QPushButton *btDANFe() const { return m_danfe; }
    QPushButton *btCancelarNFe() const { return m_cancelar; }
    QPushButton *btEnviarCCe() const { return m_cce; }
    QPushButton *btImprimirCCe() const { return m_imprimirCCe; }
    QPushButton *btPDFCCe() const { return m_pdfCCe; }
    QPushButton *btImprimirCancelamento() const { return m_imprimirCancelamento; }
    QLabel *lbCancelada() const { return m_lbCancelada; }
    QLabel *Painel(int n) const { return n == 0 ? m_painel0 : m_painel1; }
    const QList<QSqlRecord> &Notas() const { return m_notas; }
    const QList<QSqlRecord> &Cartas() const { return m_cartas; }
    // Makes a row of the notes grid current.
    void SelecionaNota(int linha);

    void btAplicarClick();
    void btDANFeClick();
    void EnviarDanfe();
    void btCancelarNFeClick();
    void btEnviarCCeClick();
    void btImprimirCCeClick();
    void btPDFCCeClick();
    void btImprimirCancelamentoClick();

protected:
    void showEvent(QShowEvent *evento) override;
    // Closing empties both lists and resets the chosen note.
    void done(int resultado) override;

private:
    void mostraNotas();
    void notaMudou();
    void cartaMudou();
    void imprimeCarta(bool pdf);
    // The current note row (empty when none).
    QSqlRecord notaAtual() const;
    QString numeroAtual() const;
    bool pergunta(const QString &texto, bool naoPadrao = false);

    QDateEdit *m_dataInicial;
    QDateEdit *m_dataFinal;
    QPushButton *m_aplicar;
    QTableView *m_gradeNotas;
    QStandardItemModel *m_modeloNotas;
    QTableView *m_gradeCartas;
    QStandardItemModel *m_modeloCartas;
    QPlainTextEdit *m_correcao;
    QPushButton *m_danfe;
    QPushButton *m_cancelar;
    QPushButton *m_cce;
    QPushButton *m_imprimirCCe;
    QPushButton *m_pdfCCe;
    QPushButton *m_imprimirCancelamento;
    QPushButton *m_sair;
    QLabel *m_lbCancelada;
    QLabel *m_painel0;
    QLabel *m_painel1;
    QList<QSqlRecord> m_notas;
    QList<QSqlRecord> m_cartas;
};
