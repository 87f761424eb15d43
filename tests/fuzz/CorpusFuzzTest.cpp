// Every file of the fuzz seed corpus (fuzz/corpus) and every saved finding of the fuzzer
// (fuzz/regressoes) read as a stored NF-e, then written again. None may crash or let anything but the
// engine's exception escape. Seeds say by their name what must come of them: "nota-*" is read,
// "recusa-*" is refused with the engine's exception, "vazia-*" is well-formed but holds nothing to read.
#include "fuzz/LeituraNFe.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using fuzzleitura::Resultado;

struct Arquivo {
    std::string nome; // test row name
    QString caminho;
};

void PrintTo(const Arquivo &a, std::ostream *os) { *os << a.nome; }

std::vector<Arquivo> Arquivos()
{
    std::vector<Arquivo> r;
    for (const char *sub : {"corpus", "regressoes"}) {
        const QString pasta = QStringLiteral(RAVENDO_FUZZ_DIR "/") + QLatin1String(sub);
        QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            std::string nome = (QLatin1String(sub) + QLatin1Char('_') + QDir(pasta).relativeFilePath(caminho))
                                   .toStdString();
            for (char &c : nome)
                if (!std::isalnum(static_cast<unsigned char>(c)))
                    c = '_';
            r.push_back({nome, caminho});
        }
    }
    std::sort(r.begin(), r.end(), [](const Arquivo &a, const Arquivo &b) { return a.nome < b.nome; });
    return r;
}

const char *nomeResultado(Resultado r)
{
    switch (r) {
    case Resultado::Lido:
        return "Lido";
    case Resultado::NadaLido:
        return "NadaLido";
    case Resultado::Recusado:
        return "Recusado";
    }
    return "?";
}

class CorpusDoFuzz : public ::testing::TestWithParam<Arquivo> {};

TEST_P(CorpusDoFuzz, LidoSemFalhar)
{
    const QByteArray bytes = testsupport::readFile(GetParam().caminho);
    Resultado r = Resultado::NadaLido;
    // Only the engine's exception family is caught inside; anything else fails here.
    ASSERT_NO_THROW(r = fuzzleitura::LerNFe(bytes.constData(), std::size_t(bytes.size())));

    const QString nome = QFileInfo(GetParam().caminho).fileName();
    if (nome.startsWith(QLatin1String("nota-"))) {
        EXPECT_EQ(r, Resultado::Lido) << nomeResultado(r);
    } else if (nome.startsWith(QLatin1String("recusa-"))) {
        EXPECT_EQ(r, Resultado::Recusado) << nomeResultado(r);
    } else if (nome.startsWith(QLatin1String("vazia-"))) {
        EXPECT_EQ(r, Resultado::NadaLido) << nomeResultado(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Arquivos, CorpusDoFuzz, ::testing::ValuesIn(Arquivos()),
                         [](const ::testing::TestParamInfo<Arquivo> &i) { return i.param.nome; });

TEST(CorpusDoFuzzSementes, HaSementesDeCadaDesfecho)
{
    int notas = 0, recusas = 0, vazias = 0;
    for (const Arquivo &a : Arquivos()) {
        const QString nome = QFileInfo(a.caminho).fileName();
        notas += nome.startsWith(QLatin1String("nota-"));
        recusas += nome.startsWith(QLatin1String("recusa-"));
        vazias += nome.startsWith(QLatin1String("vazia-"));
    }
    EXPECT_GT(notas, 0);
    EXPECT_GT(recusas, 0);
    EXPECT_GT(vazias, 0);
}

} // namespace
