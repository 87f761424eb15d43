/*
 * Builds the stored XML the printout tests read: events and voiding requests are filled through
 * the engine's own classes, turned into XML, signed with `pki::FacadeEmpresa()` and joined with an
 * answer written here by a stream writer, giving the procEventoNFe or procInutNFe text. Each
 * answer copies the identifying fields of the request it answers, so the pair agrees. `Cena` links
 * a report to an engine and points the report's PDFs at its own temporary folder. Its members are
 * constructed in declaration order, which its constructor relies on.
 */
#include "EventoApoio.h"

#include "PkiTeste.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TEventoNFe.h"
#include "engine/sefaz/TinutNFe.h"
#include "engine/xml/DataHoraDFe.h"

#include <QFile>
#include <QImage>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace evento
{

namespace
{

// Both answers write this as the default namespace on their root element, so every child element
// they write falls in it.
const QString kNS = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The other note a substitution points to: the base emitter's number 124.
const QString kChaveSubstituta = QStringLiteral("35240311222333000181550010000001241123456785");

// Fills in only what each event type needs; any other type keeps its defaults. It runs after
// `EventoProcessado` has set the emitter's CNPJ, so the manifestation cases below replace that
// CNPJ and the cOrgao.
void PreencherDetalhes(TInfEvento &e)
{
    TDetEvento &d = e.detEvento;
    switch (e.tpEvento) {
    case teCCe:
        d.xCorrecao = QStringLiteral("Endereço de entrega: Rua das Palmeiras, 250;Volumes: 3 caixas");
        break;
    case teCancelamento:
        d.nProt = QStringLiteral("135240000012345");
        d.xJust = QStringLiteral("Erro na digitação do valor do frete");
        break;
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
        e.SetcOrgao(91);
        e.CNPJ = QStringLiteral("12345678909");
        break;
    case teManifDestOperNaoRealizada:
        e.SetcOrgao(91);
        e.CNPJ = QStringLiteral("12345678909");
        d.xJust = QStringLiteral("Mercadoria recusada na entrega pelo destinatario");
        break;
    case teEPECNFe:
        d.cOrgaoAutor = 35;
        d.tpAutor = taEmpresaEmitente;
        d.verAplic = QStringLiteral("Ravendo 4.0.0");
        d.dhEmi = dfe::DeDataHora(2024, 3, 10, 14, 3, 22);
        d.tpNF = tnSaida;
        d.IE = QStringLiteral("111222333444");
        d.dest.UF = QStringLiteral("SP");
        d.dest.CNPJCPF = QStringLiteral("12345678909");
        d.vNF = Currency::fromRaw(12345678900);
        d.vICMS = Currency::fromRaw(2222222200);
        d.vST = Currency();
        break;
    case teCancSubst:
        d.cOrgaoAutor = 35;
        d.tpAutor = taEmpresaEmitente;
        d.verAplic = QStringLiteral("Ravendo 4.0.0");
        d.nProt = QStringLiteral("135240000012345");
        d.xJust = QStringLiteral("Nota substituida por outra com o valor correto");
        d.chNFeRef = kChaveSubstituta;
        break;
    // The braces give `item` its own scope, because a case label may not jump past an initialised
    // declaration that is still in scope.
    case tePedProrrog1: {
        d.nProt = QStringLiteral("135240000012345");
        // The extension request carries one item: item 1, quantity 1.
        TitemPedidoCollectionItem *item = d.itemPedido.New();
        item->numItem = 1;
        item->qtdeItem = Currency::fromInt(1);
        break;
    }
    default:
        break;
    }
}

// SEFAZ's answer to the batch, written with a stream writer.
QString RespostaEvento(const TInfEvento &e)
{
    // Answers the event as it stands after `ajuste`, because cOrgao, chNFe, type code, description
    // and sequence are read from `e`. The status, protocol and registration time are fixed.
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("retEnvEvento"));
    w.writeDefaultNamespace(kNS);
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("1.00"));
    w.writeTextElement(QStringLiteral("idLote"), QStringLiteral("1"));
    w.writeTextElement(QStringLiteral("tpAmb"), QStringLiteral("2"));
    w.writeTextElement(QStringLiteral("verAplic"), QStringLiteral("SP_EVENTOS_PL_100"));
    w.writeTextElement(QStringLiteral("cOrgao"), QString::number(e.cOrgao()));
    w.writeTextElement(QStringLiteral("cStat"), QStringLiteral("128"));
    w.writeTextElement(QStringLiteral("xMotivo"), QStringLiteral("Lote de Evento Processado"));
    w.writeStartElement(QStringLiteral("retEvento"));
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("1.00"));
    w.writeStartElement(QStringLiteral("infEvento"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("ID135240000099001"));
    w.writeTextElement(QStringLiteral("tpAmb"), QStringLiteral("2"));
    w.writeTextElement(QStringLiteral("verAplic"), QStringLiteral("SP_EVENTOS_PL_100"));
    w.writeTextElement(QStringLiteral("cOrgao"), QString::number(e.cOrgao()));
    w.writeTextElement(QStringLiteral("cStat"), QStringLiteral("135"));
    w.writeTextElement(QStringLiteral("xMotivo"), QStringLiteral("Evento registrado e vinculado a NF-e"));
    w.writeTextElement(QStringLiteral("chNFe"), e.chNFe);
    w.writeTextElement(QStringLiteral("tpEvento"), e.TipoEvento());
    w.writeTextElement(QStringLiteral("xEvento"), e.DescEvento());
    w.writeTextElement(QStringLiteral("nSeqEvento"), QString::number(e.nSeqEvento));
    w.writeTextElement(QStringLiteral("dhRegEvento"), QStringLiteral("2024-03-16T10:41:05-03:00"));
    w.writeTextElement(QStringLiteral("nProt"), QStringLiteral("135240000099001"));
    // The three closes end infEvento, retEvento and retEnvEvento, in that order.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return xml;
}

