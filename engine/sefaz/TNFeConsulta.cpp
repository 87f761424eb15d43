/*
 * Runs the situation query of one access key and applies the answer. SetNFeChave validates and
 * keeps the key; DefinirURL picks the endpoint from the key's state and model and sets FtpAmb,
 * which DefinirDadosMsg writes into the request. TratarResposta copies the answer's header and
 * chooses the protocol and time to report. When the key matches a loaded note, it updates that
 * note's protocol and XML and saves the files; SalvarEventos writes each returned event as its own
 * file.
 */
#include "engine/sefaz/TNFeConsulta.h"

#include "engine/core/CodigosStatus.h"
#include "engine/core/TextoXml.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/sefaz/TextoServico.h"
#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/TGerador.h"
#include "engine/xml/TNFeW.h"
#include "platform/Relogio.h"

#include <QFile>

TNFeConsulta::TNFeConsulta(TMotorNFe &motor)
    : TNFeWebService(motor, stNFeConsulta, LayNfeConsulta, QStringLiteral("ped-sit"), QStringLiteral("sit"))
{
}

void TNFeConsulta::SetNFeChave(const QString &valor)
{
    // Separators are dropped before validation, so a formatted key and its bare digits are kept
    // the same way.
    const QString chave = servico::Digitos(valor);
    if (!dfe::ValidarChave(chave))
        throw EMotorNFeException(QStringLiteral("Chave \"") + valor + QStringLiteral("\" inválida."));
    FNFeChave = chave;
}

void TNFeConsulta::Clear()
{
    TNFeWebService::Clear();
    Protocolo.clear();
    DhRecbto = 0;
    FusoRecbto.clear();
    XMotivo.clear();
    versao.clear();
    // Environment and state keep the values of the last URL choice instead of being zeroed.
    TpAmb = FtpAmb;
    verAplic.clear();
    cStat = 0;
    cUF = FcUF;
    RetNFeDFe.clear();
    protNFe = TProcNFe();
    retCancNFe = TRetCancNFe();
    procEventoNFe.Clear();
}

void TNFeConsulta::DefinirURL()
{
    const TConfiguracoesNFe &c = FMotor.Configuracoes();
    int modelo = c.Geral.ModeloDF == moNFCe ? 65 : 55;
    QString uf = c.WebServices.UF();
    // With a key, model and state come from it: mid(20, 2) gives the model and the first two
    // digits the state code, overriding the configured ones.
    if (!FNFeChave.isEmpty()) {
        modelo = FNFeChave.mid(20, 2).toInt();
        uf = UFdoCodigo(FNFeChave.left(2).toInt());
    }
    TTipoAmbiente ambiente = c.WebServices.Ambiente;
    // The first loaded note's environment overrides the configured one; FtpAmb keeps the choice
    // for the request.
    if (FMotor.NotasFiscais.Count() > 0)
        ambiente = FMotor.NotasFiscais[0].NFe.Ide.tpAmb;
    FtpAmb = ambiente;
    LerServico(modelo, uf, ambiente, VersaoDFToDbl(c.Geral.VersaoDF));
}

