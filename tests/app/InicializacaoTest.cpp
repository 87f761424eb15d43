// The start-up routine in this process, on a demo data folder made per test.
#include "InicializacaoTestSupport.h"

#include "app/uConfiguracoesSistema.h"
#include "hostdb/SessaoBD.h"
#include "platform/GravacaoArquivo.h"
#include "platform/TIniFile.h"
#include "resources/Recursos.h"

#include <QFileInfo>

using namespace iniciotest;

namespace
{

// Each test gets a fresh demo data folder, and SetUp stops the test if the folder could not be
// built. InicioNoProcesso runs the start-up inside this process, and its responder records each
// box instead of showing it.
class Inicializacao : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_demo.pronto()) << m_demo.erro().toStdString(); }

    // Reads the reference copy of a schema from the source resources folder. The tests compare the
    // exported files to it byte for byte.
    QByteArray schemaOriginal(const std::string_view nome) const
    {
        return testsupport::readFile(testsupport::resourcesDir() + QStringLiteral("/schemas/") +
                                     QString::fromUtf8(nome.data(), qsizetype(nome.size())) + QStringLiteral(".xsd"));
    }

    AmbienteDemo m_demo;
};

TEST_F(Inicializacao, ADemoFolderStartsCleanAndFillsTheRecords)
{
    InicioNoProcesso inicio;
    inicio.inicia();
    // ExecucaoInterrompida is true when the start-up stopped on a fatal condition. The responder's
    // texts are printed to show which box stopped it.
    ASSERT_FALSE(ExecucaoInterrompida()) << inicio.respondedor().textos().join(QLatin1Char('\n')).toStdString();
    // On the demo folder the start-up shows no box at all.
    EXPECT_TRUE(inicio.respondedor().registros().isEmpty())
        << inicio.respondedor().textos().join(QLatin1Char('\n')).toStdString();

    // Session record and folders.
    EXPECT_EQ(Sessao.PastaBDReg, m_demo.dados());
    // PastaDeDados is the same folder as PastaBDReg with a trailing slash added.
    EXPECT_EQ(Sessao.PastaDeDados, m_demo.dados() + QLatin1Char('/'));
    EXPECT_FALSE(Sessao.ChamadaExterna);
    EXPECT_TRUE(Sessao.Guid.startsWith(QLatin1Char('{')) && Sessao.Guid.endsWith(QLatin1Char('}')));
    // The form is 36 characters inside braces, 38 in all, in upper case.
    EXPECT_EQ(Sessao.Guid.size(), 38);
    EXPECT_EQ(Sessao.Guid, Sessao.Guid.toUpper());
    // The session folder is named after the GUID without its braces: mid(1, 36) skips the "{" and
    // stops before the "}".
    EXPECT_EQ(Sessao.PastaTMP,
              m_demo.tmp() + QStringLiteral("/Quintara/Ravendo.exe/") + Sessao.Guid.mid(1, 36) + QLatin1Char('/'));
    EXPECT_EQ(Sessao.PastaProgDataNFe, m_demo.progData());
    EXPECT_EQ(Sessao.PastaXMLs, m_demo.progData() + QStringLiteral("XMLs/"));
    EXPECT_EQ(Sessao.PastaNFeLocal, m_demo.progData() + QStringLiteral("XMLs/Emitidas/"));
    EXPECT_EQ(Sessao.PastaSchemas, m_demo.schemas());
    EXPECT_EQ(Sessao.PastaRelatsFontes, m_demo.progData() + QStringLiteral("Relats/"));
    // Every session folder is created, and so is rav/ under the reports folder.
    for (const QString &pasta : {Sessao.PastaTMP, Sessao.PastaXMLs, Sessao.PastaNFeLocal, Sessao.PastaSchemas,
                                 Sessao.PastaRelatsFontes + QStringLiteral("rav/")})
        EXPECT_TRUE(QFileInfo(pasta).isDir()) << pasta.toStdString();
    EXPECT_EQ(Sessao.INIPreferencias->FileName(), m_demo.home() + QStringLiteral("/pref.Ravendo.ini"));
    EXPECT_EQ(Sessao.INIConfiguracoes->FileName(), m_demo.home() + QStringLiteral("/config.Ravendo.ini"));
    EXPECT_EQ(Sessao.ArquivoLOG, m_demo.arquivoLog());
    EXPECT_FALSE(MultiLoja);
    EXPECT_TRUE(SessaoBDAberta());

    // The 28 schemas, byte for byte.
    const auto &nomes = recursos::NomesSchemas();
    // Exactly 28 schema names are embedded. ASSERT_FALSE on the original guards against a missing
    // source file, which would make both sides empty and equal.
    ASSERT_EQ(nomes.size(), 28u);
    for (const std::string_view nome : nomes) {
        const QString arquivo =
            m_demo.schemas() + QString::fromUtf8(nome.data(), qsizetype(nome.size())) + QStringLiteral(".xsd");
        const QByteArray original = schemaOriginal(nome);
        ASSERT_FALSE(original.isEmpty());
        EXPECT_EQ(testsupport::readFile(arquivo), original) << arquivo.toStdString();
    }

    // Settings of the demo: Simples Nacional, homologation, layout 4.00, a valid emitter.
    EXPECT_EQ(DadosEmitente.CRT, crtSimplesNacional);
    EXPECT_EQ(Configuracoes.AmbienteEmissao, taHomologacao);
    EXPECT_EQ(Configuracoes.VersaoNFe, ve400);
    EXPECT_EQ(DadosEmitente.UF, QStringLiteral("SP"));
    EXPECT_EQ(DadosEmitente.CEP, 1310100);
    EXPECT_EQ(DadosEmitente.CodMunicipio, 3550308);
    EXPECT_EQ(DadosEmitente.Municipio, QStringLiteral("São Paulo"));
    EXPECT_TRUE(Sessao.ConfigsValidas);
    EXPECT_FALSE(Configuracoes.ExibeDanfe);
    EXPECT_EQ(ConfiguracoesEstacao.UltimoUsuario, QStringLiteral("ADMIN"));

    // The run log, in the start-up's order.
    const QString dados = m_demo.dados();
    // The fragments must appear in the log in the order given here, which is the order of the
    // start-up's steps.
    EXPECT_TRUE(NaOrdem(
        m_demo.textoLog(),
        {QStringLiteral("=== Inicializando aplicação ===\n"),
         QStringLiteral(" - GUID gerada para a sessão: ") + Sessao.Guid,
         QStringLiteral(" - Versão do aplicativo: 4.0.0"),
         QStringLiteral(" - Pasta de dados do Orvo: ") + dados + QLatin1Char('\n'),
         QStringLiteral(" - Arquivo de preferencias:  ") + m_demo.home() + QStringLiteral("/pref.Ravendo.ini"),
         QStringLiteral(" - Arquivo de configurações: ") + m_demo.home() + QStringLiteral("/config.Ravendo.ini"),
         QStringLiteral(" - IniciaSessionBD"), QStringLiteral(" - Pasta temporária: ") + Sessao.PastaTMP,
         QStringLiteral(" - Pasta de troca de XMLs: ") + Sessao.PastaXMLs,
         QStringLiteral(" - Pasta de schemas de validação: ") + Sessao.PastaSchemas,
         QStringLiteral(" - TFuncoes.LerConfiguracoes - Carregando configurações nos Records"),
         QStringLiteral(" - Verificando o Regime de Tributação"),
         QStringLiteral(" - Regime tributário: Simples Nacional"),
         QStringLiteral(" - Verificando o ambiente de emissão da NFe"), QStringLiteral(" - Ambiente retornado: 1"),
         QStringLiteral(" - Verificando a versão para emissão da NFe"), QStringLiteral(" - Versão retornada: 4"),
         QStringLiteral(" - Código de cidade retornado: 3550308")}));

    // The end of the run closes the session and removes the temporary folder.
    const QString pastaTmp = Sessao.PastaTMP;
    // pastaTmp was copied first so it can be checked after encerra. encerra must close the session
    // and delete that folder.
    inicio.encerra();
    EXPECT_FALSE(SessaoBDAberta());
    EXPECT_FALSE(QFileInfo::exists(pastaTmp));
}

