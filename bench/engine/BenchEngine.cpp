// Cost of issuing one NF-e inside the engine: the document set builds the XML from the model, signs it
// with the emitter's certificate (SHA-1/RSA, enveloped XML-DSig) and validates it against the official
// schema. Beside it runs the floor: the same signature and validation made with bare library calls
// (libxml2 parse and Canonical XML, OpenSSL SHA-1 and RSA; libxml2 parse and validation with a schema
// parsed once), each from its text, with no XML to build.
//
// Razao/N first checks that the pipeline's signed text is byte for byte the floor's (serialised as the
// signer serialises), then runs floor and pipeline in turns and adds up the thread CPU time of each,
// so both see the same machine load; the table at the end gives, per size, those two times, their
// ratio and the peak resident memory of the process. Piso/N and Pipeline/N time each alone; Escrever,
// Assinar and Validar show the pipeline's steps. Run one size alone
// (--benchmark_filter='^Pipeline/990$') for that size's own memory peak.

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
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef RAVENDO_BENCH_BUILD_TYPE
#define RAVENDO_BENCH_BUILD_TYPE "unknown"
#endif

namespace
{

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
class Motor
{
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

// One issue through the document set, as for a note issued for the first time: the model holds no
// signature from the last round.
__attribute__((noinline)) void rodadaPipeline(NotaFiscal *n)
{
    n->NFe.signature = TSignature();
    n->Assinar();
    n->Validar();
    benchmark::DoNotOptimize(n->XMLAssinadoAtual().size());
}

// One untimed round loads the certificate, parses the schemas into the engine's cache and proves that
// the result is a valid, correctly signed note.
bool prepararPipeline(benchmark::State &st, NotaFiscal *n)
{
    n->Assinar();
    n->Validar();
    if (!n->VerificarAssinatura()) {
        st.SkipWithError(n->ErroValidacao.toUtf8().constData());
        return false;
    }
    return true;
}

void Pipeline(benchmark::State &st)
{
    NotaFiscal *n = motorCompartilhado().nota(int(st.range(0)));
    if (!prepararPipeline(st, n))
        return;
    for (auto _ : st)
        rodadaPipeline(n);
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

// What the floor works from: the unsigned and the signed text of the note, the key and certificate.
// The floor signs with a key object of its own (a copy of the engine's), as a program calling the
// libraries would load its own: OpenSSL renews an RSA key's blinding every 32 signatures, and with one
// key object shared by floor and pipeline in turns, that renewal always fell on the same side.
struct DadosPiso {
    DadosPiso() = default;
    DadosPiso(const DadosPiso &) = delete;
    DadosPiso &operator=(const DadosPiso &) = delete;
    ~DadosPiso() { EVP_PKEY_free(chave); }

    QByteArray xml;
    QByteArray assinado;
    EVP_PKEY *chave = nullptr;
    std::string certificado;
};

bool prepararPiso(benchmark::State &st, Motor &m, NotaFiscal *n, DadosPiso *d)
{
    d->xml = n->GerarXML().toUtf8();
    m.motor.SSL().CarregarCertificadoSeNecessario();
    d->chave = EVP_PKEY_dup(m.motor.SSL().ChavePrivada());
    d->certificado = m.motor.SSL().CertDERBase64().toStdString();
    if (!d->chave || !schemaNFe()) {
        st.SkipWithError("certificate or schema not loaded");
        return false;
    }
    xmlDoc *doc = assinarComBibliotecas(d->xml, d->chave, d->certificado);
    xmlChar *texto = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
    d->assinado = QByteArray(reinterpret_cast<const char *>(texto), tamanho);
    xmlFree(texto);
    const bool valida = validarComBibliotecas(doc);
    xmlFreeDoc(doc);
    if (!valida)
        st.SkipWithError("the floor's note did not validate");
    return valida;
}

// The floor: the same two operations as the pipeline's sign and validate, each from its text, with
// the libraries called directly: sign the unsigned note (parse, C14N, SHA-1, RSA), and validate the
// signed note (parse, validation with the schema parsed once). The pipeline adds building the XML from
// the model and handing texts between its steps.
__attribute__((noinline)) bool rodadaPiso(const DadosPiso &d)
{
    xmlFreeDoc(assinarComBibliotecas(d.xml, d.chave, d.certificado));
    xmlDoc *doc = xmlReadMemory(d.assinado.constData(), int(d.assinado.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    const bool valida = validarComBibliotecas(doc);
    xmlFreeDoc(doc);
    return valida;
}

void Piso(benchmark::State &st)
{
    Motor &m = motorCompartilhado();
    DadosPiso d;
    if (!prepararPiso(st, m, m.nota(int(st.range(0))), &d))
        return;
    for (auto _ : st)
        benchmark::DoNotOptimize(rodadaPiso(d));
}

// The pipeline's signed text must be, byte for byte, what the floor's bare library calls give: the
// signed tree of the floor (libxml2's own Canonical XML for the digest) serialised as the signer does.
bool mesmoTextoQueOPiso(benchmark::State &st, NotaFiscal *n, const DadosPiso &d)
{
    xmlDoc *doc = assinarComBibliotecas(d.xml, d.chave, d.certificado);
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY);
    xmlSaveDoc(ctx, doc);
    xmlSaveClose(ctx);
    QByteArray esperado(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    xmlFreeDoc(doc);
    esperado.removeIf([](char c) { return c == '\r' || c == '\n'; });
    if (n->XMLAssinadoAtual().toUtf8() == esperado)
        return true;
    st.SkipWithError("the pipeline's signed text differs from the floor's");
    return false;
}

double cpuSegundos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Floor and pipeline in turns (which one goes first alternates), each one's thread CPU time added up.
void Razao(benchmark::State &st)
{
    Motor &m = motorCompartilhado();
    NotaFiscal *n = m.nota(int(st.range(0)));
    DadosPiso d;
    if (!prepararPiso(st, m, n, &d) || !prepararPipeline(st, n) || !mesmoTextoQueOPiso(st, n, d))
        return;
    double piso = 0, pipeline = 0;
    bool pisoPrimeiro = true;
    for (auto _ : st) {
        for (int vez = 0; vez < 2; ++vez) {
            const double t0 = cpuSegundos();
            if ((vez == 0) == pisoPrimeiro) {
                benchmark::DoNotOptimize(rodadaPiso(d));
                piso += cpuSegundos() - t0;
            } else {
                rodadaPipeline(n);
                pipeline += cpuSegundos() - t0;
            }
        }
        pisoPrimeiro = !pisoPrimeiro;
    }
    const double voltas = double(st.iterations());
    st.counters["floor_ms"] = piso * 1e3 / voltas;
    st.counters["pipeline_ms"] = pipeline * 1e3 / voltas;
    st.counters["ratio"] = pipeline / piso;
    st.counters["peak_RSS_MiB"] = picoRssMiB();
}

// A lower bound below the floor: sign and validate one parsed tree (one parse instead of two).
void PisoUmaLeitura(benchmark::State &st)
{
    Motor &m = motorCompartilhado();
    DadosPiso d;
    if (!prepararPiso(st, m, m.nota(int(st.range(0))), &d))
        return;
    for (auto _ : st) {
        xmlDoc *doc = assinarComBibliotecas(d.xml, d.chave, d.certificado);
        benchmark::DoNotOptimize(validarComBibliotecas(doc));
        xmlFreeDoc(doc);
    }
}

// ---------------------------------------------------------------- summary

// The console report, followed by a table of floor and pipeline per size from the Razao runs (the
// median of the repetitions when there were any).
class Relatorio : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred || r.run_name.function_name != "Razao")
                continue;
            const bool ehMediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !ehMediana)
                continue;
            Linha &l = (ehMediana ? m_medianas : m_corridas)[std::atoi(r.run_name.args.c_str())];
            for (const char *nome : {"floor_ms", "pipeline_ms", "ratio", "peak_RSS_MiB"}) {
                const auto it = r.counters.find(nome);
                if (it != r.counters.end())
                    l[nome].push_back(it->second.value);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::map<int, Linha> linhas = m_corridas;
        for (const auto &[itens, l] : m_medianas)
            linhas[itens] = l;
        if (linhas.empty())
            return;
        std::printf("\nbuild type: %s; thread CPU time, floor and pipeline run in turns\n", RAVENDO_BENCH_BUILD_TYPE);
        std::printf("%6s %10s %12s %7s %14s\n", "items", "floor ms", "pipeline ms", "ratio", "peak RSS MiB");
        for (const auto &[itens, l] : linhas) {
            const double razao = mediana(l, "ratio");
            std::printf("%6d %10.3f %12.3f %6.2fx %14.1f  %s\n", itens, mediana(l, "floor_ms"),
                        mediana(l, "pipeline_ms"), razao, mediana(l, "peak_RSS_MiB"),
                        razao <= 1.0 ? "at or below the floor" : "above the floor");
        }
        std::fflush(stdout);
    }

private:
    using Linha = std::map<std::string, std::vector<double>>;

    static double mediana(const Linha &l, const char *nome)
    {
        const auto it = l.find(nome);
        if (it == l.end() || it->second.empty())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<int, Linha> m_corridas, m_medianas;
};

void registrar()
{
    for (const auto &[nome, funcao] : std::initializer_list<std::pair<const char *, void (*)(benchmark::State &)>>{
             {"Razao", Razao},
             {"Piso", Piso},
             {"Pipeline", Pipeline},
             {"Escrever", Escrever},
             {"Assinar", Assinar},
             {"Validar", Validar},
             {"PisoUmaLeitura", PisoUmaLeitura}})
        for (const int itens : kTamanhos)
            benchmark::RegisterBenchmark(nome, funcao)->Arg(itens)->Unit(benchmark::kMillisecond);
}

} // namespace

// --contar piso|pipeline ITENS VOLTAS: prepares as the benchmarks do, then runs only that many rounds of
// the floor or of the pipeline, for an instruction count of the rounds alone:
//   valgrind --tool=callgrind --toggle-collect='*rodadaPiso*' bin/bench_engine --contar piso 990 5
// (or '*rodadaPipeline*' with pipeline); divide the total by the rounds.
int contar(const char *qual, int itens, int voltas)
{
    Motor &m = motorCompartilhado();
    NotaFiscal *n = m.nota(itens);
    DadosPiso d;
    d.xml = n->GerarXML().toUtf8();
    m.motor.SSL().CarregarCertificadoSeNecessario();
    d.chave = EVP_PKEY_dup(m.motor.SSL().ChavePrivada());
    d.certificado = m.motor.SSL().CertDERBase64().toStdString();
    {
        xmlDoc *doc = assinarComBibliotecas(d.xml, d.chave, d.certificado);
        xmlChar *texto = nullptr;
        int tamanho = 0;
        xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
        d.assinado = QByteArray(reinterpret_cast<const char *>(texto), tamanho);
        xmlFree(texto);
        xmlFreeDoc(doc);
    }
    n->Assinar();
    n->Validar();
    const bool piso = std::strcmp(qual, "piso") == 0;
    for (int i = 0; i < voltas; ++i) {
        if (piso)
            benchmark::DoNotOptimize(rodadaPiso(d));
        else
            rodadaPipeline(n);
    }
    std::printf("%s: %d rounds of %d items\n", qual, voltas, itens);
    return 0;
}

int main(int argc, char **argv)
{
    if (!std::getenv("TZ"))
        setenv("TZ", "America/Sao_Paulo", 1);
    QCoreApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    if (argc == 5 && std::strcmp(argv[1], "--contar") == 0)
        return contar(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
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
