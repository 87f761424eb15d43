/*
 * Builds and runs the "Operações efetuadas" dialog: a period filter, the grid of notes issued in
 * that period, and the current note's correction letters with the selected letter's text. m_notas
 * and m_cartas hold the records behind the two models row for row, so a grid row is also an index
 * into those lists. mostraNotas and notaMudou rebuild the models, and cartaMudou reads the
 * selected letter. Each action button works on notaAtual(), sets the global ControleNotaEscolhida
 * to the note's Controle, then hands over to a GanchosGerenciamento or AcoesMenu hook, and
 * OpcaoDisponivel reports a missing hook.
 */
#include "operations/uGerenciaEventos.h"

#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "app/uInicial.h"
#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uGerenciaEventosDados.h"
#include "operations/uImprimeDanfe.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"
#include "platform/Validacao.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// Read-only, whole-row, single selection, so currentIndex().row() names exactly one record of the
// list behind the grid.
QTableView *novaGrade(QWidget *pai, const QString &nome, QStandardItemModel *modelo)
{
    auto *grade = new QTableView(pai);
    grade->setObjectName(nome);
    grade->setModel(modelo);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    return grade;
}

QPushButton *novoBotao(QWidget *pai, const QString &texto, const QString &nome)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    // With autoDefault off, pressing Enter in the dialog does not click whichever button has
    // focus.
    b->setAutoDefault(false);
    return b;
}

// The log gets the full text from TextoErro; the user sees only the exception's message.
void erroBanco(const Excecao &e)
{
    RegistraLog(TextoErro(e));
    ExibeMensagem(1, QString(),
                  QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
}

} // namespace

