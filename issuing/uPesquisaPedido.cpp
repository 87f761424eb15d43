/*
 * Chooses the order to issue an NF-e for, and starts the issue. EscolhePedidoEmissao asks for one
 * of three options through a hook or a dialog. It then puts an order number into
 * Sessao.ControleEst3a from the search screen or the last unbilled sale, or it sends the user to
 * the host program's product registration or to the sale screen. Finally it either calls EmitirNFe
 * or offers the DANFe of a note already issued. EmitirNFe runs the service check and the item
 * checks before handing over to the Etapa1 hook. TGanchosEmissao hooks, when set, replace the
 * dialog, the search and the host launch, and they supply the screens this program lacks.
 * TfrmPesquisaPedido is the order search screen built on TTelaPesquisa, and it keeps the chosen
 * search mode per workstation.
 */
#include "issuing/uPesquisaPedido.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uCursor.h"
#include "app/uInicial.h"
#include "app/uLogin.h"
#include "app/uOperador.h"
#include "app/uTipos.h"
#include "hostdb/ConsultasPedido.h"
#include "hostdb/SessaoBD.h"
#include "issuing/uMotorNFe.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/Registro.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "platform/TextoErro.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Empty members have two outcomes. The option dialog, the search and the host launch fall back to
// the built-in versions, while the sale screen, DANFe printing and Etapa1 are reported as
// unavailable through disponivel.
TGanchosEmissao g_ganchos;

// Uninstall key of the host program under the local machine, read only to find its install folder.
const QString kChaveDesinstalacao = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvo");

// A screen of another part of the program that this build does not have says so.
bool disponivel(bool instalada, const QString &nome)
{
    // Logs the missing screen's name and tells the user; false means the caller must not call the
    // hook.
    if (instalada)
        return true;
    RegistraLog(QStringLiteral("Tela indisponível nesta versão: ") + nome);
    ExibeMensagem(2, QString(), QStringLiteral("Esta opção não está disponível nesta versão do programa."));
    return false;
}

// The full error text goes to the log, and only the short message is returned for the dialog.
QString erroBanco(const Excecao &e)
{
    RegistraLog(TextoErro(e));
    return e.mensagem();
}

// Starts the program detached, with the call's own argument list and environment. The started
// process outlives the local QProcess, and the result only says whether it started.
bool iniciaDestacado(const TChamadaHost &c)
{
    QProcess p;
    p.setProgram(c.programa);
    p.setArguments(c.argumentos);
    p.setProcessEnvironment(c.ambiente);
    return p.startDetached();
}

// The date column shows "dd/MM/yyyy" whatever the database keeps.
class ModeloPedidos : public QSqlQueryModel
{
public:
    using QSqlQueryModel::QSqlQueryModel;
    // Only the display text of column 1 (the date in the search query's order) is reformatted.
    // Edit role and null values come back raw.
    QVariant data(const QModelIndex &indice, int papel) const override
    {
        const QVariant v = QSqlQueryModel::data(indice, papel);
        if (papel == Qt::DisplayRole && indice.column() == 1 && !v.isNull())
            return DateToStr(CampoData(v));
        return v;
    }
};

// Modes 1 to 3 have their own prompts. Mode 0 and any unknown value ask for the order number.
QString textoPrompt(int modo)
{
    switch (modo) {
    case 1:
        return QStringLiteral("Digite a data da pesquisa: ");
    case 2:
        return QStringLiteral("Digite o código do cliente para a pesquisa: ");
    case 3:
        return QStringLiteral("Digite o nome do cliente para a pesquisa: ");
    default:
        return QStringLiteral("Digite o número do pedido para pesquisa: ");
    }
}

} // namespace

// Replaces every hook at once; members left empty become unset.
void DefineGanchosEmissao(TGanchosEmissao ganchos)
{
    g_ganchos = std::move(ganchos);
}

// Returns a reference so a caller can set or clear a single hook in place.
TGanchosEmissao &GanchosEmissao()
{
    return g_ganchos;
}

