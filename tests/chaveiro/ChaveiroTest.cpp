// The certificate password in the desktop keyring: the order of the password sources (keyring, file,
// question) with a keyring in memory, the program without a keyring, and, under a private D-Bus session
// with GNOME Keyring (scripts/keyring-session.sh), the password kept from the question, read back by
// another process (motornfe) and removed from the certificate dialog, with nothing of it in the run log.
#include "PkiTeste.h"

#include "app/uSeletorCertificado.h"
#include "app/uSenhaCertificado.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/security/ChaveiroCertificados.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "platform/ChaveiroSenhas.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace
{

const QString kServico = QStringLiteral("Ravendo - certificado digital");

QString serie()
{
    return QString::fromLatin1(pki::kSerieEmpresa);
}

// A keyring in memory, for the order of the sources without a session bus.
struct ChaveiroMemoria : ChaveiroSenhas {
    bool disponivel = true;
    QMap<QString, QByteArray> itens;
    bool Disponivel() override { return disponivel; }
    std::optional<QByteArray> Ler(const QString &servico, const QString &conta, QString *) override
    {
        if (!disponivel || !itens.contains(servico + QLatin1Char('/') + conta))
            return std::nullopt;
        return itens.value(servico + QLatin1Char('/') + conta);
    }
    bool Gravar(const QString &servico, const QString &conta, const QString &, const QByteArray &s, QString *) override
    {
        itens.insert(servico + QLatin1Char('/') + conta, s);
        return disponivel;
    }
    bool Apagar(const QString &servico, const QString &conta, QString *) override
    {
        return itens.remove(servico + QLatin1Char('/') + conta) > 0;
    }
};

// A user store holding the test emitter's certificate, a run log and a scripted responder, all in a
// folder of the test's own; the environment is put back afterwards.
class Certificado : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_xdgAntes = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        RepositorioCertificados store(RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QString()));
        ASSERT_EQ(store.Importar(testsupport::readFile(pki::Arquivo("empresa.pfx")), pki::Senha()), serie());
        runlog::Fecha();
        runlog::Abre(m_dir.path() + QStringLiteral("/Ravendo.log"));
        DefinePerguntaSenhaCertificado({});
        EsqueceSenhasCertificados();
        InstalaSeletorCertificado();
    }
    void TearDown() override
    {
        DefinePerguntaSenhaCertificado({});
        TDFeSSL::RegistrarProvedorSenha({});
        EsqueceSenhasCertificados();
        DefineChaveiro(nullptr);
        runlog::Fecha();
        if (m_xdgAntes.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_xdgAntes);
    }

    // An owner-only password file.
    QString arquivoSenha(const QByteArray &senha)
    {
        const QString arquivo = m_dir.path() + QStringLiteral("/senha-") + QString::number(++m_arquivos);
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(senha + '\n');
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return arquivo;
    }
    QString textoLog() const
    {
        return QString::fromUtf8(testsupport::readFile(m_dir.path() + QStringLiteral("/Ravendo.log")));
    }
    // The certificate loaded by serial number from the store, as the engine does.
    QString carrega(const QString &arquivoSenha)
    {
        TDFeSSL ssl;
        ssl.SetSSLLib(TSSLLib::libWinCrypt);
        ssl.SetNumeroSerie(serie());
        ssl.ArquivoSenha = arquivoSenha;
        try {
            ssl.CarregarCertificado();
        } catch (const EMotorDFeException &e) {
            return e.mensagem();
        }
        return ssl.CertNumeroSerie() == serie() ? QStringLiteral("ok") : QStringLiteral("outro certificado");
    }

    QTemporaryDir m_dir;
    QByteArray m_xdgAntes;
    RespondedorRoteirizado m_respostas;
    RespondedorInstalado m_instalado{&m_respostas};
    int m_arquivos = 0;
};

// ---- the order of the sources --------------------------------------------------------------------

struct CasoOrdem {
    const char *nome;
    bool chaveiroDisponivel;
    QByteArray noChaveiro; // empty: nothing kept
    QByteArray noArquivo;  // empty: no password file configured
    QByteArray respondida; // what the question answers
    int perguntasEsperadas;
};
void PrintTo(const CasoOrdem &c, std::ostream *os)
{
    *os << c.nome;
}

class OrdemDasSenhas : public Certificado, public ::testing::WithParamInterface<CasoOrdem>
{
};

TEST_P(OrdemDasSenhas, ChaveiroDepoisArquivoDepoisPergunta)
{
    const CasoOrdem &c = GetParam();
    ChaveiroMemoria chaveiro;
    chaveiro.disponivel = c.chaveiroDisponivel;
    if (!c.noChaveiro.isEmpty())
        chaveiro.itens.insert(kServico + QLatin1Char('/') + serie(), c.noChaveiro);
    DefineChaveiro(&chaveiro);
    int perguntas = 0;
    DefinePerguntaSenhaCertificado([&](const QString &, QByteArray &senha) {
        ++perguntas;
        senha = c.respondida;
        return true;
    });
    EXPECT_EQ(carrega(c.noArquivo.isEmpty() ? QString() : arquivoSenha(c.noArquivo)), QStringLiteral("ok"));
    EXPECT_EQ(perguntas, c.perguntasEsperadas);
}

