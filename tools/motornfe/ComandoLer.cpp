// motornfe ler ARQUIVO [--saida F]: reads a stored NF-e or nfeProc into the document model and
// writes it again with the engine's writer, to standard output or to F. Alerts of the writer go to
// standard error; they do not make the command fail.
#include "Comandos.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/model/TNFe.h"
#include "engine/model/TamanhoDocumento.h"
#include "engine/xml/TNFeW.h"
#include "platform/GravacaoArquivo.h"

#include <QFile>

namespace
{

int Ler(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args, {QStringLiteral("--saida")}, &erro);
    if (!a)
        return Falha(erro);
    const bool saidaVazia = a->Tem(QStringLiteral("--saida")) && a->Opcao(QStringLiteral("--saida")).isEmpty();
    if (a->Posicionais().size() != 1 || saidaVazia)
        return Falha(QStringLiteral("Uso: motornfe ler ARQUIVO [--saida ARQUIVO]"));
    const QString arquivo = a->Posicionais().first();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return Falha(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));
    if (f.size() > kTamanhoMaximoXML)
        return Falha(TextoXMLGrandeDemais(f.size()));
    const QString texto = QString::fromUtf8(f.readAll());

    TNFe nfe;
    try {
        if (!nfe.SetXMLString(texto))
            return Falha(QStringLiteral("O arquivo ") + arquivo +
                         QStringLiteral(" não contém uma NF-e (grupo infNFe com Id e versão)"));
    } catch (const EMotorDFeException &e) {
        return Falha(e.mensagem());
    }

    TNFeW escritor(&nfe);
    escritor.GerarXml();
    for (const QString &alerta : escritor.Gerador.ListaDeAlertas)
        Falha(QStringLiteral("Alerta: ") + alerta);
    const QString xml = escritor.Gerador.ArquivoFormatoXML;

    const QString saida = a->Opcao(QStringLiteral("--saida"));
    if (saida.isEmpty()) {
        Escrever(xml);
        return 0;
    }
    if (!GravaArquivoInteiro(saida, xml.toUtf8(), &erro))
        return Falha(QStringLiteral("Não foi possível gravar o arquivo ") + saida + QStringLiteral(": ") + erro);
    return 0;
}

const RegistroComando registro{"ler", "ler ARQUIVO [--saida ARQUIVO]",
                               "Lê uma NF-e ou nfeProc para o modelo do documento e a escreve de novo com o "
                               "escritor do motor (na saída padrão ou no arquivo indicado).",
                               Ler};

} // namespace
