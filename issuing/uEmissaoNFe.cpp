#include "issuing/uEmissaoNFe.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "app/uInicializacao.h"
#include "app/uTipos.h"
#include "engine/sefaz/TMotorNFe.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/SessaoBD.h"
#include "hostdb/StatusNFe.h"
#include "hostdb/TabelasNFe.h"
#include "hostdb/TravaPedido.h"
#include "issuing/uConstroiNFe.h"
#include "issuing/uDANFeEmissao.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uServicosCompanhia.h"
#include "issuing/uTentativasEmissao.h"
#include "issuing/uTiposEmissao.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace
{

ObservadorEmissao g_observador;

void marca(const char *passo)
{
    if (g_observador)
        g_observador(passo);
}

// Reports the end of the driver however it returns.
struct MarcaFim {
    ~MarcaFim() { marca("fim"); }
};

// Builds of one note before its number is given up on, when other workstations keep taking it.
constexpr int kVoltasNumero = 5;

// The engine's internal code of a transport time-out.
constexpr int kCodigoTempoEsgotado = 12002;

const QString kTituloVersao = QStringLiteral("ATENÇÃO - NFe 4.00");
const QString kNaoTransmitida = QStringLiteral(
    "A NF-e não foi transmitida para o servidor do governo. Reveja os dados desta NF-e e tente novamente.");

// The part of a message after its first empty line (the whole message when it has none).
QString aposPrimeiraLinhaVazia(const QString &mensagem)
{
    const QStringList linhas = mensagem.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (linhas.at(i).trimmed().isEmpty())
            return linhas.mid(i + 1).join(QStringLiteral("\r\n")).trimmed();
    }
    return mensagem;
}

// Layout 3.10 configured: offers layout 4.00 (and, when refused, the information page). False when the
// emission stops here.
bool confirmaLayout400()
{
    if (Configuracoes.VersaoNFe != ve310)
        return true;
    const QString pagina = PaginaInformacoesNFe400();
    const int estilo = MB_YESNO | MB_ICONINFORMATION;
    const QString pergunta =
        QStringLiteral("ATENÇÃO! Até 01/08/2018, todos os programas de computador que emitem Nota Fiscal Eletrônica "
                       "(NF-e), devem ser obrigatoriamente atualizados para se comunicar com os novos servidores do "
                       "governo (webservices versão 4.00). Para obter mais informações sobre esta atualização, visite "
                       "o site ") +
        pagina +
        QStringLiteral("\r\n\r\nDeseja iniciar a emissão de NF-e com webservice 4.00 (EXTREMAMENTE RECOMENDADO)?");
    if (CaixaMensagem(pergunta, kTituloVersao, estilo, false) == IDYES) {
        Configuracoes.VersaoNFe = ve400;
        GravaConfig2(QStringLiteral("NFe.Versao"), QStringLiteral("4"), true);
        ApagaPasta(Sessao.PastaSchemas);
        VerificaSchemas();
        return VerificaServico();
    }
    if (CaixaMensagem(QStringLiteral("Deseja entrar no site ") + pagina +
                          QStringLiteral(" para obter mais informações?"),
                      kTituloVersao, estilo, false) == IDYES) {
        QString erro;
        if (!AbreURL(QUrl(pagina), &erro))
            RegistraLog(QStringLiteral("Não foi possível abrir a página ") + pagina + QStringLiteral(": ") + erro);
        return false;
    }
    return true;
}

// Step 5: the order already has processed (or undetermined) notes; nothing is issued.
void informaRecuperacao(const TRecuperacaoTentativas &r)
{
    if (r.processadas == 1) {
        const QString texto = QStringLiteral(
            "Já foi emitida uma NF-e para esta venda, porém a mesma não estava processada no servidor do governo. "
            "Esta NF-e já foi processada, portanto não é necessário emitir uma nova NF-e.");
        RegistraLog(texto);
        ExibeMensagem(2, QString(), texto);
    } else if (r.processadas >= 2) {
        const QString texto = QStringLiteral("Foram emitidas ") + QString::number(r.processadas) +
                              QStringLiteral(" notas para esta venda, porém não estavam processadas no servidor do "
                                             "governo. As notas já foram processadas, portanto não é necessário "
                                             "emitir uma nova nota.");
        RegistraLog(texto);
        ExibeMensagem(2, QString(), texto);
    } else {
        // The reasons follow, so that the user knows what to wait for or to look at.
        QString texto = QStringLiteral("Já foi emitida uma nota para esta venda, porém não foi possível determinar "
                                       "neste momento se a mesma foi autorizada.");
        if (!r.motivos.isEmpty())
            texto += QStringLiteral("\r\r") + r.motivos.join(QStringLiteral("\r"));
        RegistraLog(texto);
        CaixaMensagem(texto, QStringLiteral("ERRO"), MB_OK | MB_ICONERROR, false);
    }
}

