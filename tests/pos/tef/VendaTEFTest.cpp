// Card sales against the simulated payment library, loaded from the terminal folder as the vendor's
// would be: what the program answers to each request, the six result lines, and when (and with what
// status) the transaction is confirmed.
#include "AmbienteTEF.h"

#include "platform/TIniFile.h"

#include <QComboBox>
#include <QPushButton>

using namespace teftest;

namespace
{

// A complete sale: acquirer menu with one option, card-type and financing-type menus, amount and
// instalments typed, card read, PIN, card removal with the approval on the PIN pad, then the end code.
QString cenarioVenda(const QString &codigoResposta, const QString &bandeira, const QString &fim = QStringLiteral("OK"))
{
    // %1 becomes the final exec result, %2 the value of result 71 and %3 the value of result 196.
    // Every other result is fixed, so each case expects the same reference REF-778899, receipt
    // text, masked card and 1228. Each case also expects the same five confirmation fields
    // REQ0001, LOC-4455, REF-778899, 1 and REDE, which are the values of results 50, 68, 69, 54
    // and 53.
    return QStringLiteral("exec MOREDATA\n"
                          "pedido 1 54 CIELO=1\n"
                          "exec MOREDATA\n"
                          "pedido 1 41 CREDITO=01|DEBITO=02\n"
                          "exec MOREDATA\n"
                          "pedido 1 59 A VISTA=01|PARCELADO LOJA=04\n"
                          "exec MOREDATA\n"
                          "pedido 2 37\n"
                          "pedido 2 60\n"
                          "exec NOTHING\n"
                          "exec MOREDATA\n"
                          "pedido 3 0\n"
                          "pinpad DISPLAY INSIRA OU PASSE O CARTAO\n"
                          "pinpad NOTHING\n"
                          "pinpad OK\n"
                          "exec MOREDATA\n"
                          "pedido 6 0\n"
                          "pinpad DISPLAY SENHA:\n"
                          "pinpad OK\n"
                          "exec MOREDATA\n"
                          "pedido 13 0\n"
                          "pinpad DISPLAY TRANSACAO AUTORIZADA\n"
                          "pinpad DISPLAY RETIRE O CARTAO\n"
                          "pinpad OK\n"
                          "exec %1\n"
                          "resultado 71 %2\n"
                          "resultado 196 %3\n"
                          "resultado 200 ************1234\n"
                          "resultado 194 1228\n"
                          "resultado 84 VIA DO CLIENTE APROVADA\n"
                          "resultado 69 REF-778899\n"
                          "resultado 50 REQ0001\n"
                          "resultado 68 LOC-4455\n"
                          "resultado 54 1\n"
                          "resultado 53 REDE\n")
        .arg(fim, codigoResposta, bandeira);
}

// One parameter row: the sale's inputs come first, then what the run must produce. The expected
// codes come from the scripted menus: CREDITO=01 and DEBITO=02 give tipoCartao, and A VISTA=01 and
// PARCELADO LOJA=04 give tipoFinanciamento. For example, debitoUmaParcela expects card type 02 and
// financing 01.
struct CasoVenda {
    const char *nome;
    int parcelas;
    bool debito;
    const char *codigoResposta;
    const char *bandeira;
    // expected
    const char *tipoCartao;
    const char *tipoFinanciamento;
    bool autorizada;
    const char *linhaBandeira;
};

// Lets gtest print a case by its name instead of the struct's raw bytes.
void PrintTo(const CasoVenda &c, std::ostream *os)
{
    *os << c.nome;
}

class Venda : public AmbienteTEF, public ::testing::WithParamInterface<CasoVenda>
{
};

// Runs once per CasoVenda row, each with the scenario built from that row's response code and
// brand.
TEST_P(Venda, AnswersTheRequestsAndConfirmsOnlyWhatTheSaleDecides)
{
    const CasoVenda &caso = GetParam();
    escreveCenario(cenarioVenda(QLatin1String(caso.codigoResposta), QLatin1String(caso.bandeira)));

    const QStringList linhas = pos::VendaTEF(pedido(caso.parcelas, caso.debito), nullptr);

    ASSERT_EQ(linhas.size(), 6);
    // Card type, financing type and total amount are each expected to be sent twice with the same
    // value; the instalment count is sent once.
    EXPECT_EQ(enviados(PWINFO_CARDTYPE), QStringList(2, QLatin1String(caso.tipoCartao)));
    EXPECT_EQ(enviados(PWINFO_FINTYPE), QStringList(2, QLatin1String(caso.tipoFinanciamento)));
    EXPECT_EQ(enviados(PWINFO_INSTALLMENTS), QStringList{QString::number(caso.parcelas)});
    // 12345 is R$123.45 in its normalised form, matching the log line checked at the end.
    EXPECT_EQ(enviados(PWINFO_TOTAMNT), QStringList(2, QStringLiteral("12345")));
    EXPECT_EQ(enviados(PWINFO_AUTDEV).value(0), QStringLiteral("QUINTARA SISTEMAS"));
    EXPECT_EQ(enviados(PWINFO_AUTCAP).value(0), QStringLiteral("15"));
    // The acquirer of the one-option menu was taken without a dialog and sent from then on.
    const TIniFile ini(pasta + QStringLiteral("/TEF.ini"));
    // The menu's only option, CIELO=1, is stored as the chosen acquirer and listed under
    // Adquirentes with the same value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("Adquirente"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Adquirentes"), QStringLiteral("CIELO"), QString()), QStringLiteral("1"));
    EXPECT_FALSE(enviados(PWINFO_VIRTMERCH).isEmpty());
    // On failure the streamed text lists what the respondent received, joined by '|'.
    EXPECT_TRUE(respondedor.registros().isEmpty()) << respondedor.textos().join(QLatin1Char('|')).toStdString();

    const QList<QStringList> confirmacoes = chamadasDe(QStringLiteral("PW_iConfirmation"));
    const QStringList campos = {QStringLiteral("REQ0001"), QStringLiteral("LOC-4455"), QStringLiteral("REF-778899"),
                                QStringLiteral("1"), QStringLiteral("REDE")};
    // Cases with response code "00" or " 00 " are expected to be approved, so surrounding spaces
    // do not change the outcome. Cases with "05", "XX" or an empty code are expected to be
    // refused.
    if (caso.autorizada) {
        EXPECT_EQ(linhas, (QStringList{QStringLiteral("REF-778899"), QStringLiteral("VIA DO CLIENTE APROVADA"),
                                       QLatin1String(caso.linhaBandeira), QStringLiteral("************1234"),
                                       QStringLiteral("1228"), QString()}));
        // Not confirmed until the sale says it was recorded; kept on disk meanwhile.
        EXPECT_TRUE(confirmacoes.isEmpty());
        // While unconfirmed, the approved reference is kept in the TransacaoAberta section of
        // TEF.ini.
        EXPECT_EQ(ini.ReadString(QStringLiteral("TransacaoAberta"), QStringLiteral("Referencia"), QString()),
                  QStringLiteral("REF-778899"));
        EXPECT_TRUE(pos::ConfirmaTEF());
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("TransacaoAberta")));
        // The status comes first, then the five fields in a fixed order: request, locator,
        // reference, 1 and REDE.
        EXPECT_EQ(chamadasDe(QStringLiteral("PW_iConfirmation")),
                  (QList<QStringList>{QStringList{QString::number(PWCNF_CNF_AUTO)} + campos}));
        // After the first ConfirmaTEF the open section is gone, so a second call has nothing to
        // confirm and returns false.
        EXPECT_FALSE(pos::ConfirmaTEF()) << "a transaction is confirmed once";
    } else {
        // A refused sale leaves both the reference line and the brand line empty.
        EXPECT_TRUE(linhas.at(0).isEmpty());
        EXPECT_TRUE(linhas.at(2).isEmpty());
        // A refused transaction is confirmed at once; the sale has nothing left to confirm or undo.
        EXPECT_EQ(confirmacoes, (QList<QStringList>{QStringList{QStringLiteral("289")} + campos}));
        EXPECT_FALSE(pos::ConfirmaTEF());
        EXPECT_FALSE(pos::DesfazTEF());
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("TransacaoAberta")));
    }
    EXPECT_TRUE(logTEF().contains(QStringLiteral("Valor da operação foi normalizado: de R$123.45 para 12345")));
    EXPECT_TRUE(logTEF().contains(QStringLiteral("CNPJ do lojista: 11222333000181")));
    EXPECT_TRUE(logTEF().contains(QStringLiteral("Ponto de captura: 12345")));
}

