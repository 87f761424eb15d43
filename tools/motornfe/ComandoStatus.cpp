// motornfe status: the SEFAZ service status of the state (consStatServ); success is 107, service in
// operation.
#include "Comandos.h"
#include "ServicoSefaz.h"

#include "engine/sefaz/TMotorNFe.h"

namespace
{

// Takes no positional arguments, only the shared service options, and returns the exit code that
// ServicoSefaz::Executar produces.
int Status(const QStringList &args)
{
    QString erro;
    // Only the service options are known here, so any other "--x" is refused.
    const auto a = Argumentos::Ler(args, OpcoesComValorServico(), &erro);
    if (!a)
        return Falha(erro);
    if (!a->Posicionais().isEmpty())
        return Falha(QStringLiteral("Uso: motornfe status") + UsoOpcoesServico());
    const auto opcoes = LerOpcoesServico(*a, &erro);
    if (!opcoes)
        return Falha(erro);

    ServicoSefaz servico(*opcoes);
    // The first lambda runs the consStatServ request. The second turns the reply into cStat and
    // xMotivo, and only 107 counts as success; for example, a reply of 108 makes the command fail.
    return servico.Executar([](TMotorNFe &m) { m.WebServices.StatusServico.Executar(); },
                            [](TMotorNFe &m) {
                                const TNFeStatusServico &s = m.WebServices.StatusServico;
                                return RespostaServico{s.cStat, s.xMotivo, s.cStat == 107};
                            });
}

const RegistroComando registro{
    "status", "status --uf UF --certificado SERIE [opções do serviço]",
    "Consulta o status do serviço da SEFAZ da UF (sucesso: 107). Comum a status, enviar, consultar, cancelar, cce "
    "e inutilizar: --uf UF, --certificado SERIE, --ambiente 1|2 (padrão 2, homologação), --senha-arquivo F "
    "(senão a senha é perguntada no terminal), --servicos ARQUIVO.ini (tabela de serviços), --ca ARQUIVO.pem "
    "(CA adicional do servidor), --pasta PASTA (arquivos gravados; padrão: pasta atual), --schemas PASTA. "
    "Mostra \"cStat xMotivo\" numa linha e depois os arquivos gravados, um por linha; sai com 0 só no sucesso.",
    Status};

} // namespace