TEST_F(Inicializacao, ALogLineThatCannotBeSavedShowsTheHintBox)
{
    InicioNoProcesso inicio;
    inicio.inicia();
    ASSERT_FALSE(ExecucaoInterrompida()) << inicio.respondedor().textos().join(QLatin1Char('\n')).toStdString();
    // A directory put where the log file is makes the next attempt to open the log fail. The
    // directory is removed again right after the one log call.
    ASSERT_TRUE(QFile::remove(m_demo.arquivoLog()));
    ASSERT_TRUE(QDir().mkdir(m_demo.arquivoLog()));
    RegistraLog(QStringLiteral("perdida?"));
    ASSERT_TRUE(QDir().rmdir(m_demo.arquivoLog()));
    const auto &registros = inicio.respondedor().registros();
    // The failed write produces exactly one box, titled "ERRO" with MB_OK. Its text names the log
    // file and ends with the hint that follows "\r\r".
    ASSERT_EQ(registros.size(), 1) << inicio.respondedor().textos().join(QLatin1Char('\n')).toStdString();
    const auto &r = registros.first();
    EXPECT_EQ(r.titulo, QStringLiteral("ERRO"));
    EXPECT_EQ(r.estilo, MB_OK);
    EXPECT_TRUE(r.texto.startsWith(QStringLiteral("Erro ao salvar o LOG: Não foi possível abrir o arquivo \"") +
                                   m_demo.arquivoLog()))
        << r.texto.toStdString();
    EXPECT_TRUE(r.texto.endsWith(QStringLiteral(
        "\r\rSe existe um software \"anti-virus\" instalado em seu computador, por favor desative e verifique "
        "se o erro será resolvido.")))
        << r.texto.toStdString();
}

