// The configuration screen: what it shows, the checks that refuse a save, the three stores written and
// read back after a restart, the schema rewrite on a layout change, and the window's own rules.
#include "InicialTestSupport.h"

#include "app/uConfiguracoes.h"
#include "app/uFuncoes.h"
#include "platform/Texto.h"
#include "resources/Recursos.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace menutest;

namespace
{

// Adds readers for the raw bytes of the host INI and the configuration INI, so a refused save can
// be compared byte for byte with a snapshot taken before it.
class TelaConfiguracoes : public ProgramaIniciado
{
protected:
    QByteArray bytesIniHost() const { return testsupport::readFile(m_demo.dados() + QStringLiteral("/ORVO.INI")); }
    QByteArray bytesIniConfig() const
    {
        return testsupport::readFile(m_demo.home() + QStringLiteral("/config.Ravendo.ini"));
    }
};

// Memory is read through LeValoresConfiguracoes and compared with what the opened form shows; the
// form must open unmodified and on its first tab.
TEST_F(TelaConfiguracoes, ShowsWhatIsInMemory)
{
    const TValoresConfiguracoes v = LeValoresConfiguracoes();
    // The stored CNPJ is kept with punctuation in memory, while the screen value holds only its 14
    // digits.
    EXPECT_EQ(v.CNPJ, SomenteNumeros(DadosEmitente.CNPJ));
    EXPECT_EQ(v.CNPJ.size(), 14);
    // The CEP held as a number is shown as eight digits, with its leading zero put back.
    EXPECT_EQ(v.CEP, QStringLiteral("01310100"));
    EXPECT_EQ(v.UF, QStringLiteral("SP"));
    // Radio index 1 is the Simples Nacional regime; index 0 stands for the stored "3" (regime
    // normal), as the good save shows.
    EXPECT_EQ(v.CRT, 1) << "Simples Nacional";
    EXPECT_EQ(v.Ambiente, 0);
    EXPECT_EQ(v.Versao, 1);
    EXPECT_TRUE(v.NumDocHomologacao.isEmpty()) << "a last number of 0 is not shown";
    EXPECT_EQ(v.NumSerieHomologacao, 1);
    // The SCAN series keeps its value even though its spin box is hidden.
    EXPECT_EQ(v.NumSerieHomologacaoSCAN, 900);
    EXPECT_EQ(v.CasasDecimais, QStringLiteral("2"));

    TfrmConfiguracoes form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("NFe - Configurações"));
    EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("edtCNPJ"))->text(), v.CNPJ);
    EXPECT_TRUE(form.findChild<QRadioButton *>(QStringLiteral("rgCRT1"))->isChecked());
    EXPECT_EQ(form.findChild<QSpinBox *>(QStringLiteral("spinNumSerieHomologacaoSCAN"))->value(), 900);
    EXPECT_FALSE(form.findChild<QSpinBox *>(QStringLiteral("spinNumSerieHomologacaoSCAN"))->isVisible());
    EXPECT_FALSE(form.GrupoVersao()->isVisible()) << "layout 4.00 hides the version choice";
    EXPECT_FALSE(form.Modificado());
    EXPECT_EQ(form.Abas()->currentIndex(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral(" - frmConfiguracoes: Carregando configurações na tela\n")));
    EXPECT_TRUE(SalvaImagem(form, "configuracoes"));
}

// --- Refused saves -----------------------------------------------------------------------------------

struct CasoRecusa {
    const char *nome;
    std::function<void(TValoresConfiguracoes &)> altera;
    QString texto;      // the box (or, for the emitter, the line of the list)
    QString campo = {}; // the control focused; empty for the emitter check
    int aba = -1;
};
// Gives gtest the case name, so a failure names the case instead of dumping the struct's bytes.
void PrintTo(const CasoRecusa &c, std::ostream *os)
{
    *os << c.nome;
}

class ConfiguracoesRecusadas : public TelaConfiguracoes, public ::testing::WithParamInterface<CasoRecusa>
{
};

