/*
 * Runs card sales and capture-point installation through the payment library that is loaded at run
 * time. SyncMethodsPGWebDLL loads the file and binds the entry points into Funcoes, and it must
 * succeed before any other method: until then every pointer in m_f is null. venda starts a sale
 * and, when the library reports it, reinstalls the capture point or reruns Init. It then calls
 * PW_iExecTransac in a loop and answers each batch of data requests through iExecGetData, which
 * hands each request, by kind, to the menu, typed-value or pin-pad handlers. Results are read
 * through the shared buffer m_resultado, and pin-pad messages through m_display. The confirmation
 * fields in m_campos are passed later to PW_iConfirmation. An authorised sale is left unconfirmed
 * and noted in the acquirer file's TransacaoAberta section.
 */
#include "pos/tef/TPGTEF.h"

#include "platform/Cp1252.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/Sistema.h"
#include "platform/TIniFile.h"
#include "pos/tef/INotificaoIntf.h"
#include "pos/tef/LogTEF.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace std::chrono_literals;

// Holds one function pointer per library entry point, each null until vincula sets it.
struct TPGTEF::Funcoes {
    PW_iInit_t PW_iInit = nullptr;
    PW_iNewTransac_t PW_iNewTransac = nullptr;
    PW_iExecTransac_t PW_iExecTransac = nullptr;
    PW_iGetResult_t PW_iGetResult = nullptr;
    PW_iAddParam_t PW_iAddParam = nullptr;
    PW_iConfirmation_t PW_iConfirmation = nullptr;
    PW_iIdleProc_t PW_iIdleProc = nullptr;
    PW_iGetOperations_t PW_iGetOperations = nullptr;
    PW_iPPRemoveCard_t PW_iPPRemoveCard = nullptr;
    PW_iPPEventLoop_t PW_iPPEventLoop = nullptr;
    PW_iPPDisplay_t PW_iPPDisplay = nullptr;
    PW_iPPAbort_t PW_iPPAbort = nullptr;
    PW_iPPGetCard_t PW_iPPGetCard = nullptr;
    PW_iPPGoOnChip_t PW_iPPGoOnChip = nullptr;
    PW_iPPGetPIN_t PW_iPPGetPIN = nullptr;
    PW_iPPGetData_t PW_iPPGetData = nullptr;
    PW_iPPFinishChip_t PW_iPPFinishChip = nullptr;
    PW_iPPConfirmData_t PW_iPPConfirmData = nullptr;
    PW_iPPWaitEvent_t PW_iPPWaitEvent = nullptr;
    PW_iPPGenericCMD_t PW_iPPGenericCMD = nullptr;
    PW_iTransactionInquiry_t PW_iTransactionInquiry = nullptr;
    PW_iPPGetUserData_t PW_iPPGetUserData = nullptr;

    // Binds every entry point; false when one is missing.
    bool vincula(void *biblioteca)
    {
        // Every name is looked up even after one is missing, so each pointer ends up either bound
        // or null, and the result only reports whether all 22 were found.
        bool todas = true;
        const auto liga = [&](auto &funcao, const char *nome) {
            void *simbolo = ::dlsym(biblioteca, nome);
            // Casts the raw symbol to the member's own pointer type, taken through decltype, so
            // one lambda serves all 22 typedefs.
            funcao = reinterpret_cast<std::remove_reference_t<decltype(funcao)>>(simbolo);
            todas = todas && simbolo != nullptr;
        };
        liga(PW_iInit, "PW_iInit");
        liga(PW_iNewTransac, "PW_iNewTransac");
        liga(PW_iExecTransac, "PW_iExecTransac");
        liga(PW_iGetResult, "PW_iGetResult");
        liga(PW_iAddParam, "PW_iAddParam");
        liga(PW_iConfirmation, "PW_iConfirmation");
        liga(PW_iIdleProc, "PW_iIdleProc");
        liga(PW_iGetOperations, "PW_iGetOperations");
        liga(PW_iPPRemoveCard, "PW_iPPRemoveCard");
        liga(PW_iPPEventLoop, "PW_iPPEventLoop");
        liga(PW_iPPDisplay, "PW_iPPDisplay");
        liga(PW_iPPAbort, "PW_iPPAbort");
        liga(PW_iPPGetCard, "PW_iPPGetCard");
        liga(PW_iPPGoOnChip, "PW_iPPGoOnChip");
        liga(PW_iPPGetPIN, "PW_iPPGetPIN");
        liga(PW_iPPGetData, "PW_iPPGetData");
        liga(PW_iPPFinishChip, "PW_iPPFinishChip");
        liga(PW_iPPConfirmData, "PW_iPPConfirmData");
        liga(PW_iPPWaitEvent, "PW_iPPWaitEvent");
        liga(PW_iPPGenericCMD, "PW_iPPGenericCMD");
        liga(PW_iTransactionInquiry, "PW_iTransactionInquiry");
        liga(PW_iPPGetUserData, "PW_iPPGetUserData");
        return todas;
    }
};

namespace
{

// Reads at most maximo bytes and stops at the first NUL. A field that is not terminated therefore
// gives exactly maximo bytes, for example the 41 bytes of one vszTextoMenu entry.
QString texto(const char *bytes, size_t maximo)
{
    return DeCp1252(QByteArray(bytes, qsizetype(::strnlen(bytes, maximo))));
}

// Cuts after the conversion, so the limit counts bytes. With the NUL from constData the field fits
// a buffer of tamanho bytes, for example campo(x, 11) keeps at most 10 bytes.
QByteArray campo(const QString &valor, qsizetype tamanho)
{
    return ParaCp1252(valor).left(tamanho - 1);
}

} // namespace

