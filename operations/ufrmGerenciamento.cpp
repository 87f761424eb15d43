/*
 * Builds the management dialog as a column of left-aligned buttons with a hidden label and
 * progress bar, and wires each button to a handler. Handlers reach the work directly or through
 * the function slots of GanchosGerenciamento, passing whether a slot is filled to OpcaoDisponivel
 * before calling it. Longer tasks are wrapped in HabilitaControles(2, this) and
 * HabilitaControles(1, this). The batch e-mail borrows the label and bar through TTelaLoteEmail
 * callbacks, and AbreGerenciamento can have it start once the dialog is first shown.
 */
#include "operations/ufrmGerenciamento.h"

#include "operations/uEnvioLoteEmail.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "app/uOperador.h"
#include "app/uTipos.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uGerenciaEventos.h"
#include "operations/uGerenciaEventosDados.h"
#include "operations/uGerenciamentoDados.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

void mostraOperacoes(const QList<QSqlRecord> &notas)
{
    // A filled TelaOperacoesEfetuadas hook replaces the window entirely; otherwise the notes
    // browser opens modally when PodeExibirTela allows it.
    const auto &tela = GanchosGerenciamento().TelaOperacoesEfetuadas;
    if (tela) {
        tela(notas);
        return;
    }
    if (!PodeExibirTela(QStringLiteral("NFe - Operações efetuadas")))
        return;
    TfrmGerenciaEventos form(QApplication::activeWindow());
    form.Prepara(notas);
    form.exec();
}

} // namespace

TfrmGerenciamento::TfrmGerenciamento(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGerenciamento"));
    setWindowTitle(QStringLiteral("Gerenciamento"));
    setModal(true);
    const auto botao = [this](const QString &texto, const char *nome, const QString &dica) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nome));
        b->setMinimumHeight(32);
        // With autoDefault off, a focused button does not become the dialog's default for Enter.
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
        if (!dica.isEmpty()) {
            b->setToolTip(dica);
            b->setToolTipDuration(30000);
        }
        return b;
    };
    m_inutilizar = botao(QStringLiteral("&Inutilizar numeração"), "btInutilizar", QString());
    m_operacoes = botao(QStringLiteral("&Operações efetuadas"), "btOperacoes", QString());
    m_enviarXML = botao(QStringLiteral("&Enviar arquivos XML"), "btEnviarXML",
                        QStringLiteral("Enviar arquivos XML das notas emitidas por e-mail para os clientes"));
    m_status = botao(QStringLiteral("&Status do serviço"), "btStatus",
                     QStringLiteral("Consultar o status do serviço de emissão de NF-e neste momento"));
    m_consultar =
        botao(QStringLiteral("&Consultar NF-e"), "btConsultar", QStringLiteral("Consulta NF-e pela chave de acesso"));
    m_voltar = botao(QStringLiteral("&Voltar"), "btVoltar", QString());
    m_rotulo = new QLabel(QStringLiteral("Aguarde..."), this);
    m_rotulo->setObjectName(QStringLiteral("lbProgresso"));
    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("pbProgresso"));
    // Hidden until a batch e-mail shows them through MostraProgresso.
    m_rotulo->hide();
    m_barra->hide();

    auto *layout = new QVBoxLayout(this);
    for (QPushButton *b : {m_inutilizar, m_operacoes, m_enviarXML, m_status, m_consultar})
        layout->addWidget(b);
    layout->addSpacing(8);
    layout->addWidget(m_voltar);
    layout->addWidget(m_rotulo);
    layout->addWidget(m_barra);
    resize(340, 330);

    connect(m_inutilizar, &QPushButton::clicked, this, &TfrmGerenciamento::btInutilizarClick);
    connect(m_operacoes, &QPushButton::clicked, this, &TfrmGerenciamento::btOperacoesClick);
    connect(m_enviarXML, &QPushButton::clicked, this, &TfrmGerenciamento::btEnviarXMLClick);
    connect(m_status, &QPushButton::clicked, this, &TfrmGerenciamento::btStatusClick);
    connect(m_consultar, &QPushButton::clicked, this, &TfrmGerenciamento::btConsultarClick);
    connect(m_voltar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmGerenciamento::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Only the show caused by exec starts the pending e-mail, and only once, since the flag is
    // cleared first. singleShot(0) defers the start until the event loop runs again, after the
    // show has finished.
    if (!evento->spontaneous() && m_pedidoEnvioXML) {
        m_pedidoEnvioXML = false;
        QTimer::singleShot(0, this, &TfrmGerenciamento::btEnviarXMLClick);
    }
}

