/*
 * Network checks over POSIX sockets. ConsultaSNTP resolves the server and sends one 48-byte client
 * packet stamped with the local transmit time. It then polls until a matching reply arrives or the
 * time-out ends, and turns the four NTP timestamps into a clock offset. DataHoraInternet asks the
 * servers in order and logs each outcome. ConectaTCP tries each resolved address with a
 * non-blocking connect under one deadline. Enderecos and Socket free the lookup list and
 * descriptors on every return path.
 */
#include "platform/Rede.h"

#include "platform/ConfiguracaoExecucao.h"
#include "platform/Formatos.h"
#include "platform/RunLog.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

// Seconds between the NTP era start (1900) and the Unix epoch.
constexpr qint64 kDeltaNtpUnix = 2208988800LL;

QString textoErro(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

bool falha(QString *erro, const QString &texto)
{
    if (erro)
        *erro = texto;
    return false;
}

// "host", "host:port", "[v6]" or "[v6]:port".
void separaHostPorta(const QString &servidor, QString *host, QString *porta, const QString &portaPadrao)
{
    // More than one colon without brackets is taken as a bare IPv6 address with the default port,
    // e.g. "::1" gives host "::1", port "123".
    QString s = servidor.trimmed();
    *porta = portaPadrao;
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype fecha = s.indexOf(QLatin1Char(']'));
        *host = s.mid(1, fecha - 1);
        if (fecha >= 0 && s.mid(fecha + 1).startsWith(QLatin1Char(':')))
            *porta = s.mid(fecha + 2);
        return;
    }
    if (s.count(QLatin1Char(':')) == 1) {
        *host = s.section(QLatin1Char(':'), 0, 0);
        *porta = s.section(QLatin1Char(':'), 1);
        return;
    }
    *host = s;
}

// Owns the getaddrinfo list so every early return frees it.
struct Enderecos {
    addrinfo *lista = nullptr;
    ~Enderecos()
    {
        if (lista)
            ::freeaddrinfo(lista);
    }
};

// Closes its descriptor when it leaves scope; copying is deleted so the descriptor is closed only
// once.
class Socket
{
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool resolve(const QString &host, const QString &porta, int tipo, Enderecos *saida, QString *erro)
{
    addrinfo dicas{};
    dicas.ai_family = AF_UNSPEC;
    dicas.ai_socktype = tipo;
    // AF_UNSPEC accepts IPv4 and IPv6 results; tipo limits them to datagram or stream sockets.
    const int r = ::getaddrinfo(host.toUtf8().constData(), porta.toUtf8().constData(), &dicas, &saida->lista);
    if (r != 0)
        return falha(erro, QStringLiteral("Não foi possível resolver o endereço %1: %2")
                               .arg(host, QString::fromLocal8Bit(::gai_strerror(r))));
    return true;
}

quint64 ntpAgora()
{
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    // Seconds move to the 1900 epoch, keeping only 32 bits. Microseconds become a 32-bit binary
    // fraction, e.g. 500000 µs gives 0x80000000.
    const quint64 segundos = quint64(tv.tv_sec + kDeltaNtpUnix) & 0xFFFFFFFFULL;
    const quint64 fracao = (quint64(tv.tv_usec) << 32) / 1000000ULL;
    return (segundos << 32) | fracao;
}

quint64 le64(const unsigned char *p)
{
    quint64 v = 0;
    // Reads big-endian, the byte order of NTP fields.
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

void grava64(unsigned char *p, quint64 v)
{
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v & 0xFF);
        v >>= 8;
    }
}

// NTP timestamp to milliseconds since the Unix epoch; timestamps with the top bit clear belong to
// the era that starts in 2036 (RFC 4330, section 3).
qint64 ntpParaUnixMs(quint64 ts)
{
    const quint64 segundos = ts >> 32;
    const quint64 fracao = ts & 0xFFFFFFFFULL;
    qint64 s = qint64(segundos);
    if (!(segundos & 0x80000000ULL))
        s += qint64(1) << 32;
    // The fraction times 1000, shifted down 32 bits, is whole milliseconds: 0x80000000 gives 500.
    return (s - kDeltaNtpUnix) * 1000 + qint64((fracao * 1000) >> 32);
}

} // namespace

