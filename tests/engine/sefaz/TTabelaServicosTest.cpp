// The service table: lookups over the shipped table, delegation, version fallback, auxiliary sections,
// the failure texts, and which file the table is read from.

#include "engine/sefaz/TTabelaServicos.h"

#include "engine/model/EMotorDFeException.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Returns the EMotorDFeException text thrown by f. Any other exception escapes. When nothing is
// thrown it returns a marker text, so a message comparison shows the missing exception.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMotorDFeException &e) {
        return e.mensagem();
    }
    return QStringLiteral("(nenhuma exceção)");
}

// An explicit table file in the test data folder. It holds made-up places such as XX, YY, CI, C1,
// ZZ and VV.
QString tabelaTeste()
{
    return QStringLiteral(RAVENDO_TEST_DATA_DIR "/tabela-teste.ini");
}

// $RAVENDO_HOME pointed at an empty folder, so the embedded table is the one read.
class PastaPrograma
{
public:
    // Saves the previous RAVENDO_HOME and points it at a fresh empty temporary folder. qgetenv
    // returns a null array when the variable is unset, which lets the destructor tell "unset" from
    // "set to empty".
    PastaPrograma() : m_antigo(qgetenv("RAVENDO_HOME")) { qputenv("RAVENDO_HOME", m_dir.path().toUtf8()); }
    ~PastaPrograma()
    {
        // The variable is restored in the destructor body, before m_dir removes the folder, so
        // later tests see the environment as it was.
        if (m_antigo.isNull())
            qunsetenv("RAVENDO_HOME");
        else
            qputenv("RAVENDO_HOME", m_antigo);
    }
    // A path inside the temporary program folder. A test writes a replacement table here.
    QString caminho(const QString &nome) const { return m_dir.filePath(nome); }

private:
    QByteArray m_antigo;
    QTemporaryDir m_dir;
};

} // namespace

// The expected section is the one where the URL was finally found, after any delegation or
// contingency mapping.
struct CasoTabela {
    const char *nome;
    const char *uf;
    TTipoEmissao tpEmis;
    TTipoAmbiente ambiente;
    const char *servico;
    const char *url;
    const char *secao;
};

class TabelaEmbutida : public testing::TestWithParam<CasoTabela>
{
};

TEST_P(TabelaEmbutida, UrlDoServico)
{
    const auto &c = GetParam();
    PastaPrograma pasta;
    TTabelaServicos tabela;
    // A table built without a file name falls back to the embedded table when the program folder
    // holds no table file.
    const TServicoTabela r =
        tabela.LerURL(QStringLiteral("NFe"), TTabelaServicos::Lugar(c.tpEmis, QString::fromLatin1(c.uf)), c.ambiente,
                      QString::fromLatin1(c.servico), 4.00);
    EXPECT_TRUE(tabela.Origem().isEmpty()) << "the embedded table is used";
    EXPECT_EQ(r.URL.toStdString(), c.url);
    EXPECT_EQ(r.Secao.toStdString(), c.secao);
    EXPECT_DOUBLE_EQ(r.Versao, 4.00);
}

