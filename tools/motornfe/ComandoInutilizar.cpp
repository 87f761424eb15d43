// motornfe inutilizar --cnpj C --serie S --inicio I --fim F --justificativa T [--ano AA]: voids a range
// of unused numbers of model 55 (inutNFe); success is 102, and the granted voiding is stored as
// ProcInutNFe under --pasta/inu.
#include "Comandos.h"
#include "ServicoSefaz.h"

#include "engine/sefaz/TMotorNFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "platform/Relogio.h"

#include <QDate>

namespace
{

// A whole number of the option within [minimo, maximo]; nothing, with erro, otherwise.
std::optional<int> Numero(const Argumentos &a, const char *opcao, int minimo, int maximo, QString *erro)
{
    // The value is trimmed before parsing, so " 12 " is accepted. An absent option reads as "",
    // fails toInt, and is reported like a bad value. Both bounds are inclusive: with 0..999, 999
    // passes and 1000 fails.
    const QString nome = QLatin1String(opcao);
    bool ok = false;
    const int valor = a.Opcao(nome).trimmed().toInt(&ok);
    if (!ok || valor < minimo || valor > maximo) {
        *erro =
            QStringLiteral("Valor inválido para %1: %2 (de %3 a %4)").arg(nome, a.Opcao(nome)).arg(minimo).arg(maximo);
        return std::nullopt;
    }
    return valor;
}

int Inutilizar(const QStringList &args)
{
    QString erro;
    const auto a =
        Argumentos::Ler(args,
                        OpcoesComValorServico()
                            << QStringLiteral("--cnpj") << QStringLiteral("--serie") << QStringLiteral("--inicio")
                            << QStringLiteral("--fim") << QStringLiteral("--justificativa") << QStringLiteral("--ano"),
                        &erro);
    if (!a)
        return Falha(erro);
    const QString cnpj = a->Opcao(QStringLiteral("--cnpj")).trimmed();
    const QString justificativa = a->Opcao(QStringLiteral("--justificativa")).trimmed();
    // Here --serie, --inicio and --fim are only checked for presence. Their numeric ranges are
    // checked right after.
    if (!a->Posicionais().isEmpty() || cnpj.isEmpty() || justificativa.isEmpty() ||
        !a->Tem(QStringLiteral("--serie")) || !a->Tem(QStringLiteral("--inicio")) || !a->Tem(QStringLiteral("--fim")))
        return Falha(QStringLiteral("Uso: motornfe inutilizar --cnpj C --serie S --inicio I --fim F "
                                    "--justificativa TEXTO [--ano AA]") +
                     UsoOpcoesServico());
    const auto serie = Numero(*a, "--serie", 0, 999, &erro);
    // Each Numero call runs only if the one before it succeeded. So erro holds the message of the
    // first bad option, and testing fim alone covers all three.
    const auto inicio = serie ? Numero(*a, "--inicio", 1, 999999999, &erro) : std::nullopt;
    const auto fim = inicio ? Numero(*a, "--fim", 1, 999999999, &erro) : std::nullopt;
    if (!fim)
        return Falha(erro);
    // Equal bounds are allowed: --inicio 5 --fim 5 voids a single number.
    if (*fim < *inicio)
        return Falha(QStringLiteral("O número final (%1) é menor que o inicial (%2)").arg(*fim).arg(*inicio));
    int ano = 0;
    if (a->Tem(QStringLiteral("--ano"))) {
        const auto aa = Numero(*a, "--ano", 0, 99, &erro);
        if (!aa)
            return Falha(erro);
        // A two-digit year: --ano 24 gives 2024, and --ano 0 gives 2000. This makes ano nonzero
        // whenever --ano is given.
        ano = 2000 + *aa;
    }
    const auto opcoes = LerOpcoesServico(*a, &erro);
    if (!opcoes)
        return Falha(erro);
    // This runs after LerOpcoesServico because the time zone comes from the parsed state. For
    // example, near midnight on 31 December the year is the one in that state's zone, not the
    // machine's.
    if (ano == 0) // the current year of the state's calendar
        ano = Agora().toTimeZone(dfe::FusoOficialDaUF(opcoes->uf)).date().year();

    ServicoSefaz servico(*opcoes);
    // The first lambda sends the voiding request. The second reads the reply, and only cStat 102
    // counts as success.
    return servico.Executar([&](TMotorNFe &m) { m.Inutilizar(cnpj, justificativa, *fim, *inicio, *serie, ano); },
                            [](TMotorNFe &m) {
                                const TNFeInutilizacao &i = m.WebServices.Inutilizacao;
                                return RespostaServico{i.cStat, i.xMotivo, i.cStat == 102};
                            });
}

const RegistroComando registro{
    "inutilizar",
    "inutilizar --cnpj C --serie S --inicio I --fim F --justificativa TEXTO [--ano AA] --uf UF --certificado SERIE "
    "[opções do serviço]",
    "Inutiliza uma faixa de números não usados do modelo 55 (ano: padrão o atual; justificativa de 15 a 255 "
    "caracteres; sucesso: 102; o ProcInutNFe fica em PASTA/inu).",
    Inutilizar};

} // namespace
