/*
 * Sets up and tears down the scratch issuing environment. Prepara first clears every process-wide
 * record, then points RAVENDO_PROGDATA and RAVENDO_CONF into the temporary folder, builds the demo
 * data and opens it as the session, and finally fills in the emitter and configuration. TearDown
 * closes the database and the log and clears the same records, so no test sees another test's
 * state.
 */
#include "AmbienteEmissao.h"

#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/SessaoBD.h"
#include "issuing/uPergunta.h"
#include "issuing/uServicosCompanhia.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Funcoes.h"
#include "platform/RunLog.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/support/TestSupport.h"

void AmbienteEmissao::Prepara(demo::Regime regime)
{
    ASSERT_TRUE(dir.isValid());
    // Cleared before anything is built, so leftovers from a failed earlier test cannot leak into
    // this one.
    ReiniciaEstadoGlobal();
    ReiniciaEmissao();
    LimpaDados(QStringLiteral("4.0.0"));
    LimpaDadosEtapa2();
    EmissaoAtual.DadosEtapa1 = TDadosEtapa1();
    ReiniciaUltimaRejeicao();
    DefinePerguntaTexto({});
    // Owned here and freed in TearDown. It routes questions to `respostas`.
    m_instalado = new RespondedorInstalado(&respostas);

    // Set before the configuration is written, so the program reads and writes only inside `dir`.
    qputenv("RAVENDO_PROGDATA", (dir.path() + QStringLiteral("/progdata")).toUtf8());
    qputenv("RAVENDO_CONF", (dir.path() + QStringLiteral("/ravendo.conf")).toUtf8());
    // An empty file, so no earlier configuration is read.
    EscreveConfiguracao(QByteArray());
    runlog::Fecha();
    runlog::Abre(dir.path() + QStringLiteral("/Ravendo.log"));

    const QString pasta = dir.path() + QStringLiteral("/dados");
    QString erro;
    ASSERT_TRUE(demo::CriaDadosDemo({pasta, regime}, &erro)) << erro.toStdString();
    // The folder must already hold the demo data when its database is opened.
    ASSERT_TRUE(AbreConexaoBD(ConfigBDDaPasta(pasta), &erro)) << erro.toStdString();

    Sessao.VersaoSoftware = QStringLiteral("4.0.0");
    Sessao.PastaDeDados = pasta + QLatin1Char('/');
    TDadosEmitente &e = DadosEmitente;
    e.CNPJ = QString::fromLatin1(pki::kCNPJ);
    e.IE = demo::IEEmitente();
    e.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    e.Fantasia = QStringLiteral("Papelaria Teste");
    e.Telefone = QStringLiteral("1133334444");
    e.CEP = 1310100;
    e.Logradouro = QStringLiteral("Avenida Paulista");
    e.Numero = QStringLiteral("1000");
    e.Complemento = QStringLiteral("Loja 1");
    e.Bairro = QStringLiteral("Bela Vista");
    e.CodMunicipio = 3550308;
    e.Municipio = QStringLiteral("São Paulo");
    e.UF = QStringLiteral("SP");
    // The CRT follows the regime of the demo data.
    e.CRT = regime == demo::Regime::SimplesNacional ? crtSimplesNacional : crtRegimeNormal;
    Configuracoes.AmbienteEmissao = taHomologacao;
    Configuracoes.VersaoNFe = ve400;
    Configuracoes.nCasasDecimais = 2;
    // Kept equal to nCasasDecimais.
    DefineCasasDecimais(2);
}

void AmbienteEmissao::TearDown()
{
    // The session is closed before the responder and the log go away.
    FechaSessaoBD();
    delete m_instalado;
    m_instalado = nullptr;
    runlog::Fecha();
    DefinePerguntaTexto({});
    ReiniciaEstadoGlobal();
    ReiniciaEmissao();
    LimpaDadosEtapa2();
}

void AmbienteEmissao::EscreveConfiguracao(const QByteArray &ini)
{
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/ravendo.conf"), ini));
}

QString AmbienteEmissao::Log() const
{
    return QString::fromUtf8(testsupport::readFile(dir.path() + QStringLiteral("/Ravendo.log")));
}

void ExecutaSQL(const QString &sql)
{
    ConsultaSQL q;
    q.linha(sql);
    q.executa();
}
