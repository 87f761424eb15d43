// The answer objects over real-shaped SEFAZ answers (data/retornos, each valid against its official
// schema) and over broken ones (data/quebrados).

#include "EventoInutApoio.h"

#include "engine/sefaz/TRetConsReciDFe.h"
#include "engine/sefaz/TRetConsSitNFe.h"
#include "engine/sefaz/TRetConsStatServ.h"
#include "engine/sefaz/TRetEventoNFe.h"
#include "engine/sefaz/TRetInutNFe.h"
#include "engine/sefaz/TretEnvNFe.h"
#include "engine/xml/DataHoraDFe.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// What every reader answers: read or not, and the status it found.
struct Lido {
    // The defaults are what a failed read must leave: not read, status 0, empty reason and the
    // production environment.
    bool ok = false;
    int cStat = 0;
    QString xMotivo;
    TTipoAmbiente tpAmb = taProducao;
};

// Builds a fresh answer object of type T, puts the text into its reader, and runs the given read
// call. It copies out the fields that every answer type shares.
template <typename T, typename Ler> Lido LerCom(const QString &texto, Ler ler)
{
    T r;
    r.Leitor.Arquivo = texto;
    Lido l;
    l.ok = ler(r);
    l.cStat = r.cStat;
    l.xMotivo = r.xMotivo;
    l.tpAmb = r.tpAmb;
    return l;
}

Lido LerStatus(const QString &t)
{
    // Each wrapper hides which read method its type uses: the receipt answer spells it LerXML, the
    // others LerXml. This lets one table and one loop drive all six readers.
    return LerCom<TRetConsStatServ>(t, [](auto &r) { return r.LerXml(); });
}
Lido LerEnvio(const QString &t)
{
    return LerCom<TretEnvNFe>(t, [](auto &r) { return r.LerXml(); });
}
Lido LerRecibo(const QString &t)
{
    return LerCom<TRetConsReciDFe>(t, [](auto &r) { return r.LerXML(); });
}
Lido LerSituacao(const QString &t)
{
    return LerCom<TRetConsSitNFe>(t, [](auto &r) { return r.LerXml(); });
}
Lido LerEvento(const QString &t)
{
    return LerCom<TRetEventoNFe>(t, [](auto &r) { return r.LerXml(); });
}
Lido LerInut(const QString &t)
{
    return LerCom<TRetInutNFe>(t, [](auto &r) { return r.LerXml(); });
}

// One valid-answer case: the test name, the fixture file, the reader to use, the schema the
// fixture must meet, and the expected status and reason.
struct CasoRetorno {
    const char *nome;
    const char *arquivo;
    std::function<Lido(const QString &)> ler;
    QString schema;
    int cStat;
    const char *xMotivo;
};

class RetornoSefaz : public ::testing::TestWithParam<CasoRetorno>
{
};

TEST_P(RetornoSefaz, StatusEMotivoLidosDaRespostaValida)
{
    const CasoRetorno &c = GetParam();
    const QString texto = apoio::Dado(c.arquivo);
    // An empty text means the fixture file is missing or unreadable, so the test stops before the
    // schema check.
    ASSERT_FALSE(texto.isEmpty());
    QByteArray saida;
    // The fixture is what SEFAZ would send: valid against the official schema of the answer.
    EXPECT_TRUE(verificacao::XmllintValida(texto, c.schema, &saida)) << saida.toStdString();

    // The reader is run on the same text the schema accepted, so a failure here lies in the
    // reader, not in the fixture.
    const Lido l = c.ler(texto);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.cStat, c.cStat);
    EXPECT_EQ(l.xMotivo, QString::fromUtf8(c.xMotivo));
}

const QString kEventos = verificacao::SchemaEventos("leiauteEvento_v1.00.xsd");

