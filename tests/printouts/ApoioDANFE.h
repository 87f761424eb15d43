#pragma once
// Helpers of the printout tests: notes written by the engine's writer and read back, PDF files made
// by the component, and what poppler and zbar see in them.

#include "engine/model/TNFe.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

class TMotorNFeDANFeRL;

namespace apoio
{

// The shared base note (authorised unless `autorizada` is false), changed by `ajuste`, written as XML
// by the engine's writer and read back by its reader.
QString XmlNota(const std::function<void(TNFe &)> &ajuste = {}, bool autorizada = true);
void LerNota(TNFe &nfe, const std::function<void(TNFe &)> &ajuste = {}, bool autorizada = true);

// Authorisation protocol of the base note (cStat 100).
void Autorizar(TNFe &nfe);

// The PDF of one note under the component's options, in the folder; the file's path.
QString GerarPDF(TMotorNFeDANFeRL &danfe, const TNFe &nfe, const QString &pasta,
                 const QString &nome = QStringLiteral("danfe.pdf"));

// `pdftotext -layout` of the file (or of one page, 1-based).
QString TextoPDF(const QString &arquivo, int pagina = 0);
int PaginasPDF(const QString &arquivo);
// `pdfinfo` output (with -meta when asked).
QString InfoPDF(const QString &arquivo, bool meta = false);
// Barcodes zbarimg reads on a page rendered at 300 dpi, one per line.
QString CodigosDeBarras(const QString &arquivo, int pagina = 1);
// The same on a band of the page: from `topo` down `altura` pixels of the 300-dpi rendering.
QString CodigosDeBarrasNaFaixa(const QString &arquivo, int topo, int altura, int pagina = 1);
// Whole content of a file.
QByteArray LerArquivo(const QString &arquivo);

// A run of the built motornfe as a user starts it: without a display or QT_QPA_PLATFORM (the command
// chooses offscreen by itself) and without the variables named; codigo -1 when it did not end
// normally within two minutes.
struct ExecucaoMotorNFe {
    int codigo = -1;
    QString saida, erro;
};
ExecucaoMotorNFe ExecutaMotorNFe(const QStringList &args, const QStringList &semVariaveis = {});
// How many times a text occurs.
int Ocorrencias(const QString &texto, const QString &procurado);

} // namespace apoio

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}
