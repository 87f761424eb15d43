// Date-time with offset: the three time-zone modes, Brazilian summer time, the manual-offset checks.
#include "engine/model/EMotorDFeException.h"
#include "engine/xml/DataHoraDFe.h"
#include "platform/Relogio.h"

#include "ImpressaoQt.h"

#include <gtest/gtest.h>

namespace
{

class RelogioFixo : public ::testing::Test
{
protected:
    void fixar(int offsetSegundos)
    {
        DefineRelogio([offsetSegundos] {
            return QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::OffsetFromUTC, offsetSegundos);
        });
    }
    void TearDown() override { DefineRelogio({}); }
};

TEST_F(RelogioFixo, SistemaUsaFusoAtualDaEstacao)
{
    TTimeZoneConf conf;
    const double d = dfe::DeDataHora(2024, 3, 5, 14, 7, 9);
    fixar(-3 * 3600);
    EXPECT_EQ(DateTimeTodhComFuso(d, 35, conf), QStringLiteral("2024-03-05T14:07:09-03:00"));
    fixar(5 * 3600 + 1800);
    EXPECT_EQ(DateTimeTodhComFuso(d, 35, conf), QStringLiteral("2024-03-05T14:07:09+05:30"));
    EXPECT_EQ(DateTimeTodhComFuso(d, 35, conf).size(), 25);
}

struct CasoPCN {
    const char *nome;
    int cUF;
    int ano, mes, dia;
    const char *fuso;
};
void PrintTo(const CasoPCN &c, std::ostream *os)
{
    *os << c.nome;
}

class FusoPorEstado : public ::testing::TestWithParam<CasoPCN>
{
};

TEST_P(FusoPorEstado, RegraDaUF)
{
    const CasoPCN &c = GetParam();
    TTimeZoneConf conf;
    conf.setModoDeteccao(tzPCN);
    EXPECT_EQ(GetUTC(c.cUF, dfe::DeDataHora(c.ano, c.mes, c.dia, 23, 0, 0), conf), QString::fromLatin1(c.fuso));
}

INSTANTIATE_TEST_SUITE_P(Estados, FusoPorEstado,
                         ::testing::Values(CasoPCN{"SPInverno", 35, 2024, 1, 10, "-03:00"},
                                           CasoPCN{"SPVerao2017", 35, 2017, 12, 1, "-02:00"},
                                           CasoPCN{"SPVeraoComecaTerceiroDomingoOutubro", 35, 2017, 10, 15, "-02:00"},
                                           CasoPCN{"SPVesperaDoVerao", 35, 2017, 10, 14, "-03:00"},
                                           CasoPCN{"VeraoTerminaNoDomingoDepoisDoCarnaval", 35, 2012, 2, 26, "-02:00"},
                                           CasoPCN{"DiaSeguinteAoFimEmCarnaval", 35, 2012, 2, 27, "-03:00"},
                                           CasoPCN{"Verao2018ComecaEmNovembro", 33, 2018, 11, 4, "-02:00"},
                                           CasoPCN{"Outubro2018SemVerao", 33, 2018, 10, 21, "-03:00"},
                                           CasoPCN{"FimDoUltimoVerao", 33, 2019, 2, 17, "-02:00"},
                                           CasoPCN{"DepoisDoUltimoVerao", 33, 2019, 2, 18, "-03:00"},
                                           CasoPCN{"Novembro2019SemVerao", 33, 2019, 11, 10, "-03:00"},
                                           CasoPCN{"BahiaSemVerao", 29, 2017, 12, 1, "-03:00"},
                                           CasoPCN{"Amazonas", 13, 2017, 12, 1, "-04:00"},
                                           CasoPCN{"MatoGrossoVerao", 51, 2017, 12, 1, "-03:00"},
                                           CasoPCN{"Acre", 12, 2024, 5, 1, "-05:00"},
                                           CasoPCN{"CodigoNacionalComoDF", 91, 2017, 12, 1, "-02:00"},
                                           CasoPCN{"CodigoInexistenteComoDF", 0, 2024, 5, 1, "-03:00"}));

TEST(Pascoa, DatasConhecidas)
{
    EXPECT_EQ(dfe::DomingoDePascoa(2024), QDate(2024, 3, 31));
    EXPECT_EQ(dfe::DomingoDePascoa(2019), QDate(2019, 4, 21));
    EXPECT_EQ(dfe::DomingoDePascoa(2012), QDate(2012, 4, 8));
    EXPECT_EQ(dfe::DomingoDePascoa(2000), QDate(2000, 4, 23));
}

TEST_F(RelogioFixo, ManualAceitaFusoValidoEUsaOSistemaQuandoVazio)
{
    TTimeZoneConf conf;
    conf.setModoDeteccao(tzManual);
    conf.setTimeZoneStr(QStringLiteral("+14:00"));
    EXPECT_EQ(GetUTC(35, 45000, conf), QStringLiteral("+14:00"));
    fixar(-2 * 3600);
    conf.setTimeZoneStr(QString());
    EXPECT_EQ(conf.TimeZoneStr(), QStringLiteral("-02:00"));
    conf.setModoDeteccao(tzSistema);
    EXPECT_TRUE(conf.TimeZoneStr().isEmpty());
}

struct CasoManual {
    const char *nome;
    const char *valor;
    const char *erro;
};
void PrintTo(const CasoManual &c, std::ostream *os)
{
    *os << c.nome;
}

class FusoManualInvalido : public ::testing::TestWithParam<CasoManual>
{
};

TEST_P(FusoManualInvalido, Recusa)
{
    TTimeZoneConf conf;
    conf.setModoDeteccao(tzManual);
    try {
        conf.setTimeZoneStr(QString::fromLatin1(GetParam().valor));
        FAIL() << "aceitou " << GetParam().valor;
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QString::fromUtf8(GetParam().erro));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Valores, FusoManualInvalido,
    ::testing::Values(CasoManual{"Tamanho", "-3:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
                      CasoManual{"Sinal", "003:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
                      CasoManual{"DoisPontos", "-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
                      CasoManual{"HoraAlta", "+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
                      CasoManual{"HoraBaixa", "-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
                      CasoManual{"Minuto", "-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"}));

TEST(DataHoraModelo, IdaEVolta)
{
    const double d = dfe::DeDataHora(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(dfe::ParaQDateTime(d), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(dfe::ParaQDateTime(0).date(), QDate(1899, 12, 30));
    EXPECT_DOUBLE_EQ(dfe::DeDataHora(1900, 1, 1), 2.0);
}

} // namespace
