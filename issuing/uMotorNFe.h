#pragma once
// Engine set-up and service check, the start of every SEFAZ operation: ConfiguraMotorNFe configures a
// fresh engine for this emitter and workstation, DefinePastaXML fixes the month folder of the issued
// and cancelled XML files, and VerificaServico makes sure the SEFAZ status service answers (offering
// the SVC contingency when the normal service is unavailable).

#include <QDateTime>
#include <QString>
#include <QTimeZone>

class TMotorNFe;

// The zone the emitter's documents and host rows express their times in (the official zone of the
// emitter's state), and the program clock's instant in it: the date and time an operator of that
// state reads on a wall clock, whatever the machine's own zone.
QTimeZone FusoDoEmitente();
QDateTime AgoraDoEmitente();

// The month XML folder: data folder + "NFe/" + emitter CNPJ digits + "/" + "YYYY-MM" + "/"; only
// with a valid configuration. A new folder is remembered in Sessao.PastaNFe, logged and created.
void DefinePastaXML();
QString PastaXMLDoMes();

// Configures the engine: environment, layout, state, folders, TLS and the progress hooks; with
// `certificado`, the remembered certificate or the user's choice from the store (remembered with its
// expiry, an expired one reported). False when the configuration is not valid (the operation stops)
// or something failed (shown and logged; the reason in *erro).
bool ConfiguraMotorNFe(TMotorNFe &motor, bool certificado, QString *erro = nullptr);

// True when the connectivity host of the run configuration ([Internet] HostConectividade and
// PortaConectividade, default www.google.com.br:443) accepts a connection, asked twice.
bool ComputadorConectado();

// The service check before issuing, cancelling or correcting: connectivity, certificate choice,
// SEFAZ status (retry, contingency or give up). True when the service answered in operation.
bool VerificaServico();