TEST_F(Inicializacao, ExternalCallKeepsTheOrderAndUserKeys)
{
    InicioNoProcesso inicio;
    // The parameters "123" and "7" set ControleEst3a to 123, and both LkUser and LkUserSolicitante
    // to 7.
    inicio.inicia({QStringLiteral("123"), QStringLiteral("7")});
    ASSERT_FALSE(ExecucaoInterrompida()) << inicio.respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Sessao.ChamadaExterna);
    EXPECT_EQ(Sessao.ControleEst3a, 123);
    EXPECT_EQ(Sessao.LkUser, 7);
    EXPECT_EQ(Sessao.LkUserSolicitante, 7);
    EXPECT_TRUE(m_demo.textoLog().contains(
        QStringLiteral(" - O programa foi chamado externamente com os parâmetros 123 e 7\n")));
}

// --- Every fatal condition stops with its text --------------------------------------------------------

struct CasoFatal {
    const char *nome;
    // Changes the demo folder before the start-up. It is empty for cases that only pass bad
    // parameters.
    std::function<void(AmbienteDemo &)> prepara;
    QStringList parametros;
    // The box expected, with the demo's data folder in place of "%DADOS%".
    QString texto;
    // An empty title means the expected caption is "ERRO !". The log line, when given, also has
    // %DADOS% replaced.
    QString titulo = {};   // empty: the error kind's default caption
    QString linhaLog = {}; // a log line expected too (empty: none)
};

// gtest prints a case by its name alone.
std::ostream &operator<<(std::ostream &os, const CasoFatal &c)
{
    return os << c.nome;
}

class InicializacaoFatal : public Inicializacao, public ::testing::WithParamInterface<CasoFatal>
{
};

TEST_P(InicializacaoFatal, StopsWithItsMessage)
{
    const CasoFatal &caso = GetParam();
    if (caso.prepara)
        caso.prepara(m_demo);
    InicioNoProcesso inicio;
    inicio.inicia(caso.parametros);
    EXPECT_TRUE(ExecucaoInterrompida());
    // %DADOS% becomes the data folder with a trailing slash. For example kIBGE reads "...na pasta
    // de dados <dados>/. Para resolver...".
    const QString dados = m_demo.dados() + QLatin1Char('/');
    const auto &registros = inicio.respondedor().registros();
    ASSERT_EQ(registros.size(), 1) << inicio.respondedor().textos().join(QLatin1Char('\n')).toStdString();
    const QString esperado = QString(caso.texto).replace(QStringLiteral("%DADOS%"), dados);
    // Only the start of the box text is compared. Cases whose box adds detail after the fixed
    // text, such as the unreadable database, still match.
    EXPECT_EQ(registros.first().texto.left(esperado.size()).toStdString(), esperado.toStdString());
    // Every fatal box is of type 1, and each case must show exactly one box.
    EXPECT_EQ(registros.first().tipo, 1);
    EXPECT_EQ(registros.first().titulo, caso.titulo.isEmpty() ? QStringLiteral("ERRO !") : caso.titulo);
    if (!caso.linhaLog.isEmpty()) {
        EXPECT_TRUE(m_demo.textoLog().contains(QString(caso.linhaLog).replace(QStringLiteral("%DADOS%"), dados)))
            << m_demo.textoLog().toStdString();
    }
}

