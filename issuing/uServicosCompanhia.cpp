/*
 * Reports issue results to the companion services: the issued document and its recipient, the GTIN
 * product list, and rejections. Each entry point reads the configuration again through
 * ConfigServicosCompanhia::Ler. Each takes its data from the globals EmissaoAtual, DadosEmitente,
 * Sessao and Configuracoes. A missing server or token is recorded through
 * RegistraServicoNaoConfigurado and the call is skipped. Exceptions are caught and logged, so no
 * failure reaches the caller. Rejections are deduplicated through one file-level code.
 */
#include "issuing/uServicosCompanhia.h"

#include "app/uTipos.h"
#include "engine/model/EMotorDFeException.h"
#include "issuing/uTiposEmissao.h"
#include "issuing/wsCadEmpresas.h"
#include "issuing/wsCadPessoa.h"
#include "issuing/wsDFeEmitido.h"
#include "issuing/wsInfoProduto1.h"
#include "platform/RunLog.h"
#include "platform/Sistema.h"
#include "platform/Texto.h"

namespace
{

// Holds the last rejection code handled in this run. It is set before the server configuration is
// checked, so a code skipped for lack of a server is not tried again until ReiniciaUltimaRejeicao
// clears it.
int ultimaRejeicao = 0;

int ambienteCompanhia()
{
    // Production gives 1, and any other environment gives 0.
    return Configuracoes.AmbienteEmissao == taProducao ? 1 : 0;
}

void notificaDocumento(const ConfigServicosCompanhia &config)
{
    RegistraLog(QStringLiteral("Acessando wsDFe"));
    if (!config.SoapConfigurado() || config.TokenDFe.isEmpty()) {
        RegistraServicoNaoConfigurado(QStringLiteral("wsDFeEmitido"));
        return;
    }
    try {
        const QString cnpj = SomenteNumeros(DadosEmitente.CNPJ);
        // The CNPJ digits are split into root and branch, dropping the check digits. For example,
        // "12345678000195" gives 12345678 and 1.
        const QString r = wsDFeEmitidoSoap(config).IncluiDFeEmitido(
            config.TokenDFe, cnpj.left(8).toInt(), cnpj.mid(8, 4).toInt(), 1, ambienteCompanhia(), 2,
            Sessao.VersaoSoftware, VersaoWindows(), EmissaoAtual.IdentificacaoNFE.cNF,
            EmissaoAtual.IdentificacaoNFE.NumeroNF, EmissaoAtual.IdentificacaoNFE.SerieNF);
        RegistraLog(QStringLiteral("Retorno de wsDFe: ") + r.trimmed());
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("ERRO em wsDFe: ") + e.mensagem());
    }
}

void notificaDestinatario(const ConfigServicosCompanhia &config)
{
    const TDadosDestinatario &d = EmissaoAtual.DadosDestinatario;
    // Without both a name and a document number, no registration is attempted.
    if (d.Nome.trimmed().isEmpty() || d.CNPJ.trimmed().isEmpty())
        return;
    const QString digitos = SomenteNumeros(d.CNPJ);
    // An 11-digit number (a CPF) goes to the person service. Any other length takes the company
    // route below, which also needs a state registration.
    if (digitos.size() == 11) {
        if (!config.SoapConfigurado() || config.TokenPessoas.isEmpty()) {
            RegistraServicoNaoConfigurado(QStringLiteral("wsCadPessoas"));
            return;
        }
        try {
            const QString r = wsCadPessoasSoap(config).IncluiPessoa(config.TokenPessoas, digitos, d.Nome, d.Nascimento);
            RegistraLog(QStringLiteral("Retorno de wsCadPessoas: ") + r.trimmed());
        } catch (const Excecao &e) {
            RegistraLog(QStringLiteral("ERRO em wsCadPessoa: ") + e.mensagem().trimmed());
        }
        return;
    }
    const QString ie = SomenteNumeros(d.IE);
    // A company without state registration digits is not sent.
    if (ie.isEmpty())
        return;
    if (!config.SoapConfigurado() || config.TokenEmpresas.isEmpty()) {
        RegistraServicoNaoConfigurado(QStringLiteral("wsCadEmpresas"));
        return;
    }
    DadosEmpresa e;
    e.CNPJ = digitos;
    e.RazaoSocial = d.Nome;
    e.Logradouro = d.Logradouro;
    e.Numero = d.Numero;
    e.Complemento = d.Complemento;
    e.Bairro = d.Bairro;
    e.UF = d.UF;
    e.Cidade = d.Municipio;
    e.CEP = QString::number(d.CEP);
    // The cleaned phone number is cut to 14 characters.
    e.Telefone = LimpaTelefone(d.Telefone).left(14);
    e.Email = d.Email;
    e.Situacao = QStringLiteral("1");
    e.InscricaoEstadual = ie;
    try {
        const QString r = wsCadEmpresasSoap(config).IncluiEmpresa(config.TokenEmpresas, e);
        RegistraLog(QStringLiteral("Retorno de wsCadEmpresas: ") + r.trimmed());
    } catch (const Excecao &ex) {
        RegistraLog(QStringLiteral("ERRO em wsCadEmpresas: ") + ex.mensagem().trimmed());
    }
}

} // namespace