INSTANTIATE_TEST_SUITE_P(Fontes, OrdemDasSenhas,
                         ::testing::Values(CasoOrdem{"chaveiro_antes_do_arquivo", true, pki::Senha(), "errada", "", 0},
                                           CasoOrdem{"chaveiro_antes_da_pergunta", true, pki::Senha(), "", "errada", 0},
                                           CasoOrdem{"arquivo_sem_nada_no_chaveiro", true, "", pki::Senha(), "errada",
                                                     0},
                                           CasoOrdem{"pergunta_por_ultimo", true, "", "", pki::Senha(), 1},
                                           CasoOrdem{"sem_chaveiro_na_sessao", false, "errada", pki::Senha(), "", 0}),
                         [](const ::testing::TestParamInfo<CasoOrdem> &i) { return std::string(i.param.nome); });

TEST_F(Certificado, SenhaGuardadaQueNaoAbreMaisCedeAsOutrasFontesNestaExecucao)
{
    ChaveiroMemoria chaveiro;
    chaveiro.itens.insert(kServico + QLatin1Char('/') + serie(), "senha-antiga");
    DefineChaveiro(&chaveiro);
    const QString arquivo = arquivoSenha(pki::Senha());
    EXPECT_NE(carrega(arquivo), QStringLiteral("ok")) << "the kept password is tried first";
    EXPECT_EQ(carrega(arquivo), QStringLiteral("ok")) << "then passed over for the file";
    EXPECT_TRUE(ChaveiroCertificados::Ler(serie()).isEmpty());
    EXPECT_EQ(chaveiro.itens.size(), 1) << "nothing is removed without the user";
    // Keeping a new password lifts the refusal.
    ASSERT_TRUE(ChaveiroCertificados::Guardar(serie(), pki::Senha(), nullptr));
    EXPECT_EQ(ChaveiroCertificados::Ler(serie()), pki::Senha());
}

// ---- the dialogs ---------------------------------------------------------------------------------

// Answers the password boxes as they open, in turn: types the password, ticks the keyring choice when
// asked (and when it is shown) and presses OK. *escolhaVisivel tells whether the last box offered it.
struct RespostaSenha {
    QByteArray senha;
    bool guardar;
};
void respondeSenhas(QList<RespostaSenha> respostas, bool *escolhaVisivel)
{
    if (respostas.isEmpty())
        return;
    QTimer::singleShot(10, [=] {
        auto *form = qobject_cast<TfrmSenhaCertificado *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible()) {
            respondeSenhas(respostas, escolhaVisivel);
            return;
        }
        const RespostaSenha r = respostas.first();
        *escolhaVisivel = form->chkGuardar()->isVisibleTo(form);
        form->edtSenha()->setText(QString::fromUtf8(r.senha));
        if (r.guardar && *escolhaVisivel)
            form->chkGuardar()->setChecked(true);
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("btOK")), Qt::LeftButton);
        respondeSenhas(respostas.mid(1), escolhaVisivel);
    });
}

TEST_F(Certificado, SemChaveiroOsDialogosFicamComoEram)
{
    ChaveiroMemoria chaveiro;
    chaveiro.disponivel = false;
    DefineChaveiro(&chaveiro);
    bool escolha = true;
    respondeSenhas({{pki::Senha(), true}}, &escolha);
    EXPECT_EQ(SenhaCertificado(serie()), pki::Senha());
    EXPECT_FALSE(escolha) << "no keyring, no choice to keep the password";
    EXPECT_TRUE(chaveiro.itens.isEmpty());

    RepositorioCertificados store(RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QString()));
    TfrmSelecionaCertificado form(store.Listar());
    EXPECT_FALSE(form.btEsquecerSenha()->isVisibleTo(&form));
}

// ---- a real keyring ------------------------------------------------------------------------------

// secret-tool, the keyring's own client: what it finds for the certificate (empty when nothing).
QByteArray noChaveiroDaSessao()
{
    QByteArray saida;
    const int rc = testsupport::runProgram(
        QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("servico"), kServico, QStringLiteral("conta"), serie()}, &saida,
        20000);
    return rc == 0 ? saida : QByteArray();
}

