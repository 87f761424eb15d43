// The console updater, run as a program on a host database (SQLite and PostgreSQL).
#include "tests/hostdb/BancoTeste.h"

#include "hostdb/TabelasNFe.h"
#include "platform/TIniFile.h"

#include <QProcess>
#include <QRegularExpression>

using namespace bancoteste;

namespace
{

// The updater binary is taken from the build folder given by RAVENDO_BINARY_DIR.
const QString kPrograma = QStringLiteral(RAVENDO_BINARY_DIR "/bin/RavendoCfg400");
// The error file the updater writes. Each case says which folder it should appear in, if any.
const QString kErros = QStringLiteral("RavendoCfg400.Erros.log");

// Runs the updater in pastaAtual with output merged and waits up to 30 s. It returns -1 on timeout
// or crash, and the exit code otherwise.
int roda(const QStringList &args, const QString &pastaAtual)
{
    QProcess p;
    p.setWorkingDirectory(pastaAtual);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(kPrograma, args);
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString leArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    // Returns an empty string both when the file is missing and when it is empty.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Caso {
    const char *nome;
    // What the argument is: "" none, "blank", "folder", "folder/", " folder ", "other" (a folder
    // without a database).
    const char *argumento;
    // When true, every NFe.IncluirFreteBaseCalc row is deleted before the run.
    bool semChaveFrete = false;
    bool semTabela = false;
    int execucoes = 1;
    // Expected error file: "" none, otherwise the text after the date and " - ".
    const char *erroEsperado = "";
    // Where the error file is expected: 'c' current folder, 'd' data folder, 'o' the other folder.
    char ondeErro = 'd';
    // Whether the run is expected to change the two keys; cases that report an error leave them as
    // seeded.
    bool muda = true;
};

// Fields are given in declaration order, and omitted ones take their defaults. "folder", for
// example, means one run, no error file, and the keys changed.
const Caso kCasos[] = {
    {"no-argument", "", false, false, 1, "Não foi informada a pasta onde está o banco de dados.", 'c', false},
    {"blank-argument", "blank", false, false, 1, "Não foi informada a pasta onde está o banco de dados.", 'c', false},
    {"folder", "folder"},
    {"folder-with-separator", "folder/"},
    {"folder-with-blanks-around", " folder "},
    {"freight-key-missing", "folder", true},
    {"run-twice", "folder", false, false, 2},
    {"folder-without-database", "other", false, false, 1, "Ocorreu um erro do tipo EDatabaseError - ", 'o', false},
    {"settings-table-missing", "folder", false, true, 1, "Ocorreu um erro do tipo EDatabaseError - ", 'd', false},
};

class RavendoCfg400 : public ::testing::TestWithParam<std::tuple<Motor, Caso>>
{
protected:
    void SetUp() override
    {
        const auto &[motor, caso] = GetParam();
        m_banco = std::make_unique<BancoVazio>(motor);
        // Without a reachable server the case is skipped instead of failing.
        if (m_banco->semServidor())
            GTEST_SKIP() << m_banco->erro().toStdString();
        ASSERT_TRUE(m_banco->pronto()) << m_banco->erro().toStdString();
        runlog::Abre(m_atual.filePath(QStringLiteral("Ravendo.log")));
        // For PostgreSQL, the connection entries go into ORVO.INI in the data folder, the same
        // folder passed to the updater.
        if (motor == Motor::PostgreSQL) {
            TIniFile ini(m_banco->pasta() + QStringLiteral("/ORVO.INI"));
            const ConfigBD &c = m_banco->config();
            ini.WriteString(QStringLiteral("BancoDeDados"), QStringLiteral("Driver"), QStringLiteral("QPSQL"));
            ini.WriteString(QStringLiteral("BancoDeDados"), QStringLiteral("Host"), c.host);
            ini.WriteInteger(QStringLiteral("BancoDeDados"), QStringLiteral("Porta"), c.porta);
            ini.WriteString(QStringLiteral("BancoDeDados"), QStringLiteral("Banco"), c.banco);
            ini.WriteString(QStringLiteral("BancoDeDados"), QStringLiteral("Usuario"), c.usuario);
        }
        QString erro;
        ASSERT_TRUE(IniciaSessionBD(ConfigBDDaPasta(m_banco->pasta()), &erro)) << erro.toStdString();
        ASSERT_TRUE(CriaEsquemaBD(BancoHost(), &erro)) << erro.toStdString();
        // Two config sets (rows 1 and 2). NFe.Versao is '3' in both and the freight key is '' and
        // '0'. NFe.CRT is in set 1 only, and set 2 also has the lowercase key 'nfe.versao'.
        Executa(QStringLiteral("INSERT INTO TabConfig1(Descricao) VALUES ('NFe.0'), ('NFe.1')"));
        Executa(QStringLiteral("INSERT INTO TabConfig2(LkConfig1, Key, Value) VALUES "
                               "(1, 'NFe.Versao', '3'), (2, 'NFe.Versao', '3'), "
                               "(1, 'NFe.IncluirFreteBaseCalc', ''), (2, 'NFe.IncluirFreteBaseCalc', '0'), "
                               "(1, 'NFe.CRT', '1'), (2, 'nfe.versao', '3')"));
        if (caso.semChaveFrete)
            Executa(QStringLiteral("DELETE FROM TabConfig2 WHERE Key='NFe.IncluirFreteBaseCalc'"));
        if (caso.semTabela)
            Executa(QStringLiteral("DROP TABLE TabConfig2"));
        // The test's session is closed before the updater runs as a separate process.
        FechaSessaoBD();
    }
    void TearDown() override
    {
        FechaSessaoBD();
        runlog::Fecha();
        m_banco.reset();
    }
    // Values of one key ordered by Controle, so set 1 comes before set 2.
    QStringList valores(const QString &chave)
    {
        ConsultaSQL q;
        q.linha(QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key=:pChave ORDER BY Controle"))
            .parametro(QStringLiteral("pChave"), chave);
        QStringList r;
        for (const QSqlRecord &l : q.linhas())
            r << CampoTexto(l.value(0));
        return r;
    }

    std::unique_ptr<BancoVazio> m_banco;
    QTemporaryDir m_atual; // current folder of the run
    QTemporaryDir m_outra; // a folder without a database
};

TEST_P(RavendoCfg400, SetsTheTwoKeysOrLeavesTheErrorFile)
{
    // "blank" becomes three spaces and "other" the folder without a database. Otherwise "folder"
    // is replaced by the data folder, keeping any separator or blanks: " folder " becomes " <data
    // folder> ".
    const Caso &caso = std::get<1>(GetParam());
    const QString arg = QString::fromUtf8(caso.argumento);
    QStringList args;
    if (arg == QLatin1String("blank"))
        args << QStringLiteral("   ");
    else if (arg == QLatin1String("other"))
        args << m_outra.path();
    else if (!arg.isEmpty())
        args << QString(arg).replace(QStringLiteral("folder"), m_banco->pasta());

    // "run-twice" shows that a second run leaves the same result; the exit code is 0 even in the
    // error cases.
    for (int i = 0; i < caso.execucoes; ++i)
        EXPECT_EQ(roda(args, m_atual.path()), 0) << "the exit code is always 0";

    const QString pastaErro = caso.ondeErro == 'c'   ? m_atual.path()
                              : caso.ondeErro == 'o' ? m_outra.path()
                                                     : m_banco->pasta();
    const QString textoErro = leArquivo(pastaErro + QLatin1Char('/') + kErros);
    if (*caso.erroEsperado) {
        // The file must hold exactly one line: a dd/mm/yyyy date, an optional time, " - ", the
        // expected text, and anything up to a final "\r\n".
        const QRegularExpression linha(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)? - ") +
                                       QRegularExpression::escape(QString::fromUtf8(caso.erroEsperado)) +
                                       QStringLiteral("[^\\r\\n]*\\r\\n$"));
        EXPECT_TRUE(linha.match(textoErro).hasMatch()) << textoErro.toStdString();
    } else {
        EXPECT_TRUE(textoErro.isEmpty()) << textoErro.toStdString();
        // Without an error, no error file may appear in the current folder either.
        EXPECT_FALSE(QFile::exists(m_atual.filePath(kErros)));
    }