TChamadaHost ChamadaCadastroProdutos(const QString &usuario, const QString &senha)
{
    TChamadaHost c;
    // A name containing '/' is used as a path as it stands. Otherwise it is placed in the host's
    // install folder.
    QString programa = ValorConfiguracao(QStringLiteral("Orvo"), QStringLiteral("Programa"), QStringLiteral("orvo"));
    if (!programa.contains(QLatin1Char('/'))) {
        // The host's install folder is the folder of its uninstall program.
        const QString desinstalador =
            LeValorRegistro(Hive::LocalMachine, kChaveDesinstalacao, QStringLiteral("UninstallString"))
                .value_or(QString());
        const qsizetype corte =
            std::max(desinstalador.lastIndexOf(QLatin1Char('/')), desinstalador.lastIndexOf(QLatin1Char('\\')));
        // No separator (-1), or one at position 0, leaves the configured name unchanged.
        if (corte > 0)
            programa = desinstalador.left(corte) + QLatin1Char('/') + programa;
    }
    c.programa = programa;
    c.argumentos = {usuario, QStringLiteral("CADPRO")};
    // Starts from the whole system environment, so the host's password variable is removed first:
    // an inherited value never reaches the host unless the mode below puts it there.
    c.ambiente = QProcessEnvironment::systemEnvironment();
    c.ambiente.remove(QStringLiteral("ORVO_SENHA"));
    // The database password of this program is not the host program's business.
    c.ambiente.remove(QLatin1String(kVariavelSenhaBD));
    // Only "ambiente", in any letter case, passes the password in the environment. The default
    // "pedir" and any other value pass none.
    const QString forma =
        ValorConfiguracao(QStringLiteral("Orvo"), QStringLiteral("SenhaCadastro"), QStringLiteral("pedir")).toLower();
    if (forma == QLatin1String("ambiente"))
        c.ambiente.insert(QStringLiteral("ORVO_SENHA"), senha);
    return c;
}

QString TextoConfirmaUltimaVenda(const VendaSemNota &venda, bool multiLoja)
{
    // Lines are separated by '\r'. The shop line appears only in multi-shop mode, and the time is
    // cut to five characters, so 14:35:20 shows as "14:35".
    QString texto = QStringLiteral("Número do pedido: ") + QString::number(venda.controle) + QLatin1Char('\r');
    if (multiLoja)
        texto += QStringLiteral("Loja: ") + venda.loja + QLatin1Char('\r');
    texto += QStringLiteral("Data/Hora: ") + DateToStr(venda.data) + QStringLiteral(" - ") +
             venda.hora.toString(QStringLiteral("HH:mm:ss")).left(5) + QStringLiteral("\r\r") +
             QStringLiteral("Confirma a emissão da NF-e?");
    return texto;
}

