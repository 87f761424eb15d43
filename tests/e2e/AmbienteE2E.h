#pragma once
// The whole issuing road on a scratch machine: a demo data folder whose emitter is the test PKI's
// company, the PKI's certificate imported into a user store, a run configuration naming it (with its
// password file and the test CA), the SEFAZ simulator serving on 127.0.0.1 over TLS with its service
// table beside the program, and the program's start-up run in this process with a scripted responder.
// The simulator's faults and denials are set per test.

#include "issuing/uEmissaoNFe.h"

#include "tests/app/InicializacaoTestSupport.h"
#include "tools/sefaz-sim/ServidorSefaz.h"
#include "tools/sefaz-sim/SimuladorSefaz.h"

#include <QSqlRecord>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "{\n";
    for (const QString &s : l)
        *os << "  \"" << s.toStdString() << "\"\n";
    *os << "}";
}

namespace e2e
{

// Makes the demo folder and the machine around it, and starts the simulator; no program run yet.
class Maquina
{
public:
    explicit Maquina(sefazsim::TConfigSim config = {});
    ~Maquina();

    bool pronta() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; }

    iniciotest::AmbienteDemo &demo() { return m_demo; }
    sefazsim::SimuladorSefaz &sim() { return *m_sim; }
    QString urlSimulador() const;
    QString arquivoConfiguracao() const;
    // The environment of a child Ravendo program on this machine.
    QProcessEnvironment ambientePrograma() const;

    // Rows of a query on the host database (a connection of its own).
    QList<QSqlRecord> linhas(const QString &sql) const;
    QVariant valor(const QString &sql) const { return m_demo.valor(sql); }
    bool executa(const QString &sql) const;

    // Program data folder ("Quintara/Ravendo.exe/" with its sub-folders).
    QString progData() const { return m_demo.progData(); }
    QString pastaEmitidas() const { return progData() + QStringLiteral("XMLs/Emitidas/"); }
    QString pastaMes() const;
    QString pastaPDF() const { return progData() + QStringLiteral("PDF/"); }

private:
    iniciotest::AmbienteDemo m_demo;
    std::unique_ptr<sefazsim::SimuladorSefaz> m_sim;
    std::unique_ptr<sefazsim::ServidorSefaz> m_servidor;
    QString m_erro;
};

// A test with the machine and the program started in this process.
class EmissaoE2E : public ::testing::Test
{
protected:
    // Simulator settings of the test (denials, polls in processing).
    virtual sefazsim::TConfigSim configuracaoSimulador() const { return {}; }

    void SetUp() override;
    void TearDown() override;

    // Steps 1 and 2 of the order as read, then the emission driver.
    TResultadoEmissao emite(int pedido);

    // The boxes shown so far (but the homologation notice every issue confirms), as "caption | text";
    // and their texts alone.
    QStringList caixas() const;
    QStringList textos() const;
    QString log() const { return maquina->demo().textoLog(); }

    // The attempt rows of an order, in key order.
    QList<QSqlRecord> tentativas(int pedido) const;
    QSqlRecord venda(int pedido) const;
    int ultimoNumero() const;
    // The notes the simulator has accepted for processing (authorised or denied), by key.
    int notasNoSimulador() const;

    std::unique_ptr<Maquina> maquina;
    std::unique_ptr<iniciotest::InicioNoProcesso> inicio;
};

// Text of a PDF file (pdftotext -layout); empty when it cannot be read.
QString TextoPDF(const QString &arquivo);

// The access key in groups of four, as the DANFE prints it.
QString ChaveFormatada(const QString &chave);

} // namespace e2e