// Every field is fixed and matches what `InutilizacaoProcessada` sets: cUF 35, year 24, the same
// CNPJ, model 55, series 1, numbers 10 to 20.
QString RespostaInutilizacao()
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("retInutNFe"));
    w.writeDefaultNamespace(kNS);
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    w.writeStartElement(QStringLiteral("infInut"));
    w.writeTextElement(QStringLiteral("tpAmb"), QStringLiteral("2"));
    w.writeTextElement(QStringLiteral("verAplic"), QStringLiteral("SP_NFE_PL009_V4"));
    w.writeTextElement(QStringLiteral("cStat"), QStringLiteral("102"));
    w.writeTextElement(QStringLiteral("xMotivo"), QStringLiteral("Inutilização de número homologado"));
    w.writeTextElement(QStringLiteral("cUF"), QStringLiteral("35"));
    w.writeTextElement(QStringLiteral("ano"), QStringLiteral("24"));
    w.writeTextElement(QStringLiteral("CNPJ"), QStringLiteral("11222333000181"));
    w.writeTextElement(QStringLiteral("mod"), QStringLiteral("55"));
    w.writeTextElement(QStringLiteral("serie"), QStringLiteral("1"));
    w.writeTextElement(QStringLiteral("nNFIni"), QStringLiteral("10"));
    w.writeTextElement(QStringLiteral("nNFFin"), QStringLiteral("20"));
    w.writeTextElement(QStringLiteral("dhRecbto"), QStringLiteral("2024-03-16T14:22:10-03:00"));
    w.writeTextElement(QStringLiteral("nProt"), QStringLiteral("135240000030001"));
    w.writeEndElement();
    w.writeEndElement();
    return xml;
}

} // namespace

QString XmlNota()
{
    return apoio::XmlNota();
}

QString ChaveNota()
{
    // The base note is read once per process, on the first call; later calls return the cached
    // key.
    static const QString chave = [] {
        TNFe nfe;
        apoio::LerNota(nfe);
        // Drops the first three characters of the note's ID, which leaves the key.
        return nfe.infNFe.ID.mid(3);
    }();
    return chave;
}

QString IdEvento(TTpEvento tipo, int sequencia, const QString &chave)
{
    // The sequence is zero-padded to two digits, so 1 becomes "01" and 12 stays "12". An empty key
    // falls back to the base note's key.
    return QStringLiteral("ID") + TpEventoToStr(tipo) + (chave.isEmpty() ? ChaveNota() : chave) +
           QStringLiteral("%1").arg(sequencia, 2, 10, QLatin1Char('0'));
}

// Order matters here. The common fields come first, then the type's details, then `ajuste`, so
// `ajuste` can override anything. A failed `GerarXML` is only recorded, with the alert list, and
// the XML that exists is still signed.
QString EventoProcessado(TTpEvento tipo, const std::function<void(TInfEvento &)> &ajuste, const QString &chave)
{
    TEventoNFe ev;
    ev.idLote = 1;
    TInfEvento &e = ev.Evento.New()->InfEvento;
    e.tpAmb = taHomologacao;
    e.chNFe = chave.isEmpty() ? ChaveNota() : chave;
    e.CNPJ = QStringLiteral("11222333000181");
    e.dhEvento = dfe::DeDataHora(2024, 3, 16, 10, 40, 12);
    e.tpEvento = tipo;
    // Sequence 1 matches `IdEvento`'s default, so callers can rebuild this event's Id with
    // `IdEvento(tipo)`.
    e.nSeqEvento = 1;
    PreencherDetalhes(e);
    if (ajuste)
        ajuste(e);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(ev.GerarXML()) << ev.Gerador.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    auto ssl = pki::FacadeEmpresa();
    const QString assinado = ssl->Assinar(ev.XML(), QStringLiteral("evento"), QStringLiteral("infEvento"));
    return GerarXMLProcEventoNFe(QStringLiteral("1.00"), assinado, RespostaEvento(e));
}

