// Step 1 of an issue on the offscreen platform: filled from the demo orders, every check of
// "&Continuar" with its message and focus, the freight rules, the test-environment notice, the
// emission and exit date-times, and the events of the screen.
#include "TelasTestSupport.h"
#include "issuing/uMotorNFe.h"

#include "app/ufrmTermoHomologacao.h"
#include "issuing/uEspelhoNota.h"
#include "issuing/uEtapasEmissao.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Formatos.h"
#include "platform/Validacao.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace telastest;

namespace
{

// Checks the first confirmation screen of an issue, TfrmEspelhoNota, on the offscreen platform by
// calling its handlers directly. The fixture fixes the clock at 10:00:00.250 today in the issuer's
// time zone. It also replaces the opening of step 2 with a counter that returns a chosen result,
// so tests read whether step 2 was reached and what EmissaoAtual holds. Tests show a demo order
// through Mostra, change widgets, press continue, then compare the responder's boxes and the
// focused widget. edicao looks up a named line edit, and the lookup is flagged when the edit is
// absent.
QLineEdit *edicao(QWidget &tela, const char *nome)
{
    auto *e = tela.findChild<QLineEdit *>(QLatin1String(nome));
    EXPECT_NE(e, nullptr) << nome;
    return e;
}

class EspelhoNota : public AmbienteTelas
{
protected:
    void SetUp() override
    {
        Prepara();
        // The milliseconds let tests show that stored and shown times drop them: the emission is
        // stored as 10:00:00.
        agora = QDateTime(QDate::currentDate(), QTime(10, 0, 0, 250), FusoDoEmitente());
        // The clock reads the member each time, so a test can move time forward after the screen
        // is shown by changing agora.
        DefineRelogio([this] { return agora; });
        // Opening step 2 is replaced: each call is counted and answers resultadoEtapa2, which a
        // test may set before pressing continue.
        TfrmEspelhoNota::DefineAberturaEtapa2([this](QWidget *) {
            ++aberturasEtapa2;
            return resultadoEtapa2;
        });
    }

    // Step 1 shown for the order, active, so that focus changes are real.
    void Mostra(TfrmEspelhoNota &tela, int pedido)
    {
        // Exibe loads the order and returns false when it cannot be read; the boxes shown are
        // printed in that case.
        ASSERT_TRUE(tela.Exibe(pedido)) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
        tela.show();
        tela.activateWindow();
        // Waiting until the window is really active; without it QApplication::focusWidget would
        // not follow setFocus and the focus checks would mean nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    }

    QDateTime agora;
    // How many times step 2 was asked to open; 0 means continue stopped in step 1.
    int aberturasEtapa2 = 0;
    // What the step 2 opener returns; the screen's result and visibility after continue depend on
    // it.
    int resultadoEtapa2 = etapa2Concluida;
};

TEST_F(EspelhoNota, FillsTheHeaderFromADemoOrder)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Emissão de NFe - Confirmação de dados - Etapa 1 de 2"));
    EXPECT_EQ(tela.edtNaturezaOP()->text(), QStringLiteral("Venda a prazo"));
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.TipoPagamento, 1);
    EXPECT_EQ(tela.cboxCFOP()->currentText(), QStringLiteral("5102"));
    // The CFOP list is filled in full before the order's code is selected.
    EXPECT_EQ(tela.cboxCFOP()->count(), 264);
    EXPECT_EQ(tela.lblModalidade()->text(), QStringLiteral("Venda p/ dentro do estado"));
    EXPECT_EQ(tela.edtDataEmit()->text(), DateToStr(agora.date()));
    EXPECT_EQ(tela.edtDataSaida()->text(), DateToStr(agora.date()));
    EXPECT_EQ(tela.edtHoraSaida()->text(), QStringLiteral("10:01:00"));
    EXPECT_EQ(tela.edtNumNFE()->text(), QStringLiteral("1"));
    EXPECT_EQ(edicao(tela, "edtRazaoSocial")->text(), QStringLiteral("Comercial Paulista de Papéis Ltda"));
    EXPECT_EQ(edicao(tela, "edtLogradouro")->text(), QStringLiteral("Rua Barão de Jaguara"));
    EXPECT_EQ(edicao(tela, "edtEndNumero")->text(), QStringLiteral("900"));
    EXPECT_EQ(edicao(tela, "edtMunicipio")->text(), QStringLiteral("Campinas"));
    EXPECT_EQ(edicao(tela, "edtBairro")->text(), QStringLiteral("Centro"));
    EXPECT_EQ(edicao(tela, "edtCEP")->text(), QStringLiteral("13015001"));
    EXPECT_EQ(tela.cboxEstado()->currentText(), QStringLiteral("SP"));
    // Digits only: the customer's CNPJ is stored with its punctuation.
    const QString cnpj = edicao(tela, "edtCNPJ")->text();
    EXPECT_EQ(cnpj.size(), 14);
    EXPECT_TRUE(ValidaCNPJ(cnpj)) << cnpj.toStdString();
    EXPECT_FALSE(tela.ComboIE()->currentText().isEmpty());
    // Freight is shown with a decimal comma and two places, and kept as Currency in the step
    // record.
    EXPECT_EQ(tela.edtValorFrete()->text(), QStringLiteral("15,00"));
    EXPECT_EQ(EmissaoAtual.DadosEtapa1.FretePedido, Currency::fromInt(15));
    // Order 2 brings no freight mode, so all four radio buttons start unchecked; with non-zero
    // freight continue then refuses until one is chosen.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(tela.rbFrete(i)->isChecked());
    // Neither the customer-update box nor the contingency box is visible on a freshly filled
    // screen.
    EXPECT_TRUE(tela.chkAtualizarTabCli()->isHidden());
    EXPECT_TRUE(tela.chkSVC()->isHidden());
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.LkCli, 2);
    EXPECT_EQ(EmissaoAtual.DadosEtapa1.LkReceb, 3);
    // The moment the screen was shown is saved; for today's date the emission time is later taken
    // from it.
    EXPECT_EQ(EmissaoAtual.DadosEtapa1.MomentoExibicao, agora);
    EXPECT_TRUE(textoLog().contains(QStringLiteral("frmEspelhoNota - Concluído o preenchimento da tela.")));
    // Filling the screen must raise no box at all.
    EXPECT_TRUE(respondedor().registros().isEmpty()) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
}

