// The program's whole issuing road, order after order, as an unattended external call runs it: steps 1
// and 2 confirmed from the host tables, then the emission driver (earlier attempts, build, signature,
// schema validation, the attempt row, the send to SEFAZ with its receipt query, the records, the month
// folder, the DANFE PDF). SEFAZ is the simulator, in this process, on 127.0.0.1 over TLS with the test
// PKI. Two simulators: one that answers the receipt query at once, one that first answers "in
// processing" (105) once, as SEFAZ often does, which makes the engine wait its polling interval.
//
// Each order is a copy of demo order 1 (two items, a person as recipient). Reported per order: orders
// per minute and the mean milliseconds of each step of the driver ("etapas" is steps 1 and 2).

#include "app/uInicializacao.h"
#include "app/uSeletorCertificado.h"
#include "app/uTipos.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/SSLTipos.h"
#include "engine/transport/TMotorWinReqResp.h"
#include "hostdb/SessaoBD.h"
#include "issuing/uEmissaoDesassistida.h"
#include "issuing/uEmissaoNFe.h"
#include "platform/InstanciaUnica.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "platform/Texto.h"
#include "tools/ravendo-dados-demo/DadosDemo.h"
#include "tools/sefaz-sim/ServidorSefaz.h"
#include "tools/sefaz-sim/SimuladorSefaz.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#ifndef RAVENDO_BENCH_BUILD_TYPE
#define RAVENDO_BENCH_BUILD_TYPE "unknown"
#endif

namespace
{

// Written, formatted, into the host ini at startup, so the host settings carry this CNPJ.
constexpr const char *kCNPJ = "11222333000181"; // the test PKI's company
// Order numbers run from 1001 to 1400. prepara inserts copies under these numbers, and
// proximoPedido hands each one out once across both registered runs, which use 40 and 10 of them.
constexpr int kPrimeiroPedido = 1001;
constexpr int kPedidos = 400; // copies of demo order 1 ready to be issued

// Creates the parent folder first. The result is true only when the file opened and every byte was
// written.
bool escreve(const QString &arquivo, const QByteArray &dados)
{
    QDir().mkpath(QFileInfo(arquivo).path());
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dados) == dados.size();
}

// The machine of the road: demo data folder, test PKI and store, simulators, run configuration, the
// program started in this process.
class Maquina
{
public:
    bool prepara(QString *erro);
    void encerra();
    // Points the program's service table at one of the simulators (0: answers at once, 1: one 105).
    bool usaSimulador(int indice, QString *erro);
    int proximoPedido() { return m_proximo++; }
    int chamadas(const QString &servico) const;

private:
    // Root of every path the run uses. The environment variables set in prepara point inside it.
    QTemporaryDir m_dir;
    // Index 0 never answers "in processing" and index 1 does so once. m_servidor uses the same
    // indices, and so does usaSimulador.
    std::unique_ptr<sefazsim::SimuladorSefaz> m_sim[2];
    std::unique_ptr<sefazsim::ServidorSefaz> m_servidor[2];
    RespondedorRoteirizado m_respondedor;
    int m_proximo = kPrimeiroPedido;
    // Taken both by the simulators' log callback and by chamadas(), so counts can be read while
    // the simulators are logging.
    mutable std::mutex m_trava;
    // Count of log lines per service name, as parsed in the Log callback set up in prepara.
    std::map<QString, int> m_chamadas;
};

