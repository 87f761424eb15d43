/*
 * Builds and sends three kinds of e-mail: an issued NF-e with its DANFE PDF and XML for the
 * client, a free-text message with an optional zip, and a support report of logs and INI files.
 * The client and free-text messages take the host's [Email] settings through LeConfiguracaoEmail
 * and ParametrosSMTPDoHost. The support report uses its own account from the [Suporte] section.
 * Each send runs inside comTratamento, which owns the temporary files, turns a caught exception
 * into a log line, a message box and a false result, and deletes the files afterwards.
 * executaEnvio is the one place that checks the envelope sender and calls EnviaSMTP.
 */
#include "operations/uEnviaEmail.h"

#include "app/uTipos.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/sefaz/TMotorNFe.h"
#include "issuing/uDANFeEmissao.h"
#include "operations/Compactacao.h"
#include "operations/MensagemMIME.h"
#include "operations/TemporariosEmail.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Sistema.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QFile>
#include <QFileInfo>

namespace
{

// A failure of one sending, reported as the program reports it.
RAVENDO_EXCECAO(EEnvioEmail, Excecao);

// [Suporte] values are read through ValorConfiguracao, except Senha, which is read from the run
// configuration directly.
const QString kSecaoEmail = QStringLiteral("Email");
const QString kSecaoSuporte = QStringLiteral("Suporte");
// Default link for the client e-mail. The [Email] PortalNFe key replaces it through
// EnderecoConsultaNFe.
const QString kPortalNFe = QStringLiteral("https://www.nfe.fazenda.gov.br/portal/consulta.aspx?tipoConsulta=completa");

QString escapaHTML(const QString &texto)
{
    // Qt's escaping of <, >, & and double quotes, applied to names and free text placed in the
    // HTML bodies.
    return texto.toHtmlEscaped();
}

QString descricaoTLS(ModoTLS modo)
{
    // Used only in the log line written by executaEnvio.
    switch (modo) {
    case ModoTLS::Implicito:
        return QStringLiteral("TLS implícito");
    case ModoTLS::STARTTLS:
        return QStringLiteral("STARTTLS");
    case ModoTLS::Nenhum:
        break;
    }
    return QStringLiteral("sem TLS");
}

QStringList arquivosCA()
{
    QStringList r;
    const QString lista = ValorConfiguracao(kSecaoEmail, QStringLiteral("ArquivosCA"), QString());
    // The [Email] ArquivosCA value is a semicolon list whose pieces are trimmed and blanks
    // dropped, so "a.pem; ;b.pem" gives two files.
    for (const QString &parte : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString a = parte.trimmed();
        if (!a.isEmpty())
            r << a;
    }
    return r;
}

// Builds the message's envelope and hands it to the server; throws EEnvioEmail on failure.
void executaEnvio(const ParametrosSMTP &smtp, const QString &remetenteEnvelope, const MensagemMIME &mensagem)
{
    // The envelope sender is checked before anything is logged or the server is contacted.
    if (!MensagemMIME::EnderecoSimples(remetenteEnvelope))
        throw EEnvioEmail(QStringLiteral("Endereço de e-mail do remetente inválido: \"") + remetenteEnvelope +
                          QLatin1Char('"'));
    // The log names the recipients, server, port, TLS mode and login, but not the password.
    RegistraLog(QStringLiteral("Enviando e-mail para ") + mensagem.Destinatarios().join(QStringLiteral(", ")) +
                QStringLiteral(" pelo servidor ") + smtp.servidor + QLatin1Char(':') + QString::number(smtp.porta) +
                QStringLiteral(" (") + descricaoTLS(smtp.tls) +
                (smtp.autenticar ? QStringLiteral(", autenticado como ") + smtp.usuario : QString()) +
                QStringLiteral(")."));
    QString erro;
    // The message text is generated here. A false return becomes an EEnvioEmail carrying the SMTP
    // error, so comTratamento reports it.
    if (!EnviaSMTP(smtp, remetenteEnvelope, mensagem.Destinatarios(), mensagem.Gera(), &erro))
        throw EEnvioEmail(erro);
    RegistraLog(QStringLiteral("E-mail enviado para ") + mensagem.Destinatarios().join(QStringLiteral(", ")) +
                QLatin1Char('.'));
}

QStringList destinatariosDe(const QString &texto)
{
    QStringList enderecos;
    QString invalido;
    // Any malformed address aborts the whole send, quoting that address. A text with no address at
    // all is a separate failure.
    if (!MensagemMIME::SeparaEnderecos(texto, enderecos, &invalido))
        throw EEnvioEmail(QStringLiteral("Endereço de e-mail inválido: \"") + invalido + QLatin1Char('"'));
    if (enderecos.isEmpty())
        throw EEnvioEmail(QStringLiteral("Nenhum destinatário informado."));
    return enderecos;
}

void reportaFalha(const QString &rotina, const QString &classe, const QString &mensagem, const QString &destinatario,
                  int estilo)
{
    // Logs first, then shows the box with the recipient. estilo comes through unchanged from the
    // caller.
    RegistraLog(TextoErro(classe, mensagem, rotina));
    CaixaMensagem(QStringLiteral("Ocorreu um erro no envio do e-mail: ") + mensagem + QLatin1Char('\r') +
                      QStringLiteral("Destinatário: ") + destinatario,
                  QString(), estilo, false);
}

// Runs one sending with the program's failure handling: any exception is reported and counts as not
// sent; the temporary files go in every case.
template <class F> bool comTratamento(const QString &rotina, const QString &destinatario, int estilo, F envio)
{
    // Created before the send, so every file registered in it is removed after both success and
    // failure.
    TemporariosEmail temporarios;
    bool enviado = false;
    try {
        envio(temporarios);
        enviado = true;
    } catch (const Excecao &e) {
        reportaFalha(rotina, e.className(), e.mensagem(), destinatario, estilo);
    } catch (const std::exception &e) {
        reportaFalha(rotina, QStringLiteral("Exception"), QString::fromUtf8(e.what()), destinatario, estilo);
    }
    QString erro;
    // A cleanup failure is logged and shown but does not change the returned outcome.
    if (!temporarios.Apaga(&erro)) {
        RegistraLog(QStringLiteral("Erro na finalização do envio de e-mail: ") + erro);
        ExibeMensagem(1, QString(),
                      QStringLiteral("Ocorreu um erro na finalização do envio de e-mail. Mensagem de erro: ") + erro);
    }
    return enviado;
}

QByteArray leArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EEnvioEmail(QStringLiteral("Não foi possível ler o arquivo ") + arquivo + QStringLiteral(": ") +
                          f.errorString());
    // The whole file is read into memory for the MIME attachment.
    return f.readAll();
}

