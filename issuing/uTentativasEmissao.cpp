#include "issuing/uTentativasEmissao.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uTipos.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/DataHoraDFe.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/SessaoBD.h"
#include "hostdb/StatusNFe.h"
#include "hostdb/TabelasNFe.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uTiposEmissao.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace
{

// The note of the engine after the consultation: the processed note (nfeProc) when the protocol was
// joined, else the signed note.
QString xmlDaNota(TMotorNFe &motor)
{
    if (motor.NotasFiscais.Count() == 0)
        return QString();
    NotaFiscal &n = motor.NotasFiscais[0];
    if (n.XMLOriginal().contains(QLatin1String("<nfeProc")))
        return n.XMLOriginal();
    return n.XMLAssinadoAtual();
}

// Loads the stored note and signs it again when it was stored before signing. False (set emptied)
// when the note cannot be loaded or signed: the caller then consults by key.
bool carregaNotaArmazenada(TMotorNFe &motor, const QString &xml)
{
    try {
        motor.NotasFiscais.LoadFromString(xml, false);
        if (motor.NotasFiscais.Count() != 1) {
            motor.NotasFiscais.Clear();
            return false;
        }
        NotaFiscal &n = motor.NotasFiscais[0];
        if (n.NFe.signature.DigestValue.trimmed().isEmpty())
            n.Assinar();
        return true;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        motor.NotasFiscais.Clear();
        return false;
    }
}

// Records an attempt found authorised or denied: the attempt row, the sale and the note number (so
// that the next order does not get the same number again) in one transaction, then the issued XML in
// the month folder. False (nothing written, logged) when the transaction failed: the row stays as it
// was and is consulted again at the next attempt.
bool registraProcessada(const QSqlRecord &linha, const TConsultaTentativa &c, int controleEst3a, QString *erro)
{
    const int controle = CampoInteiro(linha.value(QStringLiteral("Controle")));
    const QString chave = CampoTexto(linha.value(QStringLiteral("NFE_CHAVE"))).trimmed();
    const int numero = CampoInteiro(linha.value(QStringLiteral("NumNota")));
    const QString serie = CampoTexto(linha.value(QStringLiteral("Serie")));
    const bool producao = CampoInteiro(linha.value(QStringLiteral("NFE_AMBIENTE"))) == StatusNFe::AmbienteProducao;
    // The number series of the note's own emission form (normal or SVC contingency).
    const bool contingencia = c.tpEmis == teSVCAN || c.tpEmis == teSVCRS;
    try {
        TransacaoBD transacao;
        RegistraLog(QStringLiteral("NF-e emitida, atualizando TabNotaEm.db"));
        AtualizaTentativaConsultada(controle, StatusNFe::ParaTabela(c.cStat), c.dataHora, c.protocolo, c.xml);
        RegistraLog(QStringLiteral("Atualizando TabEst3a.db"));
        AtualizaVendaEmitida(controleEst3a, producao, chave, c.dataHora.date(), numero, serie);
        const bool producaoAtual = Configuracoes.AmbienteEmissao == taProducao;
        if (producao == producaoAtual && numero > TNFE::UltimoNumeroNota(Configuracoes.AmbienteEmissao, contingencia) &&
            !TNFE::AtualizaNumeroNota(numero, contingencia))
            throw EDatabaseError(QStringLiteral("Não foi possível atualizar o número da NF-e (") +
                                 QString::number(numero) + QStringLiteral(") em TabConfig2."));
        transacao.confirma();
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        *erro = QStringLiteral("Erro ao atualizar os dados da nota emitida em TabNotaEM.db: ") + e.mensagem();
        RegistraLog(*erro);
        return false;
    }
    Sessao.ControleNotaEM = controle;
    CopiaXMLParaPastaDoMes(chave);
    return true;
}

// The emission form of a stored note: its tpEmis, else the key's (its 35th digit).
TTipoEmissao formaEmissao(TMotorNFe &motor, const QString &chave)
{
    if (motor.NotasFiscais.Count() > 0)
        return motor.NotasFiscais[0].NFe.Ide.tpEmis;
    const QString digitos = SomenteNumeros(chave);
    bool ok = false;
    const TTipoEmissao t = digitos.size() == 44 ? StrToTpEmis(ok, digitos.mid(34, 1)) : teNormal;
    return ok ? t : teNormal;
}

} // namespace

