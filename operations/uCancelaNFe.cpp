/*
 * Builds and runs the cancellation dialog. Execute sets the chosen note and shows a modal
 * instance, showEvent loads the note when the dialog is opened, and the cancel button hands the
 * note and the typed justification to CancelaNotaFiscal. The loaded note and the last result are
 * kept on the instance. The button does nothing until a note has loaded, and the dialog closes
 * itself when loading fails or the note was cancelled.
 */
#include "operations/uCancelaNFe.h"

#include "app/uCursor.h"
#include "app/uOperador.h"
#include "app/uTipos.h"
#include "operations/uMemoLimitado.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TfrmCancelaNota::TfrmCancelaNota(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCancelaNota"));
    setWindowTitle(QStringLiteral("Cancelamento de NF-e emitida"));
    auto *layout = new QVBoxLayout(this);

    auto *painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("pnResumo"));
    painel->setFrameShape(QFrame::StyledPanel);
    auto *resumo = new QVBoxLayout(painel);
    // One label for each summary line, in the order ResumoNotaCancelamento returns them.
    static const char *const nomes[5] = {"lbNumero", "lbEmissao", "lbDestinatario", "lbChave", "lbPedido"};
    for (int i = 0; i < 5; ++i) {
        m_resumo[i] = new QLabel(painel);
        m_resumo[i]->setObjectName(QLatin1String(nomes[i]));
        m_resumo[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        resumo->addWidget(m_resumo[i]);
    }
    layout->addWidget(painel);

    auto *titulo = new QLabel(QStringLiteral("Justificativa (minimo 15, máximo 255 caracteres)"), this);
    layout->addWidget(titulo);
    m_justificativa = new QPlainTextEdit(this);
    m_justificativa->setObjectName(QStringLiteral("mmJustificativa"));
    m_justificativa->setTabChangesFocus(true);
    // The memo is limited with the same maximum the validation uses; the 15-character minimum is
    // checked only when the button is pressed.
    LimitaMemo(m_justificativa, kJustificativaMaxima);
    titulo->setBuddy(m_justificativa);
    layout->addWidget(m_justificativa, 1);
    m_contador = new QLabel(this);
    m_contador->setObjectName(QStringLiteral("lbContador"));
    m_contador->setVisible(false);
    m_contador->setMinimumWidth(90);
    m_contador->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_contador, 0, Qt::AlignRight);
    connect(m_justificativa, &QPlainTextEdit::textChanged, this, &TfrmCancelaNota::mmJustificativaChange);

    auto *botoes = new QHBoxLayout;
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar NF-e"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelarNFe"));
    m_cancelar->setAutoDefault(false);
    m_sair = new QPushButton(QStringLiteral("&Sair"), this);
    m_sair->setObjectName(QStringLiteral("btSair"));
    m_sair->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(m_cancelar);
    botoes->addWidget(m_sair);
    layout->addLayout(botoes);
    connect(m_cancelar, &QPushButton::clicked, this, &TfrmCancelaNota::btCancelarNFeClick);
    connect(m_sair, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well
    resize(560, 380);
}

void TfrmCancelaNota::Execute(int controleNotaEM)
{
    // The chosen note is set before the permission check, so it stays set even when the screen is
    // refused.
    ControleNotaEscolhida = controleNotaEM;
    if (!PodeExibirTela(QStringLiteral("Cancelamento de NF-e emitida")))
        return;
    TfrmCancelaNota form;
    form.exec();
}

bool TfrmCancelaNota::Carrega()
{
    TCursorTemporario cursor(Qt::WaitCursor);
    // Clears the previous result, so a reload never reports an old outcome.
    m_resultado = TResultadoCancelamento();
    try {
        m_nota = CarregaNotaCancelamento(ControleNotaEscolhida);
    } catch (const Excecao &e) {
        m_nota.reset();
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
        return false;
    }
    if (!m_nota) {
        ExibeMensagem(1, QString(), QStringLiteral("A NF-e escolhida não foi encontrada no banco de dados."));
        return false;
    }
    const QStringList linhas = ResumoNotaCancelamento(*m_nota);
    // value(i) gives an empty string for a missing line, so a shorter list leaves the remaining
    // labels blank.
    for (int i = 0; i < 5; ++i)
        m_resumo[i]->setText(linhas.value(i));
    m_justificativa->setFocus();
    return true;
}

void TfrmCancelaNota::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Spontaneous shows come from the window system, for example on restore after minimising, so
    // the note is read only when the dialog is opened. The reject is queued with a zero timer so
    // that the dialog closes after showEvent has returned.
    if (!evento->spontaneous() && !Carrega())
        QTimer::singleShot(0, this, &QDialog::reject);
}

void TfrmCancelaNota::done(int resultado)
{
    // Clears on every close, accepted or rejected, so an instance that is shown again starts with
    // an empty justification.
    m_justificativa->clear();
    QDialog::done(resultado);
}

void TfrmCancelaNota::mmJustificativaChange()
{
    const QString texto = TextoContadorJustificativa(m_justificativa->toPlainText());
    m_contador->setText(texto);
    m_contador->setVisible(!texto.isEmpty());
}

void TfrmCancelaNota::btCancelarNFeClick()
{
    // Without a successfully loaded note the button is ignored.
    if (!m_nota)
        return;
    // CancelaNotaFiscal shows message boxes, which run event loops, so the button stays disabled
    // to keep a second click from starting a second run.
    m_cancelar->setEnabled(false);
    {
        TCursorTemporario cursor(Qt::WaitCursor);
        m_resultado = CancelaNotaFiscal(*m_nota, m_justificativa->toPlainText());
    }
    m_cancelar->setEnabled(true);
    // A refusal, a failure or Desistiu leaves the dialog open, so the operator can try again.
    if (m_resultado.fim == TResultadoCancelamento::JustificativaInvalida)
        m_justificativa->setFocus();
    else if (m_resultado.fim == TResultadoCancelamento::Cancelada)
        accept();
}
