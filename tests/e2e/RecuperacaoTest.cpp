// Earlier attempts of an order and the records of a processed note, end to end against the simulator:
// a note authorised out of time (150) counts as authorised when sent and when found by a consultation;
// only "not in the database" (217) lets an attempt be sent again, while an empty or cut answer, a
// refused consultation or a cancelled note keep the row and send nothing; a note built for SVC-AN is
// consulted there; and when the records of an authorised note cannot all be written, none are, and
// the next attempt records the note once without sending it again.

#include "AmbienteE2E.h"

#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "issuing/uEtapasDesassistidas.h"
#include "issuing/uEtapasEmissao.h"
#include "issuing/uTiposEmissao.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <functional>

using namespace e2e;
using sefazsim::TServicoSim;

namespace
{

QString texto(const QVariant &v)
{
    return CampoTexto(v).trimmed();
}

int status(const QSqlRecord &linha)
{
    return CampoInteiro(linha.value(QStringLiteral("NFeStatus")));
}

const QString kIndeterminada = QStringLiteral(
    "ERRO | Já foi emitida uma nota para esta venda, porém não foi possível determinar neste momento se a mesma "
    "foi autorizada.\r\r");
const QString kJaProcessada =
    QStringLiteral("Já foi emitida uma NF-e para esta venda, porém a mesma não estava processada no servidor do "
                   "governo. Esta NF-e já foi processada, portanto não é necessário emitir uma nova NF-e.");

class Recuperacao : public EmissaoE2E
{
protected:
    int envios() const { return maquina->sim().Chamadas(TServicoSim::Autorizacao); }
    int consultas() const { return maquina->sim().Chamadas(TServicoSim::ConsultaProtocolo); }
};

} // namespace

// --- 150: authorised out of time -------------------------------------------------------------------------

TEST_F(Recuperacao, OutOfTimeAuthorisationIsAnAuthorisedNoteWhenSentAndWhenConsulted)
{
    // The answer of the send is lost; SEFAZ authorised the note out of time.
    sefazsim::TFalhasSim perdida;
    perdida.foraPrazo = true;
    perdida.descartar = true;
    maquina->sim().DefinirFalhas(perdida, 1);
    const TResultadoEmissao r = emite(1);
    ASSERT_EQ(status(tentativas(1).value(0)), 105);
    ASSERT_EQ(maquina->sim().Estado().notas.at(r.chave).cStat, 150);

    // The next attempt consults, finds 150 and records the note: nothing is sent again.
    inicio->respondedor().limpa();
    const TResultadoEmissao depois = emite(1);
    EXPECT_TRUE(log().contains(QStringLiteral("Retorno da consulta: 150")));
    EXPECT_EQ(depois.notasRecuperadas, 1);
    EXPECT_FALSE(depois.enviada);
    EXPECT_EQ(envios(), 1);
    const QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(status(linhas[0]), 0);
    EXPECT_TRUE(texto(linhas[0].value(QStringLiteral("NFeXml"))).contains(QStringLiteral("<cStat>150</cStat>")));
    EXPECT_EQ(texto(venda(1).value(QStringLiteral("NFE_CHAVE_TEST"))), r.chave);
    EXPECT_EQ(ultimoNumero(), 1);
    EXPECT_EQ(textos(), QStringList{kJaProcessada});

    // A note answered 150 at once is issued like a 100: recorded as 0, the user told of success.
    inicio->respondedor().limpa();
    sefazsim::TFalhasSim prazo;
    prazo.foraPrazo = true;
    maquina->sim().DefinirFalhas(prazo);
    const TResultadoEmissao outra = emite(3);
    EXPECT_EQ(outra.status, 150);
    EXPECT_TRUE(outra.Processada());
    EXPECT_TRUE(outra.registrosGravados);
    EXPECT_EQ(status(tentativas(3).value(0)), 0);
    EXPECT_EQ(texto(venda(3).value(QStringLiteral("NFE_CHAVE_TEST"))), outra.chave);
    EXPECT_EQ(ultimoNumero(), 2);
    EXPECT_EQ(caixas(), QStringList{QStringLiteral("NFe emitida com sucesso | A NFe número 2 foi transmitida com "
                                                   "sucesso para o servidor do governo.")});
    EXPECT_TRUE(QFile::exists(maquina->pastaMes() + outra.chave + QStringLiteral(".xml")));
    // The order counts as issued: a further attempt stops before anything is built.
    inicio->respondedor().limpa();
    EXPECT_FALSE(emite(3).enviada);
    EXPECT_EQ(envios(), 2);
}

