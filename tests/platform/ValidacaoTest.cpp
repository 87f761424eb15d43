/*
 * Table-driven checks of the document validators: each state's inscrição estadual sample must pass
 * in both modes and fail once a chosen digit is bumped, plus tables for CNPJ, CPF, GTIN,
 * postal-code ranges per state, CFOP refusals with their messages, e-mail shape and short dates.
 * Each parameterised suite feeds one case struct per row to a single TEST_P body. Each
 * instantiation names its tests from the row's nome, so a failing row is reported by that name.
 * The CFOP test installs a scripted responder to show that refusals come back as text, not as
 * message boxes.
 */
#include "platform/Validacao.h"
#include "platform/Mensagens.h"

#include <gtest/gtest.h>

namespace
{

// One state's sample. nome becomes the generated test's name, so it must be a valid gtest
// identifier and unique in the suite. uf is passed as the state code and ie as typed, punctuation
// included.
struct CasoIE {
    const char *nome;
    const char *uf;
    const char *ie;
    int posicaoAlterada; // digit position (from the end, 1 = last) changed to make it invalid
};

class InscricaoEstadual : public ::testing::TestWithParam<CasoIE>
{
};

// Walks from the end, skips anything that is not a digit, counts digits and bumps the
// posicaoDoFim-th one; punctuation stays where it was. For example, "123456-63" with 2 becomes
// "123456-73". With fewer digits than posicaoDoFim the string comes back unchanged, and that
// case's EXPECT_FALSE would then fail.
QString alteraDigito(const QString &ie, int posicaoDoFim)
{
    QString s = ie;
    int vistos = 0;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (!s.at(i).isDigit())
            continue;
        if (++vistos == posicaoDoFim) {
            // (digit + 1) % 10 keeps the character a digit, so a 9 wraps to 0. Length and digit
            // count stay the same and only the agreement with the check digits changes.
            s[i] = QChar(u'0' + (s.at(i).unicode() - u'0' + 1) % 10);
            break;
        }
    }
    return s;
}

// The sample must be accepted with the second argument true and with false. The altered copy is
// tried only with true.
TEST_P(InscricaoEstadual, PublishedExampleIsValidAndAChangedCheckDigitIsNot)
{
    const CasoIE c = GetParam();
    const QString ie = QString::fromUtf8(c.ie);
    const QString uf = QString::fromUtf8(c.uf);
    EXPECT_TRUE(ValidaIE(ie, true, uf));
    EXPECT_TRUE(ValidaIE(ie, false, uf));
    // The altered text is streamed so a failure shows exactly which string was wrongly accepted.
    EXPECT_FALSE(ValidaIE(alteraDigito(ie, c.posicaoAlterada), true, uf))
        << alteraDigito(ie, c.posicaoAlterada).toStdString();
}

