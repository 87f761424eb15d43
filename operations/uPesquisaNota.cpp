#include "operations/uPesquisaNota.h"

#include "app/uCursor.h"
#include "app/uOperador.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/TabelasNFe.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

const char *const kNomesEntradas[kModosPesquisaNota] = {"edtPedido", "edtData",   "edtCodCliente",
                                                        "edtNome",   "edtNumero", "edtChave"};

bool dataVazia(const QString &texto)
{
    QString t = texto;
    t.remove(QLatin1Char('/')).remove(QLatin1Char('_'));
    return t.trimmed().isEmpty();
}

} // namespace

TfrmPesquisaNota::TfrmPesquisaNota(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPesquisaNota"));
    setWindowTitle(QStringLiteral("Pesquisa de NF-e emitida"));
    setModal(true);

    m_modo = new QComboBox(this);
    m_modo->setObjectName(QStringLiteral("cbPesquisarPor"));
    m_modo->addItems({QStringLiteral("Nº do pedido"), QStringLiteral("Data"), QStringLiteral("Código do cliente"),
                      QStringLiteral("Nome do cliente"), QStringLiteral("Numero da NF-e"),
                      QStringLiteral("Chave de acesso da NF-e")});
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("lbPrompt"));
    const auto soDigitos = [this](QLineEdit *e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    };
    for (int i = 0; i < kModosPesquisaNota; ++i) {
        m_entradas[i] = new QLineEdit(this);
        m_entradas[i]->setObjectName(QLatin1String(kNomesEntradas[i]));
        m_entradas[i]->installEventFilter(this);
    }
    soDigitos(m_entradas[int(TModoPesquisaNota::Pedido)]);
    soDigitos(m_entradas[int(TModoPesquisaNota::NumeroNota)]);
    soDigitos(m_entradas[int(TModoPesquisaNota::Chave)]);
    m_entradas[int(TModoPesquisaNota::Pedido)]->setMaxLength(10);
    m_entradas[int(TModoPesquisaNota::NumeroNota)]->setMaxLength(9);
    m_entradas[int(TModoPesquisaNota::Chave)]->setMaxLength(44);
    m_entradas[int(TModoPesquisaNota::Data)]->setInputMask(QStringLiteral("99/99/9999;_"));
    m_entradas[int(TModoPesquisaNota::CodigoCliente)]->setMaxLength(10);
    m_entradas[int(TModoPesquisaNota::NomeCliente)]->setMaxLength(60);
    m_hoje = new QPushButton(QStringLiteral("&Hoje"), this);
    m_hoje->setObjectName(QStringLiteral("btHoje"));
    m_pesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    m_pesquisar->setObjectName(QStringLiteral("btPesquisar"));
    m_modelo = new QStandardItemModel(0, 6, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Pedido"),
                                         QStringLiteral("Nome do cliente"), QStringLiteral("Código do cliente"),
                                         QStringLiteral("Nº da NFe"), QStringLiteral("Chave de acesso da NFe")});
    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("dbgNotas"));
    m_grade->setModel(m_modelo);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->verticalHeader()->hide();
    m_grade->horizontalHeader()->setStretchLastSection(true);
    m_grade->installEventFilter(this);
    m_selecionar = new QPushButton(QStringLiteral("Se&lecionar"), this);
    m_selecionar->setObjectName(QStringLiteral("btSelecionar"));
    m_selecionar->setEnabled(false);
    m_voltar = new QPushButton(QStringLiteral("&Voltar"), this);
    m_voltar->setObjectName(QStringLiteral("btVoltar"));
    for (QPushButton *b : {m_hoje, m_pesquisar, m_selecionar, m_voltar})
        b->setAutoDefault(false);

    auto *linhaModo = new QHBoxLayout;
    linhaModo->addWidget(new QLabel(QStringLiteral("Pesquisar por:"), this));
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
    botoes->addWidget(m_voltar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(linhaModo);
    layout->addLayout(linhaEntrada);
    layout->addWidget(m_grade, 1);
    layout->addLayout(botoes);
    resize(860, 420);

    connect(m_modo, &QComboBox::activated, this, &TfrmPesquisaNota::cbPesquisarPorChange);
    connect(m_pesquisar, &QPushButton::clicked, this, &TfrmPesquisaNota::btPesquisarClick);
    connect(m_hoje, &QPushButton::clicked, this, &TfrmPesquisaNota::btHojeClick);
    connect(m_selecionar, &QPushButton::clicked, this, &TfrmPesquisaNota::btSelecionarClick);
    connect(m_grade, &QTableView::doubleClicked, this, &TfrmPesquisaNota::btSelecionarClick);
    connect(m_voltar, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmPesquisaNota::Execute()
{
    if (!PodeExibirTela(QStringLiteral("Pesquisa de NF-e emitida")))
        return -1;
    TfrmPesquisaNota form(QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return -1;
    return form.Escolhido();
}

TModoPesquisaNota TfrmPesquisaNota::modoAtual() const
{
    return TModoPesquisaNota(std::clamp(m_modo->currentIndex(), 0, kModosPesquisaNota - 1));
}

void TfrmPesquisaNota::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (evento->spontaneous())
        return;
    m_escolhido = -1;
    cbPesquisarPorChange(ModoPesquisaNotaArmazenado());
}

void TfrmPesquisaNota::cbPesquisarPorChange(int modo)
{
    modo = std::clamp(modo, 0, kModosPesquisaNota - 1);
    if (m_modo->currentIndex() != modo)
        m_modo->setCurrentIndex(modo);
    for (int i = 0; i < kModosPesquisaNota; ++i) {
        m_entradas[i]->clear();
        m_entradas[i]->setVisible(i == modo);
    }
    m_hoje->setVisible(modo == int(TModoPesquisaNota::Data));
    m_prompt->setText(PromptPesquisaNota(TModoPesquisaNota(modo)));
    GravaModoPesquisaNota(modo);
    if (isVisible())
        m_entradas[modo]->setFocus();
}

void TfrmPesquisaNota::btPesquisarClick()
{
    const TModoPesquisaNota modo = modoAtual();
    QLineEdit *entrada = m_entradas[int(modo)];
    bool limpar = false;
    const std::optional<QVariant> valor = ValorPesquisaNota(modo, entrada->text(), &limpar);
    if (!valor) {
        if (limpar)
            entrada->clear();
        entrada->setFocus();
        return;
    }
    m_pesquisar->setEnabled(false);
    {
        TCursorTemporario cursor(Qt::BusyCursor);
        m_modelo->removeRows(0, m_modelo->rowCount());
        m_notas.clear();
        try {
            m_notas = PesquisaNotas(modo, *valor);
        } catch (const Excecao &e) {
            RegistraLog(QStringLiteral("Ocorreu um erro do tipo ") + e.className() +
                        QStringLiteral(" na pesquisa de NF-e com a mensagem: ") + e.mensagem());
            ExibeMensagem(1, QString(),
                          QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
        }
        for (const QSqlRecord &n : m_notas) {
            m_modelo->appendRow(
                {new QStandardItem(DateTimeToStr(CampoDataHora(n.value(QStringLiteral("DataHoraEmissao"))))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("Pedido")))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("Nome")))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("Codigo")))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("Nota")))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("NFE_CHAVE"))))});
        }
        m_grade->resizeColumnsToContents();
    }
    m_pesquisar->setEnabled(true);
    m_selecionar->setEnabled(!m_notas.isEmpty());
    if (m_notas.isEmpty()) {
        ExibeMensagem(2, QStringLiteral("Pesquisar NF-e"),
                      QStringLiteral("Não foi encontrada nenhuma Nota Fiscal Eletrônica emitida") +
                          FimSemResultado(modo));
        return;
    }
    m_grade->setCurrentIndex(m_modelo->index(0, 0));
    m_grade->setFocus();
}

