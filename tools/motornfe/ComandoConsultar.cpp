// motornfe consultar CHAVE: the protocol query of one access key (consSitNFe). Success means SEFAZ
// knows the note and answered its situation: authorised or denied (100, 110, 150, 301, 302, 303) or
// cancelled (101, 135, 151, 155); any other answer (217, not found; a refusal) exits with 1.
#include "Comandos.h"
#include "ServicoSefaz.h"

#include "engine/sefaz/TMotorNFe.h"

namespace
{

int Consultar(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args, OpcoesComValorServico(), &erro);
    if (!a)
        return Falha(erro);
    if (a->Posicionais().size() != 1)
        return Falha(QStringLiteral("Uso: motornfe consultar CHAVE") + UsoOpcoesServico());
    const auto chave = LerChave(a->Posicionais().first(), &erro);
    if (!chave)
        return Falha(erro);
    const auto opcoes = LerOpcoesServico(*a, &erro);
    if (!opcoes)
        return Falha(erro);

    ServicoSefaz servico(*opcoes);
    bool encontrada = false;
    return servico.Executar([&](TMotorNFe &m) { encontrada = m.Consultar(*chave); },
                            [&](TMotorNFe &m) {
                                const TNFeConsulta &c = m.WebServices.Consulta;
                                return RespostaServico{c.cStat, c.XMotivo, encontrada};
                            });
}

const RegistroComando registro{
    "consultar", "consultar CHAVE --uf UF --certificado SERIE [opções do serviço]",
    "Consulta a situação de uma NF-e pela chave de acesso (sucesso: nota encontrada, autorizada, denegada ou "
    "cancelada: 100, 101, 110, 135, 150, 151, 155, 301, 302, 303).",
    Consultar};

} // namespace