std::optional<QDateTime> ConsultaSNTP(const QString &servidor, int tempoLimiteMs, QString *erro)
{
    QString host, porta;
    separaHostPorta(servidor, &host, &porta, QStringLiteral("123"));
    Enderecos enderecos;
    if (!resolve(host, porta, SOCK_DGRAM, &enderecos, erro))
        return std::nullopt;
    const addrinfo *a = enderecos.lista;
    // Only the first resolved address is used for the query.
    Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
    // Connecting the UDP socket fixes the peer, so send and recv need no address and the kernel
    // drops datagrams from other sources.
    if (s.fd() < 0 || ::connect(s.fd(), a->ai_addr, a->ai_addrlen) != 0) {
        falha(erro, QStringLiteral("Não foi possível contatar %1: %2").arg(servidor, textoErro(errno)));
        return std::nullopt;
    }

    unsigned char pedido[48] = {};
    pedido[0] = 0x23; // no leap warning, version 4, client mode
    const quint64 t1 = ntpAgora();
    // The server echoes this transmit time as the originate time at offset 24; the comparison
    // below uses it to tie a reply to this request.
    grava64(pedido + 40, t1);
    if (::send(s.fd(), pedido, sizeof pedido, 0) != ssize_t(sizeof pedido)) {
        falha(erro, QStringLiteral("Não foi possível enviar o pedido a %1: %2").arg(servidor, textoErro(errno)));
        return std::nullopt;
    }

    QElapsedTimer decorrido;
    decorrido.start();
    QString ultimoProblema = QStringLiteral("Tempo esgotado aguardando a resposta de %1").arg(servidor);
    for (;;) {
        const qint64 resta = tempoLimiteMs - decorrido.elapsed();
        if (resta <= 0)
            break;
        pollfd p{s.fd(), POLLIN, 0};
        // poll waits only for the time left, so ignored or short datagrams cannot stretch the
        // total past tempoLimiteMs.
        const int r = ::poll(&p, 1, int(resta));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        unsigned char resposta[68] = {};
        const ssize_t n = ::recv(s.fd(), resposta, sizeof resposta, 0);
        // Arrival times are taken right after recv, before parsing, so parsing does not count in
        // the round trip.
        const quint64 t4 = ntpAgora();
        const QDateTime chegada = QDateTime::currentDateTimeUtc();
        if (n < 48) {
            if (n < 0) {
                falha(erro,
                      QStringLiteral("Não foi possível receber a resposta de %1: %2").arg(servidor, textoErro(errno)));
                return std::nullopt;
            }
            continue;
        }
        // Mode 4 is a server reply and 5 a broadcast; other modes are skipped.
        const int modo = resposta[0] & 0x07;
        const int estrato = resposta[1];
        const quint64 origem = le64(resposta + 24);
        const quint64 t2 = le64(resposta + 32);
        const quint64 t3 = le64(resposta + 40);
        if ((modo != 4 && modo != 5) || origem != t1)
            continue; // not the answer to this request
        // An unsynchronised server ends the wait at once with its own message instead of waiting
        // for another reply.
        if (estrato == 0 || estrato > 15 || t3 == 0) {
            ultimoProblema = QStringLiteral("O servidor %1 não está sincronizado").arg(servidor);
            break;
        }
        // The offset is ((t2 - t1) + (t3 - t4)) / 2. E.g. t1=0, t2=1100, t3=1101, t4=201 ms gives
        // (1100 + 900) / 2 = 1000 ms, so the arrival time moves one second forward.
        const qint64 deslocamentoMs =
            ((ntpParaUnixMs(t2) - ntpParaUnixMs(t1)) + (ntpParaUnixMs(t3) - ntpParaUnixMs(t4))) / 2;
        return chegada.addMSecs(deslocamentoMs).toLocalTime();
    }
    falha(erro, ultimoProblema);
    return std::nullopt;
}

QStringList ServidoresHora()
{
    return {
        ValorConfiguracao(QStringLiteral("Internet"), QStringLiteral("ServidorHora1"), QStringLiteral("a.st1.ntp.br")),
        ValorConfiguracao(QStringLiteral("Internet"), QStringLiteral("ServidorHora2"), QStringLiteral("b.st1.ntp.br"))};
}

QDateTime DataHoraInternet(const QStringList &servidores)
{
    for (const QString &servidor : servidores) {
        const std::optional<QDateTime> hora = ConsultaSNTP(servidor, 1500);
        if (hora) {
            RegistraLog(QStringLiteral("Data/Hora retornada do servidor ") + servidor + QStringLiteral(": ") +
                        DateTimeToStr(*hora));
            return *hora;
        }
        RegistraLog(QStringLiteral("Não foi possível retornar a data correta da internet do servidor ") + servidor);
    }
    return QDateTime();
}

bool ConectaTCP(const QString &host, quint16 porta, int tempoLimiteMs, QString *erro)
{
    QElapsedTimer decorrido;
    decorrido.start();
    Enderecos enderecos;
    if (!resolve(host, QString::number(porta), SOCK_STREAM, &enderecos, erro))
        return false;
    QString problema = QStringLiteral("Tempo esgotado conectando a %1:%2").arg(host).arg(porta);
    // One deadline, started before the lookup, covers every address; only the last failure reached
    // is reported.
    for (const addrinfo *a = enderecos.lista; a; a = a->ai_next) {
        const qint64 resta = tempoLimiteMs - decorrido.elapsed();
        if (resta <= 0)
            break;
        // Non-blocking, so connect returns EINPROGRESS and poll can bound the wait.
        Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
        if (s.fd() < 0) {
            problema = textoErro(errno);
            continue;
        }
        if (::connect(s.fd(), a->ai_addr, a->ai_addrlen) == 0)
            return true;
        if (errno != EINPROGRESS) {
            problema =
                QStringLiteral("Não foi possível conectar a %1:%2: %3").arg(host).arg(porta).arg(textoErro(errno));
            continue;
        }
        pollfd p{s.fd(), POLLOUT, 0};
        int r;
        do {
            r = ::poll(&p, 1, int(std::max<qint64>(0, tempoLimiteMs - decorrido.elapsed())));
        } while (r < 0 && errno == EINTR);
        // A poll time-out moves on, but the next pass finds no time left and stops the loop.
        if (r == 0) {
            problema = QStringLiteral("Tempo esgotado conectando a %1:%2").arg(host).arg(porta);
            continue;
        }
        int soErro = 0;
        socklen_t tamanho = sizeof soErro;
        // A writable socket may still have failed. SO_ERROR holds the connect result, and 0 means
        // connected.
        if (r > 0 && ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &soErro, &tamanho) == 0 && soErro == 0)
            return true;
        // When poll or getsockopt failed, soErro stays 0 and errno describes the failure instead.
        problema = QStringLiteral("Não foi possível conectar a %1:%2: %3")
                       .arg(host)
                       .arg(porta)
                       .arg(textoErro(soErro ? soErro : errno));
    }
    return falha(erro, problema);
}
