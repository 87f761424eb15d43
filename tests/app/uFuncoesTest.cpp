/*
 * Tests helpers from uFuncoes: turning form controls on, off or clearing them; reading printers
 * from a replaceable source; opening PDFs through a replaceable opener; and choosing the DANFe PDF
 * folder. Each dependency (printer source, file opener, message responder, folder chooser) is
 * swapped in with its Define call before use and reset to null or empty afterwards, so one test's
 * fake does not reach the next. Messages go to a RespondedorRoteirizado: the tests queue its
 * answers and read what it recorded.
 */
#include "app/uFuncoes.h"
#include "platform/Mensagens.h"
#include "platform/TIniFile.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

// Every control is a child of form, which is declared first and so is built before them; form's
// destructor deletes them. The constructor gives each control a non-default state so that clearing
// can be seen.
struct Tela {
    QWidget form;
    QLineEdit *edit = new QLineEdit(QStringLiteral("texto"), &form);
    QSpinBox *spin = new QSpinBox(&form);
    QComboBox *combo = new QComboBox(&form);
    QCheckBox *check = new QCheckBox(&form);
    QRadioButton *radioA = new QRadioButton(&form);
    QRadioButton *radioB = new QRadioButton(&form);
    QPlainTextEdit *memo = new QPlainTextEdit(QStringLiteral("memo"), &form);
    QPushButton *botao = new QPushButton(&form);
    QTableView *grade = new QTableView(&form);
    QLabel *rotulo = new QLabel(QStringLiteral("rótulo"), &form);

    Tela()
    {
        spin->setValue(7);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        combo->setCurrentIndex(1);
        check->setChecked(true);
        radioB->setChecked(true);
    }
    // rotulo is left out because labels are expected to be untouched by HabilitaControles.
    QList<QWidget *> controles() const { return {edit, spin, combo, check, radioA, radioB, memo, botao, grade}; }
};

// Mode 2 disables and keeps contents, mode 1 enables, and mode 0 enables and clears, as the checks
// below show.
TEST(HabilitaControles, ClearEnableAndDisable)
{
    Tela t;
    HabilitaControles(2, &t.form);
    for (QWidget *w : t.controles())
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(t.rotulo->isEnabled()) << "labels are not controls";
    EXPECT_EQ(t.edit->text(), QStringLiteral("texto")) << "disabling keeps the contents";

    HabilitaControles(1, &t.form);
    for (QWidget *w : t.controles())
        EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(t.spin->value(), 7);

    // Disabling first shows that mode 0 also enables the controls again.
    HabilitaControles(2, &t.form);
    HabilitaControles(0, &t.form);
    for (QWidget *w : t.controles())
        EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(t.edit->text().isEmpty());
    EXPECT_EQ(t.spin->value(), 0);
    EXPECT_EQ(t.combo->currentIndex(), -1);
    EXPECT_FALSE(t.check->isChecked());
    EXPECT_FALSE(t.radioA->isChecked());
    EXPECT_FALSE(t.radioB->isChecked());
    EXPECT_TRUE(t.memo->toPlainText().isEmpty());
    EXPECT_EQ(t.rotulo->text(), QStringLiteral("rótulo"));
    // Both radios were cleared. Checking B must now uncheck A, so the exclusivity of the group is
    // in force again after clearing.
    t.radioA->setChecked(true);
    t.radioB->setChecked(true);
    EXPECT_FALSE(t.radioA->isChecked()) << "the radios are exclusive again afterwards";
}

