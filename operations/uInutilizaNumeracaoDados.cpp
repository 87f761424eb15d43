/*
 * Checks and sends a request to void a range of NF-e numbers, and records a granted range.
 * VerificaPedidoInutilizacao must run first; InutilizaNumeracao assumes a request that passed it.
 * InutilizaNumeracao configures the engine, sends the request and copies the SEFAZ answer into a
 * TResultadoInutilizacao. It then inserts the TabNotaIN row, so inutilizada and registrada report
 * the two stages separately. Every failure is logged and shown before the result returns.
 */
#include "operations/uInutilizaNumeracaoDados.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uTipos.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "hostdb/TabelasEventosNFe.h"
#include "issuing/uMotorNFe.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"

// Reads the series of the current emission environment from the global Configuracoes at each call.
int SerieConfiguradaInutilizacao()
{
    return TNFE::NumeroSerieNota(Configuracoes.AmbienteEmissao, false);
}

QString AmbienteAtualInutilizacao()
{
    return NomeAmbiente(Configuracoes.AmbienteEmissao);
}

std::optional<TCampoInutilizacao> VerificaPedidoInutilizacao(const TPedidoInutilizacao &p)
{
    // The series question comes first, even for an out-of-range series. Only Cancel refuses; OK
    // continues with the typed series.
    if (p.serie != SerieConfiguradaInutilizacao() &&
        CaixaMensagem(QStringLiteral("A série atualmente configurada no sistema não é \"") + QString::number(p.serie) +
                          QStringLiteral("\", deseja continuar assim mesmo?"),
                      QStringLiteral("Atenção!"), MB_OKCANCEL | MB_ICONWARNING, false) == IDCANCEL)
        return TCampoInutilizacao::Serie;
    // A series from 0 to 999 passes this check.
    if (p.serie < 0 || p.serie > kSerieMaxima) {
        ExibeMensagem(2, QString(), QStringLiteral("Atenção, a série não é válida para inutilização."));
        return TCampoInutilizacao::Serie;
    }
    if (p.numeroInicial <= 0 || p.numeroInicial > kNumeroMaximo) {
        ExibeMensagem(2, QString(), QStringLiteral("Atenção, o numero inicial não é válido para inutilização."));
        return TCampoInutilizacao::NumeroInicial;
    }
    if (p.numeroFinal <= 0 || p.numeroFinal > kNumeroMaximo) {
        ExibeMensagem(2, QString(), QStringLiteral("Atenção, o numero final não é válido para inutilização."));
        return TCampoInutilizacao::NumeroFinal;
    }
    if (p.numeroFinal < p.numeroInicial) {
        ExibeMensagem(2, QString(), QStringLiteral("O numero final não pode ser menor que o numero inicial."));
        return TCampoInutilizacao::NumeroInicial;
    }
    // For example, 100 to 1098 differs by 998 and passes, which is 999 numbers. 100 to 1099
    // differs by 999 and is refused.
    if (p.numeroFinal - p.numeroInicial >= kDiferencaMaxima) {
        ExibeMensagem(0, QString(), QStringLiteral("Não é possível cancelar mais que 999 numerações de uma só vez."));
        return TCampoInutilizacao::Nenhum;
    }
    return std::nullopt;
}

TResultadoInutilizacao InutilizaNumeracao(const TPedidoInutilizacao &p)
{
    TResultadoInutilizacao r;
    // The year is read once, so the request to SEFAZ and the stored row carry the same year.
    const int ano = AgoraDoEmitente().date().year();
    QString xml;
    try {
        TMotorNFe motor;
        QString erro;
        if (!ConfiguraMotorNFe(motor, true, &erro))
            throw EMotorNFeException(erro.isEmpty() ? QStringLiteral("O componente da NF-e não foi configurado.")
                                                    : erro);
        RegistraLog(QStringLiteral("Inutilizando a numeração de %1 a %2 da série %3")
                        .arg(p.numeroInicial)
                        .arg(p.numeroFinal)
                        .arg(p.serie));
        const TNFeInutilizacao &servico = motor.WebServices.Inutilizacao;
        try {
            motor.Inutilizar(SomenteNumeros(DadosEmitente.CNPJ), p.justificativa, p.numeroFinal, p.numeroInicial,
                             p.serie, ano);
        } catch (const Excecao &) {
            r.cStat = servico.cStat;
            r.xMotivo = servico.xMotivo;
            throw;
        }
        r.cStat = servico.cStat;
        r.xMotivo = servico.xMotivo;
        r.protocolo = servico.Protocolo;
        xml = servico.XML_ProcInutNFe;
        // Inutilizada is set only after Inutilizar returned without throwing.
        r.inutilizada = true;
        RegistraLog(QStringLiteral("Retorno da inutilização: ") + QString::number(r.cStat) + QStringLiteral(" - ") +
                    r.xMotivo);
    } catch (const Excecao &e) {
        const QString texto =
            QStringLiteral("Nao foi possível inutilizar a faixa de numeração. Mensagem de erro: \r\r") + e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, QString(), texto);
        return r;
    }

    // SEFAZ granted the range: a failure to record it must not read as a refusal.
    try {
        InutilizacaoNumeros i;
        i.dataHora = AgoraDoEmitente();
        i.ano = ano;
        // The row is always stored as model 55, with the SEFAZ status as status and the protocol
        // as recibo.
        i.modelo = 55;
        i.serie = p.serie;
        i.numeroInicial = p.numeroInicial;
        i.numeroFinal = p.numeroFinal;
        i.xml = xml;
        i.status = r.cStat;
        i.recibo = r.protocolo;
        QString sql;
        InsereInutilizacao(i, &sql);
        RegistraLog(sql);
        // Registrada is set only after InsereInutilizacao returned without throwing.
        r.registrada = true;
    } catch (const Excecao &e) {
        const QString texto =
            QStringLiteral("A faixa de numeração foi inutilizada na SEFAZ (protocolo ") + r.protocolo +
            QStringLiteral("), mas o registro não foi gravado no banco de dados. Mensagem de erro: \r\r") +
            e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, QString(), texto);
        // The caller gets inutilizada true and registrada false, so the range is known to be void
        // though unrecorded.
        return r;
    }
    ExibeMensagem(2, QString(),
                  QStringLiteral("Faixa de numeração inutilizada com sucesso.\r\rAtenção, lembre-se que a numeração "
                                 "inutilizada não poderá mais ser usada para emissão de NFe."));
    return r;
}
