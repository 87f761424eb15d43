#pragma once
// The payment library's dialogue for one card sale: loading and binding PGWebLib.so, opening the sale,
// answering the library's data requests, confirming and reading the result. Runs on the card-sale
// worker (venda) and on the interface thread (loading, ConfirmaTrasacao after the sale was recorded).

#include "pos/tef/ConfiguracaoTEF.h"
#include "pos/tef/PGWebLib.h"

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class INotificaoIntf;
class TIniFile;
class TLogTEF;

namespace tef
{

// The sale's values, set before the worker starts.
struct ParametrosVenda {
    qint64 valorCentavos = 0;
    int parcelas = 1;
    bool debito = false;
    QString cnpjLojista;  // digits
    QString pontoCaptura; // digits
};

// The five fields of a confirmation, as the library gave them.
struct CamposConfirmacao {
    QByteArray numeroRequisicao;  // 11
    QByteArray referenciaExterna; // 51
    QByteArray referenciaLocal;   // 51
    QByteArray lojaVirtual;       // 19
    QByteArray autorizador;       // 21
};

} // namespace tef

class TPGTEF
{
public:
    TPGTEF(QStringList *listaRetornos, const tef::ConfiguracaoTEF &configuracao, const tef::ParametrosVenda &venda,
           std::shared_ptr<TLogTEF> log);
    ~TPGTEF();
    TPGTEF(const TPGTEF &) = delete;
    TPGTEF &operator=(const TPGTEF &) = delete;

    // Loads the library (refused unless it is a regular file only root or this user can change) and
    // binds its 22 functions. False, after logging and showing why, when it cannot be used.
    bool SyncMethodsPGWebDLL();

    int16_t Init();
    int16_t Instalacao();
    void AddParamsObrigatorios();
    // The sale transaction; the authorisation reference, empty unless authorised. An authorised
    // transaction is left unconfirmed (ConfirmacaoPendente()); a denied one and a pending one the host
    // reports are confirmed here.
    QString venda(INotificaoIntf *ACtrl);
    int16_t iExecGetData(PW_GetData *pedidos, int quantidade);
    void GetParamConfirma();
    void GetParamPendenteConfirma();
    // Sends the status with the fields read last, then reads the result message. True when the
    // library accepted it.
    bool ConfirmaTrasacao(uint32_t status = PWCNF_CNF_AUTO);

    static QString pszGetInfoDescription(int identificador);

    // The authorised transaction waiting for its sale is also kept in the acquirer file (section
    // "TransacaoAberta") until it is confirmed or undone, so that a run that ended in between is
    // recognised when the host reports the transaction as pending: it is then undone, not confirmed.
    void GuardaTransacaoAberta();
    void EsqueceTransacaoAberta();
    bool EhTransacaoAberta() const;

    const QString &CodAdquirente() const { return FCodAdquirente; }
    bool ConfirmacaoPendente() const { return m_confirmacaoPendente; }
    const tef::CamposConfirmacao &Campos() const { return m_campos; }

private:
    struct Funcoes;

    void registra(const QString &texto, bool exibe = false);
    void notifica(const QString &texto);
    QString leResultado(int identificador);
    int16_t addParam(int identificador, const QString &valor);
    QString leituraArquivoAdquirente() const;
    QString nomeAdquirente(const QString &codigo) const;
    int16_t respondeMenu(const PW_GetData &pedido);
    int16_t respondeDigitado(const PW_GetData &pedido, bool &encerra);
    // Polls the PIN pad after a step was started: true with the code that ends the routine, false when
    // the polls ran out (the next request is then handled).
    bool aguardaPinPad(int tipo, int maximo, std::chrono::milliseconds intervalo, int16_t &codigo);
    QString display();
    QString cartaoTipo() const;
    QString financiamentoTipo() const;

    INotificaoIntf *FNotificacaoObj = nullptr;
    bool FDLLInicializada = false;
    QStringList *FListaRetornos;
    QStringList FOpcoes;
    QString FCodAdquirente;
    void *FPGWebLibHnd = nullptr;
    std::unique_ptr<Funcoes> m_f;

    tef::ConfiguracaoTEF m_config;
    tef::ParametrosVenda m_venda;
    std::shared_ptr<TLogTEF> m_log;
    std::unique_ptr<TIniFile> m_adquirentes;
    tef::CamposConfirmacao m_campos;
    bool m_confirmacaoPendente = false;
    std::vector<char> m_resultado;
    std::vector<char> m_display;
};