// The lambda names each instance after CasoVenda::nome, so failures read like
// Casos/Venda.AnswersTheRequestsAndConfirmsOnlyWhatTheSaleDecides/negada05.
INSTANTIATE_TEST_SUITE_P(
    Casos, Venda,
    ::testing::Values(CasoVenda{"debitoUmaParcela", 1, true, "00", "MAESTRO", "02", "01", true, ""},
                      CasoVenda{"creditoTresParcelas", 3, false, "00", "VISA CREDITO", "01", "04", true, "VISA "},
                      CasoVenda{"creditoAVista", 1, false, " 00 ", "MASTERCARD CREDITO", "01", "01", true,
                                "MASTERCARD "},
                      CasoVenda{"negada05", 3, false, "05", "VISA CREDITO", "01", "04", false, ""},
                      CasoVenda{"codigoNaoNumerico", 1, false, "XX", "VISA CREDITO", "01", "01", false, ""},
                      CasoVenda{"semCodigo", 1, false, "", "VISA CREDITO", "01", "01", false, ""}),
    [](const auto &linha) { return std::string(linha.param.nome); });

// Same environment as Venda, but without parameters.
class VendaTEF : public AmbienteTEF
{
};

// Undoing sends status 602417 followed by the same request, locator, reference, 1 and REDE fields
// an approval would confirm with.
TEST_F(VendaTEF, UndoingAnApprovedSaleSendsTheUndoStatusWithTheSameFieldsAndLogsTheReference)
{
    escreveCenario(cenarioVenda(QStringLiteral("00"), QStringLiteral("VISA CREDITO")));
    const QStringList linhas = pos::VendaTEF(pedido(2), nullptr);
    ASSERT_EQ(linhas.value(0), QStringLiteral("REF-778899"));
    EXPECT_TRUE(pos::DesfazTEF());
    EXPECT_EQ(chamadasDe(QStringLiteral("PW_iConfirmation")),
              (QList<QStringList>{{QStringLiteral("602417"), QStringLiteral("REQ0001"), QStringLiteral("LOC-4455"),
                                   QStringLiteral("REF-778899"), QStringLiteral("1"), QStringLiteral("REDE")}}));
    // Ties the literal used in the expected list to the constant, so both cannot drift apart.
    EXPECT_EQ(PWCNF_REV_FISC_AUT, 602417);
    EXPECT_TRUE(logExecucao().contains(QStringLiteral("REF-778899"))) << logExecucao().toStdString();
    EXPECT_TRUE(logTEF().contains(QStringLiteral("A venda não foi registrada: desfazendo")));
    EXPECT_FALSE(pos::ConfirmaTEF());
    EXPECT_FALSE(TIniFile(pasta + QStringLiteral("/TEF.ini")).SectionExists(QStringLiteral("TransacaoAberta")));
}