// ImpressoraPadrao returns the default printer only when it is not the first in the list:
// "HP_LaserJet" (second) is returned, while "PDF" (first) or an empty default gives an empty
// string.
TEST(Impressoras, SelectedPrinterOnlyWhenNotTheFirst)
{
    QString padrao = QStringLiteral("HP_LaserJet");
    DefineFonteImpressoras({[] {
                                return QStringList{QStringLiteral("PDF"), QStringLiteral("HP_LaserJet")};
                            },
                            [&] { return padrao; }});
    EXPECT_EQ(ListaImpressoras(), (QStringList{QStringLiteral("PDF"), QStringLiteral("HP_LaserJet")}));
    EXPECT_EQ(ImpressoraPadrao(), QStringLiteral("HP_LaserJet"));
    padrao = QStringLiteral("PDF");
    EXPECT_EQ(ImpressoraPadrao(), QString());
    padrao.clear();
    EXPECT_EQ(ImpressoraPadrao(), QString());
    // Puts back an empty source so later tests do not use this list.
    DefineFonteImpressoras({});
}

// leitor sets whether a PDF reader is reported and sucesso whether opening works. Every URL passed
// is recorded, even when opening fails.
struct AbridorFalso : AbridorArquivos {
    bool leitor = true;
    bool sucesso = true;
    QList<QUrl> abertos;
    bool temLeitorPDF() override { return leitor; }
    bool abre(const QUrl &url, QString *erro) override
    {
        abertos << url;
        if (!sucesso)
            *erro = QStringLiteral("sem aplicativo");
        return sucesso;
    }
};

class AbrePDFTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DefineAbridorArquivos(&m_abridor);
        DefineRespondedor(&m_respondedor);
        // The configuration file does not exist yet; WithoutAReaderOffersTheDownloadPage writes it
        // partway through.
        qputenv("RAVENDO_CONF", (m_pasta.path() + QStringLiteral("/ravendo.conf")).toUtf8());
    }
    void TearDown() override
    {
        DefineAbridorArquivos(nullptr);
        DefineRespondedor(nullptr);
        qunsetenv("RAVENDO_CONF");
    }
    QTemporaryDir m_pasta;
    AbridorFalso m_abridor;
    RespondedorRoteirizado m_respondedor;
};

