/*
 * Loads the settings into the process-wide records: DadosEmitente, Configuracoes and
 * ConfiguracoesEstacao. Their sources are TabConfig2 (through ValorConfig2), the host INI and the
 * program's configuration and preference INIs. LerConfiguracoes fixes the order: regime,
 * environment and version first, then the emitter, then the emitter check, then the INI settings.
 * The check reads both the emitter and the environment, so it must come after both are loaded. The
 * same check sets Sessao.ConfigsValidas, which ExigeConfiguracao watches while it keeps reopening
 * the screen installed by DefineTelaConfiguracoes. The NF-e number and series keys are built here
 * too, and the number only ever advances.
 */
#include "app/uConfiguracoesSistema.h"

#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "hostdb/TabelasInicializacao.h"
#include "hostdb/TabelasNFe.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Funcoes.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"
#include "platform/Validacao.h"

#include <QFileInfo>

namespace
{

// Empty until DefineTelaConfiguracoes runs; ExigeConfiguracao treats an empty function like a
// cancelled screen.
TelaConfiguracoes g_telaConfiguracoes;

// Any environment other than taProducao gives "Homologacao". For example, ("NumDoc", taProducao,
// true) gives "NFe.NumDocProducaoSCAN" and ("NumSerie", taHomologacao, false) gives
// "NFe.NumSerieHomologacao".
QString chaveNumero(const char *tipo, int ambiente, bool contingencia)
{
    return QStringLiteral("NFe.") + QLatin1String(tipo) +
           (ambiente == taProducao ? QStringLiteral("Producao") : QStringLiteral("Homologacao")) +
           (contingencia ? QStringLiteral("SCAN") : QString());
}

// The phrase is inserted after "Para " and "Não é possível " in ExigeConfiguracao's messages. An
// unknown code falls to the generic phrase.
QString descricaoOperacao(int operacao)
{
    switch (operacao) {
    case operacao::EmitirNFe:
        return QStringLiteral("emitir NF-e");
    case operacao::CancelarNFe:
        return QStringLiteral("cancelar NF-e");
    case operacao::InutilizarNumeracao:
        return QStringLiteral("inutilizar numeração de NF-e");
    default:
        return QStringLiteral("que este software se comunique com o servidor do governo");
    }
}

} // namespace

QString ResolveArquivoLogotipo(const QString &valor)
{
    if (valor.trimmed().isEmpty())
        return QString();
    // Takes the last separator of either kind, or -1 when there is none, so that mid(0) then
    // yields the whole value.
    const qsizetype corte = std::max(valor.lastIndexOf(QLatin1Char('/')), valor.lastIndexOf(QLatin1Char('\\')));
    const QString nome = valor.mid(corte + 1);
    // The value is returned unchanged only when it carries a folder and names an existing file. A
    // bare "logo.bmp" gives a cut of -1 and is always looked up in the data folder, even if a file
    // of that name is reachable as given.
    if (corte >= 0 && QFileInfo(valor).isFile())
        return valor;
    // Host INIs may carry a Windows path ("C:\Orvo\logo.bmp"): only its file name is used then.
    return LocalizaArquivo(Sessao.PastaDeDados, nome);
}