// Some service names differ in case from one another (NFeAutorizacao, NfeAutorizacao), which the
// lookup must tolerate. AC and TO resolve to SVRS sections, MA to SVAN, and the SVC emission types
// to the SVC-AN and SVC-RS sections whatever the UF.
INSTANTIATE_TEST_SUITE_P(
    Estados, TabelaEmbutida,
    testing::Values(
        CasoTabela{"SP_Status_H", "SP", teNormal, taHomologacao, "NfeStatusServico",
                   "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx", "NFe_SP_H"},
        CasoTabela{"RS_Autorizacao_P", "RS", teNormal, taProducao, "NFeAutorizacao",
                   "https://nfe.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", "NFe_RS_P"},
        CasoTabela{"AM_Status_H", "AM", teNormal, taHomologacao, "NfeStatusServico",
                   "https://homnfe.sefaz.am.gov.br/services2/services/NfeStatusServico4", "NFe_AM_H"},
        CasoTabela{"AC_DelegaAoSVRS_H", "AC", teNormal, taHomologacao, "NfeStatusServico",
                   "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", "NFe_SVRS_H"},
        CasoTabela{"TO_DelegaAoSVRS_P", "TO", teNormal, taProducao, "NfeRetAutorizacao",
                   "https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx", "NFe_SVRS_P"},
        CasoTabela{"MA_DelegaAoSVAN_P", "MA", teNormal, taProducao, "RecepcaoEvento",
                   "https://www.sefazvirtual.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx", "NFe_SVAN_P"},
        CasoTabela{"SP_ContingenciaSVCAN_P", "SP", teSVCAN, taProducao, "NfeAutorizacao",
                   "https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx", "NFe_SVC-AN_P"},
        CasoTabela{"AM_ContingenciaSVCRS_H", "AM", teSVCRS, taHomologacao, "NfeStatusServico",
                   "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx",
                   "NFe_SVC-RS_H"}),
    [](const testing::TestParamInfo<CasoTabela> &i) { return std::string(i.param.nome); });

TEST(TTabelaServicos, NomeDaSecaoELugar)
{
    // Section names are model, place and environment joined by underscores, with H for homologação
    // and P for produção.
    EXPECT_EQ(TTabelaServicos::NomeSecao(QStringLiteral("NFe"), QStringLiteral("SP"), taHomologacao),
              QStringLiteral("NFe_SP_H"));
    EXPECT_EQ(TTabelaServicos::NomeSecao(QStringLiteral("NFe"), QStringLiteral("SVC-AN"), taProducao),
              QStringLiteral("NFe_SVC-AN_P"));
    // The SVC contingency types replace the UF with the SVC place. Other types, teContingencia
    // among them, keep the UF.
    EXPECT_EQ(TTabelaServicos::Lugar(teSVCAN, QStringLiteral("RS")), QStringLiteral("SVC-AN"));
    EXPECT_EQ(TTabelaServicos::Lugar(teSVCRS, QStringLiteral("SP")), QStringLiteral("SVC-RS"));
    EXPECT_EQ(TTabelaServicos::Lugar(teContingencia, QStringLiteral("SP")), QStringLiteral("SP"));
}

// pedida is the requested version. encontrada is the version of the key actually used, and 0 when
// that key has no version suffix.
struct CasoVersao {
    const char *nome;
    const char *secao; // place
    const char *servico;
    double pedida;
    const char *url;
    double encontrada;
};

class VersaoDoServico : public testing::TestWithParam<CasoVersao>
{
};

// Of the keys for a service, the one with the highest version not above the requested one is
// taken. For example, with 3.10 and 4.10 present and 4.00 requested, 3.10 wins.
TEST_P(VersaoDoServico, MaiorVersaoNaoAcimaDaPedida)
{
    const auto &c = GetParam();
    TTabelaServicos tabela(QStringLiteral("MotorNFeServicos"), tabelaTeste());
    const auto r = tabela.LerURL(QStringLiteral("NFe"), QString::fromLatin1(c.secao), taHomologacao,
                                 QString::fromLatin1(c.servico), c.pedida);
    EXPECT_EQ(r.URL.toStdString(), c.url);
    EXPECT_DOUBLE_EQ(r.Versao, c.encontrada);
}

// Other rules covered here: a key with an empty value is skipped in favour of a lower version,
// section and service names match without regard to case, and YY reaches XX's URLs by delegation.
INSTANTIATE_TEST_SUITE_P(
    Chaves, VersaoDoServico,
    testing::Values(
        CasoVersao{"So310Para400", "XX", "NfeStatusServico", 4.00, "https://xx.exemplo/status310", 3.10},
        CasoVersao{"Ignora410AcimaDe400", "XX", "NfeAutorizacao", 4.00, "https://xx.exemplo/aut310", 3.10},
        CasoVersao{"Pede200", "XX", "NfeAutorizacao", 2.00, "https://xx.exemplo/aut200", 2.00},
        CasoVersao{"ChaveSemVersao", "XX", "NfeConsultaCadastro", 4.00, "https://xx.exemplo/cadastro", 0},
        CasoVersao{"ChaveVaziaProcuraOutra", "XX", "NfeInutilizacao", 4.00, "https://xx.exemplo/inut310", 3.10},
        CasoVersao{"SemDiferencaDeCaixa", "xx", "NFESTATUSSERVICO", 3.10, "https://xx.exemplo/status310", 3.10},
        CasoVersao{"PorDelegacao", "YY", "NfeAutorizacao", 4.00, "https://xx.exemplo/aut310", 3.10}),
    [](const testing::TestParamInfo<CasoVersao> &i) { return std::string(i.param.nome); });