// Before the case's own change, RazaoSocial and CRT are also altered, so any partial write or
// leftover in memory after the refusal shows up in the checks below.
TEST_P(ConfiguracoesRecusadas, WriteNothing)
{
    const CasoRecusa &c = GetParam();
    const QByteArray host = bytesIniHost();
    const QByteArray config = bytesIniConfig();
    const QString cnpj = DadosEmitente.CNPJ;
    TValoresConfiguracoes v = LeValoresConfiguracoes();
    v.RazaoSocial = QStringLiteral("OUTRA RAZAO");
    v.CRT = 0;
    // Exactly one invalid value per case; the save must return false and report it through the
    // single box.
    c.altera(v);
    TFalhaConfiguracoes falha;
    EXPECT_FALSE(SalvarConfiguracoes(v, &falha));

    // One box only, of kind 1; a second box would mean the save went on after the check.
    ASSERT_EQ(respostas().registros().size(), 1) << textos().toStdString();
    const auto &m = respostas().registros().first();
    EXPECT_EQ(m.tipo, 1);
    // Emitter faults come as one list box with a fixed header and one line per fault; field faults
    // come as a single message plus the field name and tab index in falha.
    if (c.campo.isEmpty()) {
        EXPECT_EQ(m.titulo, QStringLiteral("Configurações"));
        EXPECT_TRUE(m.texto.startsWith(QStringLiteral("As seguintes configurações estão incorretas:\n\n")));
        // The case's line must be among the list's lines; other lines may also be present.
        EXPECT_TRUE(m.texto.split(QLatin1Char('\n')).contains(c.texto)) << m.texto.toStdString();
    } else {
        EXPECT_EQ(m.texto, c.texto);
        EXPECT_EQ(falha.campo, c.campo);
        EXPECT_EQ(falha.aba, c.aba);
    }
    // Nothing written, and memory holds the stored values again.
    EXPECT_EQ(bytesIniHost(), host);
    EXPECT_EQ(bytesIniConfig(), config);
    // TabConfig2 still holds "1" for CRT although v carried index 0, so the refusal came before
    // any table write.
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.CRT")), QStringLiteral("1"));
    EXPECT_EQ(DadosEmitente.CNPJ, cnpj);
    EXPECT_NE(DadosEmitente.RazaoSocial, QStringLiteral("OUTRA RAZAO"));
    // A refused save leaves the session's valid flag as it was.
    EXPECT_TRUE(Sessao.ConfigsValidas);
}

// Cases above the decimals pair have no campo and are caught by the emitter check; the rest name
// the field and tab (2 for paths, 3 for decimals and CSTs) that the screen brings forward.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConfiguracoesRecusadas,
    ::testing::Values(
        CasoRecusa{"CNPJInvalido", [](TValoresConfiguracoes &v) { v.CNPJ = QStringLiteral("11222333000180"); },
                   QStringLiteral("- CNPJ do emitente inválido")},
        CasoRecusa{"CNPJIncompleto", [](TValoresConfiguracoes &v) { v.CNPJ = QStringLiteral("1122233300018"); },
                   QStringLiteral("- CNPJ do emitente inválido")},
        CasoRecusa{"IEInvalida", [](TValoresConfiguracoes &v) { v.IE = QStringLiteral("110042490111"); },
                   QStringLiteral("- Inscrição estadual do emitente inválida")},
        CasoRecusa{"IEDeOutroEstado",
                   [](TValoresConfiguracoes &v) {
                       // Lower-case "rj" with a matching CEP leaves the SP inscription as the
                       // fault the case looks for.
                       v.UF = QStringLiteral("rj");
                       v.CEP = QStringLiteral("20040901");
                   },
                   QStringLiteral("- Inscrição estadual do emitente inválida")},
        CasoRecusa{"CEPMalFormado", [](TValoresConfiguracoes &v) { v.CEP = QStringLiteral("00000999"); },
                   QStringLiteral("- O CEP informado não é válido.")},
        CasoRecusa{"CEPDeOutroEstado", [](TValoresConfiguracoes &v) { v.CEP = QStringLiteral("20040901"); },
                   QStringLiteral("- O CEP informado não pertence ao estado \"SP\".")},
        CasoRecusa{"CasasDecimaisUm", [](TValoresConfiguracoes &v) { v.CasasDecimais = QStringLiteral("1"); },
                   QStringLiteral("O número de casas decimais deve estar entre 2 e 4."),
                   QStringLiteral("edtCasasDecimais"), 3},
        CasoRecusa{"CasasDecimaisCinco", [](TValoresConfiguracoes &v) { v.CasasDecimais = QStringLiteral("5"); },
                   QStringLiteral("O número de casas decimais deve estar entre 2 e 4."),
                   QStringLiteral("edtCasasDecimais"), 3},
        CasoRecusa{"CasasDecimaisVazio", [](TValoresConfiguracoes &v) { v.CasasDecimais = QStringLiteral(" "); },
                   QStringLiteral("O número de casas decimais está inválido!"), QStringLiteral("edtCasasDecimais"), 3},
        CasoRecusa{"CaminhoPadraoDeQuatro", [](TValoresConfiguracoes &v) { v.CaminhoPDF = QStringLiteral(" /pdf "); },
                   QStringLiteral("Caminho padrão inválido!"), QStringLiteral("edtCaminhoPadrao"), 2},
        CasoRecusa{"CaminhoCopiaDeQuatro",
                   [](TValoresConfiguracoes &v) {
                       // The copy path is checked only because the box is ticked; the unticked
                       // "/c" below is accepted.
                       v.CriarCopia = true;
                       v.CaminhoCopia = QStringLiteral("/cop");
                   },
                   QStringLiteral("Caminho da cópia inválido!"), QStringLiteral("edtCaminhoCopia"), 2},
        CasoRecusa{"CSTPisInvalido", [](TValoresConfiguracoes &v) { v.CSTPis = QStringLiteral("10"); },
                   QStringLiteral("O CST do PIS está com um valor incorreto."), QStringLiteral("edtCSTPis"), 3},
        CasoRecusa{"CSTCofinsVazio", [](TValoresConfiguracoes &v) { v.CSTCofins.clear(); },
                   QStringLiteral("O CST do Cofins está com um valor incorreto."), QStringLiteral("edtCSTCofins"), 3}),
    [](const ::testing::TestParamInfo<CasoRecusa> &caso) { return std::string(caso.param.nome); });

