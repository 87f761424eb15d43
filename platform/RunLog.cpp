/*
 * Every logged line goes through one state guarded by a mutex. RegistraLog adds the line to the
 * lines a failed save left pending, then writes the whole queue in one call. Normally the queue is
 * appended with raw POSIX calls; when the file was over kLimiteLinhas at opening, it is replaced
 * through GravaArquivoInteiro instead. Opening is lazy: the first RegistraLog without Abre opens
 * the default file and queues the blank separator (unless rewriting) and the header. Only a
 * successful save clears the queue and both flags, so a failed save sends the same bytes again
 * next time. The failure hook and the status window are reached after the lock is released.
 */
#include "platform/RunLog.h"

#include "platform/Formatos.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Pastas.h"
#include "platform/Relogio.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Every field is read and changed only under mutex; pendentes holds the lines not yet on disk, in
// logging order.
struct EstadoLog {
    QMutex mutex;
    bool aberto = false;
    QString arquivo;
    QStringList pendentes;
    // The file is to be replaced by the pending lines (it was over the size bound).
    bool reescrever = false;
    // The file's last line has no line break yet.
    bool faltaQuebra = false;
};

EstadoLog &estado()
{
    static EstadoLog e;
    return e;
}

StatusLog *g_status = nullptr;
std::function<void(const QString &)> g_falhaGravacao;

QString descricaoErro(int erro)
{
    return QString::fromLocal8Bit(std::strerror(erro));
}

// True only for a readable, nonempty file whose last byte is neither LF nor CR. A missing or empty
// file counts as ended, so no break is prepended.
bool terminaSemQuebra(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return false;
    f.seek(f.size() - 1);
    char c = 0;
    f.getChar(&c);
    return c != '\n' && c != '\r';
}

// The caller must hold the mutex. A file above kLimiteLinhas (500001 lines, say) is marked for
// replacement and gets no blank separator, so after the first save it holds only the header and
// the new line.
void abreSemTrava(EstadoLog &e, const QString &arquivo)
{
    e.arquivo = arquivo.isEmpty() ? runlog::ArquivoPadrao() : arquivo;
    e.pendentes.clear();
    e.reescrever = runlog::ContaLinhas(e.arquivo) > runlog::kLimiteLinhas;
    e.faltaQuebra = false;
    if (!e.reescrever) {
        e.faltaQuebra = terminaSemQuebra(e.arquivo);
        e.pendentes << QString();
    }
    e.pendentes << runlog::kCabecalho;
    e.aberto = true;
}

// Appends the bytes to the file; on a short write the file is cut back to where it was, so a
// retry never doubles a line. Returns an error text, empty on success.
QString acrescenta(const QString &arquivo, const QByteArray &dados)
{
    const QByteArray nome = QFile::encodeName(arquivo);
    // O_APPEND places every write at the current end of the file; O_CREAT with mode 0644 creates a
    // missing log.
    const int fd = ::open(nome.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(arquivo, descricaoErro(errno));
    struct stat st {
    };
    // The size before writing is the cut-back point; -1 when fstat fails, which turns the
    // truncation below off.
    const off_t tamanhoAntes = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    qsizetype escritos = 0;
    QString erro;
    while (escritos < dados.size()) {
        const ssize_t n = ::write(fd, dados.constData() + escritos, size_t(dados.size() - escritos));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no error code, so it is reported as ENOSPC.
        if (n <= 0) {
            erro = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                       .arg(arquivo, descricaoErro(n < 0 ? errno : ENOSPC));
            break;
        }
        escritos += n;
    }
    // Truncation is only needed when some bytes already landed; with none written there is nothing
    // to undo.
    if (!erro.isEmpty() && escritos > 0 && tamanhoAntes >= 0) {
        if (::ftruncate(fd, tamanhoAntes) != 0) {
            // The cut failed too; nothing more can be done here and the error is reported anyway.
        }
    }
    // close can report a delayed write error; it is used only when no earlier error was recorded.
    if (::close(fd) != 0 && erro.isEmpty())
        erro = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, descricaoErro(errno));
    return erro;
}

} // namespace

