/*
 * Sends a batch of signed notes for authorisation in one enviNFe, either asynchronously (the
 * answer is a receipt to poll later) or synchronously (the answer carries the note's protocol).
 * DefinirURL checks the environment and picks the service from the notes, DefinirDadosMsg cuts
 * each note's NFe element out of its signed XML and wraps them with the lot number, and
 * TratarResposta reads the answer into FNFeRetorno or FNFeRetornoSincrono. Sincrono must keep one
 * value from building the message to reading the answer, since it chooses both the indSinc flag
 * and the parser. A synchronous authorised or denied protocol is attached to its note at once
 * through AnexarProtocolo.
 */
#include "engine/sefaz/TNFeRecepcao.h"

#include "engine/core/CodigosStatus.h"
#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TNFeRetRecepcao.h"
#include "engine/sefaz/TextoServico.h"

#include <QRegularExpression>

TNFeRecepcao::TNFeRecepcao(TMotorNFe &motor)
    : TNFeWebService(motor, stNFeRecepcao, LayNfeRecepcao, QStringLiteral("env-lot"), QStringLiteral("rec"))
{
}

void TNFeRecepcao::Clear()
{
    TNFeWebService::Clear();
    LimparCabecalho(FtpAmb, FcUF);
    dhRecbto = 0;
    TMed = 0;
    Protocolo.clear();
    Recibo.clear();
    // ArqResp starts as "rec"; a synchronous answer later switches it to "pro-lot" or "pro-rec".
    ArqResp = QStringLiteral("rec");
    // New answer objects replace those of the previous call, so no field of an earlier answer
    // survives.
    FNFeRetorno = std::make_unique<TretEnvNFe>();
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
}

