// The configuration tree: defaults, the setters that carry a rule, the values pushed into the security
// facade, and the folder rules of the files group.

#include "engine/core/TMotorDFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "platform/Relogio.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A freshly built engine is checked against every default. The UF code and the three specific
// folders are read back as values derived from other defaults.
TEST(Configuracoes, DefaultsOfEveryGroup)
{
    TMotorDFe motor;
    const TConfiguracoesNFe &c = motor.Configuracoes();
    EXPECT_EQ(c.Name(), QStringLiteral("Configuracoes"));
    EXPECT_EQ(c.Geral.FormaEmissao, teNormal);
    EXPECT_TRUE(c.Geral.Salvar);
    EXPECT_TRUE(c.Geral.ExibirErroSchema);
    EXPECT_EQ(c.Geral.FormatoAlerta(), QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
    EXPECT_TRUE(c.Geral.RetirarAcentos && c.Geral.RetirarEspacos && c.Geral.ValidarDigest);
    EXPECT_FALSE(c.Geral.IdentarXML || c.Geral.AtualizarXMLCancelado);
    EXPECT_EQ(c.Geral.ModeloDF, moNFe);
    EXPECT_EQ(c.Geral.VersaoDF, ve400);
    EXPECT_EQ(c.WebServices.UF(), QStringLiteral("SP"));
    // The code 35 follows from the default UF "SP" and is not set on its own.
    EXPECT_EQ(c.WebServices.UFCodigo(), 35);
    EXPECT_EQ(c.WebServices.Ambiente, taHomologacao);
    EXPECT_FALSE(c.WebServices.Visualizar || c.WebServices.Salvar);
    EXPECT_EQ(c.WebServices.Tentativas(), 5);
    EXPECT_EQ(c.WebServices.IntervaloTentativas(), 1000);
    EXPECT_EQ(c.WebServices.AguardarConsultaRet, 0);
    EXPECT_EQ(c.WebServices.TimeOut(), 5000);
    EXPECT_EQ(c.WebServices.SSLType(), TSSLType::LT_all);
    EXPECT_EQ(c.WebServices.QuebradeLinha, QStringLiteral("|"));
    EXPECT_TRUE(c.Certificados.VerificarValidade);
    EXPECT_TRUE(c.Arquivos.Salvar);
    EXPECT_TRUE(c.Arquivos.PathSalvar().endsWith(QStringLiteral("/Docs/")));
    EXPECT_TRUE(c.Arquivos.PathSchemas().endsWith(QStringLiteral("/Schemas/")));
    EXPECT_TRUE(c.Arquivos.IniServicos().endsWith(QStringLiteral("/MotorNFeServicos.ini")));
    // PathNFe, PathEvento and PathInu are never set here, so each reads back exactly as
    // PathSalvar.
    EXPECT_EQ(c.Arquivos.PathNFe(), c.Arquivos.PathSalvar());
    EXPECT_EQ(c.Arquivos.PathEvento(), c.Arquivos.PathSalvar());
    EXPECT_EQ(c.Arquivos.PathInu(), c.Arquivos.PathSalvar());
    EXPECT_EQ(c.RespTec.IdCSRT, 0);
    EXPECT_EQ(motor.NomeModeloDFe(), QStringLiteral("NFe"));
}

TEST(Configuracoes, SettersApplyTheirRules)
{
    TMotorDFe motor;
    TConfiguracoesNFe &c = motor.Configuracoes();
    // Zero retries is not taken and the count still reads 5. A positive 3 is kept.
    c.WebServices.SetTentativas(0);
    EXPECT_EQ(c.WebServices.Tentativas(), 5);
    c.WebServices.SetTentativas(3);
    EXPECT_EQ(c.WebServices.Tentativas(), 3);
    // An interval of 500 is not taken and still reads 1000, while 2500 is stored as given.
    c.WebServices.SetIntervaloTentativas(500);
    EXPECT_EQ(c.WebServices.IntervaloTentativas(), 1000);
    c.WebServices.SetIntervaloTentativas(2500);
    EXPECT_EQ(c.WebServices.IntervaloTentativas(), 2500);

    // The UF is upper-cased ("mg" becomes "MG") and its numeric code moves with it to 31. An
    // unknown "XX" leaves both the UF and the code untouched.
    c.WebServices.SetUF(QStringLiteral("mg"));
    EXPECT_EQ(c.WebServices.UF(), QStringLiteral("MG"));
    EXPECT_EQ(c.WebServices.UFCodigo(), 31);
    c.WebServices.SetUF(QStringLiteral("XX"));
    EXPECT_EQ(c.WebServices.UF(), QStringLiteral("MG"));
    EXPECT_EQ(c.WebServices.UFCodigo(), 31);

    // The day and month splits are linked: turning the day on also turns the month on, and turning
    // the month off also turns the day off.
    c.Arquivos.SetSepararPorDia(true);
    EXPECT_TRUE(c.Arquivos.SepararPorMes());
    c.Arquivos.SetSepararPorMes(false);
    EXPECT_FALSE(c.Arquivos.SepararPorDia());
    EXPECT_FALSE(c.Arquivos.SepararPorMes());

    // An empty format and one without any %...% marker both fall back to FormatoAlertaPadrao.
    // "%ID%: %MSG%" has markers, so it is kept.
    c.Geral.SetFormatoAlerta(QString());
    EXPECT_EQ(c.Geral.FormatoAlerta(), TGeralConfNFe::FormatoAlertaPadrao());
    c.Geral.SetFormatoAlerta(QStringLiteral("sem marcas"));
    EXPECT_EQ(c.Geral.FormatoAlerta(), TGeralConfNFe::FormatoAlertaPadrao());
    c.Geral.SetFormatoAlerta(QStringLiteral("%ID%: %MSG%"));
    EXPECT_EQ(c.Geral.FormatoAlerta(), QStringLiteral("%ID%: %MSG%"));

    // Surrounding spaces are trimmed and a trailing slash is added. PathNFe was never set, so it
    // follows the new PathSalvar.
    c.Arquivos.SetPathSalvar(QStringLiteral("  /tmp/x  "));
    EXPECT_EQ(c.Arquivos.PathSalvar(), QStringLiteral("/tmp/x/"));
    EXPECT_EQ(c.Arquivos.PathNFe(), QStringLiteral("/tmp/x/"));
}

TEST(Configuracoes, CertificateTimeOutProxyAndTlsArePushedIntoTheFacade)
{
    TMotorDFe motor;
    TConfiguracoesNFe &c = motor.Configuracoes();
    // Spaces are removed and the hex digits are upper-cased. The same value is readable from
    // motor.SSL() at once, and a non-empty serial counts as having a certificate.
    c.Certificados.SetNumeroSerie(QStringLiteral(" 00 8a 1b 2c "));
    EXPECT_EQ(c.Certificados.NumeroSerie(), QStringLiteral("008A1B2C"));
    EXPECT_EQ(motor.SSL().NumeroSerie(), QStringLiteral("008A1B2C"));
    EXPECT_TRUE(c.Certificados.TemCertificado());
    // Each setter writes straight through to the SSL facade, so the fields below read the new
    // values with no separate apply step.
    c.WebServices.SetTimeOut(1234);
    c.WebServices.SetSSLType(TSSLType::LT_TLSv1_2);
    c.WebServices.SetProxyHost(QStringLiteral("proxy"));
    c.WebServices.SetProxyPort(QStringLiteral("3128"));
    EXPECT_EQ(motor.SSL().TimeOut, 1234);
    EXPECT_EQ(motor.SSL().SSLType, TSSLType::LT_TLSv1_2);
    EXPECT_EQ(motor.SSL().ProxyHost, QStringLiteral("proxy"));
    EXPECT_EQ(motor.SSL().ProxyPort, QStringLiteral("3128"));
    // Choosing the WinCrypt library also changes the facade's XML signing library away from
    // xsNone.
    c.Geral.SetSSLLib(TSSLLib::libWinCrypt);
    EXPECT_NE(motor.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
}

// nome names the test instance. The flags map onto the SepararPor options, and esperado is the
// subfolder expected below the base, ending in a slash and empty when nothing is split.
struct CasoPasta {
    const char *nome;
    bool ano, mes, dia, cnpj, modelo;
    const char *esperado; // below the base folder
};

class PastasPorData : public ::testing::TestWithParam<CasoPasta>
{
};

TEST_P(PastasPorData, SplitFoldersFollowTheOptions)
{
    const CasoPasta &caso = GetParam();
    QTemporaryDir dir;
    TMotorDFe motor;
    TArquivosConfNFe &a = motor.Configuracoes().Arquivos;
    a.SetPathNFe(dir.path());
    // Year, CNPJ and model are plain fields, while month and day go through linked setters. Day is
    // set after month, so a false day leaves the month choice alone, as the "mes" case ("202403/")
    // shows.
    a.SepararPorAno = caso.ano;
    a.SetSepararPorMes(caso.mes);
    a.SetSepararPorDia(caso.dia);
    a.SepararPorCNPJ = caso.cnpj;
    a.SepararPorModelo = caso.modelo;
    // 10 March 2024 at 14:00. EmissaoPathNFe makes the folder come from this date instead of the
    // clock.
    const double marco = dfe::DeDataHora(2024, 3, 10, 14, 0, 0);
    a.EmissaoPathNFe = true;
    // The CNPJ loses its punctuation and model 55 becomes "NFe". In the cnpj_modelo_mes case this
    // gives "11222333000181/NFe/202403/": CNPJ first, then model, then date.
    const QString pasta = a.GetPathNFe(marco, QStringLiteral("11.222.333/0001-81"), QString(), 55);
    EXPECT_EQ(pasta, dir.path() + QLatin1Char('/') + QLatin1String(caso.esperado));
    // GetPathNFe creates the folder it returns, not only its name.
    EXPECT_TRUE(QDir(pasta).exists());
}

// A month alone gives "202403/". Year and month give two levels, "2024/03/", and adding the day
// gives "2024/03/10/".
INSTANTIATE_TEST_SUITE_P(Casos, PastasPorData,
                         ::testing::Values(CasoPasta{"nenhuma", false, false, false, false, false, ""},
                                           CasoPasta{"mes", false, true, false, false, false, "202403/"},
                                           CasoPasta{"ano_e_mes", true, true, false, false, false, "2024/03/"},
                                           CasoPasta{"ano_mes_dia", true, true, true, false, false, "2024/03/10/"},
                                           CasoPasta{"cnpj_modelo_mes", false, true, false, true, true,
                                                     "11222333000181/NFe/202403/"}),
                         [](const ::testing::TestParamInfo<CasoPasta> &i) { return std::string(i.param.nome); });

TEST(Configuracoes, NFeFoldersUseTodayUnlessEmissionDateIsAsked)
{
    QTemporaryDir dir;
    // The clock is fixed at 1 July 2025 09:00, so "today" is known. It is handed an empty function
    // at the end so the fixed clock does not stay in place for other tests.
    DefineRelogio([] { return QDateTime(QDate(2025, 7, 1), QTime(9, 0)); });
    TMotorDFe motor;
    TArquivosConfNFe &a = motor.Configuracoes().Arquivos;
    a.SetPathNFe(dir.path());
    a.SetSepararPorMes(true);
    const double marco = dfe::DeDataHora(2024, 3, 10);
    // Without EmissaoPathNFe the March 2024 date is ignored and the month comes from the clock,
    // giving 202507.
    EXPECT_TRUE(a.GetPathNFe(marco).endsWith(QStringLiteral("/202507/")));
    a.EmissaoPathNFe = true;
    EXPECT_TRUE(a.GetPathNFe(marco).endsWith(QStringLiteral("/202403/")));
    DefineRelogio({});
}

TEST(Configuracoes, EventFoldersTakeTheLiteralAndTheEventDescription)
{
    QTemporaryDir dir;
    TMotorDFe motor;
    TArquivosConfNFe &a = motor.Configuracoes().Arquivos;
    a.SetPathEvento(dir.path());
    a.AdicionarLiteral = true;
    // With AdicionarLiteral the folder gains "Evento" and then the event description.
    EXPECT_EQ(a.GetPathEvento(QStringLiteral("Cancelamento")), dir.path() + QStringLiteral("/Evento/Cancelamento/"));
    // A separate engine is used so nothing set on the first one carries over.
    TMotorDFe outro;
    outro.Configuracoes().Arquivos.SetPathInu(dir.path() + QStringLiteral("/Inu"));
    outro.Configuracoes().Arquivos.AdicionarLiteral = true;
    // The literal is not repeated when the folder already ends with it.
    EXPECT_EQ(outro.Configuracoes().Arquivos.GetPathInu(), dir.path() + QStringLiteral("/Inu/"));
}

} // namespace
