// The simulator's logic called in-process: each service's answer, the life of a note (authorise,
// consult, cancel, consult), the rejections, the state file and the fault modes.

#include "ApoioSim.h"

#include "tests/support/TestSupport.h"
#include "tools/sefaz-sim/FalhasSim.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace apoiosim;
using namespace sefazsim;

namespace
{

// Each test starts from a fresh simulator with the default configuration and no state file, so
// note numbers can repeat between tests.
class Simulador : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim = NovoSimulador();
        ASSERT_TRUE(sim);
    }

    // Every answer sent through here must be HTTP 200, readable and valid against its official
    // schema. EXPECT rather than ASSERT lets the test go on and still check the returned cStat.
    Retorno Enviar(TServicoSim s, const QByteArray &msg, const QString &cnpj = QString::fromLatin1(kCNPJ))
    {
        const TRespostaSim r = Chamar(*sim, s, msg, cnpj);
        EXPECT_EQ(r.http, 200) << r.corpo.constData();
        Retorno ret(r.corpo);
        EXPECT_TRUE(ret.Valido()) << r.corpo.constData();
        EXPECT_EQ(ret.ErrosSchema(), QString()) << "answer not valid against its schema";
        return ret;
    }

    // Authorises a note synchronously and returns its protocol number.
    QString Autorizar(const QByteArray &nota)
    {
        // One note goes in a synchronous batch: the batch answers 104 and the note 100. The
        // protocol number is returned for the events that follow.
        const Retorno r = Enviar(TServicoSim::Autorizacao, EnviNFe({nota}, true));
        EXPECT_EQ(r.Stat(), QStringLiteral("104"));
        EXPECT_EQ(r.CampoEm("protNFe", 0, "cStat"), QStringLiteral("100"));
        return r.CampoEm("protNFe", 0, "nProt");
    }

    std::unique_ptr<SimuladorSefaz> sim;
};

TEST_F(Simulador, StatusInOperationAndWrongEnvironment)
{
    const Retorno ok = Enviar(TServicoSim::Status, ConsStatServ());
    EXPECT_EQ(ok.Raiz(), QStringLiteral("retConsStatServ"));
    EXPECT_EQ(ok.Stat(), QStringLiteral("107"));
    EXPECT_EQ(ok.Campo("cUF"), QStringLiteral("35"));
    // Only tpAmb 2 is served here; asking with tpAmb 1 gives 252 instead of 107.
    EXPECT_EQ(Enviar(TServicoSim::Status, ConsStatServ(QStringLiteral("1"))).Stat(), QStringLiteral("252"));
}

TEST_F(Simulador, AsynchronousBatchIsReceivedThenInProcessingThenProcessed)
{
    const QByteArray a = Nota(501);
    const QByteArray b = Nota(502);
    const Retorno recebido = Enviar(TServicoSim::Autorizacao, EnviNFe({a, b}, false));
    // The asynchronous batch is only received (103) and gets a 15-character receipt number to poll
    // with.
    EXPECT_EQ(recebido.Stat(), QStringLiteral("103"));
    const QString nRec = recebido.Campo("nRec");
    ASSERT_EQ(nRec.size(), 15);

    // The first poll answers 105 and only the second answers 104, so a client must poll at least
    // twice.
    EXPECT_EQ(Enviar(TServicoSim::RetAutorizacao, ConsReciNFe(nRec)).Stat(), QStringLiteral("105"));
    const Retorno processado = Enviar(TServicoSim::RetAutorizacao, ConsReciNFe(nRec));
    EXPECT_EQ(processado.Stat(), QStringLiteral("104"));
    // Each of the two notes gets its own protocol; each nProt is 15 characters and the two differ.
    ASSERT_EQ(processado.Contar("protNFe"), 2);
    // Protocols in batch order, each with the note's key and signature digest.
    EXPECT_EQ(processado.CampoEm("protNFe", 0, "chNFe"), Chave(a));
    EXPECT_EQ(processado.CampoEm("protNFe", 0, "digVal"), Digest(a));
    EXPECT_EQ(processado.CampoEm("protNFe", 1, "chNFe"), Chave(b));
    EXPECT_EQ(processado.CampoEm("protNFe", 1, "cStat"), QStringLiteral("100"));
    EXPECT_EQ(processado.CampoEm("protNFe", 0, "nProt").size(), 15);
    EXPECT_NE(processado.CampoEm("protNFe", 0, "nProt"), processado.CampoEm("protNFe", 1, "nProt"));
    // A later poll keeps answering 104; an unknown receipt is 106.
    EXPECT_EQ(Enviar(TServicoSim::RetAutorizacao, ConsReciNFe(nRec)).Stat(), QStringLiteral("104"));
    // A receipt that was never issued gives 106.
    EXPECT_EQ(Enviar(TServicoSim::RetAutorizacao, ConsReciNFe(QStringLiteral("351999999999999"))).Stat(),
              QStringLiteral("106"));
    // Another company's certificate may not read the batch.
    EXPECT_EQ(Enviar(TServicoSim::RetAutorizacao, ConsReciNFe(nRec), QStringLiteral("99888777000100")).Stat(),
              QStringLiteral("223"));
}

