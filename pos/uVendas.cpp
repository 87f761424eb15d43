/*
 * Drives the point-of-sale sale screen: a grid of sale lines over an in-memory model, a
 * payment-method combo, a large total label and three status panels. Every decision about the sale
 * is made by the TVendaDados member. The screen forwards keys, clicks and shortcuts to it, then
 * refreshes the total and panels and moves focus where the sale's answer says. Card and cash
 * payment, receipt printing and NF-e emission reach the sale only through the TInterfaceVenda
 * callbacks the constructor fills. A card terminal installed process-wide through
 * DefineTerminalCartao is copied into each screen's interface.
 */
#include "pos/uVendas.h"

#include "app/uCursor.h"
#include "app/uLogin.h"
#include "app/uOperador.h"
#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "issuing/uPesquisaPedido.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"
#include "pos/uCartaoSel.h"
#include "pos/uDesconto.h"
#include "pos/uFrmValorPago.h"
#include "pos/uPagamentoDados.h"
#include "pos/uPesquisaProduto.h"
#include "pos/uSelOpcao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace pos
{
namespace
{

// Process-wide card terminal. It is copied into a screen's interface when the screen is built, so
// a later DefineTerminalCartao call reaches only screens built afterwards, or the one Executa
// opens.
TerminalCartao g_terminal;

} // namespace

void DefineTerminalCartao(TerminalCartao terminal)
{
    g_terminal = std::move(terminal);
}

const TerminalCartao &TerminalCartaoInstalado()
{
    return g_terminal;
}

// Builds the widgets and wires the keys. The grid, payment combo and total label all pass through
// eventFilter. Keys typed inside a cell editor reach teclaNaCelula through the delegate's teclas
// hook.
TfrmVenda::TfrmVenda(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVenda"));
    setWindowTitle(QStringLiteral("Venda"));
    resize(800, 520);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_modelo = new ModeloMemDataset(m_venda.linhas(), this);
    m_delegado = new DelegadoVenda(this);
    // The hook lets Enter and Esc typed in a cell go to the sale logic instead of the delegate's
    // default commit and revert.
    m_delegado->teclas = [this](QLineEdit *editor, QKeyEvent *k) { return teclaNaCelula(editor, k); };
    m_grid->setModel(m_modelo);
    m_grid->setItemDelegate(m_delegado);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->setColumnWidth(0, 110);
    m_grid->setColumnWidth(2, 130);
    m_grid->setColumnWidth(3, 130);
    m_grid->installEventFilter(this);

    m_pagamento = new QComboBox(this);
    m_pagamento->setObjectName(QStringLiteral("ComboPagamento"));
    m_pagamento->installEventFilter(this);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    QFont grande = m_total->font();
    grande.setPointSize(grande.pointSize() + 12);
    grande.setBold(true);
    m_total->setFont(grande);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_total->installEventFilter(this);

    m_opcoes = new QPushButton(QStringLiteral("&Opções"), this);
    m_finalizar = new QPushButton(QStringLiteral("&Finalizar"), this);
    m_sair = new QPushButton(QStringLiteral("&Sair"), this);
    // With auto-default off, Enter in the grid or combo cannot press a dialog button; eventFilter
    // decides what Enter does.
    m_finalizar->setAutoDefault(false);
    m_opcoes->setAutoDefault(false);
    m_sair->setAutoDefault(false);

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_paineis[i] = new QLabel(this);
        m_paineis[i]->setObjectName(QStringLiteral("Painel%1").arg(i));
    }
    // Panel 0 shows the item count and panel 1 the total discount. Panel 2, the client, joins the
    // status bar only when MostraCliente finds a client.
    m_paineis[0]->setMinimumWidth(150);
    m_paineis[1]->setMinimumWidth(400);
    m_status->addWidget(m_paineis[0]);
    m_status->addWidget(m_paineis[1]);

    auto *pagamento = new QHBoxLayout;
    pagamento->addWidget(new QLabel(QStringLiteral("Forma de pagamento:"), this));
    pagamento->addWidget(m_pagamento, 1);
    pagamento->addSpacing(20);
    pagamento->addWidget(new QLabel(QStringLiteral("Total:"), this));
    pagamento->addWidget(m_total, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(m_opcoes);
    botoes->addStretch();
    botoes->addWidget(m_finalizar);
    botoes->addWidget(m_sair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(pagamento);
    layout->addLayout(botoes);
    layout->addWidget(m_status);

    connect(m_opcoes, &QPushButton::clicked, this, &TfrmVenda::btOpcoesClick);
    connect(m_finalizar, &QPushButton::clicked, this, &TfrmVenda::btFinalizarClick);
    connect(m_sair, &QPushButton::clicked, this, &TfrmVenda::close);
    const auto atalho = [this](const QKeySequence &k, void (TfrmVenda::*acao)()) {
        auto *s = new QShortcut(k, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, acao);
    };
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A), &TfrmVenda::VendaPorValor);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_L), &TfrmVenda::LerOrcamento);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_I), &TfrmVenda::AtribuirCliente);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_D), &TfrmVenda::DarDesconto);
    auto *ajuda = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(ajuda, &QShortcut::activated, this, [] {
        CaixaMensagem(QStringLiteral("Ctrl + D  - Dar desconto\rCtrl + L   - Ler orçamento\rCtrl + I    - Atribuir "
                                     "cliente na venda"),
                      QStringLiteral("Teclas de atalho"), MB_ICONINFORMATION, false);
    });

    m_venda.pesquisaProduto = [this](const QString &texto) {
        return TfrmPesquisaProduto::Executa(texto, m_venda.operador().LkLoja, this);
    };
    m_ui.janela = this;
    // The sale turns its bool request into Tela's codes: 1 enables the screen and 2 disables it.
    m_ui.tela = [this](bool habilita) { Tela(habilita ? 1 : 2); };
    // Returns false when the card screen may not be shown or is cancelled. Otherwise the chosen
    // instalment count and debit flag go back through the reference parameters.
    m_ui.cartao = [this](int &parcelas, bool &debito) {
        if (!PodeExibirTela(QStringLiteral("Pagamento com cartão")))
            return false;
        TfrmCartaoSel d(this);
        if (d.exec() != QDialog::Accepted)
            return false;
        parcelas = d.Parcelas();
        debito = d.Debito();
        return true;
    };
    // Paid is preset to the total, so a dialog that leaves ValoresVenda.pago untouched reports
    // exact payment. The result is the confirmation flag left in ValoresVenda, not the exec()
    // result.
    m_ui.dinheiro = [this](Currency total, Currency &pago) {
        ValoresVenda.total = total;
        ValoresVenda.pago = total;
        if (!PodeExibirTela(QStringLiteral("Pagamento em dinheiro")))
            return false;
        TfrmValorPago d(this);
        d.exec();
        pago = ValoresVenda.pago;
        return ValoresVenda.dinheiroConfirmado;
    };
    m_ui.imprimeComprovante = [](const TComprovanteCartao &c) {
        ImprimeComprovante(c, ConfiguracoesEstacao.TEFComprovanteTamFonte);
    };
    m_ui.emiteNFe = [](int pedido) { EmitirDFe(pedido); };
    // Copy of the terminal as it stands now; Executa copies it again just before showing.
    m_ui.terminal = g_terminal;
}