// Both event fixtures report status 128 because cStat here is the batch status. Each event's own
// result, 135 or 573, is checked in the event tests below.
INSTANTIATE_TEST_SUITE_P(
    Respostas, RetornoSefaz,
    ::testing::Values(
        CasoRetorno{"status_107", "retornos/retConsStatServ-107.xml", LerStatus,
                    verificacao::Schema("retConsStatServ_v4.00.xsd"), 107, "Serviço em Operação"},
        CasoRetorno{"status_108", "retornos/retConsStatServ-108.xml", LerStatus,
                    verificacao::Schema("retConsStatServ_v4.00.xsd"), 108,
                    "Serviço Paralisado Momentaneamente (curto prazo)"},
        CasoRetorno{"status_109", "retornos/retConsStatServ-109.xml", LerStatus,
                    verificacao::Schema("retConsStatServ_v4.00.xsd"), 109, "Serviço Paralisado sem Previsão"},
        CasoRetorno{"lote_103", "retornos/retEnviNFe-103.xml", LerEnvio, verificacao::Schema("retEnviNFe_v4.00.xsd"),
                    103, "Lote recebido com sucesso"},
        CasoRetorno{"lote_225", "retornos/retEnviNFe-225.xml", LerEnvio, verificacao::Schema("retEnviNFe_v4.00.xsd"),
                    225, "Rejeição: Falha no Schema XML do lote de NFe"},
        CasoRetorno{"recibo_104", "retornos/retConsReciNFe-104.xml", LerRecibo,
                    verificacao::Schema("retConsReciNFe_v4.00.xsd"), 104, "Lote processado"},
        CasoRetorno{"recibo_105", "retornos/retConsReciNFe-105.xml", LerRecibo,
                    verificacao::Schema("retConsReciNFe_v4.00.xsd"), 105, "Lote em processamento"},
        CasoRetorno{"recibo_106", "retornos/retConsReciNFe-106.xml", LerRecibo,
                    verificacao::Schema("retConsReciNFe_v4.00.xsd"), 106, "Lote não localizado"},
        CasoRetorno{"situacao_100", "retornos/retConsSitNFe-100.xml", LerSituacao,
                    verificacao::Schema("retConsSitNFe_v4.00.xsd"), 100, "Autorizado o uso da NF-e"},
        CasoRetorno{"situacao_101_eventos", "retornos/retConsSitNFe-101-eventos.xml", LerSituacao,
                    verificacao::Schema("retConsSitNFe_v4.00.xsd"), 101, "Cancelamento de NF-e homologado"},
        CasoRetorno{"evento_135", "retornos/retEnvEvento-135.xml", LerEvento, kEventos, 128,
                    "Lote de Evento Processado"},
        CasoRetorno{"evento_573", "retornos/retEnvEvento-573.xml", LerEvento, kEventos, 128,
                    "Lote de Evento Processado"},
        CasoRetorno{"evento_215", "retornos/retEnvEvento-215.xml", LerEvento, kEventos, 215,
                    "Rejeição: Falha no schema XML"},
        CasoRetorno{"inutilizacao_102", "retornos/retInutNFe-102.xml", LerInut,
                    verificacao::Schema("retInutNFe_v4.00.xsd"), 102, "Inutilização de número homologado"}),
    [](const ::testing::TestParamInfo<CasoRetorno> &i) { return std::string(i.param.nome); });

TEST(RetornoStatus, TodosOsCamposDaResposta)
{
    TRetConsStatServ r;
    r.Leitor.Arquivo = apoio::Dado("retornos/retConsStatServ-107.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, QStringLiteral("4.00"));
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.verAplic, QStringLiteral("SP_NFE_PL009_V4"));
    EXPECT_EQ(r.cUF, 35);
    // 10 May 2019 14:03:22 written with -03:00 reads as that local time.
    EXPECT_DOUBLE_EQ(r.dhRecbto, dfe::DeDataHora(2019, 5, 10, 14, 3, 22));
    EXPECT_EQ(r.tMed, 1);
    EXPECT_EQ(r.dhRetorno, 0);
    EXPECT_TRUE(r.xObs.isEmpty());

    TRetConsStatServ p;
    p.Leitor.Arquivo = apoio::Dado("retornos/retConsStatServ-108.xml");
    ASSERT_TRUE(p.LerXml());
    EXPECT_EQ(p.tpAmb, taProducao);
    EXPECT_EQ(p.tMed, 30);
    EXPECT_DOUBLE_EQ(p.dhRetorno, dfe::DeDataHora(2024, 3, 15, 9, 30, 0));
    // The "&" in the observation text arrives escaped and is read decoded.
    EXPECT_EQ(p.xObs, QStringLiteral("Manutenção programada & atualização de certificados"));
}