// Both buffers are sized from the header constants and passed to the library with exactly those
// sizes.
TPGTEF::TPGTEF(QStringList *listaRetornos, const tef::ConfiguracaoTEF &configuracao, const tef::ParametrosVenda &venda,
               std::shared_ptr<TLogTEF> log)
    : FListaRetornos(listaRetornos), m_f(std::make_unique<Funcoes>()), m_config(configuracao), m_venda(venda),
      m_log(std::move(log)), m_adquirentes(std::make_unique<TIniFile>(configuracao.arquivoAdquirente())),
      m_resultado(PW_TAMANHO_RESULTADO), m_display(PW_TAMANHO_DISPLAY)
{
}

// The library stays loaded for the rest of the run: its handle is never closed.
TPGTEF::~TPGTEF() = default;

// Every line goes to the log. A line that must also be shown goes to the notification target, or
// to a modal message box when no target is set.
void TPGTEF::registra(const QString &linha, bool exibe)
{
    m_log->Registra(linha);
    if (!exibe)
        return;
    if (FNotificacaoObj)
        FNotificacaoObj->Exibe(linha);
    else
        CaixaMensagem(linha, QString(), MB_OK, false);
}

// Does nothing when no notification target is set, which is the case outside a venda call.
void TPGTEF::notifica(const QString &linha)
{
    if (FNotificacaoObj)
        FNotificacaoObj->Notifica(linha);
}

// Returns true only when the file exists, passes ArquivoConfiavel, opens, and binds every entry
// point. Only then is FPGWebLibHnd set.
bool TPGTEF::SyncMethodsPGWebDLL()
{
    const QString arquivo = m_config.biblioteca();
    struct stat st {
    };
    // lstat does not follow a symbolic link, so a link counts as present even when its target is
    // missing.
    if (::lstat(QFile::encodeName(arquivo).constData(), &st) != 0) {
        registra(QStringLiteral("O arquivo ") + arquivo +
                     QStringLiteral(" não foi encontrado. Para resolver este erro, instale novamente o software."),
                 true);
        return false;
    }
    registra(QStringLiteral("Inicializando carregamento de %1 ").arg(arquivo));
    QString motivo;
    // RTLD_NOW makes dlopen fail at once on unresolved symbols instead of failing at the first
    // call, and RTLD_LOCAL keeps the library's symbols out of later lookups.
    if (!ArquivoConfiavel(arquivo, &motivo)) {
        registra(QStringLiteral("Erro ao carregar %1 : %2").arg(arquivo, motivo));
    } else if (void *biblioteca = ::dlopen(QFile::encodeName(arquivo).constData(), RTLD_NOW | RTLD_LOCAL);
               !biblioteca) {
        registra(QStringLiteral("Erro ao carregar %1 (dlopen retornou %2).")
                     .arg(arquivo, QString::fromLocal8Bit(::dlerror())));
    } else if (!m_f->vincula(biblioteca)) {
        registra(QStringLiteral("Erro ao carregar uma ou mais funções da DLL."));
    } else {
        FPGWebLibHnd = biblioteca;
        registra(QStringLiteral("Carregamento de %1 realizado com sucesso").arg(arquivo));
        return true;
    }
    // Each failure after the existence check ends here. A missing file instead returns earlier,
    // with only its logged and shown message.
    ExibeMensagem(1, QStringLiteral("ERRO"), QStringLiteral("Erro ao carregar o arquivo ") + arquivo);
    return false;
}

// The return code of PW_iGetResult is ignored. Because the buffer is zeroed first, a call that
// writes nothing yields an empty string.
QString TPGTEF::leResultado(int identificador)
{
    std::fill(m_resultado.begin(), m_resultado.end(), '\0');
    m_f->PW_iGetResult(int16_t(identificador), m_resultado.data(), uint32_t(m_resultado.size()));
    // Forces termination even when the library fills the whole buffer, so texto never reads past
    // it.
    m_resultado.back() = '\0';
    return texto(m_resultado.data(), m_resultado.size());
}

// An empty value is passed as an empty C string, not as null.
int16_t TPGTEF::addParam(int identificador, const QString &valor)
{
    return m_f->PW_iAddParam(PW_WORD(identificador), ParaCp1252(valor).constData());
}

// Only the first 128 characters of the pin-pad message are kept for logs and notifications.
QString TPGTEF::display()
{
    m_display.back() = '\0';
    return texto(m_display.data(), m_display.size()).left(128);
}

// "02" for a debit sale and "01" otherwise. The value is sent both for a card-type menu and before
// reading the card.
QString TPGTEF::cartaoTipo() const
{
    return m_venda.debito ? QStringLiteral("02") : QStringLiteral("01");
}

// Any value of parcelas up to 1, including 0, gives "01". Two or more installments give "04".
QString TPGTEF::financiamentoTipo() const
{
    return m_venda.parcelas > 1 ? QStringLiteral("04") : QStringLiteral("01");
}

// Returns an empty string when the key is absent. A non-empty value is resent as PWINFO_VIRTMERCH
// after each PW_iExecTransac in venda.
QString TPGTEF::leituraArquivoAdquirente() const
{
    return m_adquirentes->ReadString(QStringLiteral("GERAL"), QStringLiteral("Adquirente"), QString()).trimmed();
}

// Reverse lookup in the Adquirentes section, which respondeMenu fills with name=code pairs.
// Returns the first name whose trimmed code matches, or an empty string.
QString TPGTEF::nomeAdquirente(const QString &codigo) const
{
    const QString secao = QStringLiteral("Adquirentes");
    for (const QString &nome : m_adquirentes->ReadSection(secao))
        if (m_adquirentes->ReadString(secao, nome, QString()).trimmed() == codigo)
            return nome;
    return QString();
}

