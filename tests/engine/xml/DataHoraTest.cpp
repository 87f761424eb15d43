// Date-time with offset: the three time-zone modes, Brazilian summer time, the manual-offset checks.
#include "engine/model/EMotorDFeException.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/ValidacoesDFe.h"
#include "platform/Relogio.h"

#include "ImpressaoQt.h"

#include <gtest/gtest.h>

namespace
{

// Replaces the clock with a fixed instant, 2026-06-15 12:00 at a chosen UTC offset. Results that
// depend on the current time or the machine's offset then become repeatable.
class RelogioFixo : public ::testing::Test
{
protected:
    void fixar(int offsetSegundos)
    {
        DefineRelogio([offsetSegundos] {
            return QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::OffsetFromUTC, offsetSegundos);
        });
    }
    // An empty function restores the real clock, so a fixed clock does not leak into later tests.
    void TearDown() override { DefineRelogio({}); }
};

// In the default system mode the offset comes from the state code, not the machine. With the clock
// at +05:30 (19800 s), state 35 still gets -03:00 and state 13 gets -04:00.
TEST_F(RelogioFixo, SistemaUsaFusoDoEstadoENaoODaEstacao)
{
    TTimeZoneConf conf;
    const double d = dfe::DeDataHora(2024, 3, 5, 14, 7, 9);
    fixar(5 * 3600 + 1800);
    EXPECT_EQ(DateTimeTodhComFuso(d, 35, conf), QStringLiteral("2024-03-05T14:07:09-03:00"));
    EXPECT_EQ(DateTimeTodhComFuso(d, 13, conf), QStringLiteral("2024-03-05T14:07:09-04:00"));
    // The offset a date-time was read or stamped with wins over the rule.
    EXPECT_EQ(DateTimeTodhComFuso(d, 35, conf, QStringLiteral("-02:00")), QStringLiteral("2024-03-05T14:07:09-02:00"));
    // The result is 19 characters of date-time plus 6 of offset, giving 25.
    EXPECT_EQ(DateTimeTodhComFuso(d, 35, conf).size(), 25);
}

// The official zone of each state, from the time-zone database: its own history of summer time and
// offsets (Acre at -04:00 from 2008 to 2013), a wall time skipped by a summer-time start, one lived twice.
struct CasoZona {
    // One case: a state abbreviation, a local wall time and the offset expected at that time.
    const char *nome;
    const char *uf;
    int ano, mes, dia, hora, minuto;
    const char *fuso;
};
void PrintTo(const CasoZona &c, std::ostream *os)
{
    *os << c.nome;
}

class FusoOficial : public ::testing::TestWithParam<CasoZona>
{
};

// The offset must match whether it comes from the state's official zone directly or from GetUTC in
// the default mode, after the abbreviation is turned into its numeric code.
TEST_P(FusoOficial, OffsetNaDataHora)
{
    const CasoZona &c = GetParam();
    const double d = dfe::DeDataHora(c.ano, c.mes, c.dia, c.hora, c.minuto, 0);
    EXPECT_EQ(dfe::FusoNaDataHora(dfe::FusoOficialDaUF(QString::fromLatin1(c.uf)), d), QString::fromLatin1(c.fuso));
    TTimeZoneConf conf;
    EXPECT_EQ(GetUTC(dfe::CodigoParaUF(QString::fromLatin1(c.uf)), d, conf), QString::fromLatin1(c.fuso));
}

