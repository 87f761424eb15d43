/*
 * Carries out the cancellation of one issued NF-e for the screen: it loads the note's row, builds
 * its summary, applies the justification and 24-hour rules, and runs CancelaNotaFiscal. That run
 * validates the justification, configures an engine with the certificate, loads the stored XML,
 * asks the operator when the note is 24 hours old or more, sends one cancellation event and reads
 * the first return. Only an accepted status goes on to the host records and the event PDF. Each
 * earlier stop shows its own message and returns its outcome.
 */
#include "operations/uCancelaNFeDados.h"

#include "app/uTipos.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "hostdb/TabelasEventosNFe.h"
#include "issuing/uMotorNFe.h"
#include "operations/uImprimeEventoPDF.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"

#include <cstdlib>

namespace
{

const QString kTituloCancelamento = QStringLiteral("Cancelamento de NF-e");

// Status recorded in TabNotaCan for an accepted cancellation.
constexpr int kStatusCancelada = 101;

bool aceito(int cStat)
{
    // Any other status, including the 0 left when no return arrived, makes the note NaoCancelada.
    return cStat == 135 || cStat == 155;
}

} // namespace

std::optional<TNotaCancelamento> CarregaNotaCancelamento(int controleNotaEM)
{
    QString sql;
    const std::optional<QSqlRecord> r = NotaParaCancelamento(controleNotaEM, &sql);
    // The query text is logged whether or not a row was found.
    RegistraLog(QStringLiteral("Consultando a NF-e para cancelamento: ") + sql);
    if (!r)
        return std::nullopt;
    TNotaCancelamento n;
    n.controle = CampoInteiro(r->value(QStringLiteral("Controle")));
    n.numNota = CampoInteiro(r->value(QStringLiteral("NumNota")));
    n.dataHoraEmissao = CampoDataHora(r->value(QStringLiteral("DataHoraEmissao")));
    n.nome = CampoTexto(r->value(QStringLiteral("Nome"))).trimmed();
    n.chave = CampoTexto(r->value(QStringLiteral("NFE_CHAVE"))).trimmed();
    n.pedido = CampoInteiro(r->value(QStringLiteral("Pedido")));
    n.lkEst3a = CampoInteiro(r->value(QStringLiteral("LkEst3a")));
    n.xml = CampoTexto(r->value(QStringLiteral("NFeXml")));
    return n;
}

QStringList ResumoNotaCancelamento(const TNotaCancelamento &nota)
{
    // The last line uses LkEst3a when the order number is 0 or less, e.g. pedido 0 and lkEst3a 318
    // give "Número do pedido: 318".
    return {QStringLiteral("Número da NF-e: ") + QString::number(nota.numNota),
            QStringLiteral("Emitida em: ") + DateTimeToStr(nota.dataHoraEmissao),
            QStringLiteral("Emitida para: ") + nota.nome, QStringLiteral("Chave de acesso: ") + nota.chave,
            QStringLiteral("Número do pedido: ") + QString::number(nota.pedido > 0 ? nota.pedido : nota.lkEst3a)};
}

bool JustificativaCancelamentoValida(const QString &justificativa)
{
    // Counts the QString length as typed, with no trimming, so spaces count toward the 15.
    return justificativa.size() >= kJustificativaMinima && justificativa.size() <= kJustificativaMaxima;
}

QString TextoContadorJustificativa(const QString &justificativa)
{
    // One character gives an empty text, which the screen hides; two characters give "2
    // caracteres".
    if (justificativa.size() < 2)
        return QString();
    return QString::number(justificativa.size()) + QStringLiteral(" caracteres");
}

QDateTime ReferenciaPrazoCancelamento(const TNFe &nfe, const QDateTime &dataHoraEmissao)
{
    // Both the exit date and the exit time must be non-zero; their sum is converted into one
    // instant.
    if (nfe.Ide.dSaiEnt != 0 && nfe.Ide.hSaiEnt != 0)
        return dfe::ParaQDateTime(nfe.Ide.dSaiEnt + nfe.Ide.hSaiEnt);
    return dataHoraEmissao;
}

bool ForaDoPrazoCancelamento(const QDateTime &referencia, const QDateTime &agora)
{
    // An invalid instant on either side never counts as late, so no question is asked. With llabs,
    // 23 whole hours apart is within the term and 24 is not, in either direction.
    if (!referencia.isValid() || !agora.isValid())
        return false;
    // Both are wall times of the emitter's state (the note's exit time, the record's issue time, the
    // state's clock).
    return std::llabs(HorasDeParede(referencia, agora)) >= 24;
}

int COrgaoCancelamento()
{
    // Without the INI, or with a value that is not a number, 0 is returned, which
    // CancelaNotaFiscal treats as no cOrgao.
    if (!Sessao.INIConfiguracoes)
        return 0;
    bool ok = false;
    const int valor = Sessao.INIConfiguracoes
                          ->ReadString(QStringLiteral("Cancelamento"), QStringLiteral("cOrgao"), QStringLiteral("0"))
                          .trimmed()
                          .toInt(&ok);
    return ok ? valor : 0;
}