TEST_F(Simulador, SynchronousBatchAnswersTheProtocolAndTakesOneNoteOnly)
{
    const QByteArray a = Nota(510);
    // A synchronous batch returns the note's protocol at once, with no infRec receipt.
    const Retorno r = Enviar(TServicoSim::Autorizacao, EnviNFe({a}, true));
    EXPECT_EQ(r.Stat(), QStringLiteral("104"));
    EXPECT_EQ(r.Contar("infRec"), 0);
    EXPECT_EQ(r.CampoEm("protNFe", 0, "cStat"), QStringLiteral("100"));
    EXPECT_EQ(r.CampoEm("protNFe", 0, "digVal"), Digest(a));
    // Two notes in one synchronous batch are refused as a whole with 452.
    EXPECT_EQ(Enviar(TServicoSim::Autorizacao, EnviNFe({Nota(511), Nota(512)}, true)).Stat(), QStringLiteral("452"));
}

TEST_F(Simulador, AuthoriseConsultCancelConsult)
{
    const QByteArray nota = Nota(520);
    const QString chave = Chave(nota);
    // Before authorisation the key is unknown to the simulator: 217.
    EXPECT_EQ(Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(chave)).Stat(), QStringLiteral("217"));

    const QString nProt = Autorizar(nota);
    const Retorno autorizada = Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(chave));
    EXPECT_EQ(autorizada.Stat(), QStringLiteral("100"));
    EXPECT_EQ(autorizada.Campo("chNFe"), chave);
    EXPECT_EQ(autorizada.CampoEm("protNFe", 0, "nProt"), nProt);
    EXPECT_EQ(autorizada.CampoEm("protNFe", 0, "digVal"), Digest(nota));
    EXPECT_EQ(autorizada.Contar("procEventoNFe"), 0);

    // The cancellation goes as a signed event batch: batch cStat 128, and event 135 with its own
    // 15-character protocol.
    const Retorno cancelada = Enviar(TServicoSim::RecepcaoEvento, Cancelamento(chave, nProt));
    EXPECT_EQ(cancelada.Raiz(), QStringLiteral("retEnvEvento"));
    EXPECT_EQ(cancelada.Stat(), QStringLiteral("128"));
    EXPECT_EQ(cancelada.CampoEm("retEvento", 0, "cStat"), QStringLiteral("135"));
    EXPECT_EQ(cancelada.CampoEm("retEvento", 0, "tpEvento"), QStringLiteral("110111"));
    EXPECT_EQ(cancelada.CampoEm("retEvento", 0, "nProt").size(), 15);

    const Retorno depois = Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(chave));
    // After cancellation the consultation answers 101. It still carries the authorisation's
    // protocol and now also the processed event.
    EXPECT_EQ(depois.Stat(), QStringLiteral("101"));
    EXPECT_EQ(depois.CampoEm("protNFe", 0, "nProt"), nProt);
    ASSERT_EQ(depois.Contar("procEventoNFe"), 1);
    EXPECT_EQ(depois.CampoEm("procEventoNFe", 0, "cStat"), QStringLiteral("135"));
    EXPECT_EQ(depois.CampoEm("procEventoNFe", 0, "xJust"), QStringLiteral("Pedido cancelado pelo cliente"));
    EXPECT_EQ(depois.Contar("Signature"), 1) << "the processed event keeps the request's signature";

    // Nothing more can be done with a cancelled note.
    EXPECT_EQ(Enviar(TServicoSim::RecepcaoEvento, Cancelamento(chave, nProt)).CampoEm("retEvento", 0, "cStat"),
              QStringLiteral("573"));
    // A cancellation with a new sequence gets 420 and a correction letter gets 580; only the
    // repeat of sequence 1 got 573.
    EXPECT_EQ(Enviar(TServicoSim::RecepcaoEvento, Cancelamento(chave, nProt, 2)).CampoEm("retEvento", 0, "cStat"),
              QStringLiteral("420"));
    EXPECT_EQ(Enviar(TServicoSim::RecepcaoEvento, CartaCorrecao(chave, 1)).CampoEm("retEvento", 0, "cStat"),
              QStringLiteral("580"));
}

TEST_F(Simulador, OutOfTimeCancellationIsRegistered155AndCountsAsCancelled)
{
    const QByteArray nota = Nota(525);
    const QString chave = Chave(nota);
    const QString nProt = Autorizar(nota);
    // Set with no count, so the out-of-time fault lasts over both event calls below.
    TFalhasSim f;
    f.foraPrazo = true;
    sim->DefinirFalhas(f);
    // Only a cancellation that would be registered changes: a letter stays 135.
    EXPECT_EQ(Enviar(TServicoSim::RecepcaoEvento, CartaCorrecao(chave, 1)).CampoEm("retEvento", 0, "cStat"),
              QStringLiteral("135"));
    const Retorno r = Enviar(TServicoSim::RecepcaoEvento, Cancelamento(chave, nProt));
    EXPECT_EQ(r.CampoEm("retEvento", 0, "cStat"), QStringLiteral("155"));
    EXPECT_EQ(r.CampoEm("retEvento", 0, "xMotivo"), QStringLiteral("Cancelamento homologado fora de prazo"));
    EXPECT_EQ(r.CampoEm("retEvento", 0, "nProt").size(), 15);
    const Retorno depois = Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(chave));
    EXPECT_EQ(depois.Stat(), QStringLiteral("101"));
    // Two events are stored: the correction letter and the out-of-time cancellation.
    EXPECT_EQ(depois.Contar("procEventoNFe"), 2);
}

