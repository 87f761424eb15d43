/*
 * Shows one issued note in a one-row read-only grid and lets the operator type a correction,
 * choose the event sequence, and send or print the correction letter. Execute stores the note's
 * control number in the shared ControleNotaEscolhida and runs a fresh modal dialog. The dialog's
 * first programmatic show calls Carrega, which reads the note and the next sequence; a failed load
 * closes the dialog. The send and print buttons hand the note, text and sequence to
 * EnviaCartaCorrecao and ImprimeCCe, which show their own messages, and the dialog only reacts to
 * the returned flags.
 */
#include "operations/uCartaCorrecao.h"

#include "app/uCursor.h"
#include "app/uOperador.h"
#include "app/uTipos.h"
#include "operations/uMemoLimitado.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TfrmCartaCorrecao::TfrmCartaCorrecao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCartaCorrecao"));
    setWindowTitle(QStringLiteral("Carta de Correção Eletrônica (CCe)"));
    auto *layout = new QVBoxLayout(this);

    // The grid has one fixed row. Carrega fills its four cells and done clears them, so it holds
    // at most the current note.
    m_grade = new QTableWidget(1, 4, this);
    m_grade->setObjectName(QStringLiteral("grdNota"));
    m_grade->setHorizontalHeaderLabels({QStringLiteral("Nº da NFe"), QStringLiteral("Emitida para"),
                                        QStringLiteral("Nº do pedido"), QStringLiteral("Chave de acesso da NFe")});
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->verticalHeader()->setVisible(false);
    m_grade->horizontalHeader()->setStretchLastSection(true);
    m_grade->setColumnWidth(0, 70);
    m_grade->setColumnWidth(1, 190);
    m_grade->setColumnWidth(2, 85);
    m_grade->setMaximumHeight(62);
    layout->addWidget(m_grade);

    auto *titulo = new QLabel(QStringLiteral("Correção da nota (minimo 15, máximo 1000 caracteres)"), this);
    layout->addWidget(titulo);
    m_correcao = new QPlainTextEdit(this);
    m_correcao->setObjectName(QStringLiteral("mmCorrecao"));
    m_correcao->setTabChangesFocus(true);
    // LimitaMemo caps typing at kCorrecaoMaxima. The 15-character minimum is checked only when
    // sending, by CorrecaoValida.
    LimitaMemo(m_correcao, kCorrecaoMaxima);
    titulo->setBuddy(m_correcao);
    layout->addWidget(m_correcao, 1);

    auto *linha = new QHBoxLayout;
    auto *rotulo = new QLabel(QStringLiteral("Sequência do evento:"), this);
    m_sequencia = new QSpinBox(this);
    m_sequencia->setObjectName(QStringLiteral("seSequencia"));
    // The top of the range is kSequenciaMaximaCCe, the same ceiling Carrega clamps the suggested
    // sequence to.
    m_sequencia->setRange(1, kSequenciaMaximaCCe);
    rotulo->setBuddy(m_sequencia);
    m_contador = new QLabel(this);
    m_contador->setObjectName(QStringLiteral("lbContador"));
    // Hidden until mmCorrecaoChange sees at least one character.
    m_contador->setVisible(false);
    m_contador->setMinimumWidth(90);
    m_contador->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linha->addWidget(rotulo);
    linha->addWidget(m_sequencia);
    linha->addStretch();
    linha->addWidget(m_contador);
    layout->addLayout(linha);

    auto *botoes = new QHBoxLayout;
    m_enviar = new QPushButton(QStringLiteral("&Enviar carta de correção"), this);
    m_enviar->setObjectName(QStringLiteral("btEnviar"));
    m_imprimir = new QPushButton(QStringLiteral("&Imprimir carta de correção"), this);
    m_imprimir->setObjectName(QStringLiteral("btImprimir"));
    m_sair = new QPushButton(QStringLiteral("&Sair"), this);
    m_sair->setObjectName(QStringLiteral("btSair"));
    for (QPushButton *b : {m_enviar, m_imprimir, m_sair}) {
        // With autoDefault off, a button does not become the dialog's default for Enter when it
        // takes focus.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    // The stretch at index 0 pushes the three buttons to the right edge.
    botoes->insertStretch(0);
    layout->addLayout(botoes);

    connect(m_correcao, &QPlainTextEdit::textChanged, this, &TfrmCartaCorrecao::mmCorrecaoChange);
    connect(m_sequencia, &QSpinBox::valueChanged, this, &TfrmCartaCorrecao::seSequenciaChange);
    connect(m_enviar, &QPushButton::clicked, this, &TfrmCartaCorrecao::btEnviarClick);
    connect(m_imprimir, &QPushButton::clicked, this, &TfrmCartaCorrecao::btImprimirClick);
    connect(m_sair, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well
    resize(800, 420);
}

void TfrmCartaCorrecao::Execute(int controleNotaEM)
{
    // Stored before the permission check, so the shared choice changes even when the screen is
    // refused. Carrega and ImprimeCCe read it from there.
    ControleNotaEscolhida = controleNotaEM;
    if (!PodeExibirTela(QStringLiteral("Carta de Correção Eletrônica (CCe)")))
        return;
    // A new dialog with no parent is created on each call and destroyed with its child widgets
    // when exec returns.
    TfrmCartaCorrecao form;
    form.exec();
}

bool TfrmCartaCorrecao::Carrega()
{
    TCursorTemporario cursor(Qt::WaitCursor);
    // Raised while the spin box is reset and set, so the valueChanged signals this fires do not
    // trigger the operator warning in seSequenciaChange.
    m_carregando = true;
    // Clears the outcome of any earlier send before reading.
    m_resultado = TResultadoCCe();
    m_correcao->clear();
    m_sequencia->setValue(1);
    bool ok = true;
    try {
        m_nota = CarregaNotaCCe(ControleNotaEscolhida);
        // The next sequence is clamped to the spin box ceiling. A last recorded sequence of 4
        // gives 5; one of 99 gives 100, which is shown as 99.
        if (m_nota)
            m_sequencia->setValue(std::min(ProximaSequenciaCCe(m_nota->controle), kSequenciaMaximaCCe));
    } catch (const Excecao &e) {
        // A read failure drops any note loaded earlier, so btEnviarClick does nothing afterwards.
        m_nota.reset();
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
        ok = false;
    }
    m_carregando = false;
    if (!ok)
        return false;
    // A missing row is not an exception: CarregaNotaCCe returns an empty optional and this branch
    // reports it separately.
    if (!m_nota) {
        ExibeMensagem(1, QString(), QStringLiteral("A NF-e escolhida não foi encontrada no banco de dados."));
        return false;
    }
    const QStringList valores = {QString::number(m_nota->nota), m_nota->nome, QString::number(m_nota->pedido),
                                 m_nota->chave};
    for (int c = 0; c < 4; ++c)
        m_grade->setItem(0, c, new QTableWidgetItem(valores[c]));
    // The memo gets focus only after a successful load.
    m_correcao->setFocus();
    return true;
}

QString TfrmCartaCorrecao::ImprimeCCe()
{
    // The wait cursor stays on until the shared routine returns, including its message boxes. The
    // routine prints the last letter recorded for the chosen note, not m_nota.
    TCursorTemporario cursor(Qt::WaitCursor);
    return ::ImprimeCCe(ControleNotaEscolhida);
}

void TfrmCartaCorrecao::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Only a show requested by the program loads the note; spontaneous shows from the window
    // system leave the content as it is. A failed load closes the dialog through a zero-delay
    // timer, so the rejection runs from the event loop after the show has completed.
    if (!evento->spontaneous() && !Carrega())
        QTimer::singleShot(0, this, &QDialog::reject);
}

