// A simulated PayGo Web library: the 22 entry points of PGWebLib.so, answering from a scenario file
// ($PGWEB_SIM_CENARIO) and writing every call it receives, with its arguments, to a record file
// ($PGWEB_SIM_REGISTRO), one line per call, fields separated by tabs. See README.md for the format.
// Plain C++ on purpose: it is loaded into the program as the vendor's library would be.

#include "pos/tef/PGWebLib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// Gives each entry point an unmangled C name with default visibility, so it can be found by name
// when the library is loaded dynamically.
#define PGWEB_EXPORTA extern "C" __attribute__((visibility("default")))

namespace
{

// One data request handed back in a PW_GetData slot when a step answers MOREDATA, together with
// its menu as (text, value) pairs.
struct Pedido {
    int tipo = 0;
    int identificador = 0;
    std::vector<std::pair<std::string, std::string>> menu;
};

// One scripted result of PW_iExecTransac, plus the requests it fills in when its code is
// PWRET_MOREDATA.
struct Passo {
    int16_t codigo = PWRET_OK;
    std::vector<Pedido> pedidos;
};

// The single simulation state. Every exported function locks mutex before calling registra or
// touching any other field.
struct Estado {
    std::mutex mutex;
    // Set on the first call, so the scenario is read once even when its file is missing.
    bool carregado = false;
    std::string registro;
    std::string novaTransacao = "OK"; // OK, NOTINST, DLLNOTINIT or a code
    // Queues of steps consumed from the front by PW_iExecTransac; atual points to one of them.
    std::deque<Passo> venda;
    std::deque<Passo> instalacao;
    // PW_iPPEventLoop results, each a return code and an optional display text.
    std::deque<std::pair<int16_t, std::string>> pinpad;
    std::map<int, std::string> resultados;
    // The return code for PW_iAddParam, keyed by parameter id; ids not listed return OK.
    std::map<int, int16_t> addParam;
    std::map<std::string, int> aborta; // function -> call number that aborts
    // The number of calls per function so far, starting at 1, compared against aborta.
    std::map<std::string, int> chamadas;
    bool iniciada = false;
    // Set when the installation queue is drained or yields an OK step. It only matters for the
    // NOTINST scenario.
    bool instalada = false;
    bool emInstalacao = false;
    // Null until the first PW_iNewTransac, so PW_iExecTransac before that call returns
    // PWRET_TRNNOTINIT.
    std::deque<Passo> *atual = nullptr;
};

// A function-local static, built on first use, so no state is constructed while the library is
// being loaded.
Estado &estado()
{
    static Estado e;
    return e;
}

// Maps symbolic names to PWRET values and passes anything else to atoi. "MOREDATA" gives
// PWRET_MOREDATA, "-5" gives -5, and an unknown word gives 0.
int16_t codigo(const std::string &nome)
{
    static const std::map<std::string, int16_t> nomes = {{"OK", PWRET_OK},
                                                         {"MOREDATA", PWRET_MOREDATA},
                                                         {"NOTHING", PWRET_NOTHING},
                                                         {"DISPLAY", PWRET_DISPLAY},
                                                         {"TIMEOUT", PWRET_TIMEOUT},
                                                         {"NOTINST", PWRET_NOTINST},
                                                         {"DLLNOTINIT", PWRET_DLLNOTINIT},
                                                         {"FROMHOSTPENDTRN", PWRET_FROMHOSTPENDTRN},
                                                         {"CANCEL", PWRET_CANCEL},
                                                         {"WRITERR", PWRET_WRITERR},
                                                         {"INTERNALERR", PWRET_INTERNALERR}};
    const auto i = nomes.find(nome);
    return i != nomes.end() ? i->second : static_cast<int16_t>(std::atoi(nome.c_str()));
}

// Returns the rest of the line with leading spaces and tabs removed, keeping any inner spaces: "
// INSIRA O CARTAO" gives "INSIRA O CARTAO".
std::string resto(std::istringstream &linha)
{
    std::string texto;
    std::getline(linha, texto);
    const auto inicio = texto.find_first_not_of(" \t");
    return inicio == std::string::npos ? std::string() : texto.substr(inicio);
}

// Lines whose first word starts with '#', blank lines and unknown commands are ignored. With no
// scenario variable, every queue and map stays empty.
void carrega(Estado &e)
{
    if (e.carregado)
        return;
    e.carregado = true;
    if (const char *registro = std::getenv("PGWEB_SIM_REGISTRO"))
        e.registro = registro;
    const char *cenario = std::getenv("PGWEB_SIM_CENARIO");
    if (!cenario)
        return;
    std::ifstream arquivo(cenario);
    std::string texto;
    // The queue named by the latest exec or instalacao line; pedido lines attach to its last step,
    // and a pedido before any such line is dropped.
    std::deque<Passo> *ultimaFila = nullptr;
    while (std::getline(arquivo, texto)) {
        // Drops a CR at the end of the line, so scenario files with CR LF line endings read the
        // same.
        if (!texto.empty() && texto.back() == '\r')
            texto.pop_back();
        std::istringstream linha(texto);
        std::string comando;
        if (!(linha >> comando) || comando[0] == '#')
            continue;
        if (comando == "novatransacao") {
            // The raw word is kept, and PW_iNewTransac decides on each call how to treat it.
            linha >> e.novaTransacao;
        } else if (comando == "exec" || comando == "instalacao") {
            std::string nome;
            linha >> nome;
            ultimaFila = comando == "exec" ? &e.venda : &e.instalacao;
            ultimaFila->push_back({codigo(nome), {}});
        } else if (comando == "pedido" && ultimaFila && !ultimaFila->empty()) {
            Pedido p;
            // Format "pedido TIPO ID text=value|text=value". rfind splits at the last '=', so
            // "A=B=1" gives text "A=B" and value "1". Options without '=' are dropped.
            linha >> p.tipo >> p.identificador;
            std::istringstream opcoes(resto(linha));
            std::string opcao;
            while (std::getline(opcoes, opcao, '|')) {
                const auto igual = opcao.rfind('=');
                if (igual != std::string::npos)
                    p.menu.emplace_back(opcao.substr(0, igual), opcao.substr(igual + 1));
            }
            ultimaFila->back().pedidos.push_back(p);
        } else if (comando == "pinpad") {
            std::string nome;
            linha >> nome;
            e.pinpad.emplace_back(codigo(nome), resto(linha));
        } else if (comando == "resultado") {
            int id = 0;
            linha >> id;
            // A later resultado line for the same id replaces the earlier one.
            e.resultados[id] = resto(linha);
        } else if (comando == "addparam") {
            int id = 0;
            std::string nome;
            linha >> id >> nome;
            e.addParam[id] = codigo(nome);
        } else if (comando == "aborta") {
            std::string funcao;
            // vez stays 1 when the line names no number, so "aborta PW_iPPAbort" aborts on the
            // first call.
            int vez = 1;
            linha >> funcao >> vez;
            e.aborta[funcao] = vez;
        }
    }
}

// Records the call and aborts when the scenario says this call crashes the library.
void registra(Estado &e, const std::string &funcao, const std::vector<std::string> &argumentos = {})
{
    // Every exported function comes through here first, which is what loads the scenario on the
    // first call.
    carrega(e);
    if (!e.registro.empty()) {
        // The record file is opened in append mode and closed on every call, so each line is
        // already written if the process aborts just after.
        if (FILE *f = std::fopen(e.registro.c_str(), "a")) {
            std::string linha = funcao;
            for (const std::string &a : argumentos)
                linha += '\t' + a;
            linha += '\n';
            std::fputs(linha.c_str(), f);
            std::fclose(f);
        }
    }
    // The count rises before the comparison and after the line is written. "aborta PW_iExecTransac
    // 2" therefore aborts on the second call, and that call still appears in the record.
    const int vez = ++e.chamadas[funcao];
    const auto aborta = e.aborta.find(funcao);
    if (aborta != e.aborta.end() && aborta->second == vez)
        std::abort();
}

std::string texto(const char *s)
{
    // Null pointers are recorded as "(null)" rather than dereferenced.
    return s ? std::string(s) : std::string("(null)");
}

// Copies at most tamanho-1 bytes and always terminates the string. With tamanho 4, "ABCDEF"
// becomes "ABC"; a null destination or zero size writes nothing.
void copia(char *destino, size_t tamanho, const std::string &origem)
{
    if (!destino || tamanho == 0)
        return;
    const size_t n = std::min(tamanho - 1, origem.size());
    std::memcpy(destino, origem.data(), n);
    destino[n] = '\0';
}

void preenche(PW_GetData &d, const Pedido &p)
{
    // Zeroes every field first, so the fields a request does not set read as 0 or as empty
    // strings.
    std::memset(&d, 0, sizeof d);
    d.wIdentificador = static_cast<PW_WORD>(p.identificador);
    d.bTipoDeDado = static_cast<PW_BYTE>(p.tipo);
    // At most 40 menu options are copied; any beyond that are dropped.
    const size_t opcoes = std::min<size_t>(p.menu.size(), 40);
    d.bNumOpcoesMenu = static_cast<PW_BYTE>(opcoes);
    for (size_t i = 0; i < opcoes; ++i) {
        copia(d.vszTextoMenu[i], sizeof d.vszTextoMenu[i], p.menu[i].first);
        copia(d.vszValorMenu[i], sizeof d.vszValorMenu[i], p.menu[i].second);
    }
}

// Shared by the pinpad calls that only start an operation: it records the index and always returns
// OK. Their outcome comes later from PW_iPPEventLoop.
int16_t inicioPinPad(const char *funcao, uint16_t indice)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, funcao, {std::to_string(indice)});
    return PWRET_OK;
}

} // namespace

