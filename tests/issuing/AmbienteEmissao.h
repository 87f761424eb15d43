#pragma once
// A scratch issuing environment for tests: a demo data folder with its host database open as the
// session, the emitter of the test PKI, homologation and layout 4.00, a run log, a run configuration
// file and a scripted message responder. The process-wide records are reset on both ends.

#include "platform/Currency.h"
#include "platform/Mensagens.h"

#include "tools/ravendo-dados-demo/DadosDemo.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Money prints as its text in failure messages.
inline void PrintTo(const Currency &c, std::ostream *os)
{
    *os << c.toString(4).toStdString();
}

// Runs SQL on the session (test set-up of extra rows).
void ExecutaSQL(const QString &sql);

class AmbienteEmissao : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RespondedorRoteirizado respostas;

    // Makes the demo folder for the regime and opens its database.
    void Prepara(demo::Regime regime);
    void TearDown() override;

    // Writes the run configuration file (INI text).
    void EscreveConfiguracao(const QByteArray &ini);
    // The run log so far.
    QString Log() const;

private:
    RespondedorInstalado *m_instalado = nullptr;
};
