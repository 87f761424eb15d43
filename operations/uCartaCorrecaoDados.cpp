/*
 * Reads the data behind the correction-letter screen and carries out sending and printing, so the
 * dialog holds only widgets. CarregaNotaCCe and ProximaSequenciaCCe prepare the screen.
 * EnviaCartaCorrecao checks the text with CorrecaoValida, fills one event in a fresh NFe engine,
 * sends it, records an accepted return through InsereCCe and then prints through ImprimeCCe. Each
 * step logs its SQL or its return, the user sees the outcome in message boxes shown here, and
 * TResultadoCCe only tells the caller what to do next.
 */
#include "operations/uCartaCorrecaoDados.h"

#include "app/uFuncoes.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "hostdb/TabelasEventosNFe.h"
#include "issuing/uMotorNFe.h"
#include "operations/uImprimeEventoPDF.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QFile>

std::optional<TNotaCCe> CarregaNotaCCe(int controleNotaEM)
{
    QString sql;
    const std::optional<QSqlRecord> r = NotaParaCCe(controleNotaEM, &sql);
    // The query text is logged before the result is checked, so a note that is not found still
    // leaves its SQL in the log.
    RegistraLog(QStringLiteral("Consultando a NF-e para carta de correção: ") + sql);
    if (!r)
        return std::nullopt;
    TNotaCCe n;
    n.controle = CampoInteiro(r->value(QStringLiteral("Controle")));
    // The key is trimmed because its character positions are used later, when the CNPJ is cut from
    // it.
    n.chave = CampoTexto(r->value(QStringLiteral("NFE_CHAVE"))).trimmed();
    n.status = CampoInteiro(r->value(QStringLiteral("NFeStatus")));
    n.xml = CampoTexto(r->value(QStringLiteral("NfeXML")));
    n.pedido = CampoInteiro(r->value(QStringLiteral("Pedido")));
    n.nota = CampoInteiro(r->value(QStringLiteral("Nota")));
    n.nome = CampoTexto(r->value(QStringLiteral("Nome"))).trimmed();
    return n;
}

int ProximaSequenciaCCe(int controleNotaEM)
{
    QString sql;
    const QList<int> sequencias = SequenciasCCe(controleNotaEM, &sql);
    RegistraLog(sql);
    // Returns the last listed sequence plus one, or 1 when none is listed; sequences 1, 2, 3 give
    // 4. The screen clamps the result to kSequenciaMaximaCCe.
    return sequencias.isEmpty() ? 1 : sequencias.last() + 1;
}

bool CorrecaoValida(const QString &correcao)
{
    // Both bounds are inclusive and apply after trimming: 14 letters surrounded by spaces fail, 15
    // pass, and 1001 characters fail.
    const qsizetype n = correcao.trimmed().size();
    return n >= kCorrecaoMinima && n <= kCorrecaoMaxima;
}

QString AvisoSequenciaCCe()
{
    return QStringLiteral("ATENÇÃO: Somente altere a sequência do evento caso tenha ocorrido a rejeição \"duplicidade "
                          "de evento\", devido a ter enviado uma carta de correção por outro software.");
}