PGWEB_EXPORTA int16_t PW_iInit(const char *pszWorkingDir)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iInit", {texto(pszWorkingDir)});
    // Only the DLLNOTINIT scenario looks at this flag.
    e.iniciada = true;
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iNewTransac(PW_BYTE bOper)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iNewTransac", {std::to_string(bOper)});
    // An installation switches to the installation queue and skips the novatransacao checks
    // entirely.
    if (bOper == PWOPER_INSTALL) {
        e.emInstalacao = true;
        e.atual = &e.instalacao;
        return PWRET_OK;
    }
    e.emInstalacao = false;
    e.atual = &e.venda;
    // NOTINST is answered until an installation finishes, and DLLNOTINIT until PW_iInit is called.
    // Any other word is answered on every call, and "OK" simply gives PWRET_OK.
    if (e.novaTransacao == "NOTINST" && !e.instalada)
        return PWRET_NOTINST;
    if (e.novaTransacao == "DLLNOTINIT" && !e.iniciada)
        return PWRET_DLLNOTINIT;
    if (e.novaTransacao != "NOTINST" && e.novaTransacao != "DLLNOTINIT")
        return codigo(e.novaTransacao);
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iAddParam(PW_WORD wParam, const char *pszValue)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iAddParam", {std::to_string(wParam), texto(pszValue)});
    const auto i = e.addParam.find(wParam);
    return i != e.addParam.end() ? i->second : static_cast<int16_t>(PWRET_OK);
}

