/*
 * Builds the step-2 dialog that shows the order's item records in an editable grid and sends them
 * to issue. Two table models read the dialog's single m_itens list: one has the Simples Nacional
 * columns and the other the normal-regime columns, and each sits behind its own TGradeItens. Exibe
 * loads the items, picks the regime's model and grid, adjusts the fuel-code column and makes only
 * that grid visible. Cell edits pass through DelegadoItens into TModeloItensEtapa2::setData, which
 * writes the record and counts refusals so TGradeItens::ConfirmaEdicao can tell a refused value
 * from a committed one. The destructor, done and the program-ending path of Execute all call
 * finaliza, which clears the items and runs FinalizaEtapa2 once.
 */
#include "issuing/uListaProdutos.h"

#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "issuing/uEspelhoNotaDados.h"
#include "issuing/uSelecionaCSOSN.h"
#include "issuing/uTiposEmissao.h"
#include "platform/RunLog.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSqlField>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <optional>

namespace
{

// Fixed pick list of the CSOSN column, built on the first call and then shared by reference; its
// order is the order the combo shows.
const QStringList &listaCSOSN()
{
    static const QStringList codigos = {
        QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("201"),
        QStringLiteral("202"), QStringLiteral("203"), QStringLiteral("300"), QStringLiteral("400"),
        QStringLiteral("500"), QStringLiteral("900"),
    };
    return codigos;
}

// Editors of the item grid: a pick list (which also takes a typed code) where the column has one.
class DelegadoItens : public QStyledItemDelegate
{
public:
    // The model is kept only to read each column's listaEscolha, so it must outlive the delegate;
    // here the delegate is owned by the grid that shows that same model.
    DelegadoItens(const TModeloItensEtapa2 *modelo, QObject *parent) : QStyledItemDelegate(parent), m_modelo(modelo) {}

    QWidget *createEditor(QWidget *pai, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        // The pick list is read each time an editor opens, so columns redefined by Exibe apply
        // from the next edit; the index must lie within the model's current column list.
        const QStringList &lista = m_modelo->Colunas().at(indice.column()).listaEscolha;
        if (lista.isEmpty())
            return QStyledItemDelegate::createEditor(pai, opcao, indice);
        auto *combo = new QComboBox(pai);
        // Editable with NoInsert: the operator may type a code that is not in the list, and it
        // reaches the model as text, but it is never added to the combo's items.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(lista);
        combo->setMaxVisibleItems(15);
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &indice) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // The text is set directly rather than by choosing an index, so a stored value absent
            // from the list, such as a cleared CST, still shows as it is.
            combo->setEditText(indice.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, indice);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *modelo, const QModelIndex &indice) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // For an editable combo, currentText is the edit text, so a typed code is passed on
            // and the model's setData decides whether to keep it.
            modelo->setData(indice, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, modelo, indice);
    }

private:
    const TModeloItensEtapa2 *m_modelo;
};

// Each grid is created hidden, and Exibe shows only the one for the current regime; the delegate
// is parented to the grid and is deleted with it.
TGradeItens *novaGrade(const char *nome, TModeloItensEtapa2 *modelo, QWidget *pai)
{
    auto *grade = new TGradeItens(pai);
    grade->setObjectName(QLatin1String(nome));
    grade->setModel(modelo);
    grade->setItemDelegate(new DelegadoItens(modelo, grade));
    grade->setSelectionBehavior(QAbstractItemView::SelectItems);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected cell start an edit at once, replacing the cell's
    // text.
    grade->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grade->verticalHeader()->setDefaultSectionSize(22);
    grade->verticalHeader()->setFixedWidth(18);
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->horizontalHeader()->setStretchLastSection(false);
    grade->setVisible(false);
    return grade;
}

} // namespace

// --- Model ---------------------------------------------------------------------------------------------

TModeloItensEtapa2::TModeloItensEtapa2(TItensEtapa2 *itens, QObject *parent)
    : QAbstractTableModel(parent), m_itens(itens)
{
}

// Replaces the column list inside a reset so attached views reread the column count and headers;
// the records themselves are untouched.
void TModeloItensEtapa2::DefineColunas(const QList<TColunaItens> &colunas)
{
    beginResetModel();
    m_colunas = colunas;
    endResetModel();
}