TfrmVenda::~TfrmVenda()
{
    // The lines die before the dialog hides its grid.
    m_grid->setModel(nullptr);
}

// Opens a new, parentless, modal screen for each call, unless PodeExibirTela refuses.
void TfrmVenda::Executa()
{
    if (!PodeExibirTela(QStringLiteral("Venda")))
        return;
    // Every opening is a fresh sale; the screen lives while it is open, so that nothing of it outlives
    // the application object.
    TfrmVenda tela;
    tela.m_ui.terminal = g_terminal;
    tela.exec();
}

// Fills the combo with each payment method's trimmed name and its "controle" number as item data.
// A database error is logged and shown, leaving the combo empty. No method is preselected, so
// btFinalizarClick sends 0 until the operator picks one.
void TfrmVenda::carregaPagamentos()
{
    m_pagamento->clear();
    try {
        QString sql;
        const QList<QSqlRecord> formas =
            FormasPagamento(ConfiguracoesEstacao.AceitaCheque, ConfiguracoesEstacao.SomenteCartaoDinheiro, &sql);
        RegistraLog(sql);
        for (const QSqlRecord &r : formas)
            m_pagamento->addItem(CampoTexto(r.value(QStringLiteral("recebimento"))).trimmed(),
                                 CampoInteiro(r.value(QStringLiteral("controle"))));
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        CaixaMensagem(QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem(),
                      QStringLiteral("ERRO"), MB_ICONERROR, false);
    }
    m_pagamento->setCurrentIndex(-1);
}