// Texts shared by several cases below.
const QString kNaoInstalado = QStringLiteral(
    "Não será possível executar este módulo porque o software Orvo não está instalado neste computador.");
const QString kIBGE =
    QStringLiteral("Não foi localizada a tabela do IBGE na pasta de dados %DADOS%. Para resolver este erro, faça a "
                   "reinstalação do software.");

INSTANTIATE_TEST_SUITE_P(
    Casos, InicializacaoFatal,
    ::testing::Values(
        CasoFatal{"SemChaveDeRegistro",
                  [](AmbienteDemo &d) { testsupport::writeFile(d.registro(), "[Outra]\nx=1\n"); },
                  {},
                  kNaoInstalado},
        CasoFatal{"ChaveSemUninstallString",
                  [](AmbienteDemo &d) {
                      // The uninstall key exists but has no UninstallString, which still counts as
                      // "not installed".
                      testsupport::writeFile(
                          d.registro(),
                          "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvo]\nDisplayName=Orvo\n");
                  },
                  {},
                  kNaoInstalado},
        CasoFatal{"ParametroNaoNumerico",
                  {},
                  {QStringLiteral("abc"), QStringLiteral("7")},
                  QStringLiteral("Parâmetro inválido!")},
        CasoFatal{"SegundoParametroNaoNumerico",
                  {},
                  {QStringLiteral("123"), QStringLiteral("x")},
                  QStringLiteral("Parâmetro inválido!")},
        CasoFatal{"UmParametroSo", {}, {QStringLiteral("123")}, QStringLiteral("Parâmetro inválido!")},
        CasoFatal{"SemBancoDeDados",
                  [](AmbienteDemo &d) { QFile::remove(d.dados() + QStringLiteral("/orvo.db")); },
                  {},
                  QStringLiteral(
                      "Não será possível executar este módulo porque não existe um banco de dados na pasta %DADOS%")},
        CasoFatal{
            "BancoSemTabConfig2",
            [](AmbienteDemo &d) { d.sql({QStringLiteral("DROP TABLE TabConfig2")}); },
            {},
            QStringLiteral("Não será possível executar este módulo porque o software Orvo que está instalado em seu "
                           "computador não está atualizado.")},
        CasoFatal{
            "BancoSemTabConfig1",
            [](AmbienteDemo &d) { d.sql({QStringLiteral("DROP TABLE TabConfig1")}); },
            {},
            QStringLiteral("Não será possível executar este módulo porque o software Orvo que está instalado em seu "
                           "computador não está atualizado.")},
        CasoFatal{"BancoIlegivel",
                  [](AmbienteDemo &d) {
                      // 4096 'x' bytes are not a database, so opening it fails. The box has its
                      // own caption, "Atenção!", and the log records the program ending.
                      testsupport::writeFile(d.dados() + QStringLiteral("/orvo.db"), QByteArray(4096, 'x'));
                  },
                  {},
                  QStringLiteral("Ocorreu um erro na inicialização do BDE, com a seguinte mensagem: \r\r"),
                  QStringLiteral("Atenção!"),
                  QStringLiteral(" - Encerrando a aplicação.")},
        CasoFatal{"SemTabelaIBGE",
                  [](AmbienteDemo &d) { d.sql({QStringLiteral("DROP TABLE TabIBGE")}); },
                  {},
                  kIBGE,
                  QStringLiteral("ERRO!"),
                  QStringLiteral(" - ERRO! Arquivo %DADOS%TabIBGE.db não localizado\n")},
        CasoFatal{"TabelaIBGEVaziaSemSemente",
                  [](AmbienteDemo &d) { d.sql({QStringLiteral("DELETE FROM TabIBGE")}); },
                  {},
                  kIBGE,
                  QStringLiteral("ERRO!"),
                  QStringLiteral(" - ERRO! Arquivo %DADOS%TabIBGE.db não localizado\n")},
        CasoFatal{"SementeIBGEIlegivel",
                  [](AmbienteDemo &d) {
                      // With no table and a seed that cannot be read, the box is the same as for a
                      // missing seed. The log line differs: it reports the failed copy.
                      d.sql({QStringLiteral("DROP TABLE TabIBGE")});
                      testsupport::writeFile(d.progData() + QStringLiteral("TabIBGE.db"), "isto não é um banco");
                  },
                  {},
                  kIBGE,
                  QStringLiteral("ERRO!"),
                  QStringLiteral(" - ERRO ao copiar a tabela do IBGE de ")},
        CasoFatal{
            "SemPastaDeDadosComuns",
            [](AmbienteDemo &d) {
                // A file named "arquivo" makes the path "arquivo/sub" impossible to create as a
                // folder. The program-data folder set through RAVENDO_PROGDATA therefore fails,
                // with the default caption and an EInOutError log line.
                testsupport::writeFile(d.raiz() + QStringLiteral("/arquivo"), "x");
                d.env().define("RAVENDO_PROGDATA", d.raiz() + QStringLiteral("/arquivo/sub"));
            },
            {},
            QStringLiteral("Erro ao solicitar a pasta."),
            QString(),
            QStringLiteral(" - Ocorreu um erro do tipo EInOutError com a mensagem: Erro ao solicitar a pasta.\n")}),
    [](const ::testing::TestParamInfo<CasoFatal> &caso) { return std::string(caso.param.nome); });