bool Maquina::prepara(QString *erro)
{
    const QString raiz = m_dir.path();
    const QString dados = raiz + QStringLiteral("/dados");
    // The environment is set before the demo data and before Inicializa, so every part of the
    // program resolves its folders inside the temporary root.
    qputenv("RAVENDO_REGISTRY", (dados + QStringLiteral("/registry.ini")).toUtf8());
    qputenv("RAVENDO_HOME", (dados + QStringLiteral("/home")).toUtf8());
    qputenv("RAVENDO_PROGDATA", (raiz + QStringLiteral("/progdata")).toUtf8());
    qputenv("RAVENDO_CONF", (raiz + QStringLiteral("/ravendo.conf")).toUtf8());
    qputenv("TMPDIR", (raiz + QStringLiteral("/tmp")).toUtf8());
    qputenv("XDG_DATA_HOME", (raiz + QStringLiteral("/xdg")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (raiz + QStringLiteral("/run")).toUtf8());
    QDir().mkpath(raiz + QStringLiteral("/tmp"));
    QDir().mkpath(raiz + QStringLiteral("/run"));
    // Owner-only permissions on the runtime folder, the mode Qt expects for XDG_RUNTIME_DIR.
    QFile::setPermissions(raiz + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    if (!demo::CriaDadosDemo({dados, demo::Regime::SimplesNacional}, erro))
        return false;
    {
        // The scope ends the TIniFile's life before the database step starts.
        TIniFile ini(dados + QLatin1Char('/') + kArquivoIniHost);
        ini.WriteString(QStringLiteral("Geral"), QStringLiteral("Cnpj"), FormataCNPJ(QString::fromLatin1(kCNPJ)));
    }
    // Copies of order 1 with their items and payments.
    {
        // A named connection keeps these inserts off the default connection. It is removed at the
        // end only after db and q have gone out of scope, as Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-copias"));
        db.setDatabaseName(dados + QStringLiteral("/orvo.db"));
        if (!db.open()) {
            *erro = db.lastError().text();
            return false;
        }
        // One transaction covers all 1200 inserts: 400 orders times three statements.
        db.transaction();
        QSqlQuery q(db);
        // For order 1001, the TabEst3a row with Controle=1 is copied with Controle and Pedido set
        // to 1001. Its TabEst3b items and TabEst3r payments are copied with LkEst3a=1001.
        for (int pedido = kPrimeiroPedido; pedido < kPrimeiroPedido + kPedidos; ++pedido) {
            const QString p = QString::number(pedido);
            const QStringList comandos = {
                QStringLiteral(
                    "INSERT INTO TabEst3a(Controle, Data, Hora, Pedido, Venda, LkCliente, LkTipo, LkReceb, LkLoja, "
                    "Loja, LkUser, ValorFrete) SELECT %1, Data, Hora, %1, Venda, LkCliente, LkTipo, LkReceb, "
                    "LkLoja, Loja, LkUser, ValorFrete FROM TabEst3a WHERE Controle=1")
                    .arg(p),
                QStringLiteral(
                    "INSERT INTO TabEst3b(LkEst3a, LkProduto, CFOPProd, TotVenda, Quantidade, Total, ICMS, datainc, "
                    "lucro, acrescimo) SELECT %1, LkProduto, CFOPProd, TotVenda, Quantidade, Total, ICMS, "
                    "datainc, lucro, acrescimo FROM TabEst3b WHERE LkEst3a=1")
                    .arg(p),
                QStringLiteral("INSERT INTO TabEst3r(LkEst3a, LkEst7, Valor) SELECT %1, LkEst7, Valor FROM TabEst3r "
                               "WHERE LkEst3a=1")
                    .arg(p),
            };
            for (const QString &c : comandos) {
                if (!q.exec(c)) {
                    *erro = q.lastError().text() + QStringLiteral(": ") + c;
                    return false;
                }
            }
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-copias"));
    // The tax table goes into the progdata folder set in RAVENDO_PROGDATA. The return value is not
    // checked.
    escreve(raiz + QStringLiteral("/progdata/Quintara/TabelaIBPT.csv"),
            "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual\n"
            "96081000;;0;CANETAS;13.45;15.45;18.00\n48202000;;0;CADERNOS;13.45;15.45;18.00\n");

    // The test PKI and the certificate in the user's store.
    const QString pki = raiz + QStringLiteral("/pki");
    QProcess p;
    // Builds the test PKI into pki. A timeout after 60 s or a non-zero exit fails prepara and
    // reports the script's stderr.
    p.start(QStringLiteral(RAVENDO_SOURCE_DIR "/scripts/make-test-pki.sh"), {pki});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *erro = QStringLiteral("make-test-pki.sh falhou: ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    QFile pfx(pki + QStringLiteral("/empresa.pfx"));
    QFile senha(pki + QStringLiteral("/senha.txt"));
    if (!pfx.open(QIODevice::ReadOnly) || !senha.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("PKI de teste incompleta");
        return false;
    }
    // Imports the PFX into the current user's "My" store. The returned serial number, empty on
    // failure, is what ravendo.conf names later.
    RepositorioCertificados store(
        RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QStringLiteral("My")));
    const QString serie = store.Importar(pfx.readAll(), senha.readAll().trimmed());
    if (serie.isEmpty()) {
        *erro = QStringLiteral("importação do certificado falhou");
        return false;
    }

    // The simulators.
    for (int i = 0; i < 2; ++i) {
        sefazsim::TConfigSim c;
        // The loop index doubles as the number of "in processing" answers, so simulator 0 answers
        // at once and simulator 1 answers 105 once. Each simulator gets its own schema folder.
        c.consultasEmProcessamento = i;
        c.pastaSchemas = raiz + QStringLiteral("/sim-schemas-%1").arg(i);
        // Counts a line under the text before its first colon. For example "NFeAutorizacao4: ..."
        // adds one to NFeAutorizacao4. Lines that start with a space, lack a colon or start with
        // one are not counted.
        c.Log = [this](const QString &linha) {
            const qsizetype fim = linha.indexOf(QLatin1Char(':'));
            if (fim > 0 && !linha.startsWith(QLatin1Char(' '))) {
                std::lock_guard<std::mutex> trava(m_trava);
                ++m_chamadas[linha.left(fim)];
            }
        };
        m_sim[i] = std::make_unique<sefazsim::SimuladorSefaz>(c);
        if (!m_sim[i]->Iniciar(erro))
            return false;
        sefazsim::TConfigServidor cs;
        cs.certificado = pki + QStringLiteral("/server.crt");
        cs.chave = pki + QStringLiteral("/server.key");
        cs.ca = pki + QStringLiteral("/ca.crt");
        // Each TLS server wraps its simulator with the server certificate, key and CA from the
        // test PKI. Any start failure stops prepara with erro filled in.
        m_servidor[i] = std::make_unique<sefazsim::ServidorSefaz>(*m_sim[i], cs);
        if (!m_servidor[i]->Iniciar(erro))
            return false;
    }
    // Simulator 0 is in the service table before start-up. BM_Pedido rewrites the table for its
    // own argument.
    if (!usaSimulador(0, erro))
        return false;
    // The conf names the imported certificate by serial, the password file, and the CA the program
    // trusts for TLS.
    const QByteArray conf = QStringLiteral("[Certificado]\nNumeroSerie=%1\nArquivoSenha=%2/senha.txt\n"
                                           "[TLS]\nArquivosCA=%2/ca.crt\n")
                                .arg(serie, pki)
                                .toUtf8();
    escreve(raiz + QStringLiteral("/ravendo.conf"), conf);

    // The program: start-up in this process, as an unattended run.
    DefineRespondedor(&m_respondedor);
    InstalaSeletorCertificado();
    InstalaServicosDesassistidos();
    InstalaEmissorNFe();
    Inicializa({});
    // Start-up counts as failed when the run was interrupted or the session's settings were not
    // valid.
    if (ExecucaoInterrompida() || !Sessao.ConfigsValidas) {
        *erro = QStringLiteral("a inicialização parou: ") + m_respondedor.textos().join(QStringLiteral(" | "));
        return false;
    }
    return true;
}

// The path comes from RAVENDO_HOME as set in prepara, so this works only after prepara. BM_Pedido
// calls it once at the start of each run.
bool Maquina::usaSimulador(int indice, QString *erro)
{
    return m_servidor[indice]->GravarTabelaServicos(
        QString::fromUtf8(qgetenv("RAVENDO_HOME")) + QStringLiteral("/MotorNFeServicos.ini"), erro);
}

// A service that never appeared in the log gives 0.
int Maquina::chamadas(const QString &servico) const
{
    std::lock_guard<std::mutex> trava(m_trava);
    const auto it = m_chamadas.find(servico);
    return it == m_chamadas.end() ? 0 : it->second;
}

// Also runs after a failed prepara, hence the null check on each server. The program shuts down
// before its log closes and before the servers stop, and the respondedor is cleared last.
void Maquina::encerra()
{
    FinalizaAplicacao();
    LiberaInstancia();
    runlog::Fecha();
    for (auto &s : m_servidor)
        if (s)
            s->Parar();
    DefineRespondedor(nullptr);
}

// Set by main only while the benchmarks run.
Maquina *g_maquina = nullptr;

// Milliseconds spent in each step of the driver, from its progress marks.
class Cronometro
{
public:
    // Opens a step without recording anything, so time spent before it is dropped.
    void inicia(const char *passo)
    {
        m_passo = passo;
        m_relogio.start();
    }
    // Adds the elapsed time to the open step's total and opens the next one. Example:
    // inicia("etapas"), then mark A at 12 ms, then marca("") at 30 ms gives etapas 12 and A 18.
    // The unnamed step opened last is never totalled.
    void marca(const char *passo)
    {
        if (!m_passo.empty())
            m_ms[m_passo] += double(m_relogio.nsecsElapsed()) / 1e6;
        m_passo = passo;
        m_relogio.restart();
    }
    const std::map<std::string, double> &ms() const { return m_ms; }

private:
    QElapsedTimer m_relogio;
    std::string m_passo;
    std::map<std::string, double> m_ms;
};

// Arg 0: the receipt query answers at once; 1: once "in processing" first.
void BM_Pedido(benchmark::State &state)
{
    QString erro;
    // The benchmark argument chooses the simulator for this run.
    if (!g_maquina->usaSimulador(int(state.range(0)), &erro)) {
        state.SkipWithError(erro.toUtf8().constData());
        return;
    }
    Cronometro cronometro;
    // Each progress mark of the driver ends the previous step on the timer.
    DefineObservadorEmissao([&](const char *passo) { cronometro.marca(passo); });
    // The counters are cumulative over the whole process, so this run's sends and receipt queries
    // are differences from these values.
    const int autorizacoes = g_maquina->chamadas(QStringLiteral("NFeAutorizacao4"));
    const int recibos = g_maquina->chamadas(QStringLiteral("NFeRetAutorizacao4"));
    QElapsedTimer total;
    total.start();
    for (auto _ : state) {
        const int pedido = g_maquina->proximoPedido();
        // The order numbers are shared by both runs. Running out stops the run with an error
        // rather than issuing an order twice.
        if (pedido >= kPrimeiroPedido + kPedidos) {
            state.SkipWithError("sem pedidos para emitir");
            break;
        }
        cronometro.inicia("etapas");
        const TResultadoEmissao r = EmiteNFeDesassistida(pedido);
        // Closes the driver's last step, so its time is counted.
        cronometro.marca("");
        // Any status other than 100 stops the run. Times for the orders already issued are still
        // reported.
        if (r.status != 100) {
            state.SkipWithError(
                QStringLiteral("pedido %1 não autorizado (status %2)").arg(pedido).arg(r.status).toUtf8().constData());
            break;
        }
    }
    DefineObservadorEmissao({});
    const double segundos = double(total.nsecsElapsed()) / 1e9;
    // Wall time over all iterations. Example: 40 orders in 20 s gives 40 × 60 / 20 = 120 per
    // minute.
    state.counters["pedidos_por_minuto"] = segundos > 0 ? double(state.iterations()) * 60.0 / segundos : 0.0;
    for (const auto &[passo, ms] : cronometro.ms())
        if (!passo.empty() && passo != "fim")
            state.counters["ms_" + passo] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    state.counters["consultas_recibo"] = benchmark::Counter(
        g_maquina->chamadas(QStringLiteral("NFeRetAutorizacao4")) - recibos, benchmark::Counter::kAvgIterations);
    state.counters["envios"] = benchmark::Counter(g_maquina->chamadas(QStringLiteral("NFeAutorizacao4")) - autorizacoes,
                                                  benchmark::Counter::kAvgIterations);
}
// Fixed iteration counts and real time, since each order waits on TLS round trips and, with
// argument 1, on the polling interval.
BENCHMARK(BM_Pedido)->ArgName("em_processamento")->Arg(0)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pedido)->ArgName("em_processamento")->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The time zone and the offscreen platform are defaulted before QApplication is created, and
    // only when the caller has not set them.
    if (!std::getenv("TZ"))
        setenv("TZ", "America/Sao_Paulo", 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Set after QApplication, which adopts the environment's locale, so numbers are formatted with
    // a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("build_type", RAVENDO_BENCH_BUILD_TYPE);

    Maquina maquina;
    QString erro;
    // On failure encerra still runs, so whatever prepara had started is stopped.
    if (!maquina.prepara(&erro)) {
        std::fprintf(stderr, "bench_road: %s\n", erro.toUtf8().constData());
        maquina.encerra();
        return 1;
    }
    g_maquina = &maquina;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_maquina = nullptr;
    maquina.encerra();
    return 0;
}