QString InutilizacaoProcessada()
{
    TinutNFe i;
    i.tpAmb = taHomologacao;
    i.cUF = 35;
    i.ano = 2024;
    i.CNPJ = QStringLiteral("11222333000181");
    i.modelo = 55;
    i.serie = 1;
    i.nNFIni = 10;
    i.nNFFin = 20;
    i.xJust = QStringLiteral("Numeração pulada por falha no sistema de emissão");
    // EXPECT rather than ASSERT for the same reason: this function returns a QString.
    EXPECT_TRUE(i.GerarXML()) << i.Gerador.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    auto ssl = pki::FacadeEmpresa();
    const QString assinado = ssl->Assinar(i.XML(), QStringLiteral("inutNFe"), QStringLiteral("infInut"));
    return GerarXMLProcInutNFe(QStringLiteral("4.00"), assinado, RespostaInutilizacao());
}

// `pasta` is declared before `motor` and `danfe`, so the temporary folder already exists when
// `Pasta()` is called here.
Cena::Cena()
{
    danfe.SetMotorNFe(&motor);
    danfe.MostraPreview = false;
    danfe.SetPathPDF(Pasta());
}

void Cena::CarregarNota()
{
    EXPECT_TRUE(motor.NotasFiscais.LoadFromString(XmlNota(), false));
}

void Cena::CarregarEvento(const QString &xml)
{
    EXPECT_TRUE(motor.EventoNFe.LerXMLFromString(xml));
}

bool Cena::ComLogoEMarcaDagua()
{
    // A solid colour fill; `save` picks PNG from the file's extension.
    QImage figura(120, 60, QImage::Format_RGB32);
    figura.fill(QColor(30, 90, 160));
    const QString png = Pasta() + QStringLiteral("figura.png");
    // When saving fails, Logo and MarcadAgua keep their previous values.
    if (!figura.save(png))
        return false;
    danfe.Logo = png;
    danfe.MarcadAgua = png;
    return true;
}

TInfEventoCollectionItem &Cena::CarregarCartaLonga()
{
    // The event goes straight into the engine's collection, with no XML, signature or SEFAZ
    // answer. Its Id uses the base note's key and sequence 1.
    TInfEventoCollectionItem *item = motor.EventoNFe.Evento.New();
    TInfEvento &e = item->InfEvento;
    e.tpAmb = taHomologacao;
    e.chNFe = ChaveNota();
    e.Id = IdEvento(teCCe);
    e.dhEvento = dfe::DeDataHora(2024, 3, 16, 9, 0, 0);
    e.tpEvento = teCCe;
    e.nSeqEvento = 1;
    e.versaoEvento = QStringLiteral("1.00");
    QStringList condicoes, correcao;
    // Zero-padding to four digits makes the words cond0001 to cond0700, all the same width.
    for (int i = 1; i <= 700; ++i)
        condicoes << QStringLiteral("cond%1").arg(i, 4, 10, QLatin1Char('0'));
    for (int i = 1; i <= 120; ++i)
        correcao << QStringLiteral("corr%1").arg(i, 4, 10, QLatin1Char('0'));
    e.detEvento.SetxCondUso(condicoes.join(QLatin1Char(' ')));
    e.detEvento.xCorrecao = correcao.join(QLatin1Char(' '));
    return *item;
}

void GuardarAmostra(const QString &arquivo, const QString &nome)
{
    const QString amostras = qEnvironmentVariable("RAVENDO_AMOSTRAS_DANFE");
    if (amostras.isEmpty())
        return;
    // The old copy is removed first, because `QFile::copy` does not overwrite an existing file.
    QFile::remove(amostras + QLatin1Char('/') + nome);
    QFile::copy(arquivo, amostras + QLatin1Char('/') + nome);
}

// Only `EMotorDFeException` is caught; any other exception propagates to the test.
QString MensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMotorDFeException &e) {
        return e.mensagem();
    }
    return QString();
}

} // namespace evento