void TfrmCartaCorrecao::done(int resultado)
{
    // Every close empties the grid's cells, whether by accept, reject or Esc.
    m_grade->clearContents();
    QDialog::done(resultado);
}

void TfrmCartaCorrecao::mmCorrecaoChange()
{
    // Counts the raw text, spaces and line breaks included. CorrecaoValida counts the trimmed
    // text, so the counter can read more than what is validated.
    const qsizetype n = m_correcao->toPlainText().size();
    m_contador->setText(QString::number(n));
    m_contador->setVisible(n > 0);
}

void TfrmCartaCorrecao::seSequenciaChange()
{
    // Warns only on operator changes; the flag skips the programmatic ones made in Carrega.
    if (!m_carregando)
        ExibeMensagem(0, QStringLiteral("Atenção"), AvisoSequenciaCCe());
}

void TfrmCartaCorrecao::btEnviarClick()
{
    // Nothing to send when no note was loaded.
    if (!m_nota)
        return;
    const QString texto = m_correcao->toPlainText().trimmed();
    // Writes the trimmed text back so the memo shows exactly what was sent. This fires
    // textChanged, which refreshes the counter.
    m_correcao->setPlainText(texto);
    // Disabled for the whole send so a second click cannot start another letter, then re-enabled
    // whatever the outcome.
    m_enviar->setEnabled(false);
    {
        TCursorTemporario cursor(Qt::WaitCursor);
        m_resultado = EnviaCartaCorrecao(*m_nota, texto, m_sequencia->value());
    }
    m_enviar->setEnabled(true);
    // Invalid text returns focus to the memo for editing, and a registered letter closes the
    // dialog as accepted. Any other outcome, with its message already shown, keeps the screen open
    // for another attempt.
    if (m_resultado.textoInvalido)
        m_correcao->setFocus();
    else if (m_resultado.registrada)
        accept();
}

void TfrmCartaCorrecao::btImprimirClick()
{
    // The returned file name is discarded because ImprimeCCe reports its own failures.
    ImprimeCCe();
}
