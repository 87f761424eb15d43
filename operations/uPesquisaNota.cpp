/*
 * Runs the note-search dialog on top of the shared TTelaPesquisa screen. descricao() supplies the
 * labels, entry names and size, and the constructor restricts what each entry box accepts. The
 * search button checks the typed text with ValorPesquisaNota, then PesquisaNotas fills both
 * m_notas and the grid model in the same order, so a grid row indexes straight into m_notas.
 * Selecting a row rechecks the note with NotaEmitida, and only a positive answer stores its
 * Controle key and accepts; Execute returns that key or -1.
 */
#include "operations/uPesquisaNota.h"

#include "app/uCursor.h"
#include "app/uOperador.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/TabelasNFe.h"
#include "issuing/uMotorNFe.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>

namespace
{

// The base screen finds entries by the mode's number (Entrada passes int(modo)), so the order of
// modos and nomesEntradas must follow TModoPesquisaNota. modoData marks which entry is the date
// box.
TDescricaoTelaPesquisa descricao()
{
    TDescricaoTelaPesquisa d;
    d.nome = QStringLiteral("frmPesquisaNota");
    d.titulo = QStringLiteral("Pesquisa de NF-e emitida");
    d.rotuloModos = QStringLiteral("Pesquisar por:");
    d.modos = {QStringLiteral("Nº do pedido"),      QStringLiteral("Data"),
               QStringLiteral("Código do cliente"), QStringLiteral("Nome do cliente"),
               QStringLiteral("Numero da NF-e"),    QStringLiteral("Chave de acesso da NF-e")};
    d.nomesEntradas = {QStringLiteral("edtPedido"), QStringLiteral("edtData"),   QStringLiteral("edtCodCliente"),
                       QStringLiteral("edtNome"),   QStringLiteral("edtNumero"), QStringLiteral("edtChave")};
    d.modoData = int(TModoPesquisaNota::Data);
    d.nomeGrade = QStringLiteral("dbgNotas");
    d.textoSelecionar = QStringLiteral("Se&lecionar");
    d.textoFechar = QStringLiteral("&Voltar");
    d.nomeFechar = QStringLiteral("btVoltar");
    d.tamanho = QSize(860, 420);
    // A lambda, so the issuer's date is read each time hoje is called, not once when the
    // description is built.
    d.hoje = [] { return AgoraDoEmitente().date(); };
    return d;
}

} // namespace

TfrmPesquisaNota::TfrmPesquisaNota(QWidget *parent) : TTelaPesquisa(descricao(), parent)
{
    // The validator is parented to its box and is freed with it; the "*" lets an empty text
    // through, so emptiness is left to ValorPesquisaNota.
    const auto soDigitos = [](QLineEdit *e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    };
    soDigitos(Entrada(TModoPesquisaNota::Pedido));
    soDigitos(Entrada(TModoPesquisaNota::NumeroNota));
    soDigitos(Entrada(TModoPesquisaNota::Chave));
    Entrada(TModoPesquisaNota::Pedido)->setMaxLength(10);
    Entrada(TModoPesquisaNota::NumeroNota)->setMaxLength(9);
    // 44 is the exact length the key check in ValorPesquisaNota demands, so a full key fits and
    // nothing longer can be typed.
    Entrada(TModoPesquisaNota::Chave)->setMaxLength(44);
    // With this mask an untouched box still yields its separators in text(), which is why the
    // focus-out check asks DataVazia rather than isEmpty.
    Entrada(TModoPesquisaNota::Data)->setInputMask(QStringLiteral("99/99/9999;_"));
    Entrada(TModoPesquisaNota::CodigoCliente)->setMaxLength(10);
    Entrada(TModoPesquisaNota::NomeCliente)->setMaxLength(60);
    // Six columns in the same order in which btPesquisarClick appends the fields; the model is
    // parented to the dialog.
    m_modelo = new QStandardItemModel(0, 6, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Pedido"),
                                         QStringLiteral("Nome do cliente"), QStringLiteral("Código do cliente"),
                                         QStringLiteral("Nº da NFe"), QStringLiteral("Chave de acesso da NFe")});
    Grade()->setModel(m_modelo);
}