TEST_F(Simulador, EventRejections)
{
    const QByteArray nota = Nota(530);
    const QString chave = Chave(nota);
    // A cancellation for a note never authorised is refused before any other check.
    EXPECT_EQ(Enviar(TServicoSim::RecepcaoEvento, Cancelamento(chave, QStringLiteral("135240000000001")))
                  .CampoEm("retEvento", 0, "cStat"),
              QStringLiteral("494"))
        << "unknown key";
    const QString nProt = Autorizar(nota);
    EXPECT_EQ(Enviar(TServicoSim::RecepcaoEvento, Cancelamento(chave, QStringLiteral("135240000099999")))
                  .CampoEm("retEvento", 0, "cStat"),
              QStringLiteral("222"))
        << "protocol number differs";
    EXPECT_EQ(Enviar(TServicoSim::RecepcaoEvento, Cancelamento(chave, nProt), QStringLiteral("99888777000100"))
                  .CampoEm("retEvento", 0, "cStat"),
              QStringLiteral("213"))
        << "author is not the certificate's company";
    // The three refused cancellations left the note authorised.
    EXPECT_EQ(Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(chave)).Stat(), QStringLiteral("100"));
    // A correction text under 15 characters fails the event's own schema: the batch is refused.
    EXPECT_EQ(Enviar(TServicoSim::RecepcaoEvento, CartaCorrecao(chave, 1, QStringLiteral("curto"))).Stat(),
              QStringLiteral("215"));
}

TEST_F(Simulador, CorrectionLettersTakeIncreasingSequences)
{
    const QByteArray nota = Nota(540);
    const QString chave = Chave(nota);
    Autorizar(nota);
    // Sends a correction letter with sequence seq and returns the event's cStat.
    auto cce = [&](int seq) {
        return Enviar(TServicoSim::RecepcaoEvento, CartaCorrecao(chave, seq)).CampoEm("retEvento", 0, "cStat");
    };
    EXPECT_EQ(cce(1), QStringLiteral("135"));
    EXPECT_EQ(cce(2), QStringLiteral("135"));
    // A sequence already used, whether the latest (2) or an earlier one (1), gets 573; sequence 3
    // is still accepted afterwards.
    EXPECT_EQ(cce(2), QStringLiteral("573"));
    EXPECT_EQ(cce(1), QStringLiteral("573"));
    EXPECT_EQ(cce(3), QStringLiteral("135"));
    const Retorno r = Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(chave));
    EXPECT_EQ(r.Stat(), QStringLiteral("100"));
    // Only the three accepted letters (sequences 1, 2 and 3) are stored; the refused ones leave no
    // event.
    EXPECT_EQ(r.Contar("procEventoNFe"), 3);
}

TEST_F(Simulador, DuplicateNoteAndDuplicateNumber)
{
    const QByteArray nota = Nota(550);
    Autorizar(nota);
    // The same signed note sent again is answered 204, without a protocol number.
    const Retorno mesma = Enviar(TServicoSim::Autorizacao, EnviNFe({nota}, true));
    EXPECT_EQ(mesma.CampoEm("protNFe", 0, "cStat"), QStringLiteral("204"));
    EXPECT_TRUE(mesma.CampoEm("protNFe", 0, "xMotivo").startsWith(QStringLiteral("Rejeição: Duplicidade de NF-e")));
    EXPECT_EQ(mesma.CampoEm("protNFe", 0, "nProt"), QString());

    // Same number 550 but another cNF: the key changes, so this is a different note that takes a
    // number already used.
    const QByteArray outraChave = Nota(550, [](TNFe &n) { n.Ide.cNF = 55667788; });
    ASSERT_NE(Chave(outraChave), Chave(nota));
    const Retorno r = Enviar(TServicoSim::Autorizacao, EnviNFe({outraChave}, true));
    EXPECT_EQ(r.CampoEm("protNFe", 0, "cStat"), QStringLiteral("539"));
    // The 539 reason names the key of the note that already holds the number.
    EXPECT_TRUE(r.CampoEm("protNFe", 0, "xMotivo").contains(Chave(nota)));
    // The rejected note was not registered.
    EXPECT_EQ(Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(outraChave))).Stat(), QStringLiteral("217"));
}