// What the send produced, read from the engine before it is freed.
struct TRetornoEnvio {
    bool enviado = false;       // Envia returned without an exception
    bool tempoEsgotado = false; // time-out, or no answer at all
    int status = 0;
    QString textoErro;
    QString textoMotor;
    QString recibo;
    QString chaveRetornada;
    QString xml;
};

// Step 10 and 11: sends the batch (the order key is the batch number) and reads the outcome.
TRetornoEnvio envia(TMotorNFe &motor, NotaFiscal &nota, int controleEst3a, const QString &chave)
{
    TRetornoEnvio r;
    TNFeRecepcao &envio = motor.WebServices.Enviar;
    TNFeRetRecepcao &retorno = motor.WebServices.Retorno;
    // After a batch received for processing (103) the outcome is the receipt query's; otherwise the
    // batch answer's.
    const auto comRecibo = [&] { return envio.cStat == 103 && !envio.Recibo.isEmpty(); };
    const auto mensagemResultado = [&] { return comRecibo() ? retorno.Msg : envio.Msg; };
    const auto statusResultado = [&] { return comRecibo() ? retorno.cStat : envio.cStat; };

    RegistraLog(QStringLiteral("MotorNFeEmissao.WebServices.Envia( ") + QString::number(controleEst3a) +
                QStringLiteral(" )"));
    try {
        motor.WebServices.Envia(controleEst3a);
        r.enviado = true;
    } catch (const Excecao &e) {
        if (motor.SSL().InternalErrorCode() == kCodigoTempoEsgotado)
            r.tempoEsgotado = true;
        r.textoErro =
            e.mensagem().isEmpty() ? QStringLiteral("(sem mensagem de erro, não retornou exceção)") : e.mensagem();
        QString texto = mensagemResultado();
        if (texto.isEmpty())
            texto = nota.NFe.procNFe.xMotivo;
        if (texto.isEmpty())
            texto = QStringLiteral("SEM MSG");
        r.textoMotor = texto + QStringLiteral(" - cStat: ") + QString::number(statusResultado());
        RegistraLog(QStringLiteral("Exception na NFe chave ") + chave + QStringLiteral(": ") + r.textoErro +
                    QStringLiteral(" - Retorno do MOTOR: ") + r.textoMotor);
        ExibeMensagem(1, QString(),
                      QStringLiteral("Ocorreu um erro na emissão da NFe chave ") + chave + QStringLiteral("\r\r") +
                          QStringLiteral("Mensagem de erro: ") + r.textoErro);
    }

    r.status = statusResultado();
    if (r.status == 0) {
        // The first protocol's status; a send that brought no protocol back at all counts as a
        // time-out, so that the attempt is consulted before anything is sent again.
        const TProtDFeCollection &protocolos = retorno.NFeRetorno().ProtDFe;
        if (comRecibo() && protocolos.Count() > 0)
            r.status = protocolos[0].cStat;
        else if (envio.NFeRetornoSincrono().protNFe.cStat > 0)
            r.status = envio.NFeRetornoSincrono().protNFe.cStat;
        else
            r.tempoEsgotado = true;
    }
    if (r.textoMotor.isEmpty())
        r.textoMotor = mensagemResultado();
    if (!envio.URL.isEmpty())
        RegistraLog(QStringLiteral("Webservice: ") + envio.URL);
    r.recibo = envio.Recibo;
    r.chaveRetornada = comRecibo() ? retorno.ChaveNFe : envio.NFeRetornoSincrono().protNFe.chNFe;
    r.xml = nota.XMLOriginal();
    return r;
}