// Case-insensitive linear search in which the first match wins; Exibe relies on -1 to decide
// whether the fuel-code column must be added.
int TModeloItensEtapa2::ColunaDoCampo(const QString &campo) const
{
    for (int i = 0; i < m_colunas.size(); ++i)
        if (m_colunas.at(i).campo.compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An empty reset: the records live outside the model, so after code changes m_itens directly
// (loading, repeating a value, verifying, clearing) this call makes views reread rows and values.
void TModeloItensEtapa2::Atualiza()
{
    beginResetModel();
    endResetModel();
}

int TModeloItensEtapa2::rowCount(const QModelIndex &parent) const
{
    // Rows are read live from the shared list, so any change to its size must be followed by
    // Atualiza.
    return parent.isValid() ? 0 : int(m_itens->size());
}

int TModeloItensEtapa2::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_colunas.size());
}

QVariant TModeloItensEtapa2::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_itens->size() || index.column() >= m_colunas.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QString &campo = m_colunas.at(index.column()).campo;
    // Display and edit use the same text, so the editor opens on the formatted form; a record
    // lacking the field gives a null value, which is shown as empty.
    return TextoValorItem(m_itens->at(index.row()).value(campo), campo);
}

bool TModeloItensEtapa2::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_itens->size() ||
        index.column() >= m_colunas.size())
        return false;
    const TColunaItens &coluna = m_colunas.at(index.column());
    if (coluna.somenteLeitura)
        return false;
    // The write goes into the shared record by reference, so the other model and the later checks
    // see the edit at once.
    QSqlRecord &registro = (*m_itens)[index.row()];
    // A field the record lacks is refused without being counted, so ConfirmaEdicao still reports
    // success for it.
    if (registro.indexOf(coluna.campo) < 0)
        return false;
    // The warning of a refused value takes the focus from the editor, which commits once more: that
    // second commit is the same text and is dropped.
    if (m_recusando)
        return false;
    // The flag stays up for the whole DefineValorItem call, including its warning box, so the
    // re-entrant commit fired while the box is open hits the check above.
    m_recusando = true;
    const bool aceito = DefineValorItem(registro, coluna.campo, coluna.titulo, value.toString());
    m_recusando = false;
    if (!aceito) {
        // Incremented only here; ConfirmaEdicao compares the count before and after a commit to
        // detect a refusal.
        ++m_recusas;
        return false;
    }
    // Only this cell is announced; changes made to other records go through Atualiza.
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TModeloItensEtapa2::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_colunas.size())
        return m_colunas.at(section).titulo;
    return {};
}

Qt::ItemFlags TModeloItensEtapa2::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editability follows the column's somenteLeitura flag; the product column is read-only in
    // both column sets.
    if (index.isValid() && index.column() < m_colunas.size() && !m_colunas.at(index.column()).somenteLeitura)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TGradeItens::ConfirmaEdicao()
{
    if (state() != QAbstractItemView::EditingState)
        return true;
    // The editor is the viewport's child that holds the focus (or one of its children).
    QWidget *editor = QApplication::focusWidget();
    // Climbs from the focused widget up to the viewport's direct child, which is the open editor;
    // if the focus is outside the viewport, the walk ends at null and the edit is left open.
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor)
        return true;
    auto *modelo = qobject_cast<TModeloItensEtapa2 *>(model());
    // The refusal count is read before the commit; a grid with any other model type always reports
    // success.
    const int recusas = modelo ? modelo->Recusas() : 0;
    commitData(editor);
    // The editor closes whether or not the value was kept, so a refused text is dropped and the
    // cell keeps its old value.
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    // True when no refusal was counted during commitData: for example, a count of 3 before and 4
    // after means the typed value was refused.
    return !modelo || modelo->Recusas() == recusas;
}

// --- Screen --------------------------------------------------------------------------------------------