namespace
{
// Holds the three keys that identify the one authorised sale still waiting to be recorded. A new
// sale overwrites them.
const QString kSecaoAberta = QStringLiteral("TransacaoAberta");
} // namespace

// Writes from m_campos, so GetParamConfirma must have run for the current transaction first.
void TPGTEF::GuardaTransacaoAberta()
{
    m_adquirentes->WriteString(kSecaoAberta, QStringLiteral("Requisicao"), DeCp1252(m_campos.numeroRequisicao));
    m_adquirentes->WriteString(kSecaoAberta, QStringLiteral("Referencia"), DeCp1252(m_campos.referenciaExterna));
    m_adquirentes->WriteString(kSecaoAberta, QStringLiteral("Autorizador"), DeCp1252(m_campos.autorizador));
}

void TPGTEF::EsqueceTransacaoAberta()
{
    m_adquirentes->EraseSection(kSecaoAberta);
}

// At its call site m_campos holds the values of the pending transaction. The match needs all three
// keys to be equal, and a missing section means no match.
bool TPGTEF::EhTransacaoAberta() const
{
    if (!m_adquirentes->SectionExists(kSecaoAberta))
        return false;
    const auto le = [&](const char *chave) {
        return m_adquirentes->ReadString(kSecaoAberta, QLatin1String(chave), QString());
    };
    return le("Requisicao") == DeCp1252(m_campos.numeroRequisicao) &&
           le("Referencia") == DeCp1252(m_campos.referenciaExterna) &&
           le("Autorizador") == DeCp1252(m_campos.autorizador);
}

// A result of PWRET_WRITERR also triggers a read of the result message. Any other result is only
// logged and returned.
int16_t TPGTEF::Init()
{
    registra(QStringLiteral(">> TPGTEF.Init"));
    QString pasta = m_config.pasta;
    // Strips a single trailing slash, but keeps the root. For example, "/opt/pg/" becomes
    // "/opt/pg", while "/" stays "/".
    if (pasta.size() > 1 && pasta.endsWith(QLatin1Char('/')))
        pasta.chop(1);
    registra(QStringLiteral("Invocando método \"Init( '%1' )\"").arg(pasta));
    const int16_t r = m_f->PW_iInit(QFile::encodeName(pasta).constData());
    registra(QStringLiteral("Resultado: %1").arg(r));
    if (r == PWRET_WRITERR)
        leResultado(PWINFO_RESULTMSG);
    return r;
}

// Sent after each PW_iNewTransac and before the first PW_iExecTransac, with empty name and version
// and the developer field in upper case.
void TPGTEF::AddParamsObrigatorios()
{
    addParam(PWINFO_AUTDEV, m_config.desenvolvedor.toUpper());
    addParam(PWINFO_AUTVER, QString());
    addParam(PWINFO_AUTNAME, QString());
    addParam(PWINFO_AUTCAP, QStringLiteral("15"));
}

// The sizes 11, 51, 51, 19 and 21 keep at most 10, 50, 50, 18 and 20 bytes, so each field leaves
// room for its NUL.
void TPGTEF::GetParamConfirma()
{
    m_campos.numeroRequisicao = campo(leResultado(PWINFO_REQNUM), 11);
    m_campos.referenciaExterna = campo(leResultado(PWINFO_AUTEXTREF), 51);
    m_campos.referenciaLocal = campo(leResultado(PWINFO_AUTLOCREF), 51);
    m_campos.lojaVirtual = campo(leResultado(PWINFO_VIRTMERCH), 19);
    m_campos.autorizador = campo(leResultado(PWINFO_AUTHSYST), 21);
}

// Same fields and limits as GetParamConfirma, read from the PND identifiers that describe the
// transaction the host still holds.
void TPGTEF::GetParamPendenteConfirma()
{
    m_campos.numeroRequisicao = campo(leResultado(PWINFO_PNDREQNUM), 11);
    m_campos.referenciaExterna = campo(leResultado(PWINFO_PNDAUTEXTREF), 51);
    m_campos.referenciaLocal = campo(leResultado(PWINFO_PNDAUTLOCREF), 51);
    m_campos.lojaVirtual = campo(leResultado(PWINFO_PNDVIRTMERCH), 19);
    m_campos.autorizador = campo(leResultado(PWINFO_PNDAUTHSYST), 21);
}

// Returns true only on PWRET_OK, but clears m_confirmacaoPendente whatever the result, so a failed
// confirmation is not retried from this flag.
bool TPGTEF::ConfirmaTrasacao(uint32_t status)
{
    registra(QStringLiteral("Invocando método \"Confirmation( %1 )\" da requisição %2, referência %3")
                 .arg(status)
                 .arg(DeCp1252(m_campos.numeroRequisicao), DeCp1252(m_campos.referenciaExterna)));
    // The argument order (request, local reference, external reference, virtual merchant,
    // authoriser) must match the PW_iConfirmation typedef. The stored fields are passed as
    // separate arguments in that order.
    const int16_t r = m_f->PW_iConfirmation(
        status, m_campos.numeroRequisicao.constData(), m_campos.referenciaLocal.constData(),
        m_campos.referenciaExterna.constData(), m_campos.lojaVirtual.constData(), m_campos.autorizador.constData());
    registra(QStringLiteral("Resultado: %1").arg(r));
    leResultado(PWINFO_RESULTMSG);
    m_confirmacaoPendente = false;
    return r == PWRET_OK;
}