TEST_F(Simulador, VoidingRanges)
{
    // Note 605 is authorised so that the range 600–606 below covers a number already used.
    Autorizar(Nota(605));
    // Voiding 610 to 620 answers 102 and echoes the range and the CNPJ, with a 15-character
    // protocol.
    const Retorno r = Enviar(TServicoSim::Inutilizacao, InutNFe(610, 620));
    EXPECT_EQ(r.Raiz(), QStringLiteral("retInutNFe"));
    EXPECT_EQ(r.Stat(), QStringLiteral("102"));
    EXPECT_EQ(r.Campo("nNFIni"), QStringLiteral("610"));
    EXPECT_EQ(r.Campo("nNFFin"), QStringLiteral("620"));
    EXPECT_EQ(r.Campo("CNPJ"), QString::fromLatin1(kCNPJ));
    EXPECT_EQ(r.Campo("nProt").size(), 15);

    // The same range again is 563; a range overlapping a voided one is 256.
    EXPECT_EQ(Enviar(TServicoSim::Inutilizacao, InutNFe(610, 620)).Stat(), QStringLiteral("563"));
    EXPECT_EQ(Enviar(TServicoSim::Inutilizacao, InutNFe(615, 616)).Stat(), QStringLiteral("256"));
    // 600–606 includes the authorised 605, so the range is refused with 241.
    EXPECT_EQ(Enviar(TServicoSim::Inutilizacao, InutNFe(600, 606)).Stat(), QStringLiteral("241"));
    // Voiding with another company's certificate gives 213.
    EXPECT_EQ(Enviar(TServicoSim::Inutilizacao, InutNFe(630, 640), QStringLiteral("99888777000100")).Stat(),
              QStringLiteral("213"));
    // A voided number cannot be authorised afterwards.
    EXPECT_EQ(Enviar(TServicoSim::Autorizacao, EnviNFe({Nota(612)}, true)).CampoEm("protNFe", 0, "cStat"),
              QStringLiteral("206"));
}

// --- rejections of one note, one row each -----------------------------------------------------------

struct CasoNota {
    // One row: its test name, the note's builder, the client certificate's CNPJ, and the expected
    // cStat of the batch and of the note.
    const char *nome;
    // Built on demand, so each row signs its note inside its own test.
    std::function<QByteArray()> nota;
    const char *cnpjCliente;
    const char *cStatLote;
    const char *cStatNota; // empty when the whole batch is refused
};

// xml is taken by value, so the replacement works on a copy and the caller's text stays as it was.
QString Trocar(QString xml, const QString &de, const QString &para)
{
    return xml.replace(de, para);
}

// Each row changes one thing in a good note: the environment, text after signing, the key's last
// digit, nNF before signing, the client certificate, or a required element.
const CasoNota kCasosNota[] = {
    {"autorizada", [] { return Nota(701); }, kCNPJ, "104", "100"},
    {"ambiente_de_producao", [] { return Nota(702, [](TNFe &n) { n.Ide.tpAmb = taProducao; }); }, kCNPJ, "104", "252"},
    {"assinatura_nao_confere",
     [] {
         // Changed after signing: the digest no longer matches.
         return Trocar(QString::fromUtf8(Nota(703)), QStringLiteral("VENDA DE MERCADORIA"),
                       QStringLiteral("VENDA DE MERCADORIAS"))
             .toUtf8();
     },
     kCNPJ, "104", "297"},
    {"digito_da_chave_errado",
     [] {
         // The key is changed before signing, so the signature is valid and only the key's own
         // check fails (253).
         return Nota(704, {}, [](QString xml) {
             // "Id=\"NFe" is 7 characters and the key has 44 digits, so +7 reaches the key's first
             // digit and +43 more reaches its last one, the check digit.
             const qsizetype p = xml.indexOf(QStringLiteral("Id=\"NFe")) + 7 + 43;
             // Swapping 0 and 1 ensures that the new digit always differs from the old one.
             xml[p] = xml[p] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
             return xml;
         });
     },
     kCNPJ, "104", "253"},
    {"chave_nao_corresponde_aos_campos",
     [] {
         // nNF is changed before signing, so the signature holds, but the key in the Id was built
         // for 705 and no longer matches the fields (502).
         return Nota(705, {}, [](QString xml) {
             return Trocar(xml, QStringLiteral("<nNF>705</nNF>"), QStringLiteral("<nNF>706</nNF>"));
         });
     },
     kCNPJ, "104", "502"},
    {"cnpj_de_outro_certificado", [] { return Nota(707); }, "99888777000100", "104", "213"},
    {"falha_no_schema_da_nota",
     [] {
         // Removing natOp breaks the note's schema, so the whole batch is refused with 225 and no
         // protNFe comes back; the row's empty cStatNota matches the empty field.
         return Nota(708, {}, [](QString xml) {
             return Trocar(xml, QStringLiteral("<natOp>VENDA DE MERCADORIA</natOp>"), QString());
         });
     },
     kCNPJ, "225", ""},
};

class RejeicaoNota : public ::testing::TestWithParam<CasoNota>
{
};

TEST_P(RejeicaoNota, SynchronousAnswer)
{
    const CasoNota &c = GetParam();
    // A simulator per row, so Estado().notas counts only this row's note.
    auto sim = NovoSimulador();
    ASSERT_TRUE(sim);
    // Called directly with the row's CNPJ as the client certificate's.
    const TRespostaSim r =
        Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({c.nota()}, true), QString::fromLatin1(c.cnpjCliente));
    const Retorno ret(r.corpo);
    EXPECT_EQ(ret.Stat(), QString::fromLatin1(c.cStatLote));
    EXPECT_EQ(ret.CampoEm("protNFe", 0, "cStat"), QString::fromLatin1(c.cStatNota));
    EXPECT_EQ(ret.ErrosSchema(), QString());
    // Only an authorised note is registered.
    EXPECT_EQ(sim->Estado().notas.size(), std::string(c.cStatNota) == "100" ? 1u : 0u);
}