TfrmGerenciaEventos::TfrmGerenciaEventos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGerenciaEventos"));
    setWindowTitle(QStringLiteral("NFe - Operações efetuadas"));
    setModal(true);

    auto *periodo = new QGroupBox(QStringLiteral(" Período "), this);
    m_dataInicial = new QDateEdit(periodo);
    m_dataInicial->setObjectName(QStringLiteral("edDataInicial"));
    m_dataFinal = new QDateEdit(periodo);
    m_dataFinal->setObjectName(QStringLiteral("edDataFinal"));
    // Both dates start at the emitter's today; showEvent later moves them to the span of the notes
    // handed to Prepara.
    for (QDateEdit *d : {m_dataInicial, m_dataFinal}) {
        d->setDisplayFormat(formatos::kDataCurta);
        d->setCalendarPopup(true);
        d->setDate(AgoraDoEmitente().date());
    }
    m_aplicar = novoBotao(periodo, QStringLiteral("Aplicar"), QStringLiteral("btAplicar"));
    auto *layPeriodo = new QHBoxLayout(periodo);
    layPeriodo->addWidget(new QLabel(QStringLiteral("Data inicial"), periodo));
    layPeriodo->addWidget(m_dataInicial);
    layPeriodo->addWidget(new QLabel(QStringLiteral("Data final"), periodo));
    layPeriodo->addWidget(m_dataFinal);
    layPeriodo->addWidget(m_aplicar);
    layPeriodo->addStretch();

    m_lbCancelada = new QLabel(QStringLiteral("NFe Cancelada"), this);
    m_lbCancelada->setObjectName(QStringLiteral("lbCancelada"));
    m_lbCancelada->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_lbCancelada->setToolTip(
        QStringLiteral("Esta NFe foi cancelada, clique no botão acima para visualizar este evento"));
    m_imprimirCancelamento = novoBotao(this, QStringLiteral("Imprimir"), QStringLiteral("btImprimirCancelamento"));
    m_imprimirCancelamento->setToolTip(QStringLiteral("Gerar um arquivo PDF com o cancelamento desta NFe"));
    m_sair = novoBotao(this, QStringLiteral("Sair"), QStringLiteral("btSair"));
    auto *cancelamento = new QVBoxLayout;
    cancelamento->addWidget(m_imprimirCancelamento);
    cancelamento->addWidget(m_lbCancelada);
    auto *topo = new QHBoxLayout;
    topo->addWidget(periodo, 1);
    topo->addLayout(cancelamento);
    topo->addWidget(m_sair, 0, Qt::AlignTop);

    auto *notas = new QGroupBox(QStringLiteral(" Notas emitidas no período "), this);
    // The three columns follow the order in which mostraNotas appends its items; the letters model
    // below matches notaMudou in the same way.
    m_modeloNotas = new QStandardItemModel(0, 3, this);
    m_modeloNotas->setHorizontalHeaderLabels(
        {QStringLiteral("Data/Hora da emissão"), QStringLiteral("Nº da NFe"), QStringLiteral("Série")});
    m_gradeNotas = novaGrade(notas, QStringLiteral("dbgNotas"), m_modeloNotas);
    m_danfe = novoBotao(notas, QStringLiteral("DANFe"), QStringLiteral("btDANFe"));
    m_cancelar = novoBotao(notas, QStringLiteral("Cancelar NFe"), QStringLiteral("btCancelarNFe"));
    m_cce = novoBotao(notas, QStringLiteral("Enviar CCe"), QStringLiteral("btEnviarCCe"));
    auto *botoesNotas = new QVBoxLayout;
    botoesNotas->addWidget(m_danfe);
    botoesNotas->addWidget(m_cancelar);
    botoesNotas->addWidget(m_cce);
    botoesNotas->addStretch();
    auto *layNotas = new QHBoxLayout(notas);
    layNotas->addWidget(m_gradeNotas, 1);
    layNotas->addLayout(botoesNotas);

    auto *cartas = new QGroupBox(QStringLiteral(" Cartas de correção  "), this);
    m_modeloCartas = new QStandardItemModel(0, 2, this);
    m_modeloCartas->setHorizontalHeaderLabels({QStringLiteral("Data/Hora"), QStringLiteral("SEQ")});
    m_gradeCartas = novaGrade(cartas, QStringLiteral("dbgCCe"), m_modeloCartas);
    m_correcao = new QPlainTextEdit(cartas);
    m_correcao->setObjectName(QStringLiteral("mmCorrecao"));
    m_correcao->setReadOnly(true);
    m_imprimirCCe = novoBotao(cartas, QStringLiteral("Imprimir"), QStringLiteral("btImprimirCCe"));
    m_pdfCCe = novoBotao(cartas, QStringLiteral("Gerar PDF"), QStringLiteral("btPDFCCe"));
    auto *memo = new QVBoxLayout;
    memo->addWidget(new QLabel(QStringLiteral("Descrição da correção"), cartas));
    memo->addWidget(m_correcao, 1);
    auto *botoesCartas = new QVBoxLayout;
    botoesCartas->addWidget(m_imprimirCCe);
    botoesCartas->addWidget(m_pdfCCe);
    botoesCartas->addStretch();
    auto *layCartas = new QHBoxLayout(cartas);
    layCartas->addWidget(m_gradeCartas, 1);
    layCartas->addLayout(memo, 2);
    layCartas->addLayout(botoesCartas);

    auto *status = new QStatusBar(this);
    m_painel0 = new QLabel(status);
    m_painel0->setObjectName(QStringLiteral("Painel0"));
    m_painel1 = new QLabel(status);
    m_painel1->setObjectName(QStringLiteral("Painel1"));
    status->addWidget(m_painel0, 1);
    status->addWidget(m_painel1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(notas, 3);
    layout->addWidget(cartas, 2);
    layout->addWidget(status);
    resize(780, 560);

    // Stay hidden until notaMudou finds a cancelled note.
    m_lbCancelada->hide();
    m_imprimirCancelamento->hide();

    connect(m_aplicar, &QPushButton::clicked, this, &TfrmGerenciaEventos::btAplicarClick);
    connect(m_danfe, &QPushButton::clicked, this, &TfrmGerenciaEventos::btDANFeClick);
    connect(m_cancelar, &QPushButton::clicked, this, &TfrmGerenciaEventos::btCancelarNFeClick);
    connect(m_cce, &QPushButton::clicked, this, &TfrmGerenciaEventos::btEnviarCCeClick);
    connect(m_imprimirCCe, &QPushButton::clicked, this, &TfrmGerenciaEventos::btImprimirCCeClick);
    connect(m_pdfCCe, &QPushButton::clicked, this, &TfrmGerenciaEventos::btPDFCCeClick);
    connect(m_imprimirCancelamento, &QPushButton::clicked, this, &TfrmGerenciaEventos::btImprimirCancelamentoClick);
    // Sair rejects, and reject goes through the overridden done(), which clears the dialog's
    // state.
    connect(m_sair, &QPushButton::clicked, this, &QDialog::reject);
    // Comes from the selection model, so keyboard moves refresh the letters just like clicks do.
    // The row arguments are dropped because notaMudou reads the current index itself.
    connect(m_gradeNotas->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { notaMudou(); });
    connect(m_gradeCartas->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { cartaMudou(); });
}

