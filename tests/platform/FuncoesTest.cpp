/*
 * Checks the shared helpers: ArredondaValor on doubles and Currency, text cleanup and document
 * masks, phone cleanup, state codes, the IBPT rate lookup and the city-code lookup. Fixture tests
 * open a run log in a temporary folder and install a scripted responder. They then assert on the
 * exact lines written to the log and on what the responder recorded.
 */
#include "platform/Funcoes.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

struct CasoArredonda {
    const char *nome;
    int casas;
    double valor;
    double esperado;
};

class Arredondamento : public ::testing::TestWithParam<CasoArredonda>
{
};

TEST_P(Arredondamento, OnlyAboveHalfRoundsUp)
{
    const CasoArredonda c = GetParam();
    EXPECT_DOUBLE_EQ(ArredondaValor(c.casas, c.valor), c.esperado);
}

// An exact half goes toward zero, so 0.125 gives 0.12 and -0.125 gives -0.12. Any excess rounds
// away from zero, as 0.1251 and -0.126 show. 0.135 and 1.005, held slightly off the half in
// binary, are still treated as halves. The "padrao_configurado" row passes zero places, so it
// relies on the configured default being 2.
INSTANTIATE_TEST_SUITE_P(
    Tabela, Arredondamento,
    ::testing::Values(
        CasoArredonda{"meio_exato_desce", 2, 0.125, 0.12}, CasoArredonda{"acima_do_meio_sobe", 2, 0.1251, 0.13},
        CasoArredonda{"negativo", 2, -0.126, -0.13}, CasoArredonda{"negativo_meio", 2, -0.125, -0.12},
        CasoArredonda{"meio_com_ruido_binario", 2, 0.135, 0.13}, CasoArredonda{"um_e_meio_centavo", 2, 1.005, 1.0},
        CasoArredonda{"soma_de_reais", 2, 0.1 + 0.2, 0.3}, CasoArredonda{"vai_um", 2, 2.999, 3.0},
        CasoArredonda{"vai_um_no_meio", 2, 0.9951, 1.0}, CasoArredonda{"tres_casas", 3, 0.00051, 0.001},
        CasoArredonda{"tres_casas_meio", 3, 0.0005, 0.0}, CasoArredonda{"quatro_casas", 4, 1.23456, 1.2346},
        CasoArredonda{"inteiro_intacto", 2, 12.0, 12.0}, CasoArredonda{"padrao_configurado", 0, 0.125, 0.12},
        CasoArredonda{"valor_grande", 2, 123456.785, 123456.78}),
    [](const auto &caso) { return std::string(caso.param.nome); });

// DefineCasasDecimais sets process-wide state that is used whenever the places argument is zero.
// The test restores 2 so later tests still see two places.
TEST(ArredondamentoConfig, ZeroDecimalsUsesTheConfiguredPlaces)
{
    DefineCasasDecimais(3);
    EXPECT_DOUBLE_EQ(ArredondaValor(0, 0.1236), 0.124);
    EXPECT_DOUBLE_EQ(ArredondaValor(0, 0.1235), 0.123);
    DefineCasasDecimais(2);
    // Raw 1250 is 0.125, an exact half, so it drops to 1200. Raw 99951 is 9.9951, which carries to
    // 10.00 under the configured two places.
    EXPECT_EQ(ArredondaValor(2, Currency::fromRaw(1250)), Currency::fromRaw(1200));
    EXPECT_EQ(ArredondaValor(2, Currency::fromRaw(1251)), Currency::fromRaw(1300));
    EXPECT_EQ(ArredondaValor(2, Currency::fromRaw(-1260)), Currency::fromRaw(-1300));
    EXPECT_EQ(ArredondaValor(0, Currency::fromRaw(99951)), Currency::fromRaw(100000));
}