// Rows with position 2 bump the digit before the last, so validators with two check digits are
// caught if they only recompute the final one. The SP rows use 4 because the digit named by
// SP_primeiro_digito has three digits after it. BA, MT, PE, RN, RO and TO each have more than one
// layout or length for the same state.
INSTANTIATE_TEST_SUITE_P(
    PorUF, InscricaoEstadual,
    ::testing::Values(
        CasoIE{"AC", "AC", "01.004.823/001-12", 1}, CasoIE{"AC_primeiro_digito", "AC", "0100482300112", 2},
        CasoIE{"AL", "AL", "240000048", 1}, CasoIE{"AP", "AP", "030123459", 1}, CasoIE{"AM", "AM", "99.999.999-0", 1},
        CasoIE{"BA_8_modulo10", "BA", "123456-63", 1}, CasoIE{"BA_8_modulo10_d1", "BA", "123456-63", 2},
        CasoIE{"BA_8_modulo11", "BA", "612345-57", 1}, CasoIE{"BA_9", "BA", "1000003-06", 1},
        CasoIE{"CE", "CE", "06000001-5", 1}, CasoIE{"DF", "DF", "07300001001-09", 1},
        CasoIE{"ES", "ES", "99999999-0", 1}, CasoIE{"GO", "GO", "10.987.654-7", 1}, CasoIE{"MA", "MA", "12000038-5", 1},
        CasoIE{"MT", "MT", "0013000001-9", 1}, CasoIE{"MT_sem_zeros", "MT", "130000019", 1},
        CasoIE{"MS", "MS", "28.312.345-1", 1}, CasoIE{"MG", "MG", "062.307.904/0081", 1},
        CasoIE{"MG_primeiro_digito", "MG", "062.307.904/0081", 2}, CasoIE{"PA", "PA", "15-999999-5", 1},
        CasoIE{"PB", "PB", "06000001-5", 1}, CasoIE{"PR", "PR", "123.45678-50", 1},
        CasoIE{"PR_primeiro_digito", "PR", "123.45678-50", 2}, CasoIE{"PE", "PE", "0321418-40", 1},
        CasoIE{"PE_primeiro_digito", "PE", "0321418-40", 2}, CasoIE{"PE_antiga", "PE", "18.1.001.0000004-9", 1},
        CasoIE{"PI", "PI", "01234567-9", 1}, CasoIE{"RJ", "RJ", "99.999.99-3", 1},
        CasoIE{"RN_9", "RN", "20.040.040-1", 1}, CasoIE{"RN_10", "RN", "20.0.040.040-0", 1},
        CasoIE{"RS", "RS", "224/3658792", 1}, CasoIE{"RO", "RO", "0000000062521-3", 1},
        CasoIE{"RO_antiga", "RO", "101.62521-3", 1}, CasoIE{"RR", "RR", "24006628-1", 1},
        CasoIE{"SC", "SC", "251.040.852", 1}, CasoIE{"SP", "SP", "110.042.490.114", 1},
        CasoIE{"SP_primeiro_digito", "SP", "110.042.490.114", 4},
        CasoIE{"SP_produtor_rural", "SP", "P-01100424.3/002", 4}, CasoIE{"SE", "SE", "27123456-3", 1},
        CasoIE{"TO", "TO", "29022783-6", 1}, CasoIE{"TO_antiga", "TO", "29.01.022783-6", 1}),
    [](const auto &caso) { return std::string(caso.param.nome); });

// Rules that do not depend on a state's digit algorithm: the exemption word, the digit-count
// limits and the refusal of unknown states.
TEST(InscricaoEstadualRegras, IsentoLengthAndUnknownState)
{
    // With the second argument true, ISENTO is refused for SP but accepted for RJ, so that flag
    // makes the exemption depend on the state. With false, any letter case passes, even for the
    // unknown state XX.
    EXPECT_FALSE(ValidaIE(QStringLiteral("ISENTO"), true, QStringLiteral("SP")));
    EXPECT_TRUE(ValidaIE(QStringLiteral("ISENTO"), true, QStringLiteral("RJ")));
    EXPECT_TRUE(ValidaIE(QStringLiteral("isento"), false, QStringLiteral("SP")));
    EXPECT_TRUE(ValidaIE(QStringLiteral("Isento"), false, QStringLiteral("XX")));
    // The streamed notes give the bounds these rows probe: 5 digits is too few and 15 too many.
    EXPECT_FALSE(ValidaIE(QStringLiteral("12345"), false, QStringLiteral("SP"))) << "fewer than 6 digits";
    EXPECT_FALSE(ValidaIE(QStringLiteral("123456789012345"), false, QStringLiteral("SP"))) << "more than 14 digits";
    // The same digits are refused for an unknown state, and for SP they must satisfy SP's own rule
    // even when another state would accept them.
    EXPECT_FALSE(ValidaIE(QStringLiteral("99999993"), false, QStringLiteral("XX")));
    EXPECT_FALSE(ValidaIE(QStringLiteral("99999993"), false, QStringLiteral("SP"))) << "another state's rule";
    EXPECT_FALSE(ValidaIE(QString(), false, QStringLiteral("SP")));
}

// Shared row type of the CNPJ, CPF and GTIN tables. texto goes in as typed and valido is the exact
// expected return.
struct CasoDocumento {
    const char *nome;
    const char *texto;
    bool valido;
};

