/*
 * Runs the batch of client e-mails. It asks for confirmation, disables the screen's controls and
 * reads the pending notes. When there are more than kLimiteLoteSemData notes, it narrows them to
 * an issue date the user types. It then sends each note whose address passes ValidaEmail and marks
 * the sent ones. Every TTelaLoteEmail callback goes through chama, so any of them may be empty,
 * and a local guard re-enables the controls on every way out once they were disabled.
 * AbreGerenciamentoComEnvioXML hands the batch to the management-screen hook when one is
 * installed.
 */
#include "operations/uEnvioLoteEmail.h"

#include "hostdb/ConsultaSQL.h"
#include "hostdb/ConsultasEmail.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "operations/uEnviaEmail.h"
#include "operations/uGanchosGerenciamento.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/Validacao.h"

#include <QCoreApplication>

namespace
{

// Caption shared by the opening question and the start-date prompt.
const QString kTitulo = QStringLiteral("Enviar arquivos XML");

// Calls the std::function only when it holds a target, so an empty member of TTelaLoteEmail is
// skipped instead of throwing std::bad_function_call.
template <class F, class... A> void chama(const F &f, A &&...a)
{
    if (f)
        f(std::forward<A>(a)...);
}

// Where the host suite's update is found (named in the box about the missing column).
QString paginaAtualizacaoOrvo()
{
    return ValorConfiguracao(QStringLiteral("Orvo"), QStringLiteral("PaginaAtualizacao"),
                             QStringLiteral("https://www.quintara.com.br/atualizacoes"));
}

// The pending notes, or none after the failure was reported.
std::optional<QList<QSqlRecord>> notasPendentes(const std::optional<QDateTime> &aPartirDe)
{
    QString sql;
    try {
        // The first call passes no date; the second, made after the user typed a date, passes that
        // date at 00:00.
        return NotasSemEnvioEmail(aPartirDe, &sql);
    } catch (const Excecao &e) {
        // Compared in lower case so the letter case of the driver's message does not matter. Both
        // fragments together mean the EnviouEmail column is missing, which calls for the host
        // update box rather than the generic database error.
        const QString minusculo = e.mensagem().toLower();
        if (minusculo.contains(QStringLiteral("invalid field name")) &&
            minusculo.contains(QStringLiteral("enviouemail"))) {
            RegistraLog(QStringLiteral("Ocorreu um erro na rotina de envio dos arquivos XML: ") + e.mensagem());
            CaixaMensagem(QStringLiteral("Para utilizar este recurso é necessário atualizar o software Orvo para a "
                                         "versão 5.1.192 ou superior.\r\rA atualização está disponível em ") +
                              paginaAtualizacaoOrvo(),
                          QStringLiteral("Erro na estrutura do banco de dados"), MB_OK | MB_ICONERROR, false);
        } else {
            RegistraLog(QStringLiteral("Ocorreu um erro na rotina de envio dos arquivos XML: ") + e.mensagem());
            CaixaMensagem(QStringLiteral("Ocorreu um erro ao consultar o banco de dados: ") + e.mensagem(),
                          QStringLiteral("ERRO"), MB_OK | MB_ICONERROR, false);
        }
        // The failure is already logged and shown here, so callers just stop on nullopt without a
        // second message.
        return std::nullopt;
    }
}

} // namespace

