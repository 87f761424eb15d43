/*
 * Decides the two confirmation steps of an issue without their windows. Step 1 cuts the header
 * values to their box lengths, then checks them in the screen's order: each failure goes through
 * falha, which shows the message and names the control to focus. After that come the homologation
 * notice and the exit date-time check. Step 2 reads the items and maps a database failure to an
 * outcome, runs the grid actions, and clears its data with FinalizaEtapa2. Three function-local
 * statics hold the installed homologation notice, emitter and end-of-program routine; while one is
 * empty, its caller falls back to a built-in behaviour.
 */
#include "issuing/uEtapasEmissao.h"

#include "app/uTipos.h"
#include "hostdb/TabelasInicializacao.h"
#include "hostdb/TabelasNFe.h"
#include "issuing/uConstroiNFe.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Funcoes.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"
#include "platform/Validacao.h"

#include <QCoreApplication>
#include <QTime>

namespace
{

// Holds the notice window installed with DefineConfirmacaoHomologacao; while empty,
// ConfirmaAmbienteHomologacao asks with a message box.
ConfirmacaoHomologacao &confirmacaoAtual()
{
    static ConfirmacaoHomologacao c;
    return c;
}

// Holds the emitter installed with DefineEmissorNFe; while empty, ExecutaEmissorNFe only logs the
// attempt.
EmissorNFe &emissorAtual()
{
    static EmissorNFe e;
    return e;
}

// Holds the replacement for EncerraPrograma's default stop; while empty, the stop flag and the
// event-loop exit are used.
std::function<void()> &encerramentoAtual()
{
    static std::function<void()> e;
    return e;
}

// This is the common exit of every failing check. It shows the text as an error (kind 1) and
// stores the control's objectName only when the caller passed a pointer. It returns false, so a
// check ends with `return falha(...)`.
bool falha(const QString &mensagem, const char *campo, QString *campoFoco)
{
    ExibeMensagem(1, QString(), mensagem);
    if (campoFoco)
        *campoFoco = QLatin1String(campo);
    return false;
}

// Accepts an hour of one or two digits, with or without seconds, after trimming. For example,
// "8:05" and "08:05:30" pass, while "8h05" and "25:00" fail.
bool horaValida(const QString &texto)
{
    for (const char *formato : {"H:mm:ss", "H:mm"})
        if (QTime::fromString(texto.trimmed(), QLatin1String(formato)).isValid())
            return true;
    return false;
}

// An empty text passes, so the UF check tests the length before calling this.
bool somenteLetras(const QString &texto)
{
    for (const QChar c : texto)
        if (!c.isLetter())
            return false;
    return true;
}

// A CNPJ or a CPF with the right check digits.
bool documentoValido(const QString &documento)
{
    return ValidaCNPJ(documento) || ValidaCPF(documento);
}

} // namespace

// --- Step 1 ------------------------------------------------------------------------------------------

const QStringList &ListaUFs()
{
    static const QStringList ufs = {
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"), QStringLiteral("BA"),
        QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
        QStringLiteral("MG"), QStringLiteral("MS"), QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"),
        QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
        QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"), QStringLiteral("SE"),
        QStringLiteral("SP"), QStringLiteral("TO"),
    };
    return ufs;
}

// Digits-only fields are filtered before they are cut. For example, a CNPJ stored as
// "12.345.678/0001-90" becomes its 14 digits, not its first 14 characters. The carrier's CNPJ
// keeps its punctuation and is cut at 18 characters. The IE, the dates and the freight value are
// left as read.
void NormalizaCamposEtapa1(TCamposEspelhoNota &c)
{
    c.NaturezaOP.truncate(60);
    c.IESubst.truncate(15);
    c.NumeroNF = SomenteNumeros(c.NumeroNF).left(9);
    c.RazaoSocial.truncate(60);
    c.Logradouro.truncate(60);
    c.EndNumero.truncate(20);
    c.EndComplemento.truncate(60);
    c.CEP = SomenteNumeros(c.CEP).left(8);
    c.UF.truncate(2);
    c.Municipio.truncate(60);
    c.Bairro.truncate(60);
    c.Telefone.truncate(kTamanhoTelefoneCliente);
    c.CNPJ = SomenteNumeros(c.CNPJ).left(14);
    c.IM.truncate(15);
    c.Transportadora.truncate(60);
    c.PlacaVeiculo.truncate(10);
    c.UFVeiculo.truncate(2);
    c.ANTT.truncate(20);
    c.EndTransportadora.truncate(60);
    c.CNPJTransportadora.truncate(18);
    c.MunicipioTransportadora.truncate(60);
    c.UFTransportadora.truncate(2);
    c.IETransportadora.truncate(14);
    // Out-of-range counts are clamped rather than rejected: -3 becomes 0 and 12000 becomes 9999.
    c.QuantVolumes = qBound(0, c.QuantVolumes, 9999);
    c.Especie.truncate(60);
    c.Marca.truncate(60);
    c.NumeroVolume.truncate(60);
    c.PesoBruto.truncate(16);
    c.PesoLiq.truncate(16);
}