// Step 13.5: the user's corrections of the items (and of the customer, when asked) go back to the host
// tables. Throws on a database failure.
void gravaCorrecoes(const TItensEtapa2 &itens)
{
    for (const QSqlRecord &item : itens) {
        std::optional<qint64> anp;
        if (EmissaoAtual.DadosEtapa1.Combustivel)
            anp = CampoInteiro64(item.value(QStringLiteral("cProdANP")));
        AtualizaProdutoEmitido(CampoInteiro(item.value(QStringLiteral("LkProduto"))),
                               CampoTexto(item.value(QStringLiteral("NCM"))).trimmed(), anp);
        AtualizaItemEmitido(CampoInteiro(item.value(QStringLiteral("LkEst3b"))),
                            CampoReal(item.value(QStringLiteral("ICMS"))),
                            CampoTexto(item.value(QStringLiteral("CFOPProd"))).trimmed());
    }
    const TDadosDestinatario &d = EmissaoAtual.DadosDestinatario;
    if (EmissaoAtual.DadosEtapa1.AtualizarCliente && d.LkCli > 0) {
        const QString digitos = QStringLiteral("%1").arg(d.CEP, 8, 10, QLatin1Char('0'));
        EnderecoCliente e;
        e.endereco = d.Logradouro;
        e.numero = d.Numero;
        e.complemento = d.Complemento;
        e.cep = digitos.left(5) + QLatin1Char('-') + digitos.mid(5, 3);
        e.cidade = d.Municipio;
        e.bairro = d.Bairro;
        e.telefone = d.Telefone;
        e.insc = d.IE;
        AtualizaEnderecoCliente(d.LkCli, e);
    }
}

// The text shown for a note whose use was denied (before its closing advice).
QString textoDenegada(int status, int numero)
{
    QString texto = QStringLiteral("A NF-e número ") + QString::number(numero) +
                    QStringLiteral(" foi transmitida para o servidor do governo porém a mesma teve seu uso DENEGADO");
    if (status == StatusNFe::DenegadaEmitente)
        texto += QStringLiteral(" devido a irregularidade fiscal do CNPJ ") + DadosEmitente.CNPJ +
                 QStringLiteral(" (emitente).");
    else if (status == StatusNFe::DenegadaDestinatario)
        texto += QStringLiteral(" devido a irregularidade fiscal do destinatário (cliente).");
    else if (status == StatusNFe::DenegadaDestNaoHabilitado)
        texto += QStringLiteral(" porque o destinatário não está habilitado a operar na UF.");
    return texto;
}

class TEmissao
{
public:
    explicit TEmissao(TItensEtapa2 &itens) : m_itens(itens) {}
    TResultadoEmissao executa();

private:
    enum class TRegistro { Gravado, NumeroOcupado, Falha };
    bool montaNota(TMotorNFe &motor, NotaFiscal **nota, QString *xmlGerado);
    TRegistro registraTentativa(const QString &xmlGerado, int *numeroLivre);
    void falhaEnvio(const TRetornoEnvio &envio);
    void processada(const TRetornoEnvio &envio);
    bool gravaRegistros(const TRetornoEnvio &envio);
    AlvoTentativa alvo() const;

    TItensEtapa2 &m_itens;
    TResultadoEmissao m_r;
    int m_controleEst3a = 0;
    int m_controleReuso = -1;
    QString m_recibo;
};

AlvoTentativa TEmissao::alvo() const
{
    if (m_controleReuso < 0 && !m_recibo.isEmpty())
        return AlvoTentativa::porRecibo(m_recibo, m_controleEst3a);
    if (m_controleReuso >= 0)
        return AlvoTentativa::porControle(m_controleReuso);
    return AlvoTentativa::porPedido(m_controleEst3a);
}