TfrmGerenciaEventos::~TfrmGerenciaEventos() = default;

// Replaces the notes shown; until this is called the grids stay empty.
void TfrmGerenciaEventos::Prepara(const QList<QSqlRecord> &notas)
{
    m_notas = notas;
    mostraNotas();
}

void TfrmGerenciaEventos::mostraNotas()
{
    // Rebuilt from scratch, so model row i always matches m_notas[i].
    m_modeloNotas->removeRows(0, m_modeloNotas->rowCount());
    for (const QSqlRecord &n : m_notas) {
        const QDateTime emissao = CampoDataHora(n.value(QStringLiteral("DataHoraEmissao")));
        QList<QStandardItem *> linha;
        linha << new QStandardItem(DateTimeToStr(emissao))
              << new QStandardItem(CampoTexto(n.value(QStringLiteral("NumNota"))))
              << new QStandardItem(CampoTexto(n.value(QStringLiteral("Serie"))));
        m_modeloNotas->appendRow(linha);
    }
    m_gradeNotas->resizeColumnsToContents();
    m_painel0->setText(QStringLiteral("Quantidade de notas emitidas no período: ") + QString::number(m_notas.size()));
    // Selecting row 0 fires notaMudou through the signal when rows exist. The explicit call also
    // covers an empty list, where no signal fires, so the buttons, the cancelled mark and the
    // letters are still reset.
    SelecionaNota(0);
    notaMudou();
}

void TfrmGerenciaEventos::SelecionaNota(int linha)
{
    // Out-of-range rows are ignored, so row 0 of an empty list does nothing.
    if (linha >= 0 && linha < m_modeloNotas->rowCount())
        m_gradeNotas->setCurrentIndex(m_modeloNotas->index(linha, 0));
}

QSqlRecord TfrmGerenciaEventos::notaAtual() const
{
    const int linha = m_gradeNotas->currentIndex().row();
    // With no current row this returns an empty QSqlRecord, which every handler treats as "no
    // note".
    return linha >= 0 && linha < m_notas.size() ? m_notas[linha] : QSqlRecord();
}

QString TfrmGerenciaEventos::numeroAtual() const
{
    return CampoTexto(notaAtual().value(QStringLiteral("NumNota")));
}

void TfrmGerenciaEventos::notaMudou()
{
    const QSqlRecord nota = notaAtual();
    const TSituacaoNota s = SituacaoNota(nota);
    m_lbCancelada->setVisible(s.cancelada);
    m_imprimirCancelamento->setVisible(s.cancelada);
    m_painel1->setText(s.painel);
    const bool temNota = !nota.isEmpty();
    m_danfe->setEnabled(temNota);
    // A cancelled note can still have its DANFE printed or sent, but it can neither be cancelled
    // nor corrected.
    m_cancelar->setEnabled(temNota && !s.cancelada);
    m_cce->setEnabled(temNota && !s.cancelada);

    // Cleared before the query, so a database error leaves an empty letters grid instead of the
    // previous note's letters.
    m_cartas.clear();
    if (temNota) {
        try {
            m_cartas = CartasCorrecaoNota(CampoInteiro(nota.value(QStringLiteral("Controle"))));
        } catch (const Excecao &e) {
            erroBanco(e);
        }
    }
    m_modeloCartas->removeRows(0, m_modeloCartas->rowCount());
    for (const QSqlRecord &c : m_cartas) {
        QList<QStandardItem *> linha;
        linha << new QStandardItem(DateTimeToStr(CampoDataHora(c.value(QStringLiteral("DHCCe")))))
              << new QStandardItem(CampoTexto(c.value(QStringLiteral("NumSeqEvento"))));
        m_modeloCartas->appendRow(linha);
    }
    // The first letter is selected so that its text shows. cartaMudou is called anyway so that an
    // empty list clears the text box and disables printing.
    if (!m_cartas.isEmpty())
        m_gradeCartas->setCurrentIndex(m_modeloCartas->index(0, 0));
    cartaMudou();
}