// findData gives -1 for an unknown code. That also clears the selection and makes the call return
// false.
bool TfrmVenda::EscolhePagamento(int controle)
{
    const int i = m_pagamento->findData(controle);
    m_pagamento->setCurrentIndex(i);
    return i >= 0;
}

// The setup runs inside the inner block, so the wait cursor is restored before the dialog becomes
// visible. Inicializar runs after the base show, so focus and an edit can land on a visible grid.
void TfrmVenda::showEvent(QShowEvent *e)
{
    {
        TCursorTemporario cursor(Qt::WaitCursor);
        RegistraLog(QStringLiteral("Carregando tela de venda"));
        m_venda.linhas().limpa();
        carregaPagamentos();
        m_modelo->DefinePrecoEditavel(UsuarioLogado.PVAltPreco);
    }
    QDialog::showEvent(e);
    Inicializar();
}

// Resets the sale with the current PV configuration and logged operator. A disabled grid gets no
// new line or focus. With ChkQuantidade set, typing starts at the product cell, otherwise at
// quantity.
void TfrmVenda::Inicializar()
{
    m_venda.Inicializar(LeConfigPV(), TOperadorVenda::DoUsuarioLogado());
    m_total->setText(FormataMoeda(Currency()));
    if (m_grid->isEnabled()) {
        if (m_venda.linhas().vazio())
            m_venda.NovaLinha();
        mostra();
        aplicaFoco(m_venda.config().ChkQuantidade ? FocoVenda::Produto : FocoVenda::Quantidade);
    }
    m_paineis[0]->clear();
    m_paineis[1]->clear();
    MostraCliente();
    if (ConfiguracoesEstacao.VendaPedirNumOrca)
        LerOrcamento();
    AtualizaTotal();
}

// Syncs the grid's current cell with the dataset's current row while keeping the current column
// (column 0 when there is none). With no current row (-1) the grid index is left alone.
void TfrmVenda::mostra()
{
    m_modelo->Atualiza();
    const int atual = m_venda.linhas().atual();
    if (atual >= 0)
        m_grid->setCurrentIndex(
            m_modelo->index(atual, m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0));
}

// Empty panel text stands for "nothing to show": zero lines clears panel 0, and a discount not
// above zero clears panel 1.
void TfrmVenda::AtualizaTotal()
{
    m_venda.AtualizaTotal();
    m_total->setText(FormataMoeda(m_venda.Total()));
    const int n = m_venda.QuantidadeLinhas();
    m_paineis[0]->setText(n > 0 ? QStringLiteral("Nº de ítens: ") + QString::number(n) : QString());
    m_paineis[1]->setText(m_venda.DescontoTotal() > Currency()
                              ? QStringLiteral("Desconto total: ") + FormataMoeda(m_venda.DescontoTotal())
                              : QString());
}

// Only 1 enables; any other value disables the grid, combo and all three buttons.
void TfrmVenda::Tela(int acao)
{
    const bool habilita = acao == 1;
    for (QWidget *w :
         {static_cast<QWidget *>(m_grid), static_cast<QWidget *>(m_pagamento), static_cast<QWidget *>(m_opcoes),
          static_cast<QWidget *>(m_finalizar), static_cast<QWidget *>(m_sair)})
        w->setEnabled(habilita);
}

// Removing and re-adding panel 2 keeps it last in the status bar. Panel 1 shrinks to 300 to make
// room and returns to 400 when the client is cleared.
void TfrmVenda::MostraCliente()
{
    const QString nome = m_venda.ClienteNome();
    if (!nome.isEmpty()) {
        m_paineis[1]->setMinimumWidth(300);
        m_paineis[2]->setMinimumWidth(400);
        m_paineis[2]->setText(QStringLiteral("Cliente: ") + nome);
        m_status->removeWidget(m_paineis[2]);
        m_status->addWidget(m_paineis[2]);
        m_paineis[2]->show();
    } else {
        m_status->removeWidget(m_paineis[2]);
        m_paineis[2]->clear();
        m_paineis[2]->hide();
        m_paineis[1]->setMinimumWidth(400);
    }
}