TfrmProdutosNota::TfrmProdutosNota(QWidget *parent)
    : QDialog(parent), m_modeloSN(new TModeloItensEtapa2(&m_itens, this)),
      m_modeloNormal(new TModeloItensEtapa2(&m_itens, this))
{
    setObjectName(QStringLiteral("frmProdutosNota"));
    setWindowTitle(QStringLiteral("Emissão de NFe - Confirmação de dados - Etapa 2 de 2 - Relação de produtos"));
    setModal(true);

    m_aviso =
        new QLabel(QStringLiteral("ATENÇÃO! O preenchimento das informações da nota fiscal é de responsabilidade do "
                                  "emitente. Confira atentamente as informações abaixo."),
                   this);
    m_aviso->setObjectName(QStringLiteral("pnlAviso"));
    m_aviso->setWordWrap(true);
    m_aviso->setAlignment(Qt::AlignCenter);
    m_aviso->setAutoFillBackground(true);
    m_aviso->setStyleSheet(
        QStringLiteral("QLabel { background-color: #c00000; color: white; font-weight: bold; padding: 8px; }"));
    // Hidden until Exibe has loaded the items; the grids, the Emitir button and both repeat
    // buttons also start hidden.
    m_aviso->setVisible(false);

    m_gradeSN = novaGrade("gridSimplesNacional", m_modeloSN, this);
    m_gradeNormal = novaGrade("gridRegimeNormal", m_modeloNormal, this);

    m_outrasDespesas = new QLabel(QStringLiteral("Outras despesas:"), this);
    m_outrasDespesas->setObjectName(QStringLiteral("lblOutrasDespesas"));
    m_outrasDespesas->setVisible(false);

    m_voltar = new QPushButton(QStringLiteral("Voltar"), this);
    m_voltar->setObjectName(QStringLiteral("btVoltar"));
    m_emitir = new QPushButton(QStringLiteral("&Emitir NFe..."), this);
    m_emitir->setObjectName(QStringLiteral("btEmitirNFe"));
    m_emitir->setDefault(true);
    m_emitir->setVisible(false);
    m_repetirCFOP = new QPushButton(QStringLiteral("Repetir CFOP"), this);
    m_repetirCFOP->setObjectName(QStringLiteral("btRepetirCFOP"));
    m_repetirCFOP->setVisible(false);
    m_repetirCSOSN = new QPushButton(QStringLiteral("Repetir CSOSN"), this);
    m_repetirCSOSN->setObjectName(QStringLiteral("btRepetirCSOSN"));
    m_repetirCSOSN->setVisible(false);
    // With autoDefault off, focusing these buttons does not make them the default, so Enter keeps
    // going to Emitir.
    for (QPushButton *b : {m_voltar, m_repetirCFOP, m_repetirCSOSN})
        b->setAutoDefault(false);

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(m_repetirCFOP);
    botoes->addWidget(m_repetirCSOSN);
    botoes->addStretch(1);
    botoes->addWidget(m_outrasDespesas);
    botoes->addSpacing(24);
    botoes->addWidget(m_voltar);
    botoes->addWidget(m_emitir);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_aviso);
    layout->addWidget(m_gradeSN, 1);
    layout->addWidget(m_gradeNormal, 1);
    layout->addLayout(botoes);
    resize(800, 460);

    // Runs after both models exist, since they are built in the initializer list, and sets the
    // base column sets that Exibe later adjusts.
    montaColunas();

    connect(m_emitir, &QPushButton::clicked, this, &TfrmProdutosNota::btEmitirNFeClick);
    connect(m_voltar, &QPushButton::clicked, this, &TfrmProdutosNota::btVoltarClick);
    connect(m_repetirCFOP, &QPushButton::clicked, this, &TfrmProdutosNota::btRepetirCFOPClick);
    connect(m_repetirCSOSN, &QPushButton::clicked, this, &TfrmProdutosNota::btRepetirCSOSNClick);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    // The shortcuts belong to the dialog, so F3 and Ctrl+O reach FormKeyDown even while the grid
    // has the focus.
    connect(f3, &QShortcut::activated, this, [this] { FormKeyDown(Qt::Key_F3, Qt::NoModifier); });
    auto *ctrlO = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(ctrlO, &QShortcut::activated, this, [this] { FormKeyDown(Qt::Key_O, Qt::ControlModifier); });
}

TfrmProdutosNota::~TfrmProdutosNota()
{
    // Also reached after done, where finaliza has already run; m_finalizada makes this second call
    // do nothing.
    finaliza();
}

