/*
 * Builds the voiding dialog and turns its fields into a TPedidoInutilizacao. The request is
 * checked by VerificaPedidoInutilizacao and sent through InutilizaNumeracao. The spin box ranges
 * bound the series and numbers before any check runs. A refused check sends the focus to the field
 * it names. The result of the last send stays in m_resultado, readable through Resultado after
 * exec returns.
 */
#include "operations/uInutilizaNumeracao.h"

#include "app/uCursor.h"
#include "app/uOperador.h"
#include "operations/uMemoLimitado.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmInutilizacao::TfrmInutilizacao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInutilizacao"));
    setWindowTitle(QStringLiteral("Inutilização de numeração de NFe"));
    auto *layout = new QVBoxLayout(this);

    auto *explicacao =
        new QLabel(QStringLiteral("Para inutilizar somente um numero de NFe, preencha a numeração incial e final com o "
                                  "mesmo número. Para que possa ser inutilizado, é preciso que o número nunca tenha "
                                  "tido uma NFe emitida."),
                   this);
    explicacao->setObjectName(QStringLiteral("lbExplicacao"));
    explicacao->setWordWrap(true);
    layout->addWidget(explicacao);

    // The environment is read once, when the dialog is built, and is not refreshed while it stays
    // open.
    m_ambiente =
        new QLabel(QStringLiteral("Ambiente atual: '") + AmbienteAtualInutilizacao() + QLatin1Char('\''), this);
    m_ambiente->setObjectName(QStringLiteral("lbAmbiente"));
    layout->addWidget(m_ambiente);

    auto *campos = new QFormLayout;
    m_serie = new QSpinBox(this);
    m_serie->setObjectName(QStringLiteral("seSerie"));
    // With the series limited to 1..999, a value out of range cannot reach
    // VerificaPedidoInutilizacao from this screen.
    m_serie->setRange(1, kSerieMaxima);
    m_serie->setValue(1);
    m_serieConfigurada = new QPushButton(QStringLiteral("<<"), this);
    m_serieConfigurada->setObjectName(QStringLiteral("btSerieConfigurada"));
    // With autoDefault off for every button, Enter in a field does not press "<<", "Inutilizar" or
    // "Cancelar".
    m_serieConfigurada->setAutoDefault(false);
    m_serieConfigurada->setMaximumWidth(40);
    auto *linhaSerie = new QHBoxLayout;
    linhaSerie->addWidget(m_serie);
    linhaSerie->addWidget(m_serieConfigurada);
    linhaSerie->addStretch();
    campos->addRow(QStringLiteral("Série:"), linhaSerie);
    m_inicial = new QSpinBox(this);
    m_inicial->setObjectName(QStringLiteral("seNumInicial"));
    m_final = new QSpinBox(this);
    m_final->setObjectName(QStringLiteral("seNumFinal"));
    for (QSpinBox *s : {m_inicial, m_final}) {
        // The numbers are limited to 1..999999, so from this screen only the series question, the
        // order of the numbers and the size of the range can refuse a request.
        s->setRange(1, kNumeroMaximo);
        s->setValue(1);
        s->setMinimumWidth(100);
    }
    campos->addRow(QStringLiteral("Numeração inicial:"), m_inicial);
    campos->addRow(QStringLiteral("Numeração final:"), m_final);
    layout->addLayout(campos);

    layout->addWidget(new QLabel(QStringLiteral("Justificativa (minimo 15, máximo 255 caracteres)"), this));
    m_justificativa = new QPlainTextEdit(this);
    m_justificativa->setObjectName(QStringLiteral("mmJustificativa"));
    m_justificativa->setTabChangesFocus(true);
    // Text beyond 255 characters is cut as it is typed or pasted, so the request never carries
    // more.
    LimitaMemo(m_justificativa, 255);
    layout->addWidget(m_justificativa, 1);
    m_contador = new QLabel(this);
    m_contador->setObjectName(QStringLiteral("lbContador"));
    // The counter stays hidden until mmJustificativaChange sees text.
    m_contador->setVisible(false);
    m_contador->setMinimumWidth(90);
    m_contador->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_contador, 0, Qt::AlignRight);

    auto *botoes = new QHBoxLayout;
    m_inutilizar = new QPushButton(QStringLiteral("Inutilizar numeração"), this);
    m_inutilizar->setObjectName(QStringLiteral("btInutilizar"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    for (QPushButton *b : {m_inutilizar, m_cancelar}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    // The stretch at index 0 pushes both buttons to the right edge.
    botoes->insertStretch(0);
    layout->addLayout(botoes);

    connect(m_serieConfigurada, &QPushButton::clicked, this, &TfrmInutilizacao::btSerieConfiguradaClick);
    connect(m_justificativa, &QPlainTextEdit::textChanged, this, &TfrmInutilizacao::mmJustificativaChange);
    connect(m_inutilizar, &QPushButton::clicked, this, &TfrmInutilizacao::btInutilizarClick);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well
    resize(480, 420);
}

// Nothing opens when PodeExibirTela refuses the screen.
void TfrmInutilizacao::Execute()
{
    if (!PodeExibirTela(QStringLiteral("Inutilização de numeração de NFe")))
        return;
    TfrmInutilizacao form;
    form.exec();
}

TPedidoInutilizacao TfrmInutilizacao::Pedido() const
{
    TPedidoInutilizacao p;
    p.serie = m_serie->value();
    p.numeroInicial = m_inicial->value();
    p.numeroFinal = m_final->value();
    p.justificativa = m_justificativa->toPlainText();
    return p;
}

// Copies into the field the series that VerificaPedidoInutilizacao compares against, so its
// warning question does not appear.
void TfrmInutilizacao::btSerieConfiguradaClick()
{
    m_serie->setValue(SerieConfiguradaInutilizacao());
}

void TfrmInutilizacao::mmJustificativaChange()
{
    // Counts characters, including line breaks, after LimitaMemo's cut. At 0 the label hides
    // again.
    const qsizetype n = m_justificativa->toPlainText().size();
    m_contador->setText(QString::number(n));
    m_contador->setVisible(n > 0);
}

void TfrmInutilizacao::btInutilizarClick()
{
    const TPedidoInutilizacao pedido = Pedido();
    // A refused request returns before anything is sent. Nenhum, used for a range that is too
    // large, leaves the focus where it was.
    if (const std::optional<TCampoInutilizacao> foco = VerificaPedidoInutilizacao(pedido)) {
        switch (*foco) {
        case TCampoInutilizacao::Serie:
            m_serie->setFocus();
            break;
        case TCampoInutilizacao::NumeroInicial:
            m_inicial->setFocus();
            break;
        case TCampoInutilizacao::NumeroFinal:
            m_final->setFocus();
            break;
        case TCampoInutilizacao::Nenhum:
            break;
        }
        return;
    }
    // The button is disabled while InutilizaNumeracao runs. The wait cursor lasts only for the
    // inner scope, so it is gone before the button is enabled again.
    m_inutilizar->setEnabled(false);
    {
        TCursorTemporario cursor(Qt::WaitCursor);
        m_resultado = InutilizaNumeracao(pedido);
    }
    m_inutilizar->setEnabled(true);
    // The dialog closes whenever SEFAZ granted the range, even if recording it failed. A refusal
    // keeps the dialog open with the fields as typed.
    if (m_resultado.inutilizada)
        accept();
}