// A wall time skipped by the start of summer time (2018-11-04 00:30) takes the offset in force
// before the change, and the first hour after the change takes the summer offset. A wall time
// lived twice at the end (2019-02-16 23:30) takes the summer offset. An unknown abbreviation gets
// -02:00 in December 2017.
INSTANTIATE_TEST_SUITE_P(Estados, FusoOficial,
                         ::testing::Values(CasoZona{"SPHoje", "SP", 2024, 3, 5, 14, 7, "-03:00"},
                                           CasoZona{"SPVerao2017", "SP", 2017, 12, 1, 10, 0, "-02:00"},
                                           CasoZona{"SPInicioDoVeraoInexistente", "SP", 2018, 11, 4, 0, 30, "-03:00"},
                                           CasoZona{"SPPrimeiraHoraDoVerao", "SP", 2018, 11, 4, 1, 0, "-02:00"},
                                           CasoZona{"SPHoraVividaDuasVezes", "SP", 2019, 2, 16, 23, 30, "-02:00"},
                                           CasoZona{"SPDepoisDoVerao", "SP", 2019, 2, 17, 0, 30, "-03:00"},
                                           CasoZona{"Amazonas", "AM", 2017, 12, 1, 10, 0, "-04:00"},
                                           CasoZona{"MatoGrossoVerao", "MT", 2017, 12, 1, 10, 0, "-03:00"},
                                           CasoZona{"MatoGrossoDoSul", "MS", 2024, 6, 1, 10, 0, "-04:00"},
                                           CasoZona{"Roraima", "RR", 2017, 12, 1, 10, 0, "-04:00"},
                                           CasoZona{"Rondonia", "RO", 2024, 6, 1, 10, 0, "-04:00"},
                                           CasoZona{"AcreHoje", "AC", 2024, 6, 1, 10, 0, "-05:00"},
                                           CasoZona{"Acre2010", "AC", 2010, 6, 1, 10, 0, "-04:00"},
                                           CasoZona{"BahiaSemVerao2017", "BA", 2017, 12, 1, 10, 0, "-03:00"},
                                           CasoZona{"Pernambuco", "PE", 2024, 6, 1, 10, 0, "-03:00"},
                                           CasoZona{"UFDesconhecidaComoDF", "XX", 2017, 12, 1, 10, 0, "-02:00"}));

TEST_F(RelogioFixo, InstanteExpressoNoFusoEDeVolta)
{
    // 13:30 UTC is 10:30 in São Paulo today, 11:30 in its summer of 2017, 09:30 in Manaus.
    const QDateTime instante(QDate(2024, 3, 5), QTime(13, 30), Qt::UTC);
    // The two variables are outputs. ExpressarNoFuso writes the wall time as a day count and the
    // offset as text, and InstanteDe joins the pair back into the same UTC instant.
    double d = 0;
    QString fuso;
    dfe::ExpressarNoFuso(instante, dfe::FusoOficialDaUF(QStringLiteral("SP")), d, fuso);
    EXPECT_EQ(DateTimeTodh(d) + fuso, QStringLiteral("2024-03-05T10:30:00-03:00"));
    EXPECT_EQ(dfe::InstanteDe(d, fuso), instante);
    dfe::ExpressarNoFuso(QDateTime(QDate(2017, 12, 1), QTime(13, 30), Qt::UTC),
                         dfe::FusoOficialDaUF(QStringLiteral("SP")), d, fuso);
    EXPECT_EQ(DateTimeTodh(d) + fuso, QStringLiteral("2017-12-01T11:30:00-02:00"));
    dfe::ExpressarNoFuso(instante, dfe::FusoOficialDaUF(QStringLiteral("AM")), d, fuso);
    EXPECT_EQ(DateTimeTodh(d) + fuso, QStringLiteral("2024-03-05T09:30:00-04:00"));
    // The same instant from a machine clock in another zone.
    dfe::ExpressarNoFuso(instante.toTimeZone(QTimeZone("Asia/Tokyo")), dfe::FusoOficialDaUF(QStringLiteral("AM")), d,
                         fuso);
    // The zone attached to the input QDateTime does not matter, since only the instant it names is
    // converted.
    EXPECT_EQ(DateTimeTodh(d) + fuso, QStringLiteral("2024-03-05T09:30:00-04:00"));
    // A manual offset is a zone of its own.
    TTimeZoneConf manual;
    // A manual offset is applied to the fixed clock, so 12:00 UTC becomes 07:00 at -05:00. The
    // default mode gives state 35 09:00 at -03:00 for the same instant.
    manual.setModoDeteccao(tzManual);
    manual.setTimeZoneStr(QStringLiteral("-05:00"));
    fixar(0);
    EXPECT_EQ(AgoraDosDocumentos(35, manual).toString(Qt::ISODate), QStringLiteral("2026-06-15T07:00:00-05:00"));
    EXPECT_EQ(AgoraDosDocumentos(35, TTimeZoneConf()).toString(Qt::ISODate),
              QStringLiteral("2026-06-15T09:00:00-03:00"));
    // An invalid QDateTime yields 0 and an empty offset instead of a converted value.
    dfe::ExpressarNoFuso(QDateTime(), dfe::FusoOficialDaUF(QStringLiteral("SP")), d, fuso);
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(fuso.isEmpty());
}

