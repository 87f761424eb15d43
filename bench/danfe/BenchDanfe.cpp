// The DANFE PDF job: one note of 1, 50 or 990 items written as a PDF file, as the program does after
// an authorisation. Reports the pages of each PDF, so the cost per page can be read off.
#include "NotasTesteCobertura.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TNFeW.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

namespace
{

// Builds the test note with the given number of items and adds the authorisation protocol fields.
// It then writes the note as XML and returns a copy parsed back from that text, not the written
// model itself.
TNFe nota(int itens)
{
    TNFe escrita;
    notasteste::PreencherNotaComItens(escrita, itens);
    escrita.procNFe.nProt = QStringLiteral("135240000012345");
    escrita.procNFe.dhRecbto = dfe::DeDataHora(2024, 3, 10, 14, 5, 0);
    escrita.procNFe.cStat = 100;
    escrita.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    TNFeW w(&escrita);
    w.GerarXml();
    TNFe lida;
    lida.SetXMLString(w.Gerador.ArquivoFormatoXML);
    return lida;
}

void JobPDF(benchmark::State &state)
{
    // The note is built once, outside the timed loop. Only the PDF writing is measured.
    const TNFe nfe = nota(int(state.range(0)));
    QTemporaryDir dir;
    TMotorNFeDANFeRL danfe;
    danfe.LarguraCodProd = 65;
    danfe.Fonte.TamanhoFonteEndereco = 8;
    const QString arquivo = dir.path() + QStringLiteral("/danfe.pdf");
    QString erro;
    // Every iteration overwrites the same file. A failure marks the run with the engine's error
    // text.
    for (auto _ : state) {
        if (!danfe.GravarPDF(nfe, arquivo, &erro))
            state.SkipWithError(erro.toUtf8().constData());
    }
    // pdfinfo reads the last file written after the loop. If the tool is absent or prints no
    // "Pages:" line, paginas stays 0.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {arquivo});
    info.waitForFinished(30000);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    const int paginas = m.hasMatch() ? m.captured(1).toInt() : 0;
    state.counters["paginas"] = paginas;
    // The iteration-invariant rate gives pages × iterations / elapsed time, and kInvert turns that
    // into seconds per page. For example, 4 pages at 20 ms an iteration gives 200 pages/s, shown
    // as 0.005 s per page.
    state.counters["tempo_por_pagina"] =
        benchmark::Counter(paginas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(JobPDF)->Arg(1)->Arg(50)->Arg(990)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before QGuiApplication is built, because the platform is chosen then. The offscreen
    // platform lets the job run with no display, and a value already set in the environment is
    // kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The GUI application exists before any benchmark runs, so the PDF painting has the Qt GUI
    // set-up it needs.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