// The row's nome becomes the test's name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Simulador, RejeicaoNota, ::testing::ValuesIn(kCasosNota),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST_F(Simulador, BatchSchemaFailureIsRefusedWholeWith215)
{
    // Compared with a good batch, the only change is idLote "lote-a". It fails the batch schema,
    // so nothing is received: 215 and no infRec.
    const Retorno r = Enviar(TServicoSim::Autorizacao, EnviNFe({Nota(720)}, false, QStringLiteral("lote-a")));
    EXPECT_EQ(r.Stat(), QStringLiteral("215"));
    EXPECT_EQ(r.Contar("infRec"), 0);
    // A three-digit key fails the consultation's schema in the same way: 215.
    EXPECT_EQ(Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(QStringLiteral("123"))).Stat(), QStringLiteral("215"));
}

TEST(SimuladorDenegacao, ConfiguredDocumentsAreDeniedAndRegistered)
{
    TConfigSim config;
    // With the value 0, a note to this recipient is denied with 302.
    config.denegar[QStringLiteral("44555666000181")] = 0; // the test notes' recipient
    auto sim = NovoSimulador(config);
    ASSERT_TRUE(sim);
    const QByteArray nota = Nota(801);
    const Retorno r(Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({nota}, true)).corpo);
    EXPECT_EQ(r.CampoEm("protNFe", 0, "cStat"), QStringLiteral("302"));
    EXPECT_EQ(r.CampoEm("protNFe", 0, "nProt").size(), 15) << "a denied note gets a protocol";
    EXPECT_EQ(r.ErrosSchema(), QString());
    // The denied note is stored: the consultation answers 302 and returns the note's protocol.
    const Retorno consulta(Chamar(*sim, TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(nota))).corpo);
    EXPECT_EQ(consulta.Stat(), QStringLiteral("302"));
    EXPECT_EQ(consulta.Contar("protNFe"), 1);
    // The number is used: sending it again is refused as denied.
    EXPECT_EQ(
        Retorno(Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({nota}, true)).corpo).CampoEm("protNFe", 0, "cStat"),
        QStringLiteral("205"));

    TConfigSim emitente;
    // A rule on the emitter answers with the code it is given: 110.
    emitente.denegar[QString::fromLatin1(kCNPJ)] = 110;
    auto sim2 = NovoSimulador(emitente);
    ASSERT_TRUE(sim2);
    EXPECT_EQ(Retorno(Chamar(*sim2, TServicoSim::Autorizacao, EnviNFe({Nota(802)}, true)).corpo)
                  .CampoEm("protNFe", 0, "cStat"),
              QStringLiteral("110"));
}

TEST(SimuladorEstado, StateFileKeepsNotesAndCountersAcrossRestarts)
{
    QTemporaryDir pasta;
    TConfigSim config;
    config.arquivoEstado = pasta.filePath(QStringLiteral("estado.json"));
    const QByteArray nota = Nota(901);
    QString nProt;
    {
        // Inner scope: the first simulator is destroyed before the second one opens the same state
        // file.
        auto sim = NovoSimulador(config);
        ASSERT_TRUE(sim);
        const Retorno r(Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({nota}, true)).corpo);
        nProt = r.CampoEm("protNFe", 0, "nProt");
        const Retorno cce(Chamar(*sim, TServicoSim::RecepcaoEvento, CartaCorrecao(Chave(nota), 1)).corpo);
        ASSERT_EQ(cce.CampoEm("retEvento", 0, "cStat"), QStringLiteral("135"));
        // An empty text means every write of the state file succeeded.
        EXPECT_EQ(sim->ErroPersistencia(), QString());
    }
    auto sim = NovoSimulador(config);
    ASSERT_TRUE(sim);
    const Retorno consulta(Chamar(*sim, TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(nota))).corpo);
    EXPECT_EQ(consulta.Stat(), QStringLiteral("100"));
    EXPECT_EQ(consulta.CampoEm("protNFe", 0, "nProt"), nProt);
    // The correction letter was restored from the file together with the note.
    EXPECT_EQ(consulta.Contar("procEventoNFe"), 1);
    EXPECT_EQ(consulta.ErrosSchema(), QString());
    // Counters go on: the next protocol is a new number, and the same note is still a duplicate.
    const Retorno outra(Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({Nota(902)}, true)).corpo);
    EXPECT_NE(outra.CampoEm("protNFe", 0, "nProt"), nProt);
    EXPECT_EQ(
        Retorno(Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({nota}, true)).corpo).CampoEm("protNFe", 0, "cStat"),
        QStringLiteral("204"));

    // An unreadable state file stops the start instead of being overwritten.
    testsupport::writeFile(config.arquivoEstado, "{ nao e json");
    // Built directly rather than through NovoSimulador, so that Iniciar's result and error text
    // can be checked.
    SimuladorSefaz quebrado(config);
    QString erro;
    EXPECT_FALSE(quebrado.Iniciar(&erro));
    EXPECT_FALSE(erro.isEmpty());
}

