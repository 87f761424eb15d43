// motornfe cce CHAVE --sequencia N --correcao T: a correction letter (event 110110) with its sequence
// number (1 to 20, increasing per note); success is 135.
#include "Comandos.h"
#include "ServicoSefaz.h"

#include "engine/sefaz/TInfEvento.h"

namespace
{

// All input is checked before ServicoSefaz is built: the options, the sequence range, the access
// key and the service options. The exit code is ExecutarEvento's, and 135 is the only status it
// accepts as success.
int CCe(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(
        args, OpcoesComValorServico() << QStringLiteral("--sequencia") << QStringLiteral("--correcao"), &erro);
    if (!a)
        return Falha(erro);
    // The text is trimmed before the emptiness check, so a correction made only of spaces counts
    // as missing; its 15 to 1000 character length is not checked here.
    const QString correcao = a->Opcao(QStringLiteral("--correcao")).trimmed();
    if (a->Posicionais().size() != 1 || !a->Tem(QStringLiteral("--sequencia")) || correcao.isEmpty())
        return Falha(QStringLiteral("Uso: motornfe cce CHAVE --sequencia N --correcao TEXTO") + UsoOpcoesServico());
    bool ok = false;
    // A non-numeric or empty value leaves ok false; "0" and "21" fail the range check, while "1"
    // and "20" pass.
    const int sequencia = a->Opcao(QStringLiteral("--sequencia")).toInt(&ok);
    if (!ok || sequencia < 1 || sequencia > 20)
        return Falha(QStringLiteral("Sequência inválida: %1 (de 1 a 20)").arg(a->Opcao(QStringLiteral("--sequencia"))));
    const auto chave = LerChave(a->Posicionais().first(), &erro);
    if (!chave)
        return Falha(erro);
    const auto opcoes = LerOpcoesServico(*a, &erro);
    if (!opcoes)
        return Falha(erro);

    ServicoSefaz servico(*opcoes);
    // The callback fills only the event type, its sequence and the correction text in the event
    // ExecutarEvento sends for this key.
    return ExecutarEvento(servico, *chave,
                          [&](TInfEvento &e) {
                              e.tpEvento = teCCe;
                              e.nSeqEvento = sequencia;
                              e.detEvento.xCorrecao = correcao;
                          },
                          {135});
}

const RegistroComando registro{
    "cce", "cce CHAVE --sequencia N --correcao TEXTO --uf UF --certificado SERIE [opções do serviço]",
    "Envia uma carta de correção (evento 110110; sequência de 1 a 20, crescente por nota; correção de 15 a 1000 "
    "caracteres; sucesso: 135).",
    CCe};

} // namespace
