/*
 * Covers folder resolution, case-insensitive file lookup, the single-instance lock, user and
 * version queries, and the rules for loading the optional FIX4GBug library. The variables
 * RAVENDO_HOME, RAVENDO_PROGDATA and RAVENDO_REGISTRY redirect the folders and the emulated
 * registry, so cases set them and unset them afterwards. Library loads are observed through the
 * FIX4GBUG_TESTE count read by vezesCarregada, which the cases expect to rise by one per load.
 */
#include "platform/Sistema.h"
#include "platform/InstanciaUnica.h"
#include "platform/Pastas.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class PastasTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_pasta.isValid()); }
    // Unset so that a redirected folder does not leak into later cases.
    void TearDown() override
    {
        qunsetenv("RAVENDO_HOME");
        qunsetenv("RAVENDO_PROGDATA");
    }
    QTemporaryDir m_pasta;
};

TEST_F(PastasTest, ExecutableFolderFollowsRavendoHome)
{
    qputenv("RAVENDO_HOME", m_pasta.path().toUtf8());
    // Both forms end with a slash, so callers can append file names directly.
    EXPECT_EQ(PastaExecutavel(), m_pasta.path() + QLatin1Char('/'));
    qunsetenv("RAVENDO_HOME");
    EXPECT_EQ(PastaExecutavel(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

TEST_F(PastasTest, CommonDataFolderIsCreatedOrReported)
{
    // Two levels are missing, so PastaDadosComuns must create the whole path.
    const QString alvo = m_pasta.path() + QStringLiteral("/progdata/sub");
    qputenv("RAVENDO_PROGDATA", alvo.toUtf8());
    QString erro;
    EXPECT_EQ(PastaDadosComuns(&erro), alvo + QLatin1Char('/'));
    EXPECT_TRUE(QDir(alvo).exists());

    ASSERT_TRUE(testsupport::writeFile(m_pasta.path() + QStringLiteral("/arquivo"), "x"));
    // A path under a regular file cannot be created: the result is empty and erro carries the
    // message.
    qputenv("RAVENDO_PROGDATA", (m_pasta.path() + QStringLiteral("/arquivo/sub")).toUtf8());
    EXPECT_EQ(PastaDadosComuns(&erro), QString());
    EXPECT_EQ(erro, QStringLiteral("Erro ao solicitar a pasta."));
}

TEST_F(PastasTest, FileNamesAreFoundWithoutRegardToCase)
{
    const QString p = m_pasta.path();
    ASSERT_TRUE(testsupport::writeFile(p + QStringLiteral("/ORVO.INI"), "x"));
    ASSERT_TRUE(testsupport::writeFile(p + QStringLiteral("/Relats/Rav/modelo.rav"), "x"));
    ASSERT_TRUE(testsupport::writeFile(p + QStringLiteral("/TabConfig2.db"), "x"));
    // Two spellings of one name, so an exact match must win over a case-only match.
    ASSERT_TRUE(testsupport::writeFile(p + QStringLiteral("/tabconfig2.DB"), "x"));
    EXPECT_EQ(NomeNaPasta(p, QStringLiteral("orvo.ini")), QStringLiteral("ORVO.INI"));
    // Each path component is matched separately and the on-disk spelling is returned; a path that
    // does not exist comes back as given.
    EXPECT_EQ(NomeNaPasta(p, QStringLiteral("relats/rav/MODELO.RAV")), QStringLiteral("Relats/Rav/modelo.rav"));
    EXPECT_EQ(NomeNaPasta(p, QStringLiteral("tabconfig2.DB")), QStringLiteral("tabconfig2.DB")) << "exact match wins";
    EXPECT_EQ(NomeNaPasta(p, QStringLiteral("Relats/Novo/arq.txt")), QStringLiteral("Relats/Novo/arq.txt"));
    // LocalizaArquivo takes the folder with its trailing slash and returns the full path.
    EXPECT_EQ(LocalizaArquivo(p + QLatin1Char('/'), QStringLiteral("Orvo.ini")), p + QStringLiteral("/ORVO.INI"));
    // Folders are found as well as files.
    EXPECT_TRUE(ExisteNaPasta(p, QStringLiteral("RELATS")));
    EXPECT_FALSE(ExisteNaPasta(p, QStringLiteral("MultiLoja.ini")));
}

TEST(InstanciaUnica, SecondHolderOfTheTitleIsRefused)
{
    // The process id keeps concurrent runs from sharing a lock file.
    const QString titulo = QStringLiteral("Emissor de Ravendo teste %1").arg(::getpid());
    const QByteArray caminho = QFile::encodeName(ArquivoTravaInstancia(titulo));
    EXPECT_TRUE(caminho.startsWith(qgetenv("XDG_RUNTIME_DIR")));

    // Another process holds the lock: an open file description of its own.
    const int outro = ::open(caminho.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(outro, 0);
    ASSERT_EQ(::flock(outro, LOCK_EX | LOCK_NB), 0);
    // While that separate description holds the lock, the title counts as taken.
    EXPECT_TRUE(ProgramaJaAberto(titulo));
    ::close(outro);

    // Once the other holder is gone, the check succeeds and takes the lock, keeping it until
    // LiberaInstancia.
    EXPECT_FALSE(ProgramaJaAberto(titulo));
    const int depois = ::open(caminho.constData(), O_RDWR);
    ASSERT_GE(depois, 0);
    EXPECT_NE(::flock(depois, LOCK_EX | LOCK_NB), 0) << "the program keeps the lock";
    LiberaInstancia();
    EXPECT_EQ(::flock(depois, LOCK_EX | LOCK_NB), 0);
    ::close(depois);
}

TEST(Sistema, UserNameVersionAndOptionalLibrary)
{
    const passwd *pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    // The effective user's name, as the password database gives it.
    EXPECT_EQ(UsuarioWindows(), QString::fromLocal8Bit(pw->pw_name));
    EXPECT_EQ(VersaoAplicativo(), QStringLiteral(RAVENDO_VERSION));

    QTemporaryDir pasta;
    // A missing file and a file that is not a loadable library both give false.
    EXPECT_FALSE(CarregaBibliotecaOpcional(pasta.path() + QStringLiteral("/FIX4GBug.so")));
    ASSERT_TRUE(testsupport::writeFile(pasta.path() + QStringLiteral("/FIX4GBug.so"), "não é biblioteca"));
    EXPECT_FALSE(CarregaBibliotecaOpcional(pasta.path() + QStringLiteral("/FIX4GBug.so")));
}

// qEnvironmentVariableIntValue yields 0 when the variable is unset or not a number, so the count
// reads 0 before any load.
int vezesCarregada()
{
    return qEnvironmentVariableIntValue("FIX4GBUG_TESTE");
}

// A copy of the test library in its own folder, with the given modes for the folder and the file.
QString copiaBiblioteca(const QTemporaryDir &base, const QString &nome, mode_t modoPasta, mode_t modoArquivo)
{
    const QString pasta = base.path() + QLatin1Char('/') + nome;
    const QString arquivo = pasta + QStringLiteral("/FIX4GBug.so");
    // An empty path means the folder or the copy could not be made; callers assert on it.
    if (!QDir().mkpath(pasta) || !QFile::copy(QStringLiteral(FIX4GBUG_TESTE), arquivo))
        return QString();
    ::chmod(QFile::encodeName(arquivo).constData(), modoArquivo);
    ::chmod(QFile::encodeName(pasta).constData(), modoPasta);
    return arquivo;
}

TEST(Sistema, OptionalLibraryIsLoadedOnlyWhenNoOtherUserCanChangeIt)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    struct Caso {
        const char *nome;
        mode_t pasta;
        mode_t arquivo;
        bool carrega;
    };
    // Refusals first: a library once loaded stays loaded for the process.
    const Caso casos[] = {
        {"arquivoGravavelPeloGrupo", 0755, 0775, false},
        {"arquivoGravavelPorTodos", 0755, 0757, false},
        {"pastaGravavelPorTodos", 0777, 0755, false},
        {"pastaGravavelPeloGrupo", 0775, 0755, false},
        {"confiavel", 0755, 0755, true},
    };
    // Each refusal must leave the load count unchanged, and the trusted copy must raise it by
    // exactly one.
    for (const Caso &c : casos) {
        const QString arquivo = copiaBiblioteca(base, QLatin1String(c.nome), c.pasta, c.arquivo);
        ASSERT_FALSE(arquivo.isEmpty()) << c.nome;
        const int antes = vezesCarregada();
        EXPECT_EQ(CarregaBibliotecaOpcional(arquivo), c.carrega) << c.nome;
        EXPECT_EQ(vezesCarregada(), antes + (c.carrega ? 1 : 0)) << c.nome;
    }

    // A symbolic link is refused even when it points at a trusted copy.
    const QString alvo = copiaBiblioteca(base, QStringLiteral("alvo"), 0755, 0755);
    const QString link = base.path() + QStringLiteral("/link/FIX4GBug.so");
    ASSERT_TRUE(QDir().mkpath(base.path() + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(alvo, link));
    const int antes = vezesCarregada();
    QString motivo;
    // ArquivoConfiavel refuses the link and gives its reason through motivo.
    EXPECT_FALSE(ArquivoConfiavel(link, &motivo));
    EXPECT_FALSE(motivo.isEmpty());
    EXPECT_FALSE(CarregaBibliotecaOpcional(link));
    EXPECT_EQ(vezesCarregada(), antes);
}

TEST(Sistema, FIX4GBugIsNeverTakenFromTheCurrentFolder)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString arquivo = copiaBiblioteca(base, QStringLiteral("atual"), 0755, 0755);
    ASSERT_FALSE(arquivo.isEmpty());
    // The copy passes the trust check, so the refusal below comes from its location, not from its
    // modes.
    ASSERT_TRUE(ArquivoConfiavel(arquivo)) << "a file the program would trust, were it beside the executable";
    const QString anterior = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(arquivo).absolutePath()));
    // Both the current folder and RAVENDO_HOME point at the copy, and CarregaFIX4GBug must still
    // load nothing.
    qputenv("RAVENDO_HOME", QFileInfo(arquivo).absolutePath().toUtf8());
    const int antes = vezesCarregada();
    EXPECT_FALSE(CarregaFIX4GBug());
    EXPECT_EQ(vezesCarregada(), antes);
    qunsetenv("RAVENDO_HOME");
    QDir::setCurrent(anterior);
    // With the environment restored, the real executable folder is the application's own
    // directory.
    EXPECT_EQ(PastaRealExecutavel(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

TEST(Sistema, SystemVersionFromTheEmulatedRegistryOrTheKernel)
{
    QTemporaryDir pasta;
    const QString hklm = pasta.path() + QStringLiteral("/hklm.ini");
    qputenv("RAVENDO_REGISTRY", hklm.toUtf8());
    // The registry file does not exist yet, so the version comes from the kernel and starts with
    // Linux.
    EXPECT_TRUE(VersaoWindows().startsWith(QStringLiteral("Linux "))) << VersaoWindows().toStdString();
    ASSERT_TRUE(testsupport::writeFile(hklm, "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
                                             "CurrentVersion=6.3\nCurrentBuild=19045\n"));
    // Once the key exists, CurrentVersion and CurrentBuild are joined with a dot.
    EXPECT_EQ(VersaoWindows(), QStringLiteral("6.3.19045"));
    qunsetenv("RAVENDO_REGISTRY");
}

} // namespace
