// The event set: identifiers, the envEvento text, the author rule, the correction letter's fixed
// text, alerts, signing with the test certificate (checked by xmllint and xmlsec1), reading back and
// the processed event.

#include "EventoInutApoio.h"
#include "PkiTeste.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TEventoNFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

// Adds one cancellation with fixed values and returns the item, so a test can change fields before
// GerarXML. The CNPJ is punctuated to check that only digits are written, and the accent in xJust
// is expected to be dropped.
TInfEventoCollectionItem *Cancelamento(TEventoNFe &ev, const QString &chave = apoio::Chave1())
{
    TInfEventoCollectionItem *item = ev.Evento.New();
    item->InfEvento.tpAmb = taHomologacao;
    item->InfEvento.chNFe = chave;
    item->InfEvento.CNPJ = QStringLiteral("11.222.333/0001-81");
    item->InfEvento.dhEvento = dfe::DeDataHora(2024, 3, 16, 10, 40, 12);
    item->InfEvento.tpEvento = teCancelamento;
    item->InfEvento.nSeqEvento = 1;
    item->InfEvento.detEvento.nProt = QStringLiteral("135240000012345");
    item->InfEvento.detEvento.xJust = QStringLiteral("Erro na digitação do valor do frete");
    return item;
}

// seq defaults to 2 and ends up as the Id's last two digits. The correction text holds a CR LF
// pair that the generator writes as ';'.
TInfEventoCollectionItem *CartaCorrecao(TEventoNFe &ev, int seq = 2)
{
    TInfEventoCollectionItem *item = ev.Evento.New();
    item->InfEvento.tpAmb = taHomologacao;
    item->InfEvento.chNFe = apoio::Chave1();
    item->InfEvento.dhEvento = dfe::DeDataHora(2024, 3, 16, 9, 15, 0);
    item->InfEvento.tpEvento = teCCe;
    item->InfEvento.nSeqEvento = seq;
    item->InfEvento.detEvento.xCorrecao = QStringLiteral("Endereço de entrega:\r\nRua das Flores, 100");
    return item;
}

// The Id is "ID" (2), the event code (6), the key (44) and the two-digit sequence (2): 2+6+44+2 =
// 54.
TEST(EventoNFe, IdentificadorDoCancelamento)
{
    TEventoNFe ev;
    Cancelamento(ev);
    ASSERT_TRUE(ev.GerarXML()) << ev.Gerador.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    const QString id = ev.Evento[0].InfEvento.Id;
    EXPECT_EQ(id, QStringLiteral("ID110111") + apoio::Chave1() + QStringLiteral("01"));
    EXPECT_EQ(id.size(), 54);
}

// cOrgao 35 comes from the key, the CNPJ loses its punctuation, and dhEvento gets -03:00.
// descEvento is filled from the type, and "digitação" becomes "digitacao". {K} is replaced
// afterwards to keep the literal readable.
TEST(EventoNFe, DocumentoDoCancelamentoCompleto)
{
    TEventoNFe ev;
    ev.idLote = 1;
    Cancelamento(ev);
    ASSERT_TRUE(ev.GerarXML());
    const QString k = apoio::Chave1();
    EXPECT_EQ(
        ev.XML(),
        QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
                       "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                       "<infEvento Id=\"ID110111{K}01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
                       "<CNPJ>11222333000181</CNPJ><chNFe>{K}</chNFe><dhEvento>2024-03-16T10:40:12-03:00</dhEvento>"
                       "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                       "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
                       "<nProt>135240000012345</nProt><xJust>Erro na digitacao do valor do frete</xJust>"
                       "</detEvento></infEvento></evento></envEvento>")
            .replace(QStringLiteral("{K}"), k));
}