QString cabecalhoHTML(const QString &nome, bool emParagrafo)
{
    // The two headers differ only in wrapping the escaped name in a paragraph.
    return emParagrafo ? QStringLiteral("<HTML><BODY><P><FONT FACE=\"Verdana\" size=\"5\"><I><B>") + escapaHTML(nome) +
                             QStringLiteral("</B></I></FONT></P><HR>")
                       : QStringLiteral("<HTML><BODY><FONT FACE=\"Verdana\" size=\"5\"><I><B>") + escapaHTML(nome) +
                             QStringLiteral("</B></I></FONT><HR>");
}

// Names inside an INI whose values are secrets: they are blanked in the support report.
bool chaveSecreta(const QByteArray &chave)
{
    // Matches the trimmed key name without regard to case. Any key containing one of these words
    // counts, so "SenhaBanco" and "ApiToken" are secret.
    const QByteArray c = chave.trimmed().toLower();
    for (const char *s : {"senha", "password", "passwd", "token", "secret", "segredo"}) {
        if (c.contains(s))
            return true;
    }
    // "pin" counts only as the whole name or its ending: "CertPIN" is secret, "Pinagem" is not.
    return c == "pin" || c.endsWith("pin");
}

QByteArray ocultaSegredosINI(const QByteArray &conteudo)
{
    QByteArray r;
    r.reserve(conteudo.size());
    qsizetype inicio = 0;
    // Walks the data line by line, keeping each line's own ending, so the copy keeps the file's
    // layout.
    while (inicio < conteudo.size()) {
        qsizetype fim = conteudo.indexOf('\n', inicio);
        // A last line without a newline ends at the end of the data.
        fim = fim < 0 ? conteudo.size() : fim + 1;
        QByteArray linha = conteudo.mid(inicio, fim - inicio);
        const qsizetype igual = linha.indexOf('=');
        // Only key=value lines are checked. A line whose '=' is in the first column, or that
        // starts with ';', is left alone.
        if (igual > 0 && !linha.trimmed().startsWith(';') && chaveSecreta(linha.left(igual))) {
            QByteArray final;
            // The original ending is kept, so CRLF files stay CRLF after masking.
            if (linha.endsWith("\r\n"))
                final = "\r\n";
            else if (linha.endsWith('\n'))
                final = "\n";
            // An empty value is kept as it is, so the report still shows that the key is unset.
            // "Senha = abc" becomes "Senha =***" with its original ending.
            if (!linha.mid(igual + 1).trimmed().isEmpty())
                linha = linha.left(igual + 1) + "***" + final;
        }
        r += linha;
        inicio = fim;
    }
    return r;
}

