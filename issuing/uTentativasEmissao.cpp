#include "issuing/uTentativasEmissao.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uTipos.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/StatusNFe.h"
#include "hostdb/TabelasNFe.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uTiposEmissao.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace
{

QString textoErro(const Excecao &e)
{
    return QStringLiteral("Ocorreu um erro do tipo ") + e.className() + QStringLiteral(" com a mensagem: ") +
           e.mensagem();
}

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
        RegistraLog(textoErro(e));
        motor.NotasFiscais.Clear();
        return false;
    }
}

// Records an attempt found authorised or denied: the attempt row, the sale, the issued XML in the
// month folder and the note number (so that the next order does not get the same number again).
void registraProcessada(const QSqlRecord &linha, const TConsultaTentativa &c, int controleEst3a)
{
    const int controle = CampoInteiro(linha.value(QStringLiteral("Controle")));
    const QString chave = CampoTexto(linha.value(QStringLiteral("NFE_CHAVE"))).trimmed();
    const int numero = CampoInteiro(linha.value(QStringLiteral("NumNota")));
    const QString serie = CampoTexto(linha.value(QStringLiteral("Serie")));
    const bool producao = CampoInteiro(linha.value(QStringLiteral("NFE_AMBIENTE"))) == StatusNFe::AmbienteProducao;
    try {
        RegistraLog(QStringLiteral("NF-e emitida, atualizando TabNotaEm.db"));
        AtualizaTentativaConsultada(controle, StatusNFe::ParaTabela(c.cStat), c.dataHora, c.protocolo, c.xml);
        RegistraLog(QStringLiteral("Atualizando TabEst3a.db"));
        AtualizaVendaEmitida(controleEst3a, producao, chave, c.dataHora.date(), numero, serie);
    } catch (const Excecao &e) {
        RegistraLog(textoErro(e));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao atualizar os dados da nota emitida em TabNotaEM.db: ") + e.mensagem());
    }
    Sessao.ControleNotaEM = controle;
    CopiaXMLParaPastaDoMes(chave);
    const bool producaoAtual = Configuracoes.AmbienteEmissao == taProducao;
    if (producao == producaoAtual &&
        numero > TNFE::UltimoNumeroNota(Configuracoes.AmbienteEmissao, DadosEtapa1.Contingencia))
        TNFE::AtualizaNumeroNota(numero, DadosEtapa1.Contingencia);
}

} // namespace

QString CopiaXMLParaPastaDoMes(const QString &chave)
{
    const QString origem = Sessao.PastaNFeLocal + chave + QStringLiteral("-nfe.xml");
    if (chave.isEmpty() || !QFile::exists(origem))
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

    TMotorNFe motor;
    if (!ConfiguraMotorNFe(motor, true) || Sessao.Certificado.NumeroSerie.isEmpty()) {
        RegistraLog(QStringLiteral("ERRO! Consulta não foi efetuada."));
        return r;
    }
    RegistraLog(QStringLiteral("Consultando..."));
    TNFeConsulta &consulta = motor.WebServices.Consulta;
    try {
        if (!xml.trimmed().isEmpty() && carregaNotaArmazenada(motor, xml))
            motor.Consultar();
        else
            motor.Consultar(chave);
    } catch (const Excecao &e) {
        RegistraLog(textoErro(e));
        RegistraLog(QStringLiteral("ERRO! Consulta não foi efetuada."));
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
    if (StatusNFe::EhPendente(c) || c == StatusNFe::BloqueioUsoIndevido) {
        // Still in processing, or the service stopped (108, 109) or blocked the query: SEFAZ has not
        // said whether the note exists, so the attempt is not forgotten.
        r.situacao = TConsultaTentativa::EmProcessamento;
    } else if (c == StatusNFe::SefazAutorizada || StatusNFe::EhDenegada(c)) {
        r.situacao = TConsultaTentativa::Processada;
        r.xml = xmlDaNota(motor);
        if (r.xml.isEmpty())
            r.xml = xml;
        if (r.xml.isEmpty())
            r.xml = consulta.RetWS;
    } else {
        r.situacao = TConsultaTentativa::Desconhecida;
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
        RegistraLog(textoErro(e));
        ExibeMensagem(1, QString(), QStringLiteral("Erro ao consultar a tabela de notas emitidas: ") + e.mensagem());
        r.erroConsulta = true;
        return r;
    }

    for (const QSqlRecord &linha : linhas) {
        const int controle = CampoInteiro(linha.value(QStringLiteral("Controle")));
        const int status = CampoInteiro(linha.value(QStringLiteral("NFeStatus")));
        const QString chave = CampoTexto(linha.value(QStringLiteral("NFE_CHAVE"))).trimmed();
        const bool criada = status == StatusNFe::Criada;
        if (!criada && !StatusNFe::EhPendente(status))
            continue;
        // A row left at -1 may belong to a send whose answer never came back (the program ended during
        // the send, or the answer was lost): SEFAZ may hold that note already. It is consulted first, so
        // that an authorised note is recorded instead of being sent again, which SEFAZ would refuse
        // as a duplicate at every later attempt.
        if (criada && SomenteNumeros(chave).size() != 44) {
            r.controleReuso = controle;
            continue;
        }
        RegistraLog(QStringLiteral("Chave ") + chave + QStringLiteral(" está com status ") + QString::number(status) +
                    QStringLiteral(", será necessário consultar se o lote já foi processado..."));
        const TConsultaTentativa c = ConsultaTentativa(linha);
        switch (c.situacao) {
        case TConsultaTentativa::Falhou:
        case TConsultaTentativa::EmProcessamento:
            ++r.indeterminadas;
            break;
        case TConsultaTentativa::Processada:
            registraProcessada(linha, c, controleEst3a);
            ++r.processadas;
            break;
        case TConsultaTentativa::Desconhecida:
            if (criada) {
                r.controleReuso = controle;
                break;
            }
            RegistraLog(QStringLiteral("NF-e não foi emitida, apagando TabNotaEm.Controle=") +
                        QString::number(controle));
            try {
                ApagaTentativa(controle);
            } catch (const Excecao &e) {
                RegistraLog(textoErro(e));
            }
            break;
        }
    }
    return r;
}
