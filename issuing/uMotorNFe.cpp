/*
 * Prepares the SEFAZ engine and checks the status service before issuing work. ConfiguraMotorNFe
 * copies the emitter, session and run-configuration settings into a TMotorNFe. It routes the
 * engine's status and log callbacks to the progress window when one exists, and it reuses or asks
 * for the certificate kept in Sessao.Certificado. VerificaServico chains the steps: a connectivity
 * probe, the secure-protocol mask in the registry, a fresh engine configured with a certificate,
 * then a loop that queries the status service until it answers, the user gives up, or the user
 * switches to SVC contingency. The month XML folder is derived from the clock in the emitter's
 * state and kept in Sessao.PastaNFe.
 */
#include "issuing/uMotorNFe.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uCursor.h"
#include "app/uTipos.h"
#include "app/ufrmStatus.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/transport/TMotorWinReqResp.h"
#include "engine/xml/DataHoraDFe.h"
#include "issuing/uTiposEmissao.h"
#include "platform/ConfiguracaoExecucao.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Mensagens.h"
#include "platform/Rede.h"
#include "platform/Registro.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"

#include <QApplication>
#include <QDir>

namespace
{

// Operation code of ExigeConfiguracao for SEFAZ work in general.
constexpr int kOperacaoGeral = 0;

// Registry key under the current user where ConfiguraProtocolosSeguros reads and writes the
// "SecureProtocols" value.
const QString kChaveInternetSettings =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

// The progress window of the program, when one exists.
TfrmStatus *formStatus()
{
    // Without a QApplication (a console or test run) there are no widgets to search, so callers
    // get null and fall back or do nothing.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    const auto janelas = QApplication::topLevelWidgets();
    // The first TfrmStatus among the top-level widgets is returned even when hidden, so callers
    // that care check visibility themselves.
    for (QWidget *w : janelas) {
        if (auto *s = qobject_cast<TfrmStatus *>(w))
            return s;
    }
    return nullptr;
}

void fechaProgresso()
{
    // Closes the window only when it is shown, so calling this twice, or with no window, has no
    // effect.
    if (TfrmStatus *s = formStatus(); s && s->isVisible())
        s->close();
}

// Extra CA files the run configuration names for the HTTPS peers ([TLS] ArquivosCA, separated by
// ";"), added once to the process-wide TLS options.
void aplicaCAsConfiguradas()
{
    // A missing or empty entry leaves the process TLS defaults exactly as they are.
    const QString lista = ValorConfiguracao(QStringLiteral("TLS"), QStringLiteral("ArquivosCA"), QString());
    if (lista.isEmpty())
        return;
    // Starts from the current defaults and skips files already listed. For "a.pem; b.pem;;a.pem"
    // the empty piece is dropped, names are trimmed and only a.pem and b.pem are added once, so
    // repeated engine set-ups never duplicate entries.
    TOpcoesTLS opcoes = TOpcoesTLS::Padrao();
    bool mudou = false;
    for (const QString &arquivo : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString a = arquivo.trimmed();
        if (!a.isEmpty() && !opcoes.ArquivosCA.contains(a)) {
            opcoes.ArquivosCA << a;
            mudou = true;
        }
    }
    // Defaults are replaced only when at least one new file was added.
    if (mudou)
        TOpcoesTLS::DefinirPadrao(opcoes);
}

// The secure-protocol mask kept in the current user's Internet Settings (an emulated registry file;
// it does not change how the program's own TLS connections are made, which are always TLS 1.2 or
// later). Certificate revocation checking is left as the user has it.
void ConfiguraProtocolosSeguros()
{
    const int valor = ConfiguracoesEstacao.SecProt;
    // A zero or negative station setting means the registry is not touched at all.
    if (valor <= 0)
        return;
    const std::optional<int> atual =
        LeInteiroRegistro(Hive::CurrentUser, kChaveInternetSettings, QStringLiteral("SecureProtocols"));
    // An equal value is only logged. A missing value or a different one is rewritten.
    if (atual && *atual == valor) {
        RegistraLog(QStringLiteral("\"SecureProtocols\" já está configurado em %1").arg(valor));
        return;
    }
    QString erro;
    // A failed write is only logged; the service check goes on regardless.
    if (GravaValorRegistro(Hive::CurrentUser, kChaveInternetSettings, QStringLiteral("SecureProtocols"),
                           QString::number(valor), &erro))
        RegistraLog(QStringLiteral("\"SecureProtocols\" alterado para %1").arg(valor));
    else
        RegistraLog(QStringLiteral("Ocorreu o seguinte erro ao alterar o \"SecureProtocols\" para ") +
                    QString::number(valor) + QStringLiteral(" no registro do windows: ") + erro);
}

} // namespace

