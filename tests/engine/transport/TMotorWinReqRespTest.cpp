// URL splitting, the Host header, the error descriptions and the libcurl-to-WinHTTP code map.

#include "engine/transport/TMotorWinHTTPReqResp.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

// One URL case: the name used as the test suffix, the URL given to SetURL, and the Host header,
// effective port and path expected from that URL.
struct CasoHost {
    const char *nome;
    const char *url;
    const char *host;
    int porta;
    const char *path;
};

class HostHeader : public testing::TestWithParam<CasoHost>
{
};

// SetURL parses the URL once. HostHeader, PortaEfetiva and Path then read the stored parts, so all
// three are checked against the same parse.
TEST_P(HostHeader, PortaSoQuandoNaoEPadraoDoEsquema)
{
    const auto &c = GetParam();
    TMotorWinHTTPReqResp r;
    r.SetURL(QString::fromLatin1(c.url));
    EXPECT_EQ(r.HostHeader().toStdString(), c.host);
    EXPECT_EQ(r.PortaEfetiva(), c.porta);
    EXPECT_EQ(r.Path().toStdString(), c.path);
}

// The Host header carries the port only when it differs from the scheme's default, so https on 443
// and http on 80 drop it while http on 443 keeps it. A missing path becomes "/" and a query stays
// in the path. An upper-case scheme and host are accepted, and the host comes back in lower case.
INSTANTIATE_TEST_SUITE_P(
    Urls, HostHeader,
    testing::Values(CasoHost{"HttpsSemPorta", "https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx",
                             "nfe.fazenda.sp.gov.br", 443, "/ws/nfestatusservico4.asmx"},
                    CasoHost{"Https443Explicita", "https://h.example:443/a", "h.example", 443, "/a"},
                    CasoHost{"HttpsOutraPorta", "https://h.example:8443/a?wsdl", "h.example:8443", 8443, "/a?wsdl"},
                    CasoHost{"HttpSemPorta", "http://h.example", "h.example", 80, "/"},
                    CasoHost{"HttpNaPorta443", "http://h.example:443/x", "h.example:443", 443, "/x"},
                    CasoHost{"EsquemaMaiusculo", "HTTPS://H.example/x", "h.example", 443, "/x"}),
    [](const testing::TestParamInfo<CasoHost> &i) { return std::string(i.param.nome); });

// Headers come out in a fixed order: Host, Content-Type, Accept-Charset, SOAPAction, then the
// HeaderReq lines as given. Content-Type is MimeType followed by "; charset=" and Charsets, added
// even when MimeType already names a charset. SOAPAction is wrapped in double quotes.
TEST(TMotorWinReqResp, CabecalhosNaOrdemDoMotor)
{
    TMotorWinHTTPReqResp r;
    r.SetURL(QStringLiteral("https://h.example:8443/ws"));
    r.MimeType = QStringLiteral("application/soap+xml; charset=utf-8");
    r.SOAPAction = QStringLiteral("urn:acao");
    r.HeaderReq << QStringLiteral("X-A: 1");
    EXPECT_EQ(r.CabecalhosEnvio(),
              QStringList({QStringLiteral("Host: h.example:8443"),
                           QStringLiteral("Content-Type: application/soap+xml; charset=utf-8; charset=utf-8"),
                           QStringLiteral("Accept-Charset: utf-8"), QStringLiteral("SOAPAction: \"urn:acao\""),
                           QStringLiteral("X-A: 1")}));
    // Once MimeType, SOAPAction and HeaderReq are empty, their headers are left out, but Host and
    // Accept-Charset are still sent.
    r.MimeType.clear();
    r.SOAPAction.clear();
    r.HeaderReq.clear();
    EXPECT_EQ(r.CabecalhosEnvio(),
              QStringList({QStringLiteral("Host: h.example:8443"), QStringLiteral("Accept-Charset: utf-8")}));
}

// A new object starts with GET, text/html, utf-8, a 10000 timeout and LT_all. SetMethod
// upper-cases whatever it is given, so "post" reads back as "POST".
TEST(TMotorWinReqResp, MetodoEmMaiusculasEPadroes)
{
    TMotorWinHTTPReqResp r;
    EXPECT_EQ(r.Method(), QStringLiteral("GET"));
    EXPECT_EQ(r.MimeType, QStringLiteral("text/html"));
    EXPECT_EQ(r.Charsets, QStringLiteral("utf-8"));
    EXPECT_EQ(r.TimeOut, 10000);
    EXPECT_EQ(r.SSLType, TSSLType::LT_all);
    r.SetMethod(QStringLiteral("post"));
    EXPECT_EQ(r.Method(), QStringLiteral("POST"));
}