// --- Only 217 frees an attempt -------------------------------------------------------------------------------

// A consultation answer that does not tell the note's fate, and the reason the user reads.
struct CasoConsulta {
    const char *nome;
    std::function<void(sefazsim::TFalhasSim &)> falha;
    const char *motivo;
};

TEST_F(Recuperacao, OnlyNotFoundLetsAnAttemptBeSentAgain)
{
    // The service stopped at the send: the row keeps 108 and SEFAZ has nothing.
    sefazsim::TFalhasSim parado;
    parado.status = 108;
    maquina->sim().DefinirFalhas(parado, 1);
    emite(1);
    ASSERT_EQ(status(tentativas(1).value(0)), 108);
    ASSERT_EQ(notasNoSimulador(), 0);

    const CasoConsulta casos[] = {
        {"vazia", [](sefazsim::TFalhasSim &f) { f.vazio = true; },
         "O servidor do governo não devolveu uma resposta legível à consulta da NF-e."},
        {"cortada", [](sefazsim::TFalhasSim &f) { f.malformado = true; },
         "A consulta da NF-e no servidor do governo não foi efetuada. Mensagem de erro: "},
        {"999", [](sefazsim::TFalhasSim &f) { f.consulta = 999; },
         "A consulta foi recusada pelo servidor do governo (Retorno da consulta: 999 - Rejeição: Erro não "
         "catalogado)."},
        {"226", [](sefazsim::TFalhasSim &f) { f.consulta = 226; },
         "A consulta foi recusada pelo servidor do governo (Retorno da consulta: 226 - "},
        {"252", [](sefazsim::TFalhasSim &f) { f.consulta = 252; },
         "A consulta foi recusada pelo servidor do governo (Retorno da consulta: 252 - "},
        {"cancelada151", [](sefazsim::TFalhasSim &f) { f.consulta = 151; },
         "A NF-e consta como cancelada no servidor do governo (Retorno da consulta: 151"},
        {"sem_servico", [](sefazsim::TFalhasSim &f) { f.http = 503; },
         "A consulta da NF-e no servidor do governo não foi efetuada. Mensagem de erro: "},
    };
    for (const CasoConsulta &caso : casos) {
        SCOPED_TRACE(caso.nome);
        inicio->respondedor().limpa();
        sefazsim::TFalhasSim f;
        caso.falha(f);
        maquina->sim().DefinirFalhas(f);
        const int consultasAntes = consultas();
        const TResultadoEmissao r = emite(1);
        EXPECT_GT(consultas(), consultasAntes);
        EXPECT_TRUE(r.recuperacaoIndeterminada);
        EXPECT_FALSE(r.enviada);
        EXPECT_EQ(envios(), 1);
        const QList<QSqlRecord> linhas = tentativas(1);
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_EQ(status(linhas[0]), 108);
        const QStringList c = caixas();
        ASSERT_EQ(c.size(), 1) << c.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(c[0].startsWith(kIndeterminada + QString::fromUtf8(caso.motivo))) << c[0].toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral(" mantida com status 108: ") + QString::fromUtf8(caso.motivo)));
    }

    // SEFAZ answers that it does not have the note: the row goes and the note is issued now.
    inicio->respondedor().limpa();
    maquina->sim().DefinirFalhas({});
    const TResultadoEmissao r = emite(1);
    EXPECT_TRUE(log().contains(QStringLiteral("Retorno da consulta: 217")));
    EXPECT_TRUE(log().contains(QStringLiteral("NF-e não foi emitida, apagando TabNotaEm.Controle=")));
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(envios(), 2);
    const QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(status(linhas[0]), 0);
    EXPECT_EQ(texto(linhas[0].value(QStringLiteral("NFE_CHAVE"))), r.chave);
}

// --- SVC-AN -------------------------------------------------------------------------------------------------