void TNFeRecepcao::DefinirURL()
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    // Only the first note's tpAmb is compared; an empty set skips the check.
    if (FMotor.NotasFiscais.Count() > 0 && FMotor.NotasFiscais[0].NFe.Ide.tpAmb != c.WebServices.Ambiente)
        throw EMotorNFeException(QStringLiteral("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                                "(Configuracoes.WebServices.Ambiente)"));
    // For a layout version of 4.0 or above the HeaderElement is emptied.
    if (LerServicoDasNotas(LayNfeAutorizacao, LayNfeRecepcao) >= 4.0)
        HeaderElement.clear();
}

void TNFeRecepcao::DefinirDadosMsg()
{
    QString notas;
    for (int i = 0; i < FMotor.NotasFiscais.Count(); ++i) {
        const QString assinado = FMotor.NotasFiscais[i].XMLAssinado();
        // The note is cut from "<NFe" up to its closing tag and the tag is added back; e.g. a
        // start at 39 and a close at 1000 take 961 characters, then "</NFe>".
        const int inicio = assinado.indexOf(QLatin1String("<NFe"));
        const int fim = assinado.indexOf(QLatin1String("</NFe>"), inicio);
        if (inicio < 0 || fim < 0)
            throw EMotorNFeException(QStringLiteral("NFe não encontrada no XML"));
        notas += assinado.mid(inicio, fim - inicio) + QStringLiteral("</NFe>");
    }
    const double versaoNum = VersaoServico.toDouble();
    // The lot number is escaped before it goes into the idLote text.
    DadosMsg = QStringLiteral("<enviNFe xmlns=\"") + NAME_SPACE() + QStringLiteral("\" versao=\"") + VersaoServico +
               QStringLiteral("\"><idLote>") + Lote.toHtmlEscaped() + QStringLiteral("</idLote>");
    // The indSinc flag exists only from version 3.10, so older versions always send without it.
    if (versaoNum >= 3.10)
        DadosMsg += QStringLiteral("<indSinc>") + (Sincrono ? QLatin1Char('1') : QLatin1Char('0')) +
                    QStringLiteral("</indSinc>");
    DadosMsg += notas + QStringLiteral("</enviNFe>");
    // The limit counts characters of the QString, not encoded bytes; e.g. 600000 characters are
    // reported as 586 Kbytes (600000 / 1024 = 585.9, rounded).
    if (DadosMsg.size() > kTamanhoMaximo)
        throw EMotorDFeException(QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: ") +
                                 QString::number(qRound(DadosMsg.size() / 1024.0)) + QStringLiteral(" Kbytes"));
    // A receipt from an earlier send is dropped so it cannot prefix the files of this one.
    Recibo.clear();
}

QStringList TNFeRecepcao::ElementosResultado() const
{
    return {QStringLiteral("nfeAutorizacaoLoteResult"),
            QStringLiteral("nfeAutorizacaoResult"),
            QStringLiteral("nfeAutorizacaoLoteZipResult"),
            QStringLiteral("nfeResultMsg"),
            QStringLiteral("nfeResultMsgZip"),
            QStringLiteral("nfeRecepcaoLote2Result")};
}

bool TNFeRecepcao::TratarResposta()
{
    // The asynchronous answer only says whether the batch was received: true only for 103, with
    // the receipt kept for polling.
    if (!Sincrono) {
        TretEnvNFe &r = *FNFeRetorno;
        r.Leitor.Arquivo = RetWS;
        r.LerXml();
        CopiarCabecalho(r);
        Recibo = r.infRec.nRec;
        dhRecbto = r.infRec.dhRecbto;
        TMed = r.infRec.tMed;
        Msg = xMotivo;
        return cStat == 103;
    }

    QString texto = RetWS;
    // Both root names, opening and closing tags alike and in any case, are renamed so the single
    // retConsSitNFe reader can parse the synchronous answer.
    texto.replace(
        QRegularExpression(QStringLiteral("retEnviNFe|retConsReciNFe"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("retConsSitNFe"));
    FNFeRetornoSincrono->Leitor.Arquivo = texto;
    FNFeRetornoSincrono->LerXml();
    const TRetConsSitNFe &r = *FNFeRetornoSincrono;
    CopiarCabecalho(r);
    // The note's own protocol speaks for the batch when it is there.
    if (r.protNFe.cStat > 0)
        cStat = r.protNFe.cStat;
    if (!r.protNFe.xMotivo.isEmpty())
        xMotivo = r.protNFe.xMotivo;
    Recibo = r.nRec;
    ArqResp = Recibo.isEmpty() ? QStringLiteral("pro-lot") : QStringLiteral("pro-rec");
    dhRecbto = r.dhRecbto;
    Msg = xMotivo;
    // Success is tested on the batch status read from the answer (104), not on the cStat member
    // just overwritten, together with a protocol status that CstatConfirmada accepts.
    const bool ok = r.cStat == 104 && CstatConfirmada(r.protNFe.cStat);
    if (ok) {
        Protocolo = r.protNFe.nProt;
        TProtDFeCollectionItem p;
        p.tpAmb = r.protNFe.tpAmb;
        p.verAplic = r.protNFe.verAplic;
        p.chDFe = r.protNFe.chNFe;
        p.dhRecbto = r.protNFe.dhRecbto;
        p.fusoRecbto = r.protNFe.fusoRecbto;
        p.nProt = r.protNFe.nProt;
        p.digVal = r.protNFe.digVal;
        p.cStat = r.protNFe.cStat;
        p.xMotivo = r.protNFe.xMotivo;
        p.cMsg = r.protNFe.cMsg;
        p.xMsg = r.protNFe.xMsg;
        p.XMLprotDFe = r.XMLprotNFe;
        // A null result, when no note has the key, is ignored and the call still reports success;
        // a digest mismatch throws from here.
        AnexarProtocolo(FMotor.NotasFiscais, p, VersaoServico, FMotor.Configuracoes().Geral.ValidarDigest);
    }
    return ok;
}

QString TNFeRecepcao::GerarPrefixoArquivo() const
{
    // A synchronous answer with a receipt names files by the receipt; otherwise the lot number is
    // used.
    if (Sincrono && !Recibo.isEmpty())
        return Recibo;
    return Lote;
}

QString TNFeRecepcao::GerarMsgLog() const
{
    if (!Sincrono)
        return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                              "Status Descrição: %5 \r\nUF: %6 \r\nRecibo: %7 \r\nRecebimento: %8 \r\n"
                              "Tempo Médio: %9 \r\n")
            .arg(versao, servico::TextoAmbiente(TpAmb), verAplic, QString::number(cStat), xMotivo, UFdoCodigo(cUF),
                 Recibo, servico::TextoDataHora(dhRecbto), QString::number(TMed));
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                          "Status Descrição: %5 \r\nUF: %6 \r\ndhRecbto: %7 \r\nchNFe: %8 \r\n")
        .arg(versao, servico::TextoAmbiente(TpAmb), verAplic, QString::number(cStat), xMotivo, UFdoCodigo(cUF),
             servico::TextoDataHora(dhRecbto), FNFeRetornoSincrono->chNFe);
}
