// Every file of the fuzz seed corpora (fuzz/corpus/<target>) and every saved finding of the fuzzers
// (fuzz/regressoes/<target>) goes through what its fuzz target runs: a stored NF-e through the reader
// and then the writer, a SEFAZ answer through every answer reader. None may crash or let anything but
// the engine's exception escape; through the signer's direct reader, none may give a tree other than the
// parser's. Seeds say by their name what must come of them:
//   leitor-nfe:      "nota-*" is read, "recusa-*" is refused with the engine's exception, "vazia-*" is
//                    well-formed but holds nothing to read;
//   respostas-sefaz: "resposta-*" is found by at least one reader, "nada-*" by none;
//   leitura-direta:  "direta-*" is taken by the direct reader, "parser-*" is left to the parser.
#include "fuzz/LeituraDireta.h"
#include "fuzz/LeituraNFe.h"
#include "fuzz/LeituraRespostas.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using fuzzleitura::Resultado;

struct Arquivo {
    std::string nome; // test row name
    QString caminho;
    QString alvo; // "leitor-nfe", "respostas-sefaz" or "leitura-direta"
};

void PrintTo(const Arquivo &a, std::ostream *os)
{
    *os << a.nome;
}

std::vector<Arquivo> Arquivos()
{
    std::vector<Arquivo> r;
    for (const char *sub : {"corpus", "regressoes"}) {
        for (const char *alvo : {"leitor-nfe", "respostas-sefaz", "leitura-direta"}) {
            const QString pasta =
                QStringLiteral(RAVENDO_FUZZ_DIR "/%1/%2").arg(QLatin1String(sub), QLatin1String(alvo));
            QDirIterator it(pasta, QDir::Files);
            while (it.hasNext()) {
                const QString caminho = it.next();
                std::string nome = (QLatin1String(sub) + QLatin1Char('_') + QLatin1String(alvo) + QLatin1Char('_') +
                                    QFileInfo(caminho).fileName())
                                       .toStdString();
                for (char &c : nome)
                    if (!std::isalnum(static_cast<unsigned char>(c)))
                        c = '_';
                r.push_back({nome, caminho, QLatin1String(alvo)});
            }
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

class CorpusDoFuzz : public ::testing::TestWithParam<Arquivo>
{
};

TEST_P(CorpusDoFuzz, LidoSemFalhar)
{
    const Arquivo &a = GetParam();
    const QByteArray bytes = testsupport::readFile(a.caminho);
    const QString nome = QFileInfo(a.caminho).fileName();
    // Only the engine's exception family is caught inside; anything else fails here.
    if (a.alvo == QLatin1String("leitor-nfe")) {
        Resultado r = Resultado::NadaLido;
        ASSERT_NO_THROW(r = fuzzleitura::LerNFe(bytes.constData(), std::size_t(bytes.size())));
        if (nome.startsWith(QLatin1String("nota-"))) {
            EXPECT_EQ(r, Resultado::Lido) << nomeResultado(r);
        } else if (nome.startsWith(QLatin1String("recusa-"))) {
            EXPECT_EQ(r, Resultado::Recusado) << nomeResultado(r);
        } else if (nome.startsWith(QLatin1String("vazia-"))) {
            EXPECT_EQ(r, Resultado::NadaLido) << nomeResultado(r);
        }
    } else if (a.alvo == QLatin1String("leitura-direta")) {
        bool tomou = false;
        EXPECT_EQ(fuzzleitura::ConferirLeituraDireta(bytes.constData(), std::size_t(bytes.size()), &tomou), "");
        if (nome.startsWith(QLatin1String("direta-"))) {
            EXPECT_TRUE(tomou);
        } else if (nome.startsWith(QLatin1String("parser-"))) {
            EXPECT_FALSE(tomou);
        }
    } else {
        int lidos = -1;
        ASSERT_NO_THROW(lidos = fuzzleitura::LerRespostas(bytes.constData(), std::size_t(bytes.size())));
        if (nome.startsWith(QLatin1String("resposta-"))) {
            EXPECT_GE(lidos, 1);
        } else if (nome.startsWith(QLatin1String("nada-"))) {
            EXPECT_EQ(lidos, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Arquivos, CorpusDoFuzz, ::testing::ValuesIn(Arquivos()),
                         [](const ::testing::TestParamInfo<Arquivo> &i) { return i.param.nome; });

TEST(CorpusDoFuzzSementes, HaSementesDeCadaDesfecho)
{
    std::map<QString, int> prefixos;
    for (const Arquivo &a : Arquivos()) {
        const QString nome = QFileInfo(a.caminho).fileName();
        ++prefixos[a.alvo + QLatin1Char('/') + nome.section(QLatin1Char('-'), 0, 0)];
    }
    for (const char *esperado : {"leitor-nfe/nota", "leitor-nfe/recusa", "leitor-nfe/vazia", "respostas-sefaz/resposta",
                                 "respostas-sefaz/nada", "leitura-direta/direta", "leitura-direta/parser"})
        EXPECT_GT(prefixos[QLatin1String(esperado)], 0) << esperado;
}

} // namespace