const QStringList &ChavesConfig()
{
    // Built once, on the first call. CriaChavesConfig creates the keys in this order.
    static const QStringList chaves = {
        QStringLiteral("NFe.Habilitado"),
        QStringLiteral("NFe.Ambiente"),
        QStringLiteral("NFe.DANFE"),
        QStringLiteral("NFe.FormaEmissao"),
        QStringLiteral("NFe.Logotipo"),
        QStringLiteral("NFe.ExibeTodasAsLojas"),
        QStringLiteral("NFe.PermiteReemissao"),
        QStringLiteral("NFe.PermitePessoaFisica"),
        QStringLiteral("NFe.IncluirCodClienteEmInfCmpl"),
        QStringLiteral("NFe.IncluirNumPedidoEmInfCmpl"),
        QStringLiteral("NFe.SomarPesos"),
        QStringLiteral("NFe.SomarQuantidades"),
        QStringLiteral("NFe.InfAdProd"),
        QStringLiteral("NFe.SomarFreteNoTotal"),
        QStringLiteral("NFe.IncluirFreteBaseCalc"),
        QStringLiteral("NFe.SomarFreteQuando"),
        QStringLiteral("NFe.SomarIpiNoTotal"),
        QStringLiteral("NFe.IncluirIpiBaseCalcIcms"),
        QStringLiteral("NFe.Versao"),
        QStringLiteral("NFe.CRT"),
        QStringLiteral("NFe.AliqCreditoSN"),
        QStringLiteral("NFe.NumDocProducao"),
        QStringLiteral("NFe.NumDocProducaoSCAN"),
        QStringLiteral("NFe.NumSerieProducao"),
        QStringLiteral("NFe.NumSerieProducaoSCAN"),
        QStringLiteral("NFe.NumDocHomologacao"),
        QStringLiteral("NFe.NumDocHomologacaoSCAN"),
        QStringLiteral("NFe.NumSerieHomologacao"),
        QStringLiteral("NFe.NumSerieHomologacaoSCAN"),
        QStringLiteral("NFe.NaoGravaAltCliente"),
        QStringLiteral("NFe.ConsiderarDesconto"),
        QStringLiteral("NFe.TxtInformacoesAdic"),
        QStringLiteral("NFe.ConfiguracaoImportada"),
        QStringLiteral("NFe.VerificaSmartcardPresente"),
    };
    return chaves;
}

void CriaChavesConfig()
{
    // The busy cursor lasts for the scope of the function and is restored when it returns,
    // including after a caught error.
    TCursorTemporario cursor(Qt::BusyCursor);
    // The try wraps the whole loop, so one failing key stops it: the keys after it are not
    // created, and the error is only logged.
    try {
        for (const QString &chave : ChavesConfig())
            CriaChaveConfig2(chave);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e, QStringLiteral("TFuncoes.CriaChavesConfig")));
    }
}

void LeCRT()
{
    RegistraLog(QStringLiteral("Verificando o Regime de Tributação"));
    try {
        const std::optional<QString> valor = ValorConfig2(QStringLiteral("NFe.CRT"));
        // A missing row and a non-numeric value both end up as no number, which selects the normal
        // regime.
        const std::optional<int> numero = valor ? TryStrToInt(*valor) : std::nullopt;
        if (!numero) {
            DadosEmitente.CRT = crtRegimeNormal;
        } else if (*numero == 1) {
            DadosEmitente.CRT = crtSimplesNacional;
        } else if (*numero == 2) {
            DadosEmitente.CRT = crtSimplesExcessoReceita;
        } else if (*numero == 3) {
            // A value of 3 is also treated as the normal regime.
            DadosEmitente.CRT = crtRegimeNormal;
        } // Any other number leaves the regime as it was.
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QStringLiteral("Atenção:"),
                      QStringLiteral("Erro ao connsultar a tabela de configurações: ") + e.mensagem());
        // After a read error the regime falls back to normal. The log switch below still runs and
        // records it.
        DadosEmitente.CRT = crtRegimeNormal;
    }
    // Logs the final regime, which may also be one left unchanged from before this call.
    switch (DadosEmitente.CRT) {
    case crtSimplesNacional:
        RegistraLog(QStringLiteral("Regime tributário: Simples Nacional"));
        break;
    case crtSimplesExcessoReceita:
        RegistraLog(QStringLiteral("Regime tributário: Simples nacional com excesso de receita"));
        break;
    default:
        RegistraLog(QStringLiteral("Regime tributário: Normal"));
        break;
    }
}

