// The companion services against HTTPS servers on 127.0.0.1 (test PKI): the SOAP requests each
// notification sends, faults and refused servers only logged, nothing sent without configuration, the
// product upload and the rejection report.

#include "AmbienteEmissao.h"

#include "app/uTipos.h"
#include "engine/xml/NosXml.h"
#include "issuing/uServicosCompanhia.h"
#include "issuing/uTiposEmissao.h"
#include "issuing/wsCompanhia.h"
#include "platform/Excecao.h"

#include "tests/engine/transport/ServidorTeste.h"

#include <libxml/parser.h>

#include <mutex>
#include <vector>

namespace
{

// One request as the test server received it: the path, the Content-Type and SOAPAction headers
// (empty when absent), the raw body and the parsed parameters. The parameters are the form fields
// of the rejection post, kept in a multimap so repeated keys survive.
struct Pedido {
    std::string caminho;
    std::string tipo;
    std::string acao;
    std::string corpo;
    std::multimap<std::string, std::string> campos;
};

// Builds a SOAP 1.2 reply whose Body holds <opResponse
// xmlns="urn:teste"><opResult>resultado</opResult></opResponse>. For example, op "IncluiPessoa"
// and resultado " OK " give <IncluiPessoaResponse ...><IncluiPessoaResult> OK
// </IncluiPessoaResult>. resultado is inserted as raw text, not escaped.
std::string resposta12(const std::string &op, const std::string &resultado)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap12:Body><" +
           op + "Response xmlns=\"urn:teste\"><" + op + "Result>" + resultado + "</" + op + "Result></" + op +
           "Response></soap12:Body></soap12:Envelope>";
}

// Fixture with an HTTPS test server that has one handler per service path plus the rejection form
// endpoint. Each handler records the request under a mutex. Replies come from resultadoProdutos
// and statusRejeicao, so a test can change the next answer between calls.
class ServicosCompanhia : public AmbienteEmissao
{
protected:
    std::unique_ptr<ServidorTeste> servidor;
    // Handlers run on the server's threads while the test thread reads through recebidos(), so
    // every access to pedidos takes this lock.
    std::mutex trava;
    std::vector<Pedido> pedidos;
    // Result text only for CadastrarLoteProdutos; the other operations always answer " OK " with
    // spaces, which the tests expect to see logged as "OK".
    std::string resultadoProdutos = "true";
    // HTTP status of the rejection endpoint; 500 drives the HTTP-error log line.
    int statusRejeicao = 200;

    // Each fixture test calls this first. It prepares the normal regime, starts the server with
    // the named certificate ("server" is the one the test CA signs) and registers the handlers. It
    // then writes a configuration that points at the server's port and sets the emitter and note
    // identification that appear in the request bodies.
    void inicia(const QString &certificado = QStringLiteral("server"))
    {
        Prepara(demo::Regime::Normal);
        servidor = std::make_unique<ServidorTeste>(certificado, false);
        // Shared recorder; it copies the headers by value, so the stored request does not depend
        // on the httplib Request after the handler returns.
        const auto registra = [this](const httplib::Request &req) {
            std::lock_guard<std::mutex> l(trava);
            pedidos.push_back({req.path, req.get_header_value("Content-Type"), req.get_header_value("SOAPAction"),
                               req.body, req.params});
        };
        // Each operation gets its own .asmx path; any name other than the first three falls
        // through to the product path.
        for (const char *op : {"IncluiDFeEmitido", "IncluiPessoa", "IncluiEmpresa", "CadastrarLoteProdutos"}) {
            // Copied into a std::string so the handler lambda holds its own operation name after
            // the loop variable is gone.
            const std::string operacao = op;
            const std::string caminho = operacao == "IncluiDFeEmitido" ? "/wsNCM/wsDFeEmitido.asmx"
                                        : operacao == "IncluiPessoa"   ? "/ws2/wsCadPessoas.asmx"
                                        : operacao == "IncluiEmpresa"  ? "/ws2/wsCadEmpresas.asmx"
                                                                       : "/wsinfoproduto/wsInfoProduto1.asmx";
            servidor->svr().Post(
                caminho, [this, registra, operacao](const httplib::Request &req, httplib::Response &res) {
                    registra(req);
                    // Only the product upload answers with the adjustable text, so setting it to
                    // "false" makes the client log a refusal.
                    const std::string r = operacao == "CadastrarLoteProdutos" ? resultadoProdutos : std::string(" OK ");
                    res.set_content(resposta12(operacao, r), "application/soap+xml; charset=utf-8");
                });
        }
        // The rejection report is a plain form post, not SOAP; it always answers "ok" but with
        // whatever status statusRejeicao holds at that moment.
        servidor->svr().Post("/cgi-bin/dferej.exe",
                             [this, registra](const httplib::Request &req, httplib::Response &res) {
                                 registra(req);
                                 res.status = statusRejeicao;
                                 res.set_content("ok", "text/plain");
                             });
        // ASSERT in a void helper returns only from inicia, so the calling test goes on after a
        // failed start.
        ASSERT_TRUE(servidor->iniciar());
        // Runs after iniciar because the configuration needs the port the server bound.
        configura(true);

        // The tests expect the digits 11222333000181 in the rejection form and the first eight,
        // 11222333, as RC in the document report.
        DadosEmitente.CNPJ = QStringLiteral("11.222.333/0001-81");
        // cNF 4711, number 12 and series 1 come back as Controle, Numero and Serie in the
        // IncluiDFeEmitido body.
        EmissaoAtual.IdentificacaoNFE.cNF = 4711;
        EmissaoAtual.IdentificacaoNFE.NumeroNF = 12;
        EmissaoAtual.IdentificacaoNFE.SerieNF = 1;
    }