TEST(TMotorWinReqResp, DescricaoDoErroInterno)
{
    // Code 0 gives an empty string. Any other code gets the "Erro: N - " prefix, and a code with
    // no description, such as 12004, ends right after the dash.
    EXPECT_EQ(TMotorWinReqResp::GetWinInetError(0), QString());
    EXPECT_EQ(TMotorWinReqResp::GetWinInetError(12002), QStringLiteral("Erro: 12002 - TimeOut de Requisição"));
    EXPECT_EQ(TMotorWinReqResp::GetWinInetError(12007),
              QStringLiteral("Erro: 12007 - O nome do servidor não pode ser resolvido"));
    EXPECT_EQ(TMotorWinReqResp::GetWinInetError(12045),
              QStringLiteral("Erro: 12045 - Certificado raiz não é confiável pelo provedor de confiança"));
    EXPECT_EQ(TMotorWinReqResp::GetWinInetError(12186),
              QStringLiteral("Erro: 12186 - Falha ao obter a Chave Privada do Certificado para comunicação segura"));
    EXPECT_EQ(TMotorWinReqResp::GetWinInetError(12004), QStringLiteral("Erro: 12004 - "));
}

// One mapping case: the libcurl result, the certificate verification result passed with it, and
// the WinHTTP-style code expected from the pair.
struct CasoCodigo {
    const char *nome;
    int curl;
    int verificacao;
    int interno;
};

class CodigoInterno : public testing::TestWithParam<CasoCodigo>
{
};

TEST_P(CodigoInterno, ResultadoDoLibcurlViraCodigoWinHttp)
{
    const auto &c = GetParam();
    EXPECT_EQ(TMotorWinHTTPReqResp::CodigoInterno(c.curl, c.verificacao), c.interno);
}

// Several libcurl results share a code: failing to resolve the host or the proxy both give 12007,
// and a receive error or an empty reply both give 12031. A failed peer verification is split by
// the verification result. An unknown local issuer or a self-signed certificate gives 12045, while
// an expired certificate or a zero result gives 12175.
INSTANTIATE_TEST_SUITE_P(
    Mapa, CodigoInterno,
    testing::Values(CasoCodigo{"Ok", CURLE_OK, 0, 0}, CasoCodigo{"TimeOut", CURLE_OPERATION_TIMEDOUT, 0, 12002},
                    CasoCodigo{"NomeNaoResolvido", CURLE_COULDNT_RESOLVE_HOST, 0, 12007},
                    CasoCodigo{"ProxyNaoResolvido", CURLE_COULDNT_RESOLVE_PROXY, 0, 12007},
                    CasoCodigo{"SemConexao", CURLE_COULDNT_CONNECT, 0, 12029},
                    CasoCodigo{"EnvioInterrompido", CURLE_SEND_ERROR, 0, 12030},
                    CasoCodigo{"RecebimentoInterrompido", CURLE_RECV_ERROR, 0, 12031},
                    CasoCodigo{"NadaRecebido", CURLE_GOT_NOTHING, 0, 12031},
                    CasoCodigo{"CanalSeguro", CURLE_SSL_CONNECT_ERROR, 0, 12157},
                    CasoCodigo{"CADesconhecida", CURLE_PEER_FAILED_VERIFICATION,
                               X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 12045},
                    CasoCodigo{"AutoAssinado", CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
                               12045},
                    CasoCodigo{"Expirado", CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_HAS_EXPIRED, 12175},
                    CasoCodigo{"NomeDiferente", CURLE_PEER_FAILED_VERIFICATION, 0, 12175},
                    CasoCodigo{"CertificadoCliente", CURLE_SSL_CERTPROBLEM, 0, 12185},
                    CasoCodigo{"Abortado", CURLE_ABORTED_BY_CALLBACK, 0, 12017}),
    [](const testing::TestParamInfo<CasoCodigo> &i) { return std::string(i.param.nome); });