    // With TabConfig2 dropped there are no values to check.
    if (caso.semTabela)
        return;
    QString erro;
    ASSERT_TRUE(IniciaSessionBD(ConfigBDDaPasta(m_banco->pasta()), &erro)) << erro.toStdString();
    if (caso.muda) {
        // NFe.Versao becomes "4" in both sets. The freight key becomes "1" wherever it exists,
        // including where it was empty.
        EXPECT_EQ(valores(QStringLiteral("NFe.Versao")), (QStringList{QStringLiteral("4"), QStringLiteral("4")}));
        const QStringList frete =
            caso.semChaveFrete ? QStringList{} : QStringList{QStringLiteral("1"), QStringLiteral("1")};
        EXPECT_EQ(valores(QStringLiteral("NFe.IncluirFreteBaseCalc")), frete);
    } else {
        EXPECT_EQ(valores(QStringLiteral("NFe.Versao")), (QStringList{QStringLiteral("3"), QStringLiteral("3")}));
        EXPECT_EQ(valores(QStringLiteral("NFe.IncluirFreteBaseCalc")), (QStringList{QString(), QStringLiteral("0")}));
    }
    // Other keys, and keys that differ only in case, are never touched.
    EXPECT_EQ(valores(QStringLiteral("NFe.CRT")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(valores(QStringLiteral("nfe.versao")), QStringList{QStringLiteral("3")});
}

// Engine prefix plus case name, with '-' turned into '_' because gtest test names take only
// letters, digits and underscores.
std::string nomeCaso(const ::testing::TestParamInfo<std::tuple<Motor, Caso>> &caso)
{
    std::string nome = std::string(std::get<0>(caso.param) == Motor::SQLite ? "SQLite_" : "PostgreSQL_") +
                       std::get<1>(caso.param).nome;
    for (char &c : nome)
        if (c == '-')
            c = '_';
    return nome;
}

// Each of the nine cases runs on both engines.
INSTANTIATE_TEST_SUITE_P(Casos, RavendoCfg400,
                         ::testing::Combine(::testing::Values(Motor::SQLite, Motor::PostgreSQL),
                                            ::testing::ValuesIn(kCasos)),
                         nomeCaso);

} // namespace
