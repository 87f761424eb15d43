/*
 * Writes the PDF of a processed NF-e event and opens it. GeraPDFEvento configures an engine, loads
 * the optional note and the event, and asks the report for the PDF. It returns only the expected
 * file name. ImprimeEventoPDF checks that this file exists, opens it, and turns a missing file or
 * any Excecao into a logged and shown message with an empty result.
 */
#include "operations/uImprimeEventoPDF.h"

#include "app/uFuncoes.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "issuing/uDANFeEmissao.h"
#include "issuing/uMotorNFe.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QFile>

QString GeraPDFEvento(const QString &xmlEvento, const QString &xmlNota)
{
    TMotorNFe motor;
    QString erro;
    // A failed configuration throws with the engine's own text, or with a generic one when that
    // text is empty.
    if (!ConfiguraMotorNFe(motor, false, &erro))
        throw EMotorNFeException(erro.isEmpty() ? QStringLiteral("O componente da NF-e não foi configurado.") : erro);
    if (!xmlNota.trimmed().isEmpty())
        motor.NotasFiscais.LoadFromString(xmlNota, false);
    // Clearing first makes Evento[0] below the event of this XML.
    motor.EventoNFe.Evento.Clear();
    if (!motor.EventoNFe.LerXMLFromString(xmlEvento) || motor.EventoNFe.Evento.Count() == 0)
        throw EMotorNFeException(QStringLiteral("O XML do evento não pôde ser lido."));

    TMotorNFeDANFeRL danfe;
    danfe.SetMotorNFe(&motor);
    danfe.MostraPreview = false;
    ConfiguraDANFE(danfe, true);

    QString id = motor.EventoNFe.Evento[0].InfEvento.Id.trimmed();
    // For example, "ID1101113519…" becomes "1101113519…". The prefix is matched without regard to
    // case.
    if (id.startsWith(QLatin1String("ID"), Qt::CaseInsensitive))
        id = id.mid(2);
    // The name is computed, not read back from the report, so the file may not exist after
    // ImprimirEventoPDF.
    const QString arquivo = danfe.PastaPDF() + id + QStringLiteral("-procEventoNFe.pdf");
    RegistraLog(QStringLiteral("Gerando arquivo PDF ") + arquivo);
    motor.ImprimirEventoPDF();
    return arquivo;
}

QString ImprimeEventoPDF(const QString &xmlEvento, const QString &xmlNota)
{
    try {
        const QString arquivo = GeraPDFEvento(xmlEvento, xmlNota);
        // A missing file is reported without throwing. The caller then gets an empty string, as it
        // does on an exception.
        if (!QFile::exists(arquivo)) {
            const QString texto = QStringLiteral("O arquivo \"") + arquivo + QStringLiteral("\" não pôde ser salvo.");
            RegistraLog(texto);
            ExibeMensagem(1, QString(), texto);
            return QString();
        }
        AbrePDF(arquivo);
        return arquivo;
    } catch (const Excecao &e) {
        const QString texto =
            QStringLiteral("Erro na geração do arquivo PDF de cancelamento, mensagem de erro: ") + e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, QString(), texto);
        return QString();
    }
}