void TfrmGerenciaEventos::cartaMudou()
{
    const int linha = m_gradeCartas->currentIndex().row();
    m_correcao->setPlainText(linha >= 0 && linha < m_cartas.size()
                                 ? CampoTexto(m_cartas[linha].value(QStringLiteral("Correcao")))
                                 : QString());
    // Printing depends on the note having letters, not on which one is selected; imprimeCarta
    // passes only the note.
    m_imprimirCCe->setEnabled(!m_cartas.isEmpty());
    m_pdfCCe->setEnabled(!m_cartas.isEmpty());
}

void TfrmGerenciaEventos::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Show events sent by the window system, such as a restore from minimized, are ignored, so the
    // period and selection are reset only when the program shows the dialog.
    if (evento->spontaneous())
        return;
    if (!m_notas.isEmpty()) {
        // The first record's date becomes the final date and the last record's the initial date,
        // which fits a list ordered newest first. Notes from the 10th down to the 2nd give the
        // period 2nd to 10th.
        m_dataFinal->setDate(CampoDataHora(m_notas.first().value(QStringLiteral("DataHoraEmissao"))).date());
        m_dataInicial->setDate(CampoDataHora(m_notas.last().value(QStringLiteral("DataHoraEmissao"))).date());
    }
    SelecionaNota(0);
    m_gradeNotas->setFocus();
}

// Runs for accept and reject alike. It frees the records and resets ControleNotaEscolhida to -1,
// the same value the handlers set before asking anything.
void TfrmGerenciaEventos::done(int resultado)
{
    m_notas.clear();
    m_cartas.clear();
    m_modeloNotas->removeRows(0, m_modeloNotas->rowCount());
    m_modeloCartas->removeRows(0, m_modeloCartas->rowCount());
    ControleNotaEscolhida = -1;
    QDialog::done(resultado);
}

bool TfrmGerenciaEventos::pergunta(const QString &texto, bool naoPadrao)
{
    // With naoPadrao set, "No" is the default button, so Enter does not confirm.
    return CaixaMensagem(texto, QStringLiteral("Atenção!"),
                         MB_YESNO | MB_ICONQUESTION | (naoPadrao ? MB_DEFBUTTON2 : 0), false) == IDYES;
}

void TfrmGerenciaEventos::btAplicarClick()
{
    const QDate inicial = m_dataInicial->date();
    const QDate final = m_dataFinal->date();
    // An empty text means the period is accepted; otherwise the text is shown and no query runs.
    const QString erro = ErroPeriodo(inicial, final);
    if (!erro.isEmpty()) {
        ExibeMensagem(0, QString(), erro);
        return;
    }
    // Disabled while the query runs, so a second click cannot start another. The busy cursor ends
    // with the inner block, before focus and the button come back.
    m_aplicar->setEnabled(false);
    {
        TCursorTemporario cursor(Qt::BusyCursor);
        try {
            m_notas = NotasEmitidasPeriodo(inicial, final);
        } catch (const Excecao &e) {
            // A failed query empties the grid instead of keeping the previous period's notes.
            m_notas.clear();
            erroBanco(e);
        }
        mostraNotas();
    }
    m_gradeNotas->setFocus();
    m_aplicar->setEnabled(true);
}