// mostra() runs first so the index is built from the dataset's current row. An editor opens only
// on an editable cell, which for the price column depends on the user's PVAltPreco set in
// showEvent.
void TfrmVenda::aplicaFoco(FocoVenda foco)
{
    mostra();
    const int linha = m_venda.linhas().atual();
    const auto celula = [&](int coluna) {
        if (linha < 0)
            return;
        const QModelIndex i = m_modelo->index(linha, coluna);
        m_grid->setFocus();
        m_grid->setCurrentIndex(i);
        if (m_modelo->flags(i) & Qt::ItemIsEditable)
            m_grid->edit(i);
    };
    switch (foco) {
    case FocoVenda::Quantidade:
        celula(colQuantidade);
        break;
    case FocoVenda::Produto:
        celula(colProduto);
        break;
    case FocoVenda::ValorUnitario:
        celula(colValorUnitario);
        break;
    case FocoVenda::Pagamento:
        m_pagamento->setFocus();
        break;
    case FocoVenda::Finalizar:
        m_finalizar->setFocus();
        break;
    case FocoVenda::Nenhum:
        break;
    }
}

// The sale consumes the typed text for the column and answers where focus goes next; totals are
// refreshed in between.
void TfrmVenda::EnterNaGrade(int coluna, const QString &texto)
{
    const FocoVenda foco = m_venda.EnterNaLinha(coluna, texto);
    AtualizaTotal();
    aplicaFoco(foco);
}

// The screen is disabled while the quote is read. The wait cursor lasts until the method returns,
// covering the client panel, total and focus updates too.
void TfrmVenda::LerOrcamento()
{
    Tela(2);
    TCursorTemporario cursor(Qt::WaitCursor);
    const FocoVenda foco = m_venda.LerOrcamento();
    Tela(1);
    MostraCliente();
    AtualizaTotal();
    aplicaFoco(foco);
}

void TfrmVenda::AtribuirCliente()
{
    m_venda.AtribuirCliente();
    MostraCliente();
}

// ValoresVenda.total is set before the dialog opens, and the chosen percentage comes back through
// ValoresVenda.percentualDesconto. The operator's DescMax is passed to the dialog.
void TfrmVenda::DarDesconto()
{
    if (!m_venda.PodeDarDesconto())
        return;
    ValoresVenda.total = m_venda.Total();
    if (!PodeExibirTela(QStringLiteral("Desconto")))
        return;
    TfrmDesconto d(m_venda.operador().DescMax, this);
    if (d.exec() != QDialog::Accepted)
        return;
    m_venda.AplicaDesconto(ValoresVenda.percentualDesconto);
    AtualizaTotal();
    mostra();
}

// When the value line leaves the dataset browsing, a fresh line is appended so typing can go on.
void TfrmVenda::VendaPorValor()
{
    m_venda.VendaPorValor();
    if (m_venda.linhas().estado() == EstadoDataset::Browse)
        m_venda.NovaLinha();
    AtualizaTotal();
    aplicaFoco(m_venda.ColunaInicial() == colProduto ? FocoVenda::Produto : FocoVenda::Quantidade);
}

// The fourth option exists only for operators with PVAltPreco, so index 3 can come back only then.
// Any other return value does nothing.
void TfrmVenda::btOpcoesClick()
{
    QStringList itens{QStringLiteral("&Ler orçamento"), QStringLiteral("Atribuir &cliente cadastrado para esta venda"),
                      QStringLiteral("&Apagar todos os ítens desta venda")};
    if (m_venda.operador().PVAltPreco)
        itens << QStringLiteral("Dar &desconto no valor total da venda");
    switch (TfrmSelOpcao::Executa(QStringLiteral("Opções para esta venda"), 300, itens, this)) {
    case 0:
        LerOrcamento();
        break;
    case 1:
        AtribuirCliente();
        break;
    case 2:
        m_venda.linhas().limpa();
        m_venda.NovaLinha();
        AtualizaTotal();
        aplicaFoco(m_venda.ColunaInicial() == colProduto ? FocoVenda::Produto : FocoVenda::Quantidade);
        break;
    case 3:
        DarDesconto();
        break;
    default:
        break;
    }
}

// Clears the lines and starts over through Inicializar, which may read a quote again.
void TfrmVenda::novaVenda()
{
    Tela(1);
    m_venda.linhas().limpa();
    m_venda.NovaLinha();
    Inicializar();
}