TEST_F(Inicializacao, AnUnreadableSeedIsKept)
{
    // Same setup as the SementeIBGEIlegivel case. Here the point is the file itself: a seed that
    // could not be copied is left in place, while a good seed is moved away.
    m_demo.sql({QStringLiteral("DROP TABLE TabIBGE")});
    const QString semente = m_demo.progData() + QStringLiteral("TabIBGE.db");
    testsupport::writeFile(semente, "isto não é um banco");
    InicioNoProcesso inicio;
    inicio.inicia();
    EXPECT_TRUE(ExecucaoInterrompida());
    EXPECT_TRUE(QFileInfo::exists(semente));
}

// --- The IBGE seed --------------------------------------------------------------------------------------

class SementeIBGE : public Inicializacao, public ::testing::WithParamInterface<const char *>
{
};

// The parameter is the SQL run first: either the table is dropped or its rows are deleted.
TEST_P(SementeIBGE, IsMovedIntoTheHostDatabase)
{
    // The host database lacks the table (or has it empty); the installer left the seed in the
    // program data folder.
    m_demo.sql({QString::fromLatin1(GetParam())});
    QDir().mkpath(m_demo.progData());
    // The mixed-case file name checks that the start-up finds the seed whatever the case of its
    // name.
    const QString semente = m_demo.progData() + QStringLiteral("tabibge.DB"); // found without regard to case
    QString erro;
    ASSERT_TRUE(AmbienteDemo::sqlEm(
        semente,
        {QStringLiteral("CREATE TABLE TabIBGE (CODIGO INTEGER, MUNICIPIO VARCHAR(60), UNIDADE_FE VARCHAR(30))"),
         QStringLiteral("INSERT INTO TabIBGE VALUES (3550308, 'SAO PAULO', 'SAO PAULO'), "
                        "(3304557, 'RIO DE JANEIRO', 'RIO DE JANEIRO'), (4106902, 'CURITIBA', 'PARANA')")},
        &erro))
        << erro.toStdString();

    InicioNoProcesso inicio;
    inicio.inicia();
    ASSERT_FALSE(ExecucaoInterrompida()) << inicio.respondedor().textos().join(QLatin1Char('\n')).toStdString();
    // After a successful copy the seed file is gone from the program data folder.
    EXPECT_FALSE(QFileInfo::exists(semente));
    inicio.encerra();
    // The rows are counted after encerra has closed the session. All three seed rows arrived with
    // their codes.
    EXPECT_EQ(m_demo.valor(QStringLiteral("SELECT count(*) FROM TabIBGE")).toInt(), 3);
    EXPECT_EQ(m_demo.valor(QStringLiteral("SELECT CODIGO FROM TabIBGE WHERE MUNICIPIO='CURITIBA'")).toInt(), 4106902);
}

INSTANTIATE_TEST_SUITE_P(Casos, SementeIBGE, ::testing::Values("DROP TABLE TabIBGE", "DELETE FROM TabIBGE"),
                         [](const ::testing::TestParamInfo<const char *> &caso) {
                             // The names follow the index, so they must stay in the same order as
                             // the two statements in Values.
                             return std::string(caso.index == 0 ? "TabelaAusente" : "TabelaVazia");
                         });

