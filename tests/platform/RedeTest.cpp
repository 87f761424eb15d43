/*
 * Exercises the SNTP client and the TCP reachability check against servers on the loopback
 * interface. ServidorSNTP binds a UDP socket to a kernel-chosen port and runs a thread that hands
 * each request to a test-supplied function. resposta and ntp build the 48-byte reply and its
 * timestamps, so cases can vary stratum, mode, originate and era. Refusal cases expect failure
 * with a message, inside the time-out, after one request. DataHoraInternet is expected to try
 * servers in order and log each outcome.
 */
#include "platform/Rede.h"
#include "platform/RunLog.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

// Seconds from the NTP epoch to the Unix epoch.
constexpr qint64 kDeltaNtpUnix = 2208988800LL;

// A small SNTP server on 127.0.0.1: each request gets the answer the test's function builds from it.
class ServidorSNTP
{
public:
    using Resposta = std::function<QByteArray(const QByteArray &pedido)>;

    // Port 0 in the bound address lets the kernel pick a free port, read back with getsockname;
    // the thread starts last, once m_fd and m_porta are set.
    explicit ServidorSNTP(Resposta resposta) : m_resposta(std::move(resposta))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n);
        m_porta = ntohs(a.sin_port);
        m_thread = std::thread([this] { laco(); });
    }
    // laco checks m_parar after each poll of at most 50 ms, so join returns quickly; the socket is
    // closed only after the thread can no longer use it.
    ~ServidorSNTP()
    {
        m_parar = true;
        m_thread.join();
        ::close(m_fd);
    }
    QString endereco() const { return QStringLiteral("127.0.0.1:%1").arg(m_porta); }
    int pedidos() const { return m_pedidos; }

private:
    void laco()
    {
        while (!m_parar) {
            pollfd p{m_fd, POLLIN, 0};
            // Time-outs and poll errors just loop back to recheck m_parar.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buf[128];
            sockaddr_in de{};
            socklen_t n = sizeof de;
            const ssize_t r = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&de), &n);
            if (r <= 0)
                continue;
            ++m_pedidos;
            // The function runs on the server thread; an empty result sends nothing, which is how
            // a silent server is imitated.
            const QByteArray resposta = m_resposta(QByteArray(buf, int(r)));
            if (!resposta.isEmpty())
                ::sendto(m_fd, resposta.constData(), size_t(resposta.size()), 0, reinterpret_cast<sockaddr *>(&de), n);
        }
    }

    Resposta m_resposta;
    int m_fd = -1;
    quint16 m_porta = 0;
    std::atomic<bool> m_parar{false};
    std::atomic<int> m_pedidos{0};
    std::thread m_thread;
};

// Builds a big-endian 64-bit NTP timestamp. The high 32 bits are seconds since the NTP epoch, kept
// modulo 2^32, so dates past the 2036 rollover fold into the next era. The low 32 bits scale the
// milliseconds to 2^32; for example, 500 ms gives 0x80000000.
QByteArray ntp(const QDateTime &utc)
{
    const qint64 ms = utc.toMSecsSinceEpoch();
    const quint64 segundos = quint64(ms / 1000 + kDeltaNtpUnix) & 0xFFFFFFFFULL;
    const quint64 fracao = (quint64(ms % 1000) << 32) / 1000;
    const quint64 v = (segundos << 32) | fracao;
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = char((v >> (56 - 8 * i)) & 0xFF);
    return b;
}

// A server reply telling `hora`, built as RFC 4330 asks: originate = the request's transmit time.
QByteArray resposta(const QByteArray &pedido, const QDateTime &hora, int estrato = 2, int modo = 4,
                    bool copiaOrigem = true)
{
    QByteArray r(48, '\0');
    // Leap indicator 0, version 4 in bits 3 to 5, and the mode in the low bits, where 4 marks a
    // server reply.
    r[0] = char((4 << 3) | modo);
    r[1] = char(estrato);
    const QByteArray t = ntp(hora);
    // The originate field at offset 24 echoes the request's transmit field at 40; with copiaOrigem
    // false it holds 0x01 bytes, so it cannot match. Receive (32) and transmit (40) both carry the
    // reported time.
    r.replace(24, 8, copiaOrigem ? pedido.mid(40, 8) : QByteArray(8, '\x01'));
    r.replace(32, 8, t);
    r.replace(40, 8, t);
    return r;
}

const QDateTime kHora(QDate(2030, 1, 2), QTime(12, 0, 0), Qt::UTC);

