#pragma once
// What the e-mail tests share: the test SMTP server of the fixture "smtp" (tests/support/
// servidor_smtp.py: plain, STARTTLS, implicit TLS and an untrusted implicit-TLS listener, every AUTH
// recorded), the messages it received read back by Python's own e-mail parser, and a program started
// in this process on a demo data folder whose mail settings point at that server.

#include "tests/app/InicializacaoTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace emailtest
{

// The ports of the running test server (started by this process when the fixture did not).
struct PortasSMTP {
    int plain = 0, starttls = 0, smtps = 0, outra = 0;
};
PortasSMTP Portas();
QString PastaServidor();
// The test PKI's CA (trusted for the server's certificate).
QString ArquivoCA();

// A message as a reader sees it.
struct MensagemRecebida {
    QString ouvinte; // listener that took it
    QString mailFrom;
    QStringList rcptTos;
    QString login;
    QByteArray bruta;   // the bytes the server received
    QJsonObject partes; // decoded headers, body type, attachments (tests/support/mime_partes.py)
    QString corpoHTML;
    QList<QByteArray> anexos;
};
// Messages received for a recipient, oldest first.
QList<MensagemRecebida> MensagensPara(const QString &destinatario);
// Every AUTH the server saw, as JSON lines' text.
QString RegistroAuth();

// A fresh recipient or password nobody used before.
QString Unico(const QString &prefixo);

// Text of a PDF (pdftotext -layout).
QString TextoPDF(const QByteArray &pdf);

// The files of a folder, recursively (names relative to it).
QStringList ArquivosEm(const QString &pasta);

// The program on a demo data folder with a scripted responder; the host INI's mail settings point at
// the test server's plain listener with a fresh password.
class ProgramaEmail : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the host INI's [Email] keys (an empty value removes the key).
    void configuraEmail(const QList<std::pair<QString, QString>> &valores);
    // Appends to the run configuration.
    void configuraExecucao(const QString &texto);

    RespondedorRoteirizado &respostas() { return m_inicio->respondedor(); }
    QStringList textos() { return respostas().textos(); }
    QString log() const { return m_demo.textoLog(); }
    // SQL on the demo's host database (outside the program's session).
    void sql(const QStringList &comandos);
    QVariant valor(const QString &consulta) const { return m_demo.valor(consulta); }
    // A TabNotaEM row for a new order of the client; returns its Controle.
    int insereNota(int lkCliente, const QString &xml, const QString &dataHora, int status = 0, int ambiente = 1,
                   const QString &chave = QString());
    // Every file left in the run's temporary folder.
    QStringList temporarios() const;
    // The password the host INI holds, and where every secret could leak: the run log, the boxes, the
    // temporary folder.
    void confereSemSenha(const QString &senha);

    iniciotest::AmbienteDemo m_demo;
    std::unique_ptr<iniciotest::InicioNoProcesso> m_inicio;
    QString m_senha;
    PortasSMTP m_portas;
    int m_proximoPedido = 9000;
};

// The stored NF-e used by the client e-mail tests (a complete nfeProc) and its key.
QString XmlNotaExemplo();
QString ChaveNotaExemplo();

} // namespace emailtest
