// motornfe danfe ARQUIVO --pdf SAIDA [--paisagem|--simplificado], or --impressora NOME instead of
// --pdf: draws the DANFE of the NF-e (or nfeProc) documents of a file with the report component, as a
// PDF file (SAIDA is the file, or a folder ending in "/" where each note is named by its key) or on a
// printer. The component's options keep their defaults, except that no preview is shown. The names
// of the PDF files written go to standard output, one per line.
#include "Comandos.h"
#include "SaidaPDF.h"

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace
{

// The engine part the report needs: the document set.
struct MotorDANFE : TMotorDFe {
    TNotasFiscais NotasFiscais{this};
};

const char *const kUso = "Uso: motornfe danfe ARQUIVO (--pdf SAIDA | --impressora NOME) [--paisagem | --simplificado]";

int Danfe(const QStringList &args)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Falha(QStringLiteral("O comando danfe precisa da aplicação gráfica do Qt para as fontes"));

    QStringList posicionais;
    QString pdf, impressora;
    bool temPdf = false, temImpressora = false, paisagem = false, simplificado = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--pdf") || a == QLatin1String("--impressora")) {
            if (i + 1 >= args.size())
                return Falha(QStringLiteral("A opção %1 exige um valor").arg(a));
            (a == QLatin1String("--pdf") ? pdf : impressora) = args.at(++i);
            (a == QLatin1String("--pdf") ? temPdf : temImpressora) = true;
        } else if (a == QLatin1String("--paisagem")) {
            paisagem = true;
        } else if (a == QLatin1String("--simplificado")) {
            simplificado = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return Falha(QStringLiteral("Opção desconhecida: %1").arg(a));
        } else {
            posicionais << a;
        }
    }
    if (posicionais.size() != 1 || temPdf == temImpressora || (paisagem && simplificado) ||
        (temPdf && pdf.trimmed().isEmpty()) || (temImpressora && impressora.trimmed().isEmpty()))
        return Falha(QString::fromUtf8(kUso));

    const QString arquivo = posicionais.first();
    if (!QFileInfo(arquivo).isFile())
        return Falha(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));

    MotorDANFE motor;
    TMotorNFeDANFeRL danfe;
    danfe.SetMotorNFe(&motor);
    danfe.MostraPreview = false;
    if (paisagem)
        danfe.SetTipoDANFE(tiPaisagem);
    if (simplificado)
        danfe.SetTipoDANFE(tiSimplificado);
    if (!motor.NotasFiscais.LoadFromFile(arquivo, false))
        return Falha(QStringLiteral("O arquivo ") + arquivo + QStringLiteral(" não contém uma NF-e"));

    if (temImpressora) {
        danfe.Impressora = impressora.trimmed();
        motor.NotasFiscais.Imprimir();
        return 0;
    }
    DefinirSaidaPDF(danfe, pdf);
    motor.NotasFiscais.ImprimirPDF();
    Escrever(danfe.ArquivoPDF().replace(QLatin1String("\r\n"), QLatin1String("\n")) + QLatin1Char('\n'));
    return 0;
}

const RegistroComando registro{"danfe", "danfe ARQUIVO (--pdf SAIDA | --impressora NOME) [--paisagem | --simplificado]",
                               "Gera o DANFE das NF-e do arquivo em PDF (SAIDA é o arquivo, ou uma pasta terminada em "
                               "\"/\" com um PDF por nota, nomeado pela chave) ou o imprime na impressora indicada; "
                               "retrato, paisagem ou simplificado.",
                               Danfe};

} // namespace
