/*
 * Builds a scratch machine for end-to-end issuing tests and the fixture that starts the program in
 * this process. The Maquina constructor works in steps: the emitter's CNPJ goes into the host ini,
 * then the IBPT table, the certificate import, the simulator and its TLS server with their service
 * table, and finally the run configuration. The first failing step records m_erro and returns, so
 * pronta() reports it. EmissaoE2E::SetUp builds a Maquina, registers a certificate selector,
 * adjusts the default TLS options and runs start-up. TearDown undoes this, releasing the start-up
 * before the machine.
 */
#include "AmbienteE2E.h"

#include "app/uFuncoes.h"
#include "app/uTipos.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "engine/transport/TMotorWinReqResp.h"
#include "hostdb/SessaoBD.h"
#include "issuing/uDANFeEmissao.h"
#include "issuing/uEmissaoDesassistida.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uServicosCompanhia.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Relogio.h"
#include "platform/TIniFile.h"
#include "platform/Texto.h"

#include "tests/engine/security/PkiTeste.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace e2e
{

// Caption that caixas() and textos() leave out of their lists.
const QString kTermoHomologacao = QStringLiteral("Termo de utilização");

Maquina::Maquina(sefazsim::TConfigSim config)
{
    // Any early return leaves m_sim and m_servidor null, so callers check pronta() before calling
    // sim().
    if (!m_demo.pronto()) {
        m_erro = QStringLiteral("ravendo-dados-demo: ") + m_demo.erro();
        return;
    }
    const QString raiz = m_demo.raiz();

    // The emitter is the company of the test certificate.
    {
        TIniFile ini(m_demo.dados() + QLatin1Char('/') + kArquivoIniHost);
        // WriteString reports failure through its result, and ErroGravacao gives the reason.
        if (!ini.WriteString(QStringLiteral("Geral"), QStringLiteral("Cnpj"),
                             FormataCNPJ(QString::fromLatin1(pki::kCNPJ)))) {
            m_erro = ini.ErroGravacao();
            return;
        }
    }

    // The approximate-tax table the installer puts in the common application-data folder.
    if (!testsupport::writeFile(raiz + QStringLiteral("/progdata/Quintara/TabelaIBPT.csv"),
                                "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual\n"
                                "96081000;;0;CANETAS;13.45;15.45;18.00\n"
                                "96082000;;0;MARCADORES;13.45;15.45;18.00\n"
                                "48202000;;0;CADERNOS;13.45;15.45;18.00\n"
                                "84729010;;0;GRAMPEADORES;15.00;17.00;18.00\n"
                                "84439933;;0;PARTES;15.00;17.00;18.00\n"
                                "27101259;;0;GASOLINA;10.00;10.00;25.00\n")) {
        m_erro = QStringLiteral("não foi possível gravar a tabela do IBPT");
        return;
    }

    // The certificate in the user's store.
    m_demo.env().define("XDG_DATA_HOME", raiz + QStringLiteral("/xdg"));
    // XDG_DATA_HOME is defined on the line above first, so this user store sits under the demo
    // root's xdg folder.
    RepositorioCertificados store(
        RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QStringLiteral("My")));
    QFile pfx(pki::Arquivo("empresa.pfx"));
    // Importar returns the imported certificate's serial number, so an empty result means the
    // import failed.
    if (!pfx.open(QIODevice::ReadOnly) || store.Importar(pfx.readAll(), pki::Senha()).isEmpty()) {
        m_erro = QStringLiteral("importação do certificado de teste falhou");
        return;
    }

    // The simulator and its service table beside the program.
    config.pastaSchemas = raiz + QStringLiteral("/sim-schemas");
    // The schema folder is set on the config before it is copied into the simulator.
    m_sim = std::make_unique<sefazsim::SimuladorSefaz>(config);
    QString erro;
    if (!m_sim->Iniciar(&erro)) {
        m_erro = erro;
        return;
    }
    sefazsim::TConfigServidor cs;
    cs.certificado = pki::Arquivo("server.crt");
    cs.chave = pki::Arquivo("server.key");
    cs.ca = pki::Arquivo("ca.crt");
    m_servidor = std::make_unique<sefazsim::ServidorSefaz>(*m_sim, cs);
    // The service table is written into the demo home so the program finds the simulator's address
    // there.
    if (!m_servidor->Iniciar(&erro) ||
        !m_servidor->GravarTabelaServicos(m_demo.home() + QStringLiteral("/MotorNFeServicos.ini"), &erro)) {
        m_erro = erro;
        return;
    }

    // The run configuration: the certificate and its password file, the test CA, and the simulator as
    // the host of the connectivity check.
    const QString conf = arquivoConfiguracao();
    // The first arg call fills %1 to %3, and the chained arg(Porta()) takes the lowest placeholder
    // left, %4.
    const QByteArray texto =
        QStringLiteral("[Certificado]\nNumeroSerie=%1\nArquivoSenha=%2\n"
                       "[TLS]\nArquivosCA=%3\n"
                       "[Internet]\nHostConectividade=127.0.0.1\nPortaConectividade=%4\n")
            .arg(QLatin1String(pki::kSerieEmpresa), pki::Arquivo("senha.txt"), pki::Arquivo("ca.crt"))
            .arg(m_servidor->Porta())
            .toUtf8();
    if (!testsupport::writeFile(conf, texto)) {
        m_erro = QStringLiteral("não foi possível gravar ") + conf;
        return;
    }
    // RAVENDO_CONF is defined only after the file exists, so no run sees a name without a file
    // behind it.
    m_demo.env().define("RAVENDO_CONF", conf);
}