// The support report's files: every log and INI under the program's folder, and the exchange folder
// stored as "XML". INI values that are secrets are blanked.
QList<EntradaCompactacao> arquivosSuporte(const QString &excluir)
{
    QList<EntradaCompactacao> entradas;
    // The archive being built is excluded by absolute path so it does not pack itself.
    const QString excluido = QFileInfo(excluir).absoluteFilePath();
    for (EntradaCompactacao &e :
         ArquivosDaPasta(PastaExecutavel(), {QStringLiteral("*.log"), QStringLiteral("*.ini")}, true)) {
        if (QFileInfo(e.arquivo).absoluteFilePath() == excluido)
            continue;
        if (e.nome.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive)) {
            QFile f(e.arquivo);
            // An INI that cannot be opened is left out of the report rather than stopping it.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // INI entries carry the masked content in dados. Log entries are added as listed.
            e.dados = ocultaSegredosINI(f.readAll());
        }
        entradas.append(e);
    }
    // Added only when the session names an exchange folder.
    if (!Sessao.PastaXMLs.isEmpty())
        entradas += ArquivosDaPasta(Sessao.PastaXMLs, {QStringLiteral("*")}, true, QStringLiteral("XML/"));
    return entradas;
}

QString identificacaoCliente()
{
    const QString configurada = ValorConfiguracao(kSecaoSuporte, QStringLiteral("Cliente"), QString());
    if (!configurada.isEmpty())
        return configurada;
    // Without a configured name, uses the emitter's CNPJ digits, a dash and the company name, such
    // as "12345678000190 - Loja".
    return SomenteNumeros(DadosEmitente.CNPJ) + QStringLiteral(" - ") + DadosEmitente.RazaoSocial;
}

QByteArray senhaSuporte()
{
    // A configured password file takes priority over the Senha key. A file that cannot be read
    // aborts the send with its error.
    const QString arquivo = ValorConfiguracao(kSecaoSuporte, QStringLiteral("ArquivoSenha"), QString());
    if (!arquivo.isEmpty()) {
        QString erro;
        const std::optional<QByteArray> senha = RepositorioCertificados::LerArquivoSenha(arquivo, &erro);
        if (!senha)
            throw EEnvioEmail(erro);
        return *senha;
    }
    // Read from the same source that SuporteConfigurado checks.
    return ConfiguracaoExecucao().ReadString(kSecaoSuporte, QStringLiteral("Senha"), QString()).toUtf8();
}

} // namespace