bool VerificaCamposEtapa1(TCamposEspelhoNota &c, QString *campoFoco)
{
    // Cleared first, so a passing check leaves the focus name empty. The trimming below writes
    // back into campos, so the caller keeps the trimmed values whether the checks pass or fail.
    if (campoFoco)
        campoFoco->clear();
    // The screen trims its edits ("edt...") and its "Combo..." boxes; the UF boxes are lists.
    for (QString *texto : {&c.NaturezaOP,
                           &c.IESubst,
                           &c.DataEmissao,
                           &c.DataSaida,
                           &c.HoraSaida,
                           &c.NumeroNF,
                           &c.RazaoSocial,
                           &c.Logradouro,
                           &c.EndNumero,
                           &c.EndComplemento,
                           &c.CEP,
                           &c.Municipio,
                           &c.Bairro,
                           &c.Telefone,
                           &c.IE,
                           &c.CNPJ,
                           &c.IM,
                           &c.ValorFrete,
                           &c.Transportadora,
                           &c.PlacaVeiculo,
                           &c.ANTT,
                           &c.EndTransportadora,
                           &c.CNPJTransportadora,
                           &c.MunicipioTransportadora,
                           &c.IETransportadora,
                           &c.Especie,
                           &c.Marca,
                           &c.NumeroVolume,
                           &c.PesoBruto,
                           &c.PesoLiq})
        *texto = texto->trimmed();

    if (c.NaturezaOP.isEmpty())
        return falha(QStringLiteral("É necessário preencher o campo \"Natureza da Operação\""), "edtNaturezaOP",
                     campoFoco);
    // A negative index and an entry whose text is empty both count as a missing CFOP.
    if (c.IndiceCFOP < 0 || c.CFOP().isEmpty())
        return falha(QStringLiteral("É necessário preencher o campo \"CFOP\""), "cboxCFOP", campoFoco);
    // An empty optional means the text did not parse as a date.
    const std::optional<QDate> emissao = TryStrToDate(c.DataEmissao);
    if (!emissao)
        return falha(QStringLiteral("A data de emissão não está válida"), "edtDataEmit", campoFoco);
    const std::optional<QDate> saida = TryStrToDate(c.DataSaida);
    if (!saida)
        return falha(QStringLiteral("A data da saída não está válida"), "edtDataSaida", campoFoco);
    // Equal dates pass here; the exit time against the emission time is compared only later, by
    // VerificaDataHoraSaida, once PreencheNfe has built both date-times.
    if (*emissao > *saida)
        return falha(QStringLiteral("A data da saída não pode ser anterior à data de emissão."), "edtDataSaida",
                     campoFoco);
    // Taken from the emitter's clock. The check below counts whole days: an emission 30 days back
    // passes, and one 31 days back fails.
    const QDate hoje = AgoraDoEmitente().date();
    if (*emissao > hoje)
        return falha(QStringLiteral("A data de emissão não pode ser posterior a data de hoje."), "edtDataEmit",
                     campoFoco);
    // Whole days from the emission date (at midnight) to now.
    if (emissao->daysTo(hoje) >= 31)
        return falha(QStringLiteral("A data de emissão não pode ser anterior a 30 dias."), "edtDataEmit", campoFoco);
    if (!horaValida(c.HoraSaida))
        return falha(QStringLiteral("Hora da saída inválida"), "edtHoraSaida", campoFoco);
    // After NormalizaCamposEtapa1 the number holds at most nine digits, so this fails mainly when
    // it is empty.
    if (!TryStrToInt(c.NumeroNF))
        return falha(QStringLiteral("Número da NFe inválido"), "edtNumNFE", campoFoco);

    if (c.RazaoSocial.isEmpty())
        return falha(QStringLiteral("É necessário preencher o campo \"Razão Social\"."), "edtRazaoSocial", campoFoco);
    if (c.Logradouro.isEmpty())
        return falha(QStringLiteral("É necessário preencher o campo \"Logradouro\" do endereço."), "edtLogradouro",
                     campoFoco);
    if (c.EndNumero.isEmpty())
        return falha(QStringLiteral("É necessário preencher o campo \"Número\" do endereço."), "edtEndNumero",
                     campoFoco);
    if (c.UF.isEmpty())
        return falha(QStringLiteral("É necessário informar o estado do destinatário."), "cboxEstado", campoFoco);
    // Both the length and the letters are checked before the UF is looked up; a two-letter text
    // with no code (0) is reported as a state that does not exist.
    if (c.UF.size() != 2 || !somenteLetras(c.UF))
        return falha(QStringLiteral("É necessário informar um estado válido, com duas letras."), "cboxEstado",
                     campoFoco);
    if (UFParaCodigo(c.UF) == 0)
        return falha(QStringLiteral("O estado ") + c.UF + QStringLiteral(" não existe!"), "cboxEstado", campoFoco);
    // Result 0 is a valid CEP, 1 is an invalid one, and any other value means it belongs to
    // another state.
    switch (ValidaCEP(c.CEP, c.UF)) {
    case 0:
        break;
    case 1:
        return falha(QStringLiteral("O CEP informado não ") + QStringLiteral("é válido."), "edtCEP", campoFoco);
    default:
        return falha(QStringLiteral("O CEP informado não ") + QStringLiteral("pertence ao estado \"") + c.UF.toUpper() +
                         QStringLiteral("\"."),
                     "edtCEP", campoFoco);
    }
    if (c.Municipio.isEmpty())
        return falha(QStringLiteral("É necessário informar o município do destinatário."), "edtMunicipio", campoFoco);
    // A code of zero or below means the city name was not found for that UF in the IBGE table.
    if (ConverteCidadeEmCodigo(c.Municipio, c.UF, CodigosCidadeIBGE) <= 0)
        return falha(QStringLiteral("Município não localizado na base dados do IBGE"), "edtMunicipio", campoFoco);
    if (c.Bairro.isEmpty())
        return falha(QStringLiteral("É necessário informar o bairro do destinatário"), "edtBairro", campoFoco);
    if (c.Telefone.isEmpty())
        return falha(QStringLiteral("É necessário informar o número de telefone do destinatário"), "edtTelefone",
                     campoFoco);
    // Counts every character, punctuation included, because the phone is not filtered to digits.
    if (c.Telefone.size() < 6)
        return falha(QStringLiteral("O número de telefone do destinatário deve ter no mínimo 6 dígitos."),
                     "edtTelefone", campoFoco);
    // Upper-cased so "isento" matches "ISENTO". The three exemption words are accepted without
    // ValidaIE; any other text must be non-empty and valid for the recipient's UF.
    c.IE = c.IE.toUpper().trimmed();
    if (c.IE != QLatin1String("ISENTO") && c.IE != QStringLiteral("NÃO CONTRIBUINTE") &&
        c.IE != QLatin1String("NAO CONTRIBUINTE") && (c.IE.isEmpty() || !ValidaIE(c.IE, false, c.UF)))
        return falha(
            QStringLiteral("É necessário informar a inscrição estadual válida do destinatário (selecione ISENTO ou "
                           "NÃO CONTRIBUINTE caso não exista)."),
            "ComboIE", campoFoco);
    if (c.CNPJ.isEmpty())
        return falha(QStringLiteral("É necessário informar o CNPJ ou CPF do destinatário."), "edtCNPJ", campoFoco);
    if (!documentoValido(c.CNPJ))
        return falha(QStringLiteral("CNPJ ou CPF inválido!"), "edtCNPJ", campoFoco);

    // Both weights are optional, but a non-empty weight must parse as a number. The message names
    // no control, so *campoFoco stays empty.
    if ((!c.PesoBruto.isEmpty() && !TryStrToFloat(c.PesoBruto)) || (!c.PesoLiq.isEmpty() && !TryStrToFloat(c.PesoLiq)))
        return falha(QStringLiteral("O campo peso bruto ou peso líquido está inválido."), "", campoFoco);
    // An empty freight value counts as zero; a negative or unparseable one fails.
    double frete = 0;
    if (!c.ValorFrete.isEmpty()) {
        const std::optional<double> valor = TryStrToFloat(c.ValorFrete);
        if (!valor || *valor < 0)
            return falha(QStringLiteral("O valor do frete está inválido."), "edtValorFrete", campoFoco);
        frete = *valor;
    }
    // This is only an information box (kind 2) and the checks go on. The comparison is done in
    // Currency against the order's freight that PreencheTela kept.
    if (Currency::fromDouble(frete) != EmissaoAtual.DadosEtapa1.FretePedido)
        ExibeMensagem(2, QString(),
                      QStringLiteral("Você alterou o valor do frete, então será necessário atualizar os valores desta "
                                     "venda no software Orvo."));
    // With this default, the mode check below fails only for a positive freight. For example, an
    // empty value with no mode becomes "Sem frete" and passes, while "15,00" with no mode fails.
    if (frete == 0 && c.Frete == freteNenhum)
        c.Frete = freteSemFrete;
    // The carrier's document is optional, but when given it must be a valid CNPJ or CPF.
    if (!c.CNPJTransportadora.isEmpty() && !documentoValido(c.CNPJTransportadora))
        return falha(QStringLiteral("CNPJ ou CPF da transportadora inválido!"), "edtCNPJTrans", campoFoco);
    if (c.Frete == freteNenhum)
        return falha(
            QStringLiteral(
                "Selecione a forma de cobrança do frete (dentro do quadro \"Frete\", campo \"por conta do\")."),
            "", campoFoco);
    return true;
}