void TfrmProdutosNota::montaColunas()
{
    // Each entry follows TColunaItens order (campo, titulo, largura, somenteLeitura,
    // listaEscolha); the CFOP pick list from ListaCFOP is shared by both sets.
    const QStringList &cfops = ListaCFOP();
    m_modeloSN->DefineColunas({
        {QStringLiteral("Produto"), QStringLiteral("Produto"), 411, true, {}},
        {QStringLiteral("NCM"), QStringLiteral("NCM"), 137, false, {}},
        {QStringLiteral("CFOPProd"), QStringLiteral("CFOP"), 58, false, cfops},
        {QStringLiteral("CST"), QStringLiteral("CSOSN"), 77, false, listaCSOSN()},
    });
    m_modeloNormal->DefineColunas({
        {QStringLiteral("Produto"), QStringLiteral("Produto"), 352, true, {}},
        {QStringLiteral("NCM"), QStringLiteral("NCM"), 127, false, {}},
        {QStringLiteral("CFOPProd"), QStringLiteral("CFOP"), 62, false, cfops},
        {QStringLiteral("CST"), QStringLiteral("CST ICMS"), 66, false, {}},
        {QStringLiteral("ICMS"), QStringLiteral("ICMS %"), 55, false, {}},
        {QStringLiteral("IPI_CST"), QStringLiteral("CST IPI"), 64, false, {}},
    });
}

int TfrmProdutosNota::Execute(QWidget *parent)
{
    // The dialog lives on the stack, so its destructor runs finaliza on every return path,
    // including after exec.
    TfrmProdutosNota tela(parent);
    // Only the program-ending outcome skips exec; any other outcome that is not Aberta still opens
    // the dialog, with the grids and Emitir hidden.
    if (tela.Exibe(EmissaoAtual.DadosEtapa1.ControleEst3a) == TAberturaEtapa2::EncerraPrograma) {
        // The step's cleanup runs before EncerraPrograma; the destructor's later call then does
        // nothing.
        tela.finaliza();
        EncerraPrograma();
        return etapa2Encerrar;
    }
    return tela.exec();
}

TAberturaEtapa2 TfrmProdutosNota::Exibe(int controleEst3a)
{
    // The busy cursor is held in an optional for the whole call and is restored when it leaves
    // scope on any return.
    std::optional<TCursorTemporario> cursor(std::in_place, Qt::BusyCursor);
    m_outrasDespesas->setVisible(false);
    m_gradeSN->setVisible(false);
    m_gradeNormal->setVisible(false);

    // Both models are reset right after loading, whatever the outcome, because their row count
    // comes straight from m_itens.
    const TAberturaEtapa2 abertura = AbreItensEtapa2(controleEst3a, m_itens);
    m_modeloSN->Atualiza();
    m_modeloNormal->Atualiza();
    if (abertura != TAberturaEtapa2::Aberta)
        return abertura;

    // Repetir CFOP is shown only when there are at least two items; for example, it stays hidden
    // for a single-item order.
    m_repetirCFOP->setVisible(m_itens.size() >= 2);
    m_simplesNacional = EtapaSimplesNacional();
    TModeloItensEtapa2 *modelo = m_simplesNacional ? m_modeloSN : m_modeloNormal;
    TGradeItens *grade = m_simplesNacional ? m_gradeSN : m_gradeNormal;

    // The fuel-code column is there only with the fuel box of step 1.
    QList<TColunaItens> colunas = modelo->Colunas();
    const int colunaANP = modelo->ColunaDoCampo(QStringLiteral("cProdANP"));
    // The fuel column is added when step 1 asks for it and it is missing, and removed when it is
    // present but not wanted, so calling Exibe again never duplicates it.
    if (EmissaoAtual.DadosEtapa1.Combustivel && colunaANP < 0)
        colunas.append(
            {QStringLiteral("cProdANP"), QStringLiteral("Código ANP"), m_simplesNacional ? 75 : 73, false, {}});
    else if (!EmissaoAtual.DadosEtapa1.Combustivel && colunaANP >= 0)
        colunas.removeAt(colunaANP);
    modelo->DefineColunas(colunas);
    // Widths are set after DefineColunas so the header already has every column, including an
    // added fuel column.
    for (int i = 0; i < colunas.size(); ++i)
        grade->setColumnWidth(i, colunas.at(i).largura);
    if (EmissaoAtual.DadosEtapa1.Combustivel) {
        // When the fuel column is present, the product and NCM columns get these fixed widths
        // instead of the set's widths.
        grade->setColumnWidth(0, m_simplesNacional ? 450 : 340);
        grade->setColumnWidth(1, m_simplesNacional ? 75 : 70);
    }

    m_repetirCSOSN->setVisible(m_simplesNacional);
    if (!m_simplesNacional)
        grade->setColumnWidth(modelo->ColunaDoCampo(QStringLiteral("ICMS")), 55);
    grade->setVisible(true);

    m_emitir->setVisible(true);
    m_aviso->setVisible(true);
    HabilitaControles(1, this);
    return abertura;
}