TEST_F(EspelhoNota, APersonWithoutStateRegistrationIsExemptAndAnotherStateGetsCfop6102)
{
    {
        TfrmEspelhoNota tela;
        Mostra(tela, 1);
        // Order 1's recipient has an 11-digit document, and the IE shows as ISENTO.
        EXPECT_EQ(tela.ComboIE()->currentText(), QStringLiteral("ISENTO"));
        EXPECT_EQ(edicao(tela, "edtCNPJ")->text().size(), 11);
        EXPECT_EQ(tela.edtNaturezaOP()->text(), QStringLiteral("Venda a vista"));
        EXPECT_EQ(tela.edtValorFrete()->text(), QStringLiteral("0,00"));
    }
    {
        TfrmEspelhoNota tela;
        Mostra(tela, 3);
        EXPECT_EQ(tela.cboxEstado()->currentText(), QStringLiteral("RJ"));
        EXPECT_EQ(tela.cboxCFOP()->currentText(), QStringLiteral("6102"));
        EXPECT_EQ(tela.cboxCFOP()->currentIndex(), 125);
        EXPECT_EQ(tela.lblModalidade()->text(), QStringLiteral("Venda p/ fora do estado"));
        // Changing the UF chooses the CFOP again.
        tela.cboxEstado()->setEditText(QStringLiteral("SP"));
        EXPECT_EQ(tela.cboxCFOP()->currentText(), QStringLiteral("5102"));
        EXPECT_EQ(tela.lblModalidade()->text(), QStringLiteral("Venda p/ dentro do estado"));
    }
}

TEST_F(EspelhoNota, AnUnknownOrderIsShownAndTheScreenDoesNotOpen)
{
    TfrmEspelhoNota tela;
    // The error box is shown and Exibe returns false before anything is displayed.
    EXPECT_FALSE(tela.Exibe(999));
    ASSERT_EQ(mensagens(1).size(), 1);
    EXPECT_EQ(
        mensagens(1).first(),
        QStringLiteral("Ocorreu um erro na leitura dos dados: ERRO: Registro 999 não localizado no banco de dados"));
    // Execute with the same order gives Rejected without showing the screen.
    EXPECT_EQ(TfrmEspelhoNota::Execute(999), QDialog::Rejected);
}

TEST_F(EspelhoNota, EditingTheAddressOffersToUpdateTheCustomerOnlyForAnOrderWithACustomer)
{
    {
        TfrmEspelhoNota tela;
        Mostra(tela, 2);
        EXPECT_TRUE(tela.chkAtualizarTabCli()->isHidden());
        // Text set in code does not mark the customer data as changed; only typed keys do, as the
        // next lines show.
        tela.ComboIE()->setEditText(QStringLiteral("ISENTO")); // not typed: no change of the customer
        EXPECT_TRUE(tela.chkAtualizarTabCli()->isHidden());
        tela.ComboIE()->setEditText(QString());
        // Typing "isento" is a real edit, so the update box appears.
        QTest::keyClicks(tela.ComboIE(), QStringLiteral("isento"));
        EXPECT_FALSE(tela.chkAtualizarTabCli()->isHidden());
        QTest::keyClicks(edicao(tela, "edtBairro"), QStringLiteral("x"));
        // Once a field is edited, the box's tooltip starts with the explanation of the customer
        // update.
        EXPECT_TRUE(tela.chkAtualizarTabCli()->toolTip().startsWith(
            QStringLiteral("Atualiza o cadastro deste cliente com as\n")));
        // Ticking the box is what makes step 1 set AtualizarCliente.
        QTest::mouseClick(tela.chkAtualizarTabCli(), Qt::LeftButton);
        // A freight mode is needed for continue to pass with order 2's freight.
        tela.rbFrete(freteEmitente)->setChecked(true);
        tela.btContinuarClick();
        EXPECT_EQ(aberturasEtapa2, 1);
        EXPECT_TRUE(EmissaoAtual.DadosEtapa1.AtualizarCliente);
        // The lower-case exemption typed in reaches the record in upper case.
        EXPECT_EQ(EmissaoAtual.DadosDestinatario.IE, QStringLiteral("ISENTO"));
        // The typed letter is appended to the stored district, giving "Centrox".
        EXPECT_EQ(EmissaoAtual.DadosDestinatario.Bairro, QStringLiteral("Centrox"));
    }
    {
        TfrmEspelhoNota tela;
        Mostra(tela, 5); // counter sale, no customer
        QTest::keyClicks(edicao(tela, "edtBairro"), QStringLiteral("x"));
        QTest::keyClicks(tela.ComboIE(), QStringLiteral("1"));
        // With no customer there is nothing to update, so edits never reveal the box.
        EXPECT_TRUE(tela.chkAtualizarTabCli()->isHidden());
    }
}