void LeAmbiente()
{
    RegistraLog(QStringLiteral("Verificando o ambiente de emissão da NFe"));
    try {
        QString sql;
        // The query text is returned in sql only so that it can be logged when no row comes back.
        const std::optional<QString> valor = ValorConfig2(QStringLiteral("NFe.Ambiente"), &sql);
        if (!valor) {
            RegistraLog(QStringLiteral("A consulta ") + sql + QStringLiteral(" não retornou nenhum registro."));
            Configuracoes.AmbienteEmissao = taHomologacao;
            return;
        }
        RegistraLog(QStringLiteral("Ambiente retornado: ") + *valor);
        // Only the number 2 selects production. "1", "0", an empty value or text all give
        // homologation, because a failed conversion never equals 2.
        Configuracoes.AmbienteEmissao = TryStrToInt(*valor) == 2 ? taProducao : taHomologacao;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(), QStringLiteral("Erro ao consultar a tabela de configurações: ") + e.mensagem());
        Configuracoes.AmbienteEmissao = taHomologacao;
    }
}

void LeVersao()
{
    RegistraLog(QStringLiteral("Verificando a versão para emissão da NFe"));
    try {
        QString sql;
        const std::optional<QString> valor = ValorConfig2(QStringLiteral("NFe.Versao"), &sql);
        if (!valor) {
            RegistraLog(QStringLiteral("A consulta ") + sql + QStringLiteral(" não retornou nenhum registro."));
            Configuracoes.VersaoNFe = ve310;
            return;
        }
        RegistraLog(QStringLiteral("Versão retornada: ") + *valor);
        // Only 3 selects 3.10, and any other stored value, including text, gives 4.00. A missing
        // row or a read error, however, gives 3.10.
        Configuracoes.VersaoNFe = TryStrToInt(*valor) == 3 ? ve310 : ve400;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(), QStringLiteral("Erro ao consultar a tabela de configurações: ") + e.mensagem());
        Configuracoes.VersaoNFe = ve310;
    }
}

void LeDadosEmitente()
{
    // Without a host INI the emitter fields keep whatever they held before.
    const TIniFile *ini = IniHost();
    if (!ini)
        return;
    const QString geral = QStringLiteral("Geral");
    auto texto = [&](const char *chave) { return ini->ReadString(geral, QLatin1String(chave), QString()); };
    DadosEmitente.CNPJ = texto("Cnpj");
    DadosEmitente.IE = texto("InscEst");
    DadosEmitente.RazaoSocial = texto("RazaoSocial");
    DadosEmitente.Fantasia = texto("NomeFantasia");
    DadosEmitente.Telefone = texto("Telefone");
    DadosEmitente.Logradouro = texto("Logradouro");
    DadosEmitente.Numero = texto("Numero");
    DadosEmitente.Complemento = texto("Complemento");
    DadosEmitente.Bairro = texto("Bairro");
    DadosEmitente.Municipio = texto("Cidade");
    // The state is upper-cased before use; ValidaEmitente also requires it to be exactly two
    // characters.
    DadosEmitente.UF = texto("Estado").toUpper();
    DadosEmitente.Email = texto("Email");
    DadosEmitente.Site = texto("Site");
    DadosEmitente.CodMunicipio = ini->ReadInteger(geral, QStringLiteral("CodCidade"), 0);
    // Only the digits are kept and converted: "01310-100" becomes "01310100", then 1310100. The
    // leading zero is lost here, and ValidaEmitente pads the number back to 8 digits.
    DadosEmitente.CEP = StrToIntDef(SomenteNumeros(texto("CEP")), 0);
    DadosEmitente.Logotipo = ResolveArquivoLogotipo(texto("Logotipo"));
}

