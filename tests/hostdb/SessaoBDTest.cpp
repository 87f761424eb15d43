// Session start, the query helper and the text functions, on both engines.
#include "BancoTeste.h"

#include "hostdb/ConsultaSQL.h"
#include "hostdb/SessaoBD.h"
#include "platform/Mensagens.h"

#include <QDir>
#include <QFile>

using namespace bancoteste;

namespace
{

// Has no members of its own. It is instantiated for both engines further down.
class SessaoBD : public TesteBanco
{
};

TEST_P(SessaoBD, UpperAndLowerChangeAccentedLetters)
{
    ConsultaSQL q;
    // Two parameters carry the two strings. SQLite's built-in upper() and lower() change only
    // ASCII letters, so the accented letters (ç, ã, é, ü) come out right on that engine only
    // through the session's own text functions.
    q.linha(QStringLiteral("SELECT upper(:pTexto), lower(:pTexto2)"))
        .parametro(QStringLiteral("pTexto"), QStringLiteral("ação São Paulo ü"))
        .parametro(QStringLiteral("pTexto2"), QStringLiteral("JOÃO ÇÉ"));
    // primeira yields the first row or nothing. The ASSERT stops the case when no row comes back,
    // before r is dereferenced.
    const auto r = q.primeira();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value(0).toString(), QStringLiteral("AÇÃO SÃO PAULO Ü"));
    EXPECT_EQ(r->value(1).toString(), QStringLiteral("joão çé"));
}

TEST_P(SessaoBD, ValuesKeepTheirFormAcrossEngines)
{
    // Money with four decimals, dates and date-times written by the binders read back equal, and
    // SQLite keeps the date-time as "yyyy-MM-dd HH:mm:ss" (no "T"), which text comparisons need.
    const QDateTime dh(QDate(2024, 3, 1), QTime(10, 15, 30));
    ConsultaSQL ins;
    ins.linha(QStringLiteral("INSERT INTO TabEst3a(Controle, Data, Hora, ValorFrete, Venda) VALUES (1, :pData, :pHora, "
                             ":pFrete, :pVenda)"))
        .parametro(QStringLiteral("pData"), QDate(2024, 3, 1))
        .parametro(QStringLiteral("pHora"), QTime(10, 15, 30))
        .parametro(QStringLiteral("pFrete"), Currency::fromRaw(123456))
        .parametro(QStringLiteral("pVenda"), true)
        .executa();
    ConsultaSQL nota;
    nota.linha(QStringLiteral("INSERT INTO TabNotaEM(LkEst3a, DataHoraEmissao) VALUES (1, :pDH)"))
        .parametro(QStringLiteral("pDH"), dh)
        .executa();

    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT Data, Hora, ValorFrete, Venda FROM TabEst3a WHERE Controle=1"));
    const auto r = q.primeira();
    ASSERT_TRUE(r);
    EXPECT_EQ(CampoData(r->value(QStringLiteral("data"))), QDate(2024, 3, 1));
    EXPECT_EQ(CampoHora(r->value(QStringLiteral("hora"))), QTime(10, 15, 30));
    // Compares the raw integer, so a lost fourth decimal cannot hide behind rounding.
    EXPECT_EQ(CampoMoeda(r->value(QStringLiteral("valorfrete"))).raw(), 123456);
    EXPECT_TRUE(CampoLogico(r->value(QStringLiteral("venda"))));

    ConsultaSQL entre;
    // The bounds cover the whole day, from 00:00:00 to 23:59:59. On SQLite the comparison is
    // between texts, so the row is found only if the stored value and the bounds share one format.
    entre.linha(QStringLiteral("SELECT DataHoraEmissao FROM TabNotaEM WHERE DataHoraEmissao between :pIni and :pFim"))
        .parametro(QStringLiteral("pIni"), QDateTime(QDate(2024, 3, 1), QTime(0, 0)))
        .parametro(QStringLiteral("pFim"), QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)));
    const auto n = entre.primeira();
    ASSERT_TRUE(n);
    EXPECT_EQ(CampoDataHora(n->value(0)), dh);
    // The raw stored text is checked on SQLite alone.
    if (GetParam() == Motor::SQLite) {
        EXPECT_EQ(n->value(0).toString(), QStringLiteral("2024-03-01 10:15:30"));
    }
}

