/*
 * Runs steps 1 and 2 of an issue with no windows shown, taking the header and the items as read
 * from the order. confirmaEtapa1 fills the step-1 values with ExibeEtapa1, cuts and checks them as
 * the screen does, asks the homologation notice, copies them with PreencheNfe and checks the exit
 * date-time. ConfirmaEtapasDesassistido then reads and checks the items. EmiteNFeDesassistido
 * hands the checked items to the installed emitter and ends with FinalizaEtapa2.
 */
#include "issuing/uEtapasDesassistidas.h"

#include "issuing/uEspelhoNotaDados.h"
#include "issuing/uEtapasEmissao.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"

namespace
{

bool confirmaEtapa1(int controleEst3a)
{
    TCamposEspelhoNota campos;
    // Seeded from the step records because ExibeEtapa1 keeps the contingency choice while it
    // clears the other values.
    campos.Contingencia = EmissaoAtual.DadosEtapa1.Contingencia;
    if (!ExibeEtapa1(controleEst3a, campos))
        return false;
    // Values read from the order are cut to their box lengths before the checks, since no edit box
    // limits them here.
    NormalizaCamposEtapa1(campos);
    if (!VerificaCamposEtapa1(campos))
        return false;
    if (!ConfirmaAmbienteHomologacao())
        return false;
    try {
        PreencheNfe(campos);
    } catch (const Excecao &e) {
        ExibeMensagem(1, QString(), e.mensagem());
        return false;
    }
    return VerificaDataHoraSaida();
}

} // namespace

bool ConfirmaEtapasDesassistido(int controleEst3a, TItensEtapa2 &itens)
{
    RegistraLog(QStringLiteral("Confirmação das etapas 1 e 2 sem janelas - LkEst3a: ") +
                QString::number(controleEst3a));
    itens.clear();
    bool ok = confirmaEtapa1(controleEst3a);
    if (ok) {
        TAberturaEtapa2 abertura = AbreItensEtapa2(controleEst3a, itens);
        // The fuel-code column was just added to the host table: the user goes back and continues again.
        if (abertura == TAberturaEtapa2::Voltar)
            abertura = AbreItensEtapa2(controleEst3a, itens);
        if (abertura == TAberturaEtapa2::EncerraPrograma)
            EncerraPrograma();
        ok = abertura == TAberturaEtapa2::Aberta && VerificaItensEtapa2(itens, EtapaSimplesNacional());
    }
    // Clearing here means a false result leaves no step-2 data, so the caller calls FinalizaEtapa2
    // only after a true one.
    if (!ok) {
        itens.clear();
        FinalizaEtapa2();
    }
    return ok;
}

bool EmiteNFeDesassistido(int controleEst3a)
{
    TItensEtapa2 itens;
    if (!ConfirmaEtapasDesassistido(controleEst3a, itens))
        return false;
    ExecutaEmissorNFe(itens);
    FinalizaEtapa2();
    return true;
}