// --- The checks of "&Continuar", in order --------------------------------------------------------------

struct CasoVerificacao {
    const char *nome;
    // Changes one or more widgets on an otherwise valid screen; only the first failing check may
    // be reported.
    std::function<void(TfrmEspelhoNota &)> altera;
    QString mensagem;
    const char *foco; // "" when the check names no control
};

class VerificacaoEtapa1 : public EspelhoNota, public ::testing::WithParamInterface<CasoVerificacao>
{
};

TEST_P(VerificacaoEtapa1, ShowsTheFirstFailureAndFocusesItsField)
{
    const CasoVerificacao &caso = GetParam();
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    // The freight mode is set first, so that apart from the case's change the screen would pass.
    tela.rbFrete(freteEmitente)->setChecked(true);
    caso.altera(tela);
    tela.btContinuarClick();

    // A refused check must not reach step 2.
    EXPECT_EQ(aberturasEtapa2, 0);
    EXPECT_EQ(mensagens(1), QStringList{caso.mensagem});
    // The controls stay enabled after a refusal, so the user can correct the field and press
    // again.
    EXPECT_TRUE(tela.btContinuar()->isEnabled());
    EXPECT_TRUE(tela.edtNaturezaOP()->isEnabled());
    // Cases whose check names no control skip the focus comparison.
    if (*caso.foco) {
        QWidget *foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        // An editable combo box keeps the focus in its line edit.
        if (foco->objectName().isEmpty() && foco->parentWidget())
            foco = foco->parentWidget();
        EXPECT_EQ(foco->objectName(), QLatin1String(caso.foco));
    }
}

void texto(TfrmEspelhoNota &t, const char *nome, const QString &valor)
{
    // setText emits textChanged but not textEdited, which is how this helper differs from
    // QTest::keyClicks.
    t.findChild<QLineEdit *>(QLatin1String(nome))->setText(valor);
}

QString dataRelativa(int dias)
{
    // Dates use DateToStr, the format the screen's date fields expect; -1 gives yesterday and 1
    // gives tomorrow.
    return DateToStr(QDate::currentDate().addDays(dias));
}

