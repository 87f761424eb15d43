// motornfe consultar CHAVE [--nota ARQUIVO]: the protocol query of one access key (consSitNFe). Success
// means SEFAZ knows the note and answered its situation: authorised or denied (100, 110, 150, 301, 302,
// 303) or cancelled (101, 135, 151, 155); any other answer (217, not found; a refusal) exits with 1.
//
// With --nota, the signed note of that key is loaded first, so that a note whose authorisation answer
// was lost is finished here: when the answer carries its protocol (and the protocol's digest is the
// note's), the nfeProc is written under --pasta/nfe like enviar's. The input file is never changed.
#include "Comandos.h"
#include "ServicoSefaz.h"

#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"

#include <QFileInfo>

namespace
{

// Loads the note of the file into the engine's document set, refusing a file that is not one signed NF-e
// of that key.
void CarregarNota(TMotorNFe &m, const QString &arquivo, const QString &chave)
{
    if (!m.NotasFiscais.LoadFromFile(arquivo, false) || m.NotasFiscais.Count() != 1)
        throw EMotorNFeException(QStringLiteral("O arquivo ") + arquivo + QStringLiteral(" não contém uma NF-e"));
    NotaFiscal &n = m.NotasFiscais[0];
    if (n.NumID() != chave)
        throw EMotorNFeException(
            QStringLiteral("A NF-e do arquivo %1 tem a chave %2, não %3").arg(arquivo, n.NumID(), chave));
    // Only the signed note is what SEFAZ may have authorised.
    if (!XmlEstaAssinado(n.XMLOriginal()))
        throw EMotorNFeException(QStringLiteral("A NF-e do arquivo ") + arquivo +
                                 QStringLiteral(" não está assinada: informe a nota assinada que foi enviada"));
    // Without a file name the nfeProc goes to --pasta/nfe, not over the input.
    n.NomeArq.clear();
}

int Consultar(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args, OpcoesComValorServico() << QStringLiteral("--nota"), &erro);
    if (!a)
        return Falha(erro);
    if (a->Posicionais().size() != 1)
        return Falha(QStringLiteral("Uso: motornfe consultar CHAVE [--nota ARQUIVO]") + UsoOpcoesServico());
    const auto chave = LerChave(a->Posicionais().first(), &erro);
    if (!chave)
        return Falha(erro);
    const QString nota = a->Opcao(QStringLiteral("--nota"));
    if (a->Tem(QStringLiteral("--nota")) && !QFileInfo(nota).isFile())
        return Falha(QStringLiteral("Arquivo: ") + nota + QStringLiteral(" não encontrado"));
    const auto opcoes = LerOpcoesServico(*a, &erro);
    if (!opcoes)
        return Falha(erro);

    ServicoSefaz servico(*opcoes);
    bool encontrada = false;
    return servico.Executar(
        [&](TMotorNFe &m) {
            if (nota.isEmpty()) {
                encontrada = m.Consultar(*chave);
                return;
            }
            CarregarNota(m, nota, *chave);
            // Without a key the engine queries the loaded note and joins the protocol to it.
            encontrada = m.Consultar();
        },
        [&](TMotorNFe &m) {
            const TNFeConsulta &c = m.WebServices.Consulta;
            return RespostaServico{c.cStat, c.XMotivo, encontrada};
        });
}

const RegistroComando registro{
    "consultar", "consultar CHAVE [--nota ARQUIVO] --uf UF --certificado SERIE [opções do serviço]",
    "Consulta a situação de uma NF-e pela chave de acesso (sucesso: nota encontrada, autorizada, denegada ou "
    "cancelada: 100, 101, 110, 135, 150, 151, 155, 301, 302, 303). Com --nota (a NF-e assinada dessa chave), "
    "uma nota autorizada cuja resposta se perdeu tem o nfeProc gravado em PASTA/nfe.",
    Consultar};

} // namespace