TEST(Textos, CleanUpsAndMasks)
{
    // Accents and cedillas are stripped but ñ is kept. SomenteNumeros does not count "²" as a
    // digit.
    EXPECT_EQ(RemoveAcentos(QStringLiteral("Ação São João Ünica çÇ ñ")), QStringLiteral("Acao Sao Joao Unica cC ñ"));
    EXPECT_EQ(SomenteNumeros(QStringLiteral("11.222.333/0001-81 ²")), QStringLiteral("11222333000181"));
    EXPECT_EQ(RemovePontuacao(QStringLiteral("6.102")), QStringLiteral("6102"));
    EXPECT_EQ(RemovePontuacao(QStringLiteral(" -/ ")), QStringLiteral(" "));
    EXPECT_EQ(FormataCNPJ(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(FormataCNPJ(QStringLiteral("1122233300018")), QStringLiteral("11.222.333/0001-8"));
    EXPECT_EQ(FormataCNPJ(QString()), QString());
    EXPECT_EQ(FormataCPF(QStringLiteral("12345678909")), QStringLiteral("123.456.789-09"));
    // CompletaZeros drops the sign and never truncates. Direita clamps its count to the length of
    // the text.
    EXPECT_EQ(CompletaZeros(-42, 5), QStringLiteral("00042"));
    EXPECT_EQ(CompletaZeros(123456, 3), QStringLiteral("123456"));
    EXPECT_EQ(Direita(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
    EXPECT_EQ(Direita(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(Direita(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(QuotedStr(QStringLiteral("D'Ávila")), QStringLiteral("'D''Ávila'"));
}

struct CasoTelefone {
    const char *nome;
    const char *entrada;
    const char *saida;
};

class Telefone : public ::testing::TestWithParam<CasoTelefone>
{
};
TEST_P(Telefone, Cleaning)
{
    EXPECT_EQ(LimpaTelefone(QString::fromUtf8(GetParam().entrada)), QString::fromUtf8(GetParam().saida));
}
// Cleanup drops the leading 0 of an area code or of 0800 and discards extension text. Of two
// numbers, it keeps only the first.
INSTANTIATE_TEST_SUITE_P(
    Tabela, Telefone,
    ::testing::Values(CasoTelefone{"ddd_com_zero_e_ramal", "(011) 3333-4444 ramal 21", "1133334444"},
                      CasoTelefone{"celular", "(11) 98765-4321", "11987654321"},
                      CasoTelefone{"dois_numeros", "11 3333-4444 / 11 5555-6666", "1133334444"},
                      CasoTelefone{"zero_oitocentos", "0800 123 4567", "8001234567"},
                      CasoTelefone{"curto", " 3333-4444 ", "33334444"}, CasoTelefone{"vazio", "", ""}),
    [](const auto &caso) { return std::string(caso.param.nome); });

class FuncoesComLog : public ::testing::Test
{
protected:
    // Both are undone in TearDown, so no later test writes into the removed folder or answers
    // through a dead responder.
    void SetUp() override
    {
        runlog::Abre(m_pasta.path() + QStringLiteral("/Ravendo.log"));
        DefineRespondedor(&m_respondedor);
    }
    void TearDown() override
    {
        runlog::Fecha();
        DefineRespondedor(nullptr);
    }
    QString log() const
    {
        return QString::fromUtf8(testsupport::readFile(m_pasta.path() + QStringLiteral("/Ravendo.log")));
    }
    QTemporaryDir m_pasta;
    RespondedorRoteirizado m_respondedor;
};

TEST_F(FuncoesComLog, StateCodesAndNames)
{
    // Lower-case input is accepted. An unknown state gives 0 or an empty name and logs an ERRO
    // line instead of throwing.
    EXPECT_EQ(UFParaCodigo(QStringLiteral("sp")), 35);
    EXPECT_EQ(UFParaCodigo(QStringLiteral("DF")), 53);
    EXPECT_EQ(UFParaCodigo(QStringLiteral("XX")), 0);
    EXPECT_EQ(UFPorExtenso(QStringLiteral("go")), QStringLiteral("Goiás"));
    EXPECT_EQ(UFPorExtenso(QStringLiteral("RN")), QStringLiteral("Rio Grande do Norte"));
    EXPECT_EQ(UFPorExtenso(QStringLiteral("EX")), QString());
    EXPECT_EQ(CodigoParaUF(43), QStringLiteral("RS"));
    const QString texto = log();
    EXPECT_TRUE(texto.contains(QStringLiteral(" - Converteu UF \"sp\" no código 35\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral(" - ERRO: Não conseguiu converter a \"XX\" em código.\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral(" - Converteu UF \"go\" no nome por extenso: Goiás\n")));
    EXPECT_TRUE(
        texto.contains(QStringLiteral(" - ERRO: Não conseguiu converter a UF \"EX\" no seu nome por extenso.\n")));
}

TEST_F(FuncoesComLog, IbptStopsAtTheFirstPositiveRate)
{
    // The first row is a header. NCM 01012100 has three rows: the first is skipped because its
    // rates are zero, and the second's 4.20 is returned, so the 9.99 row is never read. Dots in
    // the NCM argument are removed before matching.
    const QStringList tabela{
        QStringLiteral("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal"),
        QStringLiteral("01012100;;0;Cavalos reprodutores;0.00;0.00;0.00;0.00"),
        QStringLiteral("01012100;01;0;Cavalos de corrida;4.20;6.50;18.00;0.00"),
        QStringLiteral("01012100;02;0;Outros;9.99;6.50;18.00;0.00"),
        QStringLiteral("22030000;;0;Cervejas;13.45;15.00;25.00;0.00")};
    QString erro;
    EXPECT_DOUBLE_EQ(AliquotaIBPT(tabela, QStringLiteral("0101.21.00"), &erro), 4.2);
    EXPECT_DOUBLE_EQ(AliquotaIBPT(tabela, QStringLiteral("22030000"), &erro), 13.45);
    // Successful lookups leave erro untouched. A miss returns 0, puts the digits-only NCM in erro,
    // and sends nothing to the responder.
    EXPECT_TRUE(erro.isEmpty());
    EXPECT_DOUBLE_EQ(AliquotaIBPT(tabela, QStringLiteral("9999.99.99"), &erro), 0);
    EXPECT_TRUE(m_respondedor.registros().isEmpty()) << "the screens show the error";
    EXPECT_EQ(
        erro,
        QStringLiteral(
            "O sistema não conseguiu encontrar o total aproximado de tributos na tabela do IBPT (NCM 99999999)."));
}

TEST_F(FuncoesComLog, IbptFileIsReadAsWindows1252)
{
    const QString arquivo = m_pasta.path() + QStringLiteral("/TabelaIBPT.csv");
    // The byte after "malte " is not valid UTF-8, so finding "à base" proves the file was decoded
    // as Windows-1252. The CRLF must not create a second line.
    ASSERT_TRUE(testsupport::writeFile(arquivo, "22030000;;0;Cervejas de malte \xE0 base;13.45;15.00\r\n"));
    const QStringList linhas = CarregaTabelaIBPT(arquivo);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas.first().contains(QStringLiteral("à base")));
    EXPECT_TRUE(CarregaTabelaIBPT(arquivo + QStringLiteral(".falta")).isEmpty());
}

TEST_F(FuncoesComLog, CityCodeLookupLogsAndChecksTheRowCount)
{
    QString municipio, unidade;
    QStringList linhas{QStringLiteral(" 3550308 ")};
    // The callback captures linhas by reference, so reassigning it below changes what the next
    // lookup gets.
    ConsultaCodigoCidade consulta = [&](const QString &m, const QString &u, QString *) {
        municipio = m;
        unidade = u;
        return std::optional<QStringList>(linhas);
    };
    QString ultimoErro;
    // The city reaches the query trimmed, upper-cased and without accents. The state reaches it as
    // its full name without accents. The returned row is trimmed before it is read as a number.
    EXPECT_EQ(ConverteCidadeEmCodigo(QStringLiteral(" São Paulo "), QStringLiteral("SP"), consulta, &ultimoErro),
              3550308);
    EXPECT_EQ(municipio, QStringLiteral("SAO PAULO"));
    EXPECT_EQ(unidade, QStringLiteral("Sao Paulo"));
    EXPECT_TRUE(ultimoErro.isEmpty());
    EXPECT_TRUE(
        log().contains(QStringLiteral(" - Convertendo cidade \"São Paulo\" do estado SP (São Paulo) em código.\n")));
    EXPECT_TRUE(log().contains(QStringLiteral(" - Consulta: select CODIGO from TabIBGE where (UPPER(MUNICIPIO)='SAO "
                                              "PAULO') and (UNIDADE_FE='Sao Paulo')\n")));
    EXPECT_TRUE(log().contains(QStringLiteral(" - Código de cidade retornado: 3550308\n")));

    // Two rows are ambiguous: the result is 0 and the error names the count.
    linhas = {QStringLiteral("1"), QStringLiteral("2")};
    EXPECT_EQ(ConverteCidadeEmCodigo(QStringLiteral("Bom Jesus"), QStringLiteral("PI"), consulta, &ultimoErro), 0);
    EXPECT_EQ(ultimoErro, QStringLiteral("Foram encontradas 2 cidades com o nome \"Bom Jesus\"."));
    EXPECT_TRUE(log().contains(QStringLiteral(" - Não foi encontrada a cidade \"Bom Jesus\" na tabela do IBGE.\n")));

    linhas = {QStringLiteral("abc")};
    EXPECT_EQ(ConverteCidadeEmCodigo(QStringLiteral("X"), QStringLiteral("SP"), consulta), 0);

    // A failed query gives 0, and the callback's error text is logged under the routine's name.
    ConsultaCodigoCidade falha = [](const QString &, const QString &, QString *erro) {
        *erro = QStringLiteral("no such table: TabIBGE");
        return std::optional<QStringList>();
    };
    EXPECT_EQ(ConverteCidadeEmCodigo(QStringLiteral("X"), QStringLiteral("SP"), falha), 0);
    EXPECT_TRUE(log().contains(
        QStringLiteral(" - Ocorreu um erro na rotina ConverteCidadeEmCodigo, mensagem: no such table: TabIBGE\n")));
}

} // namespace
