// ravendo-operacoes: the operations on issued notes for scripts, without windows. It starts as the
// program does (same host install, settings, run log and single-instance lock), answers every box
// through the scripted responder (RAVENDO_RESPONDEDOR=roteiro or roteiro:FILE; "roteiro" when unset)
// and runs one operation with the same checks, records and messages as the screens:
//
//   ravendo-operacoes cancelar CHAVE --justificativa TEXTO --usuario N
//   ravendo-operacoes cce CHAVE --correcao TEXTO [--sequencia N] --usuario N
//   ravendo-operacoes inutilizar --serie S --inicio I --fim F --justificativa TEXTO --usuario N
//
// N is the host user's key (tabuser.Controle), who must be active and of level 2 or more. Exit status:
// 0 when the operation was done and recorded, 1 when it was refused or failed (the boxes say why),
// 2 for a wrong command line or responder setting.
#include "app/uInicializacao.h"
#include "app/uLogin.h"
#include "app/uOperador.h"
#include "app/uRespondedorRoteiro.h"
#include "app/uSeletorCertificado.h"
#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/TabelasEventosNFe.h"
#include "issuing/uEmissaoDesassistida.h"
#include "operations/uOperacoesDesassistidas.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TextoErro.h"

#include <QApplication>
#include <QCommandLineParser>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

namespace
{

const char *const kUso =
    "Uso:\n"
    "  ravendo-operacoes cancelar CHAVE --justificativa TEXTO --usuario N\n"
    "  ravendo-operacoes cce CHAVE --correcao TEXTO [--sequencia N] --usuario N\n"
    "  ravendo-operacoes inutilizar --serie S --inicio I --fim F --justificativa TEXTO --usuario N\n";

int usoErrado(const QString &motivo)
{
    std::fprintf(stderr, "ravendo-operacoes: %s\n%s", motivo.toUtf8().constData(), kUso);
    return 2;
}

// A whole number of the option; nothing when missing or not a number.
std::optional<int> inteiro(const QCommandLineParser &p, const QString &opcao)
{
    if (!p.isSet(opcao))
        return std::nullopt;
    bool ok = false;
    const int v = p.value(opcao).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The user the operation runs for: active and of the restricted level, as the menu demands.
bool usuarioPermitido(int controle)
{
    try {
        QString sql;
        const std::optional<QSqlRecord> u = UsuarioPorControle(controle, &sql);
        RegistraLog(sql);
        if (!u) {
            ExibeMensagem(1, QStringLiteral("Login"), QStringLiteral("Usuário ou senha incorretos."));
            return false;
        }
        const QString nome = CampoTexto(u->value(QStringLiteral("Nome"))).trimmed();
        if (CampoLogico(u->value(QStringLiteral("Inativo")))) {
            RegistraLog(QStringLiteral("Usuário ") + nome + QStringLiteral(" está inativo."));
            ExibeMensagem(0, QString(),
                          QStringLiteral("Este usuário está inativo, portanto não pode acessar este módulo."));
            return false;
        }
        const int nivel = CampoInteiro(u->value(QStringLiteral("Nivel")));
        if (nivel < kNivelMinimoRestrito) {
            ExibeMensagem(1, QString(), QStringLiteral("Você não pode acessar esta opção do sistema."));
            return false;
        }
        Sessao.LkUser = controle;
        Sessao.Usuario = nome;
        UsuarioLogado.Logado = true;
        UsuarioLogado.Controle = controle;
        UsuarioLogado.Nome = nome;
        UsuarioLogado.Nivel = nivel;
        RegistraLog(QStringLiteral("Operação sem operador para o usuário ") + nome);
        return true;
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar a tabela de usuários, mensagem de erro: ") + e.mensagem());
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // No window is ever shown; the printouts still need Qt's fonts.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");

    QCommandLineParser p;
    const QStringList opcoes = {QStringLiteral("justificativa"), QStringLiteral("correcao"),
                                QStringLiteral("sequencia"),     QStringLiteral("serie"),
                                QStringLiteral("inicio"),        QStringLiteral("fim"),
                                QStringLiteral("usuario")};
    for (const QString &o : opcoes)
        p.addOption(QCommandLineOption(o, o, QStringLiteral("valor")));
    if (!p.parse(app.arguments()))
        return usoErrado(p.errorText());
    const QStringList pos = p.positionalArguments();
    const QString comando = pos.value(0);
    const std::optional<int> usuario = inteiro(p, QStringLiteral("usuario"));
    if (!usuario)
        return usoErrado(QStringLiteral("informe o usuário com --usuario N"));

    TPedidoInutilizacao inut;
    if (comando == QLatin1String("cancelar")) {
        if (pos.size() != 2 || !p.isSet(QStringLiteral("justificativa")))
            return usoErrado(QStringLiteral("cancelar precisa da CHAVE e de --justificativa"));
    } else if (comando == QLatin1String("cce")) {
        if (pos.size() != 2 || !p.isSet(QStringLiteral("correcao")))
            return usoErrado(QStringLiteral("cce precisa da CHAVE e de --correcao"));
        if (p.isSet(QStringLiteral("sequencia")) && !inteiro(p, QStringLiteral("sequencia")).value_or(0))
            return usoErrado(QStringLiteral("--sequencia deve ser um número de 1 a 99"));
    } else if (comando == QLatin1String("inutilizar")) {
        const auto serie = inteiro(p, QStringLiteral("serie"));
        const auto inicio = inteiro(p, QStringLiteral("inicio"));
        const auto fim = inteiro(p, QStringLiteral("fim"));
        if (pos.size() != 1 || !serie || !inicio || !fim || !p.isSet(QStringLiteral("justificativa")))
            return usoErrado(QStringLiteral("inutilizar precisa de --serie, --inicio, --fim e --justificativa"));
        inut.serie = *serie;
        inut.numeroInicial = *inicio;
        inut.numeroFinal = *fim;
        inut.justificativa = p.value(QStringLiteral("justificativa"));
    } else {
        return usoErrado(comando.isEmpty() ? QStringLiteral("informe a operação")
                                           : QStringLiteral("operação desconhecida: ") + comando);
    }

    // Always scripted: the environment's script, or every question with its default button.
    QString erro;
    std::unique_ptr<RespondedorRoteiroArquivo> roteiro = CriaRespondedorDoAmbiente(&erro);
    if (!erro.isEmpty())
        return usoErrado(erro);
    if (!roteiro)
        roteiro = std::make_unique<RespondedorRoteiroArquivo>();
    RespondedorInstalado instalado(roteiro.get());
    DefineExecucaoAssistida(false);
    InstalaServicosDesassistidos();
    // The certificate the run configuration names ([Certificado] NumeroSerie), with its password file.
    InstalaSeletorCertificado();

    bool feito = false;
    Inicializa({});
    if (!ExecucaoInterrompida() && usuarioPermitido(*usuario)) {
        if (comando == QLatin1String("cancelar"))
            feito = CancelaNFeDesassistido(pos.value(1), p.value(QStringLiteral("justificativa")));
        else if (comando == QLatin1String("cce"))
            feito = EnviaCCeDesassistida(pos.value(1), p.value(QStringLiteral("correcao")),
                                         inteiro(p, QStringLiteral("sequencia")).value_or(0));
        else
            feito = InutilizaNumeracaoDesassistida(inut);
    }
    RegistraLog(QStringLiteral("ravendo-operacoes ") + comando +
                (feito ? QStringLiteral(": concluído") : QStringLiteral(": não concluído")));
    FinalizaAplicacao();
    return feito ? 0 : 1;
}
