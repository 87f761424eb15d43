// Settings and emitter data: the TabConfig2 keys and their read rules, numbers and series (on SQLite
// and PostgreSQL), the INI settings, the emitter check and the configure-first loop.
#include "tests/hostdb/BancoTeste.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uFuncoes.h"
#include "app/uTipos.h"
#include "hostdb/TabelasNFe.h"
#include "platform/Funcoes.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "tests/support/TestSupport.h"

#include <QSqlQuery>

using namespace bancoteste;

namespace
{

// The records start from scratch and boxes go to a scripted responder.
class EstadoLimpo
{
public:
    // Global state is reset on both construction and destruction; the destructor also clears the
    // screen hook so a lambda capturing test locals can't outlive the test.
    EstadoLimpo() : m_instalado(&m_respondedor) { ReiniciaEstadoGlobal(); }
    ~EstadoLimpo()
    {
        ReiniciaEstadoGlobal();
        DefineTelaConfiguracoes({});
    }
    RespondedorRoteirizado &respondedor() { return m_respondedor; }

private:
    // Declared before m_instalado so the responder exists when installed and, destroyed in reverse
    // order, is uninstalled before it goes away.
    RespondedorRoteirizado m_respondedor;
    RespondedorInstalado m_instalado;
};

// Keys in Controle order, so comparing with ChavesConfig checks creation order as well as the set.
QStringList ChavesNoBanco()
{
    QSqlQuery q(BancoHost());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT Key FROM TabConfig2 ORDER BY Controle")));
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// One entry per row, so a key repeated across TabConfig1 rows shows as several values.
QStringList ValoresDaChave(const QString &chave)
{
    QSqlQuery q(BancoHost());
    q.prepare(QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key=:k ORDER BY Controle"));
    q.bindValue(QStringLiteral(":k"), chave);
    EXPECT_TRUE(q.exec());
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// --- On both engines --------------------------------------------------------------------------------

class ConfigBanco : public TesteBanco
{
protected:
    ::testing::AssertionResult NaOrdemNoLog(const QStringList &trechos) const
    {
        // Each fragment is searched from the end of the previous match, so fragments must appear
        // in the given order and may not overlap; a miss reports the fragment and the whole log.
        const QString log = textoLog();
        qsizetype pos = 0;
        for (const QString &t : trechos) {
            pos = log.indexOf(t, pos);
            if (pos < 0)
                return ::testing::AssertionFailure() << "não encontrado (na ordem): " << t.toStdString() << "\n"
                                                     << log.toStdString();
            pos += t.size();
        }
        return ::testing::AssertionSuccess();
    }

    EstadoLimpo m_estado;
};

TEST_P(ConfigBanco, CriaChavesConfigCreatesEveryKeyOnceInOrder)
{
    // With TabConfig1 empty, a row "NFe.0" is created first, then one empty-valued row per key.
    CriaChavesConfig();
    // An empty TabConfig1 gets its row "NFe.0"; each key one empty row.
    QSqlQuery q(BancoHost());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Descricao FROM TabConfig1")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("NFe.0"));
    EXPECT_FALSE(q.next());
    EXPECT_EQ(ChavesNoBanco(), ChavesConfig());
    // 34 keys per TabConfig1 row; the two-row case below expects 2 × 34 = 68.
    EXPECT_EQ(ChavesConfig().size(), 34);
    EXPECT_EQ(ValoresDaChave(QStringLiteral("NFe.Versao")), QStringList{QString()});

    // A second run adds nothing; a key already set keeps its value.
    ASSERT_TRUE(GravaConfig2(QStringLiteral("NFe.Versao"), QStringLiteral("4")));
    CriaChavesConfig();
    EXPECT_EQ(ChavesNoBanco().size(), 34);
    EXPECT_EQ(ValoresDaChave(QStringLiteral("NFe.Versao")), QStringList{QStringLiteral("4")});
}

TEST_P(ConfigBanco, NumbersAndSeriesOnEveryTabConfig1Row)
{
    Executa(QStringLiteral("INSERT INTO TabConfig1(Descricao) VALUES ('NFe.0')"));
    Executa(QStringLiteral("INSERT INTO TabConfig1(Descricao) VALUES ('NFe.1')"));
    CriaChavesConfig();
    EXPECT_EQ(ChavesNoBanco().size(), 68);

    // Fresh keys: number 0 and (empty value) series 0.
    EXPECT_EQ(TNFE::UltimoNumeroNota(taHomologacao, false), 0);
    EXPECT_EQ(TNFE::NumeroSerieNota(taProducao, false), 0);

    // AtualizaNumeroNota writes the key of the environment held in Configuracoes on every
    // TabConfig1 row, so 57 appears twice; the second argument picks the SCAN key.
    Configuracoes.AmbienteEmissao = taHomologacao;
    EXPECT_TRUE(TNFE::AtualizaNumeroNota(57, false));
    EXPECT_TRUE(TNFE::AtualizaNumeroNota(901, true));
    EXPECT_EQ(ValoresDaChave(QStringLiteral("NFe.NumDocHomologacao")),
              (QStringList{QStringLiteral("57"), QStringLiteral("57")}));
    EXPECT_EQ(ValoresDaChave(QStringLiteral("NFe.NumDocHomologacaoSCAN")),
              (QStringList{QStringLiteral("901"), QStringLiteral("901")}));
    EXPECT_EQ(TNFE::UltimoNumeroNota(taHomologacao, false), 57);
    EXPECT_EQ(TNFE::UltimoNumeroNota(taHomologacao, true), 901);
    EXPECT_EQ(TNFE::UltimoNumeroNota(taProducao, false), 0);

    // After switching to production, the homologation number stays 57 while production gets 3.
    Configuracoes.AmbienteEmissao = taProducao;
    EXPECT_TRUE(TNFE::AtualizaNumeroNota(3, false));
    EXPECT_EQ(TNFE::UltimoNumeroNota(taProducao, false), 3);
    EXPECT_EQ(TNFE::UltimoNumeroNota(taHomologacao, false), 57);

    ASSERT_TRUE(GravaConfig2(QStringLiteral("NFe.NumSerieProducaoSCAN"), QStringLiteral("900")));
    EXPECT_EQ(TNFE::NumeroSerieNota(taProducao, true), 900);
    // A key with no row can't be written, and GravaConfig2 returns false.
    EXPECT_FALSE(GravaConfig2(QStringLiteral("NFe.ChaveQueNaoExiste"), QStringLiteral("1")));

    // Zero or less is refused and nothing is written.
    EXPECT_FALSE(TNFE::AtualizaNumeroNota(0, false));
    EXPECT_FALSE(TNFE::AtualizaNumeroNota(-4, false));
    EXPECT_EQ(TNFE::UltimoNumeroNota(taProducao, false), 3);
    EXPECT_TRUE(textoLog().contains(
        QStringLiteral(" - ERRO: Não foi possível atualizar o número da NFe, valor passado para a função "
                       "TNFE.AtualizaNumeroNota menor ou igual a zero.\n")));
    EXPECT_TRUE(textoLog().contains(QStringLiteral(" - Atualizando o numero da NFe (57)\n")));
    EXPECT_TRUE(m_estado.respondedor().registros().isEmpty());
}

// Codes "2", "2", "3" read as crtSimplesExcessoReceita, taProducao and ve310, each with its pair
// of log lines in call order.
TEST_P(ConfigBanco, RegimeEnvironmentAndVersionAreReadFromTheTable)
{
    CriaChavesConfig();
    GravaConfig2(QStringLiteral("NFe.CRT"), QStringLiteral("2"));
    GravaConfig2(QStringLiteral("NFe.Ambiente"), QStringLiteral("2"));
    GravaConfig2(QStringLiteral("NFe.Versao"), QStringLiteral("3"));
    LeCRT();
    LeAmbiente();
    LeVersao();
    EXPECT_EQ(DadosEmitente.CRT, crtSimplesExcessoReceita);
    EXPECT_EQ(Configuracoes.AmbienteEmissao, taProducao);
    EXPECT_EQ(Configuracoes.VersaoNFe, ve310);
    EXPECT_TRUE(NaOrdemNoLog(
        {QStringLiteral(" - Verificando o Regime de Tributação\n"),
         QStringLiteral(" - Regime tributário: Simples nacional com excesso de receita\n"),
         QStringLiteral(" - Verificando o ambiente de emissão da NFe\n"), QStringLiteral(" - Ambiente retornado: 2\n"),
         QStringLiteral(" - Verificando a versão para emissão da NFe\n"), QStringLiteral(" - Versão retornada: 3\n")}));
}

// With the session closed, each reader shows one box and falls back: CRT becomes crtRegimeNormal
// though it was Simples Nacional before, the environment taHomologacao, the version ve310, the
// number 0 and the series 1.
TEST_P(ConfigBanco, QueryFailuresAreShownAndTheDefaultsUsed)
{
    DadosEmitente.CRT = crtSimplesNacional;
    FechaSessaoBD();
    LeCRT();
    LeAmbiente();
    LeVersao();
    EXPECT_EQ(TNFE::UltimoNumeroNota(taProducao, false), 0);
    EXPECT_EQ(TNFE::NumeroSerieNota(taProducao, false), 1);
    EXPECT_FALSE(GravaConfig2(QStringLiteral("NFe.CRT"), QStringLiteral("1")));
    EXPECT_EQ(DadosEmitente.CRT, crtRegimeNormal);
    EXPECT_EQ(Configuracoes.AmbienteEmissao, taHomologacao);
    EXPECT_EQ(Configuracoes.VersaoNFe, ve310);

    const QString motivo = QStringLiteral("A sessão do banco de dados não está aberta.");
    const auto &r = m_estado.respondedor().registros();
    // Five boxes for six calls: one each from LeCRT, LeAmbiente, LeVersao, UltimoNumeroNota and
    // NumeroSerieNota, in that order, while the failing GravaConfig2 adds none.
    ASSERT_EQ(r.size(), 5) << m_estado.respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.at(0).titulo, QStringLiteral("Atenção:"));
    EXPECT_EQ(r.at(0).texto, QStringLiteral("Erro ao connsultar a tabela de configurações: ") + motivo);
    EXPECT_EQ(r.at(1).texto, QStringLiteral("Erro ao consultar a tabela de configurações: ") + motivo);
    EXPECT_EQ(r.at(2).texto, QStringLiteral("Erro ao consultar a tabela de configurações: ") + motivo);
    EXPECT_EQ(r.at(3).texto,
              QStringLiteral("Ocorreu um erro na verificação do último número de NFe emitida, mensagem de erro: ") +
                  motivo);
    EXPECT_EQ(r.at(4).texto,
              QStringLiteral("Ocorreu um erro na leitura da configuração da série da NFe, mensagem de erro: ") +
                  motivo);
    for (const auto &m : r)
        EXPECT_EQ(m.tipo, 1);
    EXPECT_TRUE(textoLog().contains(
        QStringLiteral(" - Ocorreu um erro do tipo EDatabaseError em TNFE.UltimoNumeroNota com a mensagem: ") +
        motivo));
    EXPECT_TRUE(textoLog().contains(
        QStringLiteral(" - Ocorreu um erro do tipo EDatabaseError em TNFE.NumeroSerieNota com a mensagem: ") + motivo));
    EXPECT_TRUE(
        textoLog().contains(QStringLiteral(" - Ocorreu um erro do tipo EDatabaseError com a mensagem: ") + motivo));
}

// Each ConfigBanco test runs once per engine, named by NomeMotor.
INSTANTIATE_TEST_SUITE_P(Motores, ConfigBanco, ::testing::Values(Motor::SQLite, Motor::PostgreSQL), NomeMotor);

// --- Read rules per key (SQLite) -------------------------------------------------------------------------

// A session on a fresh SQLite host database with one TabConfig1 row.
class BancoSQLite : public ::testing::Test
{
protected:
    // Fresh database and schema plus a single TabConfig1 row, so each key created later has
    // exactly one row.
    void SetUp() override
    {
        ASSERT_TRUE(m_banco.pronto()) << m_banco.erro().toStdString();
        runlog::Abre(m_banco.pasta() + QStringLiteral("/Ravendo.log"));
        QString erro;
        ASSERT_TRUE(IniciaSessionBD(m_banco.config(), &erro)) << erro.toStdString();
        ASSERT_TRUE(CriaEsquemaBD(BancoHost(), &erro)) << erro.toStdString();
        Executa(QStringLiteral("INSERT INTO TabConfig1(Descricao) VALUES ('NFe.0')"));
    }
    void TearDown() override
    {
        // The session is closed before the log, so closing can still write to it.
        FechaSessaoBD();
        runlog::Fecha();
    }
    QString textoLog() const
    {
        return QString::fromUtf8(testsupport::readFile(m_banco.pasta() + QStringLiteral("/Ravendo.log")));
    }

    BancoVazio m_banco{Motor::SQLite};
    EstadoLimpo m_estado;
};

// The order must match the chaves array in the read-rules test, which is indexed by this enum's
// value.
enum class Leitura { Ambiente, Versao, CRT, NumDoc, NumSerie };

struct CasoLeitura {
    const char *nome;
    Leitura leitura;
    const char *valor; // nullptr: the key has no row
    int esperado;
};

void PrintTo(const CasoLeitura &c, std::ostream *os)
{
    *os << c.nome;
}

class RegrasLeitura : public BancoSQLite, public ::testing::WithParamInterface<CasoLeitura>
{
};

TEST_P(RegrasLeitura, MissingEmptyAndNonNumericValues)
{
    const CasoLeitura &c = GetParam();
    static const char *const chaves[] = {"NFe.Ambiente", "NFe.Versao", "NFe.CRT", "NFe.NumDocProducao",
                                         "NFe.NumSerieProducao"};
    const QString chave = QString::fromLatin1(chaves[int(c.leitura)]);
    // With a value, the key's row is created and set; with nullptr the key has no row at all.
    if (c.valor) {
        CriaChaveConfig2(chave);
        ASSERT_TRUE(GravaConfig2(chave, QString::fromUtf8(c.valor)));
    }
    int lido = -1;
    switch (c.leitura) {
    case Leitura::Ambiente:
        // Preset to production so a fallback to homologation can be seen.
        Configuracoes.AmbienteEmissao = taProducao;
        LeAmbiente();
        lido = Configuracoes.AmbienteEmissao;
        break;
    case Leitura::Versao:
        LeVersao();
        lido = Configuracoes.VersaoNFe;
        break;
    case Leitura::CRT:
        DadosEmitente.CRT = crtSimplesNacional; // what "7" must keep
        LeCRT();
        lido = DadosEmitente.CRT;
        break;
    case Leitura::NumDoc:
        lido = TNFE::UltimoNumeroNota(taProducao, false);
        break;
    case Leitura::NumSerie:
        lido = TNFE::NumeroSerieNota(taProducao, false);
        break;
    }
    EXPECT_EQ(lido, c.esperado);
    // No read rule shows a box, even for missing or non-numeric values.
    EXPECT_TRUE(m_estado.respondedor().registros().isEmpty());
    // Only the environment and version readers log the empty query when the row is missing.
    if (!c.valor && (c.leitura == Leitura::Ambiente || c.leitura == Leitura::Versao)) {
        EXPECT_TRUE(textoLog().contains(
            QStringLiteral(" - A consulta SELECT TabConfig2.Value FROM TabConfig2 WHERE TabConfig2.Key=\"") + chave +
            QStringLiteral("\" ORDER BY TabConfig2.Controle não retornou nenhum registro.\n")))
            << textoLog().toStdString();
    }
}

// Worked rules: Ambiente gives production only for "2", anything else homologation; Versao gives
// ve310 for "3" or a missing row, and ve400 for every other value, even empty or "4.00"; CRT maps
// "1" and "2", gives regime normal for "3", empty, text or no row, and keeps the previous value
// for "7"; NumDoc gives 0 unless numeric; NumSerie gives 1 for no row or text but 0 for an empty
// value.
INSTANTIATE_TEST_SUITE_P(Casos, RegrasLeitura,
                         ::testing::Values(CasoLeitura{"AmbienteSemLinha", Leitura::Ambiente, nullptr, taHomologacao},
                                           CasoLeitura{"AmbienteVazio", Leitura::Ambiente, "", taHomologacao},
                                           CasoLeitura{"AmbienteTexto", Leitura::Ambiente, "prod", taHomologacao},
                                           CasoLeitura{"AmbienteProducao", Leitura::Ambiente, "2", taProducao},
                                           CasoLeitura{"AmbienteHomologacao", Leitura::Ambiente, "1", taHomologacao},
                                           CasoLeitura{"AmbienteZero", Leitura::Ambiente, "0", taHomologacao},
                                           CasoLeitura{"AmbienteTres", Leitura::Ambiente, "3", taHomologacao},
                                           CasoLeitura{"VersaoSemLinha", Leitura::Versao, nullptr, ve310},
                                           CasoLeitura{"VersaoVazia", Leitura::Versao, "", ve400},
                                           CasoLeitura{"VersaoTexto", Leitura::Versao, "4.00", ve400},
                                           CasoLeitura{"VersaoTres", Leitura::Versao, "3", ve310},
                                           CasoLeitura{"VersaoQuatro", Leitura::Versao, "4", ve400},
                                           CasoLeitura{"VersaoDois", Leitura::Versao, "2", ve400},
                                           CasoLeitura{"CRTSemLinha", Leitura::CRT, nullptr, crtRegimeNormal},
                                           CasoLeitura{"CRTVazio", Leitura::CRT, "", crtRegimeNormal},
                                           CasoLeitura{"CRTTexto", Leitura::CRT, "SN", crtRegimeNormal},
                                           CasoLeitura{"CRTUm", Leitura::CRT, "1", crtSimplesNacional},
                                           CasoLeitura{"CRTDois", Leitura::CRT, "2", crtSimplesExcessoReceita},
                                           CasoLeitura{"CRTTres", Leitura::CRT, "3", crtRegimeNormal},
                                           CasoLeitura{"CRTSeteMantem", Leitura::CRT, "7", crtSimplesNacional},
                                           CasoLeitura{"NumDocSemLinha", Leitura::NumDoc, nullptr, 0},
                                           CasoLeitura{"NumDocVazio", Leitura::NumDoc, "", 0},
                                           CasoLeitura{"NumDocTexto", Leitura::NumDoc, "doze", 0},
                                           CasoLeitura{"NumDocNumero", Leitura::NumDoc, "41", 41},
                                           CasoLeitura{"NumSerieSemLinha", Leitura::NumSerie, nullptr, 1},
                                           CasoLeitura{"NumSerieVazia", Leitura::NumSerie, "", 0},
                                           CasoLeitura{"NumSerieTexto", Leitura::NumSerie, "A", 1},
                                           CasoLeitura{"NumSerieNumero", Leitura::NumSerie, "5", 5}),
                         [](const ::testing::TestParamInfo<CasoLeitura> &caso) {
                             // The case name becomes the test's name suffix, so names must be
                             // unique and usable as identifiers.
                             return std::string(caso.param.nome);
                         });

// --- The emitter check ------------------------------------------------------------------------------------

void EmitenteValido()
{
    // A baseline that passes every check; each case changes one thing so that only its line is
    // expected.
    DadosEmitente.CNPJ = QStringLiteral("11.222.333/0001-81");
    DadosEmitente.IE = QStringLiteral("110.042.490.114");
    DadosEmitente.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    DadosEmitente.Logradouro = QStringLiteral("Avenida Paulista");
    DadosEmitente.Numero = QStringLiteral("1000");
    DadosEmitente.Bairro = QStringLiteral("Bela Vista");
    DadosEmitente.Municipio = QStringLiteral("São Paulo");
    DadosEmitente.UF = QStringLiteral("SP");
    // The CEP is held as a number, so its leading zero is gone.
    DadosEmitente.CEP = 1310100;
    DadosEmitente.Telefone = QStringLiteral("1133334444");
    Configuracoes.AmbienteEmissao = taHomologacao;
}

struct CasoEmitente {
    const char *nome;
    std::function<void()> muda;
    QStringList linhas;
};

void PrintTo(const CasoEmitente &c, std::ostream *os)
{
    *os << c.nome;
}

// The IBGE row is upper-case and unaccented, yet the baseline "São Paulo" is found; the "Estado"
// case shows the lookup also depends on the UF.
class Emitente : public BancoSQLite, public ::testing::WithParamInterface<CasoEmitente>
{
protected:
    void SetUp() override
    {
        BancoSQLite::SetUp();
        Executa(QStringLiteral(
            "INSERT INTO TabIBGE(CODIGO, MUNICIPIO, UNIDADE_FE) VALUES (3550308, 'SAO PAULO', 'SAO PAULO')"));
        EmitenteValido();
    }
};

TEST_P(Emitente, EachFaultGivesItsLine)
{
    // The valid case has no change to apply.
    if (GetParam().muda)
        GetParam().muda();
    const QStringList linhas = ValidaEmitente(true);
    EXPECT_EQ(linhas, GetParam().linhas);
    // The session flag follows the result: valid exactly when no line is returned.
    EXPECT_EQ(Sessao.ConfigsValidas, GetParam().linhas.isEmpty());
    const auto &r = m_estado.respondedor().registros();
    if (GetParam().linhas.isEmpty()) {
        EXPECT_TRUE(r.isEmpty());
    } else {
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.first().tipo, 1);
        EXPECT_EQ(r.first().titulo, QStringLiteral("Configurações"));
        // The box is the fixed header, a blank line, then the lines joined by newlines.
        EXPECT_EQ(r.first().texto, QStringLiteral("As seguintes configurações estão incorretas:\n\n") +
                                       GetParam().linhas.join(QLatin1Char('\n')));
    }
    // Without the show flag the same lines come back and nothing is shown.
    m_estado.respondedor().limpa();
    // Without the show flag the same lines come back but no box appears.
    EXPECT_EQ(ValidaEmitente(false), GetParam().linhas);
    EXPECT_TRUE(m_estado.respondedor().registros().isEmpty());
}

// The expected lists fix the order of the checks, as "Vazio" shows all eleven; a malformed CEP
// hides the other-state CEP line, the environment isn't part of the emitter data so "Vazio" has no
// line for it, and telephones of 6 and 14 characters pass while 5 and 15 fail.
INSTANTIATE_TEST_SUITE_P(
    Casos, Emitente,
    ::testing::Values(
        CasoEmitente{"Valido", {}, {}},
        CasoEmitente{"CNPJ",
                     [] { DadosEmitente.CNPJ = QStringLiteral("11.222.333/0001-80"); },
                     {QStringLiteral("- CNPJ do emitente inválido")}},
        CasoEmitente{"IE",
                     [] { DadosEmitente.IE = QStringLiteral("110.042.490.115"); },
                     {QStringLiteral("- Inscrição estadual do emitente inválida")}},
        CasoEmitente{"IEIsentoEmSP",
                     [] { DadosEmitente.IE = QStringLiteral("ISENTO"); },
                     {QStringLiteral("- Inscrição estadual do emitente inválida")}},
        CasoEmitente{"RazaoSocial",
                     [] { DadosEmitente.RazaoSocial.clear(); },
                     {QStringLiteral("- Razão social do emitente inválida")}},
        CasoEmitente{"Logradouro",
                     [] { DadosEmitente.Logradouro.clear(); },
                     {QStringLiteral("- Logradouro do endereço do emitente inválido")}},
        CasoEmitente{"Numero",
                     [] { DadosEmitente.Numero.clear(); },
                     {QStringLiteral("- Número do endereço do emitente inválido")}},
        CasoEmitente{"Bairro", [] { DadosEmitente.Bairro.clear(); }, {QStringLiteral("- Bairro do emitente inválido")}},
        // The two city checks are independent: an empty city is not found either.
        CasoEmitente{"MunicipioVazio",
                     [] { DadosEmitente.Municipio.clear(); },
                     {QStringLiteral("- Município do emitente não informado"),
                      QStringLiteral("- Município não localizado na base dados do IBGE")}},
        CasoEmitente{"MunicipioDesconhecido",
                     [] { DadosEmitente.Municipio = QStringLiteral("Atlântida"); },
                     {QStringLiteral("- Município não localizado na base dados do IBGE")}},
        CasoEmitente{
            "CEPMalFormado", [] { DadosEmitente.CEP = 0; }, {QStringLiteral("- O CEP informado não é válido.")}},
        CasoEmitente{"CEPDeOutroEstado",
                     [] { DadosEmitente.CEP = 20040901; },
                     {QStringLiteral("- O CEP informado não pertence ao estado \"SP\".")}},
        CasoEmitente{"Telefone5",
                     [] { DadosEmitente.Telefone = QStringLiteral("12345"); },
                     {QStringLiteral("- Telefone do emitente inválido")}},
        CasoEmitente{"Telefone6", [] { DadosEmitente.Telefone = QStringLiteral("123456"); }, {}},
        CasoEmitente{"Telefone14", [] { DadosEmitente.Telefone = QStringLiteral("(11) 3333-4444"); }, {}},
        CasoEmitente{"Telefone15",
                     [] { DadosEmitente.Telefone = QStringLiteral("(11) 93333-4444"); },
                     {QStringLiteral("- Telefone do emitente inválido")}},
        CasoEmitente{"Ambiente",
                     [] { Configuracoes.AmbienteEmissao = 5; },
                     {QStringLiteral("- Ambiente de emissão da NFe não foi selecionado")}},
        CasoEmitente{"Estado",
                     [] { DadosEmitente.UF = QStringLiteral("S"); },
                     {QStringLiteral("- Inscrição estadual do emitente inválida"),
                      QStringLiteral("- Município não localizado na base dados do IBGE"),
                      QStringLiteral("- Estado do emitente inválido"),
                      QStringLiteral("- O CEP informado não pertence ao estado \"S\".")}},
        CasoEmitente{
            "Vazio",
            [] { DadosEmitente = TDadosEmitente(); },
            {QStringLiteral("- CNPJ do emitente inválido"), QStringLiteral("- Inscrição estadual do emitente inválida"),
             QStringLiteral("- Razão social do emitente inválida"),
             QStringLiteral("- Logradouro do endereço do emitente inválido"),
             QStringLiteral("- Número do endereço do emitente inválido"),
             QStringLiteral("- Bairro do emitente inválido"), QStringLiteral("- Município do emitente não informado"),
             QStringLiteral("- Município não localizado na base dados do IBGE"),
             QStringLiteral("- Estado do emitente inválido"), QStringLiteral("- O CEP informado não é válido."),
             QStringLiteral("- Telefone do emitente inválido")}}),
    [](const ::testing::TestParamInfo<CasoEmitente> &caso) { return std::string(caso.param.nome); });

// --- The configure-first loop -------------------------------------------------------------------------------

const QString kAvisoEmitir =
    QStringLiteral("Para emitir NF-e, será necessário configurar corretamente os dados da empresa emitente. A "
                   "seguir será exibida a tela para fazer esta configuração.");
// The refusal wording shared with the parameterized cases, here for the emit operation.
const QString kRecusaEmitir =
    QStringLiteral("Não é possível emitir NF-e neste momento, pois as configurações do emitente não foram "
                   "feitas ou estão incorretas.");

// Valid settings return true at once, with no warning and no screen.
TEST(ExigeConfiguracao, ValidSettingsShowNothing)
{
    EstadoLimpo estado;
    Sessao.ConfigsValidas = true;
    int aberturas = 0;
    DefineTelaConfiguracoes([&] {
        ++aberturas;
        return true;
    });
    EXPECT_TRUE(ExigeConfiguracao(operacao::EmitirNFe));
    EXPECT_EQ(aberturas, 0);
    EXPECT_TRUE(estado.respondedor().registros().isEmpty());
}

// Each round shows a warning box (kind 0), then opens the screen; a screen confirmed without
// making the settings valid leads to another round, so two openings give two warnings.
TEST(ExigeConfiguracao, TheScreenIsOpenedUntilTheSettingsAreValid)
{
    EstadoLimpo estado;
    // The first time the user confirms without fixing anything; the second time the screen fixes
    // the emitter.
    int aberturas = 0;
    DefineTelaConfiguracoes([&] {
        if (++aberturas == 2)
            Sessao.ConfigsValidas = true;
        return true;
    });
    EXPECT_TRUE(ExigeConfiguracao(operacao::EmitirNFe));
    EXPECT_EQ(aberturas, 2);
    const auto &r = estado.respondedor().registros();
    ASSERT_EQ(r.size(), 2);
    for (const auto &m : r) {
        EXPECT_EQ(m.tipo, 0);
        EXPECT_EQ(m.titulo, QStringLiteral("Inicialização"));
        EXPECT_EQ(m.texto, kAvisoEmitir);
    }
}

struct CasoOperacao {
    int operacao;
    const char *texto;
};

class ExigeConfiguracaoCancelada : public ::testing::TestWithParam<CasoOperacao>
{
};

// A cancelled screen ends the loop after one opening with a refusal box of kind 1 and a false
// result.
TEST_P(ExigeConfiguracaoCancelada, EndsWithTheRefusal)
{
    EstadoLimpo estado;
    int aberturas = 0;
    DefineTelaConfiguracoes([&] {
        ++aberturas;
        return false;
    });
    EXPECT_FALSE(ExigeConfiguracao(GetParam().operacao));
    EXPECT_EQ(aberturas, 1);
    // The operation code picks the phrase placed in both the warning and the refusal; code 0 gives
    // the server-communication phrase.
    const QString op = QString::fromUtf8(GetParam().texto);
    const auto &r = estado.respondedor().registros();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(
        r.at(0).texto,
        QStringLiteral("Para ") + op +
            QStringLiteral(", será necessário configurar corretamente os dados da empresa emitente. A seguir será "
                           "exibida a tela para fazer esta configuração."));
    EXPECT_EQ(r.at(1).tipo, 1);
    EXPECT_EQ(r.at(1).titulo, QStringLiteral("Inicialização"));
    EXPECT_EQ(
        r.at(1).texto,
        QStringLiteral("Não é possível ") + op +
            QStringLiteral(" neste momento, pois as configurações do emitente não foram feitas ou estão incorretas."));
}

INSTANTIATE_TEST_SUITE_P(Operacoes, ExigeConfiguracaoCancelada,
                         ::testing::Values(CasoOperacao{1, "emitir NF-e"}, CasoOperacao{2, "cancelar NF-e"},
                                           CasoOperacao{3, "inutilizar numeração de NF-e"},
                                           CasoOperacao{0, "que este software se comunique com o servidor do governo"}),
                         [](const ::testing::TestParamInfo<CasoOperacao> &caso) {
                             // Names the case by its operation code, e.g. "op3".
                             return "op" + std::to_string(caso.param.operacao);
                         });

// With no screen hook installed, the warning is followed at once by the refusal and the result is
// false.
TEST(ExigeConfiguracao, WithoutAScreenItRefusesAtOnce)
{
    EstadoLimpo estado;
    EXPECT_FALSE(ExigeConfiguracao(operacao::EmitirNFe));
    EXPECT_EQ(estado.respondedor().textos(), (QStringList{kAvisoEmitir, kRecusaEmitir}));
}

// --- INI settings -------------------------------------------------------------------------------------------

class ConfiguracoesINI : public ::testing::Test
{
protected:
    // Points the host, configuration and preference INIs at files in a temporary folder, and
    // replaces the printer source with two fixed printers plus a default taken from m_padrao, so
    // each test can change the default.
    void SetUp() override
    {
        runlog::Abre(m_pasta.path() + QStringLiteral("/Ravendo.log"));
        Sessao.PastaDeDados = m_pasta.path() + QLatin1Char('/');
        DefineIniHost(std::make_unique<TIniFile>(m_pasta.path() + QStringLiteral("/ORVO.INI")));
        Sessao.INIConfiguracoes = std::make_unique<TIniFile>(m_pasta.path() + QStringLiteral("/config.Ravendo.ini"));
        Sessao.INIPreferencias = std::make_unique<TIniFile>(m_pasta.path() + QStringLiteral("/pref.Ravendo.ini"));
        DefineFonteImpressoras({[] {
                                    return QStringList{QStringLiteral("Laser"), QStringLiteral("Jato")};
                                },
                                [this] { return m_padrao; }});
    }
    void TearDown() override
    {
        // Printer source and decimals are restored so later tests see the defaults.
        DefineFonteImpressoras({});
        DefineCasasDecimais(2);
        runlog::Fecha();
    }
    QTemporaryDir m_pasta;
    EstadoLimpo m_estado;
    QString m_padrao = QStringLiteral("Jato");
};

TEST_F(ConfiguracoesINI, EmptyFilesGiveTheDefaults)
{
    // None of the files exist yet, so every value below is the reader's own default.
    LeDadosEmitente();
    LeConfiguracoesINI();
    EXPECT_EQ(DadosEmitente.CEP, 0);
    EXPECT_EQ(DadosEmitente.CodMunicipio, 0);
    EXPECT_EQ(DadosEmitente.Logotipo, QString());
    EXPECT_EQ(Configuracoes.nCasasDecimais, 2);
    EXPECT_EQ(Configuracoes.CSTPis, QStringLiteral("99"));
    EXPECT_EQ(Configuracoes.CSTCofins, QStringLiteral("99"));
    EXPECT_EQ(Configuracoes.Impressora, QStringLiteral("Jato")); // the selected printer, not the first
    EXPECT_EQ(Configuracoes.IMpressoraIndex, 0);
    EXPECT_EQ(Configuracoes.NumCopiasImpressao, 0);
    EXPECT_TRUE(Configuracoes.ExibeDanfe);
    EXPECT_TRUE(Configuracoes.PedeCaminhoPDF);
    EXPECT_FALSE(Configuracoes.PDFAux);
    const TConfiguracoesEstacao &e = ConfiguracoesEstacao;
    EXPECT_EQ(e.PercDesconto, 0.0);
    EXPECT_EQ(e.TEFComprovanteTamFonte, 8);
    EXPECT_EQ(e.VendaCx2, QStringLiteral("0"));
    EXPECT_EQ(e.VendaCx3, QStringLiteral("0"));
    // A default taken from the reader, with no file behind it.
    EXPECT_EQ(e.SecProt, 2720);
    EXPECT_FALSE(e.VendaLancarNoCaixa);
    EXPECT_EQ(e.PesquisaPor, 0);

    // With "Laser" as the default, the printer name read is empty.
    m_padrao = QStringLiteral("Laser");
    LeConfiguracoesINI();
    EXPECT_EQ(Configuracoes.Impressora, QString());
}

TEST_F(ConfiguracoesINI, ValuesAreReadWithTheirTypes)
{
    // The host INI uses CRLF line ends and a non-UTF-8 byte in the city, which must read back as
    // "São Paulo"; "sp" becomes "SP", "01310-100" becomes 1310100, "355030x" gives 0, a Windows
    // logo path keeps only its file name inside the data folder, and "7,5" reads as 7.5.
    testsupport::writeFile(
        m_pasta.path() + QStringLiteral("/ORVO.INI"),
        "[Geral]\r\nCnpj=11.222.333/0001-81\r\nEstado=sp\r\nCEP=01310-100\r\nCodCidade=355030x\r\nCidade=S\xe3o "
        "Paulo\r\n"
        "Logotipo=C:\\Orvo\\logo.bmp\r\n[Ravendo.exe]\r\nCasasDecimais=3\r\nCSTPIS=49\r\n[PV]\r\nPercDesconto=7,5\r\n");
    // The configuration INI uses plain LF line ends and a dot decimal ("60.5"); "001" stays text
    // with its zeros.
    testsupport::writeFile(
        m_pasta.path() + QStringLiteral("/config.Ravendo.ini"),
        "[DANFE]\nImpressora=PDF\nNumCopiasImpressao=2\nMostraDanfe=0\nCaminhoPDF=/srv/pdf/\nPDFAux=1\n"
        "[TEF]\nPontoCaptura=12\n[Venda]\nCx2=5\nLancarNoCaixa=1\n[Emissao]\nSecProt=2048\n[GLP]\npGLP=60.5\n"
        "[ECF]\nNumeroECF=001\n");
    testsupport::writeFile(m_pasta.path() + QStringLiteral("/pref.Ravendo.ini"),
                           "[Login]\nUsuario=CAIXA\n[Venda]\nAceitaCheque=1\n[Pesquisa]\nPesquisaPor=3\n");
    LeDadosEmitente();
    LeConfiguracoesINI();
    EXPECT_EQ(DadosEmitente.UF, QStringLiteral("SP"));
    EXPECT_EQ(DadosEmitente.CEP, 1310100);
    EXPECT_EQ(DadosEmitente.CodMunicipio, 0);
    EXPECT_EQ(DadosEmitente.Municipio, QStringLiteral("São Paulo"));
    EXPECT_EQ(DadosEmitente.Logotipo, m_pasta.path() + QStringLiteral("/logo.bmp"));
    EXPECT_EQ(DadosEmitente.CNPJ, QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(Configuracoes.nCasasDecimais, 3);
    EXPECT_EQ(CasasDecimais(), 3);
    EXPECT_EQ(Configuracoes.CSTPis, QStringLiteral("49"));
    EXPECT_EQ(Configuracoes.Impressora, QStringLiteral("PDF"));
    EXPECT_EQ(Configuracoes.NumCopiasImpressao, 2);
    EXPECT_FALSE(Configuracoes.ExibeDanfe);
    EXPECT_EQ(Configuracoes.CaminhoPDFPadrao, QStringLiteral("/srv/pdf/"));
    EXPECT_TRUE(Configuracoes.PDFAux);
    const TConfiguracoesEstacao &e = ConfiguracoesEstacao;
    EXPECT_EQ(e.PercDesconto, 7.5);
    EXPECT_EQ(e.TEFPontoCaptura, QStringLiteral("12"));
    EXPECT_EQ(e.VendaCx2, QStringLiteral("5"));
    EXPECT_TRUE(e.VendaLancarNoCaixa);
    EXPECT_EQ(e.SecProt, 2048);
    EXPECT_EQ(e.pGLP, 60.5);
    EXPECT_EQ(e.NumeroECF, QStringLiteral("001"));
    EXPECT_EQ(e.UltimoUsuario, QStringLiteral("CAIXA"));
    EXPECT_TRUE(e.AceitaCheque);
    EXPECT_EQ(e.PesquisaPor, 3);
}

} // namespace