void NotificaNFeEmitida()
{
    const ConfigServicosCompanhia config = ConfigServicosCompanhia::Ler();
    notificaDocumento(config);
    notificaDestinatario(config);
}

void EnviaListaProdutos()
{
    if (EmissaoAtual.ListaProdutosGTIN.isEmpty())
        return;
    const ConfigServicosCompanhia config = ConfigServicosCompanhia::Ler();
    if (!config.SoapConfigurado() || config.TokenProdutos.isEmpty()) {
        RegistraServicoNaoConfigurado(QStringLiteral("wsInfoProduto1"));
        return;
    }
    bool cadastrou = false;
    try {
        cadastrou =
            wsInfoProduto1Soap(config).CadastrarLoteProdutos(EmissaoAtual.ListaProdutosGTIN, config.TokenProdutos);
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("wsInfoProduto1: ") + e.mensagem());
    }
    // cadastrou stays false when the call throws, so both a refusal and a failure log the whole
    // list.
    if (!cadastrou)
        RegistraLog(QStringLiteral("wsInfoProduto1 - Não cadastrou: \r") + EmissaoAtual.ListaProdutosGTIN);
}

void ReiniciaUltimaRejeicao()
{
    ultimaRejeicao = 0;
}

void EnviaRejeicao(int codigo, const QString &mensagem, const QString &ultimoErro, bool envioRealizado)
{
    // Codes of 0 or below, and a repeat of the last code, send nothing.
    if (codigo <= 0 || codigo == ultimaRejeicao)
        return;
    ultimaRejeicao = codigo;
    const ConfigServicosCompanhia config = ConfigServicosCompanhia::Ler();
    if (config.ServidorRejeicao.isEmpty()) {
        RegistraServicoNaoConfigurado(QStringLiteral("Relatório de rejeições"));
        return;
    }

    // "ambiente" is sent empty when envioRealizado is false.
    QList<ParametroSoap> campos = {
        {QStringLiteral("codrej"), QString::number(codigo)},
        {QStringLiteral("cnpj"), SomenteNumeros(DadosEmitente.CNPJ)},
        {QStringLiteral("versao"), Sessao.VersaoSoftware},
        {QStringLiteral("Modulo"), QStringLiteral("2")},
        {QStringLiteral("ambiente"), envioRealizado ? QString::number(ambienteCompanhia()) : QString()},
        {QStringLiteral("winver"), VersaoWindows()},
    };
    // The HTTP number is the first word of the six characters after "erro: ", matched in any case.
    // For example, "Erro: 503 Service" gives "503 Se", then "503", which adds errohttp=503. A text
    // with no positive number adds nothing.
    const qsizetype p = ultimoErro.indexOf(QLatin1String("erro: "), 0, Qt::CaseInsensitive);
    if (p >= 0) {
        const QString numero = ultimoErro.mid(p + 6, 6).trimmed();
        bool ok = false;
        const int n = SomenteNumeros(numero.section(QLatin1Char(' '), 0, 0)).toInt(&ok);
        if (ok && n > 0)
            campos.append({QStringLiteral("errohttp"), QString::number(n)});
    }
    // The message field is added only when it is not empty.
    if (!mensagem.isEmpty())
        campos.append({QStringLiteral("mensagem"), mensagem});

    RegistraLog(QStringLiteral("Acessando o servidor da Quintara para enviar rejeição ") + QString::number(codigo));
    try {
        PostaFormulario(config.ServidorRejeicao + QStringLiteral("/cgi-bin/dferej.exe"), campos, 4000,
                        config.ArquivoCA);
    } catch (const EMotorWinReqResp &e) {
        // An HTTP code above 0 logs that code. Otherwise the exception class is logged.
        if (e.codigoHttp() > 0)
            RegistraLog(QStringLiteral("O servidor da Quintara retornou um erro HTTP com código ") +
                        QString::number(e.codigoHttp()) + QStringLiteral(" e mensagem \"") + e.mensagem() +
                        QLatin1Char('"'));
        else
            RegistraLog(QStringLiteral("Servidor da Quintara retornou erro como exceção classe ") + e.className() +
                        QStringLiteral(" e mensagem ") + e.mensagem());
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("Servidor da Quintara retornou erro como exceção classe ") + e.className() +
                    QStringLiteral(" e mensagem ") + e.mensagem());
    }
    // This line is written even after a failure, because both handlers fall through to it.
    RegistraLog(QStringLiteral("Rejeição enviada"));
}
