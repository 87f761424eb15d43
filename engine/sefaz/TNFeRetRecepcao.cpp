/*
 * Polls a receipt until the batch leaves processing, then joins the returned protocols to the
 * engine's notes. Executar waits the configured delay, repeats the inherited single query while it
 * returns true, and on 104 runs TratarProtocolos, which hands each protocol to AnexarProtocolo and
 * lists the notes that stay unconfirmed. AnexarProtocolo is also called by the synchronous batch
 * sender: it finds the note by key, checks the digest, copies the protocol and, for a confirmed
 * status, rebuilds the note's XML as nfeProc and writes it.
 */
#include "engine/sefaz/TNFeRetRecepcao.h"

#include "engine/core/CodigosStatus.h"
#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TextoServico.h"
#include "engine/xml/TNFeW.h"

#include <QFile>
#include <QThread>

NotaFiscal *AnexarProtocolo(TNotasFiscais &notas, const TProtDFeCollectionItem &p, const QString &versao,
                            bool validarDigest)
{
    // An empty key returns null even when some note has an empty NumID.
    const QString chave = servico::Digitos(p.chDFe);
    NotaFiscal *nota = nullptr;
    for (int i = 0; i < notas.Count() && !nota; ++i)
        if (notas[i].NumID() == chave)
            nota = notas.Items(i);
    if (!nota || chave.isEmpty())
        return nullptr;
    // The check runs only when the protocol carries a digVal.
    if (validarDigest && !p.digVal.isEmpty() && p.digVal != nota->NFe.signature.DigestValue)
        throw EMotorNFeException(QStringLiteral("DigestValue do documento ") + chave + QStringLiteral(" não confere."));

    TProcNFe &proc = nota->NFe.procNFe;
    proc.tpAmb = p.tpAmb;
    proc.verAplic = p.verAplic;
    proc.chNFe = p.chDFe;
    proc.dhRecbto = p.dhRecbto;
    proc.fusoRecbto = p.fusoRecbto;
    proc.nProt = p.nProt;
    proc.digVal = p.digVal;
    proc.cStat = p.cStat;
    proc.xMotivo = p.xMotivo;
    proc.cMsg = p.cMsg;
    proc.xMsg = p.xMsg;
    // An unconfirmed status records the protocol fields but leaves the note's XML and files
    // unchanged.
    if (!CstatConfirmada(p.cStat))
        return nota;

    TProcNFe montagem;
    montagem.XML_NFe = RemoverDeclaracaoXML(nota->XMLAssinado());
    montagem.XML_prot = p.XMLprotDFe;
    montagem.Versao = versao;
    TProcNFeW escritor(&montagem);
    // A failed build throws with the generator's alerts joined by "; ".
    if (!escritor.GerarXML())
        throw EMotorNFeException(QStringLiteral("Falha ao montar o nfeProc do documento ") + chave +
                                 QStringLiteral(": ") + escritor.Gerador.ListaDeAlertas.join(QStringLiteral("; ")));
    nota->SetXMLOriginal(escritor.Gerador.ArquivoFormatoXML);

    TMotorDFe &motor = notas.Motor();
    const TArquivosConfNFe &a = motor.Configuracoes().Arquivos;
    if (a.Salvar) {
        // An existing file at NomeArq is rewritten, and the computed name is written too when it
        // differs, so the nfeProc can land in two files.
        if (!nota->NomeArq.isEmpty() && QFile::exists(nota->NomeArq))
            motor.Gravar(nota->NomeArq, nota->XMLOriginal());
        const QString calculado = nota->CalcularNomeArquivoCompleto();
        if (calculado != nota->NomeArq)
            motor.Gravar(calculado, nota->XMLOriginal());
    }
    return nota;
}

TNFeRetRecepcao::TNFeRetRecepcao(TMotorNFe &motor) : TNFeConsReciNFe(motor, stNFeRetRecepcao) {}

void TNFeRetRecepcao::Clear()
{
    TNFeConsReciNFe::Clear();
    Protocolo.clear();
    ChaveNFe.clear();
}

bool TNFeRetRecepcao::TratarResposta()
{
    LerRetornoRecibo();
    return cStat == 105;
}

QString TNFeRetRecepcao::GerarMsgLog() const
{
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\ncMsg: %8 \r\nxMsg: %9 \r\n")
        .arg(versao, servico::TextoAmbiente(TpAmb), verAplic, Recibo, QString::number(cStat), xMotivo, UFdoCodigo(cUF),
             QString::number(cMsg), xMsg);
}

bool TNFeRetRecepcao::Executar()
{
    FMotor.SetStatus(stNFeRetRecepcao);
    // The guard returns the engine to idle on every exit, including exceptions from the queries.
    struct Ocioso {
        TMotorNFe &m;
        ~Ocioso() { m.SetStatus(stIdle); }
    } ocioso{FMotor};

    const TWebServicesConf &ws = FMotor.Configuracoes().WebServices;
    if (ws.AguardarConsultaRet > 0)
        QThread::msleep(ulong(ws.AguardarConsultaRet));
    // The pause between queries has a floor of one second; e.g. a configured 500 ms becomes 1000
    // ms.
    const int intervalo = std::max(ws.IntervaloTentativas(), 1000);
    int contador = 0;
    bool processando = ExecutarConsulta();
    // Tentativas counts retries after the first query: with 5, at most 6 queries are made.
    while (processando && ws.Tentativas() > contador) {
        ++contador;
        QThread::msleep(ulong(intervalo));
        processando = ExecutarConsulta();
    }
    // A batch still in processing after the last retry, or any other status, returns false with no
    // protocol attached.
    if (cStat != 104)
        return false;
    TratarProtocolos();
    for (int i = 0; i < FMotor.NotasFiscais.Count(); ++i)
        if (FMotor.NotasFiscais[i].Confirmada())
            return true;
    return false;
}

void TNFeRetRecepcao::TratarProtocolos()
{
    const TProtDFeCollection &protocolos = FNFeRetorno->ProtDFe;
    if (protocolos.Count() > 0) {
        // The first protocol's reason is the default message, replaced below when some note stays
        // unconfirmed.
        Msg = protocolos[0].xMotivo;
        xMotivo = protocolos[0].xMotivo;
    }
    for (const TProtDFeCollectionItem &p : protocolos)
        AnexarProtocolo(FMotor.NotasFiscais, p, VersaoServico, FMotor.Configuracoes().Geral.ValidarDigest);

    QString naoConfirmadas;
    for (int i = 0; i < FMotor.NotasFiscais.Count(); ++i) {
        const NotaFiscal &n = FMotor.NotasFiscais[i];
        if (!n.Confirmada())
            naoConfirmadas += QString::number(n.NFe.Ide.nNF) + QStringLiteral("->") + QString::number(n.cStat()) +
                              QLatin1Char('-') + n.Msg() + QStringLiteral("\r\n");
    }
    if (!naoConfirmadas.isEmpty())
        Msg = QStringLiteral("Nota(s) não confirmadas:\r\n") + naoConfirmadas;
    // The header now reflects the first protocol, so cStat no longer holds the batch's 104 after
    // this.
    if (protocolos.Count() > 0) {
        ChaveNFe = protocolos[0].chDFe;
        Protocolo = protocolos[0].nProt;
        cStat = protocolos[0].cStat;
    }
}
