/*
 * Runs the XML files menu: a choice dialog dispatches to the clients' batch sending, to opening
 * the emitter's XML folder, or to the accountant job. The accountant job reads a month typed as
 * MM/AAAA through LeMesAno, queries that month's production notes, asks for and confirms the
 * accountant's address, writes each note's XML into a temporary folder, zips the folder and
 * e-mails the zip. EstadoTela, the wait cursor and TemporariosEmail live for the whole job, so the
 * status panel, the form's enabled state and the temporary files are dealt with on every return
 * path. When sending fails, ofereceCopia can copy the zip before the temporaries are deleted.
 */
#include "operations/uArquivosXML.h"

#include "app/uCursor.h"
#include "app/uFuncoes.h"
#include "app/uInicial.h"
#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/ConsultasEmail.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "operations/Compactacao.h"
#include "operations/TemporariosEmail.h"
#include "operations/uEnviaEmail.h"
#include "operations/uEnvioLoteEmail.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uSelecao.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Mensagens.h"
#include "platform/Pastas.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/TextoErro.h"
#include "platform/Validacao.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace
{

const QString kTituloEnviar = QStringLiteral("Enviar arquivos XML");

// The main form's status panel and controls for the length of a job; both restored at the end.
class EstadoTela
{
public:
    // Saves the panel text and the form's enabled state before disabling the form, so the
    // destructor puts back exactly what was there, even a form that was already disabled; without
    // a main form nothing is saved or changed.
    EstadoTela()
    {
        if (TfrmInicial *f = FormInicial()) {
            m_painel = f->PainelStatus(1)->text();
            m_habilitado = f->isEnabled();
            f->setEnabled(false);
        }
    }
    // Runs on every return from the job, including the early ones, because the object lives on the
    // job's stack.
    ~EstadoTela()
    {
        if (TfrmInicial *f = FormInicial()) {
            DefinePainelStatus(1, m_painel);
            f->setEnabled(m_habilitado);
        }
    }
    EstadoTela(const EstadoTela &) = delete;
    EstadoTela &operator=(const EstadoTela &) = delete;

    // Each step goes to the run log as well as to panel 1, so the log shows how far a failed job
    // got.
    void status(const QString &texto)
    {
        RegistraLog(texto);
        DefinePainelStatus(1, texto);
    }

private:
    QString m_painel;
    bool m_habilitado = true;
};

// The name a note's file gets in the archive: its access key, or (a stored key that is not one)
// the row's key.
QString nomeArquivoNota(const QSqlRecord &nota)
{
    // SomenteNumeros reduces the stored key to digits; a key with no digits falls through to the
    // row's Controle, e.g. Controle 4512 gives "NFe-4512.xml".
    const QString chave = SomenteNumeros(CampoTexto(nota.value(QStringLiteral("NFE_CHAVE"))));
    if (!chave.isEmpty())
        return chave + QStringLiteral(".xml");
    return QStringLiteral("NFe-") + QString::number(CampoInteiro64(nota.value(QStringLiteral("Controle")))) +
           QStringLiteral(".xml");
}

// Asks the accountant's address until a valid one is typed; none when cancelled.
std::optional<QString> enderecoContador()
{
    // The last address that a send succeeded with is offered as the default; without the
    // preferences INI the field starts empty.
    QString endereco =
        Sessao.INIPreferencias
            ? Sessao.INIPreferencias->ReadString(QStringLiteral("Email"), QStringLiteral("EnviarXML"), QString())
            : QString();
    // Loops until an address passes ValidaEmail; only cancelling InputQuery leaves, with no value.
    for (;;) {
        if (!InputQuery(QStringLiteral("Enviar e-mail"), QStringLiteral("Informe o endereço de e-mail do contador:"),
                        endereco))
            return std::nullopt;
        endereco = endereco.trimmed();
        if (endereco.isEmpty()) {
            ExibeMensagem(2, QString(), QStringLiteral("Digite o endereço de e-mail."));
            continue;
        }
        if (!ValidaEmail(endereco)) {
            ExibeMensagem(1, QString(),
                          QStringLiteral("O endereço de e-mail \"") + endereco + QStringLiteral("\" não é válido!"));
            // A rejected address is cleared, so the next prompt starts empty instead of repeating
            // it.
            endereco.clear();
            continue;
        }
        return endereco;
    }
}

// Offers the copy of an archive that was not sent; copies it and opens its folder.
void ofereceCopia(const QString &arquivo)
{
    // Only Yes copies; any other answer leaves the zip to be deleted with the job's temporaries.
    if (CaixaMensagem(QStringLiteral("O e-mail NÃO foi enviado. Deseja salvar o arquivo compactado na pasta \"Meus "
                                     "documentos\"?"),
                      QString(), MB_YESNO | MB_ICONWARNING, false) != IDYES)
        return;
    const QString pasta = PastaCopiaArquivosXML();
    const QString destino = pasta + QFileInfo(arquivo).fileName();
    QString erro;
    QFile origem(arquivo);
    // The chain stops at the first failure: creating the folder, then opening the zip, then
    // writing the copy. The logged reason is GravaArquivoInteiro's error when it set one, else the
    // source file's error string.
    if (!QDir().mkpath(pasta) || !origem.open(QIODevice::ReadOnly) ||
        !GravaArquivoInteiro(destino, origem.readAll(), &erro)) {
        RegistraLog(QStringLiteral("Erro ao copiar ") + arquivo + QStringLiteral(" para ") + destino +
                    QStringLiteral(": ") + (erro.isEmpty() ? origem.errorString() : erro));
        ExibeMensagem(1, QString(), QStringLiteral("ERRO, o arquivo NÃO foi copiado!"));
        return;
    }
    RegistraLog(QStringLiteral("Arquivo compactado copiado para ") + destino);
    QString erroAbrir;
    // A folder that cannot be opened is only logged, because the copy has already been written.
    if (!AbreURL(QUrl::fromLocalFile(pasta), &erroAbrir))
        RegistraLog(QStringLiteral("Não foi possível abrir a pasta ") + pasta + QStringLiteral(": ") + erroAbrir);
}

} // namespace