TResultadoEmissao TEmissao::executa()
{
    MarcaFim fim;
    marca("verificacoes");
    TCursorTemporario ampulheta(Qt::WaitCursor);
    m_controleEst3a = EmissaoAtual.DadosEtapa1.ControleEst3a;

    // 2. Item checks.
    if (!VerificaItensEtapa2(m_itens, EmitenteSimplesNacional(), &m_r.itemComFalha))
        return m_r;
    m_r.itemComFalha = -1;

    // 3. Layout 3.10 configured.
    if (!confirmaLayout400())
        return m_r;

    // The order is ours until the driver returns; another workstation issuing it is told so. The claim
    // dies with this process, so a crash never leaves the order blocked.
    TravaPedido trava;
    switch (trava.tenta(m_controleEst3a)) {
    case TravaPedido::Obtida:
        break;
    case TravaPedido::OutroLocal: {
        const QString texto = QStringLiteral("Esta venda está sendo emitida em outra estação de trabalho neste "
                                             "momento. Aguarde o término dessa emissão e consulte a venda novamente.");
        RegistraLog(texto + QStringLiteral(" LkEst3a=") + QString::number(m_controleEst3a));
        ExibeMensagem(2, QString(), texto);
        m_r.fim = TResultadoEmissao::FechaEtapas;
        return m_r;
    }
    case TravaPedido::Falha: {
        const QString texto =
            QStringLiteral("Não foi possível reservar esta venda para a emissão da NF-e: ") + trava.erro();
        RegistraLog(texto);
        ExibeMensagem(1, QString(), texto);
        return m_r;
    }
    }

    // An order that already has a valid note is not issued again, whichever way the issue was started
    // (the order search refuses it before step 1; an external call or a sale reaches this point
    // directly).
    QString erroNota;
    if (const int emitida = NotaEmitida(m_controleEst3a, &erroNota); emitida != 0) {
        if (emitida < 0)
            ExibeMensagem(1, QString(),
                          QStringLiteral("Erro ao consultar o banco de dados. Mensagem de erro: \r\r") + erroNota);
        if (emitida > 0) {
            const QString texto = QStringLiteral("Já foi emitida NF-e (Nota Fiscal Eletrônica) para este lançamento.");
            RegistraLog(texto + QStringLiteral(" TabNotaEM.Controle=") + QString::number(emitida));
            ExibeMensagem(2, QString(), texto);
            Sessao.ControleNotaEM = emitida;
        }
        m_r.fim = TResultadoEmissao::FechaEtapas;
        return m_r;
    }

    // 4. and 5. Earlier attempts of the order.
    const TRecuperacaoTentativas recuperacao = ResolveTentativasAnteriores(m_controleEst3a);
    m_r.notasRecuperadas = recuperacao.processadas;
    m_r.recuperacaoIndeterminada = recuperacao.indeterminadas > 0;
    if (recuperacao.erroConsulta) {
        m_r.fim = TResultadoEmissao::FechaEtapas;
        return m_r;
    }
    if (!recuperacao.PodeEmitir()) {
        informaRecuperacao(recuperacao);
        m_r.fim = TResultadoEmissao::FechaEtapas;
        return m_r;
    }
    m_controleReuso = recuperacao.controleReuso;
    // A rewritten attempt keeps its own number while it is above the last one recorded (SEFAZ does not
    // know its key), so that no number is skipped. At or below it the number may be another note's at
    // SEFAZ (a duplicate refused): the forecast of step 1 stays.
    if (m_controleReuso >= 0) {
        const QSqlRecord &linha = recuperacao.linhaReuso;
        const int numero = CampoInteiro(linha.value(QStringLiteral("NumNota")));
        const bool ambiente = CampoInteiro(linha.value(QStringLiteral("NFE_AMBIENTE"))) ==
                              (Configuracoes.AmbienteEmissao == taProducao ? StatusNFe::AmbienteProducao
                                                                           : StatusNFe::AmbienteHomologacao);
        if (numero > TNFE::UltimoNumeroNota(Configuracoes.AmbienteEmissao, EmissaoAtual.DadosEtapa1.Contingencia) &&
            ambiente && numero != EmissaoAtual.IdentificacaoNFE.NumeroNF &&
            CampoTexto(linha.value(QStringLiteral("Serie"))).trimmed() ==
                QString::number(EmissaoAtual.IdentificacaoNFE.SerieNF)) {
            RegistraLog(QStringLiteral("A NF-e usará o número ") + QString::number(numero) +
                        QStringLiteral(" da tentativa anterior desta venda."));
            EmissaoAtual.IdentificacaoNFE.NumeroNF = numero;
        }
    }

    // 6. The engine and the note.
    if (m_controleReuso < 0)
        RegistraLog(QStringLiteral("Será criado um novo registro em TabNotaEM.db"));
    else
        RegistraLog(QStringLiteral("Não é necessário, será usado TabNotaEM.Controle=") +
                    QString::number(m_controleReuso));
    marca("montagem");
    RegistraLog(QStringLiteral("Criando objeto MotorNFeEmissao"));
    TRetornoEnvio envio;
    {
        TMotorNFe motor;
        if (!ConfiguraMotorNFe(motor, true))
            return m_r;
        NotaFiscal *nota = nullptr;
        QString xmlGerado;
        try {
            if (!PreencheProdutos(m_itens))
                return m_r;
        } catch (const Excecao &e) {
            RegistraLog(TextoErro(e, QStringLiteral("TfrmProdutosNota.btEmitirNFeClick")));
            ExibeMensagem(1, QString(), e.mensagem());
            return m_r;
        }
        // The number shown at step 1 is a forecast: when another workstation took it meanwhile, the
        // note is built again with the next free number (which, in a race, may go once more).
        for (int volta = 1;; ++volta) {
            if (!montaNota(motor, &nota, &xmlGerado))
                return m_r;

            // 9. The attempt is recorded before anything is sent, with its number reserved.
            marca("registro");
            int livre = 0;
            const TRegistro registro = registraTentativa(xmlGerado, &livre);
            if (registro == TRegistro::Gravado)
                break;
            if (registro == TRegistro::Falha) {
                m_r.fim = TResultadoEmissao::FechaEtapas;
                return m_r;
            }
            if (volta == kVoltasNumero) {
                const QString texto = QStringLiteral("Não foi possível reservar um número para esta NF-e: outras "
                                                     "estações de trabalho ocuparam os números seguintes. Tente "
                                                     "novamente.");
                RegistraLog(texto);
                ExibeMensagem(1, QString(), texto);
                return m_r;
            }
            const QString texto = QStringLiteral("O número ") +
                                  QString::number(EmissaoAtual.IdentificacaoNFE.NumeroNF) +
                                  QStringLiteral(" já foi usado em outra estação de trabalho. Esta NF-e será emitida "
                                                 "com o número ") +
                                  QString::number(livre) + QLatin1Char('.');
            RegistraLog(texto);
            ExibeMensagem(2, QString(), texto);
            EmissaoAtual.IdentificacaoNFE.NumeroNF = livre;
            motor.NotasFiscais.Clear();
        }

        // 10. and 11. Sending and its outcome.
        marca("envio");
        envio = envia(motor, *nota, m_controleEst3a, m_r.chave);
        RegistraLog(QStringLiteral("MotorNFeEmissao.Free"));
    }
    m_r.enviada = envio.enviado;
    m_r.status = envio.status;
    m_r.tempoEsgotado = envio.tempoEsgotado;

    m_r.fim = TResultadoEmissao::FechaEtapas;
    marca("gravacao");
    if (!envio.enviado || !StatusNFe::EhProcessada(envio.status))
        falhaEnvio(envio);
    else
        processada(envio);
    return m_r;
}