    // With true, writes the [ServicosCompanhia] section: base URL (Servidor with a trailing slash,
    // ServidorRejeicao without one), the namespace, one token per service, the test CA file and a
    // timeout. With false, writes an empty configuration. Namespace ends in "/", and the tests
    // expect actions such as "urn:teste/IncluiPessoa".
    void configura(bool comServicos)
    {
        const QByteArray base = QStringLiteral("https://127.0.0.1:%1").arg(servidor->porta()).toUtf8();
        EscreveConfiguracao(comServicos ? "[ServicosCompanhia]\nServidor=" + base + "/\nServidorRejeicao=" + base +
                                              "\nNamespace=urn:teste/\nTokenDFe=tok-dfe\nTokenPessoas=tok-pes\n"
                                              "TokenEmpresas=tok-emp\nTokenProdutos=tok-prod\nArquivoCA=" +
                                              arquivoPKI(QStringLiteral("ca.crt")).toUtf8() + "\nTimeOut=4000\n"
                                        : QByteArray());
    }

    // Returns a copy taken under the lock, so the caller can inspect it while handlers may still
    // append.
    std::vector<Pedido> recebidos()
    {
        std::lock_guard<std::mutex> l(trava);
        return pedidos;
    }
};

// A person recipient (CPF) gives two requests in order: the document report, then the person
// registration.
TEST_F(ServicosCompanhia, AnIssuedNoteIsReportedAndAPersonRegistered)
{
    inicia();
    EmissaoAtual.DadosDestinatario.Nome = QStringLiteral("João & Filhos <Ltda>");
    EmissaoAtual.DadosDestinatario.CNPJ = QStringLiteral("529.982.247-25");
    EmissaoAtual.DadosDestinatario.Nascimento = QStringLiteral("01/02/1980");
    NotificaNFeEmitida();

    const std::vector<Pedido> p = recebidos();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].caminho, "/wsNCM/wsDFeEmitido.asmx");
    // SOAP 1.2 carries the action inside Content-Type and sends no SOAPAction header; the SOAP 1.1
    // request below uses text/xml with a quoted SOAPAction instead.
    EXPECT_EQ(p[0].tipo, "application/soap+xml; action=\"urn:teste/IncluiDFeEmitido\"; charset=utf-8");
    EXPECT_TRUE(p[0].acao.empty());
    for (const char *parte : {"<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">",
                              "<IncluiDFeEmitido xmlns=\"urn:teste/\"><Token>tok-dfe</Token><RC>11222333</RC>"
                              "<Filial>1</Filial><TipoDFe>1</TipoDFe><Ambiente>0</Ambiente><Modulo>2</Modulo>"
                              "<Versao>4.0.0</Versao><WinVer>"})
        EXPECT_NE(p[0].corpo.find(parte), std::string::npos) << parte << "\n" << p[0].corpo;
    EXPECT_NE(p[0].corpo.find("<Controle>4711</Controle><Numero>12</Numero><Serie>1</Serie></IncluiDFeEmitido>"),
              std::string::npos);

    EXPECT_EQ(p[1].caminho, "/ws2/wsCadPessoas.asmx");
    EXPECT_EQ(p[1].tipo, "text/xml; charset=utf-8");
    EXPECT_EQ(p[1].acao, "\"urn:teste/IncluiPessoa\"");
    EXPECT_NE(p[1].corpo.find("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"),
              std::string::npos);
    // The CPF arrives without punctuation (529.982.247-25 becomes 52998224725), and &, < and > in
    // the name arrive as entities.
    EXPECT_NE(p[1].corpo.find("<Token>tok-pes</Token><CPF>52998224725</CPF><Nome>João &amp; Filhos &lt;Ltda&gt;</Nome>"
                              "<Nascimento>01/02/1980</Nascimento>"),
              std::string::npos)
        << p[1].corpo;

    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Acessando wsDFe")));
    EXPECT_TRUE(log.contains(QStringLiteral("Retorno de wsDFe: OK\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Retorno de wsCadPessoas: OK")));
}

