// motornfe exemplo --saida ARQUIVO --cnpj CNPJ [--numero N] [--serie S] [--ambiente 1|2]: writes the demo
// note (see NotaDemo.h), not signed, and prints its access key. "motornfe enviar" signs and sends it.
#include "Comandos.h"
#include "NotaDemo.h"

#include "engine/core/TNotasFiscais.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/xml/ValidacoesDFe.h"
#include "platform/GravacaoArquivo.h"

namespace
{

// Fills the demo note from the options, refuses to write it if the engine's XML writer raised
// alerts, then writes the unsigned XML to --saida and prints its NumID.
int Exemplo(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args,
                                   {QStringLiteral("--saida"), QStringLiteral("--cnpj"), QStringLiteral("--numero"),
                                    QStringLiteral("--serie"), QStringLiteral("--ambiente")},
                                   &erro);
    if (!a)
        return Falha(erro);
    const QString saida = a->Opcao(QStringLiteral("--saida"));
    // Only the result of dfe::SomenteDigitos is tested and stored. The error message repeats the
    // option exactly as typed.
    const QString cnpj = dfe::SomenteDigitos(a->Opcao(QStringLiteral("--cnpj")));
    if (!a->Posicionais().isEmpty() || saida.isEmpty() || cnpj.isEmpty())
        return Falha(QStringLiteral("Uso: motornfe exemplo --saida ARQUIVO --cnpj CNPJ [--numero N] [--serie S] "
                                    "[--ambiente 1|2]"));
    if (!dfe::ValidarCNPJ(cnpj))
        return Falha(QStringLiteral("CNPJ inválido: ") + a->Opcao(QStringLiteral("--cnpj")));

    TDadosNotaDemo dados;
    dados.CNPJEmitente = cnpj;
    // Each entry points at the field of dados that it overwrites, with an inclusive range. An
    // absent option leaves the field's value from TDadosNotaDemo unchanged.
    const struct {
        const char *opcao;
        int *valor;
        int minimo, maximo;
    } numeros[] = {{"--numero", &dados.numero, 1, 999999999}, {"--serie", &dados.serie, 0, 999}};
    for (const auto &n : numeros) {
        const QString nome = QLatin1String(n.opcao);
        if (!a->Tem(nome))
            continue;
        bool ok = false;
        *n.valor = a->Opcao(nome).toInt(&ok);
        // toInt fails on text and on numbers that do not fit in an int. A parsed value outside the
        // range is also refused; for example, "--serie 1000" parses but is above 999.
        if (!ok || *n.valor < n.minimo || *n.valor > n.maximo)
            return Falha(QStringLiteral("Valor inválido para %1: %2").arg(nome, a->Opcao(nome)));
    }
    if (a->Tem(QStringLiteral("--ambiente"))) {
        const QString ambiente = a->Opcao(QStringLiteral("--ambiente"));
        // Nothing is trimmed here, so only the exact strings "1" and "2" are accepted; " 1" is
        // refused.
        if (ambiente != QLatin1String("1") && ambiente != QLatin1String("2"))
            return Falha(QStringLiteral("Ambiente inválido: %1 (1 = produção, 2 = homologação)").arg(ambiente));
        dados.ambiente = ambiente == QLatin1String("1") ? taProducao : taHomologacao;
    }

    TMotorNFe motor;
    // The engine's configuration gets the same environment as the demo data before the note is
    // created and filled.
    motor.Configuracoes().WebServices.Ambiente = dados.ambiente;
    NotaFiscal *nota = motor.NotasFiscais.Add();
    PreencherNotaDemo(nota->NFe, dados);
    const QString xml = nota->GerarXML();
    // Any alert stops the command before the file is written. CRLF is changed to LF so the message
    // prints as plain lines.
    if (!nota->Alertas.trimmed().isEmpty())
        return Falha(QStringLiteral("A nota de demonstração tem alertas:\n") +
                     nota->Alertas.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (!GravaArquivoInteiro(saida, xml.toUtf8(), &erro))
        return Falha(QStringLiteral("Não foi possível gravar ") + saida + QStringLiteral(": ") + erro);
    Escrever(nota->NumID() + QLatin1Char('\n'));
    return 0;
}

const RegistroComando registro{
    "exemplo", "exemplo --saida ARQUIVO --cnpj CNPJ [--numero N] [--serie S] [--ambiente 1|2]",
    "Grava uma NF-e de demonstração (venda de papelaria do Simples Nacional em São Paulo, sem assinatura) com o "
    "CNPJ do emitente dado e mostra a chave de acesso.",
    Exemplo};

} // namespace
