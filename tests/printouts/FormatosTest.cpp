// Value formats of the printouts: fixed Brazilian separators and the document masks.
#include "printouts/FormatosDANFE.h"

#include "engine/xml/DataHoraDFe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// One table row: the name that becomes the test's suffix, the call that produces the text, and the
// exact expected string. The call is kept in a std::function, so it runs inside its own test when
// that test executes, not while the suite is instantiated.
struct CasoFormato {
    std::string nome;
    std::function<QString()> formatar;
    const char *esperado;
};

// gtest finds this overload by argument-dependent lookup and prints only the case name in failure
// messages. Without it, gtest would print the struct's raw bytes, because std::function has no
// printer.
void PrintTo(const CasoFormato &c, std::ostream *os)
{
    *os << c.nome;
}

class Formatos : public ::testing::TestWithParam<CasoFormato>
{
};

TEST_P(Formatos, TextoFormatado)
{
    // Both sides are std::string, so the comparison is by content and a failure shows both texts
    // in full.
    EXPECT_EQ(GetParam().formatar().toStdString(), GetParam().esperado);
}

// The success flag of tryParse is dropped, so every literal passed here must be valid decimal
// text.
Currency m(const char *t)
{
    Currency c;
    Currency::tryParse(QString::fromUtf8(t), &c);
    return c;
}

using namespace danfe;

// The rows show the rules through examples. "1234567.8950" rounds to two places with a dot for
// thousands and a comma for decimals, giving "1.234.567,90". The 9-digit "345678909" is
// left-padded to the 11 digits of a CPF. A 12-digit phone gains "+55" before the area code. The
// key drops its "NFe" prefix and leaves 44 digits in 11 groups of four. A zero CEP or date prints
// as empty text.
INSTANTIATE_TEST_SUITE_P(
    Danfe, Formatos,
    ::testing::Values(
        CasoFormato{"valor_milhar", [] { return FormatarValor(m("1234.56")); }, "1.234,56"},
        CasoFormato{"valor_milhoes", [] { return FormatarValor(m("1234567.8950")); }, "1.234.567,90"},
        CasoFormato{"valor_zero", [] { return FormatarValor(Currency()); }, "0,00"},
        CasoFormato{"valor_negativo", [] { return FormatarValor(m("-12.5")); }, "-12,50"},
        CasoFormato{"quantidade_4_casas", [] { return FormatarMascara(MascaraCasas(4), 10.5); }, "10,5000"},
        CasoFormato{"quantidade_sem_casas", [] { return FormatarMascara(MascaraCasas(0), 1234); }, "1.234"},
        CasoFormato{"peso_3_casas", [] { return FormatarPeso(m("1.5")); }, "1,500"},
        CasoFormato{"cnpj", [] { return FormatarCNPJouCPF(QStringLiteral("11222333000181")); }, "11.222.333/0001-81"},
        CasoFormato{"cpf", [] { return FormatarCNPJouCPF(QStringLiteral("12345678909")); }, "123.456.789-09"},
        CasoFormato{"cpf_curto_com_zeros", [] { return FormatarCNPJouCPF(QStringLiteral("345678909")); },
                    "003.456.789-09"},
        CasoFormato{"documento_vazio", [] { return FormatarCNPJouCPF(QString()); }, ""},
        CasoFormato{"cep_numero_com_zero_a_esquerda", [] { return FormatarCEP(1310100); }, "01310-100"},
        CasoFormato{"cep_cinco_digitos_completa_a_direita", [] { return FormatarCEP(QStringLiteral("13010")); },
                    "13010-000"},
        CasoFormato{"cep_com_mascara", [] { return FormatarCEP(QStringLiteral("13010-000")); }, "13010-000"},
        CasoFormato{"cep_zero_vazio", [] { return FormatarCEP(0); }, ""},
        CasoFormato{"fone_8", [] { return FormatarFone(QStringLiteral("33334444")); }, "3333-4444"},
        CasoFormato{"fone_9", [] { return FormatarFone(QStringLiteral("933334444")); }, "93333-4444"},
        CasoFormato{"fone_10", [] { return FormatarFone(QStringLiteral("1133334444")); }, "(11)3333-4444"},
        CasoFormato{"fone_11", [] { return FormatarFone(QStringLiteral("11933334444")); }, "(11)93333-4444"},
        CasoFormato{"fone_com_zero_e_mascara", [] { return FormatarFone(QStringLiteral("(011) 3333-4444")); },
                    "(11)3333-4444"},
        CasoFormato{"fone_12_com_pais", [] { return FormatarFone(QStringLiteral("551133334444")); },
                    "+55(11)3333-4444"},
        CasoFormato{
            "chave_grupos_de_quatro",
            [] { return FormatarChaveAcesso(QStringLiteral("NFe35240311222333000181550010000001231102030405")); },
            "3524 0311 2223 3300 0181 5500 1000 0001 2311 0203 0405"},
        CasoFormato{"numero_nota", [] { return FormatarNumeroNota(123); }, "000.000.123"},
        CasoFormato{"numero_nota_grande", [] { return FormatarNumeroNota(123456789); }, "123.456.789"},
        CasoFormato{"data", [] { return FormatarData(dfe::DeDataHora(2024, 3, 9, 14, 3, 22)); }, "09/03/2024"},
        CasoFormato{"data_hora", [] { return FormatarDataHora(dfe::DeDataHora(2024, 3, 9, 14, 3, 22)); },
                    "09/03/2024 14:03:22"},
        CasoFormato{"data_nao_informada", [] { return FormatarData(0); }, ""}),
    [](const ::testing::TestParamInfo<CasoFormato> &i) { return i.param.nome; });

} // namespace
