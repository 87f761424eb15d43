/*
 * Carries the program's start-up from the single-instance check to the loaded settings, and its
 * end: the run log, the session identifiers, the host database checks and session, the INI files,
 * the working folders, the seed table and the schema files. Inicializa opens the run log before
 * executaEtapas, so every later step can log. executaEtapas fills the global Sessao in an order
 * where each step reads fields set by earlier ones: the data folder comes before the database and
 * INI files, and PastaProgDataNFe before the seed table and the schemas. A fatal condition shows a
 * box, sets the stop flag and returns. FinalizaAplicacao closes the database session and removes
 * PastaTMP.
 */
#include "app/uInicializacao.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uCursor.h"
#include "app/uTipos.h"
#include "hostdb/SessaoBD.h"
#include "hostdb/TabelasInicializacao.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/GravacaoArquivo.h"
#include "platform/InstanciaUnica.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/Registro.h"
#include "platform/RunLog.h"
#include "platform/Sistema.h"
#include "platform/TextoErro.h"
#include "resources/Recursos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <clocale>

namespace
{

// Uninstall entry of the host suite under the machine hive; its UninstallString points into the
// installation folder.
const QString kChaveDesinstalacao = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvo");

// Removes every trailing separator of either kind but keeps at least one character. For example,
// "C:\dados\\" becomes "C:\dados", while "/" stays "/".
QString semBarraFinal(QString pasta)
{
    while (pasta.size() > 1 && (pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\'))))
        pasta.chop(1);
    return pasta;
}

// Folder part of a path written with either separator, without the trailing one.
QString pastaDoCaminho(const QString &caminho)
{
    const qsizetype corte = std::max(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
    return corte < 0 ? QString() : caminho.left(corte);
}

// Compares without case; an empty list gives false.
bool contemTabela(const QStringList &tabelas, const QString &nome)
{
    for (const QString &t : tabelas)
        if (t.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Callers return right after this, so no later step runs once the stop flag is set.
void erroFatal(const QString &texto, const QString &titulo = QString())
{
    ExibeMensagem(1, titulo, texto);
    InterrompeExecucao();
}

// "/" and the top-level system folders are never removed.
bool pastaProtegida(const QString &caminho)
{
    if (caminho == QLatin1String("/"))
        return true;
    const QFileInfo info(caminho);
    // Only entries directly under the root are checked. "/usr/local" has path "/usr" and passes,
    // while "/usr" itself is refused.
    if (info.path() != QLatin1String("/"))
        return false;
    static const QStringList sistema = {QStringLiteral("bin"),  QStringLiteral("boot"), QStringLiteral("dev"),
                                        QStringLiteral("etc"),  QStringLiteral("proc"), QStringLiteral("root"),
                                        QStringLiteral("sbin"), QStringLiteral("sys"),  QStringLiteral("usr"),
                                        QStringLiteral("var")};
    const QString nome = info.fileName();
    // Any top-level name starting with "lib" (lib, lib32, lib64) counts as a system folder.
    return sistema.contains(nome) || nome.startsWith(QLatin1String("lib"));
}

// The IBGE table: moved in from the seed the installer leaves in the program data folder when the
// host database lacks it. False (after the log line and the box) when it is still missing.
bool verificaTabelaIBGE()
{
    const QString tabela = QStringLiteral("TabIBGE");
    // The seed file is used only when the table has no data.
    if (!TabelaComDados(tabela)) {
        const QString semente = LocalizaArquivo(Sessao.PastaProgDataNFe, QStringLiteral("TabIBGE.db"));
        if (QFileInfo(semente).isFile()) {
            QString erro;
            // The seed is deleted only when the copy succeeded and the table now has rows. A
            // failed copy is logged and the seed is left for the next start.
            if (!CopiaTabelaSemente(
                    semente, tabela,
                    {QStringLiteral("CODIGO"), QStringLiteral("MUNICIPIO"), QStringLiteral("UNIDADE_FE")}, &erro))
                RegistraLog(QStringLiteral("ERRO ao copiar a tabela do IBGE de ") + semente + QStringLiteral(": ") +
                            erro);
            else if (TabelaComDados(tabela))
                QFile::remove(semente);
        }
    }
    // Checked again after the copy attempt, so a table that was already filled and one just copied
    // both return true.
    if (TabelaComDados(tabela))
        return true;
    RegistraLog(QStringLiteral("ERRO! Arquivo ") + Sessao.PastaDeDados + QStringLiteral("TabIBGE.db não localizado"));
    ExibeMensagem(1, QStringLiteral("ERRO!"),
                  QStringLiteral("Não foi localizada a tabela do IBGE na pasta de dados ") + Sessao.PastaDeDados +
                      QStringLiteral(". Para resolver este erro, faça a reinstalação do software."));
    return false;
}

void criaPasta(const QString &pasta)
{
    // mkpath creates missing parents and succeeds when the folder already exists. A failure is
    // only logged, and the start-up carries on.
    if (!QDir().mkpath(pasta))
        RegistraLog(QStringLiteral("ERRO - Não conseguiu criar a pasta ") + pasta);
}

// Steps 6 to 25 of the start-up; returns at the first fatal condition (stop flag set).
void executaEtapas(const QStringList &parametros)
{
    // The GUID with braces, upper-cased, such as "{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}". Its 36
    // inner characters later name this run's temporary folder.
    Sessao.Guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    RegistraLog(QStringLiteral("GUID gerada para a sessão: ") + Sessao.Guid);
    Sessao.VersaoSoftware = VersaoAplicativo();
    if (Sessao.VersaoSoftware.isEmpty())
        Sessao.VersaoSoftware = QStringLiteral("Erro ao recuperar versão.");
    RegistraLog(QStringLiteral("Versão do aplicativo: ") + Sessao.VersaoSoftware);

    Sessao.PastaBDReg = LocalizaPastaDados();
    // An empty PastaBDReg means the host suite is not installed. The separator is added only when
    // there is a folder, so the empty case stays empty for the check below.
    Sessao.PastaDeDados = Sessao.PastaBDReg.isEmpty() ? QString() : IncluiBarra(Sessao.PastaBDReg);
    // Any parameter at all switches to external-call mode.
    Sessao.ChamadaExterna = !parametros.isEmpty();

    if (Sessao.PastaBDReg.isEmpty()) {
        erroFatal(QStringLiteral("Não será possível executar este módulo porque o software Orvo não está instalado "
                                 "neste computador."));
        return;
    }

    if (Sessao.ChamadaExterna) {
        // value() gives an empty string for a missing parameter, so a single parameter still
        // reaches StrToInt for both.
        const QString p1 = parametros.value(0);
        const QString p2 = parametros.value(1);
        RegistraLog(QStringLiteral("O programa foi chamado externamente com os parâmetros ") + p1 +
                    QStringLiteral(" e ") + p2);
        try {
            Sessao.ControleEst3a = StrToInt(p1);
            Sessao.LkUser = StrToInt(p2);
        } catch (const EConvertError &) {
            erroFatal(QStringLiteral("Parâmetro inválido!"));
            return;
        }
        // The caller's user is also kept in LkUserSolicitante, because a later Login overwrites
        // LkUser.
        Sessao.LkUserSolicitante = Sessao.LkUser;
    }

    // The host database: orvo.db in the data folder (or the server the host INI names), with its
    // settings tables; a database that cannot be opened here is reported by the session start.
    const ConfigBD configBD = ConfigBDDaPasta(Sessao.PastaDeDados);
    // A file database needs its file in the data folder; a PostgreSQL configuration skips this
    // check.
    if (!configBD.ehPostgres() && !QFileInfo(QDir(Sessao.PastaBDReg), kArquivoBancoHost).isFile()) {
        erroFatal(
            QStringLiteral("Não será possível executar este módulo porque não existe um banco de dados na pasta ") +
            Sessao.PastaDeDados);
        return;
    }
    const std::optional<QStringList> tabelas = TabelasBancoHost(configBD);
    // An unreadable table list (empty optional) skips this version check and leaves the error to
    // the session start. A readable list lacking either settings table means the host is outdated.
    if (tabelas && (!contemTabela(*tabelas, QStringLiteral("TabConfig1")) ||
                    !contemTabela(*tabelas, QStringLiteral("TabConfig2")))) {
        erroFatal(QStringLiteral("Não será possível executar este módulo porque o software Orvo que está instalado em "
                                 "seu computador não está atualizado."));
        return;
    }

    // Multi-store needs both the TabLoja table and a MultiLoja.ini marker in the data folder. An
    // unreadable table list means single-store.
    MultiLoja = tabelas && contemTabela(*tabelas, QStringLiteral("TabLoja")) &&
                ExisteNaPasta(Sessao.PastaBDReg, QStringLiteral("MultiLoja.ini"));
    if (MultiLoja)
        RegistraLog(QStringLiteral("Banco de dados MULTILOJA"));

    // The host INI is installed here, before IniHost() is read for the logo further down.
    DefineIniHost(std::make_unique<TIniFile>(LocalizaArquivo(Sessao.PastaDeDados, kArquivoIniHost)));
    const QString base = QLatin1String(kBaseExecutavel);
    // Both INI files sit beside the executable and take its base name, for example "pref." + base
    // + ".ini".
    Sessao.INIPreferencias = std::make_unique<TIniFile>(
        LocalizaArquivo(PastaExecutavel(), QStringLiteral("pref.") + base + QStringLiteral(".ini")));
    Sessao.INIConfiguracoes = std::make_unique<TIniFile>(
        LocalizaArquivo(PastaExecutavel(), QStringLiteral("config.") + base + QStringLiteral(".ini")));
    RegistraLog(QStringLiteral("Arquivo de preferencias:  ") + Sessao.INIPreferencias->FileName());
    RegistraLog(QStringLiteral("Arquivo de configurações: ") + Sessao.INIConfiguracoes->FileName());

    const QString subpasta = QStringLiteral("Quintara/") + QLatin1String(kNomeExecutavel) + QLatin1Char('/');
    // mid(1, 36) drops the braces from the GUID, so each run gets its own folder under the system
    // temporary folder. FinalizaAplicacao removes that folder at the end of the run.
    Sessao.PastaTMP = PastaTemporariaSistema() + subpasta + Sessao.Guid.mid(1, 36) + QLatin1Char('/');
    criaPasta(Sessao.PastaTMP);
    QString erroPasta;
    const QString comum = PastaDadosComuns(&erroPasta);
    // Without a common data folder the work folders cannot be placed, so this throws instead of
    // showing a box. The throw skips every remaining step.
    if (comum.isEmpty())
        throw EInOutError(erroPasta);
    Sessao.PastaProgDataNFe = comum + subpasta;
    criaPasta(Sessao.PastaProgDataNFe);
    Sessao.PastaXMLs = Sessao.PastaProgDataNFe + QStringLiteral("XMLs/");
    Sessao.PastaNFeLocal = Sessao.PastaXMLs + QStringLiteral("Emitidas/");
    Sessao.PastaSchemas = Sessao.PastaProgDataNFe + QStringLiteral("Schemas/");
    Sessao.PastaRelatsFontes = Sessao.PastaProgDataNFe + QStringLiteral("Relats/");

    Sessao.NomeRede = UsuarioWindows();

    QString erroBD;
    // Preset to Abertura, so a failure that does not report its kind is shown with the generic
    // start-up text.
    TFalhaSessaoBD falhaBD = TFalhaSessaoBD::Abertura;
    if (!IniciaSessionBD(configBD, &erroBD, &falhaBD)) {
        // A missing database is shown with the session's own text. Any other failure is wrapped in
        // the fixed start-up message and ends the run.
        if (falhaBD == TFalhaSessaoBD::SemBanco)
            ExibeMensagem(1, QStringLiteral("ERRO!"), erroBD);
        else
            ExibeMensagem(1, QStringLiteral("Atenção!"),
                          QStringLiteral("Ocorreu um erro na inicialização do BDE, com a seguinte mensagem: \r\r") +
                              erroBD + QStringLiteral("\r\rO sistema será finalizado."));
        InterrompeExecucao();
        return;
    }

    RegistraLog(QStringLiteral("Pasta temporária: ") + Sessao.PastaTMP);
    RegistraLog(QStringLiteral("Pasta de troca de XMLs: ") + Sessao.PastaXMLs);
    RegistraLog(QStringLiteral("Pasta de schemas de validação: ") + Sessao.PastaSchemas);
    // mkpath makes Relats/ together with rav/, so the order of this list does not matter.
    for (const QString &pasta : {Sessao.PastaSchemas, Sessao.PastaXMLs, Sessao.PastaNFeLocal, Sessao.PastaRelatsFontes,
                                 Sessao.PastaRelatsFontes + QStringLiteral("rav/")})
        criaPasta(pasta);

    // The check shows its own box, so only the stop flag is left to set here.
    if (!verificaTabelaIBGE()) {
        InterrompeExecucao();
        return;
    }

    // PastaTMP is set by now, so the lock-file cleanup has a folder to work on.
    LimpaArquivosBloqueio();
    ArquivoLogotipo =
        ResolveArquivoLogotipo(IniHost()->ReadString(QStringLiteral("Geral"), QStringLiteral("Logotipo"), QString()));
    // The configuration keys are created before the settings are read. The schemas are checked
    // last, once PastaSchemas exists.
    CriaChavesConfig();
    LerConfiguracoes();
    VerificaSchemas();
}

} // namespace

QString LocalizaPastaDados()
{
    QString instalacao;
    if (const auto desinstalador =
            LeValorRegistro(Hive::LocalMachine, kChaveDesinstalacao, QStringLiteral("UninstallString")))
        instalacao = semBarraFinal(pastaDoCaminho(desinstalador->trimmed()));
    QString dados = instalacao;
    // ROTAS.INI may send the data to another folder through [Geral] Rota. A missing or blank value
    // falls back to the installation folder.
    if (!instalacao.isEmpty() && ExisteNaPasta(instalacao, QStringLiteral("ROTAS.INI"))) {
        const TIniFile rotas(LocalizaArquivo(instalacao, QStringLiteral("ROTAS.INI")));
        dados = rotas.ReadString(QStringLiteral("Geral"), QStringLiteral("Rota"), instalacao);
        if (dados.trimmed().isEmpty())
            dados = instalacao;
    }
    // Trimmed and stripped again because the INI value may carry blanks or a trailing separator.
    // The result is empty only when the registry gave no folder.
    dados = semBarraFinal(dados.trimmed());
    if (!dados.isEmpty())
        RegistraLog(QStringLiteral("Pasta de dados do Orvo: ") + dados);
    return dados;
}

void AvisaFalhaGravacaoLog(const QString &erro)
{
    // "\r\r" leaves a blank line between the system's text and the advice.
    CaixaMensagem(QStringLiteral("Erro ao salvar o LOG: ") + erro.trimmed() + QStringLiteral("\r\r") +
                      QStringLiteral("Se existe um software \"anti-virus\" instalado em seu computador, ") +
                      QStringLiteral("por favor desative e verifique se o erro será resolvido."),
                  QStringLiteral("ERRO"), MB_OK, false);
}

void Inicializa(const QStringList &parametros)
{
    // Installed first, so a failure on any later log line is shown.
    DefineFalhaGravacaoLog(AvisaFalhaGravacaoLog);
    TCursorTemporario cursor(Qt::BusyCursor);

    // The instance check comes before the run log opens: a refused second start writes nothing.
    if (ProgramaJaAberto(kTituloAplicacao)) {
        // Only an interactive start gets the box; an external call just stops.
        if (parametros.isEmpty())
            ExibeMensagem(0, QString(),
                          QStringLiteral("Este módulo já está sendo executado. Tecle ALT + TAB para acessá-lo."));
        InterrompeExecucao();
        return;
    }

    CarregaFIX4GBug();

    // Texts follow the fixed formats of platform/Formatos.h; the C library must not format numbers
    // after the system's locale either.
    std::setlocale(LC_NUMERIC, "C");

    runlog::Abre();
    // The log file name is kept in the session once the log is open.
    Sessao.ArquivoLOG = runlog::Arquivo();

    try {
        executaEtapas(parametros);
    } catch (const Excecao &e) {
        // A start-up that failed half-way must not go on to the menu.
        RegistraLog(TextoErro(e));
        // Only Excecao is caught here. The log gets TextoErro's full text, while the box shows the
        // short message.
        erroFatal(e.mensagem());
    }
}

bool ExportaRecurso(const QString &recurso, const QString &arquivo, const QString &pasta)
{
    const QString destino = IncluiBarra(pasta) + arquivo;
    QString erro;
    // The resource is looked up before the folder is made, but a folder failure is the one
    // reported first.
    const std::optional<std::string_view> dados = recursos::Recurso(recurso.toStdString());
    if (!QDir().mkpath(pasta))
        erro = QStringLiteral("Não foi possível criar a pasta ") + pasta;
    else if (!dados)
        erro = QStringLiteral("Recurso não encontrado: ") + recurso;
    else
        GravaArquivoInteiro(destino, QByteArray(dados->data(), qsizetype(dados->size())), &erro);
    // GravaArquivoInteiro reports through erro, so the three failure kinds share this single
    // report.
    if (!erro.isEmpty()) {
        const QString texto = QStringLiteral("Erro ao exportar o recurso ") + recurso + QStringLiteral(" em ") + pasta +
                              arquivo + QStringLiteral(": ") + erro;
        RegistraLog(texto);
        ExibeMensagem(1, QStringLiteral("ERRO"), texto);
        return false;
    }
    // Checked even when no error was reported, so a write that left no file still returns false.
    if (!QFileInfo(destino).isFile()) {
        const QString texto =
            QStringLiteral("O recurso ") + recurso + QStringLiteral(" não foi exportado para ") + pasta + arquivo;
        RegistraLog(texto);
        ExibeMensagem(1, QStringLiteral("ERRO"), texto);
        return false;
    }
    return true;
}

void VerificaSchemas()
{
    // Only Excecao is caught. A failed ExportaRecurso reports itself, and the loop goes on to the
    // next file.
    try {
        const auto &nomes = recursos::NomesSchemas();
        for (size_t i = 0; i < nomes.size(); ++i) {
            const QString arquivo =
                QString::fromUtf8(nomes[i].data(), qsizetype(nomes[i].size())) + QStringLiteral(".xsd");
            // The i-th name maps to a resource named "NFe" plus its 1-based index in two digits: i
            // = 0 gives "NFe01", and i = 9 gives "NFe10".
            if (!QFileInfo::exists(Sessao.PastaSchemas + arquivo))
                ExportaRecurso(QStringLiteral("NFe%1").arg(i + 1, 2, 10, QLatin1Char('0')), arquivo,
                               Sessao.PastaSchemas);
            // Lets pending events run between files during the loop.
            QCoreApplication::processEvents();
        }
    } catch (const Excecao &e) {
        const QString texto = QStringLiteral("Erro na verificação dos arquivos XSD: ") + e.mensagem();
        RegistraLog(texto);
        ExibeMensagem(1, QStringLiteral("ERRO"), texto);
    }
}

bool ApagaPasta(const QString &pasta)
{
    const QString caminho = QDir::cleanPath(QDir(pasta).absolutePath());
    // canonicalFilePath follows links and is empty for a missing path. So a link to a system
    // folder is refused, and a missing folder is checked by its plain path only.
    const QString canonico = QFileInfo(caminho).canonicalFilePath();
    if (pastaProtegida(caminho) || (!canonico.isEmpty() && pastaProtegida(canonico))) {
        ExibeMensagem(1, QString(), QStringLiteral("Não é possível remover a pasta ") + pasta);
        return false;
    }
    const QDir dir(caminho);
    // Only files directly inside are removed. Subfolders stay, so rmdir fails for a folder that
    // has any, and false is returned.
    const QFileInfoList arquivos = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &arquivo : arquivos)
        QFile::remove(arquivo.absoluteFilePath());
    // rmdir is tried only when the folder exists, so a missing folder also logs the error and
    // returns false.
    const bool apagou = dir.exists() && QDir().rmdir(caminho);
    RegistraLog(apagou ? QStringLiteral("Apagou pasta ") + pasta
                       : QStringLiteral("ERRO - Não conseguiu apagar a pasta ") + pasta);
    return apagou;
}

void LimpaArquivosBloqueio()
{
    // Nothing to clean before the start-up has set PastaTMP.
    if (Sessao.PastaTMP.isEmpty())
        return;
    for (const char *nome : {"paradox.lck", "pdoxusrs.lck", "paradox.net"}) {
        const QString arquivo = LocalizaArquivo(Sessao.PastaTMP, QLatin1String(nome));
        if (QFileInfo(arquivo).isFile())
            QFile::remove(arquivo);
    }
}

void FinalizaAplicacao()
{
    FechaSessaoBD();
    // Skipped when the start-up stopped before PastaTMP was set, or when the folder was never
    // created.
    if (!Sessao.PastaTMP.isEmpty() && QFileInfo(Sessao.PastaTMP).isDir())
        ApagaPasta(Sessao.PastaTMP);
}