TEST(RetornoStatus, SufixoDoGrupoNoNomeDaRaiz)
{
    // The suffix given to the constructor is added to the root name the reader looks for. A plain
    // retConsStatServ is refused, and retConsStatServNFe is accepted with any version.
    TRetConsStatServ r(QStringLiteral("NFe"));
    r.Leitor.Arquivo = apoio::Dado("retornos/retConsStatServ-107.xml");
    EXPECT_FALSE(r.LerXml());
    r.Leitor.Arquivo = QStringLiteral("<retConsStatServNFe versao=\"1.00\"><cStat>107</cStat></retConsStatServNFe>");
    EXPECT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 107);
}

TEST(RetornoEnvio, ReciboLidoDeOndeEstiver)
{
    TretEnvNFe r;
    r.Leitor.Arquivo = apoio::Dado("retornos/retEnviNFe-103.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, QStringLiteral("4.00"));
    EXPECT_EQ(r.cUF, 35);
    // The receipt number, receive time and average time come from the infRec group.
    EXPECT_EQ(r.infRec.nRec, QStringLiteral("351000123456789"));
    EXPECT_DOUBLE_EQ(r.infRec.dhRecbto, dfe::DeDataHora(2024, 3, 15, 10, 20, 30));
    EXPECT_EQ(r.infRec.tMed, 2);

    TretEnvNFe rej;
    rej.Leitor.Arquivo = apoio::Dado("retornos/retEnviNFe-225.xml");
    ASSERT_TRUE(rej.LerXml());
    // A rejected batch has no infRec, so the receipt stays empty while the read still succeeds.
    EXPECT_TRUE(rej.infRec.nRec.isEmpty());
}

TEST(RetornoRecibo, ProtocolosNaOrdemDaResposta)
{
    TRetConsReciDFe r;
    r.Leitor.Arquivo = apoio::Dado("retornos/retConsReciNFe-104.xml");
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.nRec, QStringLiteral("351000123456789"));
    // Protocols are kept in the order they appear in the answer.
    ASSERT_EQ(r.ProtDFe.Count(), 2);

    const TProtDFeCollectionItem &a = r.ProtDFe[0];
    EXPECT_EQ(a.Id, QStringLiteral("ID135240000012345"));
    EXPECT_EQ(a.tpAmb, taHomologacao);
    EXPECT_EQ(a.chDFe, apoio::Chave1());
    EXPECT_DOUBLE_EQ(a.dhRecbto, dfe::DeDataHora(2024, 3, 15, 10, 20, 32));
    EXPECT_EQ(a.nProt, QStringLiteral("135240000012345"));
    EXPECT_EQ(a.digVal, QStringLiteral("hvfkN/qlp/zhXR3cuerq6jd2Z7g="));
    EXPECT_EQ(a.cStat, 100);
    EXPECT_EQ(a.xMotivo, QStringLiteral("Autorizado o uso da NF-e"));
    // XMLprotDFe holds only this protocol's own protNFe text: it contains its own key and not the
    // other protocol's key.
    EXPECT_TRUE(a.XMLprotDFe.startsWith(QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID135240000012345\">")));
    EXPECT_TRUE(a.XMLprotDFe.endsWith(QStringLiteral("</infProt></protNFe>")));
    EXPECT_TRUE(a.XMLprotDFe.contains(apoio::Chave1()));
    EXPECT_FALSE(a.XMLprotDFe.contains(apoio::Chave2()));

    const TProtDFeCollectionItem &b = r.ProtDFe[1];
    // The second protocol's infProt has no Id attribute, so Id is left empty, and its cMsg and
    // xMsg are read.
    EXPECT_TRUE(b.Id.isEmpty());
    EXPECT_EQ(b.chDFe, apoio::Chave2());
    EXPECT_EQ(b.cStat, 302);
    EXPECT_EQ(b.xMotivo, QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário"));
    EXPECT_EQ(b.cMsg, 1);
    EXPECT_EQ(b.xMsg, QStringLiteral("Consulte a situação cadastral do destinatário"));
}