// The cases follow the order in which continue runs its checks. SoAPrimeiraFalha empties two
// fields but expects only the first message. The weight cases expect no focus.
// SemModalidadeDeFrete relies on order 2's 15,00 freight, since zero freight picks "Sem frete" on
// its own.
INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacaoEtapa1,
    ::testing::Values(
        CasoVerificacao{"NaturezaVazia", [](auto &tela) { texto(tela, "edtNaturezaOP", QStringLiteral("   ")); },
                        QStringLiteral("É necessário preencher o campo \"Natureza da Operação\""), "edtNaturezaOP"},
        CasoVerificacao{"SoAPrimeiraFalha",
                        [](auto &tela) {
                            // Both fields are emptied; the nature check runs first, so only its
                            // message may appear.
                            texto(tela, "edtNaturezaOP", QString());
                            texto(tela, "edtRazaoSocial", QString());
                        },
                        QStringLiteral("É necessário preencher o campo \"Natureza da Operação\""), "edtNaturezaOP"},
        CasoVerificacao{"SemCFOP", [](auto &tela) { tela.cboxCFOP()->setCurrentIndex(-1); },
                        QStringLiteral("É necessário preencher o campo \"CFOP\""), "cboxCFOP"},
        CasoVerificacao{"DataEmissaoInvalida", [](auto &tela) { texto(tela, "edtDataEmit", QStringLiteral("31/02/2026")); },
                        QStringLiteral("A data de emissão não está válida"), "edtDataEmit"},
        CasoVerificacao{"DataSaidaInvalida", [](auto &tela) { texto(tela, "edtDataSaida", QStringLiteral("amanhã")); },
                        QStringLiteral("A data da saída não está válida"), "edtDataSaida"},
        CasoVerificacao{"SaidaAntesDaEmissao", [](auto &tela) { texto(tela, "edtDataSaida", dataRelativa(-1)); },
                        QStringLiteral("A data da saída não pode ser anterior à data de emissão."), "edtDataSaida"},
        CasoVerificacao{"EmissaoAmanha",
                        [](auto &tela) {
                            // The exit date moves with the emission, so the exit-before-emission
                            // check, which runs earlier, does not fire.
                            texto(tela, "edtDataEmit", dataRelativa(1));
                            texto(tela, "edtDataSaida", dataRelativa(1));
                        },
                        QStringLiteral("A data de emissão não pode ser posterior a data de hoje."), "edtDataEmit"},
        CasoVerificacao{"Emissao31DiasAtras", [](auto &tela) { texto(tela, "edtDataEmit", dataRelativa(-31)); },
                        QStringLiteral("A data de emissão não pode ser anterior a 30 dias."), "edtDataEmit"},
        CasoVerificacao{"HoraInvalida", [](auto &tela) { texto(tela, "edtHoraSaida", QStringLiteral("25:61:00")); },
                        QStringLiteral("Hora da saída inválida"), "edtHoraSaida"},
        CasoVerificacao{"NumeroVazio", [](auto &tela) { texto(tela, "edtNumNFE", QString()); },
                        QStringLiteral("Número da NFe inválido"), "edtNumNFE"},
        CasoVerificacao{"RazaoSocialVazia", [](auto &tela) { texto(tela, "edtRazaoSocial", QString()); },
                        QStringLiteral("É necessário preencher o campo \"Razão Social\"."), "edtRazaoSocial"},
        CasoVerificacao{"LogradouroVazio", [](auto &tela) { texto(tela, "edtLogradouro", QString()); },
                        QStringLiteral("É necessário preencher o campo \"Logradouro\" do endereço."), "edtLogradouro"},
        CasoVerificacao{"NumeroEnderecoVazio", [](auto &tela) { texto(tela, "edtEndNumero", QStringLiteral(" ")); },
                        QStringLiteral("É necessário preencher o campo \"Número\" do endereço."), "edtEndNumero"},
        CasoVerificacao{"UFVazia", [](auto &tela) { tela.cboxEstado()->setEditText(QString()); },
                        QStringLiteral("É necessário informar o estado do destinatário."), "cboxEstado"},
        CasoVerificacao{"UFDeUmaLetra", [](auto &tela) { tela.cboxEstado()->setEditText(QStringLiteral("S")); },
                        QStringLiteral("É necessário informar um estado válido, com duas letras."), "cboxEstado"},
        CasoVerificacao{"UFComDigito", [](auto &tela) { tela.cboxEstado()->setEditText(QStringLiteral("S1")); },
                        QStringLiteral("É necessário informar um estado válido, com duas letras."), "cboxEstado"},
        CasoVerificacao{"UFInexistente", [](auto &tela) { tela.cboxEstado()->setEditText(QStringLiteral("XX")); },
                        QStringLiteral("O estado XX não existe!"), "cboxEstado"},
        CasoVerificacao{"CEPMalformado", [](auto &tela) { texto(tela, "edtCEP", QStringLiteral("1301")); },
                        QStringLiteral("O CEP informado não é válido."), "edtCEP"},
        CasoVerificacao{"CEPDeOutroEstado", [](auto &tela) { texto(tela, "edtCEP", QStringLiteral("20040901")); },
                        QStringLiteral("O CEP informado não pertence ao estado \"SP\"."), "edtCEP"},
        CasoVerificacao{"MunicipioVazio", [](auto &tela) { texto(tela, "edtMunicipio", QString()); },
                        QStringLiteral("É necessário informar o município do destinatário."), "edtMunicipio"},
        CasoVerificacao{"MunicipioForaDoIBGE", [](auto &tela) { texto(tela, "edtMunicipio", QStringLiteral("Atlântida")); },
                        QStringLiteral("Município não localizado na base dados do IBGE"), "edtMunicipio"},
        CasoVerificacao{"BairroVazio", [](auto &tela) { texto(tela, "edtBairro", QString()); },
                        QStringLiteral("É necessário informar o bairro do destinatário"), "edtBairro"},
        CasoVerificacao{"TelefoneVazio", [](auto &tela) { texto(tela, "edtTelefone", QString()); },
                        QStringLiteral("É necessário informar o número de telefone do destinatário"), "edtTelefone"},
        CasoVerificacao{"TelefoneCurto", [](auto &tela) { texto(tela, "edtTelefone", QStringLiteral("12345")); },
                        QStringLiteral("O número de telefone do destinatário deve ter no mínimo 6 dígitos."), "edtTelefone"},
        CasoVerificacao{"IEVazia", [](auto &tela) { tela.ComboIE()->setEditText(QString()); },
                        QStringLiteral("É necessário informar a inscrição estadual válida do destinatário (selecione ISENTO "
                                       "ou NÃO CONTRIBUINTE caso não exista)."),
                        "ComboIE"},
        CasoVerificacao{"IEInvalida", [](auto &tela) { tela.ComboIE()->setEditText(QStringLiteral("123456789")); },
                        QStringLiteral("É necessário informar a inscrição estadual válida do destinatário (selecione ISENTO "
                                       "ou NÃO CONTRIBUINTE caso não exista)."),
                        "ComboIE"},
        CasoVerificacao{"CNPJVazio", [](auto &tela) { texto(tela, "edtCNPJ", QString()); },
                        QStringLiteral("É necessário informar o CNPJ ou CPF do destinatário."), "edtCNPJ"},
        CasoVerificacao{"CNPJInvalido", [](auto &tela) { texto(tela, "edtCNPJ", QStringLiteral("11222333000100")); },
                        QStringLiteral("CNPJ ou CPF inválido!"), "edtCNPJ"},
        CasoVerificacao{"PesoBrutoInvalido", [](auto &tela) { texto(tela, "edtPesoBruto", QStringLiteral("1.5kg")); },
                        QStringLiteral("O campo peso bruto ou peso líquido está inválido."), ""},
        CasoVerificacao{"PesoLiquidoInvalido", [](auto &tela) { texto(tela, "edtPesoLiq", QStringLiteral("x")); },
                        QStringLiteral("O campo peso bruto ou peso líquido está inválido."), ""},
        CasoVerificacao{"FreteNegativo", [](auto &tela) { texto(tela, "edtValorFrete", QStringLiteral("-1,00")); },
                        QStringLiteral("O valor do frete está inválido."), "edtValorFrete"},
        CasoVerificacao{"FreteNaoNumerico", [](auto &tela) { texto(tela, "edtValorFrete", QStringLiteral("quinze")); },
                        QStringLiteral("O valor do frete está inválido."), "edtValorFrete"},
        CasoVerificacao{"CNPJTransportadoraInvalido", [](auto &tela) { texto(tela, "edtCNPJTrans", QStringLiteral("12.345.678/0001-00")); },
                        QStringLiteral("CNPJ ou CPF da transportadora inválido!"), "edtCNPJTrans"},
        CasoVerificacao{"SemModalidadeDeFrete",
                        [](auto &tela) {
                            // An exclusive group will not let its checked button be unchecked, so
                            // exclusivity is switched off while all four buttons are cleared and
                            // is restored afterwards.
                            QButtonGroup *grupo = tela.rbFrete(0)->group();
                            grupo->setExclusive(false);
                            for (int i = 0; i < 4; ++i)
                                tela.rbFrete(i)->setChecked(false);
                            grupo->setExclusive(true);
                        },
                        QStringLiteral("Selecione a forma de cobrança do frete (dentro do quadro \"Frete\", campo \"por "
                                       "conta do\")."),
                        ""}),
    [](const ::testing::TestParamInfo<CasoVerificacao> &caso) { return std::string(caso.param.nome); });