bool EscolhePedidoEmissao(QWidget *botao)
{
    // Both controls are zeroed first, so a cancelled choice leaves no stale order for EmitirNFe or
    // for DANFe printing.
    Sessao.ControleEst3a = 0;
    Sessao.ControleNotaEM = 0;
    if (!ExigeConfiguracao(operacao::EmitirNFe))
        return false;

    // The button stays disabled while the dialog is open, so a second click cannot open another
    // one.
    if (botao)
        botao->setEnabled(false);
    int opcao = 0;
    // A hook answer wins. Otherwise the dialog opens only if PodeExibirTela allows it, and a
    // refusal or Voltar leaves option 0, so nothing happens.
    if (g_ganchos.DialogoOpcaoEmissao) {
        opcao = g_ganchos.DialogoOpcaoEmissao();
    } else if (PodeExibirTela(QStringLiteral("Emitir NF-e"))) {
        TfrmOpcaoEmissao dialogo(botao ? botao->window() : nullptr);
        if (dialogo.exec() == QDialog::Accepted)
            opcao = dialogo.Opcao();
    }
    if (botao)
        botao->setEnabled(true);

    if (opcao == 1) {
        // The search returns -1 on cancel, and only a positive order is kept.
        const int pedido = g_ganchos.PesquisaPedido ? g_ganchos.PesquisaPedido() : TfrmPesquisaPedido::Execute();
        if (pedido > 0)
            Sessao.ControleEst3a = pedido;
    } else if (opcao == 2) {
        std::optional<VendaSemNota> venda;
        try {
            // In multi-shop mode only the logged user's shop is searched; otherwise all shops are.
            venda = UltimaVendaSemNota(MultiLoja ? std::optional<int>(UsuarioLogado.LkLoja) : std::nullopt);
        } catch (const Excecao &e) {
            ExibeMensagem(1, QString(),
                          QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + erroBanco(e));
            return false;
        }
        if (!venda) {
            ExibeMensagem(2, QString(), QStringLiteral("Não foram encontradas vendas sem emissão de nota."));
        } else if (CaixaMensagem(TextoConfirmaUltimaVenda(*venda, MultiLoja), QString(),
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false) == IDYES) {
            Sessao.ControleEst3a = venda->controle;
        }
    } else if (opcao == 3) {
        // Stays true only if the query throws, and in that case the function has already returned.
        bool temProdutos = true;
        try {
            temProdutos = ExistemProdutosAtivos();
        } catch (const Excecao &e) {
            ExibeMensagem(1, QString(),
                          QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + erroBanco(e));
            return false;
        }
        if (!temProdutos) {
            if (CaixaMensagem(QStringLiteral("Não existem produtos ativos cadastrados. Execute o software Orvo para "
                                             "cadastrar os produtos. Deseja fazer isso agora?"),
                              QString(), MB_YESNO | MB_ICONQUESTION, false) != IDYES)
                return false;
            // With no active products, the host's product registration is launched instead. A
            // failed start is only logged, and this is the only path that returns true.
            const TChamadaHost chamada = ChamadaCadastroProdutos(UsuarioLogado.Nome, UsuarioLogado.Senha);
            RegistraLog(QStringLiteral("Executando ") + chamada.programa + QLatin1Char(' ') +
                        chamada.argumentos.join(QLatin1Char(' ')));
            const bool iniciado =
                g_ganchos.InicioProgramaHost ? g_ganchos.InicioProgramaHost(chamada) : iniciaDestacado(chamada);
            if (!iniciado)
                RegistraLog(QStringLiteral("Não foi possível executar ") + chamada.programa);
            return true;
        }
        // With products present, option 3 hands over to the sale screen hook and never issues
        // here.
        if (disponivel(bool(g_ganchos.TelaVenda), QStringLiteral("venda")))
            g_ganchos.TelaVenda();
        return false;
    }

    // Runs only when one of the options produced a positive order number.
    if (Sessao.ControleEst3a > 0) {
        QString erroNota;
        // A negative result means a database error, which is shown, and neither branch below runs.
        // Zero means no note yet, and a positive value is the note number.
        const int nota = NotaEmitida(Sessao.ControleEst3a, &erroNota);
        if (nota < 0)
            ExibeMensagem(1, QString(),
                          QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + erroNota);
        if (nota == 0) {
            EmitirNFe();
        } else if (nota > 0) {
            // The note number is stored before asking, so it stays in the session even when the
            // user declines printing.
            Sessao.ControleNotaEM = nota;
            if (CaixaMensagem(QStringLiteral("Já foi emitida NF-e (Nota Fiscal Eletrônica) para este lançamento. "
                                             "Deseja imprimir o DANFe?"),
                              QStringLiteral("NF-e já emitida"), MB_YESNO | MB_ICONQUESTION, false) == IDYES &&
                disponivel(bool(g_ganchos.ImpressaoDANFe), QStringLiteral("impressão do DANFe")))
                g_ganchos.ImpressaoDANFe(nota);
        }
    }
    return false;
}