// The second pedido has amount 0, so that sale ends with the invalid-amount message and six empty
// lines. The single confirmation, carrying PWCNF_REV_FISC_AUT, shows the first approval was still
// undone before that check. A lone invalid amount makes no library call at all, as the amount test
// shows.
TEST_F(VendaTEF, AnApprovalLeftOpenByTheLastSaleIsUndoneWhenTheNextOneStarts)
{
    escreveCenario(cenarioVenda(QStringLiteral("00"), QStringLiteral("VISA CREDITO")));
    ASSERT_EQ(pos::VendaTEF(pedido(), nullptr).value(0), QStringLiteral("REF-778899"));
    // The next sale starts without the first being confirmed or undone.
    const QStringList linhas = pos::VendaTEF(pedido(1, false, 0), nullptr);
    EXPECT_EQ(linhas, QStringList(6));
    const QList<QStringList> confirmacoes = chamadasDe(QStringLiteral("PW_iConfirmation"));
    ASSERT_EQ(confirmacoes.size(), 1);
    EXPECT_EQ(confirmacoes.first().value(0), QString::number(PWCNF_REV_FISC_AUT));
    EXPECT_EQ(respondedor.textos(), QStringList{QStringLiteral("O valor informado não é válido")});
}

TEST_F(VendaTEF, FirstSaleInstallsTheCapturePointAndNeverLogsTheTechnicalPassword)
{
    // novatransacao NOTINST makes opening the sale fail, so the capture point is installed first.
    // Both installation requests for field 246 are expected to carry the technical password.
    escreveCenario(QStringLiteral("novatransacao NOTINST\n"
                                  "instalacao MOREDATA\n"
                                  "pedido 2 17\n"
                                  "pedido 2 27\n"
                                  "pedido 2 28\n"
                                  "pedido 2 246\n"
                                  "instalacao MOREDATA\n"
                                  "pedido 17 246\n"
                                  "instalacao OK\n"
                                  "exec OK\n"
                                  "resultado 71 05\n"));
    const QStringList linhas = pos::VendaTEF(pedido(), nullptr);
    // The scripted result 71 is 05, so the sale after installation is refused and all six lines
    // stay empty.
    EXPECT_EQ(linhas, QStringList(6));

    QStringList novas;
    for (const QStringList &a : chamadasDe(QStringLiteral("PW_iNewTransac")))
        novas << a.value(0);
    // Expected opens: the sale (33), the installation (1), then the sale again (33).
    EXPECT_EQ(novas, (QStringList{QStringLiteral("33"), QStringLiteral("1"), QStringLiteral("33")}));
    EXPECT_EQ(enviados(PWINFO_POSID), QStringList{QStringLiteral("12345")});
    EXPECT_EQ(enviados(PWINFO_DESTTCPIP), QStringList{QStringLiteral("pgweb.exemplo.com.br:17500")});
    EXPECT_EQ(enviados(PWINFO_MERCHCNPJCPF), QStringList{QStringLiteral("11222333000181")});
    EXPECT_EQ(enviados(PWINFO_AUTHTECHUSER), QStringList(2, kSenhaTecnica));
    // The installation's requests come before the sale is opened again.
    const QList<Chamada> todas = chamadas();
    // Each index keeps the last matching call. Installation is the only "1" open, senha is the
    // last 246 parameter, and venda is the second sale open.
    qsizetype instalacao = -1, venda = -1, senha = -1;
    for (qsizetype i = 0; i < todas.size(); ++i) {
        if (todas.at(i) == QStringList{QStringLiteral("PW_iNewTransac"), QStringLiteral("1")})
            instalacao = i;
        if (todas.at(i).value(0) == QStringLiteral("PW_iAddParam") && todas.at(i).value(1) == QStringLiteral("246"))
            senha = i;
        if (todas.at(i) == QStringList{QStringLiteral("PW_iNewTransac"), QStringLiteral("33")})
            venda = i;
    }
    EXPECT_LT(instalacao, senha);
    EXPECT_LT(senha, venda);
    EXPECT_TRUE(logTEF().contains(QStringLiteral(">> Ponto de captura não instalado")));
    // The password was sent twice, yet neither log may contain it.
    EXPECT_FALSE(logTEF().contains(kSenhaTecnica));
    EXPECT_FALSE(logExecucao().contains(kSenhaTecnica));
    EXPECT_TRUE(respondedor.registros().isEmpty());
}

