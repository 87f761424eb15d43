// Text helpers of the document set: whether a text is signed.
#include "engine/core/TextoXml.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

struct CasoAssinado {
    const char *nome;
    const char *texto;
    bool assinado;
};
void PrintTo(const CasoAssinado &c, std::ostream *os)
{
    *os << c.nome;
}

class XmlAssinado : public ::testing::TestWithParam<CasoAssinado>
{
};

TEST_P(XmlAssinado, ProcuraSignatureSemDistinguirCaixa)
{
    EXPECT_EQ(XmlEstaAssinado(QString::fromUtf8(GetParam().texto)), GetParam().assinado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, XmlAssinado,
    ::testing::Values(CasoAssinado{"ElementoDaAssinatura", "<NFe><infNFe/><Signature xmlns=\"x\"/></NFe>", true},
                      CasoAssinado{"Minusculas", "<a><signature/></a>", true},
                      CasoAssinado{"Maiusculas", "<a><SIGNATURE/></a>", true},
                      CasoAssinado{"DepoisDeOutroMenorQue", "<<Signature", true},
                      CasoAssinado{"NoFimDoTexto", "<a/><signaturE", true},
                      CasoAssinado{"ComPrefixoNaoConta", "<a><ds:Signature/></a>", false},
                      CasoAssinado{"EscapadoNaoConta", "<a>&lt;Signature</a>", false},
                      CasoAssinado{"NomeIncompleto", "<a/><Signatur", false},
                      CasoAssinado{"OutroElementoComS", "<serie>1</serie><signo/>", false},
                      CasoAssinado{"MenorQueNoFim", "<a/><", false}, CasoAssinado{"Vazio", "", false}),
    [](const ::testing::TestParamInfo<CasoAssinado> &i) { return std::string(i.param.nome); });

// The search walks the text in blocks: the element is found wherever it starts, across block edges
// and at the very end, and a "<s" alone at an edge is not taken for it.
TEST(XmlAssinadoPosicoes, AchaEmQualquerPosicao)
{
    for (int antes = 0; antes < 140; ++antes) {
        SCOPED_TRACE(antes);
        const QString prefixo(antes, QLatin1Char('x'));
        EXPECT_TRUE(XmlEstaAssinado(prefixo + QStringLiteral("<Signature/>")));
        EXPECT_TRUE(XmlEstaAssinado(prefixo + QStringLiteral("<sIgNaTuRe")));
        EXPECT_FALSE(XmlEstaAssinado(prefixo + QStringLiteral("<s")));
        EXPECT_FALSE(XmlEstaAssinado(prefixo + QStringLiteral("<signatur")));
    }
}

// A mark is found where QString::indexOf finds it: at every position across the eight-unit steps and at
// the very end, from any starting point, after a false start ("<</NFe>", "</NF</NFe>"), and not when
// only part of it is there.
TEST(PosicaoMarca, ComoIndexOf)
{
    const QLatin1String marca("</NFe>");
    const QString fins[] = {QStringLiteral("</NFe>"),       QStringLiteral("<</NFe>"), QStringLiteral("</NF</NFe>x"),
                            QStringLiteral("</NFe></NFe>"), QStringLiteral("</NF"),    QStringLiteral("</nfe>"),
                            QStringLiteral("ação</NFe>日")};
    for (int antes = 0; antes < 40; ++antes) {
        for (const QString &fim : fins) {
            const QString texto = QString(antes, QLatin1Char('x')) + fim;
            for (const qsizetype de : {qsizetype(0), qsizetype(antes), qsizetype(antes + 1), texto.size()}) {
                SCOPED_TRACE(texto.toStdString() + " de " + std::to_string(de));
                EXPECT_EQ(PosicaoMarca(texto, marca, de), texto.indexOf(marca, de));
            }
        }
    }
    EXPECT_EQ(PosicaoMarca(QString(), marca), -1);
    EXPECT_EQ(PosicaoMarca(QStringLiteral("a</"), QLatin1String("<"), 0), 1);
}

} // namespace