void TfrmGerenciaEventos::btDANFeClick()
{
    const QSqlRecord nota = notaAtual();
    if (nota.isEmpty())
        return;
    const QString numero = numeroAtual();
    const auto &escolhe = GanchosGerenciamento().EscolheOpcao;
    // Starts at 0, so printing is what happens when there is no choice dialog.
    int opcao = 0;
    if (escolhe) {
        opcao =
            escolhe(QStringLiteral("NF-e ") + numero, QStringLiteral(" O que deseja fazer ? "),
                    {QStringLiteral("&Imprimir Danfe"), QStringLiteral("&Enviar o Danfe e arquivo XML por e-mail")});
    } else {
        // Without the choice dialog the button prints, the one choice that needs nothing else.
        RegistraLog(QStringLiteral("Diálogo de escolha indisponível: DANFe vai direto à impressão."));
    }
    // Index 1 sends, index 0 prints after a confirmation; -1 ("&Voltar") does neither.
    if (opcao == 1) {
        EnviarDanfe();
    } else if (opcao == 0 && pergunta(QStringLiteral("Deseja imprimir o DANFe da Nota Fiscal Eletrônica nº ") + numero +
                                      QStringLiteral(" ?"))) {
        const int controle = CampoInteiro(nota.value(QStringLiteral("Controle")));
        // Set before the print screen opens, which receives the same Controle.
        ControleNotaEscolhida = controle;
        MostraImprimeDanfe(controle);
    }
}

void TfrmGerenciaEventos::EnviarDanfe()
{
    const QSqlRecord nota = notaAtual();
    const QString numero = numeroAtual();
    QString email;
    try {
        // The address offered is the one found for the note's LkEst3a; a query error stops before
        // the prompt.
        email = EmailClientePedido(CampoInteiro(nota.value(QStringLiteral("LkEst3a"))));
    } catch (const Excecao &e) {
        erroBanco(e);
        return;
    }
    // The user may edit the address; Cancel ends without a message.
    if (!InputQuery(QStringLiteral("NF-e ") + numero, QStringLiteral("Enviar Danfe e arquivo XML para o e-mail:"),
                    email))
        return;
    email = email.trimmed();
    if (!ValidaEmail(email)) {
        ExibeMensagem(1, QString(), QStringLiteral("Endereço de e-mail inválido!"));
        return;
    }
    // The hook is checked only after a valid address was given, so the user types first and learns
    // afterwards that sending is unavailable.
    const auto &envia = GanchosGerenciamento().EnviaEmailCliente;
    if (!OpcaoDisponivel(bool(envia), QStringLiteral("envio do DANFe por e-mail")))
        return;
    bool enviado = false;
    {
        TCursorTemporario cursor(Qt::WaitCursor);
        m_painel0->setText(QStringLiteral("Aguarde, enviando e-mail..."));
        // Controls are switched around the synchronous send. notaMudou afterwards re-applies the
        // button states that depend on the note, such as the ones disabled for a cancelled note.
        HabilitaControles(2, this);
        enviado = envia(CampoTexto(nota.value(QStringLiteral("NFeXML"))), email,
                        CampoDataHora(nota.value(QStringLiteral("DataHoraEmissao"))));
        HabilitaControles(1, this);
        notaMudou();
    }
    if (enviado) {
        m_painel0->setText(QStringLiteral("Email enviado!"));
        ExibeMensagem(2, QString(), QStringLiteral("O e-mail foi enviado com sucesso para ") + email);
    } else {
        m_painel0->setText(QStringLiteral("Erro no envio do e-mail"));
        ExibeMensagem(1, QString(), QStringLiteral("Erro ao enviar e-mail para ") + email);
    }
    // The status text lasts only while the result box is open.
    m_painel0->clear();
}