// Services that have entries in the auxiliary sections also get a namespace (Servico) and a
// SoapAction. The status service has none, so both come back empty.
TEST(TTabelaServicos, NamespaceEAcaoDasSecoesAuxiliares)
{
    TTabelaServicos tabela(QStringLiteral("MotorNFeServicos"), tabelaTeste());
    const auto r = tabela.LerURL(QStringLiteral("NFe"), QStringLiteral("XX"), taHomologacao,
                                 QStringLiteral("RecepcaoEvento"), 4.00);
    EXPECT_EQ(r.URL, QStringLiteral("https://xx.exemplo/evento"));
    EXPECT_EQ(r.Servico, QStringLiteral("http://xx.exemplo/wsdl/Evento"));
    EXPECT_EQ(r.SoapAction, QStringLiteral("http://xx.exemplo/acao/Evento"));

    const auto semAux = tabela.LerURL(QStringLiteral("NFe"), QStringLiteral("XX"), taHomologacao,
                                      QStringLiteral("NfeStatusServico"), 4.00);
    EXPECT_TRUE(semAux.Servico.isEmpty());
    EXPECT_TRUE(semAux.SoapAction.isEmpty());
}

struct CasoFalhaTabela {
    const char *nome;
    const char *modelo;
    const char *lugar;
    const char *servico;
    const char *mensagem;
};

class FalhaDaTabela : public testing::TestWithParam<CasoFalhaTabela>
{
};

TEST_P(FalhaDaTabela, Mensagem)
{
    const auto &c = GetParam();
    TTabelaServicos tabela(QStringLiteral("MotorNFeServicos"), tabelaTeste());
    EXPECT_EQ(mensagemDe([&] {
                  tabela.LerURL(QString::fromLatin1(c.modelo), QString::fromLatin1(c.lugar), taHomologacao,
                                QString::fromLatin1(c.servico), 4.00);
              }).toStdString(),
              std::string(c.mensagem));
}

// Cycle messages name the section where the lookup started, whether it points to itself (CI) or
// loops through a second section (C1). A missing delegation target is reported by the target's
// section name. Each message uses the table name, not the file path.
INSTANTIATE_TEST_SUITE_P(
    Textos, FalhaDaTabela,
    testing::Values(
        CasoFalhaTabela{"ModeloVazio", "", "SP", "NfeStatusServico", "ModeloDFe não pode ser vazio"},
        CasoFalhaTabela{"UFVazia", "NFe", "", "NfeStatusServico", "UF não pode ser vazia"},
        CasoFalhaTabela{"RedirecionaParaSi", "NFe", "CI", "NfeStatusServico",
                        "Redirecionamento circular detectado: Sessão \"NFe_CI_H\" no arquivo \"MotorNFeServicos\""},
        CasoFalhaTabela{"CicloDeDuas", "NFe", "C1", "NfeStatusServico",
                        "Redirecionamento circular detectado: Sessão \"NFe_C1_H\" no arquivo \"MotorNFeServicos\""},
        CasoFalhaTabela{"SecaoInexistente", "NFe", "QQ", "NfeStatusServico",
                        "Sessão \"NFe_QQ_H\", não encontrada no arquivo \"MotorNFeServicos\""},
        CasoFalhaTabela{"DelegaParaInexistente", "NFe", "ZZ", "NfeStatusServico",
                        "Sessão \"NFe_NAOEXISTE_H\", não encontrada no arquivo \"MotorNFeServicos\""},
        CasoFalhaTabela{"ServicoAusenteSemUsar", "NFe", "VV", "NfeStatusServico",
                        "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_VV_H\" no arquivo "
                        "\"MotorNFeServicos\""}),
    [](const testing::TestParamInfo<CasoFalhaTabela> &i) { return std::string(i.param.nome); });

