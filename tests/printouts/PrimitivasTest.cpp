// Drawing primitives: CODE-128 from zint, line breaking and the memo cut, the 96-dpi scaler.
#include "printouts/PinturaRelatorio.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace danfe;

namespace
{

// The expected 277 modules add up as 11 for the start symbol, 22 × 11 = 242 for the 44 digits
// taken two at a time, 11 for the check symbol and 13 for the stop: 11 + 242 + 11 + 13 = 277.
TEST(Codigo128, ChaveDe44DigitosUsaSubconjuntoC)
{
    // Set C packs two digits per symbol: start + 22 symbols + check (11 modules each) + stop (13).
    const SimboloCodigo128 s = GerarCodigo128(QStringLiteral("35240311222333000181550010000001231102030405"));
    EXPECT_EQ(s.modulos, 277);
    double escuro = 0;
    for (const auto &b : s.barras) {
        EXPECT_GE(b.first, 0);
        // The 1e-6 margin lets a bar whose end is computed in floating point touch the symbol's
        // right edge.
        EXPECT_LE(b.first + b.second, s.modulos + 1e-6);
        escuro += b.second;
    }
    // 177 is 277 minus 100, so both the dark and the light parts of the symbol must exceed 100
    // modules.
    EXPECT_GT(escuro, 100);
    EXPECT_LT(escuro, 177);
}

TEST(Codigo128, TextoVazioNaoGeraSimbolo)
{
    // An empty text is expected to give a symbol with zero modules.
    EXPECT_EQ(GerarCodigo128(QString()).modulos, 0);
}

TEST(Escala, PixelsDoProjetoParaODispositivo)
{
    // At 600 dpi the factor is 600 / 96 = 6.25, so 10, 20, 30 and 40 are expected to become 62.5,
    // 125, 187.5 and 250. 25.4 mm is one inch, which is 96 pixels.
    const Escala96 e(600);
    EXPECT_DOUBLE_EQ(e.d(96), 600);
    EXPECT_DOUBLE_EQ(e.paraPx(600), 96);
    EXPECT_NEAR(Escala96::mmParaPx(25.4), 96, 1e-9);
    EXPECT_EQ(e.r(QRectF(10, 20, 30, 40)), QRectF(62.5, 125, 187.5, 250));
}

class Memo : public ::testing::Test
{
protected:
    QImage imagem{10, 10, QImage::Format_RGB32};
    QPainter painter{&imagem};
    Pintor pt{painter, 96};
    QFont fonte = Fonte(FamiliaFonte::TimesNewRoman, 8);
};

TEST_F(Memo, QuebraEmEspacosEQuebrasDeLinha)
{
    // Joining the lines with single blanks must give back the words with the "\r\n" dropped, so
    // nothing is lost at a break. The 60.01 limit leaves room for rounding in the width.
    const QStringList linhas =
        pt.QuebrarLinhas(QStringLiteral("um dois tres quatro cinco seis sete oito\r\nnove"), fonte, 60);
    ASSERT_GE(linhas.size(), 3);
    EXPECT_EQ(linhas.last(), QStringLiteral("nove"));
    for (const QString &l : linhas)
        EXPECT_LE(pt.LarguraTexto(l, fonte), 60.01) << l.toStdString();
    EXPECT_EQ(linhas.join(QLatin1Char(' ')), QStringLiteral("um dois tres quatro cinco seis sete oito nove"));
}

TEST_F(Memo, PalavraMaiorQueALinhaEPartida)
{
    // A run of 60 X's with no blank must be split across lines, and joining the pieces with
    // nothing between them gives back all 60.
    const QStringList linhas = pt.QuebrarLinhas(QString(60, QLatin1Char('X')), fonte, 50);
    ASSERT_GT(linhas.size(), 1);
    EXPECT_EQ(linhas.join(QString()), QString(60, QLatin1Char('X')));
}

TEST_F(Memo, TextoQueCabeFicaInteiro)
{
    const CorteMemo c = pt.CortarMemo(QStringLiteral("curto"), fonte, 200, 30);
    EXPECT_EQ(c.cabe, QStringLiteral("curto"));
    EXPECT_TRUE(c.resto.isEmpty());
}

TEST_F(Memo, CorteNoUltimoEspacoOuQuebraAteCaber)
{
    QString texto;
    for (int i = 1; i <= 60; ++i)
        texto += QStringLiteral("palavra%1%2").arg(i).arg(i % 7 == 0 ? QStringLiteral("\n") : QStringLiteral(" "));
    // Every seventh word is followed by a newline. The trim drops the blank after "palavra60",
    // since 60 % 7 is 4.
    texto = texto.trimmed();
    // The height allows exactly three lines.
    const double altura = 3 * pt.AlturaLinha(fonte);
    const CorteMemo c = pt.CortarMemo(texto, fonte, 150, altura);
    EXPECT_LE(pt.QuebrarLinhas(c.cabe, fonte, 150).size(), 3);
    ASSERT_FALSE(c.resto.isEmpty());
    // The cut falls on a blank or a line break, which neither part keeps.
    const QChar separador = texto.at(c.cabe.size());
    EXPECT_TRUE(separador == QLatin1Char(' ') || separador == QLatin1Char('\n'));
    EXPECT_EQ(c.cabe + separador + c.resto, texto);
    EXPECT_FALSE(c.resto.startsWith(QLatin1Char(' ')));
    // Three lines are used: the cut does not leave room for the next word.
    const QString proxima = c.resto.section(QRegularExpression(QStringLiteral("[ \\n]")), 0, 0);
    EXPECT_GT(pt.QuebrarLinhas(c.cabe + separador + proxima, fonte, 150).size(), 3)
        << "cut too early before " << proxima.toStdString();
}

} // namespace