TEST_F(AbrePDFTest, OpensWithTheReaderOrReportsTheFailure)
{
    AbrePDF(QStringLiteral("/tmp/nota.pdf"));
    EXPECT_EQ(m_abridor.abertos, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/nota.pdf"))});
    EXPECT_TRUE(m_respondedor.registros().isEmpty());

    m_abridor.sucesso = false;
    AbrePDF(QStringLiteral("/tmp/nota.pdf"));
    ASSERT_EQ(m_respondedor.registros().size(), 1);
    // The failure box joins the path and the opener's error with "\r\r".
    EXPECT_EQ(m_respondedor.registros().first().texto,
              QStringLiteral("Não foi possível abrir o arquivo /tmp/nota.pdf\r\rMensagem de erro: sem aplicativo"));
}

TEST_F(AbrePDFTest, WithoutAReaderOffersTheDownloadPage)
{
    m_abridor.leitor = false;
    // Answering IDNO to the install question opens nothing.
    m_respondedor.enfileira(IDNO);
    AbrePDF(QStringLiteral("/tmp/nota.pdf"));
    EXPECT_TRUE(m_abridor.abertos.isEmpty());
    ASSERT_TRUE(testsupport::writeFile(m_pasta.path() + QStringLiteral("/ravendo.conf"),
                                       "[PDF]\nPaginaLeitorPDF=https://leitor.exemplo/baixar\n"));
    m_respondedor.enfileira(IDYES);
    // With the download page configured and IDYES queued, that page's URL is the only thing
    // opened.
    AbrePDF(QStringLiteral("/tmp/nota.pdf"));
    EXPECT_EQ(m_abridor.abertos, QList<QUrl>{QUrl(QStringLiteral("https://leitor.exemplo/baixar"))});
    ASSERT_EQ(m_respondedor.registros().size(), 2);
    EXPECT_EQ(
        m_respondedor.registros().first().texto,
        QStringLiteral("Para visualizar o DANFe, é necessário instalar um leitor de PDF. Deseja instalar agora?"));
    // The install question offers yes and then no.
    EXPECT_EQ(BotoesDoEstilo(m_respondedor.registros().first().estilo), (QList<int>{IDYES, IDNO}));
}

class PastaPDFTest : public ::testing::Test
{
protected:
    void SetUp() override { DefineRespondedor(&m_respondedor); }
    void TearDown() override
    {
        DefineRespondedor(nullptr);
        DefineEscolhedorPasta({});
    }
    QString caminho(const char *nome) const { return m_pasta.path() + QLatin1Char('/') + QLatin1String(nome); }
    QTemporaryDir m_pasta;
    RespondedorRoteirizado m_respondedor;
};

TEST_F(PastaPDFTest, ConfiguredFolderIsUsedAsItIs)
{
    TIniFile ini(caminho("config.Ravendo.ini"));
    int perguntas = 0;
    // The comma expression counts the call and then returns an empty string; the test expects the
    // count to stay 0.
    DefineEscolhedorPasta([&](const QString &, const QString &) { return ++perguntas, QString(); });
    const PastaPDF r = DefinePastaPDF(m_pasta.path(), ini, caminho("progdata"));
    // An existing configured folder is returned with a '/' added, with no chooser, no message and
    // no save.
    EXPECT_EQ(r.pasta, m_pasta.path() + QLatin1Char('/'));
    EXPECT_FALSE(r.escolhidaNestaExecucao);
    EXPECT_EQ(perguntas, 0);
    EXPECT_TRUE(m_respondedor.registros().isEmpty());
}

TEST_F(PastaPDFTest, InvalidFolderIsReportedAndAChosenOneSaved)
{
    TIniFile ini(caminho("config.Ravendo.ini"));
    QDir().mkpath(caminho("escolhida"));
    QString titulo;
    DefineEscolhedorPasta([&](const QString &t, const QString &) { return titulo = t, caminho("escolhida"); });
    // A missing folder is reported once, the chooser is called with the fixed title, and the
    // chosen folder plus '/' is both returned and saved under DANFE/CaminhoPDF.
    const PastaPDF r = DefinePastaPDF(QStringLiteral("/nao/existe"), ini, caminho("progdata"));
    EXPECT_EQ(r.pasta, caminho("escolhida") + QLatin1Char('/'));
    EXPECT_TRUE(r.escolhidaNestaExecucao);
    EXPECT_EQ(titulo, QStringLiteral("Configure a pasta onde salvar o arquivo PDF do DANFe: "));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DANFE"), QStringLiteral("CaminhoPDF"), QString()), r.pasta);
    ASSERT_EQ(m_respondedor.registros().size(), 1);
    EXPECT_EQ(m_respondedor.registros().first().texto,
              QStringLiteral(
                  "A pasta \"/nao/existe\" configurada para salvar o arquivo PDF do DANFe é inválida ou não existe."));
}

TEST_F(PastaPDFTest, WithoutAUsableFolderTheProgramDataFolderIsUsed)
{
    TIniFile ini(caminho("config.Ravendo.ini"));
    DefineEscolhedorPasta([](const QString &, const QString &) { return QString(); });
    PastaPDF r = DefinePastaPDF(QStringLiteral("/nao/existe"), ini, caminho("progdata"));
    // When the chooser returns nothing, the program-data folder plus "/PDF/" is created and used,
    // and nothing is saved.
    EXPECT_EQ(r.pasta, caminho("progdata") + QStringLiteral("/PDF/"));
    EXPECT_TRUE(QDir(r.pasta).exists());
    EXPECT_FALSE(r.escolhidaNestaExecucao);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("DANFE"), QStringLiteral("CaminhoPDF")));

    // A program-data path that already ends in '/' still yields a single '/' before "PDF/". An
    // empty setting adds no second message.
    r = DefinePastaPDF(QString(), ini, caminho("progdata") + QLatin1Char('/'));
    EXPECT_EQ(r.pasta, caminho("progdata") + QStringLiteral("/PDF/"));
    EXPECT_EQ(m_respondedor.registros().size(), 1) << "an empty setting is not reported";
}

} // namespace