// --- envelope and fault modes ----------------------------------------------------------------------

TEST_F(Simulador, EnvelopeProblemsAreSoapFaults)
{
    // A body that is not XML gets a SOAP Fault with HTTP 500.
    const TRespostaSim lixo = sim->Atender(Caminho(TServicoSim::Status), "isto nao e xml", QString::fromLatin1(kCNPJ));
    EXPECT_EQ(lixo.http, 500);
    EXPECT_TRUE(lixo.corpo.contains("Fault"));
    // The message inside nfeDadosMsg of another service's namespace.
    const TRespostaSim trocado = sim->Atender(
        Caminho(TServicoSim::Autorizacao), Envelope(TServicoSim::Status, ConsStatServ()), QString::fromLatin1(kCNPJ));
    // Also 500: the message's namespace must be the one of the service named by the path.
    EXPECT_EQ(trocado.http, 500);
    // A path the simulator does not serve gives 404, whatever the body.
    EXPECT_EQ(sim->Atender(QStringLiteral("/ws/Outro"), "", QString()).http, 404);
}

TEST_F(Simulador, HaltedServiceAnswers108Or109EverywhereWithoutProcessing)
{
    TFalhasSim f;
    // Set with no count, so 109 lasts for all six calls below.
    f.status = 109;
    sim->DefinirFalhas(f);
    const QByteArray nota = Nota(1001);
    const QList<std::pair<TServicoSim, QByteArray>> chamadas = {
        {TServicoSim::Status, ConsStatServ()},
        {TServicoSim::Autorizacao, EnviNFe({nota}, true)},
        {TServicoSim::RetAutorizacao, ConsReciNFe(QStringLiteral("351000000000001"))},
        {TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(nota))},
        {TServicoSim::Inutilizacao, InutNFe(1, 2)},
        {TServicoSim::RecepcaoEvento, CartaCorrecao(Chave(nota), 1)},
    };
    for (const auto &[servico, msg] : chamadas) {
        // Each service answers 109 with an answer that is valid against its schema, because Enviar
        // checks it.
        const Retorno r = Enviar(servico, msg);
        EXPECT_EQ(r.Stat(), QStringLiteral("109")) << NomeServico(servico).toStdString();
    }
    // Nothing was processed: no note and no voided range were stored.
    EXPECT_TRUE(sim->Estado().notas.empty());
    EXPECT_TRUE(sim->Estado().inutilizacoes.empty());
}

TEST_F(Simulador, HttpErrorsRefuseBeforeProcessingAndWearOffAfterTheirCount)
{
    TFalhasSim f;
    f.http = 503;
    // A count of 1: the fault hits only the next call, then wears off.
    sim->DefinirFalhas(f, 1);
    const QByteArray nota = Nota(1010);
    const TRespostaSim r503 = Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({nota}, true));
    // 503 comes before processing, so no note is stored.
    EXPECT_EQ(r503.http, 503);
    EXPECT_TRUE(sim->Estado().notas.empty());
    f.http = 500;
    sim->DefinirFalhas(f, 1);
    const TRespostaSim r500 = Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({nota}, true));
    EXPECT_EQ(r500.http, 500);
    // HTTP 500 carries a SOAP Fault body and again stores nothing.
    EXPECT_TRUE(r500.corpo.contains("Fault"));
    EXPECT_TRUE(sim->Estado().notas.empty());
    // The count is spent: the same note now goes through.
    EXPECT_EQ(
        Retorno(Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({nota}, true)).corpo).CampoEm("protNFe", 0, "cStat"),
        QStringLiteral("100"));
}

TEST_F(Simulador, DroppedDelayedAndMalformedAnswersStillProcessTheNote)
{
    TFalhasSim f;
    f.descartar = true;
    f.atrasoMs = 250;
    // Drop and delay are not acted on in-process. They come back in TRespostaSim for the TLS
    // server to apply, while the note is still authorised.
    sim->DefinirFalhas(f, 1);
    const QByteArray a = Nota(1020);
    const TRespostaSim descartada = Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({a}, true));
    EXPECT_TRUE(descartada.descartar);
    EXPECT_EQ(descartada.atrasoMs, 250);
    EXPECT_EQ(sim->Estado().notas.count(Chave(a)), 1u) << "authorised although the answer is dropped";

    TFalhasSim m;
    m.malformado = true;
    sim->DefinirFalhas(m, 1);
    const QByteArray b = Nota(1021);
    const TRespostaSim malformada = Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({b}, true));
    // A malformed answer keeps HTTP 200; only the body is unreadable.
    EXPECT_EQ(malformada.http, 200);
    EXPECT_FALSE(Retorno(malformada.corpo).Valido());
    EXPECT_EQ(sim->Estado().notas.count(Chave(b)), 1u);

    // The resend after a lost answer is a duplicate; consulting gives the protocol.
    EXPECT_EQ(Retorno(Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({a}, true)).corpo).CampoEm("protNFe", 0, "cStat"),
              QStringLiteral("204"));
    EXPECT_EQ(Retorno(Chamar(*sim, TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(a))).corpo).Stat(),
              QStringLiteral("100"));
    // Both counted faults are spent, so none is left in force.
    EXPECT_TRUE(sim->Falhas().Nenhuma());
}