TResultadoLoteEmail EnviaArquivosXMLClientes(const TTelaLoteEmail &tela)
{
    // On every early return r keeps executado false and zero counts, so the caller can tell a
    // batch that never ran.
    TResultadoLoteEmail r;
    if (CaixaMensagem(QStringLiteral("Deseja enviar os arquivos XML de notas fiscais emitidas para os clientes que tem "
                                     "e-mail cadastrado?"),
                      kTitulo, MB_YESNO | MB_ICONQUESTION, false) != IDYES)
        return r;

    // From here on the Reabilita guard re-enables the controls when the function leaves, whether
    // by an early return or by an exception escaping the loop.
    chama(tela.HabilitaControles, false);
    struct Reabilita {
        const TTelaLoteEmail &t;
        ~Reabilita()
        {
            if (t.HabilitaControles)
                t.HabilitaControles(true);
        }
    } reabilita{tela};

    std::optional<QList<QSqlRecord>> notas = notasPendentes(std::nullopt);
    if (!notas)
        return r;
    // An empty result is not an error: it is announced and the batch ends with executado still
    // false.
    if (notas->isEmpty()) {
        ExibeMensagem(2, QString(), QStringLiteral("Não existem notas emitidas sem envio por e-mail."));
        return r;
    }
    // With 150 pending notes the user is asked for a start date prefilled with the emitter's
    // today; cancel or a blank answer ends the batch. With exactly 100 notes everything is sent
    // without asking.
    if (notas->size() > kLimiteLoteSemData) {
        QString resposta = DateToStr(AgoraDoEmitente().date());
        if (!InputQuery(kTitulo, QStringLiteral("Enviar arquivos XML de notas emitidas a partir da data:"), resposta) ||
            resposta.trimmed().isEmpty())
            return r;
        const std::optional<QDate> data = TryStrToDate(resposta.trimmed());
        if (!data) {
            CaixaMensagem(QStringLiteral("Data inválida!"), QStringLiteral("ERRO"), MB_OK | MB_ICONERROR, false);
            return r;
        }
        // The narrowed list is not checked for emptiness: the loop then does nothing and the
        // closing box reports zero e-mails.
        notas = notasPendentes(QDateTime(*data, QTime(0, 0)));
        if (!notas)
            return r;
    }

    r.executado = true;
    r.notas = int(notas->size());
    // For a single note MostraProgresso is not called, though AvancaProgresso still is.
    if (r.notas > 1)
        chama(tela.MostraProgresso, r.notas,
              QStringLiteral("Aguarde, processando ") + QString::number(r.notas) + QStringLiteral(" registros..."));
    // A non-empty tela.Envia replaces the real sending; otherwise the lambda, converted to the
    // same std::function type, calls EnviaEmailCliente.
    const auto envia = tela.Envia ? tela.Envia : [](const QString &xml, const QString &email, const QDateTime &dh) {
        return EnviaEmailCliente(xml, email, dh);
    };
    int posicao = 0;
    for (const QSqlRecord &nota : std::as_const(*notas)) {
        const int controle = CampoInteiro(nota.value(QStringLiteral("controle")));
        const QString email = CampoTexto(nota.value(QStringLiteral("email"))).trimmed();
        // An invalid or blank address only counts in semEmail. A send that returns false counts
        // nowhere and leaves the note unmarked, so it is pending again in the next batch.
        if (ValidaEmail(email)) {
            if (envia(CampoTexto(nota.value(QStringLiteral("nfexml"))), email,
                      CampoDataHora(nota.value(QStringLiteral("datahoraemissao"))))) {
                // Counted before the marking: if MarcaEmailEnviado throws, the e-mail still counts
                // as sent. The note then stays unmarked and a later batch would send it again.
                ++r.enviados;
                QString sql;
                try {
                    MarcaEmailEnviado(controle, &sql);
                } catch (const Excecao &e) {
                    RegistraLog(QStringLiteral("Ocorreu um erro do tipo ") + e.className() +
                                QStringLiteral(" ao marcar o envio do e-mail da nota ") + QString::number(controle) +
                                QStringLiteral(" com a mensagem: ") + e.mensagem());
                    ExibeMensagem(1, QString(),
                                  QStringLiteral("O e-mail foi enviado, mas não foi possível registrar o envio: ") +
                                      e.mensagem());
                }
            }
        } else {
            ++r.semEmail;
        }
        // Advances for every note, sent or not. processEvents keeps the window repainting during
        // the synchronous sends.
        chama(tela.AvancaProgresso, ++posicao);
        QCoreApplication::processEvents();
    }

    chama(tela.DefineRotulo, QStringLiteral("Concluído!"));
    QString texto =
        QStringLiteral("Processamento concluído.\r\rNº de e-mails enviados: ") + QString::number(r.enviados);
    if (r.semEmail > 0)
        texto += QStringLiteral("\r\rNº de notas não enviadas por falta do endereço de e-mail válido: ") +
                 QString::number(r.semEmail);
    ExibeMensagem(2, QString(), texto);
    chama(tela.EscondeProgresso);
    return r;
}

void AbreGerenciamentoComEnvioXML()
{
    // When the hook is installed the management screen takes over the batch; otherwise the batch
    // runs with an empty TTelaLoteEmail, showing no progress and touching no controls.
    const auto &abre = GanchosGerenciamento().AbreGerenciamentoComEnvioXML;
    if (abre)
        abre();
    else
        EnviaArquivosXMLClientes();
}