// --- Accepted values and the rules between the checks ---------------------------------------------------

// A customer's phone longer than the note's 14-character field is shown and kept whole (the customer
// update writes this record back); only the note cuts it.
TEST_F(EspelhoNota, ALongPhoneIsShownAndKeptWhole)
{
    // The sample is kTamanhoTelefoneCliente - 1 characters long, as asserted, and longer than the
    // note's field.
    const QString telefone = QStringLiteral("(19) 3234-5678 r.21");
    ASSERT_EQ(telefone.size(), kTamanhoTelefoneCliente - 1);
    // Order 2's customer is reached through TabEst3a.LkCliente.
    ASSERT_TRUE(sql({QStringLiteral("UPDATE TabCli SET telefone='") + telefone +
                     QStringLiteral("' WHERE Controle=(SELECT LkCliente FROM TabEst3a WHERE Controle=2)")}));
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    EXPECT_EQ(edicao(tela, "edtTelefone")->text(), telefone);
    // An edit is needed before the update box becomes visible and can be clicked.
    QTest::keyClicks(edicao(tela, "edtBairro"), QStringLiteral("x"));
    QTest::mouseClick(tela.chkAtualizarTabCli(), Qt::LeftButton);
    tela.rbFrete(freteEmitente)->setChecked(true);
    tela.btContinuarClick();
    ASSERT_EQ(aberturasEtapa2, 1) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(EmissaoAtual.DadosEtapa1.AtualizarCliente);
    // The whole phone, not a shortened one, is kept in the recipient record.
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.Telefone, telefone);
}