// The result of PW_iNewTransac is only logged. The parameters and the ExecTransac loop run even
// when it fails.
int16_t TPGTEF::Instalacao()
{
    registra(QStringLiteral(">> TPGTEF.Instalacao"));
    registra(QStringLiteral("Invocando método \"NewTransac(PWOPER_INSTALL)\""));
    int16_t r = m_f->PW_iNewTransac(PWOPER_INSTALL);
    registra(QStringLiteral("Resultado: %1").arg(r));
    AddParamsObrigatorios();
    // Holds one record more than the count offered to the library. Every record is zeroed before
    // each call, so no data from an earlier batch is left in them.
    std::vector<PW_GetData> pedidos(PW_MAX_PEDIDOS + 1);
    // Stops after 100 rounds. It then returns the last result, which can only be PWRET_MOREDATA or
    // PWRET_NOTHING.
    for (int passo = 0; passo < 100; ++passo) {
        registra(QStringLiteral("Invocando método \"ExecTransac\""));
        int16_t quantidade = PW_MAX_PEDIDOS;
        std::memset(static_cast<void *>(pedidos.data()), 0, pedidos.size() * sizeof(PW_GetData));
        r = m_f->PW_iExecTransac(pedidos.data(), &quantidade);
        registra(QStringLiteral("Resultado: %1").arg(r));
        if (r == PWRET_MOREDATA) {
            // The count the library returns is clamped to 0..PW_MAX_PEDIDOS, so a bad value never
            // indexes past the records filled.
            const int16_t dados = iExecGetData(pedidos.data(), std::clamp<int>(quantidade, 0, PW_MAX_PEDIDOS));
            if (dados != PWRET_OK)
                return dados;
            continue;
        }
        if (r == PWRET_NOTHING)
            continue;
        // Any final result, success or error, reads the confirmation fields from the pending set
        // or the current set.
        if (r == PWRET_FROMHOSTPENDTRN)
            GetParamPendenteConfirma();
        else
            GetParamConfirma();
        leResultado(PWINFO_CNFREQ);
        return r;
    }
    return r;
}