bool TEmissao::montaNota(TMotorNFe &motor, NotaFiscal **nota, QString *xmlGerado)
{
    try {
        *nota = ConstroiNFe(motor.NotasFiscais);
        motor.NotasFiscais.GerarNFe();
        *xmlGerado = (*nota)->XMLOriginal();
        m_r.chave = (*nota)->NumID();
        if (!(*nota)->Alertas.trimmed().isEmpty())
            RegistraLog(QStringLiteral("Alertas da geração do XML: ") + (*nota)->Alertas);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e, QStringLiteral("TfrmProdutosNota.btEmitirNFeClick")));
        ExibeMensagem(1, QString(), e.mensagem());
        return false;
    }

    // 7. Signing.
    marca("assinatura");
    RegistraLog(QStringLiteral("MotorNFeEmissao.NotasFiscais.Assinar"));
    try {
        motor.NotasFiscais.Assinar();
    } catch (const Excecao &e) {
        ExibeMensagem(1, QString(),
                      QStringLiteral("Ocorreu um erro no ato da assinatura digital dos dados da NF-e antes da "
                                     "emissão para o servidor do governo.\r\rMensagem de erro: ") +
                          e.mensagem() + QStringLiteral("\r\r") + kNaoTransmitida);
        RegistraLog(QStringLiteral("Erro ao assinar o XML da NFe, mensagem de erro: ") + e.mensagem());
        return false;
    }

    // 8. Schema validation.
    marca("validacao");
    RegistraLog(QStringLiteral("MotorNFeEmissao.NotasFiscais.Validar"));
    try {
        motor.NotasFiscais.Validar();
    } catch (const Excecao &e) {
        ExibeMensagem(1, QString(),
                      QStringLiteral("Ocorreu um erro na validação dos dados desta NF-e antes da emissão para o "
                                     "servidor do governo.\r\rMensagem de erro: ") +
                          e.mensagem() + QStringLiteral("\r\r") + kNaoTransmitida);
        RegistraLog(QStringLiteral("Erro ao Validar os dados da NF-e, mensagem de erro: ") + e.mensagem());
        EnviaRejeicao(107, aposPrimeiraLinhaVazia(e.mensagem()), QString(), false);
        return false;
    }
    return true;
}