TEST(RetornoRecibo, LoteNaoProcessadoNaoTemProtocolos)
{
    QString texto = apoio::Dado("retornos/retConsReciNFe-104.xml");
    // Only the batch status is changed to 105; the two protNFe elements stay in the text.
    texto.replace(QStringLiteral("<cStat>104</cStat><xMotivo>Lote processado</xMotivo>"),
                  QStringLiteral("<cStat>105</cStat><xMotivo>Lote em processamento</xMotivo>"));
    TRetConsReciDFe r;
    r.Leitor.Arquivo = texto;
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.cStat, 105);
    // A batch with status 105 yields no protocols even though protNFe elements are present, so
    // protocols are read only for a processed batch.
    EXPECT_EQ(r.ProtDFe.Count(), 0);

    // Reading again replaces the list: a processed answer after that shows its own two protocols.
    r.Leitor.Arquivo = apoio::Dado("retornos/retConsReciNFe-104.xml");
    // Reading the processed answer twice still gives two protocols. Each read replaces the list
    // instead of adding to it.
    ASSERT_TRUE(r.LerXML());
    r.LerXML();
    EXPECT_EQ(r.ProtDFe.Count(), 2);
}

TEST(RetornoSituacao, AutorizadaComProtocolo)
{
    TRetConsSitNFe r;
    r.Leitor.Arquivo = apoio::Dado("retornos/retConsSitNFe-100.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.chNFe, apoio::Chave1());
    EXPECT_DOUBLE_EQ(r.dhRecbto, dfe::DeDataHora(2024, 3, 16, 8, 0, 5));
    EXPECT_EQ(r.protNFe.Versao, QStringLiteral("4.00"));
    EXPECT_EQ(r.protNFe.chNFe, apoio::Chave1());
    EXPECT_EQ(r.protNFe.nProt, QStringLiteral("135240000012345"));
    EXPECT_EQ(r.protNFe.digVal, QStringLiteral("hvfkN/qlp/zhXR3cuerq6jd2Z7g="));
    EXPECT_EQ(r.protNFe.cStat, 100);
    EXPECT_DOUBLE_EQ(r.protNFe.dhRecbto, dfe::DeDataHora(2024, 3, 15, 10, 20, 32));
    // The protocol text is kept raw, here with an infProt that has no Id.
    EXPECT_TRUE(r.XMLprotNFe.startsWith(QStringLiteral("<protNFe versao=\"4.00\"><infProt>")));
    EXPECT_EQ(r.retCancNFe.cStat, 0);
    EXPECT_EQ(r.procEventoNFe.Count(), 0);
}

// An answer with one authorization protocol and two processed events: a correction letter and then
// a cancellation.
TEST(RetornoSituacao, CanceladaPorEventoTemUmProtocoloEDoisEventosEmOrdem)
{
    TRetConsSitNFe r;
    r.Leitor.Arquivo = apoio::Dado("retornos/retConsSitNFe-101-eventos.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 101);
    EXPECT_EQ(r.protNFe.cStat, 100);
    EXPECT_EQ(r.protNFe.nProt, QStringLiteral("135240000012345"));
    EXPECT_EQ(r.retCancNFe.cStat, 0); // no infCanc: cancelled by event
    ASSERT_EQ(r.procEventoNFe.Count(), 2);

    const TRetEventoNFe &cce = r.procEventoNFe[0];
    EXPECT_EQ(cce.InfEvento.tpEvento, teCCe);
    EXPECT_EQ(cce.InfEvento.detEvento.xCorrecao, QStringLiteral("Endereco de entrega: Rua das Flores, 100"));
    // xCondUso() returns the fixed conditions-of-use text for a correction letter.
    EXPECT_EQ(cce.InfEvento.detEvento.xCondUso(), TextoCondicaoUsoCCe());
    // Each event keeps its full procEventoNFe text, as well as its parsed fields and its one
    // result.
    EXPECT_TRUE(cce.XML.startsWith(QStringLiteral("<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\">")));
    ASSERT_EQ(cce.retEvento.Count(), 1);
    EXPECT_EQ(cce.retEvento[0].RetInfEvento.nProt, QStringLiteral("135240000020001"));

    const TRetEventoNFe &can = r.procEventoNFe[1];
    EXPECT_EQ(can.InfEvento.tpEvento, teCancelamento);
    EXPECT_EQ(can.InfEvento.detEvento.nProt, QStringLiteral("135240000012345"));
    // The event's signature refers to its own Id: "#ID110111", then the key, then "01".
    EXPECT_EQ(can.signature.URI, QStringLiteral("#ID110111") + apoio::Chave1() + QStringLiteral("01"));
    EXPECT_EQ(can.signature.DigestValue, QStringLiteral("PDY4Ns9OFmZmaaJdooChhlwtKHQ="));
    ASSERT_EQ(can.retEvento.Count(), 1);
    const TRetInfEvento &res = can.retEvento[0].RetInfEvento;
    EXPECT_EQ(res.cStat, 135);
    EXPECT_EQ(res.nProt, QStringLiteral("135240000020002"));
    EXPECT_DOUBLE_EQ(res.dhRegEvento, dfe::DeDataHora(2024, 3, 16, 10, 40, 12));
    EXPECT_EQ(res.CNPJDest, QStringLiteral("99888777000100"));
    EXPECT_EQ(res.emailDest, QStringLiteral("compras@cliente.com.br"));
    EXPECT_EQ(res.xEvento, QStringLiteral("Cancelamento registrado"));
}

// The older layout, version 2.01, carries the cancellation in retCancNFe/infCanc instead of as an
// event.
TEST(RetornoSituacao, CancelamentoAntigoLidoDeInfCanc)
{
    const QString texto =
        QStringLiteral(
            "<retConsSitNFe versao=\"2.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>1</tpAmb>"
            "<verAplic>SP_NFE_PL_006</verAplic><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
            "<cUF>35</cUF><chNFe>%1</chNFe><protNFe versao=\"2.00\"><infProt><tpAmb>1</tpAmb><chNFe>%1</chNFe>"
            "<nProt>135110000000001</nProt><cStat>100</cStat></infProt></protNFe>"
            "<retCancNFe versao=\"2.00\"><infCanc><tpAmb>1</tpAmb><verAplic>SP_NFE_PL_006</verAplic><cStat>101</cStat>"
            "<xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><chNFe>%1</chNFe>"
            "<dhRecbto>2011-06-01T10:00:00</dhRecbto><nProt>135110000000999</nProt></infCanc></retCancNFe>"
            "</retConsSitNFe>")
            .arg(apoio::Chave1());
    TRetConsSitNFe r;
    r.Leitor.Arquivo = texto;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.protNFe.nProt, QStringLiteral("135110000000001"));
    EXPECT_EQ(r.retCancNFe.cStat, 101);
    EXPECT_EQ(r.retCancNFe.chNFE, apoio::Chave1());
    EXPECT_EQ(r.retCancNFe.nProt, QStringLiteral("135110000000999"));
    EXPECT_DOUBLE_EQ(r.retCancNFe.dhRecbto, dfe::DeDataHora(2011, 6, 1, 10, 0, 0));

    // With a code that is not a cancellation, the same text gives no cancellation.
    r.Leitor.Arquivo = QString(texto).replace(QStringLiteral("<verAplic>SP_NFE_PL_006</verAplic><cStat>101</cStat>"),
                                              QStringLiteral("<verAplic>SP_NFE_PL_006</verAplic><cStat>217</cStat>"));
    // QString::replace changes every match, so both the answer's cStat and the one inside infCanc
    // become 217. With that code, retCancNFe stays at its empty value.
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 217);
    EXPECT_EQ(r.retCancNFe.cStat, 0);
}