Maquina::~Maquina()
{
    // m_servidor is null when construction stopped before the server was made.
    if (m_servidor)
        m_servidor->Parar();
}

QString Maquina::urlSimulador() const
{
    return m_servidor ? m_servidor->UrlBase() : QString();
}

QString Maquina::arquivoConfiguracao() const
{
    return m_demo.raiz() + QStringLiteral("/ravendo.conf");
}

QProcessEnvironment Maquina::ambientePrograma() const
{
    QProcessEnvironment env = iniciotest::AmbienteFilho();
    // These six variables are copied from this process over the child's base environment, so a
    // child program sees the same demo folders, store and configuration as the in-process
    // start-up.
    for (const char *nome :
         {"RAVENDO_REGISTRY", "RAVENDO_HOME", "RAVENDO_PROGDATA", "TMPDIR", "XDG_DATA_HOME", "RAVENDO_CONF"})
        env.insert(QLatin1String(nome), qEnvironmentVariable(nome));
    return env;
}

QString Maquina::pastaMes() const
{
    // Path of the current month's folder: data folder, NFe, the test CNPJ, the emitter clock's
    // month as yyyy-MM, and a trailing slash.
    return m_demo.dados() + QStringLiteral("/NFe/") + QString::fromLatin1(pki::kCNPJ) + QLatin1Char('/') +
           AgoraDoEmitente().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
}

QList<QSqlRecord> Maquina::linhas(const QString &sql) const
{
    // A fresh connection name keeps this connection apart from any other open connection.
    const QString conexao = QUuid::createUuid().toString();
    QList<QSqlRecord> r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
        db.setDatabaseName(m_demo.dados() + QStringLiteral("/orvo.db"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next())
                    r << q.record();
            else
                ADD_FAILURE() << q.lastError().text().toStdString() << ": " << sql.toStdString();
        }
        // The inner block destroys db and q before removeDatabase, which Qt requires so that no
        // query still uses the connection.
        db.close();
    }
    QSqlDatabase::removeDatabase(conexao);
    return r;
}

bool Maquina::executa(const QString &sql) const
{
    QString erro;
    const bool ok = m_demo.sql({sql}, &erro);
    if (!ok)
        ADD_FAILURE() << erro.toStdString();
    return ok;
}