// The getter returns the fixed text even after an empty set. Length 525 and the schema enumeration
// pin its exact content. In the generated event, accents are dropped and CR LF becomes ';'.
TEST(EventoNFe, CartaDeCorrecaoLevaOTextoFixoDeCondicaoDeUso)
{
    const QString fixo = TextoCondicaoUsoCCe();
    EXPECT_EQ(fixo.size(), 525);
    // The text is one of the two the official schema enumerates (the one without accents).
    const QString schema = QString::fromUtf8(testsupport::readFile(verificacao::Schema("e110110_v1.00.xsd")));
    EXPECT_TRUE(schema.contains(QStringLiteral("<xs:enumeration value=\"") + fixo + QStringLiteral("\"/>")));

    TDetEvento d;
    EXPECT_EQ(d.xCondUso(), fixo);
    d.SetxCondUso(QString());
    EXPECT_EQ(d.xCondUso(), fixo);

    TEventoNFe ev;
    ev.idLote = 5;
    CartaCorrecao(ev);
    ASSERT_TRUE(ev.GerarXML()) << ev.Gerador.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ev.XML().contains(QStringLiteral("<detEvento versao=\"1.00\"><descEvento>Carta de Correcao</descEvento>"
                                                 "<xCorrecao>Endereco de entrega:;Rua das Flores, 100</xCorrecao>"
                                                 "<xCondUso>") +
                                  fixo + QStringLiteral("</xCondUso></detEvento>")));
    EXPECT_EQ(ev.Evento[0].InfEvento.Id, QStringLiteral("ID110110") + apoio::Chave1() + QStringLiteral("02"));
    // The author comes from the key when none is given.
    EXPECT_TRUE(ev.XML().contains(QStringLiteral("<CNPJ>11222333000181</CNPJ>")));
}

// cnpj is what goes into the CNPJ field, empty to take the author from the key; esperado is a
// substring the XML must contain.
struct CasoAutor {
    const char *nome;
    QString chave;
    QString cnpj;
    TTpEvento tipo;
    const char *esperado;
};

class EventoAutor : public ::testing::TestWithParam<CasoAutor>
{
};

// GerarXML's result is ignored; only the author element written is checked.
TEST_P(EventoAutor, CNPJOuCPF)
{
    const CasoAutor &c = GetParam();
    TEventoNFe ev;
    TInfEventoCollectionItem *item = Cancelamento(ev, c.chave);
    item->InfEvento.CNPJ = c.cnpj;
    item->InfEvento.tpEvento = c.tipo;
    ev.GerarXML();
    EXPECT_TRUE(ev.XML().contains(QLatin1String(c.esperado))) << ev.XML().toStdString();
}

// Each case sets key, CNPJ field and event type. For series 920 keys the author is written as
// <CPF> whether given or taken from the key, except for the manifestation event, which stays
// <CNPJ>. An 11-digit CPF given with punctuation is written as <CPF> too.
INSTANTIATE_TEST_SUITE_P(
    Autores, EventoAutor,
    ::testing::Values(
        CasoAutor{"cnpj_informado", apoio::Chave1(), QStringLiteral("11222333000181"), teCancelamento,
                  "<CNPJ>11222333000181</CNPJ>"},
        CasoAutor{"cnpj_da_chave", apoio::Chave1(), QString(), teCancelamento, "<CNPJ>11222333000181</CNPJ>"},
        // Series 920: the emitter is a person, "000" + CPF in the 14 positions.
        CasoAutor{"serie_920_campo_com_cpf", apoio::ChaveCPF(), QStringLiteral("00012345678909"), teCancelamento,
                  "<CPF>12345678909</CPF>"},
        CasoAutor{"serie_920_cpf_da_chave", apoio::ChaveCPF(), QString(), teCCe, "<CPF>12345678909</CPF>"},
        CasoAutor{"serie_920_manifestacao_fica_cnpj", apoio::ChaveCPF(), QStringLiteral("00012345678909"),
                  teManifDestCiencia, "<CNPJ>00012345678909</CNPJ>"},
        CasoAutor{"cpf_informado", apoio::Chave1(), QStringLiteral("123.456.789-09"), teCancelamento,
                  "<CPF>12345678909</CPF>"}),
    [](const ::testing::TestParamInfo<CasoAutor> &i) { return std::string(i.param.nome); });

