// motornfe enviar ARQUIVO [--assincrono] [--lote N]: sends one NF-e for authorisation. A note that is
// not signed is signed first with the certificate; every note is checked against its schema before
// it leaves. Synchronous by default; --assincrono sends the batch and polls its receipt until it is
// processed. Success is 100, authorised; the nfeProc is stored under --pasta/nfe. The input file is
// never changed.
#include "Comandos.h"
#include "ServicoSefaz.h"

#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace
{

int Enviar(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args, OpcoesComValorServico() << QStringLiteral("--lote"), &erro,
                                   {QStringLiteral("--assincrono")});
    if (!a)
        return Falha(erro);
    if (a->Posicionais().size() != 1)
        return Falha(QStringLiteral("Uso: motornfe enviar ARQUIVO [--assincrono] [--lote N]") + UsoOpcoesServico());
    const QString arquivo = a->Posicionais().first();
    if (!QFileInfo(arquivo).isFile())
        return Falha(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));
    QString lote = QString::number(LotePadrao());
    if (a->Tem(QStringLiteral("--lote"))) {
        lote = a->Opcao(QStringLiteral("--lote")).trimmed();
        static const QRegularExpression numero(QStringLiteral("^[0-9]{1,15}$"));
        if (!numero.match(lote).hasMatch())
            return Falha(QStringLiteral("Número de lote inválido: %1 (de 1 a 15 dígitos)").arg(lote));
    }
    const bool assincrono = a->Tem(QStringLiteral("--assincrono"));
    const auto opcoes = LerOpcoesServico(*a, &erro);
    if (!opcoes)
        return Falha(erro);

    ServicoSefaz servico(*opcoes);
    return servico.Executar(
        [&](TMotorNFe &m) {
            if (!m.NotasFiscais.LoadFromFile(arquivo, false))
                throw EMotorNFeException(QStringLiteral("O arquivo ") + arquivo +
                                         QStringLiteral(" não contém uma NF-e"));
            if (m.NotasFiscais.Count() != 1)
                throw EMotorNFeException(QStringLiteral("O arquivo %1 contém %2 NF-e: envie uma por vez")
                                             .arg(arquivo)
                                             .arg(m.NotasFiscais.Count()));
            NotaFiscal &n = m.NotasFiscais[0];
            // Without a file name the signed note and the nfeProc go to --pasta/nfe, not over the input.
            n.NomeArq.clear();
            if (!XmlEstaAssinado(n.XMLOriginal()))
                n.Assinar();
            n.Validar();
            m.WebServices.Envia(lote, !assincrono);
        },
        [&](TMotorNFe &m) {
            const TNFeRecepcao &envio = m.WebServices.Enviar;
            RespostaServico r{envio.cStat, envio.xMotivo, false};
            // An accepted asynchronous batch (103) is answered by the receipt query: the note's protocol,
            // or the batch still in processing.
            const TNFeRetRecepcao &retorno = m.WebServices.Retorno;
            if (assincrono && envio.cStat == 103 && retorno.cStat != 0)
                r = RespostaServico{retorno.cStat, retorno.xMotivo, false};
            r.sucesso = r.cStat == 100 && m.NotasFiscais.Count() == 1 && m.NotasFiscais[0].cStat() == 100;
            return r;
        });
}

const RegistroComando registro{
    "enviar", "enviar ARQUIVO [--assincrono] [--lote N] --uf UF --certificado SERIE [opções do serviço]",
    "Envia uma NF-e para autorização (assina antes se não estiver assinada e valida o schema); síncrono por "
    "padrão, --assincrono consulta o recibo até o processamento. Sucesso: 100; o nfeProc fica em PASTA/nfe.",
    Enviar};

} // namespace