PGWEB_EXPORTA int16_t PW_iExecTransac(PW_GetData vstParam[], int16_t *piNumParam)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    // Records -1 when the count pointer is null.
    registra(e, "PW_iExecTransac", {std::to_string(piNumParam ? *piNumParam : -1)});
    if (!e.atual)
        return PWRET_TRNNOTINIT;
    // An empty queue answers OK. During an installation it also marks the library installed, so a
    // scenario with no instalacao lines installs on the first call.
    if (e.atual->empty()) {
        if (e.emInstalacao)
            e.instalada = true;
        return PWRET_OK;
    }
    // The step is copied before pop_front removes it from the queue.
    const Passo passo = e.atual->front();
    e.atual->pop_front();
    if (passo.codigo == PWRET_MOREDATA && vstParam && piNumParam) {
        // Fills the smaller of the step's request count and the caller's capacity, treating a
        // negative capacity as 0. With 3 requests and capacity 2, two slots are filled and
        // *piNumParam becomes 2.
        const size_t n = std::min<size_t>(passo.pedidos.size(), static_cast<size_t>(std::max<int16_t>(*piNumParam, 0)));
        for (size_t i = 0; i < n; ++i)
            preenche(vstParam[i], passo.pedidos[i]);
        *piNumParam = static_cast<int16_t>(n);
    }
    if (e.emInstalacao && passo.codigo == PWRET_OK)
        e.instalada = true;
    return passo.codigo;
}

PGWEB_EXPORTA int16_t PW_iGetResult(int16_t iInfo, char *pszData, uint32_t ulDataSize)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iGetResult", {std::to_string(iInfo), std::to_string(ulDataSize)});
    // An unknown iInfo copies an empty string into the buffer and returns PWRET_NODATA.
    const auto i = e.resultados.find(iInfo);
    copia(pszData, ulDataSize, i != e.resultados.end() ? i->second : std::string());
    return static_cast<int16_t>(i != e.resultados.end() ? PWRET_OK : PWRET_NODATA);
}