class ChaveiroDaSessao : public Certificado
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("RAVENDO_TESTE_CHAVEIRO"))
            GTEST_SKIP() << "precisa de um chaveiro da sessão: rode por scripts/keyring-session.sh (o CTest o faz)";
        Certificado::SetUp();
        ASSERT_TRUE(ChaveiroCertificados::Disponivel());
        ChaveiroCertificados::Esquecer(serie(), nullptr);
    }

    // motornfe signs a demo note with the store's certificate, in a process of its own; the password
    // file holds a wrong password, so a success means the password came from the keyring.
    int assinaEmOutroProcesso(QByteArray *saida)
    {
        const QString bin = QStringLiteral(RAVENDO_BINARY_DIR "/bin/motornfe");
        const QString nota = m_dir.path() + QStringLiteral("/nota.xml");
        if (testsupport::runProgram(bin, {QStringLiteral("exemplo"), QStringLiteral("--saida"), nota,
                                          QStringLiteral("--cnpj"), QString::fromLatin1(pki::kCNPJ)}) != 0)
            return -2;
        return testsupport::runProgram(bin,
                                       {QStringLiteral("assinar"), nota, QStringLiteral("--certificado"), serie(),
                                        QStringLiteral("--senha-arquivo"), arquivoSenha("senha-errada"),
                                        QStringLiteral("--saida"), m_dir.path() + QStringLiteral("/assinada.xml")},
                                       saida, 60000);
    }
};

TEST_F(ChaveiroDaSessao, GuardadaUmaVezLidaPorOutroProcessoERemovidaPeloDialogo)
{
    // 1. The question offers to keep the password, and keeps it once it opened the certificate.
    bool escolha = false;
    respondeSenhas({{pki::Senha(), true}}, &escolha);
    EXPECT_EQ(SenhaCertificado(serie()), pki::Senha());
    EXPECT_TRUE(escolha);
    EXPECT_EQ(noChaveiroDaSessao(), pki::Senha());

    // 2. Another process reads it back, ahead of a (wrong) password file, without asking.
    QByteArray saida;
    EXPECT_EQ(assinaEmOutroProcesso(&saida), 0) << saida.constData();
    EXPECT_TRUE(testsupport::readFile(m_dir.path() + QStringLiteral("/assinada.xml")).contains("<SignatureValue>"));

    // 3. The certificate dialog removes it.
    RepositorioCertificados store(RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QString()));
    TfrmSelecionaCertificado form(store.Listar());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.NumeroSerieSelecionado(), serie());
    ASSERT_TRUE(form.btEsquecerSenha()->isVisible());
    ASSERT_TRUE(form.btEsquecerSenha()->isEnabled());
    QTest::mouseClick(form.btEsquecerSenha(), Qt::LeftButton);
    EXPECT_EQ(m_respostas.textos(),
              QStringList{QStringLiteral("A senha do certificado digital foi removida do chaveiro da sessão.")});
    EXPECT_FALSE(form.btEsquecerSenha()->isEnabled());
    EXPECT_TRUE(noChaveiroDaSessao().isEmpty());

    // 4. Without it the other process falls back on the password file, whose password is wrong.
    EXPECT_NE(assinaEmOutroProcesso(&saida), 0);

    // 5. The run log tells what happened, and never the password.
    const QString log = textoLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Senha do certificado digital ") + serie() +
                             QStringLiteral(" guardada no chaveiro da sessão")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" removida do chaveiro da sessão")));
    EXPECT_FALSE(log.contains(QString::fromUtf8(pki::Senha())));
}

TEST_F(ChaveiroDaSessao, ImportadoPeloMotornfeComAOpcaoChaveiro)
{
    QByteArray saida;
    const int rc = testsupport::runProgram(QStringLiteral(RAVENDO_BINARY_DIR "/bin/motornfe"),
                                           {QStringLiteral("certificado"), QStringLiteral("importar"),
                                            pki::Arquivo("empresa.pfx"), QStringLiteral("--senha-arquivo"),
                                            arquivoSenha(pki::Senha()), QStringLiteral("--chaveiro")},
                                           &saida, 60000);
    ASSERT_EQ(rc, 0) << saida.constData();
    EXPECT_EQ(noChaveiroDaSessao(), pki::Senha());
    EXPECT_EQ(assinaEmOutroProcesso(&saida), 0) << saida.constData();
    ChaveiroCertificados::Esquecer(serie(), nullptr);
}

TEST_F(ChaveiroDaSessao, SemAEscolhaNadaEGuardado)
{
    bool escolha = false;
    respondeSenhas({{pki::Senha(), false}}, &escolha);
    EXPECT_EQ(SenhaCertificado(serie()), pki::Senha());
    EXPECT_TRUE(escolha) << "offered";
    EXPECT_TRUE(noChaveiroDaSessao().isEmpty()) << "but not taken";

    // A wrong password is never kept, even with the choice ticked: the question comes again.
    EsqueceSenhasCertificados();
    respondeSenhas({{"errada", true}, {pki::Senha(), false}}, &escolha);
    EXPECT_EQ(SenhaCertificado(serie()), pki::Senha());
    EXPECT_EQ(m_respostas.textos(),
              QStringList{QStringLiteral("A senha informada para o certificado digital está incorreta.")});
    EXPECT_TRUE(noChaveiroDaSessao().isEmpty());
}

} // namespace