bool VerificaDataHoraSaida(QString *horaAtual)
{
    const TIdentificacaoNFE &id = EmissaoAtual.IdentificacaoNFE;
    // Reads the date-times that PreencheNfe wrote into the step records, so it must run after
    // PreencheNfe; equal date-times pass.
    if (id.DataHoraSaida >= id.DataHoraEmissao)
        return true;
    ExibeMensagem(1, QString(),
                  QStringLiteral("A data/hora da saída (") + DateTimeToStr(id.DataHoraSaida) +
                      QStringLiteral(") não pode ser anterior a data/hora de emissão (") +
                      DateTimeToStr(id.DataHoraEmissao) + QStringLiteral(")."));
    // Gives the current time on the emitter's clock, so the screen can put it in the exit time
    // field.
    if (horaAtual)
        *horaAtual = TimeToStr(AgoraDoEmitente().time());
    return false;
}

void DefineConfirmacaoHomologacao(ConfirmacaoHomologacao confirmacao)
{
    confirmacaoAtual() = std::move(confirmacao);
}

bool ConfirmacaoHomologacaoInstalada()
{
    return bool(confirmacaoAtual());
}

// In production no question is asked. Otherwise the installed notice decides alone, and without
// one the box counts as confirmed only when answered OK.
bool ConfirmaAmbienteHomologacao()
{
    if (Configuracoes.AmbienteEmissao != taHomologacao)
        return true;
    if (confirmacaoAtual())
        return confirmacaoAtual()();
    return CaixaMensagem(QStringLiteral("Este software está configurado para emitir Nota Fiscal Eletrônica em modo "
                                        "HOMOLOGAÇÃO (TESTES)\r\r"
                                        "Estou ciente que esta Nota Fiscal Eletrônica será emitida no ambiente de "
                                        "homologação, com a finalidade única de testes, sem valor fiscal."),
                         QStringLiteral("Termo de utilização"), MB_OKCANCEL | MB_ICONWARNING, true) == IDOK;
}