TConfiguracaoEmail LeConfiguracaoEmail()
{
    TConfiguracaoEmail c;
    const TIniFile *ini = IniHost();
    // Without a host INI, the defaults of TConfiguracaoEmail are returned.
    if (!ini)
        return c;
    // Absent keys mean authenticating and not requiring TLS.
    c.AutenticarSMTP = ini->ReadBool(kSecaoEmail, QStringLiteral("AutenticarSMTP"), true);
    c.RequerSSL = ini->ReadBool(kSecaoEmail, QStringLiteral("RequerSSL"), false);
    c.LoginServer = ini->ReadString(kSecaoEmail, QStringLiteral("LoginServer"), QString()).trimmed();
    c.HomeAddr = ini->ReadString(kSecaoEmail, QStringLiteral("HomeAddr"), QString()).trimmed();
    // Only the password is not trimmed, so any spaces in it are kept.
    c.Password = ini->ReadString(kSecaoEmail, QStringLiteral("Password"), QString());
    c.SMTPServer = ini->ReadString(kSecaoEmail, QStringLiteral("SMTPServer"), QString()).trimmed();
    c.PortaSMTP = ini->ReadString(kSecaoEmail, QStringLiteral("PortaSMTP"), QString());
    return c;
}

QString RemetenteEmail(const TConfiguracaoEmail &config)
{
    // The host's HomeAddr takes priority; otherwise the emitter's own address is used.
    return config.HomeAddr.isEmpty() ? DadosEmitente.Email.trimmed() : config.HomeAddr;
}

QStringList ProvedoresSTARTTLS()
{
    QStringList r;
    // Falls back to this list when the [Email] key is absent. Pieces are trimmed and blanks
    // dropped.
    const QString lista =
        ValorConfiguracao(kSecaoEmail, QStringLiteral("ProvedoresSTARTTLS"), QStringLiteral("gmail;hotmail"));
    for (const QString &parte : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!parte.trimmed().isEmpty())
            r << parte.trimmed();
    }
    return r;
}