TGradeItens *TfrmProdutosNota::GradeVisivel() const
{
    return m_simplesNacional ? m_gradeSN : m_gradeNormal;
}

TModeloItensEtapa2 *TfrmProdutosNota::ModeloVisivel() const
{
    return m_simplesNacional ? m_modeloSN : m_modeloNormal;
}

void TfrmProdutosNota::btEmitirNFeClick()
{
    // The edit in progress is posted first (the grid's editor closes with it). A value the grid refused
    // (its warning already shown) stops the issue: the note must not go out with the value the operator
    // meant to replace.
    if (!GradeVisivel()->ConfirmaEdicao()) {
        GradeVisivel()->setFocus(Qt::OtherFocusReason);
        return;
    }
    std::optional<TCursorTemporario> cursor(std::in_place, Qt::WaitCursor);
    HabilitaControles(2, this);

    int falha = -1;
    // VerificaItensEtapa2 may rewrite CFOPProd in the items that passed, so the model is reset
    // whatever the outcome.
    const bool ok = VerificaItensEtapa2(m_itens, m_simplesNacional, &falha);
    ModeloVisivel()->Atualiza();
    if (!ok) {
        HabilitaControles(1, this);
        TGradeItens *grade = GradeVisivel();
        grade->setFocus(Qt::OtherFocusReason);
        if (falha >= 0)
            grade->setCurrentIndex(ModeloVisivel()->index(falha, 0));
        return;
    }

    const TFimEmissao resultado = ExecutaEmissorNFe(m_itens);
    // The wait cursor is restored before the dialog either closes or is re-enabled.
    cursor.reset();
    if (resultado == TFimEmissao::FechaEtapas) {
        done(etapa2Concluida);
        return;
    }
    // Any other outcome keeps the dialog open, and the model is reset so the grid shows the list
    // as it now stands.
    ModeloVisivel()->Atualiza();
    HabilitaControles(1, this);
}

void TfrmProdutosNota::btVoltarClick()
{
    RegistraLog(QStringLiteral("Usuário clicou no botão VOLTAR do form frmProdutosNota"));
    done(etapa2Voltar);
}

void TfrmProdutosNota::btRepetirCFOPClick()
{
    // The pending edit is posted before the items are read, but its outcome is ignored here,
    // unlike in btEmitirNFeClick.
    GradeVisivel()->ConfirmaEdicao();
    if (RepeteCFOP(m_itens))
        ModeloVisivel()->Atualiza();
}

void TfrmProdutosNota::btRepetirCSOSNClick()
{
    GradeVisivel()->ConfirmaEdicao();
    const int csosn = TfrmSelecionaCSOSN::Execute(this);
    // A negative return means no CSOSN was chosen, and the items are left unchanged.
    if (csosn < 0)
        return;
    // The CSOSN is stored in the CST field, which the Simples Nacional grid shows under the CSOSN
    // title.
    RepeteValor(m_itens, QStringLiteral("CST"), QString::number(csosn));
    ModeloVisivel()->Atualiza();
}

void TfrmProdutosNota::FormKeyDown(int tecla, Qt::KeyboardModifiers modificadores)
{
    if (tecla == Qt::Key_F3 && modificadores == Qt::NoModifier) {
        ConsultaAliquotaIBPT();
    } else if (tecla == Qt::Key_O && modificadores == Qt::ControlModifier) {
        if (PerguntaOutrasDespesas()) {
            m_outrasDespesas->setText(TextoOutrasDespesas());
            // The label is shown only for an amount above a default-constructed Currency.
            m_outrasDespesas->setVisible(EmissaoAtual.OutrasDespesas > Currency());
        }
    }
}

void TfrmProdutosNota::done(int resultado)
{
    // Every close that passes through done (Voltar, a finished emission, Escape or the window's
    // close button) runs finaliza before the result is set.
    finaliza();
    QDialog::done(resultado);
}

void TfrmProdutosNota::finaliza()
{
    // The guard lets the destructor, done and Execute all call this while the cleanup runs only
    // once.
    if (m_finalizada)
        return;
    m_finalizada = true;
    // The records are cleared before the models reset, so neither grid keeps rows that no longer
    // exist.
    m_itens.clear();
    m_modeloSN->Atualiza();
    m_modeloNormal->Atualiza();
    FinalizaEtapa2();
}
