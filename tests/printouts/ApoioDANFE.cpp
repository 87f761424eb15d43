/*
 * Support for the printout tests. Notes are built from the shared base note, optionally given a
 * fixed authorisation protocol, adjusted by the caller, written through TNFeW and read back from
 * that XML. PDFs come from the DANFE component and are inspected by running pdftotext, pdfinfo,
 * pdftoppm and zbarimg. Every external run, including the built motornfe, is waited on for at most
 * two minutes, and a run that does not finish yields empty output.
 */
#include "ApoioDANFE.h"

#include "NotasTeste.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TNFeW.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace apoio
{

namespace
{

// Only standard output is kept. A process that does not finish within 120000 ms gives an empty
// string, just as no output would.
QString saida(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

void Autorizar(TNFe &n)
{
    // The environment is copied from Ide so the protocol matches the note; the other protocol
    // values are fixed, so every authorised note carries the same protocol number.
    n.procNFe.tpAmb = n.Ide.tpAmb;
    n.procNFe.verAplic = QStringLiteral("SP_NFE_PL009_V4");
    n.procNFe.dhRecbto = dfe::DeDataHora(2024, 3, 10, 14, 5, 0);
    n.procNFe.nProt = QStringLiteral("135240000012345");
    n.procNFe.digVal = QStringLiteral("q1w2e3r4t5y6u7i8o9p0AAAAAAA=");
    n.procNFe.cStat = 100;
    n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
}

QString XmlNota(const std::function<void(TNFe &)> &ajuste, bool autorizada)
{
    TNFe nfe;
    notasteste::PreencherNotaBase(nfe);
    if (autorizada)
        Autorizar(nfe);
    // The adjustment runs after Autorizar, so it can still change or clear protocol fields.
    if (ajuste)
        ajuste(nfe);
    TNFeW w(&nfe);
    w.GerarXml();
    // An authorised note (nProt set) comes out wrapped in nfeProc.
    return w.Gerador.ArquivoFormatoXML;
}

void LerNota(TNFe &nfe, const std::function<void(TNFe &)> &ajuste, bool autorizada)
{
    nfe.SetXMLString(XmlNota(ajuste, autorizada));
}

QString GerarPDF(TMotorNFeDANFeRL &danfe, const TNFe &nfe, const QString &pasta, const QString &nome)
{
    const QString arquivo = pasta + QLatin1Char('/') + nome;
    QString erro;
    // On failure the path is empty and the component's error text is dropped.
    if (!danfe.GravarPDF(nfe, arquivo, &erro))
        return QString();
    // To look at what the tests draw: RAVENDO_AMOSTRAS_DANFE=folder keeps a copy of every PDF.
    const QString amostras = qEnvironmentVariable("RAVENDO_AMOSTRAS_DANFE");
    if (!amostras.isEmpty()) {
        const QString copia = amostras + QLatin1Char('/') +
                              QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                              QLatin1Char('-') + nome;
        // QFile::copy does not overwrite an existing file, so the old copy is removed first. The
        // copy is named after the current test, as in MyTest-danfe.pdf.
        QFile::remove(copia);
        QFile::copy(arquivo, copia);
    }
    return arquivo;
}

QString TextoPDF(const QString &arquivo, int pagina)
{
    QStringList args = {QStringLiteral("-layout")};
    // A page of 0 or less converts the whole document.
    if (pagina > 0)
        args << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
    // With "-" as the output file, pdftotext writes to standard output, which saida returns.
    args << arquivo << QStringLiteral("-");
    return saida(QStringLiteral("pdftotext"), args);
}

int PaginasPDF(const QString &arquivo)
{
    // Gives -1 when pdfinfo printed no Pages line, for example when it did not finish.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(InfoPDF(arquivo));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString InfoPDF(const QString &arquivo, bool meta)
{
    QStringList args;
    if (meta)
        args << QStringLiteral("-meta");
    args << arquivo;
    return saida(QStringLiteral("pdfinfo"), args);
}

QString CodigosDeBarras(const QString &arquivo, int pagina)
{
    // A negative top means no crop: the whole page is rendered.
    return CodigosDeBarrasNaFaixa(arquivo, -1, -1, pagina);
}

QString CodigosDeBarrasNaFaixa(const QString &arquivo, int topo, int altura, int pagina)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/pagina");
    QStringList args = {QStringLiteral("-r"),    QStringLiteral("300"), QStringLiteral("-f"),
                        QString::number(pagina), QStringLiteral("-l"),  QString::number(pagina)};
    // The band is cut at 300 dpi. A width of 4000 pixels covers more than an A4 page at that
    // resolution (about 2480), so the band spans the full width.
    if (topo >= 0)
        args << QStringLiteral("-y") << QString::number(topo) << QStringLiteral("-H") << QString::number(altura)
             << QStringLiteral("-x") << QStringLiteral("0") << QStringLiteral("-W") << QStringLiteral("4000");
    // -singlefile makes pdftoppm write base.png without a page suffix, the name zbarimg is given
    // below.
    args << QStringLiteral("-png") << QStringLiteral("-singlefile") << arquivo << base;
    saida(QStringLiteral("pdftoppm"), args);
    // --raw prints only the decoded data and -q drops zbarimg's summary; trimmed removes the final
    // newline. The temporary directory lasts until the return.
    return saida(QStringLiteral("zbarimg"),
                 {QStringLiteral("--raw"), QStringLiteral("-q"), base + QStringLiteral(".png")})
        .trimmed();
}

QByteArray LerArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int Ocorrencias(const QString &texto, const QString &procurado)
{
    // QString::count also counts overlapping matches: "aa" in "aaa" gives 2.
    return int(texto.count(procurado));
}

ExecucaoMotorNFe ExecutaMotorNFe(const QStringList &args, const QStringList &semVariaveis)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Display variables are removed so the command has to choose its platform itself.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const QString &v : semVariaveis)
        env.remove(v);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RAVENDO_BINARY_DIR "/bin/motornfe"), args);
    ExecucaoMotorNFe e;
    // On timeout the result keeps codigo -1 and empty texts.
    if (!p.waitForFinished(120000))
        return e;
    // A crash also gives -1, so -1 cannot be told apart from a timeout.
    e.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erro = QString::fromUtf8(p.readAllStandardError());
    return e;
}

} // namespace apoio