// Payment code 0 is sent when no method is selected. The arrow cursor lets Finalizar's own dialogs
// be used. The line count taken before the call separates a stopped sale from one that never had
// lines.
void TfrmVenda::btFinalizarClick()
{
    // A cell being typed is taken as it stands.
    if (QWidget *editor = m_grid->indexWidget(m_grid->currentIndex())) {
        Q_EMIT m_delegado->commitData(editor);
        Q_EMIT m_delegado->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const int forma = m_pagamento->currentIndex() >= 0 ? m_pagamento->currentData().toInt() : 0;
    const int linhasAntes = m_venda.QuantidadeLinhas();
    bool gravada = false;
    {
        TCursorTemporario cursor(Qt::ArrowCursor);
        gravada = m_venda.Finalizar(forma, m_ui);
    }
    // Stopped before anything was written: the sale stays on the screen.
    if (!gravada && m_venda.linhas().quantidade() > 0 && linhasAntes > 0) {
        Tela(1);
        if (m_venda.linhas().estado() == EstadoDataset::Browse)
            m_venda.NovaLinha();
        AtualizaTotal();
        MostraCliente();
        aplicaFoco(m_venda.FocoPedido() == FocoVenda::Pagamento ? FocoVenda::Pagamento : FocoVenda::Nenhum);
        return;
    }
    novaVenda();
}

// Asks only when the sale has lines, with No as the default button. done() is called directly
// because reject() is overridden to do nothing.
void TfrmVenda::closeEvent(QCloseEvent *e)
{
    if (m_venda.QuantidadeLinhas() > 0 && CaixaMensagem(QStringLiteral("Deseja cancelar a venda?"), QString(),
                                                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false) != IDYES) {
        e->ignore();
        return;
    }
    m_venda.linhas().limpa();
    m_modelo->Atualiza();
    e->accept();
    QDialog::done(QDialog::Rejected);
}

void TfrmVenda::reject()
{
    // Esc is the grid's: it never closes the screen by itself.
}

// The text and column are read before the editor closes. NoHint closes without emitting
// commitData, so the value reaches the sale only through EnterNaGrade. Esc reverts the model
// cache.
bool TfrmVenda::teclaNaCelula(QLineEdit *editor, QKeyEvent *k)
{
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        const QString texto = editor->text();
        const int coluna = m_grid->currentIndex().column();
        Q_EMIT m_delegado->closeEditor(editor, QAbstractItemDelegate::NoHint);
        EnterNaGrade(coluna, texto);
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        Q_EMIT m_delegado->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        escNaGrade();
        return true;
    }
    return false;
}

// Esc on an empty sale closes the screen, and closeEvent asks nothing then. Otherwise an empty
// trailing line is dropped and focus moves to payment.
void TfrmVenda::escNaGrade()
{
    if (m_venda.QuantidadeLinhas() == 0) {
        close();
        return;
    }
    m_venda.DescartaLinhaVazia();
    AtualizaTotal();
    aplicaFoco(FocoVenda::Pagamento);
}

// Double-click on the total opens the discount. Key handling applies only to the grid and the
// combo; every other event goes to the base filter.
bool TfrmVenda::eventFilter(QObject *alvo, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick && alvo == m_total) {
        DarDesconto();
        return true;
    }
    if (e->type() == QEvent::FocusOut && alvo == m_grid) {
        // Leaving the grid (not for its own cell editor) stores a line being edited.
        QTimer::singleShot(0, this, [this] {
            QWidget *foco = QApplication::focusWidget();
            if (m_venda.linhas().estado() == EstadoDataset::Edit && foco && foco != m_grid &&
                !m_grid->isAncestorOf(foco)) {
                m_venda.GravaLinha();
                AtualizaTotal();
                mostra();
            }
        });
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (alvo == m_grid) {
        // Enter on the grid itself (no editor open) creates a line if there is none, puts the
        // dataset in edit and opens the current cell.
        if (enter) {
            if (m_venda.linhas().atual() < 0)
                m_venda.NovaLinha();
            m_venda.linhas().edit();
            m_grid->edit(m_grid->currentIndex());
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            escNaGrade();
            return true;
        }
        // Delete is ignored while a line is being inserted. Deleting the last line appends an
        // empty one, so the grid always has a row to type in.
        if (k->key() == Qt::Key_Delete && m_venda.linhas().estado() != EstadoDataset::Insert) {
            if (CaixaMensagem(QStringLiteral("Apagar este ítem da venda?"), QString(),
                              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false) == IDYES) {
                m_venda.linhas().vaiPara(m_grid->currentIndex().row());
                m_venda.linhas().apaga();
                if (m_venda.linhas().vazio())
                    m_venda.NovaLinha();
                AtualizaTotal();
                mostra();
            }
            return true;
        }
    }
    if (alvo == m_pagamento && enter) {
        m_finalizar->setFocus();
        return true;
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace pos