// With IE "ISENTO" only the document report goes out. After a numeric IE is set, the second
// notification adds the company request, for three requests in all. No person request is made for
// this CNPJ recipient.
TEST_F(ServicosCompanhia, ACompanyGoesToTheCompanyServiceOnlyWithARegistrationNumber)
{
    inicia();
    EmissaoAtual.DadosDestinatario.Nome = QStringLiteral("Comercial Teste Ltda");
    EmissaoAtual.DadosDestinatario.CNPJ = QStringLiteral("44.555.666/0001-81");
    EmissaoAtual.DadosDestinatario.IE = QStringLiteral("ISENTO");
    NotificaNFeEmitida();
    ASSERT_EQ(recebidos().size(), 1u); // the document report only

    EmissaoAtual.DadosDestinatario.IE = QStringLiteral("110.042.490.114");
    EmissaoAtual.DadosDestinatario.Telefone = QStringLiteral("(011) 3333-4444 ramal 21");
    EmissaoAtual.DadosDestinatario.CEP = 1310100;
    EmissaoAtual.DadosDestinatario.UF = QStringLiteral("SP");
    NotificaNFeEmitida();
    const std::vector<Pedido> p = recebidos();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2].caminho, "/ws2/wsCadEmpresas.asmx");
    EXPECT_EQ(p[2].acao, "\"urn:teste/IncluiEmpresa\"");
    // Phone "(011) 3333-4444 ramal 21" is expected as 1133334444: the leading zero and the
    // extension are dropped. The IE loses its dots, and CEP 1310100 is sent without zero padding.
    for (const char *parte :
         {"<Token>tok-emp</Token><CNPJ>44555666000181</CNPJ><RazaoSocial>Comercial Teste Ltda</RazaoSocial>",
          "<UF>SP</UF>", "<CEP>1310100</CEP>", "<Telefone>1133334444</Telefone>",
          "<Situacao>1</Situacao><InscricaoEstadual>110042490114</InscricaoEstadual>"})
        EXPECT_NE(p[2].corpo.find(parte), std::string::npos) << parte << "\n" << p[2].corpo;
    EXPECT_TRUE(Log().contains(QStringLiteral("Retorno de wsCadEmpresas: OK")));
}

TEST_F(ServicosCompanhia, FaultsAndUntrustedServersAreOnlyLogged)
{
    // The TLS handshake fails against a CA the configuration does not hold, so no handler runs.
    // The notification must only log the error; an escaping exception would fail the test.
    inicia(QStringLiteral("outra")); // a certificate from a CA nobody trusts
    NotificaNFeEmitida();
    EXPECT_TRUE(recebidos().empty());
    EXPECT_TRUE(Log().contains(QStringLiteral("ERRO em wsDFe: ")));
    EXPECT_FALSE(Log().contains(QStringLiteral("Retorno de wsDFe")));
}

