/*
 * Builds and runs the main menu window. Each button handler checks some of these before it calls
 * its TAcoesMenu callback: the user's level, whether the callback is installed, the configuration
 * and the remote service. The note key it passes comes from the note search. Module globals hold
 * the actions, the last constructed menu (read by FormInicial and DefinePainelStatus) and the menu
 * owned by the run. Showing the window queues PrimeiraAtivacao, which checks the clock, logs in
 * and enables the buttons. Closing it emits Fechado, which ends the event loop of
 * ExecutaMenuPrincipal.
 */
#include "app/uInicial.h"

#include "app/uConfiguracoes.h"
#include "app/uConfiguracoesSistema.h"
#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "app/uLogin.h"
#include "app/uOperador.h"
#include "app/uTipos.h"
#include "hostdb/TabelasNFe.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/Rede.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace
{

// Filled by DefineAcoesMenu. An empty member either falls back to a default or, through
// disponivel, gives a notice.
TAcoesMenu g_acoes;
// Every TfrmInicial constructor sets this, and its destructor clears it only while it still points
// at that window.
TfrmInicial *g_form = nullptr;
std::unique_ptr<TfrmInicial> g_formDaExecucao;

const QString kSemAcesso = QStringLiteral("Você não pode acessar esta opção do sistema.");

// A button whose screen is not part of this build says so instead of doing nothing.
bool disponivel(bool instalada, const QString &nome)
{
    if (instalada)
        return true;
    RegistraLog(QStringLiteral("Opção do menu principal indisponível nesta versão: ") + nome);
    ExibeMensagem(2, QString(), QStringLiteral("Esta opção não está disponível nesta versão do programa."));
    return false;
}

// Also -1 when no search is installed; every caller needs a key greater than 0 to go on.
int pesquisaNota()
{
    if (!disponivel(bool(g_acoes.PesquisaNota), QStringLiteral("pesquisa de notas")))
        return -1;
    return g_acoes.PesquisaNota();
}

// A missing service check counts as a service that did not answer; for button 4 that leads to the
// reprint question.
bool verificaServico()
{
    if (!disponivel(bool(g_acoes.VerificaServico), QStringLiteral("consulta do status do serviço")))
        return false;
    return g_acoes.VerificaServico();
}

// The domain the support report may be sent to (the maker's).
QString dominioSuporte()
{
    return ValorConfiguracao(QStringLiteral("Suporte"), QStringLiteral("Dominio"), QStringLiteral("quintara.com.br"));
}

} // namespace

void DefineAcoesMenu(TAcoesMenu acoes)
{
    g_acoes = std::move(acoes);
}
const TAcoesMenu &AcoesMenu()
{
    return g_acoes;
}
bool RelogioErrado(const QDateTime &local, const QDateTime &internet)
{
    if (!internet.isValid() || !local.isValid())
        return false;
    // secsTo runs from the internet time to the local one, and integer division truncates. 15 min
    // 59 s gives 959 / 60 = 15, which is not wrong; 16 min gives 16 > 15, which is wrong. llabs
    // treats a clock that is behind the same way.
    const qint64 minutos = internet.secsTo(local) / 60; // whole minutes, towards zero
    return std::llabs(minutos) > kToleranciaRelogioMinutos;
}

bool NivelPermiteBotao(int botao, int nivel)
{
    // Buttons 1 and 2 need no level; any other number, even out of range, needs the user's level
    // to reach kNivelMinimoRestrito.
    return botao <= 2 || nivel >= kNivelMinimoRestrito;
}

QString TextoPainelUsuario()
{
    return QStringLiteral("Usuário: ") + UsuarioLogado.Nome + QStringLiteral(" (Nível ") +
           QString::number(UsuarioLogado.Nivel) + QLatin1Char(')');
}