void TfrmGerenciamento::btInutilizarClick()
{
    if (!ExigeConfiguracao(operacao::InutilizarNumeracao))
        return;
    // The session's order and note keys and the chosen note are all set to -1 before voiding, so
    // no earlier note stays selected.
    Sessao.ControleEst3a = -1;
    Sessao.ControleNotaEM = -1;
    ControleNotaEscolhida = -1;
    // Voiding goes ahead only when VerificaServico returns true.
    if (!VerificaServico())
        return;
    const auto &inutiliza = GanchosGerenciamento().InutilizaNumeracao;
    if (OpcaoDisponivel(bool(inutiliza), QStringLiteral("inutilização de numeração")))
        inutiliza();
}

void TfrmGerenciamento::btOperacoesClick()
{
    HabilitaControles(2, this);
    QList<QSqlRecord> notas;
    // lidas tells a failed read apart from an empty one: only a successful read with no notes
    // gives the "none issued" message, and a failure shows only its error.
    bool lidas = false;
    {
        TCursorTemporario cursor(Qt::WaitCursor);
        try {
            notas = NotasEmitidasPeriodo();
            lidas = true;
        } catch (const Excecao &e) {
            RegistraLog(TextoErro(e));
            ExibeMensagem(1, QString(),
                          QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
        }
    }
    if (lidas && notas.isEmpty())
        ExibeMensagem(2, QString(), QStringLiteral("Não foi emitida nenhuma NF-e."));
    else if (lidas)
        mostraOperacoes(notas);
    // Reached on every path, so the controls are always enabled again.
    HabilitaControles(1, this);
}

void TfrmGerenciamento::btStatusClick()
{
    m_status->setEnabled(false);
    bool emOperacao = false;
    {
        TCursorTemporario cursor(Qt::WaitCursor);
        emOperacao = VerificaServico();
    }
    // Only a positive result gets a message here.
    if (emOperacao)
        ExibeMensagem(2, QString(), QStringLiteral("Serviço em operação."));
    m_status->setEnabled(true);
}

void TfrmGerenciamento::btEnviarXMLClick()
{
    HabilitaControles(2, this);
    TTelaLoteEmail tela;
    // The callbacks capture this and run only while EnviaArquivosXMLClientes is working, within
    // the dialog's lifetime.
    tela.MostraProgresso = [this](int maximo, const QString &rotulo) {
        m_barra->setRange(0, maximo);
        m_barra->setValue(0);
        m_rotulo->setText(rotulo);
        m_barra->show();
        m_rotulo->show();
    };
    tela.AvancaProgresso = [this](int posicao) { m_barra->setValue(posicao); };
    tela.DefineRotulo = [this](const QString &rotulo) { m_rotulo->setText(rotulo); };
    const auto &envia = GanchosGerenciamento().EnviaEmailCliente;
    // Without the e-mail hook the controls are restored and nothing is sent.
    if (!OpcaoDisponivel(bool(envia), QStringLiteral("envio de e-mail aos clientes"))) {
        HabilitaControles(1, this);
        return;
    }
    tela.Envia = envia;
    EnviaArquivosXMLClientes(tela);
    m_barra->hide();
    m_rotulo->hide();
    HabilitaControles(1, this);
}

void TfrmGerenciamento::btConsultarClick()
{
    QString resposta;
    // Cancelling or leaving the text blank stops here; any other text is passed on as typed.
    if (!InputQuery(QStringLiteral("Consultar NF-e"),
                    QStringLiteral("Informe a chave da NF-e para consulta, com 44 dígitos:"), resposta) ||
        resposta.trimmed().isEmpty())
        return;
    m_consultar->setEnabled(false);
    ConsultaNFeGerenciamento(resposta);
    m_consultar->setEnabled(true);
}

void AbreGerenciamento(bool enviarXML)
{
    if (!PodeExibirTela(QStringLiteral("Gerenciamento")))
        return;
    TfrmGerenciamento form(QApplication::activeWindow());
    // Set before exec so that showEvent finds the flag on the first show.
    if (enviarXML)
        form.PedeEnvioXML();
    form.exec();
}