void TfrmGerenciaEventos::btCancelarNFeClick()
{
    const QSqlRecord nota = notaAtual();
    if (nota.isEmpty())
        return;
    // Reset first, so a refused confirmation, an already cancelled note or a note past the
    // deadline leaves no note chosen.
    ControleNotaEscolhida = -1;
    if (!pergunta(QStringLiteral("Confirma o cancelamento da Nota Fiscal Eletrônica nº ") + numeroAtual() +
                  QStringLiteral("?")))
        return;
    if (SituacaoNota(nota).cancelada) {
        ExibeMensagem(2, QString(), QStringLiteral("Esta NFe já foi cancelada!"));
        return;
    }
    // Compares the issue time with the emitter's current time; a note past the limit stops here,
    // before any hook.
    if (!DentroPrazoCancelamento(CampoDataHora(nota.value(QStringLiteral("DataHoraEmissao"))), AgoraDoEmitente())) {
        ExibeMensagem(2, QStringLiteral("NFe não pode ser cancelada"),
                      QStringLiteral("Esta NFe foi emitida a mais de 24 horas. Segundo a legislação em vigência, uma "
                                     "NFe somente poderá ser cancelada dentro de 24 horas após sua emissão."));
        return;
    }
    const int controle = CampoInteiro(nota.value(QStringLiteral("Controle")));
    // Set before the hook check, so it stays set even when the cancellation action is missing.
    ControleNotaEscolhida = controle;
    if (OpcaoDisponivel(bool(AcoesMenu().CancelaNFe), QStringLiteral("cancelamento de NF-e")))
        AcoesMenu().CancelaNFe(controle);
}

void TfrmGerenciaEventos::btEnviarCCeClick()
{
    const QSqlRecord nota = notaAtual();
    if (nota.isEmpty())
        return;
    ControleNotaEscolhida = -1;
    if (!pergunta(QStringLiteral("Deseja enviar uma Carta de Correção Eletrônica para a Nota Fiscal Eletrônica nº ") +
                  numeroAtual() + QStringLiteral(" ?")))
        return;
    const int controle = CampoInteiro(nota.value(QStringLiteral("Controle")));
    ControleNotaEscolhida = controle;
    if (OpcaoDisponivel(bool(AcoesMenu().CartaCorrecao), QStringLiteral("carta de correção")))
        AcoesMenu().CartaCorrecao(controle);
}

// Shared by both letter buttons. pdf chooses the question's wording and is passed to the hook
// along with the note's Controle, not a letter's.
void TfrmGerenciaEventos::imprimeCarta(bool pdf)
{
    const QSqlRecord nota = notaAtual();
    // Needs a note and at least one correction letter; otherwise it returns silently.
    if (nota.isEmpty() || m_cartas.isEmpty())
        return;
    ControleNotaEscolhida = -1;
    const QString texto =
        pdf ? QStringLiteral("Deseja imprimir em PDF a Carta de Correção Eletrônica para a Nota Fiscal Eletrônica nº ")
            : QStringLiteral("Deseja imprimir a Carta de Correção Eletrônica para Nota Fiscal Eletrônica nº ");
    if (!pergunta(texto + numeroAtual() + QStringLiteral(" ?")))
        return;
    const int controle = CampoInteiro(nota.value(QStringLiteral("Controle")));
    ControleNotaEscolhida = controle;
    const auto &imprime = GanchosGerenciamento().ImprimeCCe;
    if (OpcaoDisponivel(bool(imprime), QStringLiteral("impressão da carta de correção")))
        imprime(controle, pdf);
}

void TfrmGerenciaEventos::btImprimirCCeClick()
{
    imprimeCarta(false);
}

void TfrmGerenciaEventos::btPDFCCeClick()
{
    imprimeCarta(true);
}

void TfrmGerenciaEventos::btImprimirCancelamentoClick()
{
    const QSqlRecord nota = notaAtual();
    // Only a cancelled note goes on, and the button is hidden for the others. The hook gets the
    // cancellation event's XML from XMLCAN and the note's XML from NFeXML.
    if (!SituacaoNota(nota).cancelada)
        return;
    // MB_DEFBUTTON2 makes "No" the default, so Enter does not create the PDF.
    if (CaixaMensagem(QStringLiteral("Deseja gerar o arquivo PDF para a impressão deste cancelamento?"), QString(),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false) != IDYES)
        return;
    const auto &imprime = GanchosGerenciamento().ImprimeEventoPDF;
    if (OpcaoDisponivel(bool(imprime), QStringLiteral("impressão do cancelamento")))
        imprime(CampoTexto(nota.value(QStringLiteral("XMLCAN"))), CampoTexto(nota.value(QStringLiteral("NFeXML"))));
}