TEST_F(EspelhoNota, AValidHeaderFillsTheStepRecordsAndOpensStep2)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteDestinatario)->setChecked(true);
    // The spaces around the name are trimmed on continue, both in the field and in the record.
    texto(tela, "edtRazaoSocial", QStringLiteral("  Comercial Paulista de Papéis Ltda  "));
    texto(tela, "edtPesoBruto", QStringLiteral("12,5"));
    texto(tela, "edtTransportadora", QStringLiteral("Transportes Rápidos"));
    texto(tela, "edtCNPJTrans", QStringLiteral("11.222.333/0001-81"));
    // The lines of the observations become one text joined by semicolons in DadosAdicionais.
    tela.findChild<QPlainTextEdit *>(QStringLiteral("MemoOBS"))->setPlainText(QStringLiteral("linha 1\nlinha 2"));
    tela.btContinuarClick();

    ASSERT_EQ(aberturasEtapa2, 1) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    // The dialog's result is whatever the step 2 opener returned.
    EXPECT_EQ(tela.result(), etapa2Concluida);
    EXPECT_TRUE(respondedor().registros().isEmpty()) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(edicao(tela, "edtRazaoSocial")->text(), QStringLiteral("Comercial Paulista de Papéis Ltda"));
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.NaturezaOP, QStringLiteral("Venda a prazo"));
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.NumeroNF, 1);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DadosAdicionais, QStringLiteral("linha 1;linha 2"));
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.Nome, QStringLiteral("Comercial Paulista de Papéis Ltda"));
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.CodMunicipio, 3509502);
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.CEP, 13015001);
    // The recipient freight mode is stored as modFrete "1".
    EXPECT_EQ(EmissaoAtual.DadosTransporte.modFrete, QStringLiteral("1"));
    EXPECT_EQ(EmissaoAtual.DadosTransporte.Nome, QStringLiteral("Transportes Rápidos"));
    // "12,5" with a decimal comma is read as 12.5.
    EXPECT_DOUBLE_EQ(EmissaoAtual.DadosTransporte.pesoBruto, 12.5);
    EXPECT_EQ(EmissaoAtual.DadosEtapa1.CFOP, QStringLiteral("5102"));
}

TEST_F(EspelhoNota, ThirtyDaysAgoIsAcceptedAsAnEmissionDateAtMidnight)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteEmitente)->setChecked(true);
    // Thirty days back is still accepted; the Emissao31DiasAtras case above shows 31 refused.
    texto(tela, "edtDataEmit", dataRelativa(-30));
    tela.btContinuarClick();
    ASSERT_EQ(aberturasEtapa2, 1) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    // A past emission date cannot use the moment the screen was shown, so its time is midnight in
    // the issuer's zone.
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DataHoraEmissao,
              QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0), FusoDoEmitente()));
}

TEST_F(EspelhoNota, TodaysEmissionTakesTheMomentTheScreenWasShown)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    const QDateTime exibicao = agora;
    // The clock moves 45 s before continue, but the stored emission time still comes from the
    // shown moment, without its milliseconds.
    agora = agora.addSecs(45);
    tela.rbFrete(freteEmitente)->setChecked(true);
    tela.btContinuarClick();
    ASSERT_EQ(aberturasEtapa2, 1);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DataHoraEmissao,
              QDateTime(exibicao.date(), QTime(10, 0, 0), FusoDoEmitente()));
    // The exit is stored at the shown exit time, 10:01:00, one minute after the emission.
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DataHoraSaida,
              QDateTime(exibicao.date(), QTime(10, 1, 0), FusoDoEmitente()));
}

TEST_F(EspelhoNota, AnExitTimeBeforeTheEmissionIsRefusedAndGetsTheCurrentTime)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteEmitente)->setChecked(true);
    // 09:30:00 is earlier than the 10:00:00 emission of the same day.
    texto(tela, "edtHoraSaida", QStringLiteral("09:30:00"));
    // Two minutes pass, so the exit time put back after the refusal is 10:02:00.
    agora = agora.addSecs(120);
    tela.btContinuarClick();
    EXPECT_EQ(aberturasEtapa2, 0);
    const QString dia = DateToStr(agora.date());
    EXPECT_EQ(mensagens(1), QStringList{QStringLiteral("A data/hora da saída (") + dia +
                                        QStringLiteral(" 09:30:00) não pode ser anterior a data/hora de emissão (") +
                                        dia + QStringLiteral(" 10:00:00).")});
    EXPECT_EQ(tela.edtHoraSaida()->text(), QStringLiteral("10:02:00"));
    EXPECT_TRUE(tela.btContinuar()->isEnabled());
}

TEST_F(EspelhoNota, ALowerCaseExemptionIsUpperCasedAndPasses)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteEmitente)->setChecked(true);
    // Spaces and lower case are accepted; continue trims and upper-cases the text in the combo and
    // in the record.
    tela.ComboIE()->setEditText(QStringLiteral(" isento "));
    tela.btContinuarClick();
    ASSERT_EQ(aberturasEtapa2, 1) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tela.ComboIE()->currentText(), QStringLiteral("ISENTO"));
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.IE, QStringLiteral("ISENTO"));
    // Upper-casing is not a change of the customer's data.
    EXPECT_TRUE(tela.chkAtualizarTabCli()->isHidden());
}