QTimeZone FusoDoEmitente()
{
    return dfe::FusoOficialDaUF(DadosEmitente.UF);
}

QDateTime AgoraDoEmitente()
{
    return Agora().toTimeZone(FusoDoEmitente());
}

QString PastaXMLDoMes()
{
    // PastaDeDados is concatenated as it stands, so it is expected to end with a separator. With
    // CNPJ "12.345.678/0001-90" the middle part is "12345678000190", and the "yyyy-MM" part
    // follows the emitter's clock, so the month turns at the emitter's midnight, not the
    // machine's.
    return Sessao.PastaDeDados + QStringLiteral("NFe/") + SomenteNumeros(DadosEmitente.CNPJ) + QLatin1Char('/') +
           AgoraDoEmitente().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
}

void DefinePastaXML()
{
    // With an invalid configuration Sessao.PastaNFe keeps whatever it held before.
    if (!Sessao.ConfigsValidas)
        return;
    const QString pasta = PastaXMLDoMes();
    // The same folder causes no log and no folder check, so the log line appears on the first
    // set-up and again only when the month changes.
    if (pasta == Sessao.PastaNFe)
        return;
    Sessao.PastaNFe = pasta;
    RegistraLog(QStringLiteral("Pasta onde serão armazenados os arquivos XMLs de notas emitidas e canceladas: ") +
                pasta);
    // mkpath creates every missing parent folder. Its result is not checked here.
    if (!QDir(pasta).exists())
        QDir().mkpath(pasta);
}