TEST(SNTP, ReadsTheServerTimeAndChecksTheRequest)
{
    QByteArray recebido;
    ServidorSNTP servidor([&](const QByteArray &p) {
        recebido = p;
        return resposta(p, kHora);
    });
    QString erro;
    const auto hora = ConsultaSNTP(servidor.endereco(), 1500, &erro);
    ASSERT_TRUE(hora.has_value()) << erro.toStdString();
    // Within a second of the served time, and handed back in local time.
    EXPECT_LT(std::llabs(hora->toMSecsSinceEpoch() - kHora.toMSecsSinceEpoch()), 1000);
    EXPECT_EQ(hora->timeSpec(), Qt::LocalTime);
    ASSERT_EQ(recebido.size(), 48);
    EXPECT_EQ(static_cast<unsigned char>(recebido[0]), 0x23) << "version 4, client mode";
}

TEST(SNTP, TimesAfter2036AreReadInTheNextEra)
{
    // This date lies past the 2036 rollover, so ntp wrapped its seconds and the client must add an
    // era to read it back.
    const QDateTime depois(QDate(2040, 6, 1), QTime(8, 30, 0), Qt::UTC);
    ServidorSNTP servidor([&](const QByteArray &p) { return resposta(p, depois); });
    const auto hora = ConsultaSNTP(servidor.endereco(), 1500);
    ASSERT_TRUE(hora.has_value());
    EXPECT_LT(std::llabs(hora->toMSecsSinceEpoch() - depois.toMSecsSinceEpoch()), 1000);
}

// responde false makes the server silent; otherwise the reply is built from estrato, modo and
// copiaOrigem.
struct CasoRecusa {
    const char *nome;
    int estrato;
    int modo;
    bool copiaOrigem;
    bool responde;
};

class SNTPRecusa : public ::testing::TestWithParam<CasoRecusa>
{
};

TEST_P(SNTPRecusa, FailsWithinTheTimeOut)
{
    const CasoRecusa c = GetParam();
    ServidorSNTP servidor([&](const QByteArray &p) {
        return c.responde ? resposta(p, kHora, c.estrato, c.modo, c.copiaOrigem) : QByteArray();
    });
    QElapsedTimer t;
    t.start();
    QString erro;
    // A 300 ms time-out with 1500 ms allowed; pedidos() of 1 shows each failure came after a
    // single request, without a retry.
    EXPECT_FALSE(ConsultaSNTP(servidor.endereco(), 300, &erro).has_value());
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(servidor.pedidos(), 1);
}

// Stratum 0, a foreign originate and a client-mode reply must each be refused just as silence is.
INSTANTIATE_TEST_SUITE_P(Tabela, SNTPRecusa,
                         ::testing::Values(CasoRecusa{"sem_resposta", 2, 4, true, false},
                                           CasoRecusa{"nao_sincronizado", 0, 4, true, true},
                                           CasoRecusa{"outra_origem", 2, 4, false, true},
                                           CasoRecusa{"modo_cliente", 2, 3, true, true}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST(SNTP, InternetTimeAsksTheServersInTurnAndLogsEach)
{
    QTemporaryDir pasta;
    const QString log = pasta.path() + QStringLiteral("/Ravendo.log");
    runlog::Abre(log);
    ServidorSNTP mudo([](const QByteArray &) { return QByteArray(); });
    ServidorSNTP bom([](const QByteArray &p) { return resposta(p, kHora); });
    // The silent server is listed first, so its failure is logged before the good server answers.
    const QDateTime hora = DataHoraInternet({mudo.endereco(), bom.endereco()});
    runlog::Fecha();
    ASSERT_TRUE(hora.isValid());
    const QString texto = QString::fromUtf8(testsupport::readFile(log));
    EXPECT_TRUE(texto.contains(QStringLiteral("Não foi possível retornar a data correta da internet do servidor ") +
                               mudo.endereco()));
    EXPECT_TRUE(texto.contains(QStringLiteral("Data/Hora retornada do servidor ") + bom.endereco() +
                               QStringLiteral(": ") + kHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))))
        << texto.toStdString();
}

TEST(Conectividade, OpenAndClosedPorts)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    const quint16 porta = ntohs(a.sin_port);
    QString erro;
    // A listening socket on a kernel-chosen loopback port must accept the connection.
    EXPECT_TRUE(ConectaTCP(QStringLiteral("127.0.0.1"), porta, 2000, &erro)) << erro.toStdString();
    ::close(fd);

    QElapsedTimer t;
    t.start();
    // The port is now closed, so the connect is refused at once rather than waiting out the 2000
    // ms time-out, and the message must name the port.
    EXPECT_FALSE(ConectaTCP(QStringLiteral("127.0.0.1"), porta, 2000, &erro));
    EXPECT_LT(t.elapsed(), 1000) << "a refused connection does not wait for the time-out";
    EXPECT_TRUE(erro.contains(QString::number(porta))) << erro.toStdString();
    // The trailing dot makes the name fully qualified, so resolver search domains are not
    // appended.
    EXPECT_FALSE(ConectaTCP(QStringLiteral("host.invalido."), 443, 500, &erro));
}

} // namespace