TEST_P(SessaoBD, UnknownColumnBecomesInvalidFieldName)
{
    ConsultaSQL q;
    // Uses a column that does not exist. Each engine words this error in its own way, and the
    // expectation below needs both to end up as the same message.
    q.linha(QStringLiteral("select tabnotaem.controle from tabnotaem where tabnotaem.semcoluna is null"));
    try {
        q.executa();
        // Reached only if executa returns without throwing.
        FAIL() << "a consulta deveria falhar";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EDatabaseError"));
        // Lower-casing both sides makes the check ignore the case of both the prefix and the
        // column name.
        EXPECT_TRUE(e.mensagem().toLower().startsWith(QStringLiteral("invalid field name: semcoluna")))
            << e.mensagem().toStdString();
    }
}

TEST_P(SessaoBD, TableCheckIgnoresCaseAndDbSuffix)
{
    // A name with a ".db" suffix, in any letter case, is matched against the table without it, as
    // "TABIBGE.DB" shows. A name that is no table gives false.
    EXPECT_TRUE(TabelaExiste(QStringLiteral("TabLoja.db")));
    EXPECT_TRUE(TabelaExiste(QStringLiteral("tabconfig2")));
    EXPECT_TRUE(TabelaExiste(QStringLiteral("TABIBGE.DB")));
    EXPECT_FALSE(TabelaExiste(QStringLiteral("orvo.dll")));
}

INSTANTIATE_TEST_SUITE_P(Motores, SessaoBD, ::testing::Values(Motor::SQLite, Motor::PostgreSQL), NomeMotor);

// Built on a default QSqlDatabase with no connection, so only the text building is exercised.
TEST(ConsultaSQLTexto, LogShowsValuesWhereTheParametersStand)
{
    ConsultaSQL q{QSqlDatabase()};
    q.linha(QStringLiteral("select * from tabest3b where lkest3a=:pLkEst3a"))
        .linha(QStringLiteral(
            "and produto=:pProduto and data=:pData and total=:pTotal and x=':pNaoTroca' and y=:pLkEst3aX"))
        .parametro(QStringLiteral("pLkEst3a"), 42)
        .parametro(QStringLiteral("pProduto"), QStringLiteral("Caneta"))
        .parametro(QStringLiteral("pData"), QDate(2024, 1, 2))
        .parametro(QStringLiteral("pTotal"), Currency::fromRaw(125000));
    // textoSQL keeps the placeholders and joins the two linha calls with "\n".
    EXPECT_EQ(q.textoSQL(),
              QStringLiteral("select * from tabest3b where lkest3a=:pLkEst3a\nand produto=:pProduto and data=:pData "
                             "and total=:pTotal and x=':pNaoTroca' and y=:pLkEst3aX"));
    // Each bound name is replaced by its value: integers bare, text and dates in double quotes,
    // and Currency with four decimals (125000 becomes 12.5000). ':pNaoTroca' inside single quotes
    // is left alone. :pLkEst3aX stays too, although it starts with the bound name pLkEst3a, so
    // only whole names are replaced.
    EXPECT_EQ(q.textoLog(),
              QStringLiteral("select * from tabest3b where lkest3a=42\nand produto=\"Caneta\" and "
                             "data=\"2024-01-02\" and total=12.5000 and x=':pNaoTroca' and y=:pLkEst3aX"));
}

TEST(ConsultaSQLTexto, ClosedSessionThrows)
{
    // Closes any open session first, so executa has no connection and must throw EDatabaseError.
    FechaSessaoBD();
    ConsultaSQL q;
    q.linha(QStringLiteral("select 1"));
    EXPECT_THROW(q.executa(), EDatabaseError);
}

TEST(ConfigBD, SectionChoosesPostgresAndIgnoresAPassword)
{
    // An empty section gives a configuration that is not PostgreSQL.
    const ConfigBD sqlite = ConfigBDDaSecao(QStringLiteral("/dados"), {});
    EXPECT_FALSE(sqlite.ehPostgres());
    // Keys in mixed case ("driver", "HOST", "Porta") are still read, and the text "6543" ends up
    // as the integer porta.
    const ConfigBD pg =
        ConfigBDDaSecao(QStringLiteral("/dados"), {{QStringLiteral("driver"), QStringLiteral("QPSQL")},
                                                   {QStringLiteral("HOST"), QStringLiteral("db.local")},
                                                   {QStringLiteral("Porta"), QStringLiteral("6543")},
                                                   {QStringLiteral("Banco"), QStringLiteral("orvo")},
                                                   {QStringLiteral("Usuario"), QStringLiteral("caixa")},
                                                   {QStringLiteral("Senha"), QStringLiteral("segredo")}});
    EXPECT_TRUE(pg.ehPostgres());
    EXPECT_EQ(pg.host, QStringLiteral("db.local"));
    EXPECT_EQ(pg.porta, 6543);
    EXPECT_EQ(pg.banco, QStringLiteral("orvo"));
    EXPECT_EQ(pg.usuario, QStringLiteral("caixa"));
    // A "Senha" entry does not become a password file path; arquivoSenha stays empty.
    EXPECT_TRUE(pg.arquivoSenha.isEmpty());
}