// The number and the attempt row in one transaction: the number's key stays locked from the reading of
// the last number to the row that holds the new one, so that no other workstation gets it too.
TEmissao::TRegistro TEmissao::registraTentativa(const QString &xmlGerado, int *numeroLivre)
{
    const TIdentificacaoNFE &id = EmissaoAtual.IdentificacaoNFE;
    TentativaNFe t;
    t.lkEst3a = m_controleEst3a;
    t.numNota = id.NumeroNF;
    t.serie = QString::number(id.SerieNF);
    t.dataHoraEmissao = id.DataHoraEmissao;
    t.dataHoraSaida = id.DataHoraSaida;
    t.xml = xmlGerado;
    t.status = StatusNFe::Criada;
    t.chave = m_r.chave;
    t.ambiente =
        Configuracoes.AmbienteEmissao == taProducao ? StatusNFe::AmbienteProducao : StatusNFe::AmbienteHomologacao;
    const bool novo = m_controleReuso < 0;
    if (novo)
        RegistraLog(QStringLiteral("Criando um novo registro em TabNotaEM"));
    else
        RegistraLog(QStringLiteral("Atualizando o registro ") + QString::number(m_controleReuso) +
                    QStringLiteral(" de TabNotaEM.db com os dados da nota sendo emitida."));
    try {
        TransacaoBD transacao;
        const int numero = ReservaNumeroNota(
            TNFE::ChaveNumeroNota(Configuracoes.AmbienteEmissao, EmissaoAtual.DadosEtapa1.Contingencia), t.ambiente,
            t.serie, id.NumeroNF, m_controleReuso);
        if (numero != id.NumeroNF) {
            *numeroLivre = numero;
            return TRegistro::NumeroOcupado;
        }
        if (novo) {
            const QString recibo = NovoReciboProvisorio();
            t.recibo = recibo;
            const int controle = int(InsereTentativa(t));
            transacao.confirma();
            m_recibo = recibo;
            m_r.controleNotaEM = controle;
        } else {
            ReusaTentativa(m_controleReuso, t);
            transacao.confirma();
            m_r.controleNotaEM = m_controleReuso;
        }
    } catch (const Excecao &e) {
        const QString texto =
            (novo ? QStringLiteral("Ocorreu um erro ao tentar incluir um novo registro em TabNotaEM.db: ")
                  : QStringLiteral("Ocorreu um erro ao tentar atualizar o registro de TabNotaEM: ")) +
            e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, QString(), texto);
        return TRegistro::Falha;
    }
    Sessao.ControleNotaEM = m_r.controleNotaEM;
    return TRegistro::Gravado;
}

