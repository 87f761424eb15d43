// Cost of issuing one NF-e inside the engine: the document set builds the XML from the model, signs it
// with the emitter's certificate (SHA-1/RSA, enveloped XML-DSig) and validates it against the official
// schema. Beside it runs the floor: the same signature and validation made with bare library calls
// (libxml2 parse and Canonical XML, OpenSSL SHA-1 and RSA; libxml2 parse and validation with a schema
// parsed once), each from its text, with no XML to build.
//
// At the end a table gives, per size, the floor, the pipeline (CPU time), their ratio and the peak resident memory
// of the process. Run one size alone (--benchmark_filter=Pipeline/990) for that size's own peak.

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/security/XmlLibXml2.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/engine/xml/NotasTesteCobertura.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>

#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef RAVENDO_BENCH_BUILD_TYPE
#define RAVENDO_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

const int kTamanhos[] = {1, 50, 990};

double picoRssMiB()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

QString pastaSchemas()
{
    return testsupport::resourcesDir() + QStringLiteral("/schemas");
}

// An engine set up as the program sets it for one job: the test emitter's PKCS#12, the shipped schemas,
// nothing written to disk.
class Motor {
public:
    Motor()
    {
        TConfiguracoesNFe &c = motor.Configuracoes();
        c.Geral.SetSSLLib(TSSLLib::libWinCrypt);
        c.Certificados.SetArquivoPFX(pki::Arquivo("empresa.pfx"));
        c.Certificados.SetSenha(pki::Senha());
        c.Arquivos.Salvar = false;
        c.Arquivos.SetPathSalvar(pasta.path());
        c.Arquivos.SetPathSchemas(pastaSchemas());
    }

    // A document of the set holding the shared test note with this many items.
    NotaFiscal *nota(int itens)
    {
        notas.Clear();
        NotaFiscal *n = notas.Add();
        notasteste::PreencherNotaComItens(n->NFe, itens);
        return n;
    }

    QTemporaryDir pasta;
    TMotorDFe motor;
    TNotasFiscais notas{&motor};
};

Motor &motorCompartilhado()
{
    static Motor *m = new Motor; // lives until the process ends, as the engine's schema cache does
    return *m;
}

// ---------------------------------------------------------------- the pipeline

void Pipeline(benchmark::State &st)
{
    Motor &m = motorCompartilhado();
    NotaFiscal *n = m.nota(int(st.range(0)));
    // One untimed round loads the certificate, parses the schemas into the engine's cache and proves
    // that the result is a valid, correctly signed note.
    n->Assinar();
    n->Validar();
    if (!n->VerificarAssinatura()) {
        st.SkipWithError(n->ErroValidacao.toUtf8().constData());
        return;
    }
    for (auto _ : st) {
        // As for a note issued for the first time: the model holds no signature from the last round.
        n->NFe.signature = TSignature();
        n->Assinar();
        n->Validar();
        benchmark::DoNotOptimize(n->XMLAssinadoAtual().size());
    }
    st.counters["xml_KiB"] = double(n->XMLAssinadoAtual().toUtf8().size()) / 1024.0;
    st.counters["peak_RSS_MiB"] = picoRssMiB();
}