QString CopiaXMLParaPastaDoMes(const QString &chave)
{
    if (!dfe::ChaveParaArquivo(chave)) {
        if (!chave.isEmpty())
            RegistraLog(QStringLiteral("Chave de acesso inválida, o XML não foi copiado: \"") + chave +
                        QLatin1Char('"'));
        return QString();
    }
    const QString origem = Sessao.PastaNFeLocal + chave + QStringLiteral("-nfe.xml");
    if (!QFile::exists(origem))
        return QString();
    const QString pasta = Sessao.PastaNFe;
    const QString destino = pasta + chave + QStringLiteral(".xml");
    QString erro;
    QFile f(origem);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = f.errorString();
    } else {
        QDir().mkpath(pasta);
        const QByteArray dados = f.readAll();
        if (GravaArquivoInteiro(destino, dados, &erro))
            return destino;
    }
    RegistraLog(QStringLiteral("Erro ao copiar o arquivo \"") + origem + QStringLiteral("\" para a pasta \"") + pasta +
                QStringLiteral("\". Exception: ") + erro);
    return QString();
}

TConsultaTentativa ConsultaTentativa(const QSqlRecord &tentativa)
{
    TConsultaTentativa r;
    const QString xml = CampoTexto(tentativa.value(QStringLiteral("NFeXml")));
    const QString chave = CampoTexto(tentativa.value(QStringLiteral("NFE_CHAVE"))).trimmed();
    const QString semResposta = QStringLiteral("A consulta da NF-e no servidor do governo não foi efetuada.");

    TMotorNFe motor;
    if (!ConfiguraMotorNFe(motor, true) || Sessao.Certificado.NumeroSerie.isEmpty()) {
        RegistraLog(QStringLiteral("ERRO! Consulta não foi efetuada."));
        r.motivo = semResposta;
        return r;
    }
    TNFeConsulta &consulta = motor.WebServices.Consulta;
    try {
        const bool porXml = !xml.trimmed().isEmpty() && carregaNotaArmazenada(motor, xml);
        // A note built for the SVC contingency is only known there (and at the state later, when the
        // SVC hands it over): it is consulted where it was sent.
        r.tpEmis = formaEmissao(motor, chave);
        motor.Configuracoes().Geral.FormaEmissao = r.tpEmis;
        if (r.tpEmis == teSVCAN || r.tpEmis == teSVCRS)
            RegistraLog(QStringLiteral("NF-e emitida em contingência (tpEmis=") + TpEmisToStr(r.tpEmis) +
                        QStringLiteral("), consultando no serviço SVC"));
        RegistraLog(QStringLiteral("Consultando..."));
        if (porXml)
            motor.Consultar();
        else
            motor.Consultar(chave);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        RegistraLog(QStringLiteral("ERRO! Consulta não foi efetuada."));
        r.motivo = semResposta + QStringLiteral(" Mensagem de erro: ") + e.mensagem();
        return r;
    }
    r.cStat = consulta.cStat;
    RegistraLog(QStringLiteral("Retorno da consulta: ") + QString::number(r.cStat));
    r.protocolo = consulta.Protocolo;
    // SEFAZ's time as the instant it names, in the emitter's zone (without a known offset, a wall time
    // of the emitter's state).
    const QDateTime recebido = dfe::InstanteDe(consulta.DhRecbto, consulta.FusoRecbto);
    r.dataHora = recebido.isValid()      ? recebido.toTimeZone(FusoDoEmitente())
                 : consulta.DhRecbto > 0 ? QDateTime(dfe::ParaQDateTime(consulta.DhRecbto).date(),
                                                     dfe::ParaQDateTime(consulta.DhRecbto).time(), FusoDoEmitente())
                                         : AgoraDoEmitente();

    const int c = r.cStat;
    const QString retorno =
        QStringLiteral("Retorno da consulta: ") + QString::number(c) +
        (consulta.XMotivo.trimmed().isEmpty() ? QString() : QStringLiteral(" - ") + consulta.XMotivo.trimmed());
    if (StatusNFe::EhProcessada(c)) {
        r.situacao = TConsultaTentativa::Processada;
        r.xml = xmlDaNota(motor);
        if (r.xml.isEmpty())
            r.xml = xml;
        if (r.xml.isEmpty())
            r.xml = consulta.RetWS;
    } else if (c == StatusNFe::SefazNaoConsta) {
        r.situacao = TConsultaTentativa::NaoConsta;
    } else if (c <= 0) {
        // An answer without a status (empty, or not the consultation's answer) says nothing about
        // the note.
        r.motivo = QStringLiteral("O servidor do governo não devolveu uma resposta legível à consulta da NF-e.");
    } else if (StatusNFe::EhCanceladaSefaz(c)) {
        r.motivo = QStringLiteral("A NF-e consta como cancelada no servidor do governo (") + retorno +
                   QStringLiteral("); os registros desta venda precisam ser conferidos.");
    } else if (StatusNFe::EhPendente(c) || c == StatusNFe::BloqueioUsoIndevido) {
        r.motivo = QStringLiteral("O servidor do governo ainda não concluiu o processamento ou está paralisado (") +
                   retorno + QStringLiteral(").");
    } else {
        // A refusal of the consultation itself (wrong environment or state, an uncatalogued error...)
        // does not mean that SEFAZ lacks the note.
        r.motivo =
            QStringLiteral("A consulta foi recusada pelo servidor do governo (") + retorno + QStringLiteral(").");
    }
    return r;
}

