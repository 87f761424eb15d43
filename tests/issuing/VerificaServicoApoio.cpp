/*
 * Sets up and tears down the shared fixture for the service-check tests. SetUp builds the demo
 * machine with a simulator that logs each call into the shared ChamadasSim. It points the user's
 * registry at a file, drops the test CA from the default TLS options and installs certificate and
 * password hooks that need no person, then runs the program's start-up in this process and clears
 * what that start-up left in the responder. TearDown undoes those hooks and releases the start-up
 * before the machine. configuracaoBase renders INI text, and configuracao writes it over the
 * machine's run configuration.
 */
#include "VerificaServicoApoio.h"

#include "app/uOperador.h"
#include "app/uSeletorCertificado.h"
#include "app/uTipos.h"
#include "engine/security/TDFeSSL.h"
#include "engine/transport/TMotorWinReqResp.h"
#include "issuing/uTiposEmissao.h"

#include "tests/engine/security/PkiTeste.h"

namespace servicotest
{

void MaquinaIniciada::SetUp()
{
    sefazsim::TConfigSim config;
    // The lambda holds its own shared_ptr copy, so the recorder lives as long as the simulator's
    // log callback does.
    std::shared_ptr<ChamadasSim> c = chamadas;
    config.Log = [c](const QString &linha) { c->registra(linha); };
    maquina = std::make_unique<e2e::Maquina>(config);
    ASSERT_TRUE(maquina->pronta()) << maquina->erro().toStdString();
    maquina->demo().env().define("RAVENDO_REGISTRY_HKCU", arquivoHKCU());
    // The test CA comes from the run configuration only.
    TOpcoesTLS tls = TOpcoesTLS::Padrao();
    // TOpcoesTLS::Padrao gave a local copy, so the removal only takes effect once DefinirPadrao
    // stores it back.
    tls.ArquivosCA.removeAll(pki::Arquivo("ca.crt"));
    TOpcoesTLS::DefinirPadrao(tls);
    // The program's certificate choice and password question; no window may wait for a person.
    InstalaSeletorCertificado();
    EsqueceSenhasCertificados();
    DefineExecucaoAssistida(false);
    // Resets the step-1 data so a contingency flag set by an earlier test cannot carry over.
    EmissaoAtual.DadosEtapa1 = TDadosEtapa1();

    inicio = std::make_unique<iniciotest::InicioNoProcesso>();
    inicio->inicia();
    // Both asserts print every text shown so far, so a failed start-up reports the program's own
    // messages.
    ASSERT_FALSE(ExecucaoInterrompida()) << textos().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(Sessao.ConfigsValidas) << textos().join(QLatin1Char('\n')).toStdString();
    // Drops what the start-up left behind, so each test's textos() starts empty.
    respostas().limpa();
}

void MaquinaIniciada::TearDown()
{
    // The start-up object goes first, while the machine it ran against still exists.
    inicio.reset();
    // Turns assisted execution back on, undoing SetUp.
    DefineExecucaoAssistida(true);
    DefinePerguntaSenhaCertificado({});
    EsqueceSenhasCertificados();
    TDFeSSL::RegistrarSeletorCertificado({});
    TDFeSSL::RegistrarProvedorSenha({});
    EmissaoAtual.DadosEtapa1 = TDadosEtapa1();
    maquina.reset();
}

QString MaquinaIniciada::configuracaoBase(bool comSerie, bool comSenha) const
{
    // Builds the text from scratch; serial and password-file lines are optional. For example,
    // configuracaoBase(false) leaves out NumeroSerie, so the certificate must come from a
    // selector.
    QString texto = QStringLiteral("[Certificado]\n");
    if (comSerie)
        texto += QStringLiteral("NumeroSerie=%1\n").arg(QLatin1String(pki::kSerieEmpresa));
    if (comSenha)
        texto += QStringLiteral("ArquivoSenha=%1\n").arg(pki::Arquivo("senha.txt"));
    const QUrl url(maquina->urlSimulador());
    texto += QStringLiteral("[TLS]\nArquivosCA=%1\n[Internet]\nHostConectividade=127.0.0.1\nPortaConectividade=%2\n")
                 .arg(pki::Arquivo("ca.crt"))
                 .arg(url.port());
    return texto;
}

void MaquinaIniciada::configuracao(const QString &texto)
{
    // Writing replaces the whole file, so callers pass complete text, usually configuracaoBase()
    // with edits.
    ASSERT_TRUE(testsupport::writeFile(maquina->arquivoConfiguracao(), texto.toUtf8()));
}

} // namespace servicotest