TEST_F(EspelhoNota, ZeroFreightWithoutAModeChoosesNoFreight)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 1); // freight 0,00
    // No mode is set: with zero freight continue picks "Sem frete" itself and raises no box.
    tela.btContinuarClick();
    ASSERT_EQ(aberturasEtapa2, 1) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(tela.rbFrete(freteSemFrete)->isChecked());
    EXPECT_EQ(EmissaoAtual.DadosTransporte.modFrete, QStringLiteral("9"));
    EXPECT_TRUE(respondedor().registros().isEmpty());
}

TEST_F(EspelhoNota, AChangedFreightIsNotedAndTheStepGoesOn)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2); // freight 15,00
    tela.rbFrete(freteEmitente)->setChecked(true);
    // A value different from the order's 15,00 raises only a notice, and step 2 still opens.
    texto(tela, "edtValorFrete", QStringLiteral("20,00"));
    tela.btContinuarClick();
    EXPECT_EQ(mensagens(2),
              QStringList{QStringLiteral("Você alterou o valor do frete, então será necessário atualizar os "
                                         "valores desta venda no software Orvo.")});
    ASSERT_EQ(aberturasEtapa2, 1);
    // The typed value is kept as FreteInformado, while FretePedido keeps the order's value.
    EXPECT_DOUBLE_EQ(EmissaoAtual.DadosEtapa1.FreteInformado, 20.0);
}

TEST_F(EspelhoNota, ANoticeAboutTheFreightComesBeforeALaterFailure)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    // Zero differs from the order's 15,00, so the change notice is raised, and the zero rule also
    // picks a mode.
    texto(tela, "edtValorFrete", QStringLiteral("0"));
    // "123" fails the carrier check, which runs after the freight notice and the mode choice.
    texto(tela, "edtCNPJTrans", QStringLiteral("123"));
    tela.btContinuarClick();
    EXPECT_EQ(aberturasEtapa2, 0);
    EXPECT_EQ(
        respondedor().textos(),
        (QStringList{QStringLiteral("Você alterou o valor do frete, então será necessário atualizar os valores desta "
                                    "venda no software Orvo."),
                     QStringLiteral("CNPJ ou CPF da transportadora inválido!")}));
    // The zero freight without a mode chose "Sem frete" before the carrier check.
    EXPECT_TRUE(tela.rbFrete(freteSemFrete)->isChecked());
}

// --- Test-environment notice -------------------------------------------------------------------------------

TEST_F(EspelhoNota, InHomologationTheNoticeMustBeTickedBeforeStep2)
{
    DefineConfirmacaoHomologacao({}); // the real notice window
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteEmitente)->setChecked(true);

    QStringList passos;
    // QuandoModal hands the next modal window opened over tela to the callback, which drives it
    // while btContinuarClick waits.
    QuandoModal(
        [&](QWidget *janela) {
            auto *termo = qobject_cast<TfrmTermoHomologacao *>(janela);
            ASSERT_NE(termo, nullptr);
            passos << QStringLiteral("aberto");
            termo->btContinuar()->click(); // not ticked: refused, the window stays
            // The window's visibility after the unticked press is recorded so the steps list can
            // show it stayed open.
            passos << (termo->isVisible() ? QStringLiteral("continua aberto") : QStringLiteral("fechou"));
            termo->CheckCiente()->setChecked(true);
            termo->btContinuar()->click();
        },
        &tela);
    tela.btContinuarClick();

    // "fechou" never appears: the unticked press left the window open, and the ticked one let step
    // 2 open.
    EXPECT_EQ(passos, (QStringList{QStringLiteral("aberto"), QStringLiteral("continua aberto")}));
    // The unticked press produced exactly this one reminder.
    EXPECT_EQ(mensagens(0),
              QStringList{QStringLiteral("Marque a caixa ao lado esquerdo do texto para confirmar que está "
                                         "ciente que esta Nota Fiscal Eletrônica está sendo emitida em modo "
                                         "HOMOLOGAÇÃO (apenas para testes).")});
    EXPECT_EQ(aberturasEtapa2, 1);
}

TEST_F(EspelhoNota, ACancelledNoticeKeepsStep1Open)
{
    DefineConfirmacaoHomologacao({});
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteEmitente)->setChecked(true);
    // Cancelling the notice stops continue before step 2 is opened.
    QuandoModal([](QWidget *janela) { qobject_cast<TfrmTermoHomologacao *>(janela)->btCancelar()->click(); }, &tela);
    tela.btContinuarClick();
    EXPECT_EQ(aberturasEtapa2, 0);
    EXPECT_TRUE(tela.isVisible());
    // Step 1 stays open and usable after the cancelled notice.
    EXPECT_TRUE(tela.btContinuar()->isEnabled());
}

