#pragma once
// A demo machine for the service check and the order choice: tests/e2e's Maquina (the emitter of the
// test PKI with its certificate in the user's store, the run configuration naming it, the SEFAZ
// simulator on 127.0.0.1) plus the program's start-up in this process, the registry of the current
// user in a file of its own, the calls the simulator received, and screens that count as cancelled.

#include "tests/e2e/AmbienteE2E.h"

#include <QMutex>
#include <QStringList>

#include <memory>

namespace servicotest
{

// What a simulator was asked, one line per call ("NFeStatusServico4: cStat=107").
struct ChamadasSim {
    QMutex trava;
    QStringList linhas;

    void registra(const QString &linha)
    {
        QMutexLocker l(&trava);
        linhas << linha;
    }
    QStringList copia()
    {
        QMutexLocker l(&trava);
        return linhas;
    }
    int status()
    {
        int n = 0;
        for (const QString &l : copia())
            n += l.startsWith(QLatin1String("NFeStatusServico4"));
        return n;
    }
};

class MaquinaIniciada : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites the run configuration (the Maquina's, with these changes appended as INI text).
    void configuracao(const QString &extra);
    // The run configuration as the Maquina wrote it, without the certificate's serial number.
    QString configuracaoBase(bool comSerie = true, bool comSenha = true) const;

    RespondedorRoteirizado &respostas() { return inicio->respondedor(); }
    QStringList textos() { return respostas().textos(); }
    QString log() const { return maquina->demo().textoLog(); }
    QString arquivoHKCU() const { return maquina->demo().raiz() + QStringLiteral("/hkcu.ini"); }

    std::shared_ptr<ChamadasSim> chamadas = std::make_shared<ChamadasSim>();
    std::unique_ptr<e2e::Maquina> maquina;
    std::unique_ptr<iniciotest::InicioNoProcesso> inicio;
};

} // namespace servicotest