// Start-up failures: the box texts and the false result.
class InicioSessao : public ::testing::Test
{
protected:
    // Opens a run log inside the temporary folder before each case. TearDown closes the session
    // before the log, so the log is still open while the session closes.
    void SetUp() override { runlog::Abre(m_pasta.filePath(QStringLiteral("Ravendo.log"))); }
    void TearDown() override
    {
        FechaSessaoBD();
        runlog::Fecha();
    }
    QTemporaryDir m_pasta;
    // m_respostas collects message-box requests; these tests expect none. m_instalado holds a
    // pointer to m_respostas and is declared after it, so it is destroyed first and never outlives
    // the object it points to.
    RespondedorRoteirizado m_respostas;
    RespondedorInstalado m_instalado{&m_respostas};
};

TEST_F(InicioSessao, FolderWithoutDatabaseIsRefused)
{
    ConfigBD c;
    // Adds a trailing separator, but the expected message shows the folder without it.
    c.pastaDados = m_pasta.path() + QLatin1Char('/');
    QString erro;
    // Starts with the other failure value, so the check further down proves IniciaSessionBD wrote
    // falha.
    TFalhaSessaoBD falha = TFalhaSessaoBD::Abertura;
    EXPECT_FALSE(IniciaSessionBD(c, &erro, &falha));
    const QString esperado = QStringLiteral("A pasta \"") + m_pasta.path() +
                             QStringLiteral("\" não contém o banco de dados do software Orvo.");
    EXPECT_EQ(erro, esperado);
    EXPECT_EQ(falha, TFalhaSessaoBD::SemBanco);
    EXPECT_TRUE(m_respostas.registros().isEmpty()) << "the start-up shows the error";
    EXPECT_FALSE(SessaoBDAberta());
    // The SQLite driver would create a missing file on open, so this checks that a failed start
    // leaves the folder unchanged.
    EXPECT_FALSE(QFile::exists(m_pasta.filePath(kArquivoBancoHost))) << "nenhum banco vazio pode ser criado";
}

TEST_F(InicioSessao, FileThatIsNotADatabaseFailsToOpen)
{
    QFile f(m_pasta.filePath(kArquivoBancoHost));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but its 4096 'x' bytes are no database. That gives Abertura rather than
    // SemBanco. pastaDados here has no trailing separator, unlike the previous case.
    f.write(QByteArray(4096, 'x'));
    f.close();
    ConfigBD c;
    c.pastaDados = m_pasta.path();
    QString erro;
    TFalhaSessaoBD falha = TFalhaSessaoBD::SemBanco;
    EXPECT_FALSE(IniciaSessionBD(c, &erro, &falha));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(falha, TFalhaSessaoBD::Abertura);
    EXPECT_TRUE(m_respostas.registros().isEmpty()) << "the start-up shows the error";
    EXPECT_FALSE(SessaoBDAberta());
}

TEST_F(InicioSessao, PasswordFileReadableByOthersIsRefused)
{
    const QString arquivo = m_pasta.filePath(QStringLiteral("senha-bd"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("segredo\n");
    f.close();
    // Sets mode 0604: the owner reads and writes, and others read. The environment variable is
    // cleared next, so no password can come from there.
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    qunsetenv(kVariavelSenhaBD);
    ConfigBD c;
    c.driver = QStringLiteral("QPSQL");
    c.host = QStringLiteral("127.0.0.1");
    c.porta = 1; // never reached: the file is refused first
    c.arquivoSenha = arquivo;
    QString erro;
    EXPECT_FALSE(IniciaSessionBD(c, &erro));
    // The message points to the chmod 600 remedy and must not echo the file's contents.
    EXPECT_TRUE(erro.contains(QStringLiteral("chmod 600"))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("segredo")));
}

} // namespace