// --- Step 2 ------------------------------------------------------------------------------------------

bool EtapaSimplesNacional()
{
    return DadosEmitente.CRT == crtSimplesNacional;
}

// Reads with the CFOP and the fuel box from EmissaoAtual.DadosEtapa1, so PreencheNfe must have
// filled the step records first.
TAberturaEtapa2 AbreItensEtapa2(int controleEst3a, TItensEtapa2 &itens)
{
    try {
        itens = ItensParaEtapa2(controleEst3a, EmissaoAtual.DadosEtapa1.CFOP, EmissaoAtual.DadosEtapa1.Combustivel,
                                EtapaSimplesNacional());
        return TAberturaEtapa2::Aberta;
    } catch (const Excecao &e) {
        // The items are cleared so that a failure never leaves a partly read grid.
        itens.clear();
        RegistraLog(TextoErro(e));
        const QString minusculo = e.mensagem().toLower();
        // The error text is matched case-insensitively. A text that mentions both "field" and
        // "cest" is taken as the missing CEST column: the user is sent to the maintenance option
        // and the program ends.
        if (minusculo.contains(QLatin1String("field")) && minusculo.contains(QLatin1String("cest"))) {
            CaixaMensagem(
                QStringLiteral("Ocorreu um erro no acesso ao banco de dados:\r") + e.mensagem() +
                    QStringLiteral("\r\rExecute o Software Orvo e acesse a opção UTILITÁRIOS - MANUTENÇÃO DO "
                                   "SISTEMA - COMPLETA.\r\rSe o Software Orvo instalado for anterior à versão "
                                   "5.2.14, será necessário primeiro atualizá-lo."),
                QStringLiteral("ERRO"), MB_ICONERROR, false);
            return TAberturaEtapa2::EncerraPrograma;
        }
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro na consulta dos dados de produtos vendidos. Mensagem de erro: \r\r") +
                          e.mensagem());
        // The query error is shown first. When the text mentions "cprodanp" and AdicionaCampoANP
        // succeeds, the caller may retry; any other case, including a failed column add, ends the
        // program.
        if (minusculo.contains(QLatin1String("cprodanp")) && AdicionaCampoANP()) {
            ExibeMensagem(
                2, QString(),
                QStringLiteral(
                    "O banco de dados foi atualizado, clique no botão VOLTAR e tente novamente emitir a NFe."));
            return TAberturaEtapa2::Voltar;
        }
        return TAberturaEtapa2::EncerraPrograma;
    }
}

