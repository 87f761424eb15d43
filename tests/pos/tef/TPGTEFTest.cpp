// The transaction alone, without the waiting window: the progress texts the operator sees, the PIN-pad
// steps and the requests that end a transaction early.
#include "AmbienteTEF.h"

#include "pos/tef/INotificaoIntf.h"
#include "pos/tef/LogTEF.h"
#include "pos/tef/TPGTEF.h"

#include <QRegularExpression>

using namespace teftest;

namespace
{

// Stands in for the waiting window and records what the transaction sends it: operator texts go to
// textos and boxes to exibidos. The repeated "Processando..." is dropped, so a test compares only
// the texts tied to a step.
class Notificacoes : public INotificaoIntf
{
public:
    void Notifica(const QString &texto) override
    {
        if (texto != QStringLiteral("Processando..."))
            textos << texto;
    }
    // Answers with no choice. Each scenario here fixes the acquirer in TEF.ini before the sale
    // starts.
    QString SelecionaAdquirente(const QStringList &) override { return QString(); }
    void Exibe(const QString &texto) override { exibidos << texto; }

    QStringList textos;
    QStringList exibidos;
};

// Everything one sale leaves behind: the reference it returned, the lines it filled and what it
// told the operator.
struct Resultado {
    QString referencia;
    QStringList linhas;
    Notificacoes notificacoes;
};

class Transacao : public AmbienteTEF
{
protected:
    // Runs one sale of 5000 cents in one installment against the scripted simulator. If the
    // transaction is still waiting for a confirmation, it is confirmed with PWCNF_REV_FISC_AUT so
    // nothing carries over. An ASSERT here only leaves this helper, and the calling test goes on
    // with whatever r already holds.
    void venda(const QString &cenarioVenda, Resultado &r)
    {
        // The acquirer is already chosen; only the steps of the case are scripted.
        ASSERT_TRUE(testsupport::writeFile(pasta + QStringLiteral("/TEF.ini"), "[GERAL]\nAdquirente=1\n"));
        escreveCenario(cenarioVenda);
        r.linhas = QStringList(6);
        tef::ParametrosVenda parametros;
        // This value is what comes back when the amount is requested. The digitadoRecusado and
        // valorOriginal cases expect it as the string "5000".
        parametros.valorCentavos = 5000;
        parametros.parcelas = 1;
        TPGTEF tef(&r.linhas, tef::LeConfiguracaoTEF(), parametros,
                   std::make_shared<TLogTEF>(pasta + QStringLiteral("/TEF.log")));
        ASSERT_TRUE(tef.SyncMethodsPGWebDLL());
        r.referencia = tef.venda(&r.notificacoes);
        if (tef.ConfirmacaoPendente())
            tef.ConfirmaTrasacao(PWCNF_REV_FISC_AUT);
    }