TEST_F(VendaTEF, LibraryNotInitialisedIsStartedWithTheTerminalFolder)
{
    // The first open reports DLLNOTINIT; PW_iInit is then called once with the terminal folder,
    // and the open is retried for two calls in total.
    escreveCenario(QStringLiteral("novatransacao DLLNOTINIT\nexec OK\nresultado 71 05\n"));
    pos::VendaTEF(pedido(), nullptr);
    EXPECT_EQ(chamadasDe(QStringLiteral("PW_iInit")), QList<QStringList>{{pasta}});
    EXPECT_EQ(chamadasDe(QStringLiteral("PW_iNewTransac")).size(), 2);
    EXPECT_TRUE(logTEF().contains(QStringLiteral(">> DLL PGWebLib.so não inicializada")));
}

TEST_F(VendaTEF, AStartThatNeverSucceedsStopsAfterThreeAttempts)
{
    // Every open fails, so the sale gives up with the attempts message and never reaches
    // PW_iExecTransac.
    escreveCenario(QStringLiteral("novatransacao INTERNALERR\n"));
    EXPECT_EQ(pos::VendaTEF(pedido(), nullptr), QStringList(6));
    EXPECT_TRUE(chamadasDe(QStringLiteral("PW_iExecTransac")).isEmpty());
    EXPECT_EQ(respondedor.textos(),
              QStringList{
                  QStringLiteral("O número máximo de tentativas de inicialização foi alcançado, operação encerrada.")});
}