void LeConfiguracoesINI()
{
    if (const TIniFile *host = IniHost()) {
        const QString secao = QLatin1String(kNomeExecutavel);
        // Two decimals when the key is absent. The count is applied at once through
        // DefineCasasDecimais, not only stored.
        Configuracoes.nCasasDecimais = host->ReadInteger(secao, QStringLiteral("CasasDecimais"), 2);
        DefineCasasDecimais(Configuracoes.nCasasDecimais);
        Configuracoes.CSTPis = host->ReadString(secao, QStringLiteral("CSTPIS"), QStringLiteral("99"));
        Configuracoes.CSTCofins = host->ReadString(secao, QStringLiteral("CSTCOFINS"), QStringLiteral("99"));
        // The discount percentage comes from the host INI's "PV" section, unlike the other
        // workstation values, which come from the configuration INI.
        ConfiguracoesEstacao.PercDesconto = host->ReadFloat(QStringLiteral("PV"), QStringLiteral("PercDesconto"), 0);
    }
    // Each INI is optional. A file that is not open leaves its group of values as they were.
    if (const TIniFile *cfg = Sessao.INIConfiguracoes.get()) {
        const QString danfe = QStringLiteral("DANFE");
        Configuracoes.Impressora = cfg->ReadString(danfe, QStringLiteral("Impressora"), ImpressoraPadrao());
        // The field is spelled IMpressoraIndex in the record, and the code uses it as such.
        Configuracoes.IMpressoraIndex = cfg->ReadInteger(danfe, QStringLiteral("ImpressoraIndex"), 0);
        Configuracoes.NumCopiasImpressao = cfg->ReadInteger(danfe, QStringLiteral("NumCopiasImpressao"), 0);
        Configuracoes.ExibeDanfe = cfg->ReadBool(danfe, QStringLiteral("MostraDanfe"), true);
        Configuracoes.PedeCaminhoPDF = cfg->ReadBool(danfe, QStringLiteral("PedeCaminhoPDF"), true);
        Configuracoes.CaminhoPDFPadrao = cfg->ReadString(danfe, QStringLiteral("CaminhoPDF"), QString());
        Configuracoes.PDFAux = cfg->ReadBool(danfe, QStringLiteral("PDFAux"), false);
        Configuracoes.CaminhoPDFAux = cfg->ReadString(danfe, QStringLiteral("CaminhoAuxPDF"), QString());

        TConfiguracoesEstacao &e = ConfiguracoesEstacao;
        e.TEFPontoCaptura = cfg->ReadString(QStringLiteral("TEF"), QStringLiteral("PontoCaptura"), QString());
        e.TEFComprovanteTamFonte = cfg->ReadInteger(QStringLiteral("TEF"), QStringLiteral("ComprovanteTamFonte"), 8);
        const QString venda = QStringLiteral("Venda");
        e.VendaAtribuiVendedor = cfg->ReadBool(venda, QStringLiteral("AtribuiVendedor"), false);
        e.VendaLancarNoCaixa = cfg->ReadBool(venda, QStringLiteral("LancarNoCaixa"), false);
        e.VendaPedirNumOrca = cfg->ReadBool(venda, QStringLiteral("PedirNumOrca"), false);
        e.VendaCx2 = cfg->ReadString(venda, QStringLiteral("Cx2"), QStringLiteral("0"));
        e.VendaCx3 = cfg->ReadString(venda, QStringLiteral("Cx3"), QStringLiteral("0"));
        e.SecProt = cfg->ReadInteger(QStringLiteral("Emissao"), QStringLiteral("SecProt"), 2720);
        const QString glp = QStringLiteral("GLP");
        e.pGLP = cfg->ReadFloat(glp, QStringLiteral("pGLP"), 0);
        e.pGNn = cfg->ReadFloat(glp, QStringLiteral("pGNn"), 0);
        e.pGNi = cfg->ReadFloat(glp, QStringLiteral("pGNi"), 0);
        e.vPart = cfg->ReadFloat(glp, QStringLiteral("vPart"), 0);
        e.NumeroECF = cfg->ReadString(QStringLiteral("ECF"), QStringLiteral("NumeroECF"), QString());
    }
    // Login and search preferences come from the preferences INI, separate from the configuration
    // INI above.
    if (const TIniFile *pref = Sessao.INIPreferencias.get()) {
        TConfiguracoesEstacao &e = ConfiguracoesEstacao;
        e.UltimoUsuario = pref->ReadString(QStringLiteral("Login"), QStringLiteral("Usuario"), QString());
        e.AceitaCheque = pref->ReadBool(QStringLiteral("Venda"), QStringLiteral("AceitaCheque"), false);
        e.SomenteCartaoDinheiro =
            pref->ReadBool(QStringLiteral("Venda"), QStringLiteral("SomenteCartaoDinheiro"), false);
        e.PesquisaPor = pref->ReadInteger(QStringLiteral("Pesquisa"), QStringLiteral("PesquisaPor"), 0);
    }
}

