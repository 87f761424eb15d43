#pragma once
// A terminal folder per test: the simulated payment library copied in as PGWebLib.so (a regular file,
// mode 0755), a run configuration naming the folder, a scenario for the simulator and the file where
// it records the calls it receives. Waits shrunk to nothing, boxes answered by a scripted responder.

#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "pos/tef/ConfiguracaoTEF.h"
#include "pos/tef/PGWebLib.h"
#include "pos/tef/VendaTEF.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

#include <sys/stat.h>

inline void PrintTo(const QString &texto, std::ostream *os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace teftest
{

inline const QString kSenhaTecnica = QStringLiteral("314159");

// One call the simulator received: the function's name and its arguments.
using Chamada = QStringList;

class AmbienteTEF : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        pasta = m_home.path() + QStringLiteral("/TEF");
        ASSERT_TRUE(QDir().mkpath(pasta));
        ::chmod(QFile::encodeName(pasta).constData(), 0755);
        biblioteca = pasta + QStringLiteral("/PGWebLib.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(PGWEB_SIM), biblioteca));
        ::chmod(QFile::encodeName(biblioteca).constData(), 0755);
        cenario = m_home.path() + QStringLiteral("/cenario.txt");
        registro = m_home.path() + QStringLiteral("/registro.txt");
        ASSERT_TRUE(testsupport::writeFile(
            m_home.path() + QStringLiteral("/ravendo.conf"),
            QStringLiteral("[TEF]\nPasta=%1\nServidor=pgweb.exemplo.com.br:17500\nDesenvolvedor=Quintara Sistemas\n"
                           "SenhaTecnica=%2\n")
                .arg(pasta, kSenhaTecnica)
                .toUtf8()));
        qputenv("RAVENDO_HOME", QFile::encodeName(m_home.path()));
        qputenv("RAVENDO_CONF", QFile::encodeName(m_home.path() + QStringLiteral("/ravendo.conf")));
        qputenv("PGWEB_SIM_CENARIO", QFile::encodeName(cenario));
        qputenv("PGWEB_SIM_REGISTRO", QFile::encodeName(registro));
        runlog::Fecha();
        runlog::Abre(m_home.path() + QStringLiteral("/Ravendo.log"));
        tef::DefineEscalaEsperas(0);
        m_instalado = std::make_unique<RespondedorInstalado>(&respondedor);
    }

    void TearDown() override
    {
        // Nothing may stay waiting for a confirmation into the next test.
        pos::DesfazTEF();
        m_instalado.reset();
        runlog::Fecha();
        qunsetenv("RAVENDO_CONF");
        qunsetenv("RAVENDO_HOME");
        qunsetenv("PGWEB_SIM_CENARIO");
        qunsetenv("PGWEB_SIM_REGISTRO");
    }

    void escreveCenario(const QString &texto) { ASSERT_TRUE(testsupport::writeFile(cenario, texto.toUtf8())); }

    QList<Chamada> chamadas() const
    {
        QList<Chamada> lista;
        const QString texto = QString::fromUtf8(testsupport::readFile(registro));
        for (const QString &linha : texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lista << linha.split(QLatin1Char('\t'));
        return lista;
    }

    // The calls of one function, arguments only.
    QList<QStringList> chamadasDe(const QString &funcao) const
    {
        QList<QStringList> lista;
        for (const Chamada &c : chamadas())
            if (c.first() == funcao)
                lista << c.mid(1);
        return lista;
    }

    // The values sent for one identifier with PW_iAddParam, in order.
    QStringList enviados(int identificador) const
    {
        QStringList valores;
        for (const QStringList &a : chamadasDe(QStringLiteral("PW_iAddParam")))
            if (a.value(0).toInt() == identificador)
                valores << a.value(1);
        return valores;
    }

    QString logTEF() const { return QString::fromUtf8(testsupport::readFile(pasta + QStringLiteral("/TEF.log"))); }
    QString logExecucao() const
    {
        return QString::fromUtf8(testsupport::readFile(m_home.path() + QStringLiteral("/Ravendo.log")));
    }
    QString home() const { return m_home.path(); }

    static pos::PedidoTEF pedido(int parcelas = 1, bool debito = false, double valor = 123.45)
    {
        pos::PedidoTEF p;
        p.parcelas = parcelas;
        p.debito = debito;
        p.pontoCaptura = QStringLiteral("12.345");
        p.cnpjEmitente = QStringLiteral("11.222.333/0001-81");
        p.valor = valor;
        return p;
    }

    QString pasta;
    QString biblioteca;
    QString cenario;
    QString registro;
    RespondedorRoteirizado respondedor;

private:
    QTemporaryDir m_home;
    std::unique_ptr<RespondedorInstalado> m_instalado;
};

// Runs the action on the next modal window of that object name that shows up (checked every 20 ms for
// about 5 s); a window the action leaves open is rejected after 4 s so the test fails instead of hanging.
// The watch ends with the returned timer (delete it to stop watching).
inline QPointer<QTimer> QuandoModal(std::function<void(QWidget *)> acao, const QString &nomeJanela)
{
    auto *timer = new QTimer;
    auto tentativas = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, tentativas, acao = std::move(acao), nomeJanela] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == nomeJanela && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> janela(modal);
            acao(modal);
            QTimer::singleShot(4000, [janela] {
                if (janela && janela->isVisible()) {
                    ADD_FAILURE() << "a janela " << janela->objectName().toStdString() << " não foi fechada";
                    if (auto *d = qobject_cast<QDialog *>(janela.data()))
                        d->done(QDialog::Rejected);
                }
            });
        } else if (++*tentativas > 250) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}

} // namespace teftest