TEST(RetornoEvento, EventoRegistrado)
{
    TRetEventoNFe r;
    r.Leitor.Arquivo = apoio::Dado("retornos/retEnvEvento-135.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, QStringLiteral("1.00"));
    EXPECT_EQ(r.idLote, 1);
    EXPECT_EQ(r.cOrgao, 35);
    EXPECT_EQ(r.verAplic, QStringLiteral("SP_EVENTOS_PL_100"));
    ASSERT_EQ(r.retEvento.Count(), 1);
    const TRetInfEvento &e = r.retEvento[0].RetInfEvento;
    // The result element's Id and its raw XML text are kept along with the parsed fields.
    EXPECT_EQ(e.Id, QStringLiteral("ID135240000020002"));
    EXPECT_EQ(e.cStat, 135);
    EXPECT_EQ(e.xMotivo, QStringLiteral("Evento registrado e vinculado a NF-e"));
    EXPECT_EQ(e.chNFe, apoio::Chave1());
    EXPECT_EQ(e.tpEvento, teCancelamento);
    EXPECT_EQ(e.nSeqEvento, 1);
    EXPECT_EQ(e.CNPJDest, QStringLiteral("12345678909")); // CPFDest when there is no CNPJDest
    EXPECT_EQ(e.nProt, QStringLiteral("135240000020002"));
    EXPECT_DOUBLE_EQ(e.dhRegEvento, dfe::DeDataHora(2024, 3, 16, 10, 40, 12));
    EXPECT_TRUE(e.XML.startsWith(QStringLiteral("<infEvento Id=\"ID135240000020002\">")));
    EXPECT_TRUE(e.XML.endsWith(QStringLiteral("</infEvento>")));
    // An answer holds no event of the emitter's.
    EXPECT_TRUE(r.InfEvento.Id.isEmpty());
}

TEST(RetornoEvento, DuplicidadeERejeicaoDoLote)
{
    TRetEventoNFe dup;
    dup.Leitor.Arquivo = apoio::Dado("retornos/retEnvEvento-573.xml");
    ASSERT_TRUE(dup.LerXml());
    EXPECT_EQ(dup.idLote, 7);
    ASSERT_EQ(dup.retEvento.Count(), 1);
    EXPECT_EQ(dup.retEvento[0].RetInfEvento.cStat, 573);
    EXPECT_EQ(dup.retEvento[0].RetInfEvento.xMotivo, QStringLiteral("Rejeição: Duplicidade de Evento"));
    EXPECT_EQ(dup.retEvento[0].RetInfEvento.tpEvento, teCCe);
    EXPECT_EQ(dup.retEvento[0].RetInfEvento.nSeqEvento, 2);
    // A duplicate event is rejected without a protocol number, but its type and sequence number
    // are still read.
    EXPECT_TRUE(dup.retEvento[0].RetInfEvento.nProt.isEmpty());

    TRetEventoNFe rej;
    rej.Leitor.Arquivo = apoio::Dado("retornos/retEnvEvento-215.xml");
    ASSERT_TRUE(rej.LerXml());
    // A batch rejected as a whole has no retEvento elements, so the list is empty while the read
    // succeeds.
    EXPECT_EQ(rej.retEvento.Count(), 0);
}

TEST(RetornoEvento, ChavesPendentesEManifestacao)
{
    TRetEventoNFe r;
    r.Leitor.Arquivo =
        QStringLiteral(
            "<retEnvEvento versao=\"1.00\"><idLote>3</idLote><tpAmb>1</tpAmb><cOrgao>91</cOrgao><cStat>128</cStat>"
            "<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><tpEvento>210210</tpEvento>"
            "<chNFePend>%1</chNFePend><chNFePend>%2</chNFePend></infEvento></retEvento>"
            "<retEvento "
            "versao=\"1.00\"><infEvento><cStat>135</cStat><tpEvento>999999</tpEvento></infEvento></retEvento>"
            "</retEnvEvento>")
            .arg(apoio::Chave1(), apoio::Chave2());
    // Two results: one lists two pending keys, and the other has an event type the mapping does
    // not know.
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.retEvento.Count(), 2);
    EXPECT_EQ(r.retEvento[0].RetInfEvento.tpEvento, teManifDestCiencia);
    // Each chNFePend is collected in order into the list.
    EXPECT_EQ(r.retEvento[0].RetInfEvento.chNFePend, (QStringList{apoio::Chave1(), apoio::Chave2()}));
    // An unknown type code maps to teNaoMapeado instead of failing the read.
    EXPECT_EQ(r.retEvento[1].RetInfEvento.tpEvento, teNaoMapeado);
}

