#pragma once
// Status values the program keeps in the host's NF-e tables.

namespace StatusNFe
{

// TabNotaEM.NFeStatus: the row of an issue attempt.
inline constexpr int Criada = -1;               // row created, not yet sent (or the send failed before any answer)
inline constexpr int Autorizada = 0;            // authorised (SEFAZ 100 is stored as 0)
inline constexpr int LoteRecebido = 103;        // batch received
inline constexpr int LoteProcessado = 104;      // batch processed
inline constexpr int LoteEmProcessamento = 105; // in processing; also stored after a send time-out
inline constexpr int ServicoParalisadoMomentaneamente = 108;
inline constexpr int ServicoParalisadoSemPrevisao = 109;
inline constexpr int BloqueioUsoIndevido = 656;
inline constexpr int Denegada = 110;
inline constexpr int DenegadaEmitente = 301;          // irregular emitter
inline constexpr int DenegadaDestinatario = 302;      // irregular recipient
inline constexpr int DenegadaDestNaoHabilitado = 303; // recipient not enabled in the UF

// SEFAZ codes of an authorised note: in time, and out of time (the note is as valid as a 100).
inline constexpr int SefazAutorizada = 100;
inline constexpr int SefazAutorizadaForaDePrazo = 150;
constexpr bool EhAutorizada(int cStat)
{
    return cStat == SefazAutorizada || cStat == SefazAutorizadaForaDePrazo;
}

// SEFAZ answer of a consultation: the note is not in its database. The only answer that tells that
// an attempt never reached SEFAZ.
inline constexpr int SefazNaoConsta = 217;

// SEFAZ codes of a cancelled note (cancellation homologated or registered, in time or not).
constexpr bool EhCanceladaSefaz(int cStat)
{
    return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155;
}

// The status kept for a SEFAZ answer: an authorised note (100 or 150) becomes 0, the rest is kept.
constexpr int ParaTabela(int cStat)
{
    return EhAutorizada(cStat) ? Autorizada : cStat;
}

// A note of use denied (stored as returned).
constexpr bool EhDenegada(int status)
{
    return status == Denegada || status == DenegadaEmitente || status == DenegadaDestinatario ||
           status == DenegadaDestNaoHabilitado;
}
// SEFAZ decided the note: authorised or denied, so it holds a protocol.
constexpr bool EhProcessada(int cStat)
{
    return EhAutorizada(cStat) || EhDenegada(cStat);
}
// A row still waiting for SEFAZ: batch received or in processing, or service stopped.
constexpr bool EhPendente(int status)
{
    return (status >= LoteRecebido && status <= LoteEmProcessamento) || status == ServicoParalisadoMomentaneamente ||
           status == ServicoParalisadoSemPrevisao;
}

// TabNotaCan.NFeStatus: values that mean the note is cancelled.
inline constexpr int CanceladaHomologado = 101;
inline constexpr int CanceladaEvento = 135;
constexpr bool EhCancelamentoValido(int status)
{
    return status == CanceladaHomologado || status == CanceladaEvento;
}

// TabNotaCCe.NfeStatus of an accepted correction letter.
inline constexpr int CCeRegistrada = 135;

// TabNotaEM.NFE_AMBIENTE (not the environment code used elsewhere, where production is 0).
inline constexpr int AmbienteProducao = 1;
inline constexpr int AmbienteHomologacao = 0;

} // namespace StatusNFe