// Resultado returns the <opResult> text. A SOAP Fault becomes an Excecao carrying the faultstring,
// and a non-SOAP or non-XML reply also throws.
TEST(ClienteSoap, ReadsTheResultOrTheFault)
{
    EXPECT_EQ(ClienteSoapCompanhia::Resultado(QByteArray::fromStdString(resposta12("IncluiPessoa", "Incluído")),
                                              QStringLiteral("IncluiPessoa")),
              QStringLiteral("Incluído"));
    const QByteArray falha =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
        "<faultcode>soap:Server</faultcode><faultstring>Token "
        "inválido</faultstring></soap:Fault></soap:Body></soap:Envelope>";
    // try/catch instead of EXPECT_THROW so the exception's message can be checked.
    try {
        ClienteSoapCompanhia::Resultado(falha, QStringLiteral("IncluiPessoa"));
        FAIL() << "no exception";
    } catch (const Excecao &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Token inválido"));
    }
    EXPECT_THROW(ClienteSoapCompanhia::Resultado("<html>erro</html>", QStringLiteral("IncluiPessoa")), Excecao);
    EXPECT_THROW(ClienteSoapCompanhia::Resultado("não é XML", QStringLiteral("IncluiPessoa")), Excecao);
}

// The whole request as it leaves, for both SOAP versions; a value with every character XML escapes reads
// back unchanged through a parser (as the ASMX service reads it).
TEST(ClienteSoap, TheEnvelopeIsWholeAndItsValuesReadBack)
{
    // The value holds every character XML escapes, plus CR, LF and tab. In the expected body &, <
    // and > and the double quote become entities, the apostrophe stays, and CR becomes &#13;,
    // since a parser would turn a raw CR into LF. An empty value gives an open/close pair.
    const QString nome = QStringLiteral("João & \"F\" <Ltda> 'x'\r\n\t");
    const QList<ParametroSoap> parametros = {{QStringLiteral("Token"), QStringLiteral("tok")},
                                             {QStringLiteral("Nome"), nome},
                                             {QStringLiteral("Vazio"), {}}};
    const QByteArray corpo = "<IncluiPessoa xmlns=\"urn:teste/\"><Token>tok</Token><Nome>João &amp; &quot;F&quot; "
                             "&lt;Ltda&gt; 'x'&#13;\n\t</Nome><Vazio></Vazio></IncluiPessoa>";
    EXPECT_EQ(ClienteSoapCompanhia::Envelope(ClienteSoapCompanhia::Soap11, QStringLiteral("urn:teste/"),
                                             QStringLiteral("IncluiPessoa"), parametros),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<soap:Envelope "
              "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
                  corpo + "</soap:Body></soap:Envelope>\n");
    const QByteArray e12 = ClienteSoapCompanhia::Envelope(ClienteSoapCompanhia::Soap12, QStringLiteral("urn:teste/"),
                                                          QStringLiteral("IncluiPessoa"), parametros);
    EXPECT_EQ(e12, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<soap12:Envelope "
                   "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>" +
                       corpo + "</soap12:Body></soap12:Envelope>\n");

    // XML_PARSE_NONET keeps the parser off the network. Reading back through libxml2 shows the
    // escaping round-trips and that Nome inherits the default namespace of the operation element.
    xmllib::DocPtr doc(xmlReadMemory(e12.constData(), int(e12.size()), nullptr, nullptr, XML_PARSE_NONET));
    ASSERT_TRUE(doc);
    const xmlNode *lido = xmllib::Descendente(xmlDocGetRootElement(doc.get()), "Nome");
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(xmllib::Conteudo(lido), nome);
    EXPECT_STREQ(reinterpret_cast<const char *>(lido->ns->href), "urn:teste/");
}

// configura(false) replaces the configuration after the server has started. Repeated
// notifications, the product upload and the rejection send nothing. Each "não configurado" message
// must appear exactly once across the repeated calls, and the rejection sender must not even
// announce itself.
TEST_F(ServicosCompanhia, WithoutConfigurationNothingIsSentAndTheLogSaysSoOnce)
{
    inicia();
    configura(false);
    EmissaoAtual.DadosDestinatario.Nome = QStringLiteral("Maria");
    EmissaoAtual.DadosDestinatario.CNPJ = QStringLiteral("52998224725");
    EmissaoAtual.ListaProdutosGTIN = QStringLiteral("X");
    NotificaNFeEmitida();
    NotificaNFeEmitida();
    EnviaListaProdutos();
    EnviaRejeicao(204, QString());
    EXPECT_TRUE(recebidos().empty());
    const QString log = Log();
    EXPECT_EQ(log.count(QStringLiteral("wsDFeEmitido não configurado na seção [ServicosCompanhia]")), 1);
    EXPECT_EQ(log.count(QStringLiteral("wsCadPessoas não configurado")), 1);
    EXPECT_EQ(log.count(QStringLiteral("wsInfoProduto1 não configurado")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("Acessando o servidor da Quintara")));
}