void TEmissao::falhaEnvio(const TRetornoEnvio &envio)
{
    const TIdentificacaoNFE &id = EmissaoAtual.IdentificacaoNFE;
    QString texto = QStringLiteral("Ocorreu um erro na emissão da NFe ") + QString::number(id.NumeroNF) +
                    QStringLiteral(" série ") + QString::number(id.SerieNF) + QStringLiteral("\r\r");
    if (!envio.textoErro.isEmpty())
        texto += QStringLiteral("Mensagem de erro: ") + envio.textoErro;
    else if (!envio.textoMotor.isEmpty())
        texto += QStringLiteral("Mensagem de erro: ") + envio.textoMotor;
    else
        texto += QStringLiteral("Status retornado: ") + QString::number(envio.status);
    RegistraLog(texto);

    const int s = envio.status;
    std::optional<int> pendente;
    if (StatusNFe::EhPendente(s) || s == StatusNFe::BloqueioUsoIndevido)
        pendente = s;
    else if (envio.tempoEsgotado)
        pendente = StatusNFe::LoteEmProcessamento;
    if (pendente) {
        try {
            AtualizaStatusPendente(*pendente, alvo());
        } catch (const Excecao &e) {
            RegistraLog(TextoErro(e));
        }
    }
    EnviaRejeicao(s, QString(), envio.textoErro);
    ExibeMensagem(1, QString(), texto);
}

// Steps 13.2 to 13.5 in one transaction: the note number, the attempt row, the sale and the user's
// corrections are written together or not at all. A sale that shows a note the records lack, or a
// number left unused for the next order (which SEFAZ would refuse as a duplicate), cannot come out of
// a failure halfway. On failure nothing stays written and the attempt row keeps its -1 and the key:
// the next attempt for the order consults the note and records it without sending it again.
bool TEmissao::gravaRegistros(const TRetornoEnvio &envio)
{
    const TIdentificacaoNFE &id = EmissaoAtual.IdentificacaoNFE;
    const int status = envio.status;
    const QString &chave = m_r.chave;
    QString texto;
    QString sql;
    try {
        TCursorTemporario espera(Qt::BusyCursor);
        TransacaoBD transacao;

        // 2. The note number.
        texto = QStringLiteral("Erro ao atualizar o número da NF-e em TabConfig2.db: ");
        if (!TNFE::AtualizaNumeroNota(id.NumeroNF, EmissaoAtual.DadosEtapa1.Contingencia))
            throw EDatabaseError(QStringLiteral("o número ") + QString::number(id.NumeroNF) +
                                 QStringLiteral(" não foi gravado."));

        // 3. The attempt row.
        texto = QStringLiteral("Erro ao atualizar os dados da nota emitida em TabNotaEM.db: ");
        const int linhas = AtualizaStatusFinal(envio.xml, StatusNFe::ParaTabela(status), AgoraDoEmitente(), chave,
                                               envio.recibo, alvo(), &sql);
        RegistraLog(QStringLiteral("Nº de registros alterados em qryTabNotaEM.ExecSQL: ") + QString::number(linhas));
        sql.clear();

        // 4. The sale.
        texto = QStringLiteral("Erro ao atualizar os dados da nota emitida em TabEst3a.db: ");
        AtualizaVendaEmitida(m_controleEst3a, Configuracoes.AmbienteEmissao == taProducao, chave,
                             AgoraDoEmitente().date(), id.NumeroNF, QString::number(id.SerieNF));

        // 5. The user's corrections.
        texto = QStringLiteral("Erro ao atualizar os dados digitados no banco de dados: ");
        gravaCorrecoes(m_itens);

        texto = QStringLiteral("Erro ao gravar os dados da nota emitida no banco de dados: ");
        transacao.confirma();
        return true;
    } catch (const Excecao &e) {
        texto += e.mensagem();
    }
    RegistraLog(texto + (sql.isEmpty() ? QString()
                                       : QStringLiteral("\r") + QStringLiteral("SQL: ") + QStringLiteral("\r") + sql));
    const QString situacao =
        StatusNFe::EhAutorizada(status)
            ? QStringLiteral(" foi AUTORIZADA pelo servidor do governo")
            : QStringLiteral(" foi transmitida para o servidor do governo e teve seu uso DENEGADO");
    const QString aviso =
        QStringLiteral("A NF-e número ") + QString::number(id.NumeroNF) + situacao +
        QStringLiteral(" (chave de acesso ") + chave +
        QStringLiteral("), porém não foi possível gravá-la no banco de dados e nenhum dos seus registros foi "
                       "alterado.\r\rMensagem de erro: ") +
        texto +
        QStringLiteral("\r\rNÃO EMITA OUTRA NF-e PARA ESTA VENDA. Na próxima vez que a emissão desta venda for "
                       "iniciada, esta NF-e será consultada no servidor do governo e registrada, sem ser transmitida "
                       "novamente.");
    RegistraLog(aviso);
    ExibeMensagem(1, QString(), aviso);
    m_r.registrosGravados = false;
    return false;
}