// An empty PDF path and a short copy path with its box unticked both pass, and the PDF path is
// written as an empty value.
TEST_F(TelaConfiguracoes, AnEmptyPdfPathOrAnUntickedShortCopyPathIsAccepted)
{
    TValoresConfiguracoes v = LeValoresConfiguracoes();
    v.CaminhoPDF.clear();
    v.CriarCopia = false;
    v.CaminhoCopia = QStringLiteral("/c");
    EXPECT_TRUE(SalvarConfiguracoes(v)) << textos().toStdString();
    TIniFile cfg(m_demo.home() + QStringLiteral("/config.Ravendo.ini"));
    // The "x" default tells a missing key apart from one written empty.
    EXPECT_EQ(cfg.ReadString(QStringLiteral("DANFE"), QStringLiteral("CaminhoPDF"), QStringLiteral("x")), QString());
}

TEST_F(TelaConfiguracoes, DecimalsTwoToFourAreAccepted)
{
    // The bounds 2 and 4 and the value between are each saved in turn; the boxes are cleared on
    // each pass so a failure message shows only that pass.
    for (const char *casas : {"2", "3", "4"}) {
        SCOPED_TRACE(casas);
        respostas().limpa();
        TValoresConfiguracoes v = LeValoresConfiguracoes();
        v.CasasDecimais = QLatin1String(casas);
        EXPECT_TRUE(SalvarConfiguracoes(v)) << textos().toStdString();
        EXPECT_EQ(iniHost(QStringLiteral("Ravendo.exe"), QStringLiteral("CasasDecimais")), QLatin1String(casas));
        // The save also updates the decimals held in memory, not just the INI.
        EXPECT_EQ(Configuracoes.nCasasDecimais, QString::fromLatin1(casas).toInt());
    }
}

// --- A good save ----------------------------------------------------------------------------------------