void LerConfiguracoes()
{
    RegistraLog(QStringLiteral("TFuncoes.LerConfiguracoes - Carregando configurações nos Records"));
    // The Le* steps catch their own Excecao. Anything that escapes them stops the steps that
    // follow, so an error there skips the check and the INI settings.
    try {
        LeCRT();
        LeAmbiente();
        LeVersao();
        LeDadosEmitente();
        // Runs only after the environment and emitter are loaded, because it reads both. It is
        // silent here, but it still sets Sessao.ConfigsValidas.
        ValidaEmitente(false);
        LeConfiguracoesINI();
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("Ocorreu um erro na função LerConfiguracoes: ") + e.mensagem());
    }
}

bool GravaConfig2(const QString &chave, const QString &valor, bool abreEFecha)
{
    // The flag has no effect; every write goes through GravaValorConfig2 alone.
    Q_UNUSED(abreEFecha);
    try {
        // True only when the write reports more than zero rows. An error is logged and reported as
        // false.
        return GravaValorConfig2(chave, valor) > 0;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e, QStringLiteral("TFuncoes.GravaConfig2")));
        return false;
    }
}

QString NomeAmbiente(int ambiente)
{
    return ambiente == taProducao ? QStringLiteral("Produção") : QStringLiteral("Homologação");
}

namespace TNFE
{

int UltimoNumeroNota(int ambiente, bool contingencia)
{
    try {
        const std::optional<QString> valor = ValorConfig2(chaveNumero("NumDoc", ambiente, contingencia));
        // A missing row or a non-numeric value gives 0, as does a read error below.
        return valor ? TryStrToInt(*valor).value_or(0) : 0;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e, QStringLiteral("TNFE.UltimoNumeroNota")));
        ExibeMensagem(
            1, QString(),
            QStringLiteral("Ocorreu um erro na verificação do último número de NFe emitida, mensagem de erro: ") +
                e.mensagem());
        return 0;
    }
}

int NumeroSerieNota(int ambiente, bool contingencia)
{
    try {
        const std::optional<QString> valor = ValorConfig2(chaveNumero("NumSerie", ambiente, contingencia));
        // A missing row means series 1.
        if (!valor)
            return 1;
        // A blank value gives series 0, while text that is not a number gives 1.
        if (valor->trimmed().isEmpty())
            return 0;
        return TryStrToInt(*valor).value_or(1);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e, QStringLiteral("TNFE.NumeroSerieNota")));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Ocorreu um erro na leitura da configuração da série da NFe, mensagem de erro: ") +
                          e.mensagem());
        return 1;
    }
}

bool AtualizaNumeroNota(int numero, bool contingencia)
{
    // Numbers of 0 or less are refused before any database access and are only logged.
    if (numero <= 0) {
        RegistraLog(QStringLiteral("ERRO: Não foi possível atualizar o número da NFe, valor passado para a função "
                                   "TNFE.AtualizaNumeroNota menor ou igual a zero."));
        return false;
    }
    RegistraLog(QStringLiteral("Atualizando o numero da NFe (") + QString::number(numero) + QLatin1Char(')'));
    try {
        // The environment comes from Configuracoes.AmbienteEmissao, not from the caller. The key
        // is the one ChaveNumeroNota builds, and success is a positive count from
        // AvancaNumeroConfig2.
        return AvancaNumeroConfig2(ChaveNumeroNota(Configuracoes.AmbienteEmissao, contingencia), numero) > 0;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e, QStringLiteral("TNFE.AtualizaNumeroNota")));
        return false;
    }
}

QString ChaveNumeroNota(int ambiente, bool contingencia)
{
    return chaveNumero("NumDoc", ambiente, contingencia);
}

} // namespace TNFE