// On failure the error is shown and an empty list is returned, which ProblemasItens then reports
// as a sale without products as well.
QList<QSqlRecord> AbreEst3b(int controleEst3a)
{
    QString sql;
    try {
        const QList<QSqlRecord> itens = ItensDoPedido(controleEst3a, &sql);
        RegistraLog(sql);
        return itens;
    } catch (const Excecao &e) {
        const QString texto = QStringLiteral("ERRO ao abrir TabEst3b: ") + e.mensagem().trimmed();
        RegistraLog(texto);
        ExibeMensagem(1, QStringLiteral("ERRO"), texto);
        return {};
    }
}

// An empty list gives one message. Otherwise the items are checked in order, and the first item
// with any problem returns up to two messages while later items are not checked. An item with
// totvenda 0 and quantidade 2 yields only the value message.
QStringList ProblemasItens(const QList<QSqlRecord> &itens)
{
    if (itens.isEmpty())
        return {QStringLiteral("Não existem produtos nesta venda.")};
    for (const QSqlRecord &item : itens) {
        QStringList problemas;
        // Written as "not greater than zero" so that both zero and negative values fail.
        if (!(CampoMoeda(item.value(QStringLiteral("totvenda"))) > Currency()))
            problemas << QStringLiteral("ERRO: Um dos produtos está sem valor de venda.");
        if (!(CampoReal(item.value(QStringLiteral("quantidade"))) > 0))
            problemas << QStringLiteral("ERRO: Um dos produtos está sem quantidade vendida.");
        if (!problemas.isEmpty())
            return problemas;
    }
    return {};
}

void EmitirNFe()
{
    // Status panel 2 goes back to the user text on every exit path.
    const auto restauraPainel = [] { DefinePainelStatus(2, TextoPainelUsuario()); };
    bool prossegue = false;
    {
        // The wait cursor covers the service check and the item reading, and it is released before
        // the Etapa1 hook runs.
        TCursorTemporario cursor(Qt::WaitCursor);
        DefinePainelStatus(2, QStringLiteral("Aguarde, consultando status do serviço..."));
        if (!VerificaServico()) {
            restauraPainel();
            return;
        }
        DefinePainelStatus(2, QStringLiteral("Consultando dados da venda..."));
        const QStringList problemas = ProblemasItens(AbreEst3b(Sessao.ControleEst3a));
        for (const QString &p : problemas)
            ExibeMensagem(1, QStringLiteral("ERRO"), p);
        // Each problem is shown in its own message, and the issue proceeds only when there are
        // none.
        prossegue = problemas.isEmpty();
    }
    if (prossegue) {
        RegistraLog(QStringLiteral("Usuário \"") + Sessao.Usuario +
                    QStringLiteral("\" iniciando processo de emissão de NFe."));
        if (disponivel(bool(g_ganchos.Etapa1), QStringLiteral("etapa 1 da emissão")))
            g_ganchos.Etapa1();
    }
    restauraPainel();
}

void EmitirDFe(int controleEst3a)
{
    // Sets the order directly and goes to EmitirNFe, without the option dialog and without the
    // already-issued check.
    Sessao.ControleEst3a = controleEst3a;
    EmitirNFe();
}

// --- The option dialog -----------------------------------------------------------------------------------