// Returns the trimmed external reference of an authorised sale, and an empty string in every other
// case. The result list must have at least six entries, because entries 1 to 5 may be written.
QString TPGTEF::venda(INotificaoIntf *ACtrl)
{
    // The notification target and the result list live only as long as this call: the object may be
    // kept afterwards for the confirmation.
    struct Alvo {
        INotificaoIntf *&alvo;
        QStringList *&lista;
        ~Alvo()
        {
            alvo = nullptr;
            lista = nullptr;
        }
    } alvo{FNotificacaoObj, FListaRetornos};
    // Alvo is built before this check, so even this early return clears both pointers.
    if (!FListaRetornos || FListaRetornos->size() < 6)
        return QString();
    const QString nomeBiblioteca = QLatin1String(tef::kBiblioteca);
    registra(QStringLiteral(">> TPGTEF.Venda"));
    FNotificacaoObj = ACtrl;
    const QString novaTransacao = QStringLiteral("Invocando método \"NewTransac( PWOPER_SALE )\"");
    registra(novaTransacao);
    int16_t r = m_f->PW_iNewTransac(PWOPER_SALE);
    registra(QStringLiteral("Resultado: %1").arg(r));
    // Allows three recovery rounds. Each round handles PWRET_NOTINST and then PWRET_DLLNOTINIT.
    // For example, NOTINST leads to installation, the new call gives DLLNOTINIT, Init runs, and
    // the next call gives OK, all in one round. Any other error passes a round without a new call.
    for (int passo = 0; r != PWRET_OK; ++passo) {
        if (passo == 3) {
            registra(
                QStringLiteral("O número máximo de tentativas de inicialização foi alcançado, operação encerrada."),
                true);
            return QString();
        }
        if (r == PWRET_NOTINST) {
            registra(QStringLiteral(">> Ponto de captura não instalado"));
            leResultado(PWINFO_RESULTMSG);
            registra(QStringLiteral("Inicializando processo de instalação do ponto de captura"));
            Instalacao();
            registra(novaTransacao);
            r = m_f->PW_iNewTransac(PWOPER_SALE);
            registra(QStringLiteral("Resultado: %1").arg(r));
        }
        if (r == PWRET_DLLNOTINIT) {
            registra(QStringLiteral(">> DLL %1 não inicializada").arg(nomeBiblioteca));
            leResultado(PWINFO_RESULTMSG);
            registra(QStringLiteral("Inicializando DLL %1").arg(nomeBiblioteca));
            Init();
            registra(novaTransacao);
            r = m_f->PW_iNewTransac(PWOPER_SALE);
            registra(QStringLiteral("Resultado: %1").arg(r));
        }
    }
    FDLLInicializada = true;
    registra(QStringLiteral("%1 foi incializada com sucesso").arg(nomeBiblioteca));
    AddParamsObrigatorios();

    std::vector<PW_GetData> pedidos(PW_MAX_PEDIDOS + 1);
    bool terminou = false;
    // PWRET_MOREDATA and PWRET_NOTHING keep the loop going. Any other result ends it and sets
    // terminou.
    for (int passo = 0; passo < 100 && !terminou; ++passo) {
        registra(QStringLiteral("Invocando método \"ExecTransac\""));
        int16_t quantidade = PW_MAX_PEDIDOS;
        std::memset(static_cast<void *>(pedidos.data()), 0, pedidos.size() * sizeof(PW_GetData));
        r = m_f->PW_iExecTransac(pedidos.data(), &quantidade);
        // The acquirer code is reread from the file after every call, which overwrites any value
        // that respondeMenu left in FCodAdquirente.
        FCodAdquirente = leituraArquivoAdquirente();
        if (!FCodAdquirente.isEmpty())
            addParam(PWINFO_VIRTMERCH, FCodAdquirente);
        if (r == PWRET_MOREDATA) {
            // A stored code of "-1" ends the sale with entry 5 set to "1", with no confirmation
            // and no returned reference.
            if (FCodAdquirente == QStringLiteral("-1")) {
                registra(QStringLiteral("Adquirente %1 não suportado pelo ponto de captura. Operação não executada.")
                             .arg(nomeAdquirente(FCodAdquirente)),
                         true);
                (*FListaRetornos)[5] = QStringLiteral("1");
                return QString();
            }
            registra(QStringLiteral("Invocando método \"iExecGetData\""));
            const int16_t dados = iExecGetData(pedidos.data(), std::clamp<int>(quantidade, 0, PW_MAX_PEDIDOS));
            registra(QStringLiteral("Resultado: %1").arg(dados));
            if (dados != PWRET_OK)
                return QString();
            continue;
        }
        if (r == PWRET_NOTHING)
            continue;
        terminou = true;
    }
    // After 100 rounds with no final result, the sale ends with no confirmation.
    if (!terminou)
        return QString();

    // Stays -1 for a pending transaction and for a response code that is missing or not a number.
    // For example, "00" parses to 0, which counts as authorised.
    int codigo = -1;
    if (r == PWRET_FROMHOSTPENDTRN) {
        // The host holds an earlier transaction that was never confirmed. It is confirmed now, unless it
        // is the one this terminal authorised for a sale that never said it was recorded: that one is
        // undone. This sale was not made (what the library reports next belongs to the earlier one).
        GetParamPendenteConfirma();
        const QString pendente =
            QStringLiteral("Transação pendente encontrada no servidor: requisição %1, referência %2")
                .arg(DeCp1252(m_campos.numeroRequisicao), DeCp1252(m_campos.referenciaExterna));
        registra(pendente);
        RegistraLog(pendente);
        if (EhTransacaoAberta()) {
            const QString texto =
                QStringLiteral("A transação pendente é de uma venda que não foi registrada: desfazendo.");
            registra(texto);
            RegistraLog(texto);
            ConfirmaTrasacao(PWCNF_REV_FISC_AUT);
            EsqueceTransacaoAberta();
        } else {
            ConfirmaTrasacao(PWCNF_CNF_AUTO);
        }
    } else {
        GetParamConfirma();
        bool ok = false;
        codigo = leResultado(PWINFO_AUTRESPCODE).trimmed().toInt(&ok);
        if (!ok)
            codigo = -1;
    }

    QString referencia;
    if (codigo == 0) {
        notifica(QStringLiteral("Transação autorizada"));
        const QString bandeira = leResultado(PWINFO_CARDNAMESTD);
        // The brand is the text before "CREDITO", untrimmed: for example, "VISA CREDITO" gives
        // "VISA ". When the word is absent the brand is empty.
        const qsizetype credito = bandeira.indexOf(QStringLiteral("CREDITO"));
        (*FListaRetornos)[2] = credito < 0 ? QString() : bandeira.left(credito);
        registra(QStringLiteral("Bandeira utilizada na transação: %1").arg((*FListaRetornos)[2]));
        (*FListaRetornos)[3] = leResultado(PWINFO_CARDPARCPAN);
        registra(QStringLiteral("Nº do cartão utilizado na transação: %1").arg((*FListaRetornos)[3]));
        (*FListaRetornos)[4] = leResultado(PWINFO_CARDEXPDATE);
        registra(QStringLiteral("Data de validade do cartão: %1").arg((*FListaRetornos)[4]));
        referencia = leResultado(PWINFO_AUTEXTREF).trimmed();
        registra(QStringLiteral("Nº da requisição: %1").arg(referencia));
        // Confirmed only once the sale is recorded (ConfirmaTrasacao from the sale), or undone.
        m_confirmacaoPendente = true;
        // Records the sale as open, so that a later PWRET_FROMHOSTPENDTRN for the same request can
        // be undone with PWCNF_REV_FISC_AUT.
        GuardaTransacaoAberta();
        registra(QStringLiteral("Transação autorizada aguardando o registro da venda para ser confirmada"));
    } else {
        // A declined or unreadable response is confirmed right away. The pending path has already
        // confirmed or undone its own transaction above.
        if (r != PWRET_FROMHOSTPENDTRN)
            ConfirmaTrasacao(PWCNF_CNF_AUTO);
        notifica(QStringLiteral("Pagamento não autorizado"));
    }
    // The 3.5 s wait happens on both the authorised and the declined paths, before returning.
    tef::Espera(3500ms);
    return referencia;
}

