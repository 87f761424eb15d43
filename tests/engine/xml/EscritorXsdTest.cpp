// Every test note, written, signed with the test certificate and checked by tools we did not write:
// libxml2's schema validator and xmllint against resources/schemas, and xmlsec1 for the signature.
#include "EscritorApoio.h"
#include "ImpressaoQt.h"
#include "NotasTesteCobertura.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace
{

// One written note with what the checks need: `xml` is the writer's raw output, `final` is what
// the external tools read, and `schema` chooses between the plain and the proc schema.
struct NotaGerada {
    std::string nome;
    QString xml;    // as it leaves the writer
    QString final;  // signed (or the nfeProc as written)
    QString schema; // file of resources/schemas
    // True only when this file signed the note; these are the notes xmlsec1 verifies.
    bool assinadaAqui = false;
    // The writer's alerts; they are required to be empty only for the base note.
    QStringList alertas;
};

// Notes that are wrong by design: the layout has no group for these situations, or the sharing
// fields are written in a group that does not take them.
const std::set<std::string> kForaDoSchema{"cst_45", "cst_vazio", "cst_80", "cst_81", "csosn_vazio", "cst_10_partilha"};

QString assinar(const QString &xml)
{
    // The signing facade is created on the first call and kept for the whole run. Each note is
    // then signed with root NFe and signed element infNFe.
    static std::unique_ptr<TDFeSSL> ssl = pki::FacadeEmpresa();
    return ssl->Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe"));
}

NotaGerada gerar(const std::string &nome, const std::function<void(TNFe &)> &preparar)
{
    TNFe nfe;
    preparar(nfe);
    const escritor::Resultado r = escritor::Gerar(nfe);
    // Starts as a bare NFe whose `final` equals `xml`, until the branch below replaces it.
    NotaGerada n{nome, r.xml, r.xml, QStringLiteral("nfe_v4.00.xsd"), false, r.alertas};
    // Output that opens with nfeProc already carries its own wrapping. It is validated against the
    // proc schema and is not signed again.
    if (r.xml.startsWith(QLatin1String("<nfeProc"))) {
        n.schema = QStringLiteral("procNFe_v4.00.xsd");
    } else {
        n.final = assinar(r.xml);
        n.assinadaAqui = true;
    }
    return n;
}

struct Definicao {
    std::string nome;
    std::function<void(TNFe &)> preparar;
};

// The notes checked here (cheap to list: nothing is generated until a test asks).
const std::vector<Definicao> &Definicoes()
{
    // Built once, from both variant lists and then three item-count notes. The order is fixed, so
    // index 0 is the first shared variant, which NotaBase requires to be "base".
    static const std::vector<Definicao> defs = [] {
        std::vector<Definicao> v;
        for (const auto *lista : {&notasteste::Variantes(), &notasteste::VariantesCobertura()})
            for (const notasteste::Variante &var : *lista)
                v.push_back({var.nome, [prep = var.preparar](TNFe &n) {
                                 notasteste::PreencherNotaBase(n);
                                 prep(n);
                             }});
        // One item, a middling count, and 990, which the comment further down gives as the
        // layout's maximum.
        for (int itens : {1, 50, 990})
            v.push_back(
                {"itens_" + std::to_string(itens), [itens](TNFe &n) { notasteste::PreencherNotaComItens(n, itens); }});
        return v;
    }();
    return defs;
}

NotaGerada gerarDefinicao(int i)
{
    // Generates the note afresh on every call; only Notas() keeps results.
    return gerar(Definicoes()[i].nome, Definicoes()[i].preparar);
}

// Every note generated and signed (for the checks that run the external tools once over all).
const std::vector<NotaGerada> &Notas()
{
    // Generates, and where needed signs, every definition once, the first time a check over the
    // whole set asks for them.
    static const std::vector<NotaGerada> notas = [] {
        std::vector<NotaGerada> v;
        for (int i = 0; i < int(Definicoes().size()); ++i)
            v.push_back(gerarDefinicao(i));
        return v;
    }();
    return notas;
}

// Indices 0..n-1, one parameter per definition, so each note gets its own named test.
std::vector<int> Indices()
{
    std::vector<int> v(Definicoes().size());
    for (int i = 0; i < int(v.size()); ++i)
        v[i] = i;
    return v;
}

class NotaNoSchema : public ::testing::TestWithParam<int>
{
};

TEST_P(NotaNoSchema, ValidaComLibxml2)
{
    // Generated here rather than taken from Notas(), so a single case can run alone without
    // generating the whole set.
    const NotaGerada n = gerarDefinicao(GetParam());
    QString erro;
    const bool valida = escritor::ValidarXsd(n.final, n.schema, &erro);
    // Notes in kForaDoSchema must be rejected, so that list cannot hold a note that actually
    // validates.
    if (kForaDoSchema.count(n.nome))
        EXPECT_FALSE(valida) << n.nome;
    else
        EXPECT_TRUE(valida) << n.nome << "\n" << erro.toStdString() << "\n" << n.final.left(4000).toStdString();
    // What leaves the writer is one line of well-formed XML with no whitespace between elements.
    EXPECT_FALSE(n.xml.contains(QLatin1String(">\r")) || n.xml.contains(QLatin1String(">\n")) ||
                 n.xml.contains(QLatin1String("> <")));
}

// Test names come from definition names, so two definitions with the same name make gtest refuse
// the instantiation.
INSTANTIATE_TEST_SUITE_P(Notas, NotaNoSchema, ::testing::ValuesIn(Indices()),
                         [](const ::testing::TestParamInfo<int> &i) { return Definicoes()[i.param].nome; });

TEST(NotasNoXmllint, TodasValidamComOValidadorDeReferencia)
{
    QTemporaryDir dir;
    // The options and the schema path take the first three arguments, and note files are appended
    // after them. That is why args.size() - 3 below is the file count.
    QStringList argsNFe{QStringLiteral("--noout"), QStringLiteral("--schema"),
                        testsupport::resourcesDir() + QStringLiteral("/schemas/nfe_v4.00.xsd")};
    QStringList argsProc{QStringLiteral("--noout"), QStringLiteral("--schema"),
                         testsupport::resourcesDir() + QStringLiteral("/schemas/procNFe_v4.00.xsd")};
    int nNFe = 0, nProc = 0;
    for (const NotaGerada &n : Notas()) {
        if (kForaDoSchema.count(n.nome))
            continue;
        const QString arq = dir.filePath(QString::fromStdString(n.nome) + QStringLiteral(".xml"));
        ASSERT_TRUE(testsupport::writeFile(arq, n.final.toUtf8()));
        if (n.schema == QLatin1String("procNFe_v4.00.xsd")) {
            argsProc << arq;
            ++nProc;
        } else {
            argsNFe << arq;
            ++nNFe;
        }
    }
    // Guards against a run that checks almost nothing: more than 100 plain notes and at least one
    // nfeProc must reach xmllint.
    ASSERT_GT(nNFe, 100);
    ASSERT_GT(nProc, 0);
    for (const QStringList &args : {argsNFe, argsProc}) {
        QByteArray saida;
        // One xmllint run per schema covers all its files; 240000 is the time limit passed to
        // runProgram.
        const int rc = testsupport::runProgram(QStringLiteral("xmllint"), args, &saida, 240000);
        EXPECT_EQ(rc, 0) << saida.toStdString();
        // xmllint prints one "validates" line per valid file. For example, 120 files make 123
        // arguments and must give 120 matches.
        EXPECT_EQ(saida.count(" validates"), args.size() - 3) << saida.toStdString();
    }
}

TEST(NotasNoXmllint, NotaForaDoSchemaERecusada)
{
    // Finds cst_45 by name, since its index depends on the order of the variant lists.
    for (int i = 0; i < int(Definicoes().size()); ++i) {
        if (Definicoes()[i].nome != "cst_45")
            continue;
        const NotaGerada n = gerarDefinicao(i);
        QTemporaryDir dir;
        const QString arq = dir.filePath(QStringLiteral("cst45.xml"));
        ASSERT_TRUE(testsupport::writeFile(arq, n.final.toUtf8()));
        QByteArray saida;
        const int rc =
            testsupport::runProgram(QStringLiteral("xmllint"),
                                    {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                     testsupport::resourcesDir() + QStringLiteral("/schemas/nfe_v4.00.xsd"), arq},
                                    &saida);
        EXPECT_NE(rc, 0);
        EXPECT_TRUE(saida.contains("fails to validate")) << saida.toStdString();
        return;
    }
    FAIL() << "nota cst_45 ausente";
}

TEST(NotasAssinadas, Xmlsec1ConfirmaAAssinatura)
{
    QTemporaryDir dir;
    int verificadas = 0;
    for (const NotaGerada &n : Notas()) {
        if (!n.assinadaAqui)
            continue;
        const QString arq = dir.filePath(QString::fromStdString(n.nome) + QStringLiteral(".xml"));
        ASSERT_TRUE(testsupport::writeFile(arq, n.final.toUtf8()));
        QByteArray saida;
        // --id-attr declares infNFe's Id in the NFe namespace as an ID, so the signature's
        // reference can be resolved. The certificate is checked against the test CA.
        const int rc = testsupport::runProgram(QStringLiteral("xmlsec1"),
                                               {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                                pki::Arquivo("ca.crt"), QStringLiteral("--id-attr:Id"),
                                                QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arq},
                                               &saida);
        ASSERT_EQ(rc, 0) << n.nome << "\n" << saida.toStdString();
        ++verificadas;
    }
    // More than 100 notes must actually be verified, so a list that is almost empty cannot pass.
    EXPECT_GT(verificadas, 100);
}

TEST(NotasAssinadas, AlteracaoDepoisDaAssinaturaEDetectada)
{
    // Index 0 is the base note, signed here; its total is expected to be written as 100.00.
    const NotaGerada n = gerarDefinicao(0);
    QString alterada = n.final;
    alterada.replace(QLatin1String("<vNF>100.00</vNF>"), QLatin1String("<vNF>100.01</vNF>"));
    // Proves the replacement took place; an unchanged file would make the check below meaningless.
    ASSERT_NE(alterada, n.final);
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("alterada.xml"));
    ASSERT_TRUE(testsupport::writeFile(arq, alterada.toUtf8()));
    QByteArray saida;
    const int rc = testsupport::runProgram(QStringLiteral("xmlsec1"),
                                           {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                            pki::Arquivo("ca.crt"), QStringLiteral("--id-attr:Id"),
                                            QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arq},
                                           &saida);
    // A nonzero exit from xmlsec1 means the digest no longer matches the altered total.
    EXPECT_NE(rc, 0);
}

TEST(NotaBase, SaiSemAlertas)
{
    const NotaGerada n = gerarDefinicao(0);
    // Depends on the order in Definicoes(): the first shared variant must be base.
    ASSERT_EQ(n.nome, "base");
    EXPECT_TRUE(n.alertas.isEmpty()) << n.alertas.join(QLatin1Char('\n')).toStdString();
}

// The 990-item note (the largest the layout allows) is written whole; how long it takes is a figure
// of bench_engine (Escrever/990).
TEST(NotaGrande, Nota990ItensEscritaInteira)
{
    TNFe nfe;
    notasteste::PreencherNotaComItens(nfe, 990);
    const escritor::Resultado r = escritor::Gerar(nfe);
    // Counting the det openings shows that all 990 items are written.
    EXPECT_EQ(r.xml.count(QLatin1String("<det nItem=")), 990);
}

} // namespace