TfrmOpcaoEmissao::TfrmOpcaoEmissao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpcaoEmissao"));
    setWindowTitle(QStringLiteral("Emitir NF-e"));
    auto *grupo = new QGroupBox(QStringLiteral(" O que deseja fazer? "), this);
    auto *layGrupo = new QVBoxLayout(grupo);
    // The '&' makes Alt+1, Alt+2 and Alt+3 pick the options.
    const QString textos[3] = {QStringLiteral("&1 - Emitir NF-e de uma venda já efetuada"),
                               QStringLiteral("&2 - Emitir NF-e da última venda efetuada"),
                               QStringLiteral("&3 - Efetuar uma venda e emitir a NF-e")};
    for (int i = 0; i < 3; ++i) {
        m_opcoes[i] = new QRadioButton(textos[i], grupo);
        m_opcoes[i]->setObjectName(QStringLiteral("rbOpcao%1").arg(i + 1));
        layGrupo->addWidget(m_opcoes[i]);
    }
    // The first option starts checked, and the buttons in one group exclude each other, so from
    // the dialog Opcao returns 1 to 3.
    m_opcoes[0]->setChecked(true);
    m_continuar = new QPushButton(QStringLiteral("&Continuar"), this);
    m_continuar->setObjectName(QStringLiteral("btContinuar"));
    m_continuar->setDefault(true);
    auto *voltar = new QPushButton(QStringLiteral("&Voltar"), this);
    voltar->setObjectName(QStringLiteral("btVoltar"));
    connect(m_continuar, &QPushButton::clicked, this, &TfrmOpcaoEmissao::btContinuarClick);
    // Voltar rejects the dialog, so exec returns Rejected and the caller keeps option 0.
    connect(voltar, &QPushButton::clicked, this, &QDialog::reject);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_continuar);
    botoes->addWidget(voltar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grupo);
    layout->addLayout(botoes);
}

int TfrmOpcaoEmissao::Opcao() const
{
    // The checked button's position is returned counting from 1, and 0 when none is checked.
    for (int i = 0; i < 3; ++i) {
        if (m_opcoes[i]->isChecked())
            return i + 1;
    }
    return 0;
}

void TfrmOpcaoEmissao::btContinuarClick()
{
    // Accepts only with an option checked; otherwise it asks for one and keeps the dialog open.
    if (Opcao() == 0) {
        ExibeMensagem(2, QString(), QStringLiteral("Selecione uma das opções"));
        return;
    }
    accept();
}

// --- The order search screen ---------------------------------------------------------------------------

int ModoPesquisaArmazenado()
{
    // The preferences INI, when loaded, overrides the station setting and defaults to 0. Anything
    // outside 0..3 becomes 0, so a stored 7 opens in order-number mode.
    int modo = ConfiguracoesEstacao.PesquisaPor;
    if (const TIniFile *pref = Sessao.INIPreferencias.get())
        modo = pref->ReadInteger(QStringLiteral("Pesquisa"), QStringLiteral("PesquisaPor"), 0);
    return modo >= 0 && modo < 4 ? modo : 0;
}

std::optional<QVariant> ValorPesquisa(ModoPesquisaPedido modo, const QString &texto, bool *limpar)
{
    // *limpar is reset first, and only a bad order number sets it.
    if (limpar)
        *limpar = false;
    // The text is trimmed before parsing, so surrounding blanks never make it invalid.
    const QString t = texto.trimmed();
    switch (modo) {
    case ModoPesquisaPedido::NumeroPedido:
        if (const std::optional<int> n = TryStrToInt(t))
            return QVariant(*n);
        ExibeMensagem(2, QString(), QStringLiteral("Você deve informar um número de pedido válido."));
        if (limpar)
            *limpar = true;
        return std::nullopt;
    case ModoPesquisaPedido::Data:
        if (const std::optional<QDate> d = TryStrToDate(t))
            return QVariant(*d);
        // An invalid date does not clear the field here; the focus-out check in eventFilter does
        // that.
        ExibeMensagem(0, QString(), QStringLiteral("Você deve informar uma data válida para a pesquisa."));
        return std::nullopt;
    case ModoPesquisaPedido::CodigoCliente:
        // Codes and names are uppercased before they reach the query.
        if (!t.isEmpty())
            return QVariant(t.toUpper());
        ExibeMensagem(0, QString(), QStringLiteral("Informe o código do cliente."));
        return std::nullopt;
    case ModoPesquisaPedido::NomeCliente:
        if (!t.isEmpty())
            return QVariant(t.toUpper());
        ExibeMensagem(0, QString(), QStringLiteral("Informe um nome para pesquisa."));
        return std::nullopt;
    }
    // Reached only by a value outside the four modes: no message, no value.
    return std::nullopt;
}