bool ConfiguraMotorNFe(TMotorNFe &motor, bool certificado, QString *erro)
{
    // Fails before touching the engine, with a fixed reason, when the emitter configuration does
    // not pass the general check.
    if (!ExigeConfiguracao(kOperacaoGeral)) {
        if (erro)
            *erro = QStringLiteral("As configurações do emitente não são válidas.");
        return false;
    }
    RegistraLog(QStringLiteral("Iniciando procedure ConfiguraMotorNFe"));
    try {
        TConfiguracoesNFe &c = motor.Configuracoes();
        // The local NFe folder is created before it is handed to the engine as its NFe path.
        QDir().mkpath(Sessao.PastaNFeLocal);

        // TLS 1.2 is forced only for layout 4.00 or for SP. In every other case the engine keeps
        // its own SSL type.
        if (Configuracoes.VersaoNFe == ve400 || DadosEmitente.UF == QStringLiteral("SP"))
            c.WebServices.SetSSLType(TSSLType::LT_TLSv1_2);
        c.Geral.SetSSLLib(TSSLLib::libWinCrypt);
        c.WebServices.SetUF(DadosEmitente.UF);

        c.Arquivos.SetPathSalvar(Sessao.PastaXMLs);
        c.Arquivos.SetPathSchemas(Sessao.PastaSchemas);
        c.Geral.VersaoDF = Configuracoes.VersaoNFe;
        c.Geral.Salvar = true;
        // Must run before SetPathEvento below, which reads the Sessao.PastaNFe this call may
        // update.
        DefinePastaXML();
        c.Arquivos.SetPathEvento(Sessao.PastaNFe);
        c.Arquivos.SetPathNFe(Sessao.PastaNFeLocal);
        c.Arquivos.Salvar = true;
        // Every environment other than production maps to homologation.
        c.WebServices.Ambiente = Configuracoes.AmbienteEmissao == taProducao ? taProducao : taHomologacao;
        // An unattended workstation may keep the certificate's password in a file only its owner reads.
        motor.SSL().ArquivoSenha =
            ValorConfiguracao(QStringLiteral("Certificado"), QStringLiteral("ArquivoSenha"), QString());
        // Applied here so the extra CA files are in the process defaults before this engine makes
        // any request.
        aplicaCAsConfiguradas();

        // The progress window is looked up at each call instead of captured, so a window opened or
        // closed later is still handled. Without one, status changes are dropped.
        motor.OnStatusChange = [](TMotorDFe &m) {
            if (TfrmStatus *s = formStatus())
                s->MotorNFeStatusChange(int(m.Status()));
        };
        // Without a progress window the message goes to ProgressoLog. The engine's bool argument
        // is left untouched.
        motor.OnGerarLog = [](const QString &mensagem, bool &) {
            if (TfrmStatus *s = formStatus())
                s->MotorNFeGerarLog(mensagem);
            else
                ProgressoLog(QStringLiteral("Processamento detalhado do lote: ") + mensagem);
        };

        if (certificado) {
            // A serial already in the session is reused without asking. VerificaServico clears
            // Sessao.Certificado beforehand, so each service check asks again.
            if (!Sessao.Certificado.NumeroSerie.isEmpty()) {
                c.Certificados.SetNumeroSerie(Sessao.Certificado.NumeroSerie);
            } else {
                QString serie;
                // A failed or cancelled selection is only logged. An empty serial leaves the
                // session without a certificate, and the function still returns true.
                try {
                    serie = c.Certificados.SelecionarCertificado();
                } catch (const Excecao &e) {
                    RegistraLog(
                        QStringLiteral(
                            "Exception retornada por objNFE.Configuracoes.Certificados.SelecionarCertificado: ") +
                        e.mensagem());
                }
                if (!serie.isEmpty()) {
                    Sessao.Certificado.NumeroSerie = serie;
                    // The expiry is read from the engine's SSL after the selection, and it may be
                    // invalid when unknown.
                    Sessao.Certificado.Validade = motor.SSL().CertDataVenc();
                    QString linha = QStringLiteral("Certificado digital selecionado: ") + serie;
                    if (Sessao.Certificado.Validade.isValid())
                        linha += QStringLiteral(" - Validade: ") + DateTimeToStr(Sessao.Certificado.Validade);
                    RegistraLog(linha);
                    // An expired certificate is still remembered here and reported.
                    // VerificaServico discards it right after.
                    if (Sessao.Certificado.Validade.isValid() && Agora() > Sessao.Certificado.Validade) {
                        RegistraLog(QStringLiteral("CERTIFICADO VENCIDO!"));
                        ExibeMensagem(1, QString(),
                                      QStringLiteral("ATENÇÃO! O certificado digital selecionado está vencido!"));
                    }
                }
            }
        }
        // True means the engine is configured, not that a certificate was chosen.
        return true;
    } catch (const Excecao &e) {
        ExibeMensagem(1, QString(), QStringLiteral("Ocorreu o seguinte erro no sistema: ") + e.mensagem());
        RegistraLog(QStringLiteral("Erro na procedure TNFeClass.ConfiguraMotorNFe: ") + e.mensagem());
        if (erro)
            *erro = e.mensagem();
        return false;
    }
}

bool ComputadorConectado()
{
    const QString host = ValorConfiguracao(QStringLiteral("Internet"), QStringLiteral("HostConectividade"),
                                           QStringLiteral("www.google.com.br"));
    // A non-numeric port reads as 0, which, like any value outside 1..65535, falls back to 443.
    const int porta =
        ValorConfiguracao(QStringLiteral("Internet"), QStringLiteral("PortaConectividade"), QStringLiteral("443"))
            .toInt();
    // Two attempts, each with the 2000 timeout passed to ConectaTCP, so an unreachable host costs
    // up to twice that before false.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        if (ConectaTCP(host, quint16(porta > 0 && porta < 65536 ? porta : 443), 2000))
            return true;
    }
    return false;
}