TEST_F(TelaConfiguracoes, ValidDataGoesToTheThreeStoresAndComesBackAfterARestart)
{
    // A full valid save: every field is changed, then checked in each of the three stores, in
    // memory and again after a restart.
    TValoresConfiguracoes v = LeValoresConfiguracoes();
    // Leading and trailing spaces are trimmed on save, giving "PAPELARIA NOVA LTDA".
    v.RazaoSocial = QStringLiteral("  PAPELARIA NOVA LTDA ");
    v.Fantasia = QStringLiteral("Papelaria Nova");
    v.Telefone = QStringLiteral("1144445555");
    v.Logradouro = QStringLiteral("Rua Augusta");
    v.Numero = QStringLiteral("2000");
    v.Complemento = QString();
    v.Bairro = QStringLiteral("Jardins");
    v.Email = QStringLiteral("fiscal@papelaria.exemplo.com.br");
    v.Site = QStringLiteral("www.papelaria.exemplo.com.br");
    v.CEP = QStringLiteral("1414000"); // kept with its leading zero
    // Lower-case "sp" is stored upper-case as "SP".
    v.UF = QStringLiteral("sp");
    // Screen indexes map to table codes: CRT index 0 is written as "3" and Ambiente index 1 as
    // "2", which read back as crtRegimeNormal and taProducao.
    v.CRT = 0;
    v.Ambiente = 1;
    v.NumDocHomologacao = QStringLiteral("41");
    v.NumSerieHomologacao = 2;
    v.NumDocProducao = QStringLiteral("1500");
    v.NumSerieProducao = 3;
    v.CaminhoPDF = QStringLiteral("/tmp/pdfs");
    v.CriarCopia = true;
    v.CaminhoCopia = QStringLiteral("/tmp/copias/");
    v.ExibirDanfe = true;
    v.PerguntaCaminho = true;
    v.NumCopias = 2;
    v.CasasDecimais = QStringLiteral("3");
    v.CSTPis = QStringLiteral("01");
    v.CSTCofins = QStringLiteral("50");
    // Stops here on failure, since every check below depends on the save.
    ASSERT_TRUE(SalvarConfiguracoes(v)) << textos().toStdString();

    // A good save shows one box of kind 2, unlike refusals and errors, which use kind 1.
    ASSERT_EQ(respostas().registros().size(), 1);
    EXPECT_EQ(respostas().registros().first().tipo, 2);
    EXPECT_EQ(respostas().registros().first().texto, QStringLiteral("Configurações gravadas com sucesso!"));
    // The configuration INI is written before the host INI, and the summary line comes last with
    // the upper-cased UF.
    EXPECT_TRUE(iniciotest::NaOrdem(
        log(),
        {QStringLiteral(" - Gravando configurações no arquivo INI ") + m_demo.home() +
             QStringLiteral("/config.Ravendo.ini\n"),
         QStringLiteral(" - Gravando configurações no arquivo INI ") + m_demo.dados() + QStringLiteral("/ORVO.INI\n"),
         QStringLiteral(" - Configurações gravadas. Emitente: CNPJ ") + v.CNPJ + QStringLiteral(" - IE: ") + v.IE +
             QStringLiteral(" - UF: SP - Email: fiscal@papelaria.exemplo.com.br\n")}));

    // Host INI.
    EXPECT_EQ(iniHost(QStringLiteral("Geral"), QStringLiteral("RazaoSocial")), QStringLiteral("PAPELARIA NOVA LTDA"));
    EXPECT_EQ(iniHost(QStringLiteral("Geral"), QStringLiteral("CEP")), QStringLiteral("01414000"));
    EXPECT_EQ(iniHost(QStringLiteral("Geral"), QStringLiteral("Estado")), QStringLiteral("SP"));
    // v sets no city code, yet the save writes one.
    EXPECT_EQ(iniHost(QStringLiteral("Geral"), QStringLiteral("CodCidade")), QStringLiteral("3550308"));
    // An empty complement is written as an empty value, not left with the old one.
    EXPECT_EQ(iniHost(QStringLiteral("Geral"), QStringLiteral("Complemento")), QString());
    EXPECT_EQ(iniHost(QStringLiteral("Ravendo.exe"), QStringLiteral("CasasDecimais")), QStringLiteral("3"));
    EXPECT_EQ(iniHost(QStringLiteral("Ravendo.exe"), QStringLiteral("CSTCOFINS")), QStringLiteral("50"));
    // TabConfig2.
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.CRT")), QStringLiteral("3"));
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.Ambiente")), QStringLiteral("2"));
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.NumDocHomologacao")), QStringLiteral("41"));
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.NumSerieProducao")), QStringLiteral("3"));
    // Keys the screen doesn't change, such as the SCAN series, keep their stored values.
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.NumSerieHomologacaoSCAN")), QStringLiteral("900"));
    // Version index 1 is stored as "4".
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.Versao")), QStringLiteral("4"));
    // Configuration INI.
    TIniFile cfg(m_demo.home() + QStringLiteral("/config.Ravendo.ini"));
    const QString danfe = QStringLiteral("DANFE");
    // A trailing slash is added to the PDF path; the copy path already had one and is left as it
    // was.
    EXPECT_EQ(cfg.ReadString(danfe, QStringLiteral("CaminhoPDF"), QString()), QStringLiteral("/tmp/pdfs/"));
    EXPECT_EQ(cfg.ReadString(danfe, QStringLiteral("CaminhoAuxPDF"), QString()), QStringLiteral("/tmp/copias/"));
    // Ticked boxes are written as "1".
    EXPECT_EQ(cfg.ReadString(danfe, QStringLiteral("PDFAux"), QString()), QStringLiteral("1"));
    EXPECT_EQ(cfg.ReadString(danfe, QStringLiteral("MostraDanfe"), QString()), QStringLiteral("1"));
    EXPECT_EQ(cfg.ReadString(danfe, QStringLiteral("NumCopiasImpressao"), QString()), QStringLiteral("2"));

    // Memory was read again, and a new run reads the same.
    EXPECT_EQ(DadosEmitente.CRT, crtRegimeNormal);
    EXPECT_EQ(Configuracoes.AmbienteEmissao, taProducao);
    // After reinicia everything is read again from the stores, so these values prove what was
    // persisted, not what stayed in memory.
    reinicia();
    TValoresConfiguracoes lido = LeValoresConfiguracoes();
    EXPECT_EQ(lido.RazaoSocial, QStringLiteral("PAPELARIA NOVA LTDA"));
    EXPECT_EQ(lido.Telefone, v.Telefone);
    EXPECT_EQ(lido.CEP, QStringLiteral("01414000"));
    EXPECT_EQ(lido.Email, v.Email);
    EXPECT_EQ(lido.Site, v.Site);
    EXPECT_EQ(lido.CRT, 0);
    EXPECT_EQ(lido.Ambiente, 1);
    EXPECT_EQ(lido.NumDocHomologacao, QStringLiteral("41"));
    EXPECT_EQ(lido.NumSerieHomologacao, 2);
    EXPECT_EQ(lido.NumDocProducao, QStringLiteral("1500"));
    EXPECT_EQ(lido.NumSerieProducao, 3);
    EXPECT_EQ(lido.CaminhoPDF, QStringLiteral("/tmp/pdfs/"));
    EXPECT_TRUE(lido.CriarCopia);
    EXPECT_TRUE(lido.ExibirDanfe);
    EXPECT_TRUE(lido.PerguntaCaminho);
    EXPECT_EQ(lido.NumCopias, 2);
    EXPECT_EQ(lido.CasasDecimais, QStringLiteral("3"));
    EXPECT_EQ(lido.CSTPis, QStringLiteral("01"));
    EXPECT_EQ(lido.CSTCofins, QStringLiteral("50"));
    // A good save leaves the session marked valid.
    EXPECT_TRUE(Sessao.ConfigsValidas);
}