// Polls PW_iPPEventLoop up to maximo times, waiting intervalo between polls. It returns true with
// codigo set on success or on an accepted timeout. It returns false when the polls run out, and
// then codigo is left as it was. For example, 10000 polls of 500 ms allow up to about 5000 s.
bool TPGTEF::aguardaPinPad(int tipo, int maximo, std::chrono::milliseconds intervalo, int16_t &codigo)
{
    const QString nomeBiblioteca = QLatin1String(tef::kBiblioteca);
    for (int vez = 0; vez < maximo; ++vez) {
        std::fill(m_display.begin(), m_display.end(), '\0');
        const int16_t r = m_f->PW_iPPEventLoop(m_display.data(), uint32_t(m_display.size()));
        if (r == PWRET_OK) {
            if (tipo == PWDAT_CARDOFF || tipo == PWDAT_PPREMCRD)
                notifica(QStringLiteral("Processando..."));
            codigo = PWRET_OK;
            return true;
        }
        // For card reading and card removal a timeout does not end the wait, and polling goes on.
        if (r == PWRET_TIMEOUT && tipo != PWDAT_CARDINF && tipo != PWDAT_PPREMCRD) {
            codigo = r;
            return true;
        }
        // While reading a card, PWRET_NOTHING is also treated as a message. The text is acted on
        // only for card reading, offline card and card removal.
        const bool mensagem = r == PWRET_DISPLAY || (tipo == PWDAT_CARDINF && r == PWRET_NOTHING);
        if (mensagem && (tipo == PWDAT_CARDINF || tipo == PWDAT_CARDOFF || tipo == PWDAT_PPREMCRD)) {
            const QString texto = display();
            const QString maiusculo = texto.toUpper();
            registra(QStringLiteral("Mensagem retornada por %1: %2").arg(nomeBiblioteca, texto));
            if (tipo == PWDAT_CARDINF) {
                const bool insira = maiusculo.contains(QStringLiteral("AGUARDE OU DIGITE")) ||
                                    maiusculo.contains(QStringLiteral("INSIRA OU PASSE"));
                notifica(insira ? QStringLiteral("Solicite que o cliente insira o cartão")
                                : QStringLiteral("Processando..."));
            } else if (tipo == PWDAT_CARDOFF) {
                notifica(maiusculo.contains(QStringLiteral("SOLICITE A SENHA"))
                             ? QStringLiteral("Solicite que o cliente digite a senha do cartão")
                             : QStringLiteral("Processando..."));
            } else if (maiusculo.contains(QStringLiteral("RETIRE O CARTAO"))) {
                notifica(QStringLiteral("Solicite que o cliente retire o cartão"));
            } else if (FDLLInicializada && (maiusculo.contains(QStringLiteral("TRANSACAO AUTORIZADA")) ||
                                            maiusculo.contains(QStringLiteral("APROVADA")))) {
                (*FListaRetornos)[1] = leResultado(PWINFO_RCPTCHOLDER);
                // This branch runs only for card removal, after the library has been initialised
                // in venda. The cardholder receipt is stored in entry 1 of the result list before
                // the approval is shown.
                notifica(QStringLiteral("Transação autorizada"));
                tef::Espera(500ms);
            }
        }
        tef::Espera(intervalo);
    }
    return false;
}

// Always returns PWRET_OK, whatever choice is made or sent.
int16_t TPGTEF::respondeMenu(const PW_GetData &pedido)
{
    // Capped at 40, the size of the menu arrays, so a larger count from the library cannot index
    // past them.
    const int opcoes = std::min<int>(pedido.bNumOpcoesMenu, 40);
    QStringList textos, valores;
    for (int i = 0; i < opcoes; ++i) {
        textos << texto(pedido.vszTextoMenu[i], sizeof pedido.vszTextoMenu[i]);
        valores << texto(pedido.vszValorMenu[i], sizeof pedido.vszValorMenu[i]);
    }
    registra(QStringLiteral("Opções disponíveis:"));
    for (int i = 0; i < opcoes; ++i)
        registra(QStringLiteral("> %1 | %2").arg(textos.at(i), valores.at(i)));
    switch (pedido.wIdentificador) {
    case PWINFO_VIRTMERCH:
        // With no stored acquirer, every option is saved as name=code, and the choice is written
        // to GERAL. No value is sent to the library here.
        if (FCodAdquirente.isEmpty()) {
            FOpcoes = textos;
            for (int i = 0; i < opcoes; ++i)
                m_adquirentes->WriteString(QStringLiteral("Adquirentes"), textos.at(i), valores.at(i));
            QString escolhido;
            // A single option is taken without asking. With several options the notification
            // target picks by text. No target or no matching text leaves the choice empty.
            if (opcoes == 1) {
                escolhido = valores.first();
            } else if (opcoes > 1 && FNotificacaoObj) {
                const qsizetype i = textos.indexOf(FNotificacaoObj->SelecionaAdquirente(FOpcoes).trimmed());
                if (i >= 0)
                    escolhido = valores.at(i);
            }
            m_adquirentes->WriteString(QStringLiteral("GERAL"), QStringLiteral("Adquirente"), escolhido);
            // The member becomes "-1", but venda rereads it from the file after the next
            // PW_iExecTransac.
            FCodAdquirente = QStringLiteral("-1");
        } else if (FCodAdquirente != QStringLiteral("-1")) {
            addParam(PWINFO_VIRTMERCH, FCodAdquirente);
        }
        break;
    case PWINFO_CARDTYPE:
        addParam(PWINFO_CARDTYPE, cartaoTipo());
        break;
    case PWINFO_FINTYPE:
        addParam(PWINFO_FINTYPE, financiamentoTipo());
        break;
    // Identifier 45 is handled like PWINFO_PRODUCTID: the first option's value is always sent, or
    // an empty value when there are no options.
    case PWINFO_PRODUCTID:
    case 45:
        registra(QStringLiteral("Número de opções: %1").arg(opcoes));
        for (int i = 0; i < opcoes; ++i)
            registra(QStringLiteral("> %1 - %2").arg(textos.at(i), valores.at(i)));
        addParam(pedido.wIdentificador, valores.isEmpty() ? QString() : valores.first());
        break;
    // Any other menu is answered with an empty value, followed by a 1 s wait.
    default:
        addParam(pedido.wIdentificador, QString());
        tef::Espera(1000ms);
        break;
    }
    return PWRET_OK;
}