// quando is the double produced by dfe::DeDataHora; esperado is a substring of the XML.
struct CasoFuso {
    const char *nome;
    int cOrgao;
    double quando;
    const char *esperado;
};

class EventoFuso : public ::testing::TestWithParam<CasoFuso>
{
};

// The dhEvento offset follows the cOrgao that was set, not the key.
TEST_P(EventoFuso, DataHoraComOFusoDoOrgao)
{
    const CasoFuso &c = GetParam();
    TEventoNFe ev;
    TInfEventoCollectionItem *item = Cancelamento(ev);
    item->InfEvento.SetcOrgao(c.cOrgao);
    item->InfEvento.dhEvento = c.quando;
    ev.GerarXML();
    EXPECT_TRUE(ev.XML().contains(QLatin1String(c.esperado))) << ev.XML().toStdString();
}

// The offsets are 35 → -03:00, 13 → -04:00, 12 → -05:00, and 35 in January 2018 → -02:00. For 91
// only the written cOrgao is checked.
INSTANTIATE_TEST_SUITE_P(
    Fusos, EventoFuso,
    ::testing::Values(CasoFuso{"sp", 35, dfe::DeDataHora(2024, 3, 16, 10, 0, 0), "<dhEvento>2024-03-16T10:00:00-03:00"},
                      CasoFuso{"am", 13, dfe::DeDataHora(2024, 3, 16, 10, 0, 0), "<dhEvento>2024-03-16T10:00:00-04:00"},
                      CasoFuso{"ac", 12, dfe::DeDataHora(2024, 3, 16, 10, 0, 0), "<dhEvento>2024-03-16T10:00:00-05:00"},
                      CasoFuso{"sp_horario_de_verao", 35, dfe::DeDataHora(2018, 1, 10, 10, 0, 0),
                               "<dhEvento>2018-01-10T10:00:00-02:00"},
                      CasoFuso{"ambiente_nacional", 91, dfe::DeDataHora(2024, 3, 16, 10, 0, 0), "<cOrgao>91</cOrgao>"}),
    [](const ::testing::TestParamInfo<CasoFuso> &i) { return std::string(i.param.nome); });

// cOrgao is read from the key's first two digits (43 here) until SetcOrgao overrides it.
TEST(EventoNFe, OrgaoDaChaveQuandoNaoInformado)
{
    TInfEvento e;
    e.chNFe = QStringLiteral("43240311222333000181550010000001231123456788");
    EXPECT_EQ(e.cOrgao(), 43);
    e.SetcOrgao(91);
    EXPECT_EQ(e.cOrgao(), 91);
}

// The 43-digit key triggers both the Id and the key alerts, and "curta" is under xJust's minimum.
// GerarXML returns false yet still writes the document. The second case's "12345678900" is taken
// as a CPF and rejected; it differs from the valid CPF above only in its last two digits.
TEST(EventoNFe, AlertasDeChaveIdEJustificativa)
{
    TEventoNFe ev;
    TInfEventoCollectionItem *item = Cancelamento(ev, QStringLiteral("3524031122233300018155001000000123112345678"));
    item->InfEvento.detEvento.xJust = QStringLiteral("curta");
    EXPECT_FALSE(ev.GerarXML());
    const QString alertas = ev.Gerador.ListaDeAlertas.join(QLatin1Char('\n'));
    EXPECT_TRUE(alertas.contains(QStringLiteral("ID:HP07/Id(Identificador do Evento) - ID de Evento inválido.")))
        << alertas.toStdString();
    EXPECT_TRUE(alertas.contains(QStringLiteral("Chave de NFe inválida")));
    EXPECT_TRUE(
        alertas.contains(QStringLiteral("/xJust(Justificativa) - Tamanho menor que o mínimo permitido [curta].")));
    // The document is written anyway.
    EXPECT_TRUE(ev.XML().contains(QStringLiteral("<xJust>curta</xJust>")));

    TEventoNFe cpf;
    Cancelamento(cpf)->InfEvento.CNPJ = QStringLiteral("12345678900");
    EXPECT_FALSE(cpf.GerarXML());
    EXPECT_TRUE(cpf.Gerador.ListaDeAlertas.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("/CPF(CPF do autor do Evento) - Conteúdo inválido.")));
}

