/*
 * Runs the management screen's single-note consultation and reconciles the local tables with
 * SEFAZ's answer. ConsultaNFeGerenciamento keeps only the key's digits, queries through a fresh
 * TMotorNFe under a wait cursor, and shows the result. It then passes the status and raw answer to
 * ReparaRegistrosNota. That function finds the TabNotaEM row by key, then either records a missing
 * cancellation through registraCancelamento (dated by DataDoEvento) or resets the note's status.
 * Engine errors during the consultation are only logged, while database errors during the repair
 * are logged and shown through erroBanco.
 */
#include "operations/uGerenciamentoDados.h"

#include "app/uCursor.h"
#include "app/uTipos.h"
#include "engine/model/Conversao.h"
#include "engine/sefaz/TMotorNFe.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/SessaoBD.h"
#include "hostdb/StatusNFe.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "operations/uGanchosGerenciamento.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"
#include "platform/Validacao.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace
{

// The full error text goes only to the log; the operator's box shows just the exception's message.
void erroBanco(const Excecao &e)
{
    RegistraLog(TextoErro(e));
    ExibeMensagem(1, QString(),
                  QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
}

// The emission form written in the key (digit 35): a note issued at SVC is consulted there.
TTipoEmissao formaDaChave(const QString &chave)
{
    // Digit 35 sits at index 34. A key of any other length, or a digit StrToTpEmis rejects, gives
    // teNormal.
    bool ok = false;
    const TTipoEmissao t = chave.size() == 44 ? StrToTpEmis(ok, chave.mid(34, 1)) : teNormal;
    return ok ? t : teNormal;
}

TReparoNota registraCancelamento(int controle, int lkEst3a, const QString &retorno)
{
    // Checks for an existing cancellation first, so consulting an already-recorded cancelled note
    // twice inserts no second row.
    ConsultaSQL temCancelamento;
    temCancelamento.linha(QStringLiteral("select controle from tabnotacan where lknotaem=:pControle"))
        .parametro(QStringLiteral("pControle"), controle);
    const bool jaRegistrado = temCancelamento.primeira().has_value();
    RegistraLog(temCancelamento.textoLog());
    if (jaRegistrado)
        return TReparoNota::Nenhum;

    // This box appears before anything is written, so on a later database failure the operator
    // sees it followed by erroBanco's box.
    ExibeMensagem(1, QString(),
                  QStringLiteral("ERRO! Não consta o cancelamento desta NF-e no banco de dados deste software. O "
                                 "sistema vai corrigir este erro automaticamente."));
    const std::optional<QDate> data = DataDoEvento(retorno);
    // The event's day at 00:00 when the answer carries a readable dhEvento; otherwise the
    // emitter's current time.
    const QDateTime dataHora = data ? QDateTime(*data, QTime(0, 0)) : AgoraDoEmitente();
    {
        // The insert and the order update run inside one TransacaoBD and are confirmed only after
        // both executed. An exception from either leaves the block before confirma and reaches
        // ReparaRegistrosNota's catch.
        TransacaoBD transacao;
        ConsultaSQL insere;
        // The status stored is always StatusNFe::CanceladaHomologado, whichever cancelled cStat
        // SEFAZ returned, and the answer itself becomes the row's XML.
        insere.linha(QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, DataHora, NfeXML, NFeStatus, NFeRecibo)"))
            .linha(QStringLiteral("VALUES(:pLkNotaEm, :pDataHora, :pNfeXML, :pNFeStatus, :pNFeRecibo)"))
            .parametro(QStringLiteral("pLkNotaEm"), controle)
            .parametro(QStringLiteral("pDataHora"), dataHora)
            .parametro(QStringLiteral("pNfeXML"), retorno)
            .parametro(QStringLiteral("pNFeStatus"), StatusNFe::CanceladaHomologado)
            .parametro(QStringLiteral("pNFeRecibo"), QString());
        insere.executa();
        ConsultaSQL venda;
        // Clears the order's note number, series, both keys, note date and document kind, so the
        // order no longer points at the cancelled note.
        venda
            .linha(QStringLiteral("update tabest3a SET nota=null, serie=null, nfe_chave_test=null, "
                                  "nfe_chave_prod=null, datanota=null, tipodoc=null"))
            .linha(QStringLiteral("WHERE Controle=:pControle"))
            .parametro(QStringLiteral("pControle"), lkEst3a);
        venda.executa();
        transacao.confirma();
        RegistraLog(QStringLiteral("Cancelamento da NF-e TabNotaEM.Controle=") + QString::number(controle) +
                    QStringLiteral(" registrado a partir da consulta; ") + venda.textoLog());
    }
    ExibeMensagem(2, QString(), QStringLiteral("Correção efetuada com sucesso."));
    return TReparoNota::CancelamentoGravado;
}

} // namespace

QString TextoResultadoConsulta(int cStat)
{
    // Codes without text fall to their number, so 999 shows as "999".
    switch (cStat) {
    case 100:
        return QStringLiteral("NF-e emitida e consta como autorizada na SEFAZ.");
    case 101:
        return QStringLiteral("NF-e cancelada.");
    case 102:
        return QStringLiteral("Inutilização de número homologado.");
    case 103:
        return QStringLiteral("Lote recebido com sucesso.");
    case 104:
        return QStringLiteral("Lote processado.");
    case 105:
        return QStringLiteral("Lote em processamento.");
    case 106:
        return QStringLiteral("Lote não localizado.");
    case 110:
        return QStringLiteral("Uso denegado.");
    case 217:
        return QStringLiteral("NF-e não consta na base de dados da SEFAZ.");
    default:
        return QString::number(cStat);
    }
}

std::optional<QDate> DataDoEvento(const QString &retorno)
{
    // Accepts an optional namespace prefix on the tag and captures up to the next '<'; only the
    // first occurrence is used.
    static const QRegularExpression dhEvento(QStringLiteral("<(?:[A-Za-z0-9_]+:)?dhEvento>([^<]*)<"));
    const QRegularExpressionMatch m = dhEvento.match(retorno);
    if (!m.hasMatch())
        return std::nullopt;
    const QString valor = m.captured(1).trimmed();
    // Expects the value to start with year, month and day at fixed positions 0–3, 5–6 and 8–9. The
    // separators are not checked.
    if (valor.size() < 10)
        return std::nullopt;
    const std::optional<int> ano = TryStrToInt(valor.mid(0, 4));
    const std::optional<int> mes = TryStrToInt(valor.mid(5, 2));
    const std::optional<int> dia = TryStrToInt(valor.mid(8, 2));
    if (!ano || !mes || !dia)
        return std::nullopt;
    // Fields that parse but form no date, such as month 13, give an invalid QDate and so nothing.
    const QDate data(*ano, *mes, *dia);
    return data.isValid() ? std::optional<QDate>(data) : std::nullopt;
}

TReparoNota ReparaRegistrosNota(const QString &chave, int cStat, const QString &retorno)
{
    const bool autorizada = StatusNFe::EhAutorizada(cStat);
    const bool cancelada = StatusNFe::EhCanceladaSefaz(cStat);
    // A status neither authorised nor cancelled returns before any query, so no box is shown for
    // it.
    if (!autorizada && !cancelada)
        return TReparoNota::Nenhum;
    try {
        ConsultaSQL nota;
        nota.linha(QStringLiteral("select controle, lkest3a, nfestatus from tabnotaem where nfe_chave=:pChave"))
            .parametro(QStringLiteral("pChave"), chave);
        // Only the first row with the key is used.
        const std::optional<QSqlRecord> linha = nota.primeira();
        RegistraLog(nota.textoLog());
        if (!linha) {
            ExibeMensagem(1, QString(),
                          QStringLiteral("ERRO!!! Esta NF-e não consta no banco de dados deste software!"));
            return TReparoNota::NotaNaoConsta;
        }
        const int controle = CampoInteiro(linha->value(QStringLiteral("controle")));
        const int lkEst3a = CampoInteiro(linha->value(QStringLiteral("lkest3a")));
        const QVariant status = linha->value(QStringLiteral("nfestatus"));
        // A cancelled answer goes to the cancellation record whatever the note's current NFeStatus
        // is.
        if (cancelada)
            return registraCancelamento(controle, lkEst3a, retorno);
        // A note already at StatusNFe::Autorizada is left alone. A null status falls through and
        // is overwritten with 0 by a single update outside any transaction.
        if (!status.isNull() && CampoInteiro(status) == StatusNFe::Autorizada)
            return TReparoNota::Nenhum;
        ConsultaSQL corrige;
        corrige.linha(QStringLiteral("update tabnotaem set nfestatus=0 where controle=:pControle"))
            .parametro(QStringLiteral("pControle"), controle);
        corrige.executa();
        RegistraLog(corrige.textoLog());
        return TReparoNota::StatusCorrigido;
    } catch (const Excecao &e) {
        erroBanco(e);
        return TReparoNota::Falhou;
    }
}

TConsultaGerencia ConsultaNFeGerenciamento(const QString &chaveDigitada)
{
    TConsultaGerencia r;
    // Formatted keys with dots or spaces are accepted; only the digits count toward the 44.
    const QString chave = SomenteNumeros(chaveDigitada);
    {
        // The cursor is scoped to this block, so it is restored before any message box below
        // appears.
        TCursorTemporario cursor(Qt::WaitCursor);
        try {
            TMotorNFe motor;
            // A wrong-length key is only logged. executada stays false and the operator gets the
            // generic "not executed" box.
            if (chave.size() != 44) {
                RegistraLog(QStringLiteral("Consulta de NF-e: chave \"") + chaveDigitada +
                            QStringLiteral("\" não tem 44 dígitos."));
            } else if (ConfiguraMotorNFe(motor, true) && !Sessao.Certificado.NumeroSerie.isEmpty()) {
                motor.Configuracoes().Geral.FormaEmissao = formaDaChave(chave);
                RegistraLog(QStringLiteral("Consultando NF-e chave ") + chave);
                motor.Consultar(chave);
                const TNFeConsulta &consulta = motor.WebServices.Consulta;
                r.cStat = consulta.cStat;
                // Only a positive cStat counts as an answer.
                r.executada = r.cStat > 0;
                // Prefers RetWS and falls back to RetornoWS when it is empty; DataDoEvento later
                // searches this text.
                r.retorno = consulta.RetWS.isEmpty() ? consulta.RetornoWS : consulta.RetWS;
                RegistraLog(QStringLiteral("Retorno da consulta: ") + QString::number(r.cStat));
            }
        } catch (const Excecao &e) {
            // Engine failures are only logged. The operator sees the generic box, not the
            // exception text.
            RegistraLog(TextoErro(e));
        }
    }
    if (!r.executada) {
        // Resets cStat so a non-positive value never leaves with an unexecuted result.
        r.cStat = 0;
        ExibeMensagem(1, QString(), QStringLiteral("Não foi executada a consulta desta NF-e."));
        return r;
    }
    ExibeMensagem(2, QStringLiteral("Consulta de NF-e"),
                  QStringLiteral("Resultado da consulta:\r\r") + TextoResultadoConsulta(r.cStat));
    // The repair runs only after the operator has seen the result box.
    r.reparo = ReparaRegistrosNota(chave, r.cStat, r.retorno);
    return r;
}
