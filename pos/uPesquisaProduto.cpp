/*
 * Modal product search. Lista asks PesquisaProdutos for products matching the text, filtered by
 * store, and rebuilds a read-only four-column table. m_produtos keeps the rows in the same order
 * as the model, so a table row number picks its ProdutoVenda. Executa opens the dialog with an
 * initial text and returns m_escolhido, which only btSelecionarClick sets. The event filter wires
 * the keyboard: Enter in the text field searches, Down moves to the grid, and Enter in the grid
 * selects.
 */
#include "pos/uPesquisaProduto.h"

#include "app/uOperador.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace pos
{

TfrmPesquisaProduto::TfrmPesquisaProduto(std::optional<int> lkLoja, QWidget *parent) : QDialog(parent), m_loja(lkLoja)
{
    setObjectName(QStringLiteral("frmPesquisaProduto"));
    setWindowTitle(QStringLiteral("Pesquisa de produtos"));
    m_texto = new QLineEdit(this);
    m_texto->setObjectName(QStringLiteral("edtPesquisa"));
    m_pesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    m_selecionar = new QPushButton(QStringLiteral("&Selecionar"), this);
    m_grade = new QTableView(this);
    // The grid is read-only with single whole-row selection, so currentIndex().row() points to
    // exactly one product.
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    // The four columns match the header labels and the four items Lista appends for each product.
    m_modelo = new QStandardItemModel(0, 4, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Produto"),
                                         QStringLiteral("Preço de venda"), QStringLiteral("Estoque")});
    m_grade->setModel(m_modelo);
    // The product-name column takes up any extra width.
    m_grade->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_registros = new QLabel(this);
    auto *topo = new QHBoxLayout;
    topo->addWidget(m_texto);
    topo->addWidget(m_pesquisar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(m_grade);
    auto *base = new QHBoxLayout;
    base->addWidget(m_registros);
    base->addStretch();
    base->addWidget(m_selecionar);
    layout->addLayout(base);
    resize(640, 420);
    connect(m_pesquisar, &QPushButton::clicked, this, &TfrmPesquisaProduto::btPesquisarClick);
    connect(m_selecionar, &QPushButton::clicked, this, &TfrmPesquisaProduto::btSelecionarClick);
    connect(m_grade, &QTableView::doubleClicked, this, &TfrmPesquisaProduto::btSelecionarClick);
    m_texto->installEventFilter(this);
    m_grade->installEventFilter(this);
}

std::optional<ProdutoVenda> TfrmPesquisaProduto::Executa(const QString &texto, std::optional<int> lkLoja, QWidget *pai)
{
    // When PodeExibirTela refuses, the method returns nothing without building the dialog.
    if (!PodeExibirTela(QStringLiteral("Pesquisa de produtos")))
        return std::nullopt;
    TfrmPesquisaProduto d(lkLoja, pai);
    d.m_texto->setText(texto);
    // The result of exec is ignored. m_escolhido alone tells the outcome, and it is empty after
    // Escape or closing the window.
    d.exec();
    return d.m_escolhido;
}

void TfrmPesquisaProduto::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Non-blank initial text is searched through btPesquisarClick, with its no-match handling.
    // Otherwise every product is listed.
    if (!m_texto->text().trimmed().isEmpty())
        btPesquisarClick();
    else
        Lista(QString());
}

void TfrmPesquisaProduto::Lista(const QString &texto)
{
    try {
        QString sql;
        // If the query throws, m_produtos is cleared below, so the grid and the count both show
        // zero rows.
        m_produtos = PesquisaProdutos(texto, m_loja, &sql);
        RegistraLog(sql);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        CaixaMensagem(QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem(),
                      QStringLiteral("ERRO"), MB_ICONERROR, false);
        m_produtos.clear();
    }
    // The model is rebuilt from scratch each time, which keeps model row i equal to m_produtos[i].
    m_modelo->removeRows(0, m_modelo->rowCount());
    for (const ProdutoVenda &p : std::as_const(m_produtos)) {
        QList<QStandardItem *> linha{new QStandardItem(p.codigo), new QStandardItem(p.produto),
                                     new QStandardItem(FormataMoeda(p.precoVenda)),
                                     new QStandardItem(FormataNumeroDigitado(p.estoque, 3))};
        linha[2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        linha[3]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_modelo->appendRow(linha);
    }
    m_registros->setText(QStringLiteral("Nº de registros: ") + QString::number(m_produtos.size()));
    // The first row is preselected, so Enter in the grid picks it without any movement.
    if (!m_produtos.isEmpty())
        m_grade->selectRow(0);
}

void TfrmPesquisaProduto::btPesquisarClick()
{
    const QString texto = m_texto->text().trimmed();
    // A blank search is refused here. Listing every product happens only through Lista(QString()),
    // which showEvent and the no-match path call.
    if (texto.isEmpty()) {
        CaixaMensagem(QStringLiteral("Digite algo para pesquisar."), QString(), -1, false);
        m_texto->setFocus();
        return;
    }
    Lista(texto);
    // When nothing matches, the user is told, the field is cleared and the full list comes back,
    // with focus returned to the field.
    if (m_produtos.isEmpty()) {
        CaixaMensagem(QStringLiteral("Não foram encontrados produtos contendo \"") + texto + QStringLiteral("\"."),
                      QString(), -1, false);
        m_texto->clear();
        Lista(QString());
        m_texto->setFocus();
        return;
    }
    m_grade->setFocus();
}

void TfrmPesquisaProduto::btSelecionarClick()
{
    // An invalid index becomes -1. The bounds check also rejects a row that lies outside
    // m_produtos.
    const int linha = m_grade->currentIndex().isValid() ? m_grade->currentIndex().row() : -1;
    if (linha < 0 || linha >= m_produtos.size())
        return;
    m_escolhido = m_produtos.at(linha);
    accept();
}

bool TfrmPesquisaProduto::eventFilter(QObject *alvo, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (alvo == m_texto && enter) {
            // Enter in an empty field moves to the grid instead of showing the "Digite algo"
            // message.
            if (m_texto->text().trimmed().isEmpty())
                m_grade->setFocus();
            else
                btPesquisarClick();
            return true;
        }
        if (alvo == m_texto && k->key() == Qt::Key_Down) {
            m_grade->setFocus();
            return true;
        }
        // Enter in the grid is consumed before QTableView handles it, and it selects the current
        // row.
        if (alvo == m_grade && enter) {
            btSelecionarClick();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace pos