TResultadoCCe EnviaCartaCorrecao(const TNotaCCe &nota, const QString &correcao, int sequencia)
{
    TResultadoCCe r;
    // Trimmed here as well, so every caller gets the same rule, not only the screen.
    const QString texto = correcao.trimmed();
    if (!CorrecaoValida(texto)) {
        ExibeMensagem(0, QString(),
                      QStringLiteral("O texto da carta de correção deve ter no mínimo 15 caracteres e no máximo 1000 "
                                     "caracteres"));
        // Nothing is sent or logged. The caller uses this flag to put focus back on the text.
        r.textoInvalido = true;
        return r;
    }

    const QString chave = nota.chave;
    // Characters 7 to 20 of the 44-digit access key, where the NF-e key layout places the
    // emitter's CNPJ.
    const QString cnpj = chave.mid(6, 14);
    {
        // The engine lives only in this block, so it is destroyed before the result messages and
        // the printout.
        TMotorNFe motor;
        QString erro;
        try {
            // A configuration failure without its own text gets a generic message before it is
            // thrown.
            if (!ConfiguraMotorNFe(motor, true, &erro))
                throw EMotorNFeException(erro.isEmpty() ? QStringLiteral("O componente da NF-e não foi configurado.")
                                                        : erro);
            // The batch holds exactly one event, with the note's control number as the batch id.
            motor.EventoNFe.Evento.Clear();
            motor.EventoNFe.idLote = nota.controle;
            TInfEvento &evento = motor.EventoNFe.Evento.New()->InfEvento;
            evento.chNFe = chave;
            evento.CNPJ = cnpj;
            // dhEvento left empty: the engine stamps it with the clock in the emitter's zone.
            evento.tpEvento = teCCe;
            evento.nSeqEvento = sequencia;
            evento.detEvento.xCorrecao = texto;
            RegistraLog(QStringLiteral("Enviando carta de correção da NFe ") + chave + QStringLiteral(", sequência ") +
                        QString::number(sequencia));
            motor.EnviarEvento(nota.controle);

            const TRetEventoNFe &retorno = motor.WebServices.EnvEvento.EventoRetorno;
            // Only the first returned event is read. With none, cStat stays 0 and the letter
            // counts as not sent.
            if (retorno.retEvento.Count() > 0) {
                const TRetInfEvento &ret = retorno.retEvento[0].RetInfEvento;
                r.cStat = ret.cStat;
                r.xMotivo = ret.xMotivo;
                RegistraLog(QStringLiteral("Retorno da carta de correção: ") + QString::number(r.cStat) +
                            QStringLiteral(" - ") + r.xMotivo);
                // Only codes 135 and 136 record the letter. Any other code leaves registrada false
                // and reaches the notice below with its code and motive.
                if (r.cStat == 135 || r.cStat == 136) {
                    CartaCorrecaoNota c;
                    c.lkNotaEM = nota.controle;
                    c.sequencia = sequencia;
                    // Uses the registration time from the return when SEFAZ gave one, otherwise
                    // the emitter's current clock.
                    c.dataHora = ret.dhRegEvento != 0 ? dfe::ParaQDateTime(ret.dhRegEvento) : AgoraDoEmitente();
                    c.correcao = texto;
                    c.xml = ret.XML;
                    c.status = r.cStat;
                    c.recibo = ret.nProt;
                    QString sql;
                    InsereCCe(c, &sql);
                    RegistraLog(sql);
                    // Set only after InsereCCe returns, so an insert that throws leaves the letter
                    // counted as not registered.
                    r.registrada = true;
                }
            }
        } catch (const Excecao &e) {
            // The error box comes first. Because registrada stays false, the not-sent notice below
            // follows it.
            ExibeMensagem(1, QString(),
                          QStringLiteral("A carta de correção NÃO foi enviada. Mensagem de erro: ") + e.mensagem());
            RegistraLog(QStringLiteral("Erro no envio da carta de correção: ") + e.mensagem());
        }
    }

    if (r.registrada) {
        ExibeMensagem(2, QStringLiteral("SUCESSO"),
                      QStringLiteral("A carta de correção eletrônica para a NF-e \"") + chave +
                          QStringLiteral("\" foi transmitida com sucesso para o servidor do governo."));
        // The PDF path stays empty when printing fails, but the letter still counts as registered.
        r.arquivoPDF = ImprimeCCe(nota.controle);
        return r;
    }
    QString aviso =
        QStringLiteral("A carta de correção eletrônica para a NFe \"") + chave + QStringLiteral("\" NÃO foi enviada.");
    // The code and motive are appended only when known. An exception before any return leaves out
    // both, giving only the bare notice.
    if (r.cStat > 0)
        aviso += QStringLiteral("\r\rCódigo de retorno: ") + QString::number(r.cStat);
    if (!r.xMotivo.isEmpty())
        aviso += QStringLiteral("\r\rMotivo: ") + r.xMotivo;
    ExibeMensagem(1, QString(), aviso);
    return r;
}

QString ImprimeCCe(int controleNotaEM)
{
    QList<QSqlRecord> cartas;
    try {
        QString sql;
        cartas = CCesParaImpressao(controleNotaEM, &sql);
        RegistraLog(sql);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
        // A query failure is logged and shown, and the function returns an empty name.
        return QString();
    }
    if (cartas.isEmpty()) {
        // A note with no recorded letter is reported as information, not as an error.
        ExibeMensagem(2, QString(), QStringLiteral("Não foi enviada carta de correção para esta NFe."));
        return QString();
    }
    // Only the last record of the query is printed.
    const QSqlRecord &ultima = cartas.last();
    try {
        const QString arquivo = GeraPDFEvento(CampoTexto(ultima.value(QStringLiteral("XMLEvento"))),
                                              CampoTexto(ultima.value(QStringLiteral("XMLNFe"))));
        // A returned name is not taken as proof: the file must exist on disk before it is opened.
        if (!QFile::exists(arquivo)) {
            ExibeMensagem(1, QString(),
                          QStringLiteral("ERRO! O arquivo \"") + arquivo + QStringLiteral("\" não foi salvo."));
            return QString();
        }
        AbrePDF(arquivo);
        return arquivo;
    } catch (const Excecao &e) {
        const QString texto =
            QStringLiteral("Erro na geração do arquivo PDF da carta de correção, mensagem de erro: ") + e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, QString(), texto);
        return QString();
    }
}
