// motornfe cancelar CHAVE --protocolo N --justificativa T: the cancellation event (110111) of an
// authorised note; success is 135 (registered) or 155 (registered out of time).
#include "Comandos.h"
#include "ServicoSefaz.h"

#include "engine/sefaz/TInfEvento.h"

namespace
{

// This follows the same order as cce: arguments, key, service options, and then a single event
// through ExecutarEvento.
int Cancelar(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(
        args, OpcoesComValorServico() << QStringLiteral("--protocolo") << QStringLiteral("--justificativa"), &erro);
    if (!a)
        return Falha(erro);
    // Protocol and justification are trimmed first, so values made only of whitespace are refused
    // as missing; the 15 to 255 character length is not checked here.
    const QString protocolo = a->Opcao(QStringLiteral("--protocolo")).trimmed();
    const QString justificativa = a->Opcao(QStringLiteral("--justificativa")).trimmed();
    if (a->Posicionais().size() != 1 || protocolo.isEmpty() || justificativa.isEmpty())
        return Falha(QStringLiteral("Uso: motornfe cancelar CHAVE --protocolo N --justificativa TEXTO") +
                     UsoOpcoesServico());
    const auto chave = LerChave(a->Posicionais().first(), &erro);
    if (!chave)
        return Falha(erro);
    const auto opcoes = LerOpcoesServico(*a, &erro);
    if (!opcoes)
        return Falha(erro);

    ServicoSefaz servico(*opcoes);
    return ExecutarEvento(servico, *chave,
                          [&](TInfEvento &e) {
                              e.tpEvento = teCancelamento;
                              // Cancellation always sends sequence 1, while cce takes its sequence
                              // from the user.
                              e.nSeqEvento = 1;
                              e.detEvento.nProt = protocolo;
                              e.detEvento.xJust = justificativa;
                          },
                          {135, 155});
}

const RegistroComando registro{
    "cancelar", "cancelar CHAVE --protocolo N --justificativa TEXTO --uf UF --certificado SERIE [opções do serviço]",
    "Cancela uma NF-e autorizada (evento 110111; justificativa de 15 a 255 caracteres; sucesso: 135 ou 155).",
    Cancelar};

} // namespace