std::optional<QDate> LeMesAno(const QString &texto)
{
    // Positions are fixed: left(2) is the month and mid(3) the year, and the third character is
    // skipped without being checked. "03/2024" gives month 3 and year 2024, so 1 March 2024; the
    // size check also rejects a padded one-digit month such as "3 /2024".
    const QString t = texto.trimmed();
    const std::optional<int> mes = TryStrToInt(t.left(2));
    const std::optional<int> ano = TryStrToInt(t.mid(3));
    if (!mes || !ano || t.left(2).trimmed().size() != 2 || t.mid(3).trimmed().isEmpty())
        return std::nullopt;
    // QDate is invalid for a month outside 1 to 12, so "13/2024" stops here; the year check also
    // drops negative years, which QDate accepts.
    const QDate data(*ano, *mes, 1);
    if (!data.isValid() || *ano < 1)
        return std::nullopt;
    return data;
}

QString PastaArquivosXML()
{
    // Only builds the path, with a trailing "/" so file names can be appended; nothing is created
    // here.
    return Sessao.PastaDeDados + QStringLiteral("NFe/") + SomenteNumeros(DadosEmitente.CNPJ) + QLatin1Char('/');
}

QString PastaCopiaArquivosXML()
{
    // When the platform reports no documents folder, the home folder is used instead.
    QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documentos.isEmpty())
        documentos = QDir::homePath();
    return IncluiBarra(documentos) + QStringLiteral("Arquivos XML de notas emitidas/");
}

void AbrePastaArquivosXML()
{
    const QString pasta = PastaArquivosXML();
    RegistraLog(QStringLiteral("Abrindo a pasta ") + pasta);
    QString erro;
    if (!AbreURL(QUrl::fromLocalFile(pasta), &erro))
        ExibeMensagem(1, QString(),
                      QStringLiteral("Não foi possível abrir a pasta ") + pasta +
                          QStringLiteral("\r\rMensagem de erro: ") + erro);
}

