// motornfe evento ARQUIVO_EVENTO [--nota ARQUIVO_NOTA] --pdf SAIDA: writes the printout of a stored
// NF-e event (procEventoNFe, or the signed event) as PDF with the report component. With --nota the
// emitter and recipient of that note are printed when its key is the event's. SAIDA is the file, or a
// folder ending in "/" where the file is named by the event identifier. The name written goes to
// standard output.
#include "Comandos.h"
#include "SaidaPDF.h"
#include "engine/model/TamanhoDocumento.h"

#include "engine/core/TNotasFiscais.h"
#include "engine/sefaz/TMotorNFe.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace
{

const char *const kUso = "Uso: motornfe evento ARQUIVO_EVENTO [--nota ARQUIVO_NOTA] --pdf SAIDA";

int Evento(const QStringList &args)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Falha(QStringLiteral("O comando evento precisa da aplicação gráfica do Qt para as fontes"));
    QString erro;
    const auto a = Argumentos::Ler(args, {QStringLiteral("--nota"), QStringLiteral("--pdf")}, &erro);
    if (!a)
        return Falha(erro);
    if (a->Posicionais().size() != 1 || a->Opcao(QStringLiteral("--pdf")).trimmed().isEmpty() ||
        (a->Tem(QStringLiteral("--nota")) && a->Opcao(QStringLiteral("--nota")).trimmed().isEmpty()))
        return Falha(QString::fromUtf8(kUso));

    const QString arquivo = a->Posicionais().first();
    QFile f(arquivo);
    if (!QFileInfo(arquivo).isFile() || !f.open(QIODevice::ReadOnly))
        return Falha(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));
    if (f.size() > kTamanhoMaximoXML)
        return Falha(TextoXMLGrandeDemais(f.size()));

    TMotorNFe motor;
    TMotorNFeDANFeRL danfe;
    danfe.SetMotorNFe(&motor);
    danfe.MostraPreview = false;
    if (!motor.EventoNFe.LerXMLFromString(TextoDeArquivoXML(f.readAll())))
        return Falha(QStringLiteral("O arquivo ") + arquivo + QStringLiteral(" não contém um evento de NF-e"));
    if (a->Tem(QStringLiteral("--nota"))) {
        const QString nota = a->Opcao(QStringLiteral("--nota"));
        if (!QFileInfo(nota).isFile())
            return Falha(QStringLiteral("Arquivo: ") + nota + QStringLiteral(" não encontrado"));
        if (!motor.NotasFiscais.LoadFromFile(nota, false))
            return Falha(QStringLiteral("O arquivo ") + nota + QStringLiteral(" não contém uma NF-e"));
    }
    DefinirSaidaPDF(danfe, a->Opcao(QStringLiteral("--pdf")));
    motor.ImprimirEventoPDF();
    Escrever(danfe.ArquivoPDF().replace(QLatin1String("\r\n"), QLatin1String("\n")) + QLatin1Char('\n'));
    return 0;
}

const RegistroComando registro{"evento", "evento ARQUIVO_EVENTO [--nota ARQUIVO_NOTA] --pdf SAIDA",
                               "Gera em PDF a impressão de um evento de NF-e (cancelamento, carta de correção, "
                               "manifestação...) com os dados da nota indicada; SAIDA é o arquivo, ou uma pasta "
                               "terminada em \"/\" onde o PDF é nomeado pelo identificador do evento.",
                               Evento};

} // namespace
