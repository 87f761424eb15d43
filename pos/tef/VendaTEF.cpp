#include "pos/tef/VendaTEF.h"

#include "platform/Cp1252.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"
#include "pos/tef/ConfiguracaoTEF.h"
#include "pos/tef/LogTEF.h"
#include "pos/tef/TPGTEF.h"
#include "pos/tef/uAviso.h"

#include <cmath>
#include <memory>

namespace pos
{

namespace
{

// The authorised transaction of the last card sale, kept until the sale says whether it was recorded.
std::unique_ptr<TPGTEF> g_autorizada;
std::shared_ptr<TLogTEF> g_logAutorizada;

// One log object per file, so its line count holds across sales.
std::shared_ptr<TLogTEF> logDe(const QString &arquivo)
{
    static std::shared_ptr<TLogTEF> log;
    if (!log || log->Arquivo() != arquivo)
        log = std::make_shared<TLogTEF>(arquivo);
    return log;
}

QString referencia(const TPGTEF &tef)
{
    return DeCp1252(tef.Campos().referenciaExterna);
}

// Undoes the kept transaction with the sale's text in both logs.
bool desfaz(const QString &motivo)
{
    if (!g_autorizada)
        return false;
    const std::unique_ptr<TPGTEF> tef = std::move(g_autorizada);
    const QString texto = motivo + QStringLiteral(": desfazendo a transação de cartão autorizada (referência %1, "
                                                  "requisição %2).")
                                       .arg(referencia(*tef), DeCp1252(tef->Campos().numeroRequisicao));
    g_logAutorizada->Registra(texto);
    RegistraLog(texto);
    // Forgotten only once the undo was sent: a run that ends before still undoes it from the host's side.
    const bool ok = tef->ConfirmaTrasacao(PWCNF_REV_FISC_AUT);
    tef->EsqueceTransacaoAberta();
    return ok;
}

} // namespace

QStringList VendaTEF(const PedidoTEF &pedido, QWidget *pai)
{
    QStringList lista(6);
    const tef::ConfiguracaoTEF configuracao = tef::LeConfiguracaoTEF();
    const std::shared_ptr<TLogTEF> log = logDe(configuracao.arquivoLog());
    log->Registra(QString());
    log->Registra(QStringLiteral("*** Captura inicializada ***"));

    // A sale never told whether its card transaction was recorded: nobody will confirm it now.
    desfaz(QStringLiteral("Nova venda com cartão sem o registro da anterior"));

    const qint64 centavos = std::llround(pedido.valor * 100.0);
    if (pedido.valor <= 0 || centavos <= 0) {
        log->Registra(QStringLiteral("O valor informado não é válido"));
        CaixaMensagem(QStringLiteral("O valor informado não é válido"), QString(), MB_OK, false);
        return lista;
    }

    tef::ParametrosVenda venda;
    venda.valorCentavos = centavos;
    log->Registra(QString::asprintf("Valor da operação foi normalizado: de R$%.2f para %lld", pedido.valor,
                                    static_cast<long long>(centavos)));
    venda.parcelas = pedido.parcelas;
    venda.debito = pedido.debito;
    log->Registra(QStringLiteral("Endereço WS + Porta: %1").arg(configuracao.servidor));
    venda.cnpjLojista = SomenteNumeros(pedido.cnpjEmitente);
    log->Registra(QStringLiteral("CNPJ do lojista: %1").arg(venda.cnpjLojista));
    venda.pontoCaptura = SomenteNumeros(pedido.pontoCaptura);
    log->Registra(QStringLiteral("Ponto de captura: %1").arg(venda.pontoCaptura));
    log->Registra(QStringLiteral("Nº de parcelas: %1").arg(venda.parcelas));
    log->Registra(QStringLiteral("Tipo de cartão utilizado: %1")
                      .arg(venda.debito ? QStringLiteral("DÉBITO") : QStringLiteral("CRÉDITO")));

    log->Registra(QStringLiteral("Inicializando classe TPGTEF..."));
    auto tef = std::make_unique<TPGTEF>(&lista, configuracao, venda, log);
    log->Registra(QStringLiteral("Classe TPGTEF inicializada com sucesso..."));

    if (!tef->SyncMethodsPGWebDLL())
        return lista;
    QString erro;
    const QString codigo = TfrmAviso::Execute([&tef](INotificaoIntf *alvo) { return tef->venda(alvo); }, pai, &erro);
    if (!erro.isEmpty()) {
        const QString texto = TextoErro(QStringLiteral("Exception"), erro, QStringLiteral("TExecVendaThread.Execute"));
        log->Registra(texto);
        RegistraLog(texto);
        lista = QStringList(6);
    } else if (!codigo.isEmpty()) {
        lista[0] = codigo;
    }
    if (tef->ConfirmacaoPendente()) {
        g_autorizada = std::move(tef);
        g_logAutorizada = log;
        // Without a reference the sale takes the payment as refused: the authorisation must not stay.
        if (lista.at(0).isEmpty())
            desfaz(QStringLiteral("Pagamento com cartão sem referência de autorização"));
    }
    return lista;
}

bool ConfirmaTEF()
{
    if (!g_autorizada) {
        RegistraLog(QStringLiteral("Nenhuma transação de cartão aguardando confirmação."));
        return false;
    }
    const std::unique_ptr<TPGTEF> tef = std::move(g_autorizada);
    g_logAutorizada->Registra(
        QStringLiteral("Venda registrada: confirmando a transação de cartão (referência %1).").arg(referencia(*tef)));
    // The sale is recorded: forgotten before the call, so a run that ends during it confirms it later.
    tef->EsqueceTransacaoAberta();
    return tef->ConfirmaTrasacao(PWCNF_CNF_AUTO);
}

bool DesfazTEF()
{
    if (!g_autorizada) {
        RegistraLog(QStringLiteral("Nenhuma transação de cartão aguardando confirmação."));
        return false;
    }
    return desfaz(QStringLiteral("A venda não foi registrada"));
}

TerminalCartao TerminalPGWeb()
{
    return {VendaTEF, ConfirmaTEF, DesfazTEF};
}

} // namespace pos