namespace
{

// The order of modes and entry names follows the values of ModoPesquisaPedido. modoData tells the
// base screen which entry holds a date.
TDescricaoTelaPesquisa descricaoPesquisaPedido()
{
    TDescricaoTelaPesquisa d;
    d.nome = QStringLiteral("frmPesquisaPedido");
    d.titulo = QStringLiteral("Pesquisa para emissão de NF-e");
    d.rotuloModos = QStringLiteral("Pesquisar por");
    d.modos = {QStringLiteral("Nº do pedido"), QStringLiteral("Data"), QStringLiteral("Código do cliente"),
               QStringLiteral("Nome do cliente")};
    d.nomesEntradas = {QStringLiteral("edtPedido"), QStringLiteral("edtData"), QStringLiteral("edtCodCliente"),
                       QStringLiteral("edtNomeCliente")};
    d.modoData = int(ModoPesquisaPedido::Data);
    d.nomeGrade = QStringLiteral("dbgPedidos");
    d.textoSelecionar = QStringLiteral("&Selecionar");
    d.textoFechar = QStringLiteral("&Cancelar");
    d.nomeFechar = QStringLiteral("btCancelar");
    d.tamanho = QSize(760, 460);
    // "Today" follows the emitter's clock, not the machine's zone.
    d.hoje = [] { return AgoraDoEmitente().date(); };
    return d;
}

} // namespace

TfrmPesquisaPedido::TfrmPesquisaPedido(QWidget *parent) : TTelaPesquisa(descricaoPesquisaPedido(), parent)
{
    QLineEdit *pedido = Entrada(ModoPesquisaPedido::NumeroPedido);
    // At most 10 characters, and the validator accepts digits only.
    pedido->setMaxLength(10);
    pedido->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pedido));
    // "!99/99/0000;1;_" of the host screens: day and month digits optional, the year's four required,
    // the separators kept in the text, "_" for blanks.
    Entrada(ModoPesquisaPedido::Data)->setInputMask(QStringLiteral("00/00/9999;_"));
    Entrada(ModoPesquisaPedido::CodigoCliente)->setMaxLength(8);
    Entrada(ModoPesquisaPedido::NomeCliente)->setMaxLength(50);
    // The model is a child of the dialog, which deletes it.
    m_modelo = new ModeloPedidos(this);
    Grade()->setModel(m_modelo);
    // Results are dropped as soon as the dialog finishes. The destructor clears once more.
    connect(this, &QDialog::finished, this, [this] { m_modelo->clear(); });
}

TfrmPesquisaPedido::~TfrmPesquisaPedido()
{
    m_modelo->clear();
}

int TfrmPesquisaPedido::Execute()
{
    // -1 when the screen may not be shown or the user cancels.
    if (!PodeExibirTela(QStringLiteral("Pesquisa para emissão de NF-e")))
        return -1;
    TfrmPesquisaPedido form(QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return -1;
    // The control that btSelecionarClick stored from the hidden first column.
    return form.Escolhido();
}

QString TfrmPesquisaPedido::Prompt(int modo) const
{
    return textoPrompt(modo);
}

void TfrmPesquisaPedido::GravaModo(int modo)
{
    // Writes the station setting and, when loaded, the preferences INI, the same two places
    // ModoPesquisaArmazenado reads.
    ConfiguracoesEstacao.PesquisaPor = modo;
    if (TIniFile *pref = Sessao.INIPreferencias.get())
        pref->WriteInteger(QStringLiteral("Pesquisa"), QStringLiteral("PesquisaPor"), modo);
}

void TfrmPesquisaPedido::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // A show event that comes from the window system, such as a restore after minimizing, keeps
    // the current results. Only a program-driven show resets the choice, the mode and the grid.
    if (evento->spontaneous())
        return;
    DefineEscolhido(-1);
    const int modo = ModoPesquisaArmazenado();
    cbPesquisarPor()->setCurrentIndex(modo);
    // Called directly because setCurrentIndex emits no change when the index is already the stored
    // mode, and the handler must still run.
    cbPesquisarPorChange(modo);
    m_modelo->clear();
    btSelecionar()->setEnabled(false);
}

