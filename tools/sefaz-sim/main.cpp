// sefaz-sim: a SEFAZ homologation simulator on 127.0.0.1 for tests and the demo. It prints
// "PORTA <n>" as the first line of standard output once it serves, logs one line per call on standard
// error, and ends on SIGTERM or SIGINT.

#include "tools/sefaz-sim/ServidorSefaz.h"
#include "tools/sefaz-sim/SimuladorSefaz.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <csignal>
#include <cstdio>
#include <pthread.h>

using namespace sefazsim;

namespace
{

// Writes one message to standard error with the program name as prefix; every startup failure
// below calls it just before returning a nonzero exit code.
void Erro(const QString &texto)
{
    std::fprintf(stderr, "sefaz-sim: %s\n", texto.toUtf8().constData());
}

} // namespace

// Runs in a fixed order: block signals, read options, start the simulator, then the server on top
// of it, optionally write the service table, announce the port, and wait for a signal. Bad
// arguments end with exit code 2, startup failures with 1, and a signal-driven stop with 0.
int main(int argc, char **argv)
{
    // SIGTERM and SIGINT are taken by sigwait below; they are blocked before any thread starts so that
    // every thread inherits the mask.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    // The application object must exist before p.process(app), which prints help or the option
    // error and exits the process by itself.
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulador do ambiente de homologação da SEFAZ (NF-e 4.00) em 127.0.0.1, com certificado de cliente "
        "obrigatório. Controle de falhas em execução: POST /controle com \"atraso=3000\", \"descartar=1\", "
        "\"http=503\", \"malformado=1\", \"status=108\", \"foraprazo=1\", \"vezes=N\", \"limpar=1\"."));
    p.addHelpOption();
    const QCommandLineOption oCert(QStringLiteral("certificado"), QStringLiteral("Certificado do servidor (PEM)."),
                                   QStringLiteral("arquivo"));
    const QCommandLineOption oChave(QStringLiteral("chave"), QStringLiteral("Chave do certificado do servidor (PEM)."),
                                    QStringLiteral("arquivo"));
    const QCommandLineOption oCa(QStringLiteral("ca"),
                                 QStringLiteral("CA que deve ter assinado o certificado do cliente (PEM)."),
                                 QStringLiteral("arquivo"));
    // The default "0" lets the system pick a free port; the port actually bound is read back later
    // through servidor.Porta().
    const QCommandLineOption oPorta(QStringLiteral("porta"), QStringLiteral("Porta (0: escolhida pelo sistema)."),
                                    QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption oServicos(QStringLiteral("servicos-saida"),
                                       QStringLiteral("Grava a tabela de serviços apontando para este servidor."),
                                       QStringLiteral("arquivo"));
    const QCommandLineOption oEstado(QStringLiteral("estado"),
                                     QStringLiteral("Arquivo JSON que guarda o estado entre execuções."),
                                     QStringLiteral("arquivo"));
    const QCommandLineOption oDenegar(
        QStringLiteral("denegar"),
        QStringLiteral("CNPJ/CPF cujas notas têm o uso denegado (destinatário: 302, emitente: 301; "
                       "ou o código dado: DOC=110). Pode repetir."),
        QStringLiteral("doc[=cStat]"));
    const QCommandLineOption oProcessando(QStringLiteral("em-processamento"),
                                          QStringLiteral("Consultas de recibo respondidas com 105 antes do 104."),
                                          QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption oAtraso(QStringLiteral("atraso"), QStringLiteral("Atraso de cada resposta (ms)."),
                                     QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption oDescartar(QStringLiteral("descartar"),
                                        QStringLiteral("Processa e fecha a conexão sem responder."));
    const QCommandLineOption oHttp(QStringLiteral("http"), QStringLiteral("Responde com HTTP 500 ou 503."),
                                   QStringLiteral("status"), QStringLiteral("0"));
    const QCommandLineOption oMalformado(QStringLiteral("malformado"),
                                         QStringLiteral("Processa e responde com um envelope cortado."));
    const QCommandLineOption oStatus(QStringLiteral("status"),
                                     QStringLiteral("Todos os serviços respondem cStat 108 ou 109."),
                                     QStringLiteral("cStat"), QStringLiteral("0"));
    const QCommandLineOption oSchemas(QStringLiteral("schemas"),
                                      QStringLiteral("Pasta onde gravar os schemas (padrão: pasta temporária)."),
                                      QStringLiteral("pasta"));
    p.addOptions({oCert, oChave, oCa, oPorta, oServicos, oEstado, oDenegar, oProcessando, oAtraso, oDescartar, oHttp,
                  oMalformado, oStatus, oSchemas});
    p.process(app);

    // The three TLS files have no defaults, so the run stops here before anything is opened or
    // bound.
    if (!p.isSet(oCert) || !p.isSet(oChave) || !p.isSet(oCa)) {
        Erro(QStringLiteral("--certificado, --chave e --ca são obrigatórios"));
        return 2;
    }

    TConfigSim config;
    config.arquivoEstado = p.value(oEstado);
    config.pastaSchemas = p.value(oSchemas);
    bool ok = true;
    // toInt clears ok for non-numeric text, and negative counts are also refused; 0 is accepted.
    config.consultasEmProcessamento = p.value(oProcessando).toInt(&ok);
    if (!ok || config.consultasEmProcessamento < 0) {
        Erro(QStringLiteral("--em-processamento inválido"));
        return 2;
    }
    // Each --denegar value is split at '=' and only the first two fields are used, so "DOC=110"
    // gives cStat 110 and a bare "DOC" gives 0. A later rule for the same document replaces the
    // earlier one in the map.
    for (const QString &regra : p.values(oDenegar)) {
        const QString doc = regra.section(QLatin1Char('='), 0, 0).trimmed();
        const QString codigo = regra.section(QLatin1Char('='), 1, 1).trimmed();
        // toInt returns 0 for non-numeric text, so "DOC=abc" passes as a rule with no code, while
        // "=301" fails for its empty document.
        const int cStat = codigo.isEmpty() ? 0 : codigo.toInt();
        if (doc.isEmpty() || (cStat != 0 && cStat != 110 && cStat != 301 && cStat != 302)) {
            Erro(QStringLiteral("--denegar inválido: ") + regra);
            return 2;
        }
        config.denegar[doc] = cStat;
    }
    // The fault options go through the same reader as the control endpoint.
    QStringList falhas;
    // atraso, http and status are always sent, with their "0" defaults when unset; descartar and
    // malformado are added only when their flags are present. With only --descartar the text
    // becomes "atraso=0&http=0&status=0&descartar=1".
    falhas << QStringLiteral("atraso=") + p.value(oAtraso) << QStringLiteral("http=") + p.value(oHttp)
           << QStringLiteral("status=") + p.value(oStatus);
    if (p.isSet(oDescartar))
        falhas << QStringLiteral("descartar=1");
    if (p.isSet(oMalformado))
        falhas << QStringLiteral("malformado=1");
    TPedidoFalhas pedido;
    QString erro;
    // The parser starts from a default-constructed TFalhasSim, so these options set the starting
    // fault state; on failure erro carries the message.
    if (!InterpretarFalhas(falhas.join(QLatin1Char('&')), TFalhasSim(), &pedido, &erro)) {
        Erro(erro);
        return 2;
    }
    config.falhas = pedido.falhas;
    // Each log line gets a local timestamp with milliseconds and is flushed at once, so lines
    // appear in order even when standard error is a pipe.
    config.Log = [](const QString &linha) {
        const QString texto = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                              QStringLiteral(" ") + linha;
        std::fprintf(stderr, "%s\n", texto.toUtf8().constData());
        std::fflush(stderr);
    };

    // The simulator must start before the server, which is constructed on top of it.
    SimuladorSefaz simulador(config);
    if (!simulador.Iniciar(&erro)) {
        Erro(erro);
        return 1;
    }
    TConfigServidor cs;
    cs.certificado = p.value(oCert);
    cs.chave = p.value(oChave);
    cs.ca = p.value(oCa);
    // The port is not validated, so non-numeric text becomes 0 and the system picks the port.
    cs.porta = p.value(oPorta).toInt();
    ServidorSefaz servidor(simulador, cs);
    if (!servidor.Iniciar(&erro)) {
        Erro(erro);
        return 1;
    }
    // The server is already listening at this point, so it is stopped before the failure exit.
    if (p.isSet(oServicos) && !servidor.GravarTabelaServicos(p.value(oServicos), &erro)) {
        Erro(QStringLiteral("tabela de serviços: ") + erro);
        servidor.Parar();
        return 1;
    }
    // Printed only after the server is up and the table is written, so a process reading standard
    // output can treat this line as the ready signal; the flush is needed because a piped stdout
    // is buffered.
    std::printf("PORTA %d\n", servidor.Porta());
    std::fflush(stdout);

    int sinal = 0;
    // Because both signals are blocked, they do not kill the process; sigwait returns on the first
    // one, letting Parar run before a normal exit. The signal number is not used.
    sigwait(&sinais, &sinal);
    servidor.Parar();
    return 0;
}