TEST_F(Simulador, OutOfTimeEmptyAndForcedConsultationAnswers)
{
    // Authorised out of time: 150 in the protocol, kept as the note's status, duplicates refused.
    TFalhasSim prazo;
    prazo.foraPrazo = true;
    // The out-of-time fault applies to one call only: the authorisation of a.
    sim->DefinirFalhas(prazo, 1);
    const QByteArray a = Nota(1030);
    EXPECT_EQ(Enviar(TServicoSim::Autorizacao, EnviNFe({a}, true)).CampoEm("protNFe", 0, "cStat"),
              QStringLiteral("150"));
    // 150 stays as the note's status and is what its consultation answers.
    EXPECT_EQ(Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(a))).Stat(), QStringLiteral("150"));
    EXPECT_EQ(Enviar(TServicoSim::Autorizacao, EnviNFe({a}, true)).CampoEm("protNFe", 0, "cStat"),
              QStringLiteral("204"));

    // A forced consultation answer does not look the note up; other services are not touched.
    TFalhasSim consulta;
    consulta.consulta = 999;
    sim->DefinirFalhas(consulta, 2);
    const QByteArray b = Nota(1031);
    EXPECT_EQ(Enviar(TServicoSim::Autorizacao, EnviNFe({b}, true)).CampoEm("protNFe", 0, "cStat"),
              QStringLiteral("100"));
    const Retorno forcada = Enviar(TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(b)));
    // 999 is returned without looking at the note, and the answer has no protNFe.
    EXPECT_EQ(forcada.Stat(), QStringLiteral("999"));
    EXPECT_EQ(forcada.Campo("protNFe"), QString());

    // An empty answer: the envelope and nfeResultMsg with nothing inside; the note still processed.
    TFalhasSim vazio;
    vazio.vazio = true;
    sim->DefinirFalhas(vazio, 1);
    const QByteArray c = Nota(1032);
    const TRespostaSim r = Chamar(*sim, TServicoSim::Autorizacao, EnviNFe({c}, true));
    EXPECT_EQ(r.http, 200);
    EXPECT_TRUE(r.corpo.contains("nfeResultMsg")) << r.corpo.constData();
    // There is no cStat anywhere: the answer is empty inside nfeResultMsg.
    EXPECT_FALSE(r.corpo.contains("cStat")) << r.corpo.constData();
    EXPECT_EQ(sim->Estado().notas.count(Chave(c)), 1u);
    // Every call counts, faulty or not. Autorizacao has 4 (a, a's duplicate, b, c) and
    // ConsultaProtocolo has 2 (a's and b's consultations).
    EXPECT_EQ(sim->Chamadas(TServicoSim::Autorizacao), 4);
    EXPECT_EQ(sim->Chamadas(TServicoSim::ConsultaProtocolo), 2);
}

TEST_F(Simulador, ControlBodySwitchesFaults)
{
    // & separates keys. Without vezes these faults last until they are cleared.
    TRespostaSim r = sim->Controlar("atraso=3000&descartar=1");
    EXPECT_EQ(r.http, 200);
    EXPECT_EQ(sim->Falhas().atrasoMs, 3000);
    EXPECT_TRUE(sim->Falhas().descartar);
    // Keys may also be separated by spaces. The answer's body lists the faults now in force, count
    // included.
    r = sim->Controlar("status=108 vezes=2");
    EXPECT_TRUE(r.corpo.contains("status=108"));
    EXPECT_TRUE(r.corpo.contains("vezes=2"));
    EXPECT_EQ(Retorno(Chamar(*sim, TServicoSim::Status, ConsStatServ()).corpo).Stat(), QStringLiteral("108"));
    EXPECT_EQ(Retorno(Chamar(*sim, TServicoSim::Status, ConsStatServ()).corpo).Stat(), QStringLiteral("108"));
    // Back to the lasting faults (delay and drop) once the two calls are spent.
    EXPECT_EQ(sim->Falhas().status, 0);
    EXPECT_TRUE(sim->Falhas().descartar);
    // limpar=1 clears every fault, the lasting ones included.
    EXPECT_EQ(sim->Controlar("limpar=1").http, 200);
    EXPECT_TRUE(sim->Falhas().Nenhuma());
    // An HTTP code outside the accepted ones and an unknown key are both refused with 400.
    EXPECT_EQ(sim->Controlar("http=404").http, 400);
    EXPECT_EQ(sim->Controlar("explodir=1").http, 400);
    EXPECT_TRUE(sim->Falhas().Nenhuma()) << "a refused body changes nothing";
}

// One row: a control text, whether it is accepted, and the faults and count expected from it.
struct CasoFalha {
    const char *nome;
    const char *texto;
    bool aceito;
    // Filled in TFalhasSim's field order and compared through Texto(), so a value placed in the
    // wrong position fails the row.
    TFalhasSim esperado;
    // 0 when the text has no vezes key.
    int vezes;
};