PGWEB_EXPORTA int16_t PW_iConfirmation(uint32_t ulResult, const char *pszReqNum, const char *pszLocRef,
                                       const char *pszExtRef, const char *pszVirtMerch, const char *pszAuthSyst)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iConfirmation",
             {std::to_string(ulResult), texto(pszReqNum), texto(pszLocRef), texto(pszExtRef), texto(pszVirtMerch),
              texto(pszAuthSyst)});
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iIdleProc(void)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iIdleProc");
    return PWRET_OK;
}

// Always reports zero operations and never writes the array.
PGWEB_EXPORTA int16_t PW_iGetOperations(PW_BYTE bOperType, PW_Operations vstOperations[], int16_t *piNumOperations)
{
    (void)vstOperations;
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iGetOperations", {std::to_string(bOperType)});
    if (piNumOperations)
        *piNumOperations = 0;
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iPPEventLoop(char *pszDisplay, uint32_t ulDisplaySize)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iPPEventLoop", {std::to_string(ulDisplaySize)});
    // With no scripted event left, returns OK and leaves the display buffer untouched.
    if (e.pinpad.empty())
        return PWRET_OK;
    const auto evento = e.pinpad.front();
    e.pinpad.pop_front();
    // An event without text leaves the caller's display buffer as it was.
    if (!evento.second.empty())
        copia(pszDisplay, ulDisplaySize, evento.second);
    return evento.first;
}

PGWEB_EXPORTA int16_t PW_iPPRemoveCard(void)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iPPRemoveCard");
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iPPDisplay(const char *pszMsg)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iPPDisplay", {texto(pszMsg)});
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iPPAbort(void)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iPPAbort");
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iPPGetCard(uint16_t uiIndex)
{
    return inicioPinPad("PW_iPPGetCard", uiIndex);
}

PGWEB_EXPORTA int16_t PW_iPPGoOnChip(uint16_t uiIndex)
{
    return inicioPinPad("PW_iPPGoOnChip", uiIndex);
}

PGWEB_EXPORTA int16_t PW_iPPGetPIN(uint16_t uiIndex)
{
    return inicioPinPad("PW_iPPGetPIN", uiIndex);
}

PGWEB_EXPORTA int16_t PW_iPPGetData(uint16_t uiIndex)
{
    return inicioPinPad("PW_iPPGetData", uiIndex);
}

PGWEB_EXPORTA int16_t PW_iPPFinishChip(uint16_t uiIndex)
{
    return inicioPinPad("PW_iPPFinishChip", uiIndex);
}

PGWEB_EXPORTA int16_t PW_iPPConfirmData(uint16_t uiIndex)
{
    return inicioPinPad("PW_iPPConfirmData", uiIndex);
}

PGWEB_EXPORTA int16_t PW_iPPWaitEvent(uint32_t *pulEvent)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iPPWaitEvent");
    // Always reports event 0.
    if (pulEvent)
        *pulEvent = 0;
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iPPGenericCMD(uint16_t uiIndex)
{
    return inicioPinPad("PW_iPPGenericCMD", uiIndex);
}

PGWEB_EXPORTA int16_t PW_iTransactionInquiry(const char *pszXmlRequest, char *pszXmlResponse,
                                             uint32_t ulXmlResponseSize)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iTransactionInquiry", {texto(pszXmlRequest)});
    // Always answers with an empty response string.
    copia(pszXmlResponse, ulXmlResponseSize, std::string());
    return PWRET_OK;
}

PGWEB_EXPORTA int16_t PW_iPPGetUserData(uint16_t uiMessageId, PW_BYTE bMinLen, PW_BYTE bMaxLen, int16_t iToutSec,
                                        char *pszData)
{
    Estado &e = estado();
    std::lock_guard<std::mutex> trava(e.mutex);
    registra(e, "PW_iPPGetUserData",
             {std::to_string(uiMessageId), std::to_string(bMinLen), std::to_string(bMaxLen), std::to_string(iToutSec)});
    // Always returns empty user data.
    if (pszData)
        pszData[0] = '\0';
    return PWRET_OK;
}