// --- Schema files -----------------------------------------------------------------------------------------

TEST_F(Inicializacao, ADeletedSchemaIsWrittenAloneAndNoneIsOverwritten)
{
    {
        // The first start-up writes all 28 schemas. The block ends that run before the files are
        // changed.
        InicioNoProcesso inicio;
        inicio.inicia();
        ASSERT_FALSE(ExecucaoInterrompida());
    }
    const QString apagado = m_demo.schemas() + QStringLiteral("leiauteNFe_v4.00.xsd");
    const QString alterado = m_demo.schemas() + QStringLiteral("nfe_v4.00.xsd");
    ASSERT_TRUE(QFile::remove(apagado));
    ASSERT_TRUE(testsupport::writeFile(alterado, "<!-- alterado pelo usuário -->"));
    // The modification times, in UTC, are recorded before the second start-up. Any schema it
    // rewrote would show a newer time.
    QHash<QString, QDateTime> antes;
    for (const QFileInfo &f : QDir(m_demo.schemas()).entryInfoList(QDir::Files))
        antes.insert(f.fileName(), f.lastModified().toUTC());

    InicioNoProcesso inicio;
    inicio.inicia();
    ASSERT_FALSE(ExecucaoInterrompida());
    // Only the deleted schema is written back, from the embedded copy. The one the user altered
    // keeps its content.
    EXPECT_EQ(testsupport::readFile(apagado), schemaOriginal("leiauteNFe_v4.00"));
    EXPECT_EQ(testsupport::readFile(alterado), QByteArray("<!-- alterado pelo usuário -->"));
    const QFileInfoList depois = QDir(m_demo.schemas()).entryInfoList(QDir::Files);
    EXPECT_EQ(depois.size(), 28);
    for (const QFileInfo &f : depois) {
        if (f.fileName() != QLatin1String("leiauteNFe_v4.00.xsd")) {
            // Every file other than the restored one keeps its time, so existing schemas are never
            // rewritten.
            EXPECT_EQ(f.lastModified().toUTC(), antes.value(f.fileName())) << f.fileName().toStdString();
        }
    }
}

TEST_F(Inicializacao, ExportFailuresAreShownAndLogged)
{
    InicioNoProcesso inicio;
    const QString pasta = m_demo.raiz() + QStringLiteral("/export/");

    // An unknown resource name fails at once.
    EXPECT_FALSE(ExportaRecurso(QStringLiteral("NFe99"), QStringLiteral("x.xsd"), pasta));
    // The seam makes writing fail after 10 bytes. -1 turns it off again; without the reset, the
    // export at the end of the test would fail too.
    gravacao::DefineFalhaAposBytes(10);
    EXPECT_FALSE(ExportaRecurso(QStringLiteral("NFe01"), QStringLiteral("consReciNFe_v4.00.xsd"), pasta));
    gravacao::DefineFalhaAposBytes(-1);
    // A write that failed part-way leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("consReciNFe_v4.00.xsd")));

    const auto &r = inicio.respondedor().registros();
    // Each failure shows one ERRO box of type 1, and the same text is also written to the log.
    ASSERT_EQ(r.size(), 2);
    for (const auto &m : r) {
        EXPECT_EQ(m.titulo, QStringLiteral("ERRO"));
        EXPECT_EQ(m.tipo, 1);
        EXPECT_TRUE(m_demo.textoLog().contains(m.texto)) << m.texto.toStdString();
    }
    EXPECT_TRUE(r.at(0).texto.startsWith(QStringLiteral("Erro ao exportar o recurso NFe99 em ") + pasta +
                                         QStringLiteral("x.xsd: ")));
    EXPECT_TRUE(r.at(1).texto.startsWith(QStringLiteral("Erro ao exportar o recurso NFe01 em ") + pasta +
                                         QStringLiteral("consReciNFe_v4.00.xsd: ")));

    // With the seam off, the same export succeeds and matches the source schema byte for byte.
    EXPECT_TRUE(ExportaRecurso(QStringLiteral("NFe01"), QStringLiteral("consReciNFe_v4.00.xsd"), pasta));
    EXPECT_EQ(testsupport::readFile(pasta + QStringLiteral("consReciNFe_v4.00.xsd")),
              schemaOriginal("consReciNFe_v4.00"));
}

