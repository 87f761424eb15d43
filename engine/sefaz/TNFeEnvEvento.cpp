/*
 * Sends the engine's event set (EventoNFe) as one batch and applies the answer. DefinirURL picks
 * the endpoint from the first event. DefinirDadosMsg stamps missing times, writes a copy of the
 * set with the service version, signs each event on its own, validates batch and details, and
 * copies the generated Ids back to the engine's events. TratarResposta matches returns to the
 * engine's events by key and builds and saves procEventoNFe files for registered events.
 */
#include "engine/sefaz/TNFeEnvEvento.h"

#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TEventoNFe.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TextoServico.h"
#include "engine/xml/DataHoraDFe.h"
#include "platform/Relogio.h"

#include <QFile>

namespace
{

// Types sent to the state's own event service; the others go to the national environment (AN).
bool EventoDaUF(TTpEvento t)
{
    // These types go to the state's service; every other type goes to AN.
    switch (t) {
    case teCCe:
    case teCancelamento:
    case teCancSubst:
    case tePedProrrog1:
    case tePedProrrog2:
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        return true;
    default:
        return false;
    }
}

} // namespace

TNFeEnvEvento::TNFeEnvEvento(TMotorNFe &motor)
    : TNFeWebService(motor, stNFeEvento, LayNFeEvento, QStringLiteral("ped-eve"), QStringLiteral("eve"))
{
}

void TNFeEnvEvento::Clear()
{
    TNFeWebService::Clear();
    cStat = 0;
    xMotivo.clear();
    TpAmb = FtpAmb;
    EventoRetorno = TRetEventoNFe();
}

void TNFeEnvEvento::DefinirURL()
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    const TInfEventoCollection &eventos = FMotor.EventoNFe.Evento;
    TTipoAmbiente ambiente = c.WebServices.Ambiente;
    int modelo = c.Geral.ModeloDF == moNFCe ? 65 : 55;
    QString uf = c.WebServices.UF();
    Layout = LayNFeEvento;
    // The first event decides environment, model, state and layout for the whole batch; with no
    // events, the configured values stay.
    if (eventos.Count() > 0) {
        const TInfEvento &e = eventos[0].InfEvento;
        ambiente = e.tpAmb;
        const QString chave = servico::Digitos(e.chNFe);
        // mid(20, 2) of the key gives the model and its first two digits the state code.
        modelo = chave.mid(20, 2).toInt();
        uf = UFdoCodigo(chave.left(2).toInt());
        // A type not sent to the state switches the layout to the national one and the state to
        // AN.
        if (!EventoDaUF(e.tpEvento)) {
            Layout = LayNFeEventoAN;
            uf = QStringLiteral("AN");
        } else if (e.tpEvento == teEPECNFe && modelo == 65 && chave.left(2) == QLatin1String("35")) {
            Layout = LayNFCeEPEC;
        }
    }
    FtpAmb = ambiente;
    LerServico(modelo, uf, ambiente, VersaoDFToDbl(c.Geral.VersaoDF));
}