void TfrmPesquisaNota::btHojeClick()
{
    m_entradas[int(TModoPesquisaNota::Data)]->setText(DateToStr(Agora().date()));
    btPesquisarClick();
}

void TfrmPesquisaNota::btSelecionarClick()
{
    const int linha = m_grade->currentIndex().row();
    if (linha < 0 || linha >= m_notas.size())
        return;
    const QSqlRecord &nota = m_notas[linha];
    const int resposta = NotaEmitida(CampoInteiro(nota.value(QStringLiteral("LkEst3a"))));
    if (resposta > 0) {
        m_escolhido = CampoInteiro(nota.value(QStringLiteral("Controle")));
        accept();
    } else if (resposta == 0) {
        ExibeMensagem(2, QString(), QStringLiteral("Esta NF-e foi cancelada!"));
    }
}

bool TfrmPesquisaNota::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (evento->type() == QEvent::FocusOut && alvo == m_entradas[int(TModoPesquisaNota::Data)]) {
        QLineEdit *data = m_entradas[int(TModoPesquisaNota::Data)];
        if (!dataVazia(data->text()) && !TryStrToDate(data->text().trimmed())) {
            ExibeMensagem(1, QString(), QStringLiteral("A data informada não é válida."));
            data->clear();
            data->setFocus();
        }
    }
    return QDialog::eventFilter(alvo, evento);
}
