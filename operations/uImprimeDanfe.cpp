/*
 * Builds the DANFE dialog in code, loads the single note whose key is in the global
 * ControleNotaEscolhida, and hands that note's stored XML to the print or PDF routine.
 * MostraImprimeDanfe sets the global before constructing the dialog, so CarregaNota, called from
 * showEvent, reads the right key. Both action buttons are enabled only when a note row was found,
 * and GerarDANFE repeats that guard for direct calls.
 */
#include "operations/uImprimeDanfe.h"

#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "app/uOperador.h"
#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "operations/uImprimeDanfeDados.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmImprimeDanfe::TfrmImprimeDanfe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImprimeDanfe"));
    setWindowTitle(QStringLiteral("Impressão do DANFe"));
    setModal(true);
    m_modelo = new QStandardItemModel(0, 4, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Nº da NFe"), QStringLiteral("Emitida para"),
                                         QStringLiteral("Nº do pedido"), QStringLiteral("Chave de acesso da NFe")});
    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("dbgNota"));
    m_grade->setModel(m_modelo);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->verticalHeader()->hide();
    m_grade->horizontalHeader()->setStretchLastSection(true);
    m_salvarPDF = new QPushButton(QStringLiteral("Salvar PDF"), this);
    m_salvarPDF->setObjectName(QStringLiteral("btSalvarPDF"));
    m_imprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    m_imprimir->setObjectName(QStringLiteral("btImprimir"));
    m_sair = new QPushButton(QStringLiteral("Sair"), this);
    m_sair->setObjectName(QStringLiteral("btSair"));
    // Without auto-default, pressing Enter in the grid does not trigger a print or save.
    for (QPushButton *b : {m_salvarPDF, m_imprimir, m_sair})
        b->setAutoDefault(false);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_salvarPDF);
    botoes->addWidget(m_imprimir);
    botoes->addWidget(m_sair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grade, 1);
    layout->addLayout(botoes);
    resize(760, 180);

    // The returned PDF path is discarded on a click; only direct callers of GerarDANFE receive it.
    connect(m_salvarPDF, &QPushButton::clicked, this, [this] { GerarDANFE(false); });
    connect(m_imprimir, &QPushButton::clicked, this, [this] { GerarDANFE(true); });
    connect(m_sair, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmImprimeDanfe::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Shows caused by the window system, such as restoring from minimised, do not reload. Only a
    // show requested by exec or show queries again.
    if (!evento->spontaneous())
        CarregaNota();
}

void TfrmImprimeDanfe::CarregaNota()
{
    // Clears the grid and record first, so a failed or empty lookup leaves no stale row and the
    // buttons below end up disabled.
    m_modelo->removeRows(0, m_modelo->rowCount());
    m_nota = QSqlRecord();
    try {
        if (const std::optional<QSqlRecord> nota = NotaParaDanfe(ControleNotaEscolhida))
            m_nota = *nota;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
    }
    if (!m_nota.isEmpty()) {
        m_modelo->appendRow({new QStandardItem(CampoTexto(m_nota.value(QStringLiteral("Nota")))),
                             new QStandardItem(CampoTexto(m_nota.value(QStringLiteral("Nome")))),
                             new QStandardItem(CampoTexto(m_nota.value(QStringLiteral("Pedido")))),
                             new QStandardItem(CampoTexto(m_nota.value(QStringLiteral("NFE_CHAVE"))))});
        m_grade->resizeColumnsToContents();
    }
    m_salvarPDF->setEnabled(!m_nota.isEmpty());
    m_imprimir->setEnabled(!m_nota.isEmpty());
}

QString TfrmImprimeDanfe::GerarDANFE(bool Imprimir)
{
    if (m_nota.isEmpty())
        return QString();
    QString arquivo;
    {
        TCursorTemporario cursor(Qt::WaitCursor);
        HabilitaControles(2, this);
        // The DANFE is produced from the XML stored with the note, not regenerated from the order.
        const QString xml = CampoTexto(m_nota.value(QStringLiteral("NfeXML")));
        if (Imprimir)
            ImprimeDANFeNota(xml);
        else
            arquivo = SalvaDANFePDFNota(xml);
        HabilitaControles(1, this);
    }
    return arquivo;
}

void MostraImprimeDanfe(int controleNotaEM)
{
    ControleNotaEscolhida = controleNotaEM;
    // The chosen note is set before the permission check, so it changes even when the screen is
    // refused.
    if (!PodeExibirTela(QStringLiteral("Impressão do DANFe")))
        return;
    // Parented to the active window and run modally on the stack, so the dialog is destroyed as
    // soon as exec returns.
    TfrmImprimeDanfe form(QApplication::activeWindow());
    form.exec();
}