void TNFeEnvEvento::DefinirDadosMsg()
{
    // An event without a date-time is stamped with the program clock, in the zone of the documents of
    // the emitter's state (the key's); one with a date-time but no offset takes that zone's offset.
    const TTimeZoneConf &fusos = FMotor.Configuracoes().WebServices.TimeZoneConf;
    for (TInfEventoCollectionItem &e : FMotor.EventoNFe.Evento) {
        TInfEvento &inf = e.InfEvento;
        const QTimeZone fuso = FusoDosDocumentos(servico::Digitos(inf.chNFe).left(2).toInt(), fusos);
        if (inf.dhEvento == 0)
            dfe::ExpressarNoFuso(Agora(), fuso, inf.dhEvento, inf.fusoEvento);
        else if (inf.fusoEvento.isEmpty())
            inf.fusoEvento = dfe::FusoNaDataHora(fuso, inf.dhEvento);
    }
    // A fresh set with this batch number and the service version, written by the event writer.
    TEventoNFe lote;
    // Working on a copy leaves the engine's events unchanged, apart from the stamps above and the
    // Ids copied back at the end.
    PrepararGerador(lote.Gerador);
    lote.idLote = idLote;
    lote.Versao = VersaoServico;
    for (const TInfEventoCollectionItem &e : FMotor.EventoNFe.Evento) {
        TInfEventoCollectionItem *novo = lote.Evento.New();
        novo->InfEvento = e.InfEvento;
        novo->InfEvento.versaoEvento = VersaoServico;
        novo->InfEvento.detEvento.versao = VersaoServico;
    }
    lote.GerarXML();
    const QString xml = RemoverDeclaracaoXML(lote.XML());

    // No evento element in the written set means there is nothing to send.
    const int primeiro = xml.indexOf(QLatin1String("<evento "));
    if (primeiro < 0)
        throw EMotorNFeException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    const QString cabecalho = xml.left(primeiro);
    QString eventosAssinados;
    int pos = primeiro;
    // Each evento element, from its start tag through the 9 characters of </evento>, is cut out
    // and signed on infEvento. The batch head is kept as written and the closing envEvento tag is
    // added after the signed events, so nothing after the last event is copied.
    while (pos >= 0) {
        const int fim = xml.indexOf(QLatin1String("</evento>"), pos);
        if (fim < 0)
            break;
        const QString evento = xml.mid(pos, fim + 9 - pos);
        // A signing failure is raised again with the batch context added to its message.
        try {
            eventosAssinados += RemoverDeclaracaoXML(
                FMotor.SSL().Assinar(ConverteXMLtoUTF8(evento), QStringLiteral("evento"), QStringLiteral("infEvento")));
        } catch (const Excecao &e) {
            throw EMotorDFeException(QStringLiteral("Falha ao assinar o Envio de Evento \r\n") + e.mensagem());
        }
        pos = xml.indexOf(QLatin1String("<evento "), fim);
    }
    DadosMsg = cabecalho + eventosAssinados + QStringLiteral("</envEvento>");

    // Checked before anything is sent: the batch, then each event's detail against its type's schema.
    QString mensagem;
    // The whole batch is checked against the schema of the layout DefinirURL chose, which may be
    // the AN or EPEC one.
    const QString schemaLote = FMotor.GerarNomeArqSchema(Layout, VersaoServico.toDouble());
    if (!FMotor.SSL().Validar(DadosMsg, schemaLote, mensagem))
        throw EMotorNFeException(QStringLiteral("Falha na validação da Mensagem do Evento: ") + mensagem);
    for (int i = 0; i < lote.Evento.Count(); ++i) {
        const TInfEvento &e = lote.Evento[i].InfEvento;
        // Each event's detail has its own schema by event type code; a name that is empty or not
        // found as a file stops the batch.
        const QString schemaDetalhe =
            FMotor.GerarNomeArqSchemaEvento(TpEventoToStr(e.tpEvento).toInt(), VersaoServico.toDouble());
        if (schemaDetalhe.isEmpty() || !QFile::exists(schemaDetalhe))
            throw EMotorNFeException(QStringLiteral("Falha na validação da Mensagem do Evento: Schema do Evento não "
                                                    "foi definido"));
        const QString eventoAssinado = ExtrairElemento(DadosMsg, QStringLiteral("evento"), i + 1);
        // The detail is taken from the signed text and wrapped with the service version and
        // namespace, so it is checked exactly as it will be sent.
        const QString detalhe = QStringLiteral("<detEvento versao=\"") + VersaoServico + QStringLiteral("\" xmlns=\"") +
                                NAME_SPACE() + QStringLiteral("\">") +
                                ExtrairConteudoElemento(eventoAssinado, QStringLiteral("detEvento")) +
                                QStringLiteral("</detEvento>");
        if (!FMotor.SSL().Validar(detalhe, schemaDetalhe, mensagem))
            throw EMotorNFeException(QStringLiteral("Falha na validação dos dados do Evento: ") + mensagem);
    }
    // The Ids generated in the copy are written back by position; TratarResposta names the saved
    // files after them.
    for (int i = 0; i < lote.Evento.Count() && i < FMotor.EventoNFe.Evento.Count(); ++i)
        FMotor.EventoNFe.Evento[i].InfEvento.Id = lote.Evento[i].InfEvento.Id;
}