// Cancellation and teCancSubst share -can-eve.xml. An unmapped type throws with the message shown.
TEST(EventoNFe, NomeDoArquivoDoLote)
{
    TEventoNFe ev;
    EXPECT_EQ(ev.ObterNomeArquivo(teCCe), QStringLiteral("-cce.xml"));
    EXPECT_EQ(ev.ObterNomeArquivo(teCancelamento), QStringLiteral("-can-eve.xml"));
    EXPECT_EQ(ev.ObterNomeArquivo(teCancSubst), QStringLiteral("-can-eve.xml"));
    EXPECT_EQ(ev.ObterNomeArquivo(teEPECNFe), QStringLiteral("-ped-epec.xml"));
    EXPECT_EQ(ev.ObterNomeArquivo(tePedProrrog2), QStringLiteral("-ped-prorr.xml"));
    EXPECT_EQ(ev.ObterNomeArquivo(teCanPedProrrog1), QStringLiteral("-can-prorr.xml"));
    EXPECT_EQ(ev.ObterNomeArquivo(teManifDestOperNaoRealizada), QStringLiteral("-man-des.xml"));
    try {
        ev.ObterNomeArquivo(teNaoMapeado);
        ADD_FAILURE() << "no exception";
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Obter nome do arquivo de Evento não Implementado!"));
    }
}