bool UsaSTARTTLS(const QString &remetente)
{
    const qsizetype arroba = remetente.lastIndexOf(QLatin1Char('@'));
    if (arroba < 0)
        return false;
    const QString dominio = remetente.mid(arroba + 1);
    for (const QString &fragmento : ProvedoresSTARTTLS()) {
        if (dominio.contains(fragmento, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

ParametrosSMTP ParametrosSMTPDoHost(const TConfiguracaoEmail &config, const QString &remetente)
{
    ParametrosSMTP p;
    p.servidor = config.SMTPServer;
    p.porta = StrToInt(config.PortaSMTP);
    // TLS whenever it is required, with or without authentication.
    if (config.RequerSSL)
        p.tls = UsaSTARTTLS(remetente) ? ModoTLS::STARTTLS : ModoTLS::Implicito;
    // When authenticating, the login defaults to the sender address if LoginServer is empty, and
    // the password is passed as UTF-8 bytes. Without authentication, both stay unset.
    p.autenticar = config.AutenticarSMTP;
    if (p.autenticar) {
        p.usuario = config.LoginServer.isEmpty() ? remetente : config.LoginServer;
        p.senha = config.Password.toUtf8();
    }
    // The CA list is reread on each call. The support send reads it the same way.
    p.arquivosCA = arquivosCA();
    return p;
}

QString EnderecoConsultaNFe()
{
    return ValorConfiguracao(kSecaoEmail, QStringLiteral("PortalNFe"), kPortalNFe);
}

QString CorpoEmailCliente(const QString &chave, const QDateTime &dataHoraEmissao)
{
    // Lines are joined with CRLF, and the date is cut to its first 16 characters before "hs.". The
    // key goes into the link text unescaped; EnviaEmailCliente passes only a 44-digit one.
    return QStringList{cabecalhoHTML(DadosEmitente.Fantasia, false),
                       QStringLiteral("<P><FONT FACE=\"Verdana\" size=\"2\">Estamos enviando em anexo a DANFE e o "
                                      "arquivo XML da Nota Fiscal Eletrônica emitida em ") +
                           DateTimeToStr(dataHoraEmissao).left(16) + QStringLiteral("hs.</P>"),
                       QStringLiteral("<P>Chave de acesso para consulta: <A HREF=\"") +
                           escapaHTML(EnderecoConsultaNFe()) + QStringLiteral("\">") + chave +
                           QStringLiteral("</A></P>"),
                       QStringLiteral("</BODY></HTML>")}
        .join(QStringLiteral("\r\n"));
}

QString CorpoEmail(const QString &texto)
{
    // The free text is escaped, so any tags in it show as text in the message.
    return QStringList{cabecalhoHTML(DadosEmitente.RazaoSocial, true),
                       QStringLiteral("<P><FONT FACE=\"Verdana\" size=\"2\">") + escapaHTML(texto) +
                           QStringLiteral("</FONT></P>"),
                       QStringLiteral("</BODY></HTML>")}
        .join(QStringLiteral("\r\n"));
}

QString CorpoEmailSuporte()
{
    // Uses the session's version when set, otherwise the application's own.
    const QString versao = Sessao.VersaoSoftware.isEmpty() ? VersaoAplicativo() : Sessao.VersaoSoftware;
    return QStringList{cabecalhoHTML(DadosEmitente.RazaoSocial, false),
                       QStringLiteral("<P><FONT FACE=\"Verdana\" size=\"2\">") + DateTimeToStr(Agora()).left(16) +
                           QStringLiteral(" - Informações para o suporte técnico</P>"),
                       QStringLiteral("<P>Versão do software: ") + versao + QStringLiteral("</P>"),
                       QStringLiteral("<P>CNPJ do emitente: ") + escapaHTML(DadosEmitente.CNPJ) +
                           QStringLiteral("</P>"),
                       QStringLiteral("</BODY></HTML>")}
        .join(QStringLiteral("\r\n"));
}

bool EnviaEmailCliente(const QString &xmlNFe, const QString &destinatario, const QDateTime &dataHoraEmissao)
{
    // An empty XML or recipient returns false before comTratamento, so no message box is shown and
    // no temporary folder is made.
    const QString xml = xmlNFe.trimmed();
    // Recipients are lowercased as well as trimmed, and this form also appears in the failure
    // report.
    const QString para = destinatario.trimmed().toLower();
    if (xml.isEmpty() || para.isEmpty())
        return false;
    // Settings are read inside the handler, so a configuration error is reported like any other
    // send failure.
    return comTratamento(QStringLiteral("TFuncoes.EnviaEmailCliente"), para, -1, [&](TemporariosEmail &tmp) {
        const TConfiguracaoEmail config = LeConfiguracaoEmail();
        const QString remetente = RemetenteEmail(config);
        const ParametrosSMTP smtp = ParametrosSMTPDoHost(config, remetente);
        const QStringList destinatarios = destinatariosDe(para);

        TMotorNFe motor;
        motor.NotasFiscais.LoadFromString(xml, false);
        if (motor.NotasFiscais.Count() == 0)
            throw EEnvioEmail(QStringLiteral("Nenhuma NF-e encontrada no XML."));
        const NotaFiscal &nota = motor.NotasFiscais[0];
        // The infNFe Id is "NFe" followed by the 44-digit key, so the key starts at index 3.
        // Anything other than 44 digits aborts before any file is written.
        const QString chave = nota.NFe.infNFe.ID.mid(3, 44);
        if (chave.size() != 44 || SomenteNumeros(chave) != chave)
            throw EEnvioEmail(QStringLiteral("Chave de acesso inválida no XML: \"") + nota.NFe.infNFe.ID +
                              QLatin1Char('"'));

        const QString pasta = tmp.Pasta();
        // Both files are named after the key and registered, so comTratamento deletes them after
        // the send.
        const QString arquivoPDF = tmp.Registra(pasta + chave + QStringLiteral("-nfe.pdf"));
        const QString arquivoXML = tmp.Registra(pasta + chave + QStringLiteral(".xml"));
        TMotorNFeDANFeRL danfe;
        danfe.SetMotorNFe(&motor);
        ConfiguraDANFE(danfe, false);
        QString erro;
        // The DANFE is rendered from the first note, using the engine that parsed it.
        if (!danfe.GravarPDF(nota.NFe, arquivoPDF, &erro))
            throw EEnvioEmail(QStringLiteral("Erro ao gerar o DANFe: ") + erro);
        if (!GravaArquivoInteiro(arquivoXML, xml.toUtf8(), &erro))
            throw EEnvioEmail(QStringLiteral("Erro ao gravar o arquivo XML: ") + erro);

        MensagemMIME m;
        m.DefineRemetente(DadosEmitente.RazaoSocial, remetente);
        m.DefineDestinatarios(destinatarios);
        m.DefineOrganizacao(DadosEmitente.RazaoSocial);
        m.DefineAssunto(QStringLiteral("Nota Fiscal Eletrônica ") + chave);
        m.DefineCorpoHTML(CorpoEmailCliente(chave, dataHoraEmissao));
        // Attachments are read back from disk, the XML first and then the PDF.
        m.AdicionaAnexo(QFileInfo(arquivoXML).fileName(), QByteArrayLiteral("text/xml"), leArquivo(arquivoXML));
        m.AdicionaAnexo(QFileInfo(arquivoPDF).fileName(), QByteArrayLiteral("application/pdf"), leArquivo(arquivoPDF));
        executaEnvio(smtp, remetente, m);
    });
}

bool EnviaEmail(const QString &destinatario, const QString &corpo, const QString &assunto, const QString &anexo)
{
    const QString para = destinatario.trimmed().toLower();
    // An empty recipient is not caught early here. destinatariosDe raises it inside the handler,
    // so it is reported with the error icon style.
    return comTratamento(QStringLiteral("TFuncoes.EnviaEmail"), para, MB_ICONERROR, [&](TemporariosEmail &) {
        const TConfiguracaoEmail config = LeConfiguracaoEmail();
        const QString remetente = RemetenteEmail(config);
        const ParametrosSMTP smtp = ParametrosSMTPDoHost(config, remetente);
        MensagemMIME m;
        m.DefineRemetente(DadosEmitente.RazaoSocial, remetente);
        m.DefineDestinatarios(destinatariosDe(para));
        m.DefineOrganizacao(DadosEmitente.RazaoSocial);
        m.DefineAssunto(assunto);
        m.DefineCorpoHTML(CorpoEmail(corpo));
        if (!anexo.isEmpty())
            m.AdicionaAnexo(QFileInfo(anexo).fileName(), QByteArrayLiteral("application/zip"), leArquivo(anexo));
        executaEnvio(smtp, remetente, m);
    });
}

bool SuporteConfigurado(QString *falta)
{
    QStringList faltam;
    // Each missing key is listed by name, and a missing password source adds one combined entry,
    // giving for example "Conta, Senha ou ArquivoSenha".
    for (const char *chave : {"ServidorSMTP", "Conta"}) {
        if (ValorConfiguracao(kSecaoSuporte, QLatin1String(chave), QString()).isEmpty())
            faltam << QLatin1String(chave);
    }
    if (ValorConfiguracao(kSecaoSuporte, QStringLiteral("ArquivoSenha"), QString()).isEmpty() &&
        ConfiguracaoExecucao().ReadString(kSecaoSuporte, QStringLiteral("Senha"), QString()).isEmpty())
        faltam << QStringLiteral("Senha ou ArquivoSenha");
    // falta may be null when only the yes-or-no answer is needed.
    if (falta)
        *falta = faltam.join(QStringLiteral(", "));
    return faltam.isEmpty();
}

bool EnviaSuporte(const QString &destinatario)
{
    const QString para = destinatario.trimmed().toLower();
    return comTratamento(QStringLiteral("TFuncoes.EnviaSuporte"), para, -1, [&](TemporariosEmail &tmp) {
        QString falta;
        // An unconfigured support account fails the send, and the message names the
        // run-configuration file and the missing keys.
        if (!SuporteConfigurado(&falta))
            throw EEnvioEmail(QStringLiteral("a conta de e-mail do suporte técnico não está configurada neste "
                                             "computador (arquivo ") +
                              ArquivoConfiguracaoExecucao() + QStringLiteral(", seção [Suporte]: ") + falta +
                              QStringLiteral(")."));
        ParametrosSMTP smtp;
        smtp.servidor = ValorConfiguracao(kSecaoSuporte, QStringLiteral("ServidorSMTP"), QString());
        // Port 465 unless configured. The connection always uses implicit TLS and always
        // authenticates with the support account.
        smtp.porta = StrToInt(ValorConfiguracao(kSecaoSuporte, QStringLiteral("PortaSMTP"), QStringLiteral("465")));
        smtp.tls = ModoTLS::Implicito;
        smtp.autenticar = true;
        const QString conta = ValorConfiguracao(kSecaoSuporte, QStringLiteral("Conta"), QString());
        smtp.usuario = conta;
        smtp.senha = senhaSuporte();
        smtp.arquivosCA = arquivosCA();

        const QString emitente = DadosEmitente.Email.trimmed();
        MensagemMIME m;
        // The From header shows the emitter's address when it is a plain address, otherwise the
        // support account. The Sender header and the SMTP envelope always use the account.
        m.DefineRemetente(DadosEmitente.RazaoSocial, MensagemMIME::EnderecoSimples(emitente) ? emitente : conta);
        m.DefineEnviadoPor(conta);
        m.DefineDestinatarios(destinatariosDe(para));
        m.DefineOrganizacao(DadosEmitente.RazaoSocial);
        m.DefineAssunto(QStringLiteral("LOG módulo ") + QLatin1String(kNomeExecutavel) + QStringLiteral(" - Cliente ") +
                        identificacaoCliente());
        m.DefineCorpoHTML(CorpoEmailSuporte());

        // When the compression library is available, a timestamped 7z of logs, masked INIs and
        // exchange files is built in the temporary folder, with its own path excluded from the
        // list.
        if (BibliotecaCompactacaoDisponivel()) {
            const QString arquivo =
                tmp.Registra(tmp.Pasta() + QStringLiteral("Suporte_") +
                             Agora().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".7z"));
            const QList<EntradaCompactacao> entradas = arquivosSuporte(arquivo);
            RegistraLog(QStringLiteral("Compactando ") + QString::number(entradas.size()) +
                        QStringLiteral(" arquivos para o suporte técnico em ") + arquivo);
            QString erro;
            if (!CompactaArquivos(FormatoCompactacao::SeteZip, arquivo, entradas, &erro))
                throw EEnvioEmail(erro);
            m.AdicionaAnexo(QFileInfo(arquivo).fileName(), QByteArrayLiteral("application/x-7z-compressed"),
                            leArquivo(arquivo));
        } else {
            // Otherwise only the current run log is attached, as it is on disk.
            m.AdicionaAnexo(QFileInfo(runlog::Arquivo()).fileName(), QByteArrayLiteral("application/x-7z-compressed"),
                            leArquivo(runlog::Arquivo()));
        }
        executaEnvio(smtp, conta, m);
    });
}