TEST_F(TelaConfiguracoes, AFailingSettingsTableReportsTheWholeSaveAsFailed)
{
    // With the number row gone its write fails, and the save reports failure although earlier
    // steps already ran: CRT (index 0) is already "3", while the series 7, which comes later,
    // never reaches the table and stays "1".
    ExecutaSQL(QStringLiteral("DELETE FROM TabConfig2 WHERE Key='NFe.NumDocHomologacao'"));
    TValoresConfiguracoes v = LeValoresConfiguracoes();
    v.CRT = 0;
    v.NumSerieHomologacao = 7;
    EXPECT_FALSE(SalvarConfiguracoes(v));
    EXPECT_EQ(respostas().textos().last(), QStringLiteral("ERRO! As configurações NÃO foram gravadas."));
    // The host INI was written first and stays written; the chain stopped at the missing key.
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.CRT")), QStringLiteral("3"));
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.NumSerieHomologacao")), QStringLiteral("1"));
}

// --- Layout version -----------------------------------------------------------------------------------------

TEST_F(TelaConfiguracoes, AVersionChangeWritesTheSchemasAgain)
{
    // The schema folder path is joined to file names directly, so it ends with a separator.
    const QString schemas = Sessao.PastaSchemas;
    const QString alterado = schemas + QStringLiteral("nfe_v4.00.xsd");
    // One schema is tampered with and a stray file is added; after a version change the folder
    // must hold exactly the schema set, with the tampered file restored from the resources copy.
    ASSERT_TRUE(testsupport::writeFile(alterado, "<!-- alterado -->"));
    ASSERT_TRUE(testsupport::writeFile(schemas + QStringLiteral("sobra.xsd"), "x"));

    TValoresConfiguracoes v = LeValoresConfiguracoes();
    // Version index 0 is stored as "3" and read as ve310.
    v.Versao = 0;
    ASSERT_TRUE(SalvarConfiguracoes(v)) << textos().toStdString();
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.Versao")), QStringLiteral("3"));
    EXPECT_EQ(Configuracoes.VersaoNFe, ve310);
    EXPECT_EQ(QDir(schemas).entryList(QDir::Files).size(), int(recursos::NomesSchemas().size()));
    EXPECT_EQ(testsupport::readFile(alterado),
              testsupport::readFile(testsupport::resourcesDir() + QStringLiteral("/schemas/nfe_v4.00.xsd")));

    // Back to 4.00: the old layout's marker file goes too.
    const QString marcador = m_demo.dados() + QStringLiteral("/ORVO.NFE");
    // A marker file standing for the old layout is planted, so returning to "4" can be shown to
    // delete it.
    ASSERT_TRUE(testsupport::writeFile(marcador, "3.10"));
    v = LeValoresConfiguracoes();
    v.Versao = 1;
    ASSERT_TRUE(SalvarConfiguracoes(v)) << textos().toStdString();
    EXPECT_EQ(valorConfig2(QStringLiteral("NFe.Versao")), QStringLiteral("4"));
    EXPECT_FALSE(QFileInfo::exists(marcador));

    // Without a change the schemas are left alone.
    ASSERT_TRUE(testsupport::writeFile(alterado, "<!-- alterado de novo -->"));
    v = LeValoresConfiguracoes();
    ASSERT_TRUE(SalvarConfiguracoes(v));
    EXPECT_EQ(testsupport::readFile(alterado), QByteArray("<!-- alterado de novo -->"));
}