void TfrmPesquisaPedido::btPesquisarClick()
{
    // Disabled during the search so a second Enter or click cannot start another. It is re-enabled
    // after the cursor is restored.
    btPesquisar()->setEnabled(false);
    {
        TCursorTemporario cursor(Qt::BusyCursor);
        m_modelo->clear();
        btSelecionar()->setEnabled(false);
        const ModoPesquisaPedido modo = ModoPesquisaPedido(ModoAtual());
        QLineEdit *entrada = Entrada(modo);
        bool limpar = false;
        const std::optional<QVariant> valor = ValorPesquisa(modo, entrada->text(), &limpar);
        // Only an invalid order number empties the field.
        if (limpar)
            entrada->clear();
        if (valor) {
            bool falhou = false;
            try {
                QString sql;
                m_modelo->setQuery(PesquisaPedidos(modo, *valor, &sql));
                RegistraLog(QStringLiteral("Pesquisa de pedidos: ") + sql);
                // The titles follow the column order of the query. Column 0 is hidden yet still
                // read by btSelecionarClick.
                const QString titulos[6] = {QStringLiteral("Controle"),        QStringLiteral("Data"),
                                            QStringLiteral("Pedido"),          QStringLiteral("Nota"),
                                            QStringLiteral("Nome do cliente"), QStringLiteral("Código do cliente")};
                for (int i = 0; i < 6; ++i)
                    m_modelo->setHeaderData(i, Qt::Horizontal, titulos[i]);
                Grade()->setColumnHidden(0, true);
                Grade()->resizeColumnsToContents();
            } catch (const Excecao &e) {
                // A failed search is not an empty result: the user is told it failed, the log says why.
                RegistraLog(QStringLiteral("Ocorreu um erro do tipo ") + e.className() +
                            QStringLiteral(" na pesquisa de pedidos com a mensagem: ") + e.mensagem());
                m_modelo->clear();
                falhou = true;
                ExibeMensagem(1, QString(),
                              QStringLiteral("Não foi possível pesquisar os pedidos. Mensagem de erro: \r\r") +
                                  e.mensagem());
            }
            // After a failure the model was cleared, so no row is selected, and falhou suppresses
            // the "no result" message.
            if (m_modelo->rowCount() > 0) {
                btSelecionar()->setEnabled(true);
                // The first row is selected and focused so that Enter picks it at once.
                Grade()->selectRow(0);
                Grade()->setFocus();
            } else if (!falhou) {
                ExibeMensagem(2, QString(), QStringLiteral("Não foi encontrado nenhum resultado."));
            }
        }
    }
    btPesquisar()->setEnabled(true);
}

void TfrmPesquisaPedido::btSelecionarClick()
{
    const QModelIndex atual = Grade()->currentIndex();
    // Nothing happens without a current row or results.
    if (!atual.isValid() || m_modelo->rowCount() == 0)
        return;
    // The edit role bypasses ModeloPedidos' formatting and reads the raw control from hidden
    // column 0.
    DefineEscolhido(CampoInteiro(m_modelo->data(m_modelo->index(atual.row(), 0), Qt::EditRole)));
    accept();
}

bool TfrmPesquisaPedido::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // Enter in the grid selects, and anywhere else it searches. The event is consumed so the
        // dialog does not also handle the key itself.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            if (alvo == Grade())
                btSelecionarClick();
            else
                btPesquisarClick();
            return true;
        }
    } else if (evento->type() == QEvent::FocusOut && alvo == Entrada(ModoPesquisaPedido::Data)) {
        QLineEdit *campoData = Entrada(ModoPesquisaPedido::Data);
        if (!DataVazia(campoData->text()) && !TryStrToDate(campoData->text().trimmed())) {
            ExibeMensagem(0, QString(), QStringLiteral("A data informada não é válida."));
            campoData->clear();
        }
    }
    // Every event, including those handled above that were not consumed, still reaches the base
    // filter.
    return QDialog::eventFilter(alvo, evento);
}
