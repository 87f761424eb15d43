// The document set: a note generated, signed (and written), validated against the shipped schemas and
// checked; the validation message; loading several notes and a processed note; file names.

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/model/EMotorDFeException.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/engine/xml/NotasTeste.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Each test gets a new temporary folder, engine and note set. The members are built in declaration
// order, so `motor` exists before `notas` takes its address, and it is destroyed after `notas`.
class NotasFiscais : public ::testing::Test
{
protected:
    // The folder is removed when the fixture is destroyed, so every file a test writes under it
    // goes away with it.
    QTemporaryDir dir;
    TMotorDFe motor;
    // The set is bound to this fixture's engine, so the settings made in SetUp apply to every note
    // it adds.
    TNotasFiscais notas{&motor};

    // The certificate comes from the test keys and the schemas from the test resources. Without
    // these, Assinar and Validar could not run here.
    void SetUp() override
    {
        TConfiguracoesNFe &c = motor.Configuracoes();
        c.Geral.SetSSLLib(TSSLLib::libWinCrypt);
        c.Certificados.SetArquivoPFX(pki::Arquivo("empresa.pfx"));
        c.Certificados.SetSenha(pki::Senha());
        c.Arquivos.SetPathSalvar(dir.path());
        // The NF-e folder sits under the temporary folder. The signing and renaming tests look for
        // key + "-nfe.xml" in this subfolder.
        c.Arquivos.SetPathNFe(dir.path() + QStringLiteral("/nfe"));
        c.Arquivos.SetPathSchemas(testsupport::resourcesDir() + QStringLiteral("/schemas"));
    }

    // Adds a note with the shared base data. The tests below expect that base note to have number
    // 123 and an item text "PARAFUSO".
    NotaFiscal *nova()
    {
        NotaFiscal *n = notas.Add();
        notasteste::PreencherNotaBase(n->NFe);
        return n;
    }
};

TEST_F(NotasFiscais, NewDocumentTakesTheConfiguredDefaults)
{
    // Both settings are changed before Add, so the test shows that a new note reads the defaults
    // when it is created.
    motor.Configuracoes().WebServices.Ambiente = taProducao;
    motor.Configuracoes().Geral.FormaEmissao = teSVCAN;
    NotaFiscal *n = notas.Add();
    EXPECT_EQ(n->NFe.Ide.modelo, 55);
    EXPECT_DOUBLE_EQ(n->NFe.infNFe.Versao(), 4.00);
    EXPECT_EQ(n->NFe.Ide.tpNF, tnSaida);
    EXPECT_EQ(n->NFe.Ide.verProc, QStringLiteral("MotorNFe"));
    EXPECT_EQ(n->NFe.Ide.tpAmb, taProducao);
    EXPECT_EQ(n->NFe.Ide.tpEmis, teSVCAN);
    EXPECT_EQ(n->NFe.Emit.EnderEmit.nro, QStringLiteral("SEM NUMERO"));
    EXPECT_EQ(n->NFe.Dest.EnderDest.cPais, 1058);
}

TEST_F(NotasFiscais, SignWritesTheNoteValidatesAndVerifies)
{
    NotaFiscal *n = nova();
    notas.Assinar();
    const QString chave = n->NumID();
    // The access key taken from the note's ID is 44 characters long. The other paths and the
    // signature URI are built from it.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_TRUE(n->XMLOriginal().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe")));
    EXPECT_EQ(n->XMLAssinadoAtual(), n->XMLOriginal());
    EXPECT_FALSE(n->NFe.signature.DigestValue.isEmpty());
    EXPECT_EQ(n->NFe.signature.URI, QStringLiteral("#NFe") + chave);
    // Signing writes key + "-nfe.xml" into the NF-e folder; NomeArq is not changed by that.
    const QString arquivo = dir.path() + QStringLiteral("/nfe/") + chave + QStringLiteral("-nfe.xml");
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(arquivo)), n->XMLAssinadoAtual());
    EXPECT_TRUE(n->NomeArq.isEmpty());

    EXPECT_NO_THROW(notas.Validar());
    QString erros;
    EXPECT_TRUE(notas.VerificarAssinatura(erros)) << erros.toStdString();

    // A changed value after signing breaks the signature check, which reports without raising.
    n->SetXMLOriginal(QString(n->XMLAssinadoAtual()).replace(QStringLiteral("PARAFUSO"), QStringLiteral("PREGO")));
    EXPECT_FALSE(notas.VerificarAssinatura(erros));
    EXPECT_TRUE(erros.startsWith(QStringLiteral("Falha na validação da assinatura da nota: 123\r\n")))
        << erros.toStdString();
}