TResultadoCancelamento CancelaNotaFiscal(const TNotaCancelamento &nota, const QString &justificativa)
{
    TResultadoCancelamento r;
    // The justification is checked before any engine or network work is started.
    if (!JustificativaCancelamentoValida(justificativa)) {
        ExibeMensagem(0, kTituloCancelamento,
                      QStringLiteral("A justificativa deve ter no mínimo 15 caracteres e no máximo 255 caracteres."));
        r.fim = TResultadoCancelamento::JustificativaInvalida;
        return r;
    }

    QString xmlEvento;
    // Starts with the stored key so that error messages have a key even when the engine fails
    // before reading the XML; once the XML is loaded, the key is taken from the XML.
    QString chave = nota.chave;
    try {
        TMotorNFe motor;
        QString erro;
        if (!ConfiguraMotorNFe(motor, true, &erro))
            throw EMotorNFeException(erro.isEmpty() ? QStringLiteral("O componente da NF-e não foi configurado.")
                                                    : erro);
        motor.NotasFiscais.LoadFromString(nota.xml, false);
        if (motor.NotasFiscais.Count() == 0)
            throw EMotorNFeException(QStringLiteral("O XML desta NF-e não pôde ser lido."));
        const TNFe &nfe = motor.NotasFiscais[0].NFe;
        chave = motor.NotasFiscais[0].NumID();

        // The question defaults to No; only Yes goes on, and any other answer returns Desistiu
        // before the event is built.
        if (ForaDoPrazoCancelamento(ReferenciaPrazoCancelamento(nfe, nota.dataHoraEmissao), AgoraDoEmitente()) &&
            CaixaMensagem(QStringLiteral("Esta NF-e foi emitida a mais de 24 horas. O cancelamento pode ser feito após "
                                         "24 horas, porém o emitente fica sujeito à penalidades previstas na lei.\r\n"
                                         "\r\nDeseja prosseguir com o cancelamento desta NF-e?"),
                          QStringLiteral("Cancelar NF-e"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                          false) != IDYES) {
            r.fim = TResultadoCancelamento::Desistiu;
            return r;
        }

        // The batch number is the XML's nNF, or LkEst3a when nNF is 0.
        const int lote = nfe.Ide.nNF != 0 ? nfe.Ide.nNF : nota.lkEst3a;
        const int cOrgao = COrgaoCancelamento();
        RegistraLog(QStringLiteral("Iniciando cancelamento da NFe ") + chave + QStringLiteral(" (UF: ") +
                    motor.Configuracoes().WebServices.UF() + QLatin1Char(')'));
        // The event list is cleared so that exactly one cancellation event is sent; cOrgao is set
        // only when it is configured above 0.
        motor.EventoNFe.Evento.Clear();
        motor.EventoNFe.idLote = 1;
        TInfEvento &evento = motor.EventoNFe.Evento.New()->InfEvento;
        // dhEvento left empty: the engine stamps it with the clock in the emitter's zone.
        evento.tpEvento = teCancelamento;
        evento.detEvento.xJust = justificativa;
        if (cOrgao > 0) {
            evento.SetcOrgao(cOrgao);
            RegistraLog(QStringLiteral("cOrgao: ") + QString::number(cOrgao));
        }
        RegistraLog(QStringLiteral("Enviando evento de cancelamento..."));
        motor.EnviarEvento(lote);

        const TRetEventoNFe &retorno = motor.WebServices.EnvEvento.EventoRetorno;
        // Only the first return is read; when there is none, cStat stays 0.
        if (retorno.retEvento.Count() > 0) {
            const TRetInfEvento &ret = retorno.retEvento[0].RetInfEvento;
            r.cStat = ret.cStat;
            r.xMotivo = ret.xMotivo;
            r.protocolo = ret.nProt;
            xmlEvento = ret.XML;
        }
        RegistraLog(QStringLiteral("Retorno do cancelamento: ") + QString::number(r.cStat));
        if (!aceito(r.cStat)) {
            const QString texto = QStringLiteral("A NFe ") + chave + QStringLiteral(" NÃO foi cancelada.") +
                                  QStringLiteral("\rRetorno do servidor do governo: ") + r.xMotivo +
                                  QStringLiteral("\rStatus retornado: ") + QString::number(r.cStat);
            RegistraLog(texto);
            ExibeMensagem(1, QStringLiteral("Cancelamento de NFe"), texto);
            r.fim = TResultadoCancelamento::NaoCancelada;
            return r;
        }
    } catch (const Excecao &e) {
        const QString texto = QStringLiteral("Erro no cancelamento da NFe: ") + e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, QStringLiteral("ERRO"), texto);
        r.fim = TResultadoCancelamento::NaoCancelada;
        return r;
    }

    // SEFAZ has cancelled the note: from here on the cancellation counts as done, whatever the records.
    r.fim = TResultadoCancelamento::Cancelada;
    RegistraLog(QStringLiteral("NF-e CANCELADA COM SUCESSO (cStat=") + QString::number(r.cStat) + QLatin1Char(')'));
    // Errors in this block are logged and shown but do not change the outcome: the result stays
    // Cancelada, with registrada false.
    try {
        CancelamentoNota c;
        c.lkNotaEM = nota.controle;
        c.dataHora = AgoraDoEmitente();
        c.xml = xmlEvento;
        c.status = kStatusCancelada;
        c.recibo = r.protocolo;
        QString sql;
        InsereCancelamento(c, &sql);
        RegistraLog(sql);
        // The cancellation row is inserted before the sale is marked; registrada becomes true only
        // when both have succeeded.
        MarcaVendaCancelada(nota.lkEst3a, &sql);
        RegistraLog(sql);
        r.registrada = true;
        ExibeMensagem(2, kTituloCancelamento,
                      QStringLiteral("A NF-e ") + chave + QStringLiteral(" foi cancelada com sucesso."));
    } catch (const Excecao &e) {
        const QString texto = QStringLiteral("Erro após o cancelamento da NF-e, mensagem de erro: ") + e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, kTituloCancelamento, texto);
    }
    // The PDF is attempted even when the host records failed, from the return's event XML and the
    // note's XML.
    r.arquivoPDF = ImprimeEventoPDF(xmlEvento, nota.xml);
    return r;
}
