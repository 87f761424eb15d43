// Deriving the company name, CNPJ and issuer from certificate names, and the CNPJ/CPF checks.
#include "engine/security/SSLTipos.h"
#include "engine/security/RepositorioCertificados.h"

#include <gtest/gtest.h>

namespace
{

// One certificate subject and the company name and CNPJ that must be derived from it.
struct CasoSubject {
    const char *nome;
    const char *subject;
    const char *razao;
    const char *cnpj;
};

class Subject : public ::testing::TestWithParam<CasoSubject>
{
};

TEST_P(Subject, DerivaRazaoSocialECNPJ)
{
    TDadosCertificado d;
    // Setting the subject also fills RazaoSocial and CNPJ from its CN.
    d.SetSubjectName(QString::fromUtf8(GetParam().subject));
    EXPECT_EQ(d.RazaoSocial, QString::fromUtf8(GetParam().razao));
    EXPECT_EQ(d.CNPJ, QString::fromUtf8(GetParam().cnpj));
}

// The digits after ':' in CN become CNPJ only when valid as a CNPJ or CPF; a bad check digit still
// strips them from the name; no CN leaves both empty.
INSTANTIATE_TEST_SUITE_P(
    Casos, Subject,
    ::testing::Values(CasoSubject{"cnpj", "CN=EMPRESA TESTE LTDA:11222333000181, OU=AR, O=ICP-Brasil, C=BR",
                                  "EMPRESA TESTE LTDA", "11222333000181"},
                      CasoSubject{"cpf", "CN=FULANO DE TAL:12345678909, O=ICP-Brasil", "FULANO DE TAL", "12345678909"},
                      CasoSubject{"digitoInvalido", "CN=EMPRESA:11222333000182, O=ICP-Brasil", "EMPRESA", ""},
                      CasoSubject{"semDoisPontos", "CN=SERVIDOR WEB, O=Empresa", "SERVIDOR WEB", ""},
                      CasoSubject{"somenteCN", "CN=AÇÚCAR E CIA", "AÇÚCAR E CIA", ""},
                      CasoSubject{"semCN", "O=Empresa", "", ""}),
    [](const ::testing::TestParamInfo<CasoSubject> &i) { return std::string(i.param.nome); });

// Certificadora is the issuer's CN, cut before " RFB" or at the first comma, else whole.
TEST(Issuer, CertificadoraAteRFBOuVirgula)
{
    TDadosCertificado d;
    d.SetIssuerName(QStringLiteral("CN=AC SOLUTI Multipla v5 RFB, OU=AC SOLUTI v5, O=ICP-Brasil, C=BR"));
    EXPECT_EQ(d.Certificadora, QStringLiteral("AC SOLUTI Multipla v5"));
    d.SetIssuerName(QStringLiteral("CN=AC Certisign Multipla G7, OU=Secretaria da Receita Federal do Brasil - RFB"));
    EXPECT_EQ(d.Certificadora, QStringLiteral("AC Certisign Multipla G7"));
    d.SetIssuerName(QStringLiteral("CN=AC LOCAL"));
    EXPECT_EQ(d.Certificadora, QStringLiteral("AC LOCAL"));
}

TEST(Documentos, CNPJECPF)
{
    EXPECT_TRUE(CNPJValido(QStringLiteral("11222333000181")));
    // The same root with a wrong final digit, all zeros and 13 digits are all rejected.
    EXPECT_FALSE(CNPJValido(QStringLiteral("11222333000180")));
    EXPECT_FALSE(CNPJValido(QStringLiteral("00000000000000")));
    EXPECT_FALSE(CNPJValido(QStringLiteral("1122233300018")));
    EXPECT_TRUE(CPFValido(QStringLiteral("12345678909")));
    EXPECT_FALSE(CPFValido(QStringLiteral("12345678900")));
    EXPECT_FALSE(CPFValido(QStringLiteral("11111111111")));
    // Spaces and tabs are removed and letters upper-cased: " 0a b1\tC2 " becomes "0AB1C2".
    EXPECT_EQ(RepositorioCertificados::NormalizarSerie(QStringLiteral(" 0a b1\tC2 ")), QStringLiteral("0AB1C2"));
}

} // namespace