bool VerificaServico()
{
    // Offline, the user may still continue. The default button is No, so Enter stops the check.
    if (!ComputadorConectado() &&
        CaixaMensagem(QStringLiteral("Este computador parece não estar conectado na internet. Deseja continuar?"),
                      QString(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false) != IDYES)
        return false;

    // Forgets the remembered certificate so ConfiguraMotorNFe asks the user for one.
    Sessao.Certificado = TCertificado();
    ConfiguraProtocolosSeguros();

    bool resultado = false;
    bool consultou = false;
    {
        // The engine lives only inside this block, so it is gone before the final progress close
        // and message.
        TMotorNFe motor;
        QString erro;
        // A configuration failure also clears the certificate and returns without the final "not
        // possible" message.
        if (!ConfiguraMotorNFe(motor, true, &erro)) {
            Sessao.Certificado = TCertificado();
            RegistraLog(
                QStringLiteral("Erro ao tentar criar/configurar o objeto para consulta de status do serviço: ") + erro);
            return false;
        }
        // An expired certificate is dropped. With no serial left the loop below never runs,
        // consultou stays false and no final message is shown.
        if (Sessao.Certificado.Validade.isValid() && Sessao.Certificado.Validade < Agora())
            Sessao.Certificado = TCertificado();

        if (!Sessao.Certificado.NumeroSerie.isEmpty()) {
            // Leaves on success or when the user declines a retry. Accepting contingency jumps
            // straight back without the plain retry question.
            for (;;) {
                consultou = true;
                bool contingencia = false;
                {
                    // The wait cursor covers only the query and is restored before any question is
                    // shown.
                    TCursorTemporario cursor(Qt::WaitCursor);
                    RegistraLog(QStringLiteral("Consultando o status do serviço..."), true);
                    try {
                        resultado = motor.WebServices.StatusServico.Executar();
                        const QString mensagem = motor.WebServices.StatusServico.Msg.trimmed();
                        if (!mensagem.isEmpty())
                            RegistraLog(QStringLiteral("Retorno da consulta de status do servico: ") + mensagem);
                        fechaProgresso();
                    } catch (const Excecao &e) {
                        resultado = false;
                        fechaProgresso();
                        RegistraLog(QStringLiteral("Ocorreu um erro na consulta do status do serviço: ") +
                                    e.mensagem());
                        // Contingency is offered only while still in teNormal and when the message
                        // contains "service unavailable (503)" in any letter case. Once switched
                        // to teSVCAN, later failures get only the plain retry question.
                        contingencia = motor.Configuracoes().Geral.FormaEmissao == teNormal &&
                                       e.mensagem().toLower().contains(QStringLiteral("service unavailable (503)"));
                    }
                }
                if (resultado)
                    break;
                if (contingencia &&
                    CaixaMensagem(QStringLiteral("Ocorreu um erro na consulta do status do serviço. Deseja entrar em "
                                                 "modo contingência (SVC) e tentar novamente?"),
                                  QString(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, false) == IDYES) {
                    RegistraLog(QStringLiteral("Usuário tentou novamente em modo contingência (SVC)"));
                    // The contingency flag stays set in EmissaoAtual even if the SVC query fails
                    // too.
                    EmissaoAtual.DadosEtapa1.Contingencia = true;
                    motor.Configuracoes().Geral.FormaEmissao = teSVCAN;
                    continue;
                }
                if (CaixaMensagem(QStringLiteral("Ocorreu um erro na consulta do status do serviço. Deseja tentar "
                                                 "novamente?"),
                                  QStringLiteral("ERRO"), MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2, false) != IDYES)
                    break;
            }
        }
    }
    // Closes the progress window once more after the engine is destroyed.
    fechaProgresso();
    // The warning appears only when a query was actually made and none succeeded.
    if (consultou && !resultado)
        ExibeMensagem(
            0, QString(),
            QStringLiteral("Não foi possível consultar o status do serviço da NF-e. Para transmitir ou cancelar "
                           "Notas Fiscais Eletrônicas, é necessário que o serviço esteja em operação e que "
                           "esteja instalado neste computador um certificado digital válido para emissão de "
                           "NF-e."));
    // The log shows "-1" for true and "0" for false.
    RegistraLog(QStringLiteral("Retorno: ") + (resultado ? QStringLiteral("-1") : QStringLiteral("0")));
    return resultado;
}