// --- Data folder ------------------------------------------------------------------------------------------

struct CasoRotas {
    const char *nome;
    // The file is written only when this is not nullptr.
    const char *rotas; // content of ROTAS.INI, nullptr for no file
    QString esperado;  // "%INST%" is the install folder
};

std::ostream &operator<<(std::ostream &os, const CasoRotas &c)
{
    return os << c.nome;
}

class LocalizaDados : public Inicializacao, public ::testing::WithParamInterface<CasoRotas>
{
};

TEST_P(LocalizaDados, FollowsTheUninstallKeyAndRotasIni)
{
    // The uninstall key's UninstallString points to a file in the install folder. The data folder
    // is that install folder unless Rotas.ini there gives a non-empty Rota.
    const QString instalacao = m_demo.raiz() + QStringLiteral("/orvo");
    QDir().mkpath(instalacao);
    TIniFile registro(m_demo.registro());
    ASSERT_TRUE(registro.WriteString(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvo"),
                                     QStringLiteral("UninstallString"), instalacao + QStringLiteral("/unins000")));
    if (GetParam().rotas)
        testsupport::writeFile(instalacao + QStringLiteral("/Rotas.ini"), GetParam().rotas);
    InicioNoProcesso inicio;
    // The log is opened by hand because LocalizaPastaDados runs here outside the start-up, and its
    // log line is checked below.
    runlog::Abre(m_demo.arquivoLog());
    const QString esperado = QString(GetParam().esperado).replace(QStringLiteral("%INST%"), instalacao);
    EXPECT_EQ(LocalizaPastaDados(), esperado);
    EXPECT_TRUE(
        m_demo.textoLog().contains(QStringLiteral(" - Pasta de dados do Orvo: ") + esperado + QLatin1Char('\n')));
}

// "Rota=/srv/orvo/dados/" gives the folder without its trailing slash. An empty Rota, or no Rota
// key, falls back to the install folder.
INSTANTIATE_TEST_SUITE_P(Casos, LocalizaDados,
                         ::testing::Values(CasoRotas{"SemRotas", nullptr, QStringLiteral("%INST%")},
                                           CasoRotas{"RotaOutraPasta", "[Geral]\nRota=/srv/orvo/dados/\n",
                                                     QStringLiteral("/srv/orvo/dados")},
                                           CasoRotas{"RotaVazia", "[Geral]\nRota=\n", QStringLiteral("%INST%")},
                                           CasoRotas{"SemChaveRota", "[Geral]\nOutra=1\n", QStringLiteral("%INST%")}),
                         [](const ::testing::TestParamInfo<CasoRotas> &caso) { return std::string(caso.param.nome); });

// --- Folder removal ---------------------------------------------------------------------------------------

class PastaProtegida : public Inicializacao, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(PastaProtegida, IsRefusedAndNothingIsDeleted)
{
    InicioNoProcesso inicio;
    QString pasta = QString::fromUtf8(GetParam());
    // The word "link" stands for a symbolic link to /etc made in the demo folder. The link must be
    // refused like /etc itself.
    if (pasta == QLatin1String("link")) {
        pasta = m_demo.raiz() + QStringLiteral("/etc-link");
        ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), pasta));
    }
    // Each protected path is refused with exactly one box naming it, and /etc and /usr are still
    // intact afterwards.
    EXPECT_FALSE(ApagaPasta(pasta));
    ASSERT_EQ(inicio.respondedor().registros().size(), 1);
    EXPECT_EQ(inicio.respondedor().registros().first().texto,
              QStringLiteral("Não é possível remover a pasta ") + pasta);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/passwd")));
    EXPECT_TRUE(QFileInfo(QStringLiteral("/usr/bin")).isDir());
}

// The cases cover the root, a doubled slash, system folders with and without a trailing slash, a
// ".." path that leads to /etc, and the link.
INSTANTIATE_TEST_SUITE_P(Casos, PastaProtegida,
                         ::testing::Values("/", "//", "/etc", "/usr/", "/var", "/lib64", "/root", "/tmp/../etc",
                                           "link"),
                         [](const ::testing::TestParamInfo<const char *> &caso) {
                             // The names are built from the index because the paths contain
                             // characters gtest does not allow in test names.
                             return "caso" + std::to_string(caso.index);
                         });

