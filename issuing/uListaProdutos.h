#pragma once
// Step 2 of an issue, "Emissão de NFe - Confirmação de dados - Etapa 2 de 2 - Relação de produtos": the
// order's items with the NCM, CFOP and ICMS code (CSOSN in Simples Nacional, CST and rate otherwise)
// that go into the note, corrected in an in-memory grid. "&Emitir NFe..." checks the items
// (VerificaItensEtapa2) and hands them to the emission driver installed with DefineEmissorNFe
// (uEtapasEmissao.h); the corrections reach the host tables only through the driver.
//
// exec() ends with a TResultadoEtapa2 code: etapa2Voltar ("Voltar" or the window closed: step 1 stays),
// etapa2Concluida (the driver closed both steps) or etapa2Encerrar (the program must end). Closing in
// any way runs FinalizaEtapa2.

#include "issuing/uEtapasEmissao.h"
#include "issuing/uListaProdutosDados.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>
#include <QTableView>

class QLabel;
class QPushButton;

// One column of an item grid.
struct TColunaItens {
    QString campo; // field of the item record
    QString titulo;
    int largura = 64;
    bool somenteLeitura = false;
    QStringList listaEscolha; // pick list of the column's editor (empty for a plain edit)
};

// The items of step 2 as a table of the chosen columns; edits go straight into the records, numbers
// (the ICMS rate) shown and read in the operator's form ("12,5") and stored as numbers.
class TModeloItensEtapa2 : public QAbstractTableModel
{
    Q_OBJECT
public:
    TModeloItensEtapa2(TItensEtapa2 *itens, QObject *parent = nullptr);

    void DefineColunas(const QList<TColunaItens> &colunas);
    const QList<TColunaItens> &Colunas() const { return m_colunas; }
    // Index of the column showing the field, -1 when not shown.
    int ColunaDoCampo(const QString &campo) const;
    // Shows the records again after a change made outside the grid.
    void Atualiza();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Edits refused so far (a number column given something that is not a number: DefineValorItem).
    int Recusas() const { return m_recusas; }

private:
    TItensEtapa2 *m_itens;
    QList<TColunaItens> m_colunas;
    int m_recusas = 0;
    bool m_recusando = false;
};

// An item grid whose pending edit can be posted before the items are read.
class TGradeItens : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Posts the edit in progress, if any. False when the grid refused the value typed.
    bool ConfirmaEdicao();
};

class TfrmProdutosNota : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProdutosNota(QWidget *parent = nullptr);
    ~TfrmProdutosNota() override;

    // Shows step 2 for the order of step 1 modally; see the result codes above.
    static int Execute(QWidget *parent = nullptr);

    // Showing the screen: reads the items (TAberturaEtapa2::Aberta), or leaves the screen for "Voltar"
    // (the fuel-code column was added), or reports that the program must end.
    TAberturaEtapa2 Exibe(int controleEst3a);

    // Handlers.
    void btEmitirNFeClick();
    void btVoltarClick();
    void btRepetirCFOPClick();
    void btRepetirCSOSNClick();
    // Keys the screen takes before its controls: F3 (IBPT rate) and Ctrl+O (other expenses).
    void FormKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

    void done(int resultado) override;

    TItensEtapa2 &Itens() { return m_itens; }
    // The grid of the regime (the one shown after Exibe).
    TGradeItens *GradeVisivel() const;
    TGradeItens *GradeSimplesNacional() const { return m_gradeSN; }
    TGradeItens *GradeRegimeNormal() const { return m_gradeNormal; }
    TModeloItensEtapa2 *ModeloVisivel() const;
    QLabel *pnlAviso() const { return m_aviso; }
    QLabel *lblOutrasDespesas() const { return m_outrasDespesas; }
    QPushButton *btVoltar() const { return m_voltar; }
    QPushButton *btEmitirNFe() const { return m_emitir; }
    QPushButton *btRepetirCFOP() const { return m_repetirCFOP; }
    QPushButton *btRepetirCSOSN() const { return m_repetirCSOSN; }

private:
    void montaColunas();
    void finaliza();

    TItensEtapa2 m_itens;
    TModeloItensEtapa2 *m_modeloSN;
    TModeloItensEtapa2 *m_modeloNormal;
    TGradeItens *m_gradeSN;
    TGradeItens *m_gradeNormal;
    QLabel *m_aviso;
    QLabel *m_outrasDespesas;
    QPushButton *m_voltar;
    QPushButton *m_emitir;
    QPushButton *m_repetirCFOP;
    QPushButton *m_repetirCSOSN;
    bool m_simplesNacional = false;
    bool m_finalizada = false;
};
