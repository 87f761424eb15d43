/*
 * Builds the notes browser's SQL through ConsultaSQL and derives display and rule values from the
 * rows it returns. NotasEmitidasPeriodo left-joins each issued note to its cancellation row, so
 * notes never cancelled still come back, with null cancellation columns. SituacaoNota reads
 * exactly those aliased columns. CartasCorrecaoNota is queried separately per note by its
 * Controle. ErroPeriodo and DentroPrazoCancelamento touch no database.
 */
#include "operations/uGerenciaEventosDados.h"

#include "hostdb/ConsultaSQL.h"
#include "hostdb/StatusNFe.h"
#include "platform/Formatos.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"

#include <cstdlib>

namespace
{

// Both tables have NFeStatus, DataHora and NFeXML, so the cancellation's copies are aliased.
// SituacaoNota looks up StatusCAN and DataHoraCAN by those aliases, so renaming them here breaks
// it.
const QString kColunas = QStringLiteral(
    "TabNotaEM.Controle, TabNotaEM.NumNota, TabNotaEM.Serie, TabNotaEM.DataHoraEmissao, TabNotaEM.NFeXML, "
    "TabNotaEM.NFeStatus, TabNotaEM.LkEst3a, TabNotaCan.NFeStatus AS StatusCAN, TabNotaCan.DataHora AS DataHoraCAN, "
    "TabNotaCan.NFeXML AS XMLCAN ");
// Carries no outer parentheses of its own. The period branch wraps it in "( … )" so the date
// conditions apply to the whole OR list. Without them, AND would bind only to the last status
// test.
const QString kStatusEmitidas =
    QStringLiteral("(TabNotaEM.NfeStatus=100) OR (TabNotaEM.NfeStatus=110) OR (TabNotaEM.NfeStatus=301) OR "
                   "(TabNotaEM.NfeStatus=302) OR (TabNotaEM.NfeStatus=0)");

} // namespace

QList<QSqlRecord> NotasEmitidasPeriodo(const std::optional<QDate> &inicial, const std::optional<QDate> &final)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT ") + kColunas)
        .linha(QStringLiteral("FROM TabNotaEM "))
        .linha(QStringLiteral("LEFT OUTER JOIN TabNotaCan ON TabNotaCan.LkNotaEM=TabNotaEM.Controle "));
    // Only a complete period filters; a single date falls to the unfiltered branch, which also
    // orders differently.
    if (inicial && final) {
        // The final bound is 23:59:59, so a note issued at 18:30 on the final day is included. The
        // initial bound at 00:00 takes the whole first day.
        q.linha(QStringLiteral("WHERE ( ") + kStatusEmitidas +
                QStringLiteral(" ) AND (DataHoraEmissao>=:pDataInicial) AND (DataHoraEmissao<=:pDataFinal)"))
            .linha(QStringLiteral("order by TabNotaEM.Serie,TabNotaEM.NumNota DESC"))
            .parametro(QStringLiteral("pDataInicial"), QDateTime(*inicial, QTime(0, 0)))
            .parametro(QStringLiteral("pDataFinal"), QDateTime(*final, QTime(23, 59, 59)));
    } else {
        q.linha(QStringLiteral("WHERE ") + kStatusEmitidas)
            .linha(QStringLiteral("order by TabNotaEM.DataHoraEmissao DESC"));
    }
    // The rows are read before logging, so a throwing query leaves no log entry.
    QList<QSqlRecord> linhas = q.linhas();
    RegistraLog(q.textoLog());
    return linhas;
}

QList<QSqlRecord> CartasCorrecaoNota(int controleNotaEM)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT"))
        .linha(QStringLiteral("TabNotaCCe.LkNotaEM,"))
        .linha(QStringLiteral("TabNotaCCe.DataHora AS DHCCe,"))
        .linha(QStringLiteral("TabNotaCCe.Correcao,"))
        .linha(QStringLiteral("TabNotaCCe.NFeXML AS XMLCCe,"))
        .linha(QStringLiteral("TabNotaCCe.NFeStatus AS StatusCCe,"))
        .linha(QStringLiteral("TabNotaCCe.NumSeqEvento"))
        .linha(QStringLiteral("FROM TabNotaCCe"))
        .linha(QStringLiteral("WHERE (NFeStatus=135) AND (TabNotaCCe.LkNotaEM=:Controle)"))
        .linha(QStringLiteral("ORDER BY TabNotaCCe.NumSeqEvento"))
        .parametro(QStringLiteral("Controle"), controleNotaEM);
    return q.linhas();
}

QString ErroPeriodo(const QDate &inicial, const QDate &final)
{
    // Equal dates pass, and an invalid date on either side is never refused here.
    if (inicial.isValid() && final.isValid() && inicial > final)
        return QStringLiteral("A data inicial não pode ser maior do que a data final.");
    return QString();
}

TSituacaoNota SituacaoNota(const QSqlRecord &nota)
{
    TSituacaoNota s;
    const QVariant status = nota.value(QStringLiteral("StatusCAN"));
    // A null StatusCAN means the join found no cancellation row. It is tested before conversion so
    // a missing row reads as not cancelled.
    s.cancelada = !status.isNull() && StatusNFe::EhCancelamentoValido(CampoInteiro(status));
    if (s.cancelada)
        s.painel = QStringLiteral("NFe CANCELADA EM ") +
                   DateTimeToStr(CampoDataHora(nota.value(QStringLiteral("DataHoraCAN"))));
    return s;
}

bool DentroPrazoCancelamento(const QDateTime &emissao, const QDateTime &agora)
{
    if (!emissao.isValid() || !agora.isValid())
        return false;
    // The absolute value accepts a clock where agora precedes emissao. A difference of 24 or −3
    // passes; 25 fails. Invalid times never pass.
    return std::llabs(HorasDeParede(emissao, agora)) <= 24;
}

QString EmailClientePedido(int controleEst3a)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("select tabcli.email from tabest3a, tabcli"))
        .linha(QStringLiteral("where (tabcli.controle=tabest3a.lkcliente) and (tabest3a.controle=:pControle)"))
        .parametro(QStringLiteral("pControle"), controleEst3a);
    const std::optional<QSqlRecord> linha = q.primeira();
    RegistraLog(q.textoLog());
    // No order or client row gives an empty string; a found address is trimmed of spaces.
    return linha ? CampoTexto(linha->value(0)).trimmed() : QString();
}