    // Every function the simulator recorded, in call order, with the arguments dropped.
    QStringList nomes() const
    {
        QStringList lista;
        for (const Chamada &c : chamadas())
            lista << c.first();
        return lista;
    }
};

TEST_F(Transacao, ChipSaleTellsTheOperatorWhatToAskTheCustomer)
{
    Resultado r;
    venda(QStringLiteral("exec MOREDATA\n"
                         "pedido 3 0\n"
                         "pinpad DISPLAY AGUARDE OU DIGITE\n"
                         "pinpad TIMEOUT\n"
                         "pinpad OK\n"
                         "exec MOREDATA\n"
                         "pedido 9 0\n"
                         "pinpad DISPLAY  SOLICITE A SENHA\n"
                         "pinpad OK\n"
                         "exec MOREDATA\n"
                         "pedido 10 0\n"
                         "pinpad NOTHING\n"
                         "pinpad OK\n"
                         "exec MOREDATA\n"
                         "pedido 13 0\n"
                         "pinpad DISPLAY RETIRE O CARTAO\n"
                         "pinpad DISPLAY APROVADA\n"
                         "pinpad OK\n"
                         "exec OK\n"
                         "resultado 71 00\n"
                         "resultado 69 REF-CHIP\n"
                         "resultado 84 COMPROVANTE\n"),
          r);
    EXPECT_EQ(r.referencia, QStringLiteral("REF-CHIP"));
    EXPECT_EQ(r.linhas.at(1), QStringLiteral("COMPROVANTE"));
    // The expected texts are the program's own phrasings, not the pin-pad's raw displays; the raw
    // text only reaches TEF.log, as checked below.
    EXPECT_EQ(r.notificacoes.textos,
              (QStringList{QStringLiteral("Solicite que o cliente insira o cartão"),
                           QStringLiteral("Solicite que o cliente digite a senha do cartão"),
                           QStringLiteral("Solicite que o cliente retire o cartão"),
                           QStringLiteral("Transação autorizada"), QStringLiteral("Transação autorizada")}));
    // Keeps every PW_iPP call except PW_iPPEventLoop (negative lookahead), leaving one step for
    // each of the four scripted requests, in order.
    const QStringList passos = nomes().filter(QRegularExpression(QStringLiteral("^PW_iPP(?!EventLoop)")));
    EXPECT_EQ(passos, (QStringList{QStringLiteral("PW_iPPGetCard"), QStringLiteral("PW_iPPGoOnChip"),
                                   QStringLiteral("PW_iPPFinishChip"), QStringLiteral("PW_iPPRemoveCard")}));
    EXPECT_TRUE(logTEF().contains(QStringLiteral("Mensagem retornada por PGWebLib.so: AGUARDE OU DIGITE")));
}

// One way a transaction can end early. The scenario, the call counts it must produce and a check
// over the extra PW_iAddParam values.
struct CasoFim {
    const char *nome;
    const char *cenario;
    int execucoes;       // PW_iExecTransac calls made
    bool confirmada;     // the transaction got a confirmation
    const char *exibido; // box shown, if any
    std::function<void(const QList<QStringList> &addParam)> confere;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const CasoFim &c, std::ostream *os)
{
    *os << c.nome;
}

class FimDaTransacao : public Transacao, public ::testing::WithParamInterface<CasoFim>
{
};

TEST_P(FimDaTransacao, EndsWhereTheRequestsSay)
{
    const CasoFim &caso = GetParam();
    Resultado r;
    venda(QString::fromUtf8(caso.cenario), r);
    EXPECT_TRUE(r.referencia.isEmpty());
    EXPECT_EQ(chamadasDe(QStringLiteral("PW_iExecTransac")).size(), caso.execucoes);
    EXPECT_EQ(chamadasDe(QStringLiteral("PW_iConfirmation")).size(), caso.confirmada ? 1 : 0);
    // An empty exibido (first char NUL) means no box may be shown at all.
    EXPECT_EQ(r.notificacoes.exibidos, *caso.exibido ? QStringList{QString::fromUtf8(caso.exibido)} : QStringList());
    QList<QStringList> adicionados = chamadasDe(QStringLiteral("PW_iAddParam"));
    // The mandatory four and the acquirer are sent every time; the case looks at the rest.
    adicionados.removeIf([](const QStringList &a) {
        const int id = a.value(0).toInt();
        return id == PWINFO_AUTDEV || id == PWINFO_AUTVER || id == PWINFO_AUTNAME || id == PWINFO_AUTCAP ||
               id == PWINFO_VIRTMERCH;
    });
    caso.confere(adicionados);
}

// One expected PW_iAddParam argument list: the identifier as text, then the value.
QStringList par(int id, const char *valor)
{
    return {QString::number(id), QString::fromUtf8(valor)};
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FimDaTransacao,
    ::testing::Values(
        CasoFim{"pinPadEsgotaOTempo", "exec MOREDATA\npedido 5 0\npinpad NOTHING\npinpad TIMEOUT\nexec OK\n", 1, false,
                "", [](const auto &a) { EXPECT_TRUE(a.isEmpty()); }},
        CasoFim{"tipoDeDadoDesconhecido", "exec MOREDATA\npedido 99 0\nexec OK\nresultado 71 05\n", 2, true,
                "TIPO DE DADOS DESCONHECIDO : 99", [](const auto &a) { EXPECT_TRUE(a.isEmpty()); }},
        // A refusal of a value the program knows is ignored; of any other, it ends the transaction.
        CasoFim{"digitadoRecusado",
                "addparam 37 -2499\naddparam 999 -2499\nexec MOREDATA\npedido 2 37\npedido 2 999\npedido 2 60\n"
                "exec OK\n",
                1, false, "",
                [](const auto &a) {
                    // Request 37 is answered with the 5000 amount and its refusal is ignored; 999
                    // goes out empty and its refusal ends things, so nothing for 60 is sent and
                    // only one PW_iExecTransac happens.
                    EXPECT_EQ(a, (QList<QStringList>{par(37, "5000"), par(999, "")}));
                }},
        // The original amount of a voided transaction ends the batch at once.
        CasoFim{"valorOriginal", "exec MOREDATA\npedido 2 96\npedido 2 37\nexec OK\nresultado 71 05\n", 2, true, "",
                [](const auto &a) { EXPECT_EQ(a, QList<QStringList>{par(96, "5000")}); }},
        // A menu answers its request and leaves the rest of the batch.
        CasoFim{"menus",
                "exec MOREDATA\npedido 1 62 PRODUTO A=7|PRODUTO B=8\npedido 2 37\n"
                "exec MOREDATA\npedido 1 45 X=1\nexec MOREDATA\npedido 1 999 S=1|N=0\nexec OK\nresultado 71 05\n",
                4, true, "",
                [](const auto &a) {
                    // 62 gets 7, the value after '=' of the first option. The 37 request in the
                    // same batch is never answered, and each menu costs a further PW_iExecTransac,
                    // four in all.
                    EXPECT_EQ(a, (QList<QStringList>{par(62, "7"), par(45, "1"), par(999, "")}));
                }}),
    [](const auto &linha) { return std::string(linha.param.nome); });

} // namespace