TEST_F(EspelhoNota, InProductionNoNoticeIsAsked)
{
    int perguntas = 0;
    // This confirmer counts calls and refuses, so any call would both show up in the count and
    // block step 2.
    DefineConfirmacaoHomologacao([&] {
        ++perguntas;
        return false;
    });
    // In production no homologation notice is asked.
    Configuracoes.AmbienteEmissao = taProducao;
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteEmitente)->setChecked(true);
    tela.btContinuarClick();
    EXPECT_EQ(perguntas, 0);
    EXPECT_EQ(aberturasEtapa2, 1);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.TipoAmbienteNFe, taProducao);
}

// --- Other events ----------------------------------------------------------------------------------------------

TEST_F(EspelhoNota, BackFromStep2EnablesStep1AgainAndStep2EndingClosesIt)
{
    // "Back" from step 2 makes step 1 editable again without closing it.
    resultadoEtapa2 = etapa2Voltar;
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteEmitente)->setChecked(true);
    tela.btContinuarClick();
    EXPECT_EQ(aberturasEtapa2, 1);
    EXPECT_TRUE(tela.isVisible());
    EXPECT_TRUE(tela.btContinuar()->isEnabled());
    EXPECT_TRUE(tela.edtNaturezaOP()->isEnabled());

    // Ending from step 2 closes step 1 with that same result.
    resultadoEtapa2 = etapa2Encerrar;
    tela.btContinuarClick();
    EXPECT_EQ(aberturasEtapa2, 2);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(tela.result(), etapa2Encerrar);
}

TEST_F(EspelhoNota, TheContingencyAndFuelBoxesRecomputeTheNumber)
{
    // Contingency and normal issues keep separate counters, and the shown number is the stored one
    // plus one: 7 gives 8 and 41 gives 42.
    ASSERT_TRUE(sql({QStringLiteral("UPDATE TabConfig2 SET Value='41' WHERE Key='NFe.NumDocHomologacaoSCAN'"),
                     QStringLiteral("UPDATE TabConfig2 SET Value='7' WHERE Key='NFe.NumDocHomologacao'")}));
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    EXPECT_EQ(tela.edtNumNFE()->text(), QStringLiteral("8"));
    tela.chkSVC()->setChecked(true); // ticked only by the service check: the box is never shown
    // setChecked does not emit clicked, so the handler is called directly.
    tela.chkSVCClick();
    EXPECT_EQ(tela.edtNumNFE()->text(), QStringLiteral("42"));
    tela.chkSVC()->setChecked(false);
    texto(tela, "edtNumNFE", QStringLiteral("100"));
    // Clicking the fuel box works the number out again from the normal series, replacing the typed
    // 100 with 8.
    QTest::mouseClick(tela.chkComb(), Qt::LeftButton);
    EXPECT_TRUE(tela.chkComb()->isChecked());
    EXPECT_EQ(tela.edtNumNFE()->text(), QStringLiteral("8"));
}

TEST_F(EspelhoNota, TheServiceChecksContingencyIsKeptWhenTheScreenIsShown)
{
    ASSERT_TRUE(sql({QStringLiteral("UPDATE TabConfig2 SET Value='41' WHERE Key='NFe.NumDocHomologacaoSCAN'")}));
    // A contingency already set in EmissaoAtual is carried onto the screen, ticking chkSVC and
    // using the contingency series.
    EmissaoAtual.DadosEtapa1.Contingencia = true;
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    EXPECT_TRUE(tela.chkSVC()->isChecked());
    EXPECT_EQ(tela.edtNumNFE()->text(), QStringLiteral("42"));
}

TEST_F(EspelhoNota, EnterMovesToTheNextFieldAndFromTheSubstituteIEToTheEmissionDate)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    QLineEdit *iesubst = edicao(tela, "edtIESubst");
    iesubst->setFocus();
    // Return in edtIESubst jumps to the emission date instead of the next field.
    QTest::keyClick(iesubst, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), tela.edtDataEmit());
    // Return in other fields moves the focus on and never presses continue.
    QTest::keyClick(tela.edtDataEmit(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), tela.edtDataEmit());
    EXPECT_EQ(aberturasEtapa2, 0);
    EXPECT_TRUE(tela.isVisible());
}

TEST_F(EspelhoNota, CancelClosesTheScreen)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    // A real mouse click on cancel rejects the dialog without opening step 2.
    QTest::mouseClick(tela.btCancelar(), Qt::LeftButton);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(tela.result(), QDialog::Rejected);
    EXPECT_EQ(aberturasEtapa2, 0);
}

TEST_F(EspelhoNota, Screenshot)
{
    TfrmEspelhoNota tela;
    Mostra(tela, 2);
    tela.rbFrete(freteDestinatario)->setChecked(true);
    // Typing a space marks the address as edited, so the update box appears in the image.
    QTest::keyClicks(edicao(tela, "edtBairro"), QStringLiteral(" "));
    // The short wait lets pending paint events run before the window is grabbed.
    QTest::qWait(50);
    EXPECT_TRUE(SalvaImagem(&tela, QStringLiteral("etapa1.png")));
}

} // namespace
