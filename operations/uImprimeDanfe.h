#pragma once
// The DANFE screen (TfrmImprimeDanfe, "Impressão do DANFe"): the chosen note (ControleNotaEscolhida)
// with its order and client, printed again or saved as PDF (GerarDANFE). The work is done by
// uImprimeDanfeDados.

#include <QDialog>
#include <QSqlRecord>

class QPushButton;
class QStandardItemModel;
class QTableView;

class TfrmImprimeDanfe : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImprimeDanfe(QWidget *parent = nullptr);

    // Loads the chosen note into the grid (done on show).
    void CarregaNota();
    // Imprimir: prints on paper; otherwise saves the PDF. The PDF written, or empty.
    QString GerarDANFE(bool Imprimir);

    QTableView *dbgNota() const { return m_grade; }
    QPushButton *btSalvarPDF() const { return m_salvarPDF; }
    QPushButton *btImprimir() const { return m_imprimir; }
    QPushButton *btSair() const { return m_sair; }
    const QSqlRecord &Nota() const { return m_nota; }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    QTableView *m_grade;
    QStandardItemModel *m_modelo;
    QPushButton *m_salvarPDF;
    QPushButton *m_imprimir;
    QPushButton *m_sair;
    QSqlRecord m_nota;
};

// Shows the DANFE screen modally for a note (TabNotaEM key), which becomes the chosen note.
void MostraImprimeDanfe(int controleNotaEM);