// A processed cancellation event: the emitter's signed event, its signature, and the SEFAZ result,
// all in one text.
TEST(RetornoEvento, EventoProcessadoTrazOEventoSuaAssinaturaEOResultado)
{
    TRetEventoNFe r;
    r.Leitor.Arquivo = apoio::Dado("retornos/procEventoNFe-cancelamento.xml");
    ASSERT_TRUE(r.LerXml());
    const TInfEvento &e = r.InfEvento;
    EXPECT_EQ(e.Id, QStringLiteral("ID110111") + apoio::Chave1() + QStringLiteral("01"));
    // cOrgao is read through a method here, not a field.
    EXPECT_EQ(e.cOrgao(), 35);
    EXPECT_EQ(e.tpAmb, taHomologacao);
    EXPECT_EQ(e.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(e.chNFe, apoio::Chave1());
    EXPECT_DOUBLE_EQ(e.dhEvento, dfe::DeDataHora(2024, 3, 16, 10, 40, 12));
    EXPECT_EQ(e.tpEvento, teCancelamento);
    EXPECT_EQ(e.nSeqEvento, 1);
    EXPECT_EQ(e.versaoEvento, QStringLiteral("1.00"));
    EXPECT_EQ(e.detEvento.versao, QStringLiteral("1.00"));
    EXPECT_EQ(e.detEvento.descEvento, QStringLiteral("Cancelamento"));
    EXPECT_EQ(e.detEvento.nProt, QStringLiteral("135240000012345"));
    EXPECT_EQ(e.detEvento.xJust, QStringLiteral("Erro na digitacao do valor do frete"));
    EXPECT_EQ(r.signature.URI, QStringLiteral("#") + e.Id);
    EXPECT_EQ(r.signature.DigestValue, QStringLiteral("PDY4Ns9OFmZmaaJdooChhlwtKHQ="));
    EXPECT_EQ(r.signature.X509Certificate, QStringLiteral("Y2VydGlmaWNhZG8gZGUgdGVzdGUgcmF2ZW5kbyAwMTIzNDU2Nzg5"));
    // The signature value is read whole: its 344 characters are kept as written.
    EXPECT_EQ(r.signature.SignatureValue.size(), 344);
    ASSERT_EQ(r.retEvento.Count(), 1);
    EXPECT_EQ(r.retEvento[0].RetInfEvento.cStat, 135);
    // The batch-level fields come from the result element.
    EXPECT_EQ(r.cStat, 135);
    // A processed event has no batch, so idLote stays 0 while cStat is taken from the single
    // result.
    EXPECT_EQ(r.idLote, 0);
}

TEST(RetornoInutilizacao, RespostaConcedida)
{
    TRetInutNFe r;
    r.Leitor.Arquivo = apoio::Dado("retornos/retInutNFe-102.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_TRUE(r.Id.isEmpty()); // only a processed voiding carries the request's identifier
    EXPECT_EQ(r.versao, QStringLiteral("4.00"));
    EXPECT_EQ(r.cUF, 35);
    // Modelo and Serie are capitalized on this answer type, unlike the request's modelo and serie.
    EXPECT_EQ(r.ano, 24);
    EXPECT_EQ(r.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(r.Modelo, 55);
    EXPECT_EQ(r.Serie, 1);
    EXPECT_EQ(r.nNFIni, 10);
    EXPECT_EQ(r.nNFFin, 20);
    EXPECT_DOUBLE_EQ(r.dhRecbto, dfe::DeDataHora(2024, 3, 16, 14, 22, 10));
    EXPECT_EQ(r.nProt, QStringLiteral("135240000030001"));
}

// ---- broken answers -------------------------------------------------------------------------------

struct CasoQuebrado {
    const char *nome;
    const char *arquivo;
};

class RetornoQuebrado : public ::testing::TestWithParam<CasoQuebrado>
{
};

// Every reader is run on each broken text. None may return true or fill status or reason, and each
// must return rather than throw.
TEST_P(RetornoQuebrado, NenhumLeitorAceitaNemQuebra)
{
    const QString texto = apoio::Dado(GetParam().arquivo);
    for (const auto &ler : {LerStatus, LerEnvio, LerRecibo, LerSituacao, LerEvento, LerInut}) {
        const Lido l = ler(texto);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.cStat, 0);
        EXPECT_TRUE(l.xMotivo.isEmpty());
    }
}

// A truncated answer, an empty file, an HTML error page and a DOCTYPE with an entity.
INSTANTIATE_TEST_SUITE_P(Quebrados, RetornoQuebrado,
                         ::testing::Values(CasoQuebrado{"truncado", "quebrados/retConsReciNFe-truncado.xml"},
                                           CasoQuebrado{"vazio", "quebrados/vazio.xml"},
                                           CasoQuebrado{"pagina_html", "quebrados/html-503.xml"},
                                           CasoQuebrado{"doctype_com_entidade", "quebrados/doctype-entidade.xml"}),
                         [](const ::testing::TestParamInfo<CasoQuebrado> &i) { return std::string(i.param.nome); });

// A well-formed answer from another service is refused by every reader except its own, since each
// reader requires its own root element.
TEST(RetornoQuebrado, RespostaDeOutroServicoNaoELida)
{
    const QString status = apoio::Dado("retornos/retConsStatServ-107.xml");
    EXPECT_FALSE(LerRecibo(status).ok);
    EXPECT_FALSE(LerSituacao(status).ok);
    EXPECT_FALSE(LerEnvio(status).ok);
    EXPECT_FALSE(LerEvento(status).ok);
    EXPECT_FALSE(LerInut(status).ok);
    EXPECT_TRUE(LerStatus(status).ok);
}

TEST(RetornoQuebrado, StatusNaoNumericoEDataVaziaLidosComoZero)
{
    TRetConsStatServ r;
    r.Leitor.Arquivo = apoio::Dado("quebrados/cstat-nao-numerico.xml");
    // A non-numeric cStat and an empty date are read as 0 without failing the read, while the text
    // fields are still filled.
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 0);
    EXPECT_EQ(r.dhRecbto, 0);
    EXPECT_EQ(r.xMotivo, QStringLiteral("Servico em Operacao"));
}

TEST(RetornoQuebrado, RespostaJaDecodificadaAindaELida)
{
    TRetConsStatServ r;
    // A file whose "&" was already decoded to a bare ampersand is still read, and the ampersand is
    // kept in xObs.
    r.Leitor.Arquivo = apoio::Dado("quebrados/decodificado-com-ampersand.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 108);
    EXPECT_EQ(r.xMotivo, QStringLiteral("Serviço Paralisado Momentaneamente"));
    EXPECT_EQ(r.xObs, QStringLiteral("Manutenção & atualização"));
}

TEST(RetornoQuebrado, ProtocoloCortadoNaoVira)
{
    // A receipt answer cut inside its second protocol: nothing of it is taken as a protocol.
    TRetConsReciDFe r;
    r.Leitor.Arquivo = apoio::Dado("quebrados/retConsReciNFe-truncado.xml");
    // The read fails, and neither the first, complete protocol nor the receipt number is kept from
    // the partial text.
    EXPECT_FALSE(r.LerXML());
    EXPECT_EQ(r.ProtDFe.Count(), 0);
    EXPECT_TRUE(r.nRec.isEmpty());
}

} // namespace
