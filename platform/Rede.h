#pragma once
// Network checks: internet time by SNTP (RFC 4330) and reaching a host by TCP.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Asks one SNTP server ("host", "host:port" or "[v6]:port"; port 123 by default) for the time.
// The answer must come within the time-out, be a server reply to this request (its originate
// time equal to the request's transmit time) from a synchronised server (stratum 1..15). Returns
// the server's time corrected by half the round trip, in local time; nothing on failure, with the
// reason in *erro.
std::optional<QDateTime> ConsultaSNTP(const QString &servidor, int tempoLimiteMs = 1500, QString *erro = nullptr);

// Servers DataHoraInternet asks: [Internet] ServidorHora1 and ServidorHora2 of the run
// configuration, by default a.st1.ntp.br and b.st1.ntp.br.
QStringList ServidoresHora();
// Internet time from the servers, asked in turn until one answers (1500 ms each); an invalid
// date-time when none does. Each answer and each failure is logged.
QDateTime DataHoraInternet(const QStringList &servidores = ServidoresHora());

// True when a TCP connection to host:port opens within the time-out (name lookup included as far
// as the system resolver allows). The reason of a failure goes to *erro.
bool ConectaTCP(const QString &host, quint16 porta, int tempoLimiteMs, QString *erro = nullptr);
