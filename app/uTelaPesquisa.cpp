/*
 * Builds the common search dialog from a TDescricaoTelaPesquisa and handles its mode switching and
 * its "today" shortcut. Choosing a mode in the combo calls cbPesquisarPorChange. That shows only
 * the mode's own input, shows Hoje only for the date mode, and asks the subclass for the prompt
 * and to store the mode. Searching and choosing stay virtual for each screen. The inputs and the
 * grid send their events to this dialog's event filter.
 */
#include "app/uTelaPesquisa.h"

#include "platform/Formatos.h"
#include "platform/Relogio.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TTelaPesquisa::TTelaPesquisa(const TDescricaoTelaPesquisa &d, QWidget *parent)
    : QDialog(parent), m_modoData(d.modoData), m_dataDeHoje(d.hoje)
{
    setObjectName(d.nome);
    setWindowTitle(d.titulo);
    setModal(true);

    // Created in tab order.
    m_modo = new QComboBox(this);
    m_modo->setObjectName(QStringLiteral("cbPesquisarPor"));
    m_modo->addItems(d.modos);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("lbPrompt"));
    for (const QString &nomeEntrada : d.nomesEntradas) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nomeEntrada);
        e->installEventFilter(this);
        m_entradas.push_back(e);
    }
    m_hoje = new QPushButton(QStringLiteral("&Hoje"), this);
    m_hoje->setObjectName(QStringLiteral("btHoje"));
    m_pesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    m_pesquisar->setObjectName(QStringLiteral("btPesquisar"));
    m_grade = new QTableView(this);
    m_grade->setObjectName(d.nomeGrade);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->verticalHeader()->hide();
    m_grade->horizontalHeader()->setStretchLastSection(true);
    m_grade->installEventFilter(this);
    m_selecionar = new QPushButton(d.textoSelecionar, this);
    m_selecionar->setObjectName(QStringLiteral("btSelecionar"));
    m_selecionar->setEnabled(false);
    m_fechar = new QPushButton(d.textoFechar, this);
    m_fechar->setObjectName(d.nomeFechar);
    // No button is auto-default, so Enter in an input or in the grid does not press whichever
    // button last had the focus.
    for (QPushButton *b : {m_hoje, m_pesquisar, m_selecionar, m_fechar})
        b->setAutoDefault(false);

    auto *linhaModo = new QHBoxLayout;
    linhaModo->addWidget(new QLabel(d.rotuloModos, this));
    linhaModo->addWidget(m_modo, 1);
    auto *linhaEntrada = new QHBoxLayout;
    linhaEntrada->addWidget(m_prompt);
    for (QLineEdit *e : m_entradas)
        linhaEntrada->addWidget(e, 1);
    linhaEntrada->addWidget(m_hoje);
    linhaEntrada->addWidget(m_pesquisar);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_selecionar);
    botoes->addWidget(m_fechar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(linhaModo);
    layout->addLayout(linhaEntrada);
    layout->addWidget(m_grade, 1);
    layout->addLayout(botoes);
    resize(d.tamanho);

    // activated fires only on a user choice, so setting the index from code does not run the
    // change again.
    connect(m_modo, &QComboBox::activated, this, &TTelaPesquisa::cbPesquisarPorChange);
    connect(m_pesquisar, &QPushButton::clicked, this, [this] { btPesquisarClick(); });
    connect(m_hoje, &QPushButton::clicked, this, &TTelaPesquisa::btHojeClick);
    connect(m_selecionar, &QPushButton::clicked, this, [this] { btSelecionarClick(); });
    connect(m_grade, &QTableView::doubleClicked, this, [this] { btSelecionarClick(); });
    connect(m_fechar, &QPushButton::clicked, this, &QDialog::reject);
}

int TTelaPesquisa::ModoAtual() const
{
    // Keeps the index inside the inputs: no selection (-1) gives 0, and with two inputs an index
    // of 5 gives 1.
    return std::clamp(m_modo->currentIndex(), 0, static_cast<int>(m_entradas.size()) - 1);
}

void TTelaPesquisa::cbPesquisarPorChange(int modo)
{
    modo = std::clamp(modo, 0, static_cast<int>(m_entradas.size()) - 1);
    // Setting the index from code emits no activated signal, so this call does not recurse.
    if (m_modo->currentIndex() != modo)
        m_modo->setCurrentIndex(modo);
    for (size_t i = 0; i < m_entradas.size(); ++i) {
        // Every input is cleared, the shown one too, so a mode change always starts with an empty
        // entry.
        m_entradas[i]->clear();
        m_entradas[i]->setVisible(static_cast<int>(i) == modo);
    }
    m_hoje->setVisible(modo == m_modoData);
    m_prompt->setText(Prompt(modo));
    GravaModo(modo);
    // The focus is moved only on a shown dialog; before that, the call just prepares the inputs.
    if (isVisible())
        EntradaModo(modo)->setFocus();
}

void TTelaPesquisa::btHojeClick()
{
    // Without a hoje function, the clock's date is used.
    EntradaModo(m_modoData)->setText(DateToStr(m_dataDeHoje ? m_dataDeHoje() : Agora().date()));
    btPesquisarClick();
}

bool TTelaPesquisa::DataVazia(const QString &texto)
{
    for (const QChar c : texto) {
        // A blank mask such as "__/__/____" or "  /  /    " counts as empty, and so does an empty
        // string; "01/__/____" does not.
        if (c != QLatin1Char('/') && c != QLatin1Char('_') && !c.isSpace())
            return false;
    }
    return true;
}