// --- The window ---------------------------------------------------------------------------------------------

TEST_F(TelaConfiguracoes, SalvarWithoutAChangeClosesWithoutWriting)
{
    // Salvar with nothing modified accepts and closes the dialog without any box and without
    // touching either INI.
    const QByteArray host = bytesIniHost();
    const QByteArray config = bytesIniConfig();
    TfrmConfiguracoes form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.btSalvar(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(respostas().registros().isEmpty()) << textos().toStdString();
    EXPECT_EQ(bytesIniHost(), host);
    EXPECT_EQ(bytesIniConfig(), config);
}

// A refused save from the window keeps it open and unsaved, switches to the field's tab (3) and
// focuses the field; after a valid value is typed, the same button saves and closes.
TEST_F(TelaConfiguracoes, ARefusedSaveKeepsTheScreenOpenOnTheField)
{
    TfrmConfiguracoes form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *casas = form.findChild<QLineEdit *>(QStringLiteral("edtCasasDecimais"));
    casas->clear();
    QTest::keyClicks(casas, QStringLiteral("5"));
    EXPECT_TRUE(form.Modificado());
    QTest::mouseClick(form.btSalvar(), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Salvo());
    EXPECT_EQ(form.Abas()->currentIndex(), 3);
    EXPECT_EQ(QApplication::focusWidget(), casas);
    EXPECT_EQ(respostas().textos(), QStringList{QStringLiteral("O número de casas decimais deve estar entre 2 e 4.")});

    // Fixed, it saves and closes.
    casas->clear();
    QTest::keyClicks(casas, QStringLiteral("4"));
    QTest::mouseClick(form.btSalvar(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(iniHost(QStringLiteral("Ravendo.exe"), QStringLiteral("CasasDecimais")), QStringLiteral("4"));
}

// Records which tab is in front when the box appears.
class AbaNaHoraDaMensagem : public RespondedorMensagens
{
public:
    explicit AbaNaHoraDaMensagem(QTabWidget *abasDaTela) : m_abas(abasDaTela) {}
    // Called for each box: records the tab in front at that moment and the text, and answers IDOK
    // so the flow goes on.
    int responde(const PedidoMensagem &pedido) override
    {
        abas << m_abas->currentIndex();
        textos << pedido.texto;
        return IDOK;
    }
    QList<int> abas;
    QStringList textos;

private:
    QTabWidget *m_abas;
};

// The form is put on tab 0 before the click, so recording tab 3 at the box proves the field's tab
// was brought forward before the message appeared.
TEST_F(TelaConfiguracoes, TheFieldsTabIsInFrontBeforeTheBoxAppears)
{
    TfrmConfiguracoes form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *pis = form.findChild<QLineEdit *>(QStringLiteral("edtCSTPis"));
    ASSERT_NE(pis, nullptr);
    pis->clear();
    QTest::keyClicks(pis, QStringLiteral("48")); // not a PIS CST
    form.Abas()->setCurrentIndex(0);
    AbaNaHoraDaMensagem registro(form.Abas());
    {
        // Installed only for this block, so the recorder sees the click's box alone and is removed
        // before it goes out of scope.
        RespondedorInstalado instalado(&registro);
        QTest::mouseClick(form.btSalvar(), Qt::LeftButton);
    }
    ASSERT_EQ(registro.textos, QStringList{QStringLiteral("O CST do PIS está com um valor incorreto.")});
    EXPECT_EQ(registro.abas, QList<int>{3}) << "the box names a field the user can already see";
    EXPECT_EQ(QApplication::focusWidget(), pis);
}

TEST_F(TelaConfiguracoes, CtrlShiftWRevealsTheVersionChoice)
{
    TfrmConfiguracoes form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Abas()->setCurrentIndex(3);
    // The version group stays hidden even on its own tab until the key chord.
    EXPECT_FALSE(form.GrupoVersao()->isVisible());
    form.activateWindow();
    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form.GrupoVersao()->isVisible());
    EXPECT_TRUE(log().contains(
        QStringLiteral(" - Usuário tornou visível configuração da versão do webservice (Ctr+Shift+W)\n")));
    // The revealed choice already shows the stored version (index 1, layout 4.00).
    EXPECT_TRUE(form.findChild<QRadioButton *>(QStringLiteral("rgVersaoNFe1"))->isChecked());
}

TEST_F(TelaConfiguracoes, TheCopyPathFollowsItsBox)
{
    TfrmConfiguracoes form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *caixa = form.findChild<QCheckBox *>(QStringLiteral("checkCriarCopiaDANFe"));
    auto *caminho = form.findChild<QLineEdit *>(QStringLiteral("edtCaminhoCopia"));
    auto *botao = form.findChild<QPushButton *>(QStringLiteral("btCaminhoCopia"));
    // Unticking disables both the path and its button; ticking turns them back on.
    caixa->setChecked(false);
    EXPECT_FALSE(caminho->isEnabled());
    EXPECT_FALSE(botao->isEnabled());
    caixa->setChecked(true);
    EXPECT_TRUE(caminho->isEnabled());
    EXPECT_TRUE(botao->isEnabled());

    // "..." puts the chosen folder in the box.
    DefineEscolhedorPasta([](const QString &titulo, const QString &) {
        EXPECT_EQ(titulo, QStringLiteral("Selecione a pasta onde salvar o PDF: "));
        return QStringLiteral("/srv/copias");
    });
    QTest::mouseClick(botao, Qt::LeftButton);
    DefineEscolhedorPasta({});
    EXPECT_EQ(caminho->text(), QStringLiteral("/srv/copias"));
    // A path filled by the button counts as a change, so Salvar will write it.
    EXPECT_TRUE(form.Modificado());
}

// A telephone of two characters makes the stored emitter invalid; ValidaEmitente(false) clears the
// session flag without showing anything.
TEST_F(TelaConfiguracoes, AnInvalidStoredConfigurationMustBeSavedAgain)
{
    DadosEmitente.Telefone = QStringLiteral("12");
    ValidaEmitente(false);
    ASSERT_FALSE(Sessao.ConfigsValidas);
    TfrmConfiguracoes form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // An invalid stored configuration opens as already modified, so Salvar runs the checks instead
    // of closing silently.
    EXPECT_TRUE(form.Modificado());
    QTest::mouseClick(form.btSalvar(), Qt::LeftButton);
    // The emitter check runs on what memory had; the list is shown and the screen stays.
    EXPECT_TRUE(form.isVisible());
    ASSERT_FALSE(respostas().registros().isEmpty());
    EXPECT_EQ(respostas().registros().first().titulo, QStringLiteral("Configurações"));
}

} // namespace
