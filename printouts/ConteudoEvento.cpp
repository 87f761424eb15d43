/*
 * Builds the printable texts for event receipts (correction letter, cancellation, recipient
 * manifestations, EPEC, cancellation by substitution) and for number-voiding receipts, and
 * resolves the font family and logo the forms use. MontarConteudoEvento slices the bare digits of
 * the access key into model, series, number and month/year. Per event type, it decides which
 * blocks show and where the watermark ends, and it fills emitter and recipient only when a note is
 * given. MontarConteudoInutilizacao works from the voiding return alone. Neither function draws
 * anything.
 */
#include "printouts/ConteudoEvento.h"

#include "engine/model/TNFe.h"
#include "engine/sefaz/TEventoNFe.h"
#include "engine/sefaz/TinutNFe.h"
#include "printouts/FormatosDANFE.h"
#include "printouts/PinturaRelatorio.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QDateTime>
#include <QFileInfo>

namespace danfe
{

namespace
{

// Keeps only digit characters, so a key or Id with a prefix or separators reduces to bare digits;
// input without digits yields an empty string.
QString digitos(const QString &texto)
{
    QString d;
    for (const QChar c : texto)
        if (c.isDigit())
            d += c;
    return d;
}

QString ambiente(TTipoAmbiente tpAmb)
{
    return tpAmb == taProducao ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL");
}

QString endereco(const TEndereco &e)
{
    QString t = e.xLgr.trimmed() + QStringLiteral(", ") + e.nro.trimmed();
    if (!e.xCpl.trimmed().isEmpty())
        t += QLatin1Char(' ') + e.xCpl.trimmed();
    return t;
}

// The formatted CNPJ/CPF wins; when formatting yields empty, the foreign id is used instead, and
// the emitter passes an empty one.
ParteEvento parte(const QString &nome, const QString &cnpjcpf, const QString &idEstrangeiro, const TEndereco &e,
                  const QString &ie)
{
    ParteEvento p;
    p.nome = nome;
    p.cnpjcpf = FormatarCNPJouCPF(cnpjcpf);
    if (p.cnpjcpf.isEmpty())
        p.cnpjcpf = idEstrangeiro;
    p.endereco = endereco(e);
    p.bairro = e.xBairro;
    p.cep = FormatarCEP(e.CEP);
    p.municipio = e.xMun;
    p.fone = FormatarFone(e.fone);
    p.uf = e.UF;
    p.ie = ie;
    return p;
}

// Parts of the key by position, counted from 1.
QString trecho(const QString &chave, int de, int ate)
{
    // QString::mid clamps out-of-range positions, so a short or empty key gives short or empty
    // pieces rather than failing. Example: positions 26 to 28 become mid(25, 3).
    return chave.mid(de - 1, ate - de + 1);
}

} // namespace

// Any event type not listed gets the generic placeholder title.
QString TituloEvento(TTpEvento tipo)
{
    switch (tipo) {
    case teCCe:
        return QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA");
    case teCancelamento:
        return QStringLiteral("CANCELAMENTO DE NF-E");
    case teManifDestConfirmacao:
        return QStringLiteral("CONFIRMAÇÃO DA OPERAÇÃO");
    case teManifDestCiencia:
        return QStringLiteral("CIÊNCIA DA EMISSÃO/OPERAÇÃO");
    case teManifDestDesconhecimento:
        return QStringLiteral("DESCONHECIMENTO DA OPERAÇÃO");
    case teManifDestOperNaoRealizada:
        return QStringLiteral("OPERAÇÃO NÃO REALIZADA");
    case teEPECNFe:
        return QStringLiteral("EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC");
    case teCancSubst:
        return QStringLiteral("CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO");
    default:
        return QStringLiteral("NOME DO EVENTO");
    }
}

ConteudoEvento MontarConteudoEvento(const TInfEventoCollectionItem &item, const TNFe *nfe, const TMotorNFeDANFeRL &o)
{
    const TInfEvento &ev = item.InfEvento;
    const TDetEvento &det = ev.detEvento;
    const TRetInfEvento &ret = item.RetInfEvento;
    ConteudoEvento c;
    c.titulo = TituloEvento(ev.tpEvento);

    const QString chave = digitos(ev.chNFe);
    c.chave = chave;
    c.chaveFormatada = FormatarChaveAcesso(chave);
    // With digits 26 to 34 equal to "000000123", the number becomes "000.000.123".
    c.modelo = trecho(chave, 21, 22);
    c.serie = trecho(chave, 23, 25);
    c.numero =
        trecho(chave, 26, 28) + QLatin1Char('.') + trecho(chave, 29, 31) + QLatin1Char('.') + trecho(chave, 32, 34);
    // Positions 5 to 6 come before positions 3 to 4. For a key starting "352404", this gives
    // "04/24".
    c.mesAno = trecho(chave, 5, 6) + QLatin1Char('/') + trecho(chave, 3, 4);

    c.orgao = QString::number(ev.cOrgao());
    c.ambiente = ambiente(ev.tpAmb);
    c.dataHoraEvento = FormatarDataHora(ev.dhEvento);
    c.codigoEvento = ev.TipoEvento();
    // The event's own description is preferred, and the detail's description is used only when
    // that is empty.
    c.descricaoEvento = ev.DescEvento().isEmpty() ? det.descEvento : ev.DescEvento();
    c.sequencia = QString::number(ev.nSeqEvento);
    c.versao = ev.versaoEvento;
    c.status = QString::number(ret.cStat) + QStringLiteral(" - ") + ret.xMotivo;
    c.protocolo = ret.nProt;
    c.dataHoraRegistro = FormatarDataHora(ret.dhRegEvento);

    // These cases only clear flags and set the watermark end. Cancellation by substitution and any
    // other type keep the struct's initial values.
    switch (ev.tpEvento) {
    case teCCe:
        c.mostraJustificativa = false;
        c.posicaoMarca = PosicaoMarcaDagua::FimCorrecao;
        break;
    case teCancelamento:
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
        c.mostraCondicoes = false;
        c.mostraCorrecao = false;
        c.posicaoMarca = PosicaoMarcaDagua::FimDestinatario;
        break;
    case teEPECNFe:
        c.mostraJustificativa = false;
        c.mostraCorrecao = false;
        c.posicaoMarca = PosicaoMarcaDagua::FimCorrecao;
        break;
    default:
        break;
    }

    c.tituloCondicoes = QStringLiteral("CONDIÇÕES DE USO");
    switch (ev.tpEvento) {
    case teCCe:
        c.condicoes = det.xCondUso();
        // Each ';' starts a new line, and ": I" gets a break after the colon so that an
        // enumeration starting with "I" begins on its own line.
        c.condicoes.replace(QLatin1Char(';'), QLatin1Char('\n')).replace(QStringLiteral(": I"), QStringLiteral(":\nI"));
        c.correcao = det.xCorrecao;
        c.correcao.replace(QLatin1Char(';'), QLatin1Char('\n'));
        break;
    case teCancelamento:
    case teManifDestOperNaoRealizada:
        c.justificativa = det.xJust;
        break;
    case teEPECNFe: {
        c.tituloCondicoes = QStringLiteral("DESCRIÇÃO");
        QString destinatario = FormatarCNPJouCPF(det.dest.CNPJCPF);
        if (destinatario.isEmpty())
            destinatario = det.dest.idEstrangeiro;
        // The labels are padded to one width so the values line up in a monospaced font.
        c.condicoes = QStringLiteral("Destinatário    : ") + destinatario + QLatin1Char('\n') +
                      QStringLiteral("Valor da Nota   : ") + FormatarValor(det.vNF) + QLatin1Char('\n') +
                      QStringLiteral("Valor do ICMS   : ") + FormatarValor(det.vICMS) + QLatin1Char('\n') +
                      QStringLiteral("Valor do ICMS ST: ") + FormatarValor(det.vST);
        break;
    }
    case teCancSubst:
        // The justification comes first, with the referenced key on the line below.
        c.justificativa = det.xJust + QLatin1Char('\n') + det.chNFeRef;
        break;
    default:
        break;
    }

    // Without a note, the party blocks stay empty and mostraPartes keeps its initial value.
    if (nfe) {
        c.mostraPartes = true;
        c.emitente = parte(nfe->Emit.xNome, nfe->Emit.CNPJCPF, QString(), nfe->Emit.EnderEmit, nfe->Emit.IE);
        c.destinatario =
            parte(nfe->Dest.xNome, nfe->Dest.CNPJCPF, nfe->Dest.idEstrangeiro, nfe->Dest.EnderDest, nfe->Dest.IE);
    }

    // The system name always goes in the footer, but the print timestamp appears only when a user
    // is set.
    c.rodapeSistema = o.Sistema;
    if (!o.Usuario.isEmpty())
        c.rodapeUsuario = QStringLiteral("DATA / HORA DA IMPRESSÃO: ") + FormatarAgora(chave.left(2).toInt()) +
                          QStringLiteral(" - ") + o.Usuario;
    // The report title is the digits of the event Id, not the access key.
    c.tituloRelatorio = digitos(ev.Id);
    return c;
}

QString LinhaCreditoInutilizacao()
{
    return QStringLiteral("Ravendo - motor NF-e para Linux - www.quintara.com.br");
}

ConteudoInutilizacao MontarConteudoInutilizacao(const TinutNFe &inut, const TMotorNFeDANFeRL &o)
{
    const TRetInutNFe &r = inut.RetInutNFe;
    ConteudoInutilizacao c;
    c.orgao = QString::number(r.cUF);
    c.ambiente = ambiente(r.tpAmb);
    c.ano = QString::number(r.ano);
    c.modelo = QString::number(r.Modelo);
    c.serie = QString::number(r.Serie);
    c.numeracao = QString::number(r.nNFIni) + QStringLiteral(" a ") + QString::number(r.nNFFin);
    c.status = QString::number(r.cStat) + QStringLiteral(" - ") + r.xMotivo;
    // The protocol number and its receipt time share one field, separated by a space.
    c.protocolo = r.nProt + QLatin1Char(' ') + FormatarDataHora(r.dhRecbto);
    c.justificativa = r.xJust;

    c.rodapeData = QStringLiteral("DATA E HORA DA IMPRESSÃO: ") + FormatarAgora(r.cUF);
    // System and user are joined with " - " when both are present. A blank system with user "ana"
    // gives "ana", and when both are empty the fixed credit line takes their place.
    QString sistema = o.Sistema.trimmed();
    if (!o.Usuario.isEmpty())
        sistema = sistema.isEmpty() ? o.Usuario : sistema + QStringLiteral(" - ") + o.Usuario;
    c.rodapeSistema = sistema.isEmpty() ? LinhaCreditoInutilizacao() : sistema;
    return c;
}

FamiliaFonte FamiliaDoComponente(const TMotorNFeDANFeRL &o)
{
    // Times New Roman is returned for its own case and for any value outside the listed ones.
    switch (o.Fonte.Nome) {
    case nfCourierNew:
        return FamiliaFonte::CourierNew;
    case nfArial:
        return FamiliaFonte::Arial;
    case nfTimesNewRoman:
        break;
    }
    return FamiliaFonte::TimesNewRoman;
}

QImage LogoDoComponente(const TMotorNFeDANFeRL &o)
{
    const QString logo = o.Logo;
    // An empty logo gives a null image, which the forms can test before drawing.
    if (logo.isEmpty())
        return QImage();
    QImage imagem;
    // Image data in the text may hold NUL characters, which no file name has.
    if (!logo.contains(QChar(0)) && QFileInfo(logo).isFile())
        imagem.load(logo);
    else
        imagem.loadFromData(logo.toLatin1());
    return imagem;
}

} // namespace danfe