// Accepted rows cover the & and newline separators and limpar combined with another key. Refused
// rows leave esperado empty, because only the error is checked for them.
const CasoFalha kCasosFalha[] = {
    {"atraso", "atraso=3000", true, {3000, false, 0, false, 0}, 0},
    {"descartar", "descartar=1", true, {0, true, 0, false, 0}, 0},
    {"http_503", "http=503", true, {0, false, 503, false, 0}, 0},
    {"http_500", "http=500", true, {0, false, 500, false, 0}, 0},
    {"malformado", "malformado=1", true, {0, false, 0, true, 0}, 0},
    {"status_108", "status=108", true, {0, false, 0, false, 108}, 0},
    {"fora_prazo", "foraprazo=1", true, {0, false, 0, false, 0, false, 0, true}, 0},
    {"varias_linhas", "atraso=10\nstatus=109\nvezes=3", true, {10, false, 0, false, 109}, 3},
    {"limpar_e_definir", "limpar=1&http=503", true, {0, false, 503, false, 0}, 0},
    {"vazio", "vazio=1", true, {0, false, 0, false, 0, true, 0, false}, 0},
    {"consulta_999", "consulta=999", true, {0, false, 0, false, 0, false, 999, false}, 0},
    {"fora_de_prazo", "foraprazo=1&vezes=1", true, {0, false, 0, false, 0, false, 0, true}, 1},
    {"consulta_abaixo_de_100", "consulta=50", false, {}, 0},
    {"http_fora_da_lista", "http=404", false, {}, 0},
    {"status_fora_da_lista", "status=107", false, {}, 0},
    {"atraso_negativo", "atraso=-1", false, {}, 0},
    {"chave_desconhecida", "quebrar=1", false, {}, 0},
    {"logico_invalido", "descartar=talvez", false, {}, 0},
};

class InterpretacaoFalhas : public ::testing::TestWithParam<CasoFalha>
{
};

TEST_P(InterpretacaoFalhas, Body)
{
    const CasoFalha &c = GetParam();
    TPedidoFalhas p;
    QString erro;
    TFalhasSim atuais;
    // The current faults have no delay, so each accepted row expects only what its own text sets.
    atuais.atrasoMs = 0;
    // On acceptance the error text is printed only if the result differs; on refusal it must be
    // non-empty.
    EXPECT_EQ(InterpretarFalhas(QString::fromUtf8(c.texto), atuais, &p, &erro), c.aceito) << erro.toStdString();
    if (c.aceito) {
        // Compared as text, field by field.
        EXPECT_EQ(p.falhas.Texto(), c.esperado.Texto());
        EXPECT_EQ(p.vezes, c.vezes);
    } else {
        EXPECT_FALSE(erro.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Simulador, InterpretacaoFalhas, ::testing::ValuesIn(kCasosFalha),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST(SimuladorTabela, EveryPlaceAndEnvironmentPointsAtTheServer)
{
    const QString ini = QString::fromUtf8(TabelaServicos(QStringLiteral("https://127.0.0.1:4443")));
    // Only headers preceded by a newline are counted, so a section on the very first line of the
    // table would be missed: (27 + 5) × 2 = 64.
    EXPECT_EQ(ini.count(QStringLiteral("\n[NFe_")), 64); // 27 states + 5 shared places, H and P
    for (const char *secao : {"[NFe_SP_H]", "[NFe_RS_P]", "[NFe_SVC-AN_H]", "[NFe_SVRS_H]", "[NFe_AN_H]"})
        EXPECT_TRUE(ini.contains(QString::fromLatin1(secao))) << secao;
    const qsizetype sp = ini.indexOf(QStringLiteral("[NFe_SP_H]"));
    // The section's text runs from its header to the next blank line. With no blank line after it,
    // the negative length makes mid return the rest of the table.
    const QString secaoSP = ini.mid(sp, ini.indexOf(QStringLiteral("\n\n"), sp) - sp);
    for (const char *linha : {"NfeStatusServico_4.00=https://127.0.0.1:4443/ws/NFeStatusServico4",
                              "NfeAutorizacao_4.00=https://127.0.0.1:4443/ws/NFeAutorizacao4",
                              "NfeRetAutorizacao_4.00=https://127.0.0.1:4443/ws/NFeRetAutorizacao4",
                              "NfeConsultaProtocolo_4.00=https://127.0.0.1:4443/ws/NFeConsultaProtocolo4",
                              "NfeInutilizacao_4.00=https://127.0.0.1:4443/ws/NFeInutilizacao4",
                              "RecepcaoEvento_4.00=https://127.0.0.1:4443/ws/NFeRecepcaoEvento4"})
        EXPECT_TRUE(secaoSP.contains(QString::fromLatin1(linha))) << linha;
    // Every URL of the table is a path this simulator serves.
    for (const QString &l : ini.split(QLatin1Char('\n'))) {
        // Lines with '=' are entries; lines starting with ';' are INI comments and are skipped.
        if (l.contains(QLatin1Char('=')) && !l.startsWith(QLatin1Char(';'))) {
            // section("4443", 1) keeps what follows the port: "…:4443/ws/NFeAutorizacao4" gives
            // "/ws/NFeAutorizacao4", which ServicoPorCaminho must recognise.
            EXPECT_TRUE(ServicoPorCaminho(l.section(QStringLiteral("4443"), 1))) << l.toStdString();
        }
    }
}

} // namespace