bool RepeteCFOP(TItensEtapa2 &itens)
{
    // The step-1 CFOP is offered as the default answer. A cancel, or a CFOP that ValidaCFOP
    // rejects, leaves the items unchanged.
    QString cfop = EmissaoAtual.DadosEtapa1.CFOP;
    if (!InputQuery(QStringLiteral("Repetir campo CFOP"), QStringLiteral("Informe o CFOP:"), cfop))
        return false;
    QString erro;
    if (!ValidaCFOP(cfop, &erro)) {
        ExibeMensagem(1, QString(), erro);
        return false;
    }
    RepeteValor(itens, QStringLiteral("CFOPProd"), cfop);
    return true;
}

void ConsultaAliquotaIBPT()
{
    // The table is loaded before the question, so it is read even when the user cancels.
    const QStringList tabela = CarregaTabelaIBPT(ArquivoTabelaIBPT());
    QString ncm;
    if (!InputQuery(QStringLiteral("Pesquisa na tabela do IBPT"), QStringLiteral("Informe o código NCM"), ncm))
        return;
    QString erro;
    // The error and the rate are handled independently: any error text is shown, and the rate is
    // shown only when it is positive.
    const double aliquota = AliquotaIBPT(tabela, ncm, &erro);
    if (!erro.isEmpty())
        ExibeMensagem(1, QString(), erro);
    if (aliquota > 0)
        ExibeMensagem(2, QString(), QStringLiteral("Alíquota: ") + FormatFloat(QStringLiteral(",0.00"), aliquota));
}

bool PerguntaOutrasDespesas()
{
    QString resposta;
    if (!InputQuery(QStringLiteral("Emissão de NF-e"), QStringLiteral("Outras Despesas Acessórias:"), resposta))
        return false;
    Currency valor;
    // Text that does not parse counts as zero. For example, "abc" gives "Valor inválido!" and
    // zero, while "12,50" is kept. The result is true whenever the question was answered.
    if (!Currency::tryParse(resposta.trimmed(), &valor))
        valor = Currency();
    if (valor > Currency()) {
        EmissaoAtual.OutrasDespesas = valor;
    } else {
        EmissaoAtual.OutrasDespesas = Currency();
        CaixaMensagem(QStringLiteral("Valor inválido!"), QStringLiteral("ERRO"), MB_ICONERROR, false);
    }
    return true;
}

QString TextoOutrasDespesas()
{
    return QStringLiteral("Outras despesas: ") + FormataMoeda(EmissaoAtual.OutrasDespesas);
}

void FinalizaEtapa2()
{
    RegistraLog(QStringLiteral("Manutenção de reuso"));
    LimpaDadosEtapa2();
    // The chosen certificate is reset, so the next issue must choose one again.
    Sessao.Certificado = TCertificado();
}

void DefineEmissorNFe(EmissorNFe emissor)
{
    emissorAtual() = std::move(emissor);
}

TFimEmissao ExecutaEmissorNFe(TItensEtapa2 &itens)
{
    // Without an emitter, Permanece keeps step 2 open and no note is sent.
    if (!emissorAtual()) {
        RegistraLog(QStringLiteral("Emissão de NF-e não disponível neste programa: nenhuma nota foi enviada."));
        return TFimEmissao::Permanece;
    }
    return emissorAtual()(itens);
}

void DefineEncerramentoPrograma(std::function<void()> encerramento)
{
    encerramentoAtual() = std::move(encerramento);
}

void EncerraPrograma()
{
    // An installed routine replaces the default entirely. The default sets the stop flag and then
    // asks the event loop to exit with code 1.
    if (encerramentoAtual()) {
        encerramentoAtual()();
        return;
    }
    InterrompeExecucao();
    QCoreApplication::exit(1);
}