TEST(TTabelaServicos, ArquivoNaPastaDoProgramaSubstituiOEmbutido)
{
    // The program folder is set for the whole test, so the explicit table below has to win while
    // the folder file is also present.
    PastaPrograma pasta;
    // Found without regard to case, as Windows would.
    ASSERT_TRUE(
        testsupport::writeFile(pasta.caminho(QStringLiteral("motornfeservicos.INI")),
                               QByteArrayLiteral("[NFe_SP_H]\nNfeStatusServico_4.00=https://local.exemplo/sp\n")));
    TTabelaServicos tabela;
    const auto r = tabela.LerURL(QStringLiteral("NFe"), QStringLiteral("SP"), taHomologacao,
                                 QStringLiteral("NfeStatusServico"), 4.00);
    EXPECT_EQ(r.URL, QStringLiteral("https://local.exemplo/sp"));
    // Origem gives the path of the file actually read, with the file name in the case it has on
    // disk.
    EXPECT_EQ(QFileInfo(tabela.Origem()).fileName(), QStringLiteral("motornfeservicos.INI"));
    // The replacement is the whole table: states it lacks are not taken from the embedded one.
    EXPECT_EQ(mensagemDe([&] {
                  tabela.LerURL(QStringLiteral("NFe"), QStringLiteral("RS"), taHomologacao,
                                QStringLiteral("NfeStatusServico"), 4.00);
              }),
              QStringLiteral("Sessão \"NFe_RS_H\", não encontrada no arquivo \"MotorNFeServicos\""));

    // An explicit file wins over both.
    TTabelaServicos explicita(QStringLiteral("MotorNFeServicos"), tabelaTeste());
    EXPECT_EQ(
        explicita
            .LerURL(QStringLiteral("NFe"), QStringLiteral("VV"), taHomologacao, QStringLiteral("NfeAutorizacao"), 4.00)
            .URL,
        QStringLiteral("https://vv.exemplo/aut"));
    EXPECT_EQ(explicita.Origem(), tabelaTeste());
}

TEST(TTabelaServicos, ArquivoExplicitoAusenteFalha)
{
    // Loading a missing explicit file fails at once. Here the message carries the full path, not
    // the table name.
    TTabelaServicos tabela(QStringLiteral("MotorNFeServicos"), QStringLiteral("/nao/existe/tabela.ini"));
    EXPECT_EQ(mensagemDe([&] { tabela.Carregar(); }), QStringLiteral("Arquivo: /nao/existe/tabela.ini não encontrado"));
}

TEST(TTabelaServicos, TabelaEmbutidaTemAsSecoesDeTodosOsEstados)
{
    PastaPrograma pasta;
    TTabelaServicos tabela;
    // Loads the table before any lookup.
    tabela.Carregar();
    const QStringList ufs =
        QStringLiteral("AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO")
            .split(QLatin1Char(' '));
    // 27 UFs × 2 environments × 6 services = 324 lookups. Each must resolve, through delegation
    // where needed, to an https URL at version 4.00.
    for (const QString &uf : ufs)
        for (TTipoAmbiente amb : {taProducao, taHomologacao})
            for (const char *servico : {"NfeStatusServico", "NfeAutorizacao", "NfeRetAutorizacao",
                                        "NfeConsultaProtocolo", "NfeInutilizacao", "RecepcaoEvento"}) {
                const auto r = tabela.LerURL(QStringLiteral("NFe"), uf, amb, QString::fromLatin1(servico), 4.00);
                EXPECT_TRUE(r.URL.startsWith(QLatin1String("https://"))) << uf.toStdString() << " " << servico;
                EXPECT_DOUBLE_EQ(r.Versao, 4.00) << uf.toStdString() << " " << servico;
            }
}