void TEmissao::processada(const TRetornoEnvio &envio)
{
    const TIdentificacaoNFE &id = EmissaoAtual.IdentificacaoNFE;
    const int status = envio.status;
    const QString &chave = m_r.chave;
    try {
        // 1. The month folder's copy.
        m_r.arquivoXMLMes = CopiaXMLParaPastaDoMes(chave);

        // 2. to 5.
        if (!gravaRegistros(envio))
            return;

        if (StatusNFe::EhAutorizada(status)) {
            // 6. Authorised.
            RegistraLog(QStringLiteral("NFe número ") + QString::number(id.NumeroNF) + QStringLiteral(" série ") +
                        QString::number(id.SerieNF) + QStringLiteral(" ref. ao pedido ") +
                        QString::number(m_controleEst3a) +
                        QStringLiteral(" foi EMITIDA COM SUCESSO, chave de acesso: ") + chave);
            ExibeMensagem(2, QStringLiteral("NFe emitida com sucesso"),
                          QStringLiteral("A NFe número ") + QString::number(id.NumeroNF) +
                              QStringLiteral(" foi transmitida com sucesso para o servidor do governo."));
            marca("danfe");
            m_r.arquivoPDF = GeraDANFePDFEmissao(envio.xml);
            marca("servicos");
            NotificaNFeEmitida();
        } else {
            // 7. Denied.
            QString texto = textoDenegada(status, id.NumeroNF);
            RegistraLog(texto + QStringLiteral(". Chave de acesso: ") + chave);
            if (status == StatusNFe::DenegadaEmitente)
                texto += QStringLiteral("\r\r") + QStringLiteral("NÃO TENTE EMITIR OUTRA NFe AGORA! Emitir somente "
                                                                 "após regularizar a situação da empresa");
            else if (status == StatusNFe::DenegadaDestinatario || status == StatusNFe::DenegadaDestNaoHabilitado)
                texto += QStringLiteral("\r\r") +
                         QStringLiteral("NÃO TENTE EMITIR OUTRA NFe PARA ESTE CLIENTE AGORA! Emitir somente após o "
                                        "cliente informar que não existe mais irregularidade fiscal");
            texto += QLatin1Char('.');
            ExibeMensagem(2, QStringLiteral("NF-e emitida"), texto);
        }

        // 8. The month folder must hold the note.
        if (!QFile::exists(Sessao.PastaNFe + chave + QStringLiteral(".xml")))
            CaixaMensagem(QStringLiteral("Ocorreu um erro ao gravar o arquivo XML da nota emitida. Desative o "
                                         "software anti-virus e tente novamente."),
                          QStringLiteral("ERRO"), MB_OK | MB_ICONERROR, true);

        // 9. The product list for the companion service.
        EnviaListaProdutos();
    } catch (const Excecao &e) {
        const QString texto =
            QStringLiteral(
                "Ocorreu um erro em um dos procedimentos necessários após o envio da NFe, mensagem de erro: ") +
            e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, QString(), texto);
    }
}

} // namespace

bool TResultadoEmissao::Processada() const
{
    return StatusNFe::EhProcessada(status);
}

bool EmitenteSimplesNacional()
{
    return DadosEmitente.CRT == crtSimplesNacional;
}

QString PaginaInformacoesNFe400()
{
    return ValorConfiguracao(QStringLiteral("Emissao"), QStringLiteral("PaginaNFe400"),
                             QStringLiteral("https://www.nfe.fazenda.gov.br/portal/principal.aspx"));
}

QString NovoReciboProvisorio()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper().left(15);
}

void DefineObservadorEmissao(ObservadorEmissao observador)
{
    g_observador = std::move(observador);
}

TResultadoEmissao EmiteNFe(TItensEtapa2 &itens)
{
    return TEmissao(itens).executa();
}