// Every typed request is answered, unknown identifiers with an empty value. encerra tells
// iExecGetData to stop the batch and return the result.
int16_t TPGTEF::respondeDigitado(const PW_GetData &pedido, bool &encerra)
{
    const int id = pedido.wIdentificador;
    const QString centavos = QString::number(m_venda.valorCentavos);
    QString valor;
    bool conhecido = true;
    switch (id) {
    case PWINFO_TRNORIGDATE:
    case PWINFO_TRNORIGLOCREF:
        break; // values of a transaction being voided: none in a sale
    case PWINFO_TRNORIGAMNT:
    case PWINFO_TOTAMNT:
        valor = centavos;
        break;
    case PWINFO_INSTALLMENTS:
        valor = QString::number(m_venda.parcelas);
        break;
    case PWINFO_AUTHTECHUSER:
        valor = m_config.senhaTecnica;
        break;
    case PWINFO_POSID:
        valor = m_venda.pontoCaptura;
        break;
    case PWINFO_MERCHCNPJCPF:
        valor = m_venda.cnpjLojista;
        break;
    case PWINFO_DESTTCPIP:
        valor = m_config.servidor;
        break;
    case PWINFO_USINGPINPAD:
        valor = QStringLiteral("1");
        break;
    case PWINFO_PPCOMMPORT:
    case PWINFO_BOARDINGTAX:
    case PWINFO_TIPAMOUNT:
        valor = QStringLiteral("0");
        break;
    default:
        conhecido = false;
        break;
    }
    // The library's result is checked only for unknown identifiers. For known ones it is ignored.
    const int16_t r = addParam(id, valor);
    // Original-transaction fields end the batch with PWRET_OK even after sending a value.
    if (id == PWINFO_TRNORIGDATE || id == PWINFO_TRNORIGLOCREF || id == PWINFO_TRNORIGAMNT) {
        encerra = true;
        return PWRET_OK;
    }
    // An unknown identifier ends the batch only when the library rejects the empty value.
    // Otherwise the next request is handled after a 500 ms wait.
    if (!conhecido && r != PWRET_OK) {
        encerra = true;
        return r;
    }
    tef::Espera(500ms);
    return PWRET_OK;
}

// Answers requests in order and passes each record's position i to the pin-pad calls. Any non-OK
// pin-pad start, or a finished wait, returns at once. A wait that runs out of polls moves on to
// the next request.
int16_t TPGTEF::iExecGetData(PW_GetData *pedidos, int quantidade)
{
    registra(QStringLiteral(">> TPGTEF.iExecGetData"));
    for (int i = 0; i < quantidade; ++i) {
        const PW_GetData &pedido = pedidos[i];
        const int tipo = pedido.bTipoDeDado;
        registra(QStringLiteral("Informação solicitada: ") + pszGetInfoDescription(pedido.wIdentificador));
        notifica(QStringLiteral("Processando..."));
        registra(QStringLiteral("Tipo de dado solicitado: %1").arg(tipo));
        int16_t r = PWRET_OK;
        switch (tipo) {
        // A menu returns right after being answered, so any requests after it in the same batch
        // get no answer.
        case PWDAT_MENU:
            return respondeMenu(pedido);
        case PWDAT_TYPED: {
            bool encerra = false;
            r = respondeDigitado(pedido, encerra);
            if (encerra)
                return r;
            break;
        }
        // The card type, financing type and amount are sent before the card is read.
        case PWDAT_CARDINF:
            addParam(PWINFO_CARDTYPE, cartaoTipo());
            addParam(PWINFO_FINTYPE, financiamentoTipo());
            addParam(PWINFO_TOTAMNT, QString::number(m_venda.valorCentavos));
            r = m_f->PW_iPPGetCard(uint16_t(i));
            if (r != PWRET_OK)
                return r;
            if (aguardaPinPad(tipo, 10000, 500ms, r))
                return r;
            break;
        case PWDAT_PPENTRY:
        case PWDAT_CARDONL:
        case PWDAT_PPCONF:
        case PWDAT_PPENCPIN:
        case PWDAT_CARDOFF: {
            if (tipo == PWDAT_PPENTRY)
                r = m_f->PW_iPPGetData(uint16_t(i));
            else if (tipo == PWDAT_CARDONL)
                r = m_f->PW_iPPFinishChip(uint16_t(i));
            else if (tipo == PWDAT_PPCONF)
                r = m_f->PW_iPPConfirmData(uint16_t(i));
            else if (tipo == PWDAT_PPENCPIN)
                r = m_f->PW_iPPGetPIN(uint16_t(i));
            else
                r = m_f->PW_iPPGoOnChip(uint16_t(i));
            if (r != PWRET_OK)
                return r;
            // The encrypted PIN is polled at most 1000 times instead of 10000. Pin-pad
            // confirmation is polled every 1 s instead of every 500 ms.
            const int maximo = tipo == PWDAT_PPENCPIN ? 1000 : 10000;
            if (aguardaPinPad(tipo, maximo, tipo == PWDAT_PPCONF ? 1000ms : 500ms, r))
                return r;
            break;
        }
        case PWDAT_PPREMCRD:
            registra(QStringLiteral("(PWEnums.PWDAT_PPREMCRD) - Mensagem retornada pela DLL: %1.").arg(display()));
            r = m_f->PW_iPPRemoveCard();
            if (r != PWRET_OK)
                return r;
            if (aguardaPinPad(tipo, 10000, 500ms, r))
                return r;
            break;
        // The technical password answers the user-authorisation request, followed by a 1 s wait.
        case PWDAT_USERAUTH:
            addParam(pedido.wIdentificador, m_config.senhaTecnica);
            tef::Espera(1000ms);
            break;
        // An unknown kind is shown to the operator, and the batch goes on with the next request.
        default:
            registra(QStringLiteral("TIPO DE DADOS DESCONHECIDO : %1").arg(tipo), true);
            break;
        }
    }
    notifica(QStringLiteral("Processando..."));
    return PWRET_OK;
}