TEST_F(NotasFiscais, ValidationFailureNamesTheNoteAlertsAndSchemaMessage)
{
    NotaFiscal *n = nova();
    // Clearing the name does two things: generation records an alert, and the schema then rejects
    // the empty element.
    n->NFe.Emit.xNome.clear(); // required element: an alert, then a schema failure
    n->GerarXML();
    ASSERT_FALSE(n->Alertas.isEmpty());
    try {
        n->Validar();
        FAIL() << "sem exceção";
    } catch (const EMotorNFeException &e) {
        const QString m = e.mensagem();
        EXPECT_TRUE(m.startsWith(QStringLiteral("Falha na validação dos dados da nota: 123\r\n") + n->Alertas +
                                 QStringLiteral("\r\n")))
            << m.toStdString();
        // The full message adds a header and the alerts to the schema text, so it is longer than
        // ErroValidacao alone.
        EXPECT_GT(m.size(), n->ErroValidacao.size());
        EXPECT_EQ(m, n->ErroValidacaoCompleto);
    }
    // With the schema detail turned off, the exception carries only ErroValidacao, without the
    // header and alerts.
    motor.Configuracoes().Geral.ExibirErroSchema = false;
    try {
        n->Validar();
        FAIL() << "sem exceção";
    } catch (const EMotorNFeException &e) {
        EXPECT_EQ(e.mensagem(), n->ErroValidacao);
    }
}

TEST_F(NotasFiscais, RegeneratingAfterANumberChangeRenamesTheStoredFile)
{
    NotaFiscal *n = nova();
    // Saving sets NomeArq to the path it wrote to.
    ASSERT_TRUE(n->GravarXML());
    const QString antes = n->NomeArq;
    EXPECT_TRUE(QFile::exists(antes));
    // A new number gives a new access key. Regenerating must then point NomeArq at a file named
    // after the new key.
    n->NFe.Ide.nNF = 124;
    n->GerarXML();
    EXPECT_NE(n->NomeArq, antes);
    EXPECT_EQ(n->NomeArq, dir.path() + QStringLiteral("/nfe/") + n->NumID() + QStringLiteral("-nfe.xml"));
}

TEST_F(NotasFiscais, FileNameNeedsAnId)
{
    NotaFiscal *n = notas.Add();
    // A note with no ID cannot have a file name, so the call throws.
    EXPECT_THROW(n->CalcularNomeArquivo(), EMotorNFeException);
    n->NFe.infNFe.ID = QStringLiteral("NFe3524");
    EXPECT_EQ(n->CalcularNomeArquivoCompleto(QStringLiteral("x.xml"), QStringLiteral("/tmp/p")),
              QStringLiteral("/tmp/p/x.xml"));
    EXPECT_EQ(n->CalcularNomeArquivoCompleto(QStringLiteral("/a/b.xml"), QStringLiteral("/tmp/p")),
              QStringLiteral("/a/b.xml"));
}

TEST_F(NotasFiscais, LoadsTwoNotesOneAfterTheOther)
{
    NotaFiscal *a = nova();
    a->GerarXML();
    NotaFiscal *b = nova();
    b->NFe.Ide.nNF = 200;
    b->GerarXML();
    // mid(38) removes the second note's 38-character XML declaration. The loader must then split
    // one text holding two roots separated by a newline.
    const QString texto = a->XMLOriginal() + QStringLiteral("\n") + b->XMLOriginal().mid(38);
    TNotasFiscais outras(&motor);
    ASSERT_TRUE(outras.LoadFromString(texto));
    ASSERT_EQ(outras.Count(), 2);
    EXPECT_EQ(outras[0].NFe.Ide.nNF, 123);
    EXPECT_EQ(outras[1].NFe.Ide.nNF, 200);
    EXPECT_EQ(outras[1].NumID(), b->NumID());
    EXPECT_EQ(outras[0].XMLOriginal(), a->XMLOriginal());
}