void DefineStatusLog(StatusLog *status)
{
    g_status = status;
}

void DefineFalhaGravacaoLog(std::function<void(const QString &erro)> falha)
{
    g_falhaGravacao = std::move(falha);
}

namespace runlog
{

void Abre(const QString &arquivo)
{
    EstadoLog &e = estado();
    QMutexLocker trava(&e.mutex);
    abreSemTrava(e, arquivo);
}

void Fecha()
{
    EstadoLog &e = estado();
    QMutexLocker trava(&e.mutex);
    e.aberto = false;
    e.arquivo.clear();
    e.pendentes.clear();
    e.reescrever = false;
    e.faltaQuebra = false;
}

QString Arquivo()
{
    EstadoLog &e = estado();
    QMutexLocker trava(&e.mutex);
    return e.arquivo;
}

QString ArquivoPadrao()
{
    return PastaExecutavel() + QLatin1String(kBaseExecutavel) + QStringLiteral(".log");
}

QStringList Pendentes()
{
    EstadoLog &e = estado();
    QMutexLocker trava(&e.mutex);
    return e.pendentes;
}

qsizetype ContaLinhas(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    qsizetype linhas = 0;
    bool linhaAberta = false;
    bool ultimoCR = false;
    QByteArray bloco;
    // Reads in 1 MiB blocks. ultimoCR carries over between blocks, so a CR LF split across two
    // blocks still counts once. Example: "a\r\nb" counts 1 at the CR, skips the LF, and the open
    // "b" adds 1, giving 2.
    while (!(bloco = f.read(1 << 20)).isEmpty()) {
        for (const char c : std::as_const(bloco)) {
            if (c == '\n') {
                if (!ultimoCR)
                    ++linhas;
                linhaAberta = false;
                ultimoCR = false;
            } else if (c == '\r') {
                ++linhas;
                linhaAberta = false;
                ultimoCR = true;
            } else {
                linhaAberta = true;
                ultimoCR = false;
            }
        }
    }
    return linhas + (linhaAberta ? 1 : 0);
}

} // namespace runlog

void RegistraLog(const QString &texto, bool exibeStatus)
{
    EstadoLog &e = estado();
    QString erro;
    {
        QMutexLocker trava(&e.mutex);
        // Lazy open, so lines logged before any Abre still reach the default file with a header.
        if (!e.aberto)
            abreSemTrava(e, QString());
        e.pendentes << DateTimeToStr(Agora()) + QStringLiteral(" - ") + texto;
        QByteArray dados;
        // The extra break only closes an unterminated last line when appending; a rewrite starts
        // the file from nothing.
        if (e.faltaQuebra && !e.reescrever)
            dados += '\n';
        for (const QString &linha : std::as_const(e.pendentes)) {
            dados += linha.toUtf8();
            dados += '\n';
        }
        if (e.reescrever) {
            erro = GravaArquivoInteiro(e.arquivo, dados) ? QString() : UltimoErroGravacao();
        } else {
            erro = acrescenta(e.arquivo, dados);
        }
        // On failure this line stays queued with the older ones, and the rewrite and break flags
        // keep their meaning for the next attempt.
        if (erro.isEmpty()) {
            e.pendentes.clear();
            e.reescrever = false;
            e.faltaQuebra = false;
        }
    }
    // Called after the lock is released, so the hook can call back into the log without blocking
    // on the mutex it would otherwise still be held on.
    if (!erro.isEmpty() && g_falhaGravacao)
        g_falhaGravacao(erro);
    // The progress window is a widget: only the main thread may touch it.
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no main thread to check, so the window is skipped.
    if (exibeStatus && g_status && app && QThread::currentThread() == app->thread())
        g_status->exibeStatus(texto);
}

void ProgressoLog(const QString &texto, bool exibeStatus)
{
    RegistraLog(texto, exibeStatus);
}