TRecuperacaoTentativas ResolveTentativasAnteriores(int controleEst3a)
{
    TRecuperacaoTentativas r;
    RegistraLog(QStringLiteral("Verificando se é necessário novo registro em TabNotaEM.db"));
    QList<QSqlRecord> linhas;
    try {
        linhas = TentativasPendentes(controleEst3a);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(), QStringLiteral("Erro ao consultar a tabela de notas emitidas: ") + e.mensagem());
        r.erroConsulta = true;
        return r;
    }

    for (const QSqlRecord &linha : linhas) {
        const int controle = CampoInteiro(linha.value(QStringLiteral("Controle")));
        const int status = CampoInteiro(linha.value(QStringLiteral("NFeStatus")));
        const QString chave = CampoTexto(linha.value(QStringLiteral("NFE_CHAVE"))).trimmed();
        const bool criada = status == StatusNFe::Criada;
        if (!criada && !StatusNFe::EhPendente(status) && status != StatusNFe::BloqueioUsoIndevido)
            continue;
        // A row left at -1 may belong to a send whose answer never came back (the program ended during
        // the send, the answer was lost, or the records of an authorised note could not be written):
        // SEFAZ may hold that note already. It is consulted first, so that an authorised note is
        // recorded instead of being sent again, which SEFAZ would refuse as a duplicate at every later
        // attempt.
        if (criada && !dfe::ChaveParaArquivo(chave)) {
            r.controleReuso = controle;
            r.linhaReuso = linha;
            continue;
        }
        RegistraLog(QStringLiteral("Chave ") + chave + QStringLiteral(" está com status ") + QString::number(status) +
                    QStringLiteral(", será necessário consultar se o lote já foi processado..."));
        const TConsultaTentativa c = ConsultaTentativa(linha);
        QString motivo = c.motivo;
        switch (c.situacao) {
        case TConsultaTentativa::Processada:
            if (registraProcessada(linha, c, controleEst3a, &motivo)) {
                ++r.processadas;
                break;
            }
            [[fallthrough]];
        case TConsultaTentativa::Indeterminada:
            RegistraLog(QStringLiteral("NF-e chave ") + chave + QStringLiteral(" mantida com status ") +
                        QString::number(status) + QStringLiteral(": ") + motivo);
            ++r.indeterminadas;
            r.motivos << motivo;
            break;
        case TConsultaTentativa::NaoConsta:
            if (criada) {
                r.controleReuso = controle;
                r.linhaReuso = linha;
                break;
            }
            RegistraLog(QStringLiteral("NF-e não foi emitida, apagando TabNotaEm.Controle=") +
                        QString::number(controle));
            try {
                ApagaTentativa(controle);
            } catch (const Excecao &e) {
                RegistraLog(TextoErro(e));
            }
            break;
        }
    }
    return r;
}
