// One run-log line (RegistraLog) on an empty log and on a log just under the line bound: the line is
// appended and flushed, so its cost must not grow with the file.
#include "platform/RunLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

void Linha(benchmark::State &st)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("Ravendo.log"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) {
        st.SkipWithError("log file");
        return;
    }
    for (qint64 i = 0; i < st.range(0); ++i)
        f.write("linha\n");
    f.close();
    runlog::Abre(arquivo);
    int i = 0;
    for (auto _ : st)
        RegistraLog(QStringLiteral("Consulta: select * from TabEst3a where Controle=%1").arg(++i));
    runlog::Fecha();
}

} // namespace

BENCHMARK(Linha)->Arg(0)->Arg(runlog::kLimiteLinhas - 1000)->Unit(benchmark::kMicrosecond)->Iterations(1000);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
