/*
 * Prints a stored note's DANFE again or saves it as PDF, and reads the note's row with its order
 * and client. Both the print and the PDF path build a fresh engine and report for each call, tie
 * the report to the engine, configure the engine, then load the XML through carregaNota. Because
 * carregaNota throws when nothing loads, every later NotasFiscais[0] refers to a real note.
 * Exceptions of type Excecao end in erroDanfe, which logs them and shows them with the exception's
 * class name.
 */
#include "operations/uImprimeDanfeDados.h"

#include "app/uTipos.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "hostdb/ConsultaSQL.h"
#include "issuing/uDANFeEmissao.h"
#include "issuing/uMotorNFe.h"
#include "operations/uGanchosGerenciamento.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QBuffer>
#include <QFile>

namespace
{

// The XML is read as UTF-8 from an in-memory buffer. The result is whatever the engine's
// NotasFiscais collection then holds.
void carregaNota(TMotorNFe &motor, const QString &xml)
{
    QByteArray bytes = xml.toUtf8();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    motor.NotasFiscais.LoadFromStream(&stream, false);
    // Refusing an empty load here lets the callers index note 0 without checking.
    if (motor.NotasFiscais.Count() == 0)
        throw EMotorNFeException(QStringLiteral("Nenhuma NF-e encontrada no XML."));
}

// Builds the name used in logs and PDF files. A chNFe such as "3519.0..." is reduced to its digits
// and used only when exactly 44 remain; otherwise the engine's NumID is used.
QString chaveDaNota(const NotaFiscal &nota)
{
    const QString chave = SomenteNumeros(nota.NFe.procNFe.chNFe);
    return chave.size() == 44 ? chave : nota.NumID();
}

void erroDanfe(const Excecao &e)
{
    const QString texto =
        QStringLiteral("Erro ao gerar o DANFe: ") + e.mensagem() + QStringLiteral(" - Classe ") + e.className();
    RegistraLog(texto);
    ExibeMensagem(1, QString(), texto);
}

} // namespace

// The LEFT OUTER JOINs still return the note's row when it has no order or client, with Pedido,
// Nota and Nome then null. The query text is logged after the fetch.
std::optional<QSqlRecord> NotaParaDanfe(int controleNotaEM)
{
    ConsultaSQL q;
    q.linha(QStringLiteral("SELECT TabnotaEM.Controle, TabnotaEM.NFE_CHAVE, TabnotaEM.NFeStatus, TabnotaEM.NfeXML, "
                           "TabEst3a.Pedido, TabEst3a.Nota, TabCli.Nome"))
        .linha(QStringLiteral("FROM TabnotaEM"))
        .linha(QStringLiteral("LEFT OUTER JOIN TabEst3a ON TabNotaEM.LkEst3a=TabEst3a.Controle"))
        .linha(QStringLiteral("LEFT OUTER JOIN TabCli ON TabEst3a.LkCliente=TabCli.Controle"))
        .linha(QStringLiteral("WHERE TabnotaEM.Controle=:pControle"))
        .parametro(QStringLiteral("pControle"), controleNotaEM);
    std::optional<QSqlRecord> linha = q.primeira();
    RegistraLog(q.textoLog());
    return linha;
}

bool ImprimeDANFeNota(const QString &xmlNota)
{
    try {
        TMotorNFe motor;
        TMotorNFeDANFeRL danfe;
        danfe.SetMotorNFe(&motor);
        // A failed engine configuration ends the call with false and no message from this
        // function.
        if (!ConfiguraMotorNFe(motor, false))
            return false;
        carregaNota(motor, xmlNota);
        ConfiguraDANFE(danfe, false);
        danfe.MostraPreview = false;
        // A zero or negative copy count leaves the report's own number of copies.
        if (Configuracoes.NumCopiasImpressao > 0)
            danfe.SetNumCopias(Configuracoes.NumCopiasImpressao);
        QString impressora = Configuracoes.Impressora.trimmed();
        // With no configured printer, the hook installed by InstalaTelasGerenciamento is asked. A
        // missing hook, or a nullopt answer (dialog cancelled or screen not allowed), ends without
        // printing.
        if (impressora.isEmpty()) {
            const auto &escolhe = GanchosGerenciamento().EscolheImpressora;
            if (!OpcaoDisponivel(bool(escolhe), QStringLiteral("escolha da impressora")))
                return false;
            const std::optional<QString> escolhida = escolhe();
            if (!escolhida) {
                RegistraLog(QStringLiteral("Impressão do DANFe cancelada pelo usuário."));
                return false;
            }
            impressora = *escolhida;
        }
        // The printer is set on the report before Imprimir, which prints through the report tied
        // to the engine.
        danfe.Impressora = impressora;
        RegistraLog(QStringLiteral("Imprimindo o DANFe da NF-e ") + chaveDaNota(motor.NotasFiscais[0]) +
                    QStringLiteral(" na impressora \"") + impressora + QLatin1Char('"'));
        motor.NotasFiscais.Imprimir();
        return true;
    } catch (const Excecao &e) {
        erroDanfe(e);
        return false;
    }
}

// The file name is known before the PDF is written. The catch therefore returns empty at once only
// for failures before that point. Later failures leave gerado false and also reach the "NÃO foi
// salvo" message below.
QString SalvaDANFePDFNota(const QString &xmlNota)
{
    QString arquivo;
    bool gerado = false;
    try {
        TMotorNFe motor;
        TMotorNFeDANFeRL danfe;
        danfe.SetMotorNFe(&motor);
        if (!ConfiguraMotorNFe(motor, false))
            return QString();
        carregaNota(motor, xmlNota);
        ConfiguraDANFE(danfe, true);
        const QString pasta = danfe.PastaPDF(&motor.NotasFiscais[0].NFe);
        // The folder is concatenated without adding a separator, so PastaPDF's value must end with
        // one. For example, "C:/PDF/" + 44 digits + "-nfe.pdf".
        arquivo = pasta + chaveDaNota(motor.NotasFiscais[0]) + QStringLiteral("-nfe.pdf");
        // The report is pointed at the same folder the expected name was built from.
        danfe.SetPathPDF(pasta);
        RegistraLog(QStringLiteral("NotasFiscais.ImprimirPDF"));
        // A file left by an earlier job must not pass for this one.
        if (QFile::exists(arquivo) && !QFile::remove(arquivo))
            throw EMotorNFeException(QStringLiteral("Não foi possível substituir o arquivo \"") + arquivo +
                                     QLatin1Char('"'));
        motor.NotasFiscais.ImprimirPDF();
        gerado = true;
    } catch (const Excecao &e) {
        erroDanfe(e);
        if (arquivo.isEmpty())
            return QString();
    }
    // Success needs both a completed ImprimirPDF and the file on disk at the expected name.
    if (gerado && QFile::exists(arquivo)) {
        ExibeMensagem(2, QString(),
                      QStringLiteral("O arquivo \"") + arquivo + QStringLiteral("\" foi salvo com sucesso!"));
        return arquivo;
    }
    ExibeMensagem(1, QString(), QStringLiteral("ERRO! O arquivo \"") + arquivo + QStringLiteral("\" NÃO foi salvo."));
    return QString();
}