QStringList ValidaEmitente(bool exibe)
{
    const TDadosEmitente &d = DadosEmitente;
    QStringList linhas;
    // Each failed check adds one line, so several faults are reported together instead of stopping
    // at the first.
    if (!ValidaCNPJ(d.CNPJ))
        linhas << QStringLiteral("- CNPJ do emitente inválido");
    // The state registration is checked against the emitter's state, so a wrong UF can also fail
    // this line.
    if (!ValidaIE(d.IE, true, d.UF))
        linhas << QStringLiteral("- Inscrição estadual do emitente inválida");
    if (d.RazaoSocial.isEmpty())
        linhas << QStringLiteral("- Razão social do emitente inválida");
    if (d.Logradouro.isEmpty())
        linhas << QStringLiteral("- Logradouro do endereço do emitente inválido");
    if (d.Numero.isEmpty())
        linhas << QStringLiteral("- Número do endereço do emitente inválido");
    if (d.Bairro.isEmpty())
        linhas << QStringLiteral("- Bairro do emitente inválido");
    if (d.Municipio.isEmpty())
        linhas << QStringLiteral("- Município do emitente não informado");
    // A code of 0 means the city and state pair was not found in CodigosCidadeIBGE.
    if (ConverteCidadeEmCodigo(d.Municipio, d.UF, CodigosCidadeIBGE) == 0)
        linhas << QStringLiteral("- Município não localizado na base dados do IBGE");
    if (d.UF.size() != 2)
        linhas << QStringLiteral("- Estado do emitente inválido");
    // The CEP is padded back to 8 digits: 1310100 becomes "01310100". ValidaCEP returns 0 when
    // valid, 1 when invalid, and any other value when the CEP belongs to another state.
    switch (ValidaCEP(CompletaZeros(d.CEP, 8), d.UF)) {
    case 0:
        break;
    case 1:
        linhas << QStringLiteral("- O CEP informado não é válido.");
        break;
    default:
        linhas << QStringLiteral("- O CEP informado não pertence ao estado \"") + d.UF + QStringLiteral("\".");
        break;
    }
    // Counts every character of the phone as stored, punctuation included, and accepts lengths
    // from 6 to 14.
    if (d.Telefone.size() < 6 || d.Telefone.size() > 14)
        linhas << QStringLiteral("- Telefone do emitente inválido");
    if (Configuracoes.AmbienteEmissao != taProducao && Configuracoes.AmbienteEmissao != taHomologacao)
        linhas << QStringLiteral("- Ambiente de emissão da NFe não foi selecionado");

    // Set on every call, whether or not the list is shown.
    Sessao.ConfigsValidas = linhas.isEmpty();
    if (!Sessao.ConfigsValidas && exibe)
        ExibeMensagem(1, QStringLiteral("Configurações"),
                      QStringLiteral("As seguintes configurações estão incorretas:\n\n") +
                          linhas.join(QLatin1Char('\n')));
    return linhas;
}

void DefineTelaConfiguracoes(TelaConfiguracoes tela)
{
    // Replaces any screen installed earlier.
    g_telaConfiguracoes = std::move(tela);
}

bool ExigeConfiguracao(int operacao)
{
    const QString descricao = descricaoOperacao(operacao);
    // Each pass explains the requirement and opens the screen. The screen is expected to re-check
    // the emitter, so a screen closed with OK while the data is still invalid leads to another
    // pass.
    while (!Sessao.ConfigsValidas) {
        ExibeMensagem(0, QStringLiteral("Inicialização"),
                      QStringLiteral("Para ") + descricao +
                          QStringLiteral(", será necessário configurar corretamente os dados da empresa emitente. A "
                                         "seguir será exibida a tela para fazer esta configuração."));
        // The loop ends when no screen is installed or when the screen returns false.
        if (!g_telaConfiguracoes || !g_telaConfiguracoes())
            break;
    }
    // The refusal message appears only when the loop ended with the configuration still invalid.
    if (!Sessao.ConfigsValidas)
        ExibeMensagem(1, QStringLiteral("Inicialização"),
                      QStringLiteral("Não é possível ") + descricao +
                          QStringLiteral(" neste momento, pois as configurações do emitente não foram feitas ou estão "
                                         "incorretas."));
    return Sessao.ConfigsValidas;
}
