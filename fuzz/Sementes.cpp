// Writes the shared test notes (every named variant, and notes of 1 and 3 items) as unsigned XML files
// into a folder, to seed the fuzz corpus: fuzz_sementes FOLDER. Existing files are replaced.
#include "engine/xml/TNFeW.h"

#include "tests/engine/xml/NotasTesteCobertura.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <string>

namespace
{

bool gravar(const QString &pasta, const std::string &nome, TNFe &nfe)
{
    TNFeW w(&nfe);
    w.GerarXml();
    QSaveFile f(pasta + QLatin1Char('/') + QString::fromStdString(nome) + QStringLiteral(".xml"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(w.Gerador.ArquivoFormatoXML.toUtf8());
    return f.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_sementes FOLDER\n");
        return 2;
    }
    const QString pasta = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(pasta)) {
        std::fprintf(stderr, "fuzz_sementes: cannot create %s\n", argv[1]);
        return 1;
    }
    int gravadas = 0;
    for (const auto *lista : {&notasteste::Variantes(), &notasteste::VariantesCobertura()}) {
        for (const notasteste::Variante &v : *lista) {
            TNFe nfe;
            notasteste::PreencherNotaBase(nfe);
            v.preparar(nfe);
            if (!gravar(pasta, "nota-" + v.nome, nfe))
                return 1;
            ++gravadas;
        }
    }
    for (const int itens : {1, 3}) {
        TNFe nfe;
        notasteste::PreencherNotaComItens(nfe, itens);
        if (!gravar(pasta, "nota-itens-" + std::to_string(itens), nfe))
            return 1;
        ++gravadas;
    }
    std::printf("fuzz_sementes: %d notes written to %s\n", gravadas, argv[1]);
    return 0;
}