// Each row checks the code both ways, the unaccented descEvento and the accented display text;
// tePedProrrog2 has the same text for both.
TEST(EventoNFe, CodigosEDescricoes)
{
    const struct {
        TTpEvento tipo;
        const char *codigo;
        const char *desc;
        const char *descricao;
    } tabela[] = {
        {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
        {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
        {teManifDestConfirmacao, "210200", "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
        {teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
        {tePedProrrog2, "111501", "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    };
    for (const auto &l : tabela) {
        // Reset to false on each row, so EXPECT_TRUE proves StrToTpEvento set it.
        bool ok = false;
        EXPECT_EQ(TpEventoToStr(l.tipo), QLatin1String(l.codigo));
        EXPECT_EQ(StrToTpEvento(ok, QLatin1String(l.codigo)), l.tipo);
        EXPECT_TRUE(ok);
        EXPECT_EQ(TpEventoToDescStr(l.tipo), QLatin1String(l.desc));
        EXPECT_EQ(DescricaoTipoEvento(l.tipo), QString::fromUtf8(l.descricao));
    }
    // Starts true, so EXPECT_FALSE proves an unknown code clears it.
    bool ok = true;
    EXPECT_EQ(StrToTpEvento(ok, QStringLiteral("110999")), teNaoMapeado);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TpEventoToStr(teNaoMapeado), QStringLiteral("-99999"));
    EXPECT_EQ(DescricaoTipoEvento(teNaoMapeado), QStringLiteral("Não Definido"));
}

// ---- signed documents, checked by tools we did not write ----------------------------------------

struct CasoAssinado {
    const char *nome;
    TTpEvento tipo;
    const char *schemaLote;
    const char *schemaDetalhe;
};

class EventoAssinado : public ::testing::TestWithParam<CasoAssinado>
{
};

TEST_P(EventoAssinado, ValidoNoSchemaENoXmlsec1ELidoDeVolta)
{
    const CasoAssinado &c = GetParam();
    TEventoNFe ev;
    ev.idLote = 1;
    // The CC-e gets sequence 1 here instead of the helper's default 2.
    TInfEventoCollectionItem *item = c.tipo == teCCe ? CartaCorrecao(ev, 1) : Cancelamento(ev);
    ASSERT_TRUE(ev.GerarXML()) << ev.Gerador.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();

    auto ssl = pki::FacadeEmpresa();
    const QString assinado = ssl->Assinar(ev.XML(), QStringLiteral("evento"), QStringLiteral("infEvento"));
    QByteArray saida;
    // Three independent checks follow: the batch schema, xmlsec1 trusting the test CA, and the
    // facade's own verification.
    EXPECT_TRUE(verificacao::XmllintValida(assinado, verificacao::Schema(c.schemaLote), &saida)) << saida.toStdString();
    EXPECT_TRUE(verificacao::XmlSecAceita(assinado, "infEvento", &saida)) << saida.toStdString();
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QStringLiteral("infEvento"))) << msg.toStdString();

    // The detail alone, as the sender checks it, against the type's own schema.
    const QRegularExpression det(QStringLiteral("<detEvento versao=\"1.00\">(.*)</detEvento>"));
    // The captured content is rewrapped with the namespace on detEvento so the detail schema's
    // target namespace matches. The match is greedy, up to the last </detEvento>.
    const QString detalhe = QStringLiteral("<detEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
                            det.match(assinado).captured(1) + QStringLiteral("</detEvento>");
    EXPECT_TRUE(verificacao::XmllintValida(detalhe, verificacao::Schema(c.schemaDetalhe), &saida))
        << saida.toStdString();

    // Read back: the event's fields and its signature.
    TRetEventoNFe lido;
    // The signed envEvento is read through the answer reader; its fields come back, and retEvento
    // stays empty because the text has none.
    lido.Leitor.Arquivo = assinado;
    ASSERT_TRUE(lido.LerXml());
    EXPECT_EQ(lido.InfEvento.Id, item->InfEvento.Id);
    EXPECT_EQ(lido.InfEvento.tpEvento, c.tipo);
    EXPECT_EQ(lido.InfEvento.chNFe, apoio::Chave1());
    EXPECT_EQ(lido.InfEvento.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_DOUBLE_EQ(lido.InfEvento.dhEvento, item->InfEvento.dhEvento);
    EXPECT_EQ(lido.InfEvento.nSeqEvento, item->InfEvento.nSeqEvento);
    EXPECT_EQ(lido.InfEvento.detEvento.descEvento, item->InfEvento.DescEvento());
    // The reference URI is "#" plus the Id, and the certificate equals the facade's DER in base64.
    EXPECT_EQ(lido.signature.URI, QStringLiteral("#") + item->InfEvento.Id);
    EXPECT_EQ(lido.signature.X509Certificate, ssl->CertDERBase64());
    EXPECT_TRUE(assinado.contains(QStringLiteral("<DigestValue>") + lido.signature.DigestValue));
    EXPECT_EQ(lido.retEvento.Count(), 0);

    // Written again from what was read (signature included), the signed text comes back.
    TEventoNFe denovo;
    denovo.idLote = 1;
    // Read and written again, the text must still pass xmlsec1. That holds only if the signed
    // content and the stored signature come out byte-compatible.
    ASSERT_TRUE(denovo.LerXMLFromString(assinado));
    ASSERT_EQ(denovo.Evento.Count(), 1);
    // Holds for both cases, since the getter returns the fixed text even when nothing was read.
    EXPECT_EQ(denovo.Evento[0].InfEvento.detEvento.xCondUso(), TextoCondicaoUsoCCe());
    ASSERT_TRUE(denovo.GerarXML()) << denovo.Gerador.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(verificacao::XmlSecAceita(denovo.XML(), "infEvento", &saida)) << saida.toStdString();
}

// schemaLote is the batch schema and schemaDetalhe the type's detail schema, both in
// resources/schemas.
INSTANTIATE_TEST_SUITE_P(
    Tipos, EventoAssinado,
    ::testing::Values(CasoAssinado{"cancelamento", teCancelamento, "envEventoCancNFe_v1.00.xsd", "e110111_v1.00.xsd"},
                      CasoAssinado{"carta_correcao", teCCe, "envCCe_v1.00.xsd", "e110110_v1.00.xsd"}),
    [](const ::testing::TestParamInfo<CasoAssinado> &i) { return std::string(i.param.nome); });

// Joins a signed cancellation with the single retEvento of an answer fixture through
// GerarXMLProcEventoNFe.
TEST(EventoProcessado, MontadoDoEventoAssinadoEDoRetorno)
{
    TEventoNFe ev;
    ev.idLote = 1;
    Cancelamento(ev);
    ASSERT_TRUE(ev.GerarXML());
    auto ssl = pki::FacadeEmpresa();
    const QString assinado = ssl->Assinar(ev.XML(), QStringLiteral("evento"), QStringLiteral("infEvento"));

    TRetEventoNFe ret;
    ret.Leitor.Arquivo = apoio::Dado("retornos/retEnvEvento-135.xml");
    ASSERT_TRUE(ret.LerXml());
    ASSERT_EQ(ret.retEvento.Count(), 1);

    const QString proc = GerarXMLProcEventoNFe(QStringLiteral("1.00"), assinado, ret.retEvento[0].RetInfEvento.XML);
    EXPECT_TRUE(proc.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<procEventoNFe "
                                               "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">")))
        << proc.toStdString();
    QByteArray saida;
    // The shipped layouts define only types, so SchemaEventos supplies a procEventoNFe element to
    // validate against.
    EXPECT_TRUE(verificacao::XmllintValida(proc, verificacao::SchemaEventos("leiauteEventoCancNFe_v1.00.xsd"), &saida))
        << saida.toStdString() << proc.toStdString();
    // The emitter's signature still holds inside the processed event.
    EXPECT_TRUE(verificacao::XmlSecAceita(proc, "infEvento", &saida)) << saida.toStdString();

    TEventoNFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(proc));
    ASSERT_EQ(lido.Evento.Count(), 1);
    const TInfEventoCollectionItem &e = lido.Evento[0];
    // Reading the processed event brings back both halves: the event with its signature, and the
    // answer's cStat and protocol. RetInfEvento.XML holds the whole processed text.
    EXPECT_EQ(e.InfEvento.Id, QStringLiteral("ID110111") + apoio::Chave1() + QStringLiteral("01"));
    EXPECT_EQ(e.InfEvento.detEvento.xJust, QStringLiteral("Erro na digitacao do valor do frete"));
    EXPECT_FALSE(e.signature.SignatureValue.isEmpty());
    EXPECT_EQ(e.RetInfEvento.cStat, 135);
    EXPECT_EQ(e.RetInfEvento.nProt, QStringLiteral("135240000020002"));
    EXPECT_EQ(e.RetInfEvento.XML, proc);
}

// GerarXMLProcEventoNFe throws for an unsigned event and for unparsable text. LerXMLFromString
// returns false for a document without evento and for truncated text.
TEST(EventoProcessado, EntradaSemEventoOuSemRetornoFalha)
{
    TEventoNFe ev;
    Cancelamento(ev);
    ev.GerarXML();
    // Not signed: there is no Signature to carry.
    EXPECT_THROW(GerarXMLProcEventoNFe(QStringLiteral("1.00"), ev.XML(), QStringLiteral("<infEvento/>")),
                 EMotorDFeException);
    EXPECT_THROW(
        GerarXMLProcEventoNFe(QStringLiteral("1.00"), QStringLiteral("<evento"), QStringLiteral("<infEvento/>")),
        EMotorDFeException);
    EXPECT_FALSE(ev.LerXMLFromString(QStringLiteral("<retEnvEvento><cStat>215</cStat></retEnvEvento>")));
    EXPECT_FALSE(ev.LerXMLFromString(QStringLiteral("<evento")));
}

} // namespace