TEST_F(VendaTEF, SeveralAcquirersAreOfferedInTheChoiceDialog)
{
    // Three options in the acquirer menu make the program show the frmSelAdquirente dialog instead
    // of taking one silently.
    escreveCenario(QStringLiteral("exec MOREDATA\n"
                                  "pedido 1 54 CIELO=10|REDE=20|GETNET=30\n"
                                  "exec OK\n"
                                  "resultado 71 05\n"));
    QStringList oferecidas;
    QPointer<QTimer> vigia = QuandoModal(
        [&](QWidget *janela) {
            auto *lista = janela->findChild<QComboBox *>(QStringLiteral("cbAdquirente"));
            ASSERT_NE(lista, nullptr);
            for (int i = 0; i < lista->count(); ++i)
                oferecidas << lista->itemText(i);
            // No acquirer is preselected. The handler picks index 1 (REDE) and presses continue.
            EXPECT_EQ(lista->currentIndex(), -1);
            lista->setCurrentIndex(1);
            janela->findChild<QPushButton *>(QStringLiteral("btContinuar"))->click();
        },
        QStringLiteral("frmSelAdquirente"));
    pos::VendaTEF(pedido(), nullptr);
    // Deleting through a null QPointer is a no-op, so this works whether or not the watcher timer
    // still exists.
    delete vigia.data();
    EXPECT_EQ(oferecidas, (QStringList{QStringLiteral("CIELO"), QStringLiteral("REDE"), QStringLiteral("GETNET")}));
    const TIniFile ini(pasta + QStringLiteral("/TEF.ini"));
    // The chosen REDE=20 is stored by its value 20, all three names are listed, and 20 is what
    // gets sent as the virtual merchant.
    EXPECT_EQ(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("Adquirente"), QString()), QStringLiteral("20"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Adquirentes")),
              (QStringList{QStringLiteral("CIELO"), QStringLiteral("REDE"), QStringLiteral("GETNET")}));
    EXPECT_EQ(enviados(PWINFO_VIRTMERCH), QStringList{QStringLiteral("20")});
}

TEST_F(VendaTEF, AnUnsupportedAcquirerEndsTheSaleWithLineFive)
{
    // A value of -1 in the acquirer menu marks GETNET as unsupported. The sale stops with "1" in
    // the sixth line and the total amount is never sent.
    escreveCenario(QStringLiteral("exec MOREDATA\n"
                                  "pedido 1 54 GETNET=-1\n"
                                  "exec MOREDATA\n"
                                  "pedido 2 37\n"));
    const QStringList linhas = pos::VendaTEF(pedido(), nullptr);
    EXPECT_EQ(linhas, (QStringList{QString(), QString(), QString(), QString(), QString(), QStringLiteral("1")}));
    EXPECT_EQ(
        respondedor.textos(),
        QStringList{QStringLiteral("Adquirente GETNET não suportado pelo ponto de captura. Operação não executada.")});
    EXPECT_TRUE(enviados(PWINFO_TOTAMNT).isEmpty());
}

TEST_F(VendaTEF, AnAmountNotAboveZeroStopsBeforeTheLibrary)
{
    // Zero, a negative amount and 0.004 are all expected to be refused, though 0.004 is positive.
    // The respondent is cleared each time, so each iteration checks only its own message.
    for (const double valor : {0.0, -10.0, 0.004}) {
        respondedor.limpa();
        EXPECT_EQ(pos::VendaTEF(pedido(1, false, valor), nullptr), QStringList(6)) << valor;
        EXPECT_EQ(respondedor.textos(), QStringList{QStringLiteral("O valor informado não é válido")}) << valor;
    }
    // None of the three amounts led to any library call.
    EXPECT_TRUE(chamadas().isEmpty());
}

TEST_F(VendaTEF, APendingTransactionReportedByTheHostIsConfirmedAndThisSaleIsNotMade)
{
    // The host reports a pending transaction. Its fields come from results 32519 (REQ0999), 32520
    // (LOC-PEND), 32521 (REF-PEND), 32518 (7) and 32517 (CIELO), and are confirmed in that order
    // with status 289. Nothing remains for ConfirmaTEF.
    escreveCenario(QStringLiteral("exec FROMHOSTPENDTRN\n"
                                  "resultado 32519 REQ0999\n"
                                  "resultado 32521 REF-PEND\n"
                                  "resultado 32520 LOC-PEND\n"
                                  "resultado 32518 7\n"
                                  "resultado 32517 CIELO\n"
                                  "resultado 71 00\n"
                                  "resultado 69 REF-PEND\n"));
    EXPECT_EQ(pos::VendaTEF(pedido(), nullptr), QStringList(6));
    EXPECT_EQ(chamadasDe(QStringLiteral("PW_iConfirmation")),
              (QList<QStringList>{{QStringLiteral("289"), QStringLiteral("REQ0999"), QStringLiteral("LOC-PEND"),
                                   QStringLiteral("REF-PEND"), QStringLiteral("7"), QStringLiteral("CIELO")}}));
    EXPECT_FALSE(pos::ConfirmaTEF());
}

} // namespace