// Gives the identifier's name for the log only. Identifiers not listed, such as 45, are logged as
// "PWINFO_XXX".
QString TPGTEF::pszGetInfoDescription(int identificador)
{
    switch (identificador) {
    case 2:
        return QStringLiteral("PWINFO_OPERATION");
    case 17:
        return QStringLiteral("PWINFO_POSID");
    case 21:
        return QStringLiteral("PWINFO_AUTNAME");
    case 22:
        return QStringLiteral("PWINFO_AUTVER");
    case 23:
        return QStringLiteral("PWINFO_AUTDEV");
    case 27:
        return QStringLiteral("PWINFO_DESTTCPIP");
    case 28:
        return QStringLiteral("PWINFO_MERCHCNPJCPF");
    case 36:
        return QStringLiteral("PWINFO_AUTCAP");
    case 37:
        return QStringLiteral("PWINFO_TOTAMNT");
    case 38:
        return QStringLiteral("PWINFO_CURRENCY");
    case 39:
        return QStringLiteral("PWINFO_CURREXP");
    case 40:
        return QStringLiteral("PWINFO_FISCALREF");
    case 41:
        return QStringLiteral("PWINFO_CARDTYPE");
    case 42:
        return QStringLiteral("PWINFO_PRODUCTNAME");
    case 49:
        return QStringLiteral("PWINFO_DATETIME");
    case 50:
        return QStringLiteral("PWINFO_REQNUM");
    case 53:
        return QStringLiteral("PWINFO_AUTHSYST");
    case 54:
        return QStringLiteral("PWINFO_VIRTMERCH");
    case 56:
        return QStringLiteral("PWINFO_AUTMERCHID");
    case 58:
        return QStringLiteral("PWINFO_PHONEFULLNO");
    case 59:
        return QStringLiteral("PWINFO_FINTYPE");
    case 60:
        return QStringLiteral("PWINFO_INSTALLMENTS");
    case 61:
        return QStringLiteral("PWINFO_INSTALLMDATE");
    case 62:
        return QStringLiteral("PWINFO_PRODUCTID");
    case 66:
        return QStringLiteral("PWINFO_RESULTMSG");
    case 67:
        return QStringLiteral("PWINFO_CNFREQ");
    case 68:
        return QStringLiteral("PWINFO_AUTLOCREF");
    case 69:
        return QStringLiteral("PWINFO_AUTEXTREF");
    case 70:
        return QStringLiteral("PWINFO_AUTHCODE");
    case 71:
        return QStringLiteral("PWINFO_AUTRESPCODE");
    case 73:
        return QStringLiteral("PWINFO_DISCOUNTAMT");
    case 74:
        return QStringLiteral("PWINFO_CASHBACKAMT");
    case 75:
        return QStringLiteral("PWINFO_CARDNAME");
    case 76:
        return QStringLiteral("PWINFO_ONOFF");
    case 77:
        return QStringLiteral("PWINFO_BOARDINGTAX");
    case 78:
        return QStringLiteral("PWINFO_TIPAMOUNT");
    case 79:
        return QStringLiteral("PWINFO_INSTALLM1AMT");
    case 80:
        return QStringLiteral("PWINFO_INSTALLMAMNT");
    case 82:
        return QStringLiteral("PWINFO_RCPTFULL");
    case 83:
        return QStringLiteral("PWINFO_RCPTMERCH");
    case 84:
        return QStringLiteral("PWINFO_RCPTCHOLDER");
    case 85:
        return QStringLiteral("PWINFO_RCPTCHSHORT");
    case 87:
        return QStringLiteral("PWINFO_TRNORIGDATE");
    case 88:
        return QStringLiteral("PWINFO_TRNORIGNSU");
    case 96:
        return QStringLiteral("PWINFO_TRNORIGAMNT");
    case 98:
        return QStringLiteral("PWINFO_TRNORIGAUTH");
    case 114:
        return QStringLiteral("PWINFO_TRNORIGREQNUM");
    case 115:
        return QStringLiteral("PWINFO_TRNORIGTIME");
    case 193:
        return QStringLiteral("PWINFO_CARDFULLPAN");
    case 194:
        return QStringLiteral("PWINFO_CARDEXPDATE");
    case 196:
        return QStringLiteral("PWINFO_CARDNAMESTD");
    case 200:
        return QStringLiteral("PWINFO_CARDPARCPAN");
    case 233:
        return QStringLiteral("PWINFO_BARCODENTMODE");
    case 234:
        return QStringLiteral("PWINFO_BARCODE");
    case 240:
    case 241:
    case 242:
    case 243:
        // The suffix is derived from the value: for example, 241 - 239 = 2 gives
        // "PWINFO_MERCHADDDATA2".
        return QStringLiteral("PWINFO_MERCHADDDATA%1").arg(identificador - 239);
    case 7969:
        return QStringLiteral("PWINFO_PAYMNTTYPE");
    case 32513:
        return QStringLiteral("PWINFO_USINGPINPAD");
    case 32514:
        return QStringLiteral("PWINFO_PPCOMMPORT");
    case 32516:
        return QStringLiteral("PWINFO_IDLEPROCTIME");
    case 32517:
        return QStringLiteral("PWINFO_PNDAUTHSYST");
    case 32518:
        return QStringLiteral("PWINFO_PNDVIRTMERCH");
    case 32519:
        return QStringLiteral("PWINFO_PNDREQNUM");
    case 32520:
        return QStringLiteral("PWINFO_PNDAUTLOCREF");
    case 32521:
        return QStringLiteral("PWINFO_PNDAUTEXTREF");
    default:
        return QStringLiteral("PWINFO_XXX");
    }
}
