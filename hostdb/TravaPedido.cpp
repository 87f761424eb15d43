/*
 * Claims an order for one issuing process without waiting. On a PostgreSQL host it uses a two-key
 * session advisory lock; otherwise it takes an exclusive flock on a per-order file under the data
 * folder. tenta first lets go of any earlier claim, then records the outcome in m_pedido, m_fd and
 * m_arquivo. libera chooses what to undo by m_fd, which only the file path sets. Orders held on
 * PostgreSQL are also kept in a process-wide set, so that ReaplicaTravasPedido can take them again
 * on a new connection.
 */
#include "hostdb/TravaPedido.h"

#include "hostdb/ConsultaSQL.h"
#include "hostdb/SessaoBD.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The orders this process holds on PostgreSQL.
QSet<int> &travasPostgres()
{
    // Function-local static, so the set exists on first use. tenta adds to it, libera removes from
    // it, and ReaplicaTravasPedido walks it.
    static QSet<int> t;
    return t;
}

// False with erro untouched means another session holds the lock. False with erro set means the
// query threw.
bool tentaPostgres(int pedido, QString *erro)
{
    try {
        ConsultaSQL q;
        q.linha(QStringLiteral("SELECT pg_try_advisory_lock(:pClasse, :pPedido)"))
            .parametro(QStringLiteral("pClasse"), kClasseTravaPedido)
            .parametro(QStringLiteral("pPedido"), pedido);
        const auto r = q.primeira();
        // A query that returns no row counts as not obtained.
        return r && CampoLogico(r->value(0));
    } catch (const Excecao &e) {
        *erro = e.mensagem();
        return false;
    }
}

// Errors are swallowed because this runs from libera and so from the destructor, where an escaping
// exception would end the program.
void liberaPostgres(int pedido)
{
    try {
        ConsultaSQL q;
        q.linha(QStringLiteral("SELECT pg_advisory_unlock(:pClasse, :pPedido)"))
            .parametro(QStringLiteral("pClasse"), kClasseTravaPedido)
            .parametro(QStringLiteral("pPedido"), pedido)
            .executa();
    } catch (const Excecao &) {
        // A lost connection has dropped the lock already.
    }
}

QString textoErrno(const QString &acao, const QString &arquivo)
{
    return acao + QStringLiteral(" \"") + arquivo + QStringLiteral("\": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TravaPedido::~TravaPedido()
{
    libera();
}

TravaPedido::Resultado TravaPedido::tenta(int controleEst3a)
{
    // Calling tenta again on the same object first releases what it held, so one object holds at
    // most one claim.
    libera();
    m_erro.clear();
    if (BancoHostEhPostgres()) {
        if (!tentaPostgres(controleEst3a, &m_erro))
            return m_erro.isEmpty() ? OutroLocal : Falha;
        m_pedido = controleEst3a;
        travasPostgres().insert(controleEst3a);
        return Obtida;
    }

    // mkpath also returns true when the folder already exists, so only a real creation failure
    // reaches Falha.
    const QString pasta = QDir(ConfigBDSessao().pastaDados).filePath(QStringLiteral("TravasEmissao"));
    if (!QDir().mkpath(pasta)) {
        m_erro = QStringLiteral("Não foi possível criar a pasta \"") + pasta + QStringLiteral("\".");
        return Falha;
    }
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("pedido-%1.trava").arg(controleEst3a));
    const QByteArray nome = QFile::encodeName(arquivo);
    // The holder removes the file when it lets go; a file opened just before that removal is locked
    // in vain, so the lock counts only while the name still leads to the locked file.
    for (int volta = 0; volta < 20; ++volta) {
        // O_CREAT makes the file on the first claim. O_CLOEXEC keeps child processes from
        // inheriting the descriptor, and with it the lock.
        const int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_erro = textoErrno(QStringLiteral("Não foi possível abrir"), arquivo);
            return Falha;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // EWOULDBLOCK is the non-blocking answer for a lock held elsewhere; any other errno is
            // reported as an error.
            const bool ocupado = errno == EWOULDBLOCK;
            if (!ocupado)
                m_erro = textoErrno(QStringLiteral("Não foi possível travar"), arquivo);
            ::close(fd);
            return ocupado ? OutroLocal : Falha;
        }
        struct stat aberto {
        }, noNome{};
        // Same device and inode mean the name still leads to the locked file. If a stat call fails
        // or they differ, the loop opens the name again, up to 20 rounds.
        if (::fstat(fd, &aberto) == 0 && ::stat(nome.constData(), &noNome) == 0 && aberto.st_ino == noNome.st_ino &&
            aberto.st_dev == noNome.st_dev) {
            m_fd = fd;
            m_arquivo = arquivo;
            m_pedido = controleEst3a;
            return Obtida;
        }
        ::close(fd);
    }
    // Reached only after 20 rounds in which the name never matched the locked file.
    m_erro = QStringLiteral("Não foi possível travar \"") + arquivo + QStringLiteral("\".");
    return Falha;
}

void TravaPedido::libera()
{
    // m_pedido above 0 is the one mark of a held claim, so repeated calls and the destructor do
    // nothing once released.
    if (m_pedido <= 0)
        return;
    if (m_fd >= 0) {
        // Removed while still locked: whoever opens the name afterwards gets a new file.
        ::unlink(QFile::encodeName(m_arquivo).constData());
        ::close(m_fd);
        m_fd = -1;
        m_arquivo.clear();
    } else {
        travasPostgres().remove(m_pedido);
        liberaPostgres(m_pedido);
    }
    m_pedido = 0;
}

bool ReaplicaTravasPedido(QString *erro)
{
    for (const int pedido : std::as_const(travasPostgres())) {
        QSqlQuery q(BancoHost());
        q.prepare(QStringLiteral("SELECT pg_try_advisory_lock(:pClasse, :pPedido)"));
        q.bindValue(QStringLiteral(":pClasse"), kClasseTravaPedido);
        q.bindValue(QStringLiteral(":pPedido"), pedido);
        // A failed query, an empty result and a false answer all stop the loop with erro; orders
        // re-taken before that one stay locked.
        if (!q.exec() || !q.next() || !CampoLogico(q.value(0))) {
            *erro = QStringLiteral("o pedido ") + QString::number(pedido) +
                    QStringLiteral(" passou a ser emitido em outra estação enquanto a conexão estava perdida.");
            return false;
        }
    }
    return true;
}