// A note padded with copies of its item group to about twice the size limit (a 990-item note stays
// under 1 MB): refused by size before it is parsed, from a file, a stream or a text.
TEST_F(NotasFiscais, ADocumentFarAboveAnyNoteIsRefusedBeforeParsing)
{
    NotaFiscal *n = nova();
    const QByteArray xml = n->GerarXML().toUtf8();
    const qsizetype inicio = xml.indexOf("<det ");
    // 6 is the length of "</det>", so `fim` points just past the first item group.
    const qsizetype fim = xml.indexOf("</det>") + 6;
    ASSERT_GT(inicio, 0);
    const QByteArray det = xml.mid(inicio, fim - inicio);
    // The text is cut after the first item, and that item is repeated until the text reaches 33
    // MiB. The rest of the note is then appended, so the result is still a closed note, at about
    // twice the 16 MiB limit.
    QByteArray grande = xml.left(fim);
    while (grande.size() < 33 * 1024 * 1024)
        grande += det;
    grande += xml.mid(fim);
    const QString arquivo = dir.filePath(QStringLiteral("grande-nfe.xml"));
    ASSERT_TRUE(testsupport::writeFile(arquivo, grande));

    TNotasFiscais outras(&motor);
    // Turns a thrown engine error into its message, or "(aceito)" when nothing is thrown. A test
    // failure then shows what happened.
    const auto mensagem = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const EMotorDFeException &e) {
            return e.mensagem();
        }
        return QStringLiteral("(aceito)");
    };
    const QString texto = mensagem([&] { outras.LoadFromFile(arquivo); });
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Documento XML recusado: tem %1 bytes").arg(grande.size())))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("16 MiB")));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The same refusal must happen for a stream and for a text, not only for a file path.
    EXPECT_TRUE(mensagem([&] { outras.LoadFromStream(&f); }).startsWith(QStringLiteral("Documento XML recusado")));
    EXPECT_TRUE(mensagem([&] {
                    outras.LoadFromString(QString::fromUtf8(grande));
                }).startsWith(QStringLiteral("Documento XML recusado")));
    // All three refusals happen before parsing, so none of them adds a note to the set.
    EXPECT_EQ(outras.Count(), 0);
}

TEST_F(NotasFiscais, LoadedProcessedNoteCarriesItsProtocol)
{
    NotaFiscal *n = nova();
    // The note is signed first so that digVal can copy the real digest. GerarXML then wraps the
    // note in nfeProc because protocol data is present.
    n->Assinar();
    n->NFe.procNFe.nProt = QStringLiteral("135240000000123");
    n->NFe.procNFe.cStat = 100;
    n->NFe.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    n->NFe.procNFe.chNFe = n->NumID();
    n->NFe.procNFe.tpAmb = taHomologacao;
    n->NFe.procNFe.verAplic = QStringLiteral("SIM-1");
    n->NFe.procNFe.dhRecbto = n->NFe.Ide.dEmi;
    n->NFe.procNFe.digVal = n->NFe.signature.DigestValue;
    n->NFe.procNFe.Versao = QStringLiteral("4.00");
    n->GerarXML();
    ASSERT_TRUE(n->XMLOriginal().contains(QStringLiteral("<nfeProc")));
    const QString arquivo = dir.filePath(QStringLiteral("proc.xml"));
    ASSERT_TRUE(testsupport::writeFile(arquivo, n->XMLOriginal().toUtf8()));

    TNotasFiscais lidas(&motor);
    // The loaded note records the file path as its NomeArq. Its status (authorised, not cancelled)
    // comes from the protocol's cStat of 100.
    ASSERT_TRUE(lidas.LoadFromFile(arquivo, false));
    ASSERT_EQ(lidas.Count(), 1);
    EXPECT_TRUE(lidas[0].Confirmada());
    EXPECT_FALSE(lidas[0].Cancelada());
    EXPECT_EQ(lidas[0].cStat(), 100);
    EXPECT_EQ(lidas[0].NomeArq, arquivo);
    EXPECT_FALSE(lidas[0].XMLAssinadoAtual().isEmpty());
    QString erros;
    EXPECT_TRUE(lidas.VerificarAssinatura(erros)) << erros.toStdString();
}

TEST_F(NotasFiscais, PrintingWithoutAReportFails)
{
    nova();
    try {
        // With no DANFE component set, printing throws this fixed message.
        notas.Imprimir();
        FAIL();
    } catch (const EMotorNFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Componente DANFE não associado."));
    }
    QString erros;
    TNotasFiscais vazias(&motor);
    // An empty set reports failure with a message that mentions NFe, instead of passing with
    // nothing to check.
    EXPECT_FALSE(vazias.VerificarAssinatura(erros));
    EXPECT_TRUE(erros.contains(QStringLiteral("NFe")));
}

} // namespace