TEST_F(Recuperacao, SvcNoteWhoseAnswerWasLostIsConsultedAtSvc)
{
    // A second simulator plays SVC-AN; the service table beside the program sends SVC-AN there.
    sefazsim::TConfigSim cfg;
    cfg.pastaSchemas = maquina->demo().raiz() + QStringLiteral("/svc-schemas");
    sefazsim::SimuladorSefaz svc(cfg);
    QString erro;
    ASSERT_TRUE(svc.Iniciar(&erro)) << erro.toStdString();
    sefazsim::TConfigServidor cs;
    cs.certificado = pki::Arquivo("server.crt");
    cs.chave = pki::Arquivo("server.key");
    cs.ca = pki::Arquivo("ca.crt");
    sefazsim::ServidorSefaz servidorSVC(svc, cs);
    ASSERT_TRUE(servidorSVC.Iniciar(&erro)) << erro.toStdString();
    QStringList tabela = QString::fromUtf8(sefazsim::TabelaServicos(maquina->urlSimulador())).split(QLatin1Char('\n'));
    bool emSVCAN = false;
    for (QString &l : tabela) {
        if (l.startsWith(QLatin1Char('[')))
            emSVCAN = l.startsWith(QLatin1String("[NFe_SVC-AN_"));
        else if (emSVCAN)
            l.replace(maquina->urlSimulador(), servidorSVC.UrlBase());
    }
    ASSERT_TRUE(testsupport::writeFile(maquina->demo().home() + QStringLiteral("/MotorNFeServicos.ini"),
                                       tabela.join(QLatin1Char('\n')).toUtf8()));
    ASSERT_TRUE(
        maquina->executa(QStringLiteral("UPDATE TabConfig2 SET Value='900' WHERE Key='NFe.NumSerieHomologacaoSCAN'")));

    // Issued in contingency: SVC-AN authorises it, but its answer is lost.
    sefazsim::TFalhasSim perdida;
    perdida.descartar = true;
    svc.DefinirFalhas(perdida, 1);
    EmissaoAtual.DadosEtapa1.Contingencia = true;
    const TResultadoEmissao r = emite(1);
    ASSERT_EQ(r.chave.mid(34, 1), QStringLiteral("6")) << r.chave.toStdString(); // tpEmis SVC-AN
    ASSERT_EQ(status(tentativas(1).value(0)), 105);
    ASSERT_EQ(svc.Estado().notas.count(r.chave), 1u);

    // The state's service is back; the next attempt runs in normal mode, and still asks SVC-AN.
    inicio->respondedor().limpa();
    EmissaoAtual.DadosEtapa1.Contingencia = false;
    const TResultadoEmissao depois = emite(1);
    servidorSVC.Parar();
    EXPECT_EQ(depois.notasRecuperadas, 1);
    EXPECT_EQ(consultas(), 0) << "the state's service knows nothing of a note sent to SVC-AN";
    EXPECT_EQ(envios(), 0);
    EXPECT_EQ(svc.Chamadas(TServicoSim::ConsultaProtocolo), 1);
    EXPECT_EQ(svc.Chamadas(TServicoSim::Autorizacao), 1);
    const QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(status(linhas[0]), 0);
    EXPECT_EQ(texto(linhas[0].value(QStringLiteral("NFeRecibo"))), svc.Estado().notas.at(r.chave).nProt);
    EXPECT_EQ(texto(venda(1).value(QStringLiteral("NFE_CHAVE_TEST"))), r.chave);
    // The number is the contingency series' own.
    EXPECT_EQ(
        texto(maquina->valor(QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key='NFe.NumDocHomologacaoSCAN'"))),
        QStringLiteral("1"));
    EXPECT_EQ(ultimoNumero(), 0);
    EXPECT_EQ(textos(), QStringList{kJaProcessada});
}

// --- The records of an authorised note land together ---------------------------------------------------------

struct CasoGravacao {
    const char *nome;
    const char *gatilho; // makes one statement of the records fail
    const char *erro;    // what the user reads about it
};

class GravacaoAtomica : public Recuperacao, public ::testing::WithParamInterface<CasoGravacao>
{
};

TEST_P(GravacaoAtomica, AFailingStatementUndoesAllAndTheNextAttemptRecordsTheNoteOnce)
{
    const CasoGravacao &caso = GetParam();
    ASSERT_TRUE(maquina->executa(QStringLiteral("CREATE TRIGGER falha_simulada ") + QString::fromUtf8(caso.gatilho) +
                                 QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'falha simulada'); END")));

    // The user corrected an item and the customer's address.
    TItensEtapa2 itens;
    ASSERT_TRUE(ConfirmaEtapasDesassistido(1, itens));
    itens[0].setValue(QStringLiteral("NCM"), QStringLiteral("96082000"));
    EmissaoAtual.DadosDestinatario.Numero = QStringLiteral("1510");
    EmissaoAtual.DadosEtapa1.AtualizarCliente = true;
    const QString ncmAntes = texto(maquina->valor(QStringLiteral("SELECT CodIPI FROM TabEst1 WHERE Controle=1")));
    const QString numeroAntes = texto(maquina->valor(QStringLiteral("SELECT endnumero FROM TabCli WHERE Controle=1")));
    const TResultadoEmissao r = EmiteNFe(itens);
    FinalizaEtapa2();

    // SEFAZ authorised it; nothing of its records stayed written.
    EXPECT_EQ(r.status, 100);
    EXPECT_FALSE(r.registrosGravados);
    EXPECT_EQ(r.fim, TResultadoEmissao::FechaEtapas);
    EXPECT_TRUE(r.arquivoPDF.isEmpty());
    QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(status(linhas[0]), -1);
    EXPECT_EQ(texto(linhas[0].value(QStringLiteral("NFE_CHAVE"))), r.chave);
    EXPECT_TRUE(texto(venda(1).value(QStringLiteral("NFE_CHAVE_TEST"))).isEmpty());
    EXPECT_EQ(CampoInteiro(venda(1).value(QStringLiteral("Nota"))), 0);
    EXPECT_EQ(ultimoNumero(), 0);
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT CodIPI FROM TabEst1 WHERE Controle=1"))), ncmAntes);
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT endnumero FROM TabCli WHERE Controle=1"))), numeroAntes);
    const QStringList t = textos();
    ASSERT_EQ(t.size(), 1) << t.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("A NF-e número 1 foi AUTORIZADA pelo servidor do governo (chave de "
                                               "acesso ") +
                                r.chave))
        << t[0].toStdString();
    EXPECT_TRUE(t[0].contains(QStringLiteral("Mensagem de erro: ") + QString::fromUtf8(caso.erro)))
        << t[0].toStdString();
    EXPECT_TRUE(t[0].contains(QStringLiteral("falha simulada")) || std::string(caso.nome) == "numero")
        << t[0].toStdString();
    EXPECT_TRUE(t[0].endsWith(QStringLiteral("NÃO EMITA OUTRA NF-e PARA ESTA VENDA. Na próxima vez que a emissão desta "
                                             "venda for iniciada, esta NF-e será consultada no servidor do governo e "
                                             "registrada, sem ser transmitida novamente.")));
    EXPECT_FALSE(log().contains(QStringLiteral("foi EMITIDA COM SUCESSO")));

    // With the database healthy again the next attempt consults and records the note, once.
    ASSERT_TRUE(maquina->executa(QStringLiteral("DROP TRIGGER falha_simulada")));
    inicio->respondedor().limpa();
    const TResultadoEmissao depois = emite(1);
    EXPECT_EQ(depois.notasRecuperadas, 1);
    EXPECT_FALSE(depois.enviada);
    EXPECT_EQ(envios(), 1);
    EXPECT_EQ(notasNoSimulador(), 1);
    linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(status(linhas[0]), 0);
    EXPECT_TRUE(texto(linhas[0].value(QStringLiteral("NFeXml"))).contains(QStringLiteral("<nfeProc")));
    EXPECT_EQ(texto(venda(1).value(QStringLiteral("NFE_CHAVE_TEST"))), r.chave);
    EXPECT_EQ(CampoInteiro(venda(1).value(QStringLiteral("Nota"))), 1);
    EXPECT_EQ(ultimoNumero(), 1);
    EXPECT_TRUE(QFile::exists(maquina->pastaMes() + r.chave + QStringLiteral(".xml")));
    EXPECT_EQ(textos(), QStringList{kJaProcessada});
}

INSTANTIATE_TEST_SUITE_P(
    E2E, GravacaoAtomica,
    ::testing::Values(
        CasoGravacao{"numero", "BEFORE UPDATE ON TabConfig2 WHEN NEW.Key='NFe.NumDocHomologacao'",
                     "Erro ao atualizar o número da NF-e em TabConfig2.db: o número 1 não foi gravado."},
        CasoGravacao{"tentativa", "BEFORE UPDATE ON TabNotaEM WHEN NEW.NFeStatus=0",
                     "Erro ao atualizar os dados da nota emitida em TabNotaEM.db: "},
        CasoGravacao{"venda", "BEFORE UPDATE ON TabEst3a WHEN NEW.Nota IS NOT NULL",
                     "Erro ao atualizar os dados da nota emitida em TabEst3a.db: "},
        CasoGravacao{"produto", "BEFORE UPDATE ON TabEst1", "Erro ao atualizar os dados digitados no banco de dados: "},
        CasoGravacao{"item", "BEFORE UPDATE ON TabEst3b", "Erro ao atualizar os dados digitados no banco de dados: "},
        CasoGravacao{"cliente", "BEFORE UPDATE ON TabCli", "Erro ao atualizar os dados digitados no banco de dados: "}),
    [](const ::testing::TestParamInfo<CasoGravacao> &i) { return std::string(i.param.nome); });