// One case for the rule-based mode: a numeric state code, a date checked at 23:00, and the
// expected offset.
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

// With tzPCN, GetUTC takes the offset from a rule for each state rather than from the official
// zone.
TEST_P(FusoPorEstado, RegraDaUF)
{
    const CasoPCN &c = GetParam();
    TTimeZoneConf conf;
    conf.setModoDeteccao(tzPCN);
    EXPECT_EQ(GetUTC(c.cUF, dfe::DeDataHora(c.ano, c.mes, c.dia, 23, 0, 0), conf), QString::fromLatin1(c.fuso));
}

// Summer time starts on the third Sunday of October, so 2017-10-15 is summer and the 14th is not.
// It ends on the Sunday after Carnival, so 2012-02-26 is summer and the 27th is not. In 2018 it
// started on November 4, ended on 2019-02-17 and did not return that November. Code 91 gets -02:00
// in December 2017, and code 0 gets -03:00 in May 2024.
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

// Checks four known Easter Sundays, including a March date and the year 2000.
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
    // +14:00 is the top of the accepted range, and GetUTC returns it unchanged whatever the date.
    EXPECT_EQ(GetUTC(35, 45000, conf), QStringLiteral("+14:00"));
    fixar(-2 * 3600);
    // In manual mode an empty value falls back to the clock's offset, here -02:00. In system mode
    // TimeZoneStr stays empty.
    conf.setTimeZoneStr(QString());
    EXPECT_EQ(conf.TimeZoneStr(), QStringLiteral("-02:00"));
    conf.setModoDeteccao(tzSistema);
    EXPECT_TRUE(conf.TimeZoneStr().isEmpty());
}

// One case: a manual value and the exact message of the exception it must raise.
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
    // FAIL is reached only if setTimeZoneStr accepts the value. Otherwise the caught message must
    // name the check that failed.
    try {
        conf.setTimeZoneStr(QString::fromLatin1(GetParam().valor));
        FAIL() << "aceitou " << GetParam().valor;
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QString::fromUtf8(GetParam().erro));
    }
}

// Each value breaks exactly one check: a length of 6, a leading sign, a colon as fourth character,
// an hour from -11 to +14, or a minute from 0 to 59.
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
    // ParaQDateTime returns the same wall time marked as UTC.
    const double d = dfe::DeDataHora(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(dfe::ParaQDateTime(d), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    // A wall time that the machine's zone skips (São Paulo, 2018-11-04 00:30) is kept as it is.
    EXPECT_EQ(DateTimeTodh(dfe::DeDataHora(2018, 11, 4, 0, 30, 0)), QStringLiteral("2018-11-04T00:30:00"));
    // Day 0 of the count is 1899-12-30, so two days later, 1900-01-01, is 2.0.
    EXPECT_EQ(dfe::ParaQDateTime(0).date(), QDate(1899, 12, 30));
    EXPECT_DOUBLE_EQ(dfe::DeDataHora(1900, 1, 1), 2.0);
}

} // namespace