// Returns -1 both when PodeExibirTela refuses the screen and when the dialog closes without a
// selection; otherwise it returns the key stored by btSelecionarClick.
int TfrmPesquisaNota::Execute()
{
    if (!PodeExibirTela(QStringLiteral("Pesquisa de NF-e emitida")))
        return -1;
    TfrmPesquisaNota form(QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return -1;
    return form.Escolhido();
}

QString TfrmPesquisaNota::Prompt(int modo) const
{
    return PromptPesquisaNota(TModoPesquisaNota(modo));
}

void TfrmPesquisaNota::GravaModo(int modo)
{
    // Saved through GravaModoPesquisaNota, which ModoPesquisaNotaArmazenado reads back in
    // showEvent at the next opening.
    GravaModoPesquisaNota(modo);
}

void TfrmPesquisaNota::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only
    // the show caused by exec clears the choice and reapplies the stored mode, so a search in
    // progress survives the others.
    if (evento->spontaneous())
        return;
    DefineEscolhido(-1);
    cbPesquisarPorChange(ModoPesquisaNotaArmazenado());
}

void TfrmPesquisaNota::btPesquisarClick()
{
    const TModoPesquisaNota modo = TModoPesquisaNota(ModoAtual());
    QLineEdit *entrada = Entrada(modo);
    bool limpar = false;
    // ValorPesquisaNota sets limpar to true before any check, so every refused text ends with the
    // box emptied and focused.
    const std::optional<QVariant> valor = ValorPesquisaNota(modo, entrada->text(), &limpar);
    if (!valor) {
        if (limpar)
            entrada->clear();
        entrada->setFocus();
        return;
    }
    // Disabled while the query runs so that a second click cannot start another search; it is
    // enabled again after the cursor scope ends.
    btPesquisar()->setEnabled(false);
    {
        TCursorTemporario cursor(Qt::BusyCursor);
        // Old rows and records are dropped before the query, so a failing query leaves an empty
        // grid and list rather than notes from an earlier search.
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
        // Rows are appended in m_notas order, keeping row index equal to list index for
        // btSelecionarClick.
        for (const QSqlRecord &n : m_notas) {
            m_modelo->appendRow(
                {new QStandardItem(DateTimeToStr(CampoDataHora(n.value(QStringLiteral("DataHoraEmissao"))))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("Pedido")))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("Nome")))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("Codigo")))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("Nota")))),
                 new QStandardItem(CampoTexto(n.value(QStringLiteral("NFE_CHAVE"))))});
        }
        Grade()->resizeColumnsToContents();
    }
    btPesquisar()->setEnabled(true);
    // Selecting is possible only when at least one note was found.
    btSelecionar()->setEnabled(!m_notas.isEmpty());
    if (m_notas.isEmpty()) {
        ExibeMensagem(2, QStringLiteral("Pesquisar NF-e"),
                      QStringLiteral("Não foi encontrada nenhuma Nota Fiscal Eletrônica emitida") +
                          FimSemResultado(modo));
        return;
    }
    // The first row is made current so that Selecionar works without a click on the grid.
    Grade()->setCurrentIndex(m_modelo->index(0, 0));
    Grade()->setFocus();
}

void TfrmPesquisaNota::btSelecionarClick()
{
    const int linha = Grade()->currentIndex().row();
    // Covers no current row (-1) as well as any row past the end of m_notas.
    if (linha < 0 || linha >= m_notas.size())
        return;
    const QSqlRecord &nota = m_notas[linha];
    QString erro;
    // NotaEmitida is given the order's key (LkEst3a), not the note's. A negative answer means the
    // query failed, zero is reported as a cancelled note, and a positive answer lets the note be
    // chosen.
    const int resposta = NotaEmitida(CampoInteiro(nota.value(QStringLiteral("LkEst3a"))), &erro);
    if (resposta < 0)
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + erro);
    if (resposta > 0) {
        // The stored key is the note's Controle, which Execute returns.
        DefineEscolhido(CampoInteiro(nota.value(QStringLiteral("Controle"))));
        accept();
    } else if (resposta == 0) {
        ExibeMensagem(2, QString(), QStringLiteral("Esta NF-e foi cancelada!"));
    }
}

bool TfrmPesquisaNota::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // Return or Enter moves focus to the next control and the key press is consumed, so it
        // does not reach the dialog's default button.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (evento->type() == QEvent::FocusOut && alvo == Entrada(TModoPesquisaNota::Data)) {
        QLineEdit *campoData = Entrada(TModoPesquisaNota::Data);
        if (!DataVazia(campoData->text()) && !TryStrToDate(campoData->text().trimmed())) {
            ExibeMensagem(1, QString(), QStringLiteral("A data informada não é válida."));
            campoData->clear();
            campoData->setFocus();
        }
    }
    return QDialog::eventFilter(alvo, evento);
}
