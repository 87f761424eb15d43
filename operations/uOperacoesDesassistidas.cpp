/*
 * Runs cancellation, correction letter and voiding with no operator, reusing the routines behind
 * the screens. Each entry point clears the session's order and note controls, logs the request,
 * and runs the configuration and service checks. The cancellation and letter paths then resolve
 * the access key to an authorised note through notaDaChave. They then hand off to
 * CancelaNotaFiscal, EnviaCartaCorrecao or InutilizaNumeracao. Database exceptions become a logged
 * and shown message through erroBanco.
 */
#include "operations/uOperacoesDesassistidas.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uInicial.h"
#include "app/uTipos.h"
#include "hostdb/TabelasEventosNFe.h"
#include "hostdb/TabelasNFe.h"
#include "issuing/uMotorNFe.h"
#include "operations/uCancelaNFeDados.h"
#include "operations/uCartaCorrecaoDados.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"

namespace
{

void erroBanco(const Excecao &e)
{
    RegistraLog(TextoErro(e));
    ExibeMensagem(1, QString(),
                  QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + e.mensagem());
}

// The authorised note of the key; 0 when there is none (shown) or the database failed (shown).
int notaDaChave(const QString &chave)
{
    // The key must be exactly 44 digits once trimmed. A key with spaces or dots inside, such as
    // "3519 0…", has digits that differ from the trimmed text and is refused.
    const QString digitos = SomenteNumeros(chave);
    if (digitos.size() != 44 || digitos != chave.trimmed()) {
        ExibeMensagem(0, QString(),
                      QStringLiteral("Informe uma chave de acesso válida para pesquisa, contendo 44 números."));
        return 0;
    }
    try {
        QString sql;
        const std::optional<int> nota = NotaAutorizadaPorChave(digitos, &sql);
        RegistraLog(sql);
        if (!nota) {
            ExibeMensagem(2, QStringLiteral("Pesquisar NF-e"),
                          QStringLiteral("Não foi encontrada nenhuma Nota Fiscal Eletrônica emitida com esta chave "
                                         "de acesso."));
            return 0;
        }
        return *nota;
    } catch (const Excecao &e) {
        erroBanco(e);
        return 0;
    }
}

} // namespace

bool CancelaNFeDesassistido(const QString &chave, const QString &justificativa)
{
    // Resetting both controls to -1 before each run keeps a previous screen's order or note from
    // carrying over. ControleNotaEscolhida is set only after the key resolves.
    Sessao.ControleEst3a = -1;
    Sessao.ControleNotaEM = -1;
    RegistraLog(QStringLiteral("Cancelamento sem operador da NF-e ") + chave);
    if (!ExigeConfiguracao(operacao::CancelarNFe) || !VerificaServico())
        return false;
    const int controle = notaDaChave(chave);
    if (controle <= 0)
        return false;
    ControleNotaEscolhida = controle;
    try {
        QString sql;
        // A note with a cancellation date is refused before its data is loaded.
        if (const std::optional<QDateTime> cancelada = DataCancelamento(controle, &sql)) {
            ExibeMensagem(2, QString(), QStringLiteral("Esta NF-e já foi cancelada em ") + DateTimeToStr(*cancelada));
            return false;
        }
        const std::optional<TNotaCancelamento> nota = CarregaNotaCancelamento(controle);
        if (!nota)
            return false;
        const TResultadoCancelamento r = CancelaNotaFiscal(*nota, justificativa);
        // True needs both the Cancelada outcome and a stored record. A cancellation granted but
        // not recorded returns false.
        return r.fim == TResultadoCancelamento::Cancelada && r.registrada;
    } catch (const Excecao &e) {
        erroBanco(e);
        return false;
    }
}

bool EnviaCCeDesassistida(const QString &chave, const QString &correcao, int sequencia)
{
    Sessao.ControleEst3a = -1;
    Sessao.ControleNotaEM = -1;
    RegistraLog(QStringLiteral("Carta de correção sem operador da NF-e ") + chave);
    // The notice is shown before any check, so a scripted responder sees it on every call, even
    // one that fails.
    ExibeMensagem(2, QStringLiteral("ATENÇÃO!"), AvisoCartaCorrecao());
    if (!VerificaServico())
        return false;
    const int controle = notaDaChave(chave);
    if (controle <= 0)
        return false;
    ControleNotaEscolhida = controle;
    try {
        const std::optional<TNotaCCe> nota = CarregaNotaCCe(controle);
        if (!nota)
            return false;
        // Zero or a negative sequence takes the next free one for the note. Only the upper bound
        // kSequenciaMaximaCCe is checked here.
        const int seq = sequencia > 0 ? sequencia : ProximaSequenciaCCe(controle);
        if (seq > kSequenciaMaximaCCe) {
            ExibeMensagem(0, QString(), QStringLiteral("A sequência do evento deve ser de 1 a 99."));
            return false;
        }
        return EnviaCartaCorrecao(*nota, correcao, seq).registrada;
    } catch (const Excecao &e) {
        erroBanco(e);
        return false;
    }
}

bool InutilizaNumeracaoDesassistida(const TPedidoInutilizacao &pedido)
{
    Sessao.ControleEst3a = -1;
    Sessao.ControleNotaEM = -1;
    RegistraLog(QStringLiteral("Inutilização sem operador da numeração de %1 a %2 da série %3")
                    .arg(pedido.numeroInicial)
                    .arg(pedido.numeroFinal)
                    .arg(pedido.serie));
    if (!ExigeConfiguracao(operacao::InutilizarNumeracao) || !VerificaServico())
        return false;
    // No memo limits the text here, so the 255-character bound of the screen's memo is checked
    // explicitly.
    if (pedido.justificativa.size() > 255) {
        ExibeMensagem(0, QString(), QStringLiteral("A justificativa deve ter no máximo 255 caracteres."));
        return false;
    }
    // Any returned field refuses, including Nenhum for a range that is too large. The series
    // question goes through CaixaMensagem like the screen's.
    if (VerificaPedidoInutilizacao(pedido))
        return false;
    const TResultadoInutilizacao r = InutilizaNumeracao(pedido);
    return r.inutilizada && r.registrada;
}