// The pipeline's three steps one by one, to show where its time goes.
void Escrever(benchmark::State &st)
{
    NotaFiscal *n = motorCompartilhado().nota(int(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(n->GerarXML().size());
}

void Assinar(benchmark::State &st)
{
    Motor &m = motorCompartilhado();
    NotaFiscal *n = m.nota(int(st.range(0)));
    const QString xml = n->GerarXML();
    m.motor.SSL().CarregarCertificadoSeNecessario();
    for (auto _ : st)
        benchmark::DoNotOptimize(m.motor.SSL().Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe")).size());
}

void Validar(benchmark::State &st)
{
    Motor &m = motorCompartilhado();
    NotaFiscal *n = m.nota(int(st.range(0)));
    n->Assinar();
    n->Validar();
    for (auto _ : st)
        n->Validar();
}

// ---------------------------------------------------------------- the floor

const xmlChar *X(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

struct Subarvore {
    xmlNode *topo;
};

int naSubarvore(void *dados, xmlNodePtr no, xmlNodePtr pai)
{
    xmlNode *e = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    for (xmlNode *p = e; p; p = p->parent)
        if (p == static_cast<Subarvore *>(dados)->topo)
            return 1;
    return 0;
}

// Canonical XML 1.0 (inclusive, no comments) of one element.
std::string c14n(xmlDoc *doc, xmlNode *elemento)
{
    Subarvore s{elemento};
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    xmlC14NExecute(doc, naSubarvore, &s, XML_C14N_1_0, nullptr, 0, buf);
    std::string r(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buf)), xmlOutputBufferGetSize(buf));
    xmlOutputBufferClose(buf);
    return r;
}

std::string base64(const unsigned char *dados, size_t n)
{
    std::string r(4 * ((n + 2) / 3) + 1, '\0');
    const int m = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(r.data()), dados, int(n));
    r.resize(size_t(m));
    return r;
}

xmlSchemaPtr schemaNFe()
{
    static xmlSchemaPtr s = [] {
        const QByteArray arq = (pastaSchemas() + QStringLiteral("/nfe_v4.00.xsd")).toUtf8();
        xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(arq.constData());
        xmlSchemaPtr r = xmlSchemaParse(ctx);
        xmlSchemaFreeParserCtxt(ctx);
        return r;
    }();
    return s;
}

// The signature as XML-DSig wants it, with bare library calls: parse the text, Canonical XML of
// infNFe, SHA-1, the Signature element, Canonical XML of SignedInfo, RSA. Returns the signed tree.
xmlDoc *assinarComBibliotecas(const QByteArray &xml, EVP_PKEY *chave, const std::string &certificado)
{
    const char *dsig = "http://www.w3.org/2000/09/xmldsig#";
    const char *c14nAlg = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    xmlDoc *doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    xmlNode *nfe = xmlDocGetRootElement(doc);
    xmlNode *inf = xmlFirstElementChild(nfe);

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    const std::string canonico = c14n(doc, inf);
    EVP_Digest(canonico.data(), canonico.size(), digest, &nDigest, EVP_sha1(), nullptr);

    xmlNode *sig = xmlNewChild(nfe, nullptr, X("Signature"), nullptr);
    xmlNs *ns = xmlNewNs(sig, X(dsig), nullptr);
    xmlSetNs(sig, ns);
    xmlNode *si = xmlNewChild(sig, ns, X("SignedInfo"), nullptr);
    xmlSetProp(xmlNewChild(si, ns, X("CanonicalizationMethod"), nullptr), X("Algorithm"), X(c14nAlg));
    xmlSetProp(xmlNewChild(si, ns, X("SignatureMethod"), nullptr), X("Algorithm"),
               X("http://www.w3.org/2000/09/xmldsig#rsa-sha1"));
    xmlNode *ref = xmlNewChild(si, ns, X("Reference"), nullptr);
    xmlChar *id = xmlGetProp(inf, X("Id"));
    xmlSetProp(ref, X("URI"), X(("#" + std::string(reinterpret_cast<const char *>(id))).c_str()));
    xmlFree(id);
    xmlNode *tr = xmlNewChild(ref, ns, X("Transforms"), nullptr);
    xmlSetProp(xmlNewChild(tr, ns, X("Transform"), nullptr), X("Algorithm"),
               X("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    xmlSetProp(xmlNewChild(tr, ns, X("Transform"), nullptr), X("Algorithm"), X(c14nAlg));
    xmlSetProp(xmlNewChild(ref, ns, X("DigestMethod"), nullptr), X("Algorithm"),
               X("http://www.w3.org/2000/09/xmldsig#sha1"));
    xmlNewChild(ref, ns, X("DigestValue"), X(base64(digest, nDigest).c_str()));

    const std::string signedInfo = c14n(doc, si);
    unsigned char assinatura[1024];
    size_t nAssinatura = sizeof assinatura;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
    EVP_DigestSign(ctx, assinatura, &nAssinatura, reinterpret_cast<const unsigned char *>(signedInfo.data()),
                   signedInfo.size());
    EVP_MD_CTX_free(ctx);
    xmlNewChild(sig, ns, X("SignatureValue"), X(base64(assinatura, nAssinatura).c_str()));
    xmlNewChild(xmlNewChild(xmlNewChild(sig, ns, X("KeyInfo"), nullptr), ns, X("X509Data"), nullptr), ns,
                X("X509Certificate"), X(certificado.c_str()));
    return doc;
}

bool validarComBibliotecas(xmlDoc *doc)
{
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schemaNFe());
    const bool valida = xmlSchemaValidateDoc(vctx, doc) == 0;
    xmlSchemaFreeValidCtxt(vctx);
    return valida;
}

// The floor: the same two operations as the pipeline's sign and validate, each from its text, with
// the libraries called directly: sign the unsigned note (parse, C14N, SHA-1, RSA), and validate the
// signed note (parse, validation with the schema parsed once). The pipeline adds building the XML from
// the model and handing texts between its steps.
void Piso(benchmark::State &st)
{
    Motor &m = motorCompartilhado();
    NotaFiscal *n = m.nota(int(st.range(0)));
    const QByteArray xml = n->GerarXML().toUtf8();
    m.motor.SSL().CarregarCertificadoSeNecessario();
    EVP_PKEY *chave = m.motor.SSL().ChavePrivada();
    const std::string certificado = m.motor.SSL().CertDERBase64().toStdString();
    if (!chave || !schemaNFe()) {
        st.SkipWithError("certificate or schema not loaded");
        return;
    }
    QByteArray assinado;
    {
        xmlDoc *doc = assinarComBibliotecas(xml, chave, certificado);
        xmlChar *texto = nullptr;
        int tamanho = 0;
        xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
        assinado = QByteArray(reinterpret_cast<const char *>(texto), tamanho);
        xmlFree(texto);
        xmlFreeDoc(doc);
    }
    bool valida = true;
    for (auto _ : st) {
        xmlFreeDoc(assinarComBibliotecas(xml, chave, certificado));
        xmlDoc *doc = xmlReadMemory(assinado.constData(), int(assinado.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        valida = valida && validarComBibliotecas(doc);
        xmlFreeDoc(doc);
    }
    if (!valida)
        st.SkipWithError("the floor's note did not validate");
}

// A lower bound below the floor: sign and validate one parsed tree (one parse instead of two).
void PisoUmaLeitura(benchmark::State &st)
{
    Motor &m = motorCompartilhado();
    NotaFiscal *n = m.nota(int(st.range(0)));
    const QByteArray xml = n->GerarXML().toUtf8();
    m.motor.SSL().CarregarCertificadoSeNecessario();
    EVP_PKEY *chave = m.motor.SSL().ChavePrivada();
    const std::string certificado = m.motor.SSL().CertDERBase64().toStdString();
    bool valida = true;
    for (auto _ : st) {
        xmlDoc *doc = assinarComBibliotecas(xml, chave, certificado);
        valida = valida && validarComBibliotecas(doc);
        xmlFreeDoc(doc);
    }
    if (!valida)
        st.SkipWithError("the floor's note did not validate");
}

// ---------------------------------------------------------------- summary

// The console report, followed by a table of floor and pipeline per size.
class Relatorio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool ehMediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !ehMediana)
                continue;
            const int itens = std::atoi(r.run_name.args.c_str());
            // CPU time of the process: the work is single-threaded, and on a shared machine wall time
            // also counts the time other processes held the core.
            const double ms = r.GetAdjustedCPUTime() * 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            (ehMediana ? m_medianas : m_tempos)[itens][r.run_name.function_name].push_back(ms);
            const auto it = r.counters.find("peak_RSS_MiB");
            if (it != r.counters.end())
                m_rss[itens] = std::max(m_rss[itens], it->second.value);
        }
    }

    // With --benchmark_repetitions the table shows the median of the repetitions.
    static double mediana(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Per size and benchmark: the median the library reported when there were repetitions, else
        // the median of the runs seen.
        std::map<int, std::map<std::string, double>> tabela;
        for (const auto &[itens, porNome] : m_tempos)
            for (const auto &[nome, v] : porNome)
                tabela[itens][nome] = mediana(v);
        for (const auto &[itens, porNome] : m_medianas)
            for (const auto &[nome, v] : porNome)
                tabela[itens][nome] = v.front();
        bool cabecalho = false;
        for (const auto &[itens, t] : tabela) {
            if (!t.count("Piso") || !t.count("Pipeline"))
                continue;
            if (!cabecalho) {
                std::printf("\nbuild type: %s\n", RAVENDO_BENCH_BUILD_TYPE);
                std::printf("%6s %10s %12s %7s %14s   (CPU time)\n", "items", "floor ms", "pipeline ms", "ratio",
                            "peak RSS MiB");
                cabecalho = true;
            }
            const double razao = t.at("Pipeline") / t.at("Piso");
            std::printf("%6d %10.3f %12.3f %6.2fx %14.1f  %s\n", itens, t.at("Piso"), t.at("Pipeline"), razao,
                        m_rss.count(itens) ? m_rss.at(itens) : 0.0, razao <= 1.5 ? "within 1.5x" : "OVER 1.5x");
        }
        std::fflush(stdout);
    }

private:
    std::map<int, std::map<std::string, std::vector<double>>> m_tempos, m_medianas;
    std::map<int, double> m_rss;
};

void registrar()
{
    // Floor and pipeline of one size run one after the other, so that both see the same machine load.
    for (const int itens : kTamanhos) {
        benchmark::RegisterBenchmark("Piso", Piso)->Arg(itens)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Pipeline", Pipeline)->Arg(itens)->Unit(benchmark::kMillisecond);
    }
    for (const auto &[nome, funcao] : std::initializer_list<std::pair<const char *, void (*)(benchmark::State &)>>{
             {"Escrever", Escrever}, {"Assinar", Assinar}, {"Validar", Validar}, {"PisoUmaLeitura", PisoUmaLeitura}})
        for (const int itens : kTamanhos)
            benchmark::RegisterBenchmark(nome, funcao)->Arg(itens)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("TZ"))
        setenv("TZ", "America/Sao_Paulo", 1);
    QCoreApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("build_type", RAVENDO_BENCH_BUILD_TYPE);
    registrar();
    Relatorio relatorio;
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    benchmark::Shutdown();
    return 0;
}