// Nothing is written until the operator has confirmed. Every return after the screen state, the
// cursor and the temporaries are built still restores the screen and deletes any temporary files
// that were registered.
void EnviaXMLContador()
{
    if (!BibliotecaCompactacaoDisponivel()) {
        ExibeMensagem(1, QString(),
                      QStringLiteral("Não é possível compactar os arquivos XML, pois não foi encontrada a "
                                     "biblioteca de compactação"));
        return;
    }
    // The current month on the emitter's clock is both the prefilled answer and the example in the
    // error message; an empty or cancelled answer returns silently.
    const QString exemplo = AgoraDoEmitente().toString(QStringLiteral("MM/yyyy"));
    QString resposta = exemplo;
    if (!InputQuery(kTituloEnviar, QStringLiteral("Informe o mês/ano de emissão das notas para envio ao contador:"),
                    resposta) ||
        resposta.trimmed().isEmpty())
        return;
    const std::optional<QDate> mes = LeMesAno(resposta);
    if (!mes) {
        ExibeMensagem(1, QString(),
                      QStringLiteral("Mês/Ano incorreto. Digite o mês e o ano no formato MM/AAAA. Exemplo: ") +
                          exemplo);
        return;
    }
    const QString mesAno = mes->toString(QStringLiteral("MM/yyyy"));

    EstadoTela tela;
    TCursorTemporario cursor(Qt::WaitCursor);
    TemporariosEmail temporarios;

    QList<QSqlRecord> notas;
    QString sql;
    try {
        // The period runs from midnight on the first day to 23:59:59.999 on the last day. For
        // 02/2024 that is 1 Feb 00:00 to 29 Feb 23:59:59.999, because addMonths(1).addDays(-1)
        // lands on the month's last day.
        notas = NotasProducaoDoPeriodo(QDateTime(*mes, QTime(0, 0)),
                                       QDateTime(mes->addMonths(1).addDays(-1), QTime(23, 59, 59, 999)), &sql);
        RegistraLog(sql);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e, QStringLiteral("EnviaXMLContador")));
        ExibeMensagem(1, QString(), QStringLiteral("Ocorreu um erro ao consultar o banco de dados: ") + e.mensagem());
        return;
    }
    if (notas.isEmpty()) {
        ExibeMensagem(2, QString(),
                      QStringLiteral("Não foram emitidas notas no mês ") + mesAno +
                          QStringLiteral(" em ambiente de produção."));
        return;
    }

    const std::optional<QString> endereco = enderecoContador();
    if (!endereco)
        return;
    if (CaixaMensagem(QStringLiteral("Quantidade de arquivos XML que serão enviados: ") +
                          QString::number(notas.size()) + QStringLiteral("\r\n\r\n") +
                          QStringLiteral("Endereço de e-mail do contador: ") + *endereco + QStringLiteral("\r\n\r\n") +
                          QStringLiteral("Confirma o envio?"),
                      QString(), MB_YESNO | MB_ICONINFORMATION, false) != IDYES)
        return;

    // For "03/2024", semBarra is "032024", the folder is "arqxml032024/" and the zip is
    // "Arquivos_XML_03_2024_" plus the CNPJ digits and ".zip". Both are registered before anything
    // is written, so TemporariosEmail deletes them on any exit.
    const QString semBarra = mesAno.left(2) + mesAno.mid(3);
    const QString pasta =
        temporarios.Registra(TemporariosEmail::Pasta() + QStringLiteral("arqxml") + semBarra + QLatin1Char('/'));
    const QString arquivo = temporarios.Registra(TemporariosEmail::Pasta() + QStringLiteral("Arquivos_XML_") +
                                                 mesAno.left(2) + QLatin1Char('_') + mesAno.mid(3) + QLatin1Char('_') +
                                                 SomenteNumeros(DadosEmitente.CNPJ) + QStringLiteral(".zip"));

    tela.status(QStringLiteral("Aguarde, gerando arquivos XML..."));
    // Removes a folder left by an earlier run for the same month, because the zip takes every
    // *.xml file in the folder.
    QDir(pasta).removeRecursively();
    QString erro;
    bool ok = QDir().mkpath(pasta);
    if (!ok)
        erro = QStringLiteral("Não foi possível criar a pasta ") + pasta;
    // Stops at the first file that cannot be written and keeps its error for the message below.
    for (const QSqlRecord &nota : std::as_const(notas)) {
        if (!ok)
            break;
        ok = GravaArquivoInteiro(pasta + nomeArquivoNota(nota),
                                 CampoTexto(nota.value(QStringLiteral("NFeXml"))).toUtf8(), &erro);
    }
    if (ok) {
        tela.status(QStringLiteral("Criando arquivo zip..."));
        ok = CompactaArquivos(FormatoCompactacao::Zip, arquivo,
                              ArquivosDaPasta(pasta, {QStringLiteral("*.xml")}, false), &erro);
    }
    tela.status(QStringLiteral("Apagando arquivos gerados..."));
    // The XML folder is removed whether or not zipping worked; only the zip is left to be sent.
    QDir(pasta).removeRecursively();
    if (!ok) {
        RegistraLog(QStringLiteral("Erro ao compactar os arquivos XML: ") + erro);
        ExibeMensagem(1, QString(), QStringLiteral("Não foi possível compactar os arquivos XML: ") + erro);
        return;
    }

    tela.status(QStringLiteral("Aguarde, enviando e-mail..."));
    // The address is saved as the next default only after a successful send.
    if (EnviaEmail(*endereco,
                   QStringLiteral("Em anexo os arquivos XML de notas emitidas em ") + mesAno + QLatin1Char('.'),
                   QStringLiteral("Arquivos XML de notas emitidas em ") + mesAno + QStringLiteral(" - CNPJ ") +
                       DadosEmitente.CNPJ,
                   arquivo)) {
        ExibeMensagem(2, QString(), QStringLiteral("O e-mail foi enviado."));
        if (Sessao.INIPreferencias)
            Sessao.INIPreferencias->WriteString(QStringLiteral("Email"), QStringLiteral("EnviarXML"), *endereco);
    } else {
        // The zip still exists here, because TemporariosEmail deletes it only when this function
        // returns.
        ofereceCopia(arquivo);
    }
}

void MenuArquivosXML()
{
    const QStringList itens = {QStringLiteral("&Enviar os arquivos XML das notas emitidas por e-mail para os clientes"),
                               QStringLiteral("&Abrir pasta que contém os arquivos XML"),
                               QStringLiteral("&Enviar arquivos XML por e-mail para o contador")};
    // The choice dialog, or what the hook table holds in its place.
    const auto &escolhe = GanchosGerenciamento().EscolheOpcao;
    // The returned index matches ItemArquivosXML only because itens is in the enum's order; any
    // other value falls to default and does nothing.
    const int item = escolhe ? escolhe(QString(), QString(), itens) : EscolheOpcao(QString(), QString(), itens);
    switch (item) {
    case ixEnviarClientes:
        AbreGerenciamentoComEnvioXML();
        break;
    case ixAbrirPasta:
        AbrePastaArquivosXML();
        break;
    case ixEnviarContador:
        EnviaXMLContador();
        break;
    default:
        break;
    }
}