TEST_F(Inicializacao, ApagaPastaRemovesTheFilesThenTheFolder)
{
    InicioNoProcesso inicio;
    runlog::Abre(m_demo.arquivoLog());
    const QString pasta = m_demo.raiz() + QStringLiteral("/apagar/");
    testsupport::writeFile(pasta + QStringLiteral("a.txt"), "a");
    testsupport::writeFile(pasta + QStringLiteral(".oculto"), "b");
    // Hidden files such as ".oculto" are deleted too; otherwise the folder would not be empty and
    // could not be removed.
    EXPECT_TRUE(ApagaPasta(pasta));
    EXPECT_FALSE(QFileInfo::exists(pasta));
    EXPECT_TRUE(m_demo.textoLog().contains(QStringLiteral(" - Apagou pasta ") + pasta + QLatin1Char('\n')));

    // Sub-folders are not removed, so their parent stays (its files are gone).
    const QString outra = m_demo.raiz() + QStringLiteral("/com-sub/");
    testsupport::writeFile(outra + QStringLiteral("a.txt"), "a");
    testsupport::writeFile(outra + QStringLiteral("sub/b.txt"), "b");
    // With a sub-folder inside, the top-level files are deleted but the sub-folder and its file
    // stay. The call returns false and logs an error line.
    EXPECT_FALSE(ApagaPasta(outra));
    EXPECT_FALSE(QFileInfo::exists(outra + QStringLiteral("a.txt")));
    EXPECT_TRUE(QFileInfo::exists(outra + QStringLiteral("sub/b.txt")));
    EXPECT_TRUE(m_demo.textoLog().contains(QStringLiteral(" - ERRO - Não conseguiu apagar a pasta ") + outra +
                                           QLatin1Char('\n')));
    // Neither removal, the successful one or the failed one, shows a box.
    EXPECT_TRUE(inicio.respondedor().registros().isEmpty());
}

TEST_F(Inicializacao, LimpaArquivosBloqueioDeletesOnlyTheLockFiles)
{
    InicioNoProcesso inicio;
    // The lock files are looked up in the session's temporary folder, so it is set by hand here.
    Sessao.PastaTMP = m_demo.raiz() + QStringLiteral("/sessao/");
    for (const char *nome : {"PARADOX.LCK", "pdoxusrs.lck", "paradox.net", "outro.txt"})
        testsupport::writeFile(Sessao.PastaTMP + QLatin1String(nome), "x");
    LimpaArquivosBloqueio();
    // The three lock files, with their names in different cases, are deleted. Any other file
    // stays.
    EXPECT_EQ(QDir(Sessao.PastaTMP).entryList(QDir::Files), QStringList{QStringLiteral("outro.txt")});
}

// --- Logo file ----------------------------------------------------------------------------------------------

TEST_F(Inicializacao, LogoFileFallsBackToTheDataFolder)
{
    InicioNoProcesso inicio;
    // A name that is not found is looked up in this folder.
    Sessao.PastaDeDados = m_demo.dados() + QLatin1Char('/');
    const QString existente = m_demo.raiz() + QStringLiteral("/imagens/marca.png");
    testsupport::writeFile(existente, "png");
    testsupport::writeFile(m_demo.dados() + QStringLiteral("/Logo.BMP"), "bmp");
    // An empty name gives an empty result, and an existing path comes back unchanged.
    EXPECT_EQ(ResolveArquivoLogotipo(QString()), QString());
    EXPECT_EQ(ResolveArquivoLogotipo(existente), existente);
    // Otherwise only the file name counts, and the data folder is searched regardless of case.
    // Both "logo.bmp" and the backslash path "C:\\Orvo\\logo.bmp" resolve to Logo.BMP.
    EXPECT_EQ(ResolveArquivoLogotipo(QStringLiteral("logo.bmp")), m_demo.dados() + QStringLiteral("/Logo.BMP"));
    EXPECT_EQ(ResolveArquivoLogotipo(QStringLiteral("C:\\Orvo\\logo.bmp")),
              m_demo.dados() + QStringLiteral("/Logo.BMP"));
    // A name absent from the data folder as well still gives the data folder plus that name, here
    // .../dados/marca.png, which does not exist.
    EXPECT_EQ(ResolveArquivoLogotipo(QStringLiteral("/nao/existe/marca.png")),
              m_demo.dados() + QStringLiteral("/marca.png"));
}

} // namespace
