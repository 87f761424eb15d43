/*
 * Setters that keep options in range and split PDF paths. SetPathPDF and SetNomeDocumento pass
 * parts to each other, so a full file path given to either ends with its folder in PathPDF and its
 * name in NomeDocumento.
 */
#include "printouts/TMotorDFeReport.h"

#include <QFileInfo>

#include <algorithm>

void TCasasDecimais::SetqCom(int casas)
{
    FqCom = std::clamp(casas, 0, 4);
}

void TCasasDecimais::SetvUnCom(int casas)
{
    FvUnCom = std::clamp(casas, 0, 10);
}

void TMotorDFeReport::SetNumCopias(int copias)
{
    if (copias >= 0)
        FNumCopias = copias;
}

namespace
{

// Folder part of a path (with its trailing "/"), empty when there is none.
QString parteDaPasta(const QString &caminho)
{
    // Either separator counts and the later one wins: for "C:\docs/nota.pdf" the cut falls after
    // the "/".
    const qsizetype barra = std::max(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
    return barra < 0 ? QString() : caminho.left(barra + 1);
}

QString parteDoArquivo(const QString &caminho)
{
    const qsizetype barra = std::max(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
    return caminho.mid(barra + 1);
}

bool temExtensao(const QString &caminho)
{
    // Only the file part is checked, so a dot in a folder such as "v1.2/nota" is not taken as an
    // extension.
    return !QFileInfo(parteDoArquivo(caminho)).suffix().isEmpty();
}

} // namespace

void TMotorDFeReport::SetPathPDF(const QString &caminho)
{
    const QString c = caminho.trimmed();
    // A value without extension, e.g. "/tmp/notas", is kept whole as the folder.
    if (!c.isEmpty() && temExtensao(c)) {
        FPathPDF = parteDaPasta(c);
        SetNomeDocumento(parteDoArquivo(c));
        return;
    }
    FPathPDF = c;
}

void TMotorDFeReport::SetNomeDocumento(const QString &nome)
{
    QString n = nome.trimmed();
    const QString pasta = parteDaPasta(n);
    if (!pasta.isEmpty()) {
        FPathPDF = pasta;
        n = parteDoArquivo(n);
    }
    // Example: "x/nota" moves "x/" to PathPDF and stores "nota.pdf"; an empty name stays empty.
    if (!n.isEmpty() && !temExtensao(n))
        n += QStringLiteral(".pdf");
    FNomeDocumento = n;
}