// The list goes out verbatim in <Lote>, followed by a lowercase <token>. A "false" result logs the
// refusal with a CR before the list. An empty list sends nothing, so the count stays at the two
// earlier uploads.
TEST_F(ServicosCompanhia, TheProductListIsUploadedAndARefusalLogged)
{
    inicia();
    EmissaoAtual.ListaProdutosGTIN = QStringLiteral("1001                CANETA");
    EnviaListaProdutos();
    ASSERT_EQ(recebidos().size(), 1u);
    EXPECT_EQ(recebidos()[0].tipo, "application/soap+xml; action=\"urn:teste/CadastrarLoteProdutos\"; charset=utf-8");
    EXPECT_NE(recebidos()[0].corpo.find("<Lote>1001                CANETA</Lote><token>tok-prod</token>"),
              std::string::npos);
    EXPECT_FALSE(Log().contains(QStringLiteral("Não cadastrou")));

    resultadoProdutos = "false";
    EnviaListaProdutos();
    EXPECT_TRUE(Log().contains(QStringLiteral("wsInfoProduto1 - Não cadastrou: \r1001                CANETA")));

    EmissaoAtual.ListaProdutosGTIN.clear();
    EnviaListaProdutos();
    EXPECT_EQ(recebidos().size(), 2u);
}

// The second 107 is not sent again and code 0 is not sent at all, so only one request arrives.
// errohttp is expected to be 12002, taken from the text "Erro: 12002 - ...".
TEST_F(ServicosCompanhia, ARejectionIsReportedOncePerCode)
{
    inicia();
    EnviaRejeicao(107, QStringLiteral("Falha no Schema XML"), QStringLiteral("Erro: 12002 - TimeOut de Requisição"));
    EnviaRejeicao(107, QStringLiteral("de novo"));
    EnviaRejeicao(0, QStringLiteral("sem código"));
    std::vector<Pedido> p = recebidos();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].caminho, "/cgi-bin/dferej.exe");
    EXPECT_EQ(p[0].tipo, "application/x-www-form-urlencoded; charset=utf-8");
    // Returns the first value of a form field, or the marker "<ausente>" so a missing field shows
    // up in the failure message.
    const auto campo = [&](const char *nome) {
        const auto it = p[0].campos.find(nome);
        return it == p[0].campos.end() ? std::string("<ausente>") : it->second;
    };
    EXPECT_EQ(campo("codrej"), "107");
    EXPECT_EQ(campo("cnpj"), "11222333000181");
    EXPECT_EQ(campo("versao"), "4.0.0");
    EXPECT_EQ(campo("Modulo"), "2");
    EXPECT_EQ(campo("ambiente"), "0");
    EXPECT_EQ(campo("errohttp"), "12002");
    EXPECT_EQ(campo("mensagem"), "Falha no Schema XML");
    EXPECT_NE(campo("winver"), "<ausente>");

    // Code 204 with an empty message and error and a final false: the mensagem and errohttp fields
    // are left out, and ambiente is sent empty. The server answers 500, the HTTP error is logged
    // with its code, and "Rejeição enviada" is still counted for both sends.
    statusRejeicao = 500;
    EnviaRejeicao(204, QString(), QString(), false);
    p = recebidos();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].campos.count("mensagem"), 0u);
    EXPECT_EQ(p[1].campos.count("errohttp"), 0u);
    EXPECT_EQ(p[1].campos.find("ambiente")->second, "");
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Acessando o servidor da Quintara para enviar rejeição 204")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("O servidor da Quintara retornou um erro HTTP com código 500 e mensagem \"")));
    EXPECT_EQ(log.count(QStringLiteral("Rejeição enviada")), 2);
}

} // namespace