QString AvisoCartaCorrecao()
{
    return QStringLiteral(
        "\r\rA carta de correção eletrônica é um evento da Nota Fiscal Eletrônica que visa a correção de dados de "
        "notas "
        "já emitidas.\r\rSegundo a legislação atual, a carta de correção eletrônica NÃO será considerada para "
        "alteração nos seguintes itens:\r\r - Dados que determinam o valor do imposto tais como: base de cálculo, "
        "alíquota, diferença de preço, quantidade, valor da operação ou da prestação;\r\n - A correção de dados "
        "cadastrais que implique mudança do remetente ou do destinatário;\r\n - A data de emissão ou de saída;\r\r"
        "Lembre-se: Uma carta de correção SUBSTITUI todas as anteriores para a mesma NFe, portanto sempre informe "
        "TODAS as correções necessárias para a NFe que está sendo corrigida, pois somente a ultima carta enviada "
        "será considerada.");
}

// Parallel arrays indexed 0 to 6 give each button its object name, caption and slot, so Botao(n)
// is index n - 1. Every button, Sair included, starts disabled until HabilitaControles(1) in
// PrimeiraAtivacao enables all the window's controls.
TfrmInicial::TfrmInicial(QWidget *parent) : QMainWindow(parent)
{
    g_form = this;
    setObjectName(QStringLiteral("frmInicial"));
    setWindowTitle(QStringLiteral("Nota Fiscal Eletrônica (NF-e)"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *titulo = new QLabel(QStringLiteral("Menu principal"), central);
    titulo->setObjectName(QStringLiteral("lbTitulo"));
    QFont fonte = titulo->font();
    fonte.setPointSize(fonte.pointSize() + 6);
    fonte.setBold(true);
    titulo->setFont(fonte);
    titulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titulo);

    static const char *const nomes[7] = {"btEmitirNFe",     "btImprimirDANFe", "btCancelarNFe", "btEnviarCCe",
                                         "btGerenciamento", "btConfiguracoes", "btArquivosXML"};
    const QString textos[7] = {QStringLiteral("&1 - Emitir NF-e"),   QStringLiteral("&2 - Imprimir DANFe"),
                               QStringLiteral("&3 - Cancelar NF-e"), QStringLiteral("&4 - Enviar correção"),
                               QStringLiteral("&5 - Gerenciamento"), QStringLiteral("&6 - Configurações"),
                               QStringLiteral("&7 - Arquivos XML")};
    void (TfrmInicial::*const acoes[7])() = {&TfrmInicial::btEmitirNFeClick,     &TfrmInicial::btImprimirDANFeClick,
                                             &TfrmInicial::btCancelarNFeClick,   &TfrmInicial::btEnviarCCeClick,
                                             &TfrmInicial::btGerenciamentoClick, &TfrmInicial::btConfiguracoesClick,
                                             &TfrmInicial::btArquivosXMLClick};
    for (int i = 0; i < 7; ++i) {
        m_botoes[i] = new QPushButton(textos[i], central);
        m_botoes[i]->setObjectName(QLatin1String(nomes[i]));
        m_botoes[i]->setMinimumHeight(34);
        m_botoes[i]->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
        m_botoes[i]->setEnabled(false);
        m_botoes[i]->setToolTipDuration(30000);
        connect(m_botoes[i], &QPushButton::clicked, this, acoes[i]);
        layout->addWidget(m_botoes[i]);
    }
    m_botoes[6]->setToolTip(QStringLiteral("Enviar os arquivos XML de notas emitidas ou abrir pasta que contém os "
                                           "arquivos XML para enviar ao contador"));
    m_sair = new QPushButton(QStringLiteral("&Sair"), central);
    m_sair->setObjectName(QStringLiteral("btSair"));
    m_sair->setMinimumHeight(34);
    m_sair->setEnabled(false);
    connect(m_sair, &QPushButton::clicked, this, &TfrmInicial::btSairClick);
    layout->addSpacing(8);
    layout->addWidget(m_sair);
    setCentralWidget(central);

    m_painel1 = new QLabel(this);
    m_painel1->setObjectName(QStringLiteral("PainelStatus1"));
    m_painel1->setFixedWidth(250);
    m_painel2 = new QLabel(this);
    m_painel2->setObjectName(QStringLiteral("PainelStatus2"));
    m_painel2->setMinimumWidth(50);
    statusBar()->addWidget(m_painel1);
    statusBar()->addWidget(m_painel2, 1);

    // "&Sair" is the cancel button: Esc closes the menu.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &TfrmInicial::btSairClick);
    // Like Esc, this shortcut calls its slot directly, so it works before login while the buttons
    // are still disabled.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TfrmInicial::SuporteTecnico);
    resize(430, 460);
}

TfrmInicial::~TfrmInicial()
{
    if (g_form == this)
        g_form = nullptr;
}

void TfrmInicial::showEvent(QShowEvent *evento)
{
    // AtualizaBotoes runs on every show. The zero timer runs the first activation from the event
    // loop after the window is visible. m_ativado is set only inside PrimeiraAtivacao, so extra
    // shows before it runs queue extra calls, and its guard returns at once from all but the
    // first.
    QMainWindow::showEvent(evento);
    AtualizaBotoes();
    if (!m_ativado)
        QTimer::singleShot(0, this, &TfrmInicial::PrimeiraAtivacao);
}

void TfrmInicial::closeEvent(QCloseEvent *evento)
{
    // Fechado is emitted only for an accepted close; ExecutaMenuPrincipal's loop quits on it.
    QMainWindow::closeEvent(evento);
    if (evento->isAccepted())
        Q_EMIT Fechado();
}

void TfrmInicial::AtualizaBotoes()
{
    const bool logado = UsuarioLogado.Logado;
    for (int i = 0; i < 6; ++i)
        m_botoes[i]->setEnabled(logado);
    // Button 7 follows button 1, so it can be on only with a logged-in user and
    // Sessao.ConfigsValidas.
    m_botoes[6]->setEnabled(m_botoes[0]->isEnabled() && Sessao.ConfigsValidas);
}

void TfrmInicial::PrimeiraAtivacao()
{
    if (m_ativado)
        return;
    m_ativado = true;

    // If either source returns an invalid time, RelogioErrado gives false, so without internet the
    // check passes.
    const QDateTime internet = g_acoes.HoraInternet ? g_acoes.HoraInternet() : DataHoraInternet();
    const QDateTime local = Agora();
    if (RelogioErrado(local, internet)) {
        RegistraLog(QStringLiteral("RELÓGIO ERRADO!"));
        ExibeMensagem(2, QString(),
                      QStringLiteral("O relógio deste computador (") + DateTimeToStr(local) +
                          QStringLiteral(") está incorreto. Acerte o relógio para executar este programa."));
        close();
        return;
    }
    // Closes without a message of its own.
    if (ExecucaoInterrompida()) {
        close();
        return;
    }
    // An external call skips the login and configuration steps, and the buttons stay as
    // showEvent's AtualizaBotoes left them.
    if (!Sessao.ChamadaExterna) {
        m_painel1->setText(QStringLiteral("Pasta de dados: ") + Sessao.PastaDeDados);
        m_painel1->setToolTip(m_painel1->text());
        const bool logado = g_acoes.TelaLogin ? g_acoes.TelaLogin(this) : ExecutaLogin(this);
        if (!logado || !UsuarioLogado.Logado) {
            close();
            return;
        }
        // This enables every control, button 7 and Sair included; AtualizaBotoes right after puts
        // button 7 back under its rule.
        HabilitaControles(1, this);
        AtualizaBotoes();
        m_painel2->setText(TextoPainelUsuario());
        ExigeConfiguracao(operacao::EmitirNFe);
        // The configure-first loop may have made the configuration valid (or not).
        AtualizaBotoes();
    }
    if (g_acoes.DefinePastaXML)
        g_acoes.DefinePastaXML();
    if (m_botoes[0]->isVisible() && m_botoes[0]->isEnabled())
        m_botoes[0]->setFocus();
    // Pops every override cursor on the stack, however many the earlier steps left set.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool TfrmInicial::nivelPermite(int botao)
{
    if (NivelPermiteBotao(botao, UsuarioLogado.Nivel))
        return true;
    // Cancellation refuses as an error, the others as information.
    ExibeMensagem(botao == 3 ? 1 : 2, QString(), kSemAcesso);
    return false;
}

void TfrmInicial::btEmitirNFeClick()
{
    if (!disponivel(bool(g_acoes.EmitirNFe), QStringLiteral("emissão de NF-e")))
        return;
    // The callback receives button 1. A true return closes the menu, which ends
    // ExecutaMenuPrincipal.
    if (g_acoes.EmitirNFe(m_botoes[0]))
        close();
}

void TfrmInicial::btImprimirDANFeClick()
{
    // Both session keys are set to -1 before the search; buttons 3 and 4 start with the same
    // reset.
    Sessao.ControleEst3a = -1;
    Sessao.ControleNotaEM = -1;
    const int nota = pesquisaNota();
    if (nota > 0 && disponivel(bool(g_acoes.ImprimeDANFe), QStringLiteral("impressão do DANFe")))
        g_acoes.ImprimeDANFe(nota);
}

void TfrmInicial::btCancelarNFeClick()
{
    Sessao.ControleEst3a = -1;
    Sessao.ControleNotaEM = -1;
    // Checks run in order: configuration, level, service answer, note choice, then whether the
    // note is already cancelled. Each failure returns before the later steps.
    if (!ExigeConfiguracao(operacao::CancelarNFe))
        return;
    if (!nivelPermite(3))
        return;
    if (!verificaServico())
        return;
    const int nota = pesquisaNota();
    if (nota <= 0)
        return;
    QString sql;
    try {
        // A date comes back only for a cancelled note. An Excecao from the query is logged and
        // shown, and it stops the cancel.
        if (const std::optional<QDateTime> cancelada = DataCancelamento(nota, &sql)) {
            ExibeMensagem(2, QString(), QStringLiteral("Esta NF-e já foi cancelada em ") + DateTimeToStr(*cancelada));
            return;
        }
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
        return;
    }
    if (disponivel(bool(g_acoes.CancelaNFe), QStringLiteral("cancelamento de NF-e")))
        g_acoes.CancelaNFe(nota);
}

void TfrmInicial::btEnviarCCeClick()
{
    Sessao.ControleEst3a = -1;
    Sessao.ControleNotaEM = -1;
    if (!nivelPermite(4))
        return;
    ExibeMensagem(2, QStringLiteral("ATENÇÃO!"), AvisoCartaCorrecao());
    // When the service answers, a new letter is issued. Otherwise the user is offered a reprint of
    // one already sent, with "No" as the default button.
    if (verificaServico()) {
        const int nota = pesquisaNota();
        if (nota > 0 && disponivel(bool(g_acoes.CartaCorrecao), QStringLiteral("carta de correção")))
            g_acoes.CartaCorrecao(nota);
        return;
    }
    if (CaixaMensagem(QStringLiteral("Deseja imprimir uma carta de correção já enviada?"), QString(),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false) != IDYES)
        return;
    const int nota = pesquisaNota();
    if (nota <= 0)
        return;
    QString erro;
    const int carta = VerificaCCeEmitida(nota, &erro);
    // A query error is shown but does not return; carta alone decides whether printing goes ahead.
    if (!erro.isEmpty())
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + erro);
    if (carta > 0 && disponivel(bool(g_acoes.ImprimeCCe), QStringLiteral("impressão da carta de correção")))
        g_acoes.ImprimeCCe(nota);
}

void TfrmInicial::btGerenciamentoClick()
{
    if (nivelPermite(5) && disponivel(bool(g_acoes.Gerenciamento), QStringLiteral("gerenciamento")))
        g_acoes.Gerenciamento();
}

void TfrmInicial::btConfiguracoesClick()
{
    if (!nivelPermite(6))
        return;
    // Button 6 is off while the configuration screen runs and is switched back on afterwards,
    // whatever the user's login state.
    m_botoes[5]->setEnabled(false);
    if (g_acoes.Configuracoes)
        g_acoes.Configuracoes();
    else
        AbreTelaConfiguracoes(this);
    m_botoes[5]->setEnabled(true);
}

void TfrmInicial::btArquivosXMLClick()
{
    if (nivelPermite(7) && disponivel(bool(g_acoes.ArquivosXML), QStringLiteral("arquivos XML")))
        g_acoes.ArquivosXML();
}

void TfrmInicial::btSairClick()
{
    close();
}

void TfrmInicial::SuporteTecnico()
{
    const QString texto = QStringLiteral("Versão: ") + Sessao.VersaoSoftware + QStringLiteral(" (") + kDataLiberacao +
                          QStringLiteral(")\r\rDeseja enviar informações de uso deste software para o suporte técnico "
                                         "da Quintara?");
    if (CaixaMensagem(texto, QStringLiteral("Suporte técnico"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false) !=
        IDYES)
        return;
    QString email;
    // Uses the hook or an input box. The box starts empty and gives false on cancel or when
    // PodeExibirTela refuses.
    const bool ok = g_acoes.PerguntaEmailSuporte ? g_acoes.PerguntaEmailSuporte(email) : [&] {
        if (!PodeExibirTela(QStringLiteral("Suporte Técnico")))
            return false;
        bool aceito = false;
        email = QInputDialog::getText(this, QStringLiteral("Suporte Técnico"), QStringLiteral("Enviar para o e-mail:"),
                                      QLineEdit::Normal, email, &aceito);
        return aceito;
    }();
    if (!ok)
        return;
    email = email.trimmed();
    // The address must end with "@" plus the configured support domain (case-insensitive), and its
    // first "@" must not be at position 0, so "@" plus the domain alone is refused.
    if (!email.endsWith(QLatin1Char('@') + dominioSuporte(), Qt::CaseInsensitive) ||
        email.indexOf(QLatin1Char('@')) < 1) {
        ExibeMensagem(
            1, QStringLiteral("ERRO"),
            QStringLiteral("Não é possível enviar estas informações para um endereço de e-mail que não seja da "
                           "Quintara."));
        return;
    }
    if (!disponivel(bool(g_acoes.EnviaSuporte), QStringLiteral("envio ao suporte técnico")))
        return;
    // The window is disabled and panel 1 shows a wait notice during the send. Both are restored
    // whether or not the send worked; a failure shows nothing here.
    const QString painel = m_painel1->text();
    m_painel1->setText(QStringLiteral("Aguarde, enviando e-mail..."));
    setEnabled(false);
    const bool enviado = g_acoes.EnviaSuporte(email);
    if (enviado)
        ExibeMensagem(2, QString(), QStringLiteral("As informações foram enviadas com sucesso."));
    m_painel1->setText(painel);
    setEnabled(true);
}

TfrmInicial *FormInicial()
{
    return g_form;
}

TfrmInicial *CriaFormInicial()
{
    // The new window is built before the old one is deleted, so the old destructor sees g_form
    // pointing elsewhere and leaves it on the new menu.
    g_formDaExecucao = std::make_unique<TfrmInicial>();
    return g_formDaExecucao.get();
}

void LiberaFormInicial()
{
    // Deletes the owned window; its destructor clears g_form when it is that window.
    g_formDaExecucao.reset();
}

int ExecutaMenuPrincipal()
{
    // Reuses any existing menu, even one not made by CriaFormInicial.
    TfrmInicial *form = g_form ? g_form : CriaFormInicial();
    QEventLoop laco;
    QObject::connect(form, &TfrmInicial::Fechado, &laco, &QEventLoop::quit);
    form->show();
    // The loop runs only while the window is visible and ends on Fechado; the result is always 0.
    if (form->isVisible())
        laco.exec();
    return 0;
}

void DefinePainelStatus(int painel, const QString &texto)
{
    // Any panel number other than 1 writes panel 2.
    if (g_form)
        g_form->PainelStatus(painel)->setText(texto);
}