void EmissaoE2E::SetUp()
{
    maquina = std::make_unique<Maquina>(configuracaoSimulador());
    ASSERT_TRUE(maquina->pronta()) << maquina->erro().toStdString();
    // The certificate dialog of the program picks the certificate the run configuration names.
    TDFeSSL::RegistrarSeletorCertificado(
        [](const TListaCertificados &) { return QString::fromLatin1(pki::kSerieEmpresa); });
    TOpcoesTLS tls = TOpcoesTLS::Padrao();
    // With the test CA dropped from the defaults, the program can reach it only through ArquivosCA
    // in the run configuration.
    tls.ArquivosCA.removeAll(pki::Arquivo("ca.crt"));
    TOpcoesTLS::DefinirPadrao(tls);
    InstalaServicosDesassistidos();
    DefinePastaPDFEscolhida(false);
    ReiniciaUltimaRejeicao();

    inicio = std::make_unique<iniciotest::InicioNoProcesso>();
    inicio->inicia();
    // On failure, the texts of the boxes shown during start-up are printed to explain it.
    ASSERT_FALSE(ExecucaoInterrompida()) << textos().join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(Sessao.ConfigsValidas) << textos().join(QStringLiteral("\n")).toStdString();
    ASSERT_EQ(SomenteNumeros(DadosEmitente.CNPJ), QString::fromLatin1(pki::kCNPJ));
}

void EmissaoE2E::TearDown()
{
    // The start-up is released before the machine, whose destructor stops the TLS server.
    inicio.reset();
    LimpaDadosEtapa2();
    DefineAbridorArquivos(nullptr);
    DefineEscolhedorPasta({});
    TDFeSSL::RegistrarSeletorCertificado({});
    maquina.reset();
}

TResultadoEmissao EmissaoE2E::emite(int pedido)
{
    // Sets the order into the session before the driver, which reads it there.
    Sessao.ControleEst3a = pedido;
    return EmiteNFeDesassistida(pedido);
}

QStringList EmissaoE2E::caixas() const
{
    QStringList r;
    // Caption and text are joined as "caption | text", one entry per recorded box.
    for (const auto &c : inicio->respondedor().registros())
        if (c.titulo != kTermoHomologacao)
            r << c.titulo + QStringLiteral(" | ") + c.texto;
    return r;
}

QStringList EmissaoE2E::textos() const
{
    QStringList r;
    for (const auto &c : inicio->respondedor().registros())
        if (c.titulo != kTermoHomologacao)
            r << c.texto;
    return r;
}

QList<QSqlRecord> EmissaoE2E::tentativas(int pedido) const
{
    // The order number is placed directly into the SQL, and ORDER BY Controle returns the attempts
    // in key order.
    return maquina->linhas(QStringLiteral("SELECT * FROM TabNotaEM WHERE LkEst3a=%1 ORDER BY Controle").arg(pedido));
}

QSqlRecord EmissaoE2E::venda(int pedido) const
{
    const QList<QSqlRecord> l = maquina->linhas(QStringLiteral("SELECT * FROM TabEst3a WHERE Controle=%1").arg(pedido));
    // An empty QSqlRecord stands for an order with no row.
    return l.isEmpty() ? QSqlRecord() : l.first();
}

int EmissaoE2E::ultimoNumero() const
{
    // A missing key gives an invalid QVariant, and toInt() turns it into 0.
    return maquina->valor(QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key='NFe.NumDocHomologacao'")).toInt();
}

int EmissaoE2E::notasNoSimulador() const
{
    return int(maquina->sim().Estado().notas.size());
}

QString TextoPDF(const QString &arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    // A timeout after 30 seconds, a missing pdftotext or a nonzero exit all give an empty string.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString ChaveFormatada(const QString &chave)
{
    QStringList grupos;
    // Steps by four, and mid keeps a short last group: "1234567890" becomes "1234 5678 90".
    for (qsizetype i = 0; i < chave.size(); i += 4)
        grupos << chave.mid(i, 4);
    return grupos.join(QLatin1Char(' '));
}

} // namespace e2e
