// motornfe inutilizacao ARQUIVO --pdf SAIDA: writes the printout of a stored number voiding
// (procInutNFe) as PDF with the report component. SAIDA is the file, or a folder ending in "/" where
// the file is named by the voiding identifier. The name written goes to standard output.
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

const char *const kUso = "Uso: motornfe inutilizacao ARQUIVO --pdf SAIDA";

int Inutilizacao(const QStringList &args)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Falha(QStringLiteral("O comando inutilizacao precisa da aplicação gráfica do Qt para as fontes"));
    QString erro;
    const auto a = Argumentos::Ler(args, {QStringLiteral("--pdf")}, &erro);
    if (!a)
        return Falha(erro);
    if (a->Posicionais().size() != 1 || a->Opcao(QStringLiteral("--pdf")).trimmed().isEmpty())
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
    if (!motor.InutNFe.LerXMLFromString(TextoDeArquivoXML(f.readAll())))
        return Falha(QStringLiteral("O arquivo ") + arquivo + QStringLiteral(" não contém uma inutilização de NF-e"));
    DefinirSaidaPDF(danfe, a->Opcao(QStringLiteral("--pdf")));
    motor.ImprimirInutilizacaoPDF();
    Escrever(danfe.ArquivoPDF() + QLatin1Char('\n'));
    return 0;
}

const RegistroComando registro{"inutilizacao", "inutilizacao ARQUIVO --pdf SAIDA",
                               "Gera em PDF a impressão de uma inutilização de numeração de NF-e processada "
                               "(procInutNFe); SAIDA é o arquivo, ou uma pasta terminada em \"/\" onde o PDF é "
                               "nomeado pelo identificador da inutilização.",
                               Inutilizacao};

} // namespace