QStringList TNFeEnvEvento::ElementosResultado() const
{
    return {QStringLiteral("nfeRecepcaoEventoResult"), QStringLiteral("nfeRecepcaoEventoNFResult"),
            QStringLiteral("nfeResultMsg")};
}

QString TNFeEnvEvento::GerarPrefixoArquivo() const
{
    return QString::number(idLote);
}

bool TNFeEnvEvento::TratarResposta()
{
    EventoRetorno.Leitor.Arquivo = RetWS;
    EventoRetorno.LerXml();
    cStat = EventoRetorno.cStat;
    xMotivo = EventoRetorno.xMotivo;
    Msg = xMotivo;
    TpAmb = EventoRetorno.tpAmb;
    // Only 128 counts as success here; any other code returns false without touching the events.
    if (cStat != 128)
        return false;

    TArquivosConfNFe &a = FMotor.Configuracoes().Arquivos;
    TInfEventoCollection &eventos = FMotor.EventoNFe.Evento;
    for (int i = 0; i < eventos.Count(); ++i) {
        TInfEventoCollectionItem &evento = eventos[i];
        const QString chave = servico::Digitos(evento.InfEvento.chNFe);
        // Returns are matched to events by the digits of the key, not by position.
        for (int j = 0; j < EventoRetorno.retEvento.Count(); ++j) {
            TRetInfEvento &ret = EventoRetorno.retEvento[j].RetInfEvento;
            if (servico::Digitos(ret.chNFe) != chave)
                continue;
            TRetInfEvento &destino = evento.RetInfEvento;
            destino.tpAmb = ret.tpAmb;
            destino.nProt = ret.nProt;
            destino.dhRegEvento = ret.dhRegEvento;
            destino.cStat = ret.cStat;
            destino.xMotivo = ret.xMotivo;
            QString proc;
            // Only codes 135, 136 and 155 get a procEventoNFe, built from the i+1-th event of the
            // signed request and the return's XML.
            if (ret.cStat == 135 || ret.cStat == 136 || ret.cStat == 155) {
                proc = GerarXMLProcEventoNFe(VersaoServico, DadosMsg, ret.XML, i + 1);
                if (a.Salvar) {
                    QString IE;
                    // The IE for the folder comes from a loaded note with the same key and is
                    // empty when none is loaded.
                    for (int k = 0; k < FMotor.NotasFiscais.Count(); ++k)
                        if (FMotor.NotasFiscais[k].NumID() == chave)
                            IE = FMotor.NotasFiscais[k].NFe.Emit.IE;
                    const QString pasta = a.GetPathEvento(evento.InfEvento.DescricaoTipoEvento(), evento.InfEvento.CNPJ,
                                                          IE, evento.InfEvento.dhEvento);
                    const QString arquivo =
                        pasta + servico::Digitos(evento.InfEvento.Id) + QStringLiteral("-procEventoNFe.xml");
                    FMotor.Gravar(arquivo, proc);
                    destino.NomeArquivo = arquivo;
                    ret.NomeArquivo = arquivo;
                }
            }
            // For any other code destino.XML is emptied, while ret.XML keeps the return's own text
            // unless a proc was built.
            destino.XML = proc;
            ret.XML = proc.isEmpty() ? ret.XML : proc;
        }
    }
    return true;
}

QString TNFeEnvEvento::GerarMsgLog() const
{
    QString m = QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                               "Status Descrição: %5 \r\n")
                    .arg(EventoRetorno.versao, servico::TextoAmbiente(EventoRetorno.tpAmb), EventoRetorno.verAplic,
                         QString::number(EventoRetorno.cStat), EventoRetorno.xMotivo);
    // The receipt time shown is the first return's.
    if (EventoRetorno.retEvento.Count() > 0)
        m += QStringLiteral("Recebimento: %1 \r\n")
                 .arg(servico::TextoDataHora(EventoRetorno.retEvento[0].RetInfEvento.dhRegEvento));
    return m;
}