void TNFeConsulta::DefinirDadosMsg()
{
    TGerador g;
    PrepararGerador(g);
    g.wGrupo(servico::RaizRequisicao(QStringLiteral("consSitNFe"), VersaoServico));
    g.wCampo(tcStr, QStringLiteral("EP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(FtpAmb));
    g.wCampo(tcStr, QStringLiteral("EP04"), QStringLiteral("xServ"), 9, 9, 1, QStringLiteral("CONSULTAR"));
    g.wCampo(tcStr, QStringLiteral("EP05"), QStringLiteral("chNFe"), 44, 44, 1, FNFeChave);
    g.wGrupo(QStringLiteral("/consSitNFe"));
    DadosMsg = g.ArquivoFormatoXML;
}

QStringList TNFeConsulta::ElementosResultado() const
{
    return {QStringLiteral("NfeConsultaNF2Result"), QStringLiteral("NfeConsultaNFResult"),
            QStringLiteral("nfeResultMsg")};
}

QString TNFeConsulta::GerarPrefixoArquivo() const
{
    return FNFeChave;
}

void TNFeConsulta::SalvarEventos(const QString &retorno)
{
    // Only the text from the first procEventoNFe up to the answer's closing retConsSitNFe is
    // searched; without that closing tag, the rest of the answer is taken.
    const int inicio = retorno.indexOf(QLatin1String("<procEventoNFe"));
    if (inicio < 0)
        return;
    int fim = retorno.indexOf(QLatin1String("</retConsSitNFe"), inicio);
    const QString trecho = retorno.mid(inicio, fim < 0 ? -1 : fim - inicio);
    // Events are taken by occurrence until none is left. Each one's content is wrapped again with
    // the answer's version and the namespace, so it stands alone as a file.
    for (int n = 1;; ++n) {
        bool achou = false;
        const QString elemento = ExtrairElemento(trecho, QStringLiteral("procEventoNFe"), n);
        if (elemento.isEmpty())
            break;
        const QString conteudo = ExtrairConteudoElemento(elemento, QStringLiteral("procEventoNFe"), &achou);
        const QString xml = QStringLiteral("<procEventoNFe versao=\"") + versao + QStringLiteral("\" xmlns=\"") +
                            NAME_SPACE() + QStringLiteral("\">") + conteudo + QStringLiteral("</procEventoNFe>");
        const int id = xml.indexOf(QLatin1String("Id=\"ID"));
        // The event's Id (type, key and sequence: 52 digits) names the file; anything else in the
        // answer's attribute must not reach a path.
        QString nome = id >= 0 ? xml.mid(id + 6, 52) : QString();
        // 6 is the length of Id="ID, so the 52 characters after it should be the digits. A shorter
        // or non-digit value falls back to the current time, to the second.
        if (nome.size() != 52 || servico::Digitos(nome) != nome)
            nome = Agora().toString(QStringLiteral("yyyyMMddHHmmss"));
        // The event is read only to choose its folder by type, CNPJ and date.
        TRetEventoNFe leitura;
        leitura.Leitor.Arquivo = xml;
        leitura.LerXml();
        const QString pasta = FMotor.Configuracoes().Arquivos.GetPathEvento(
            leitura.InfEvento.DescricaoTipoEvento(), leitura.InfEvento.CNPJ, QString(), leitura.InfEvento.dhEvento);
        FMotor.Gravar(nome + QStringLiteral("-procEventoNFe.xml"), xml, pasta);
    }
}

bool TNFeConsulta::TratarResposta()
{
    TRetConsSitNFe r;
    r.Leitor.Arquivo = RetWS;
    r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = XMotivo;

    // The reported protocol follows a precedence. An old-style cancellation comes first, then any
    // cancellation event (the last one in order wins). The authorisation protocol is used only
    // when neither was found.
    bool cancelada = false;
    if (r.retCancNFe.cStat > 0) {
        retCancNFe = r.retCancNFe;
        Protocolo = r.retCancNFe.nProt;
        DhRecbto = r.retCancNFe.dhRecbto;
        cancelada = true;
    }
    protNFe = r.protNFe;
    procEventoNFe = r.procEventoNFe;
    for (const TRetEventoNFe &evento : procEventoNFe)
        for (const TRetInfEventoCollectionItem &item : evento.retEvento) {
            const TRetInfEvento &ret = item.RetInfEvento;
            if (ret.tpEvento == teCancelamento || ret.tpEvento == teCancSubst) {
                Protocolo = ret.nProt;
                DhRecbto = ret.dhRegEvento;
                Msg = ret.xMotivo;
                cancelada = true;
            }
        }
    if (!cancelada && !protNFe.nProt.isEmpty()) {
        Protocolo = protNFe.nProt;
        DhRecbto = protNFe.dhRecbto;
        FusoRecbto = protNFe.fusoRecbto;
        Msg = protNFe.xMotivo;
    }

    // Only a processed or cancelled code counts as success; any other code returns false before
    // notes or files are touched.
    const bool resultado = CstatProcessado(cStat) || CstatCancelada(cStat);
    if (!resultado)
        return false;

    TConfiguracoesNFe &c = FMotor.Configuracoes();
    // Without loaded notes (as after Consultar with a key), only event files can be saved. That
    // needs events asked for, saving on, and an answer that carries one.
    if (FMotor.NotasFiscais.Count() == 0) {
        if (ExtrairEventos && c.Arquivos.Salvar && RetWS.contains(QLatin1String("<procEventoNFe")))
            SalvarEventos(RetWS);
        return true;
    }

    for (int i = 0; i < FMotor.NotasFiscais.Count(); ++i) {
        NotaFiscal &nota = FMotor.NotasFiscais[i];
        // Only the note whose key was queried is changed.
        if (nota.NumID() != FNFeChave)
            continue;
        // The note is rewritten when the answer has a protocol part, unless it is cancelled with
        // AtualizarXMLCancelado off; a processed protocol always rewrites it. Example: cancelled
        // code, option off and protocol not processed give no update, but cStat below is still
        // stored.
        bool atualizar = !r.XMLprotNFe.isEmpty() && !(CstatCancelada(cStat) && !c.Geral.AtualizarXMLCancelado);
        atualizar = atualizar || CstatProcessado(protNFe.cStat);
        // With ValidarDigest, a protocol digest that differs from the note's signature, ignoring
        // case, stops the query with an exception.
        if (c.Geral.ValidarDigest && !protNFe.digVal.isEmpty() &&
            nota.NFe.signature.DigestValue.toUpper() != protNFe.digVal.toUpper())
            throw EMotorNFeException(QStringLiteral("DigestValue do documento ") + FNFeChave +
                                     QStringLiteral(" não confere."));
        nota.NFe.procNFe.cStat = cStat;
        if (atualizar) {
            // A cancelled note with the option on keeps its own XML. It gets the cancellation's
            // protocol, time and reason, and is then regenerated.
            if (CstatCancelada(cStat) && c.Geral.AtualizarXMLCancelado) {
                TProcNFe &p = nota.NFe.procNFe;
                p.tpAmb = TpAmb;
                p.verAplic = verAplic;
                p.chNFe = FNFeChave;
                p.dhRecbto = DhRecbto;
                p.fusoRecbto = FusoRecbto;
                p.nProt = Protocolo;
                p.digVal = protNFe.digVal;
                p.cStat = cStat;
                p.xMotivo = XMotivo;
                p.Versao = protNFe.Versao;
                nota.GerarXML();
            } else {
                // Otherwise a new nfeProc is built from the note's original XML and the answer's
                // protocol text. A note already wrapped in nfeProc is unwrapped first so it is not
                // wrapped twice, and the original is replaced only when writing succeeds.
                const QString versaoProt = protNFe.Versao.isEmpty() ? VersaoServico : protNFe.Versao;
                TProcNFe novo = protNFe;
                nota.NFe.procNFe = novo;
                TProcNFe montagem;
                montagem.XML_NFe = RemoverDeclaracaoXML(nota.XMLOriginal());
                if (montagem.XML_NFe.contains(QLatin1String("<nfeProc")))
                    montagem.XML_NFe = ExtrairNFe(montagem.XML_NFe);
                montagem.XML_prot = r.XMLprotNFe;
                montagem.Versao = versaoProt;
                TProcNFeW escritor(&montagem);
                if (escritor.GerarXML())
                    nota.SetXMLOriginal(escritor.Gerador.ArquivoFormatoXML);
            }
        }
        // With events, RetNFeDFe joins the note's nfeProc content and every event's XML under one
        // NFeDFe root, both marked with the answer's version.
        if (procEventoNFe.Count() > 0) {
            const QString proc = ExtrairConteudoElemento(nota.XMLOriginal(), QStringLiteral("nfeProc"));
            QString eventos;
            for (const TRetEventoNFe &ev : procEventoNFe)
                eventos += ev.XML;
            RetNFeDFe = CUTF8DeclaracaoXML() + QStringLiteral("<NFeDFe><procNFe versao=\"") + versao +
                        QStringLiteral("\">") + proc + QStringLiteral("</procNFe><procEventoNFe versao=\"") + versao +
                        QStringLiteral("\">") + eventos + QStringLiteral("</procEventoNFe></NFeDFe>");
        }
        // Files are written only when saving is on and the note was updated. The combined file is
        // written if built, the note under its existing name when that file exists, and again
        // under the computed name when that differs.
        if (c.Arquivos.Salvar && atualizar) {
            const QString pasta =
                c.Arquivos.GetPathNFe(nota.NFe.Ide.dEmi, nota.NFe.Emit.CNPJCPF, nota.NFe.Emit.IE, nota.NFe.Ide.modelo);
            if (!RetNFeDFe.isEmpty())
                FMotor.Gravar(FNFeChave + QStringLiteral("-NFeDFe.xml"), RetNFeDFe, pasta);
            if (!nota.NomeArq.isEmpty() && QFile::exists(nota.NomeArq))
                FMotor.Gravar(nota.NomeArq, nota.XMLOriginal());
            const QString calculado = nota.CalcularNomeArquivoCompleto();
            if (calculado != nota.NomeArq)
                FMotor.Gravar(calculado, nota.XMLOriginal());
            if (ExtrairEventos)
                SalvarEventos(RetWS);
        }
    }
    return true;
}

QString TNFeConsulta::GerarMsgLog() const
{
    // The key fills both the identifier line and the access-key line.
    return QStringLiteral("Versão Layout: %1 \r\nIdentificador: %2 \r\nAmbiente: %3 \r\nVersão Aplicativo: %4 \r\n"
                          "Status Código: %5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\nChave Acesso: %8 \r\n"
                          "Recebimento: %9 \r\nProtocolo: %10 \r\nDigest Value: %11 \r\n")
        .arg(versao, FNFeChave, servico::TextoAmbiente(TpAmb), verAplic, QString::number(cStat), XMotivo,
             UFdoCodigo(cUF), FNFeChave, servico::TextoDataHora(DhRecbto), Protocolo, protNFe.digVal);
}