class CNPJ : public ::testing::TestWithParam<CasoDocumento>
{
};
TEST_P(CNPJ, CheckDigits)
{
    EXPECT_EQ(ValidaCNPJ(QString::fromUtf8(GetParam().texto)), GetParam().valido);
}
// Dots, slash and hyphen are accepted, but exactly 14 digits are required. Changing either check
// digit (…-82 or …-91) is caught, and the all-zeros string is refused.
INSTANTIATE_TEST_SUITE_P(Tabela, CNPJ,
                         ::testing::Values(CasoDocumento{"formatado", "11.222.333/0001-81", true},
                                           CasoDocumento{"so_digitos", "11222333000181", true},
                                           CasoDocumento{"segundo_digito_errado", "11.222.333/0001-82", false},
                                           CasoDocumento{"primeiro_digito_errado", "11.222.333/0001-91", false},
                                           CasoDocumento{"zeros", "00000000000000", false},
                                           CasoDocumento{"treze_digitos", "1122233300018", false},
                                           CasoDocumento{"quinze_digitos", "112223330001810", false},
                                           CasoDocumento{"vazio", "", false}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

class CPF : public ::testing::TestWithParam<CasoDocumento>
{
};
TEST_P(CPF, CheckDigits)
{
    EXPECT_EQ(ValidaCPF(QString::fromUtf8(GetParam().texto)), GetParam().valido);
}
// Dots and the hyphen are accepted, but a leading space or an X in place of a digit makes the CPF
// invalid. So not every non-digit is stripped before the check.
INSTANTIATE_TEST_SUITE_P(Tabela, CPF,
                         ::testing::Values(CasoDocumento{"formatado", "123.456.789-09", true},
                                           CasoDocumento{"so_digitos", "12345678909", true},
                                           CasoDocumento{"segundo_digito_errado", "123.456.789-08", false},
                                           CasoDocumento{"primeiro_digito_errado", "123.456.789-19", false},
                                           CasoDocumento{"zeros_formatado", "000.000.000-00", false},
                                           CasoDocumento{"branco_no_inicio", " 12345678909", false},
                                           CasoDocumento{"dez_digitos", "1234567890", false},
                                           CasoDocumento{"letra", "123.456.789-0X", false},
                                           CasoDocumento{"vazio", "", false}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

class GTIN : public ::testing::TestWithParam<CasoDocumento>
{
};
TEST_P(GTIN, CheckDigitAndPrefix)
{
    EXPECT_EQ(ValidaGTIN(QString::fromUtf8(GetParam().texto)), GetParam().valido);
}
// prefixo_020_reservado has a correct check digit: for 020123456789 the odd positions sum to 20
// and the even ones to 27, so 20 + 3 × 27 = 101 and (10 − 1) % 10 = 9. Its refusal therefore comes
// from the prefix alone. Codes with 12 characters or with a letter are refused.
INSTANTIATE_TEST_SUITE_P(Tabela, GTIN,
                         ::testing::Values(CasoDocumento{"alemanha", "4006381333931", true},
                                           CasoDocumento{"brasil", "7891234567895", true},
                                           CasoDocumento{"digito_errado", "4006381333932", false},
                                           CasoDocumento{"prefixo_020_reservado", "0201234567899", false},
                                           CasoDocumento{"doze_caracteres", "400638133393", false},
                                           CasoDocumento{"letra", "40063813339A1", false}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// resultado as the table uses it: 0 is a CEP inside the state's range, 1 is malformed, and 2 is
// outside that state's range or an unknown state.
struct CasoCEP {
    const char *nome;
    const char *cep;
    const char *uf;
    int resultado;
};

class CEP : public ::testing::TestWithParam<CasoCEP>
{
};
TEST_P(CEP, RangeOfTheState)
{
    EXPECT_EQ(ValidaCEP(QString::fromUtf8(GetParam().cep), QString::fromUtf8(GetParam().uf)), GetParam().resultado);
}
// 01000000, just below SP's first accepted 01000001, counts as malformed rather than out of range.
// A hyphen and a lower-case state are accepted. 69300-000 is accepted for RR but refused for AM,
// and 72800-000 sits between DF's ranges yet belongs to GO, so each state's own ranges decide the
// result.
INSTANTIATE_TEST_SUITE_P(Tabela, CEP,
                         ::testing::Values(CasoCEP{"limite_inferior_malformado", "01000000", "SP", 1},
                                           CasoCEP{"primeiro_de_sp", "01000001", "SP", 0},
                                           CasoCEP{"rio_com_sp", "20000000", "SP", 2},
                                           CasoCEP{"pontuado_minusculo", "01310-100", "sp", 0},
                                           CasoCEP{"sete_digitos", "1310100", "SP", 1},
                                           CasoCEP{"acre", "69900-000", "AC", 0},
                                           CasoCEP{"roraima_no_meio_do_amazonas", "69300-000", "RR", 0},
                                           CasoCEP{"roraima_nao_e_amazonas", "69300-000", "AM", 2},
                                           CasoCEP{"df_segunda_faixa", "73000-000", "DF", 0},
                                           CasoCEP{"goias_entre_faixas_do_df", "72800-000", "GO", 0},
                                           CasoCEP{"uf_desconhecida", "01310-100", "XX", 2}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// The scripted responder records any message box. Its staying empty shows that ValidaCFOP reports
// refusals only through the out parameter, even when called without one.
TEST(CFOP, AcceptsSalesCodesAndExplainsRefusals)
{
    RespondedorRoteirizado r;
    RespondedorInstalado instalado(&r);
    QStringList erros;
    const auto valida = [&](const char *cfop) {
        QString erro;
        const bool ok = ValidaCFOP(QString::fromUtf8(cfop), &erro);
        // ok must equal erro.isEmpty(): success leaves the message empty and every refusal fills
        // it.
        EXPECT_EQ(ok, erro.isEmpty()) << cfop;
        if (!ok)
            erros << erro;
        return ok;
    };
    // A dot or a hyphen after the first digit is accepted. A code starting with 1 is refused as
    // unfit for a sale, five digits gets the 4-digit message, and a letter gets the plain invalid
    // message, in that order in erros.
    EXPECT_TRUE(valida("6.102"));
    EXPECT_TRUE(valida("5102"));
    EXPECT_TRUE(valida("7-101"));
    EXPECT_FALSE(valida("1102"));
    EXPECT_FALSE(valida("51020"));
    EXPECT_FALSE(valida("51a2"));
    EXPECT_FALSE(ValidaCFOP(QStringLiteral("1102")));
    EXPECT_TRUE(r.registros().isEmpty()) << "the screens show the error";
    EXPECT_EQ(erros,
              (QStringList{QStringLiteral("O CFOP 1102 não pode ser utilizado para emissão de uma NFe de venda."),
                           QStringLiteral("O CFOP 51020 é inválido. Este campo é composto por 4 números."),
                           QStringLiteral("O CFOP 51a2 é inválido.")}));
    for (const auto &reg : r.registros())
        EXPECT_EQ(reg.tipo, 1);
}

// Only a rough shape is checked: a leading dot, no dot after the @, no @, a space, or a length of
// 5 each fail.
TEST(Email, RoughShape)
{
    EXPECT_TRUE(ValidaEmail(QStringLiteral("nfe@empresa.com.br")));
    EXPECT_TRUE(ValidaEmail(QStringLiteral("a@b.com")));
    EXPECT_FALSE(ValidaEmail(QStringLiteral(".a@b.com"))) << "first dot at the first position";
    EXPECT_FALSE(ValidaEmail(QStringLiteral("a@bcom")));
    EXPECT_FALSE(ValidaEmail(QStringLiteral("ab.com.br")));
    EXPECT_FALSE(ValidaEmail(QStringLiteral("a b@c.com")));
    EXPECT_FALSE(ValidaEmail(QStringLiteral("a@b.c"))) << "5 characters";
}

// Only dd/MM/yyyy is accepted, and leap years count: 29/02/2024 passes while 29/02/2023 fails. ISO
// order and the blank input-mask text are refused.
TEST(Data, ShortDateFormat)
{
    EXPECT_TRUE(ValidaData(QStringLiteral("15/03/2021")));
    EXPECT_TRUE(ValidaData(QStringLiteral("29/02/2024")));
    EXPECT_FALSE(ValidaData(QStringLiteral("29/02/2023")));
    EXPECT_FALSE(ValidaData(QStringLiteral("2021-03-15")));
    EXPECT_FALSE(ValidaData(QStringLiteral("  /  /    ")));
}

} // namespace
