// The built program in external-call mode ("Ravendo ORDER USER") with the scripted responder, against
// the simulator: a whole unattended issue (boxes, host rows, files and the run log in the driver's
// order), and the program killed right after SEFAZ authorised its note, which the next issue of the same
// order finds, consults and records without sending a second note.

#include "AmbienteE2E.h"

#include "hostdb/ConsultaSQL.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <mutex>

using namespace e2e;
using iniciotest::NaOrdem;

namespace
{

QString texto(const QVariant &v)
{
    return CampoTexto(v).trimmed();
}

class ProgramaE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sefazsim::TConfigSim c;
        // Every simulator log line is stored under m_trava, since chamadas() reads the same list
        // from the test body; exchange(0) both reads and disarms the target pid, so one armed run
        // is killed at most once even if more authorisation lines follow.
        c.Log = [this](const QString &linha) {
            {
                std::lock_guard<std::mutex> trava(m_trava);
                m_chamadas << linha;
            }
            // The note is processed and its answer about to leave: the program dies now.
            if (linha.startsWith(QStringLiteral("NFeAutorizacao4:")))
                if (const qint64 alvo = m_matarNaAutorizacao.exchange(0); alvo > 0)
                    ::kill(pid_t(alvo), SIGKILL);
        };
        // ASSERT inside SetUp stops the test before its body runs when the machine is not ready,
        // printing the machine's error text.
        maquina = std::make_unique<Maquina>(c);
        ASSERT_TRUE(maquina->pronta()) << maquina->erro().toStdString();
    }

    // Runs "Ravendo <order> 1"; with matar the program is killed when SEFAZ has processed its note.
    iniciotest::ExecucaoPrograma executa(int pedido, bool matar = false)
    {
        iniciotest::ExecucaoPrograma r;
        QProcess p;
        p.setProcessEnvironment(maquina->ambientePrograma());
        p.start(iniciotest::ProgramaRavendo(), {QString::number(pedido), QStringLiteral("1")});
        // If the program fails to start within 10 s, only saida is set, so the caller's ASSERT on
        // codigo fails and prints this text.
        if (!p.waitForStarted(10000)) {
            r.saida = QStringLiteral("o programa não iniciou");
            return r;
        }
        // The pid is armed only after start, because processId() is known only then; the Log
        // callback kills this pid when the authorisation request arrives.
        if (matar)
            m_matarNaAutorizacao = p.processId();
        // After 120 s the process is killed and waited for 5 s more, so no stray program outlives
        // the test.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(5000);
            r.saida = QStringLiteral("o programa não terminou");
            return r;
        }
        // Disarming here keeps a later run from being killed by a pid left over from this one.
        m_matarNaAutorizacao = 0;
        // A crash or the SIGKILL from the callback gives CrashExit, reported as -1; the kill test
        // asserts exactly that value.
        r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.saida = QString::fromUtf8(p.readAllStandardError());
        // Standard output is read as one JSON object per line; lines that are not objects, such as
        // the empty piece after the last newline, are dropped.
        for (const QByteArray &linha : p.readAllStandardOutput().split('\n')) {
            const QJsonDocument doc = QJsonDocument::fromJson(linha);
            if (doc.isObject())
                r.mensagens << doc.object();
        }
        return r;
    }

    // The colon after the service name stops a longer name with the same prefix from being counted
    // as this service.
    int chamadas(const QString &servico) const
    {
        std::lock_guard<std::mutex> trava(m_trava);
        int n = 0;
        for (const QString &l : m_chamadas)
            n += l.startsWith(servico + QLatin1Char(':'));
        return n;
    }

    // The terms-of-use box is left out, so tests compare only the texts of the issue's own
    // messages.
    static QStringList textos(const iniciotest::ExecucaoPrograma &r)
    {
        QStringList t;
        for (const QJsonObject &m : r.mensagens)
            if (m.value(QStringLiteral("titulo")).toString() != QStringLiteral("Termo de utilização"))
                t << m.value(QStringLiteral("texto")).toString();
        return t;
    }

    // All TabNotaEM attempt rows of the order, in Controle order; pedido is inserted into the SQL
    // as an integer.
    QList<QSqlRecord> tentativas(int pedido) const
    {
        return maquina->linhas(
            QStringLiteral("SELECT * FROM TabNotaEM WHERE LkEst3a=%1 ORDER BY Controle").arg(pedido));
    }

    std::unique_ptr<Maquina> maquina;

private:
    // mutable so that the const chamadas() can lock it.
    mutable std::mutex m_trava;
    QStringList m_chamadas;
    // Pid to kill at authorisation, 0 when disarmed; atomic because executa and the simulator's
    // Log callback both write it.
    std::atomic<qint64> m_matarNaAutorizacao{0};
};

TEST_F(ProgramaE2E, ExternalCallIssuesTheOrderUnattended)
{
    const iniciotest::ExecucaoPrograma r = executa(1);
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    EXPECT_EQ(textos(r),
              QStringList{QStringLiteral("A NFe número 1 foi transmitida com sucesso para o servidor do governo.")})
        << r.saida.toStdString() << maquina->demo().textoLog().toStdString();
    EXPECT_EQ(chamadas(QStringLiteral("NFeAutorizacao4")), 1);

    const QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), 0);
    const QString chave = texto(linhas[0].value(QStringLiteral("NFE_CHAVE")));
    // An NF-e access key has 44 digits; a shorter value means the key was not recorded.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT NFE_CHAVE_TEST FROM TabEst3a WHERE Controle=1"))), chave);
    EXPECT_TRUE(QFile::exists(maquina->pastaEmitidas() + chave + QStringLiteral("-nfe.xml")));
    // The copy in the month folder must be byte-for-byte the emitted XML.
    EXPECT_EQ(testsupport::readFile(maquina->pastaMes() + chave + QStringLiteral(".xml")),
              testsupport::readFile(maquina->pastaEmitidas() + chave + QStringLiteral("-nfe.xml")));

    // The run log of the whole road, in its order: start-up, service check, the steps, the driver, the
    // DANFE, the end of the run.
    const QString log = maquina->demo().textoLog();
    // NaOrdem checks that each fragment appears in the log after the previous one, so a missing or
    // reordered step fails the test.
    EXPECT_TRUE(NaOrdem(
        log, {
                 QStringLiteral("Iniciando procedure ConfiguraMotorNFe"),
                 QStringLiteral("Consultando o status do serviço..."),
                 QStringLiteral("Retorno: -1"),
                 QStringLiteral("frmEspelhoNota - Inicio do preenchimento da NFe - LkEst3a: 1"),
                 QStringLiteral("Verificando se é necessário novo registro em TabNotaEM.db"),
                 QStringLiteral("Será criado um novo registro em TabNotaEM.db"),
                 QStringLiteral("Criando objeto MotorNFeEmissao"),
                 QStringLiteral("MotorNFeEmissao.NotasFiscais.Assinar"),
                 QStringLiteral("MotorNFeEmissao.NotasFiscais.Validar"),
                 QStringLiteral("Criando um novo registro em TabNotaEM"),
                 QStringLiteral("MotorNFeEmissao.WebServices.Envia( 1 )"),
                 QStringLiteral("Webservice: ") + maquina->urlSimulador() + QStringLiteral("/ws/NFeAutorizacao4"),
                 QStringLiteral("MotorNFeEmissao.Free"),
                 QStringLiteral("Nº de registros alterados em qryTabNotaEM.ExecSQL: 1"),
                 QStringLiteral("foi EMITIDA COM SUCESSO, chave de acesso: ") + chave,
                 QStringLiteral("NotasFiscais.ImprimirPDF"),
                 QStringLiteral("-nfe.pdf\" salvo com sucesso."),
                 QStringLiteral("Manutenção de reuso"),
             }));
}

TEST_F(ProgramaE2E, ProgramKilledAfterSendingLosesNothingAndIssuesNoSecondNote)
{
    const iniciotest::ExecucaoPrograma morto = executa(1, true);
    // -1 here is the CrashExit value from executa, which shows the SIGKILL arrived before the
    // program could exit normally.
    ASSERT_EQ(morto.codigo, -1) << "o programa devia ter sido morto: " << morto.saida.toStdString();
    EXPECT_EQ(chamadas(QStringLiteral("NFeAutorizacao4")), 1);
    // The simulator kept exactly one note, and its key is the first key of that map; the tests
    // below compare the database against it.
    ASSERT_EQ(maquina->sim().Estado().notas.size(), size_t(1));
    const QString chave = maquina->sim().Estado().notas.begin()->first;

    // What the dead program left: the attempt row written before the send, nothing else.
    QList<QSqlRecord> linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    // Status -1 is the row written before the send; the program died before it could record the
    // answer.
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), -1);
    EXPECT_EQ(texto(linhas[0].value(QStringLiteral("NFE_CHAVE"))), chave);
    // The sale has no key yet, because the records of the authorised note were never written.
    EXPECT_TRUE(
        texto(maquina->valor(QStringLiteral("SELECT NFE_CHAVE_TEST FROM TabEst3a WHERE Controle=1"))).isEmpty());

    // The next issue of the same order consults the attempt, records SEFAZ's protocol and sends nothing.
    const iniciotest::ExecucaoPrograma r = executa(1);
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    EXPECT_EQ(textos(r),
              QStringList{QStringLiteral(
                  "Já foi emitida uma NF-e para esta venda, porém a mesma não estava processada no servidor "
                  "do governo. Esta NF-e já foi processada, portanto não é necessário emitir uma nova NF-e.")})
        << maquina->demo().textoLog().toStdString();
    // Still one authorisation call in total: the second run consulted the protocol instead of
    // sending again.
    EXPECT_EQ(chamadas(QStringLiteral("NFeAutorizacao4")), 1);
    EXPECT_EQ(chamadas(QStringLiteral("NFeConsultaProtocolo4")), 1);
    EXPECT_EQ(maquina->sim().Estado().notas.size(), size_t(1));

    linhas = tentativas(1);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(CampoInteiro(linhas[0].value(QStringLiteral("NFeStatus"))), 0);
    // NFeRecibo now holds the protocol number that the simulator issued for this key.
    EXPECT_EQ(texto(linhas[0].value(QStringLiteral("NFeRecibo"))), maquina->sim().Estado().notas.at(chave).nProt);
    EXPECT_TRUE(texto(linhas[0].value(QStringLiteral("NFeXml"))).contains(QStringLiteral("<nfeProc")));
    EXPECT_EQ(texto(maquina->valor(QStringLiteral("SELECT NFE_CHAVE_TEST FROM TabEst3a WHERE Controle=1"))), chave);
    // The sale gets number 1 and the homologation counter advances to 1, just as in a normal
    // issue.
    EXPECT_EQ(maquina->valor(QStringLiteral("SELECT Nota FROM TabEst3a WHERE Controle=1")).toInt(), 1);
    EXPECT_EQ(maquina->valor(QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key='NFe.NumDocHomologacao'")).toInt(),
              1);
    EXPECT_TRUE(testsupport::readFile(maquina->pastaMes() + chave + QStringLiteral(".xml")).contains("<nfeProc"));
    EXPECT_TRUE(NaOrdem(maquina->demo().textoLog(),
                        {
                            QStringLiteral("Chave ") + chave +
                                QStringLiteral(" está com status -1, será necessário consultar se o lote "
                                               "já foi processado..."),
                            QStringLiteral("Consultando..."),
                            QStringLiteral("Retorno da consulta: 100"),
                            QStringLiteral("NF-e emitida, atualizando TabNotaEm.db"),
                            QStringLiteral("Atualizando TabEst3a.db"),
                        }));

    // Called again for the same order, the program finds the valid note and sends nothing.
    const iniciotest::ExecucaoPrograma terceira = executa(1);
    // The third run checks only the message and the counters, not the exit code.
    EXPECT_EQ(textos(terceira),
              QStringList{QStringLiteral("Já foi emitida NF-e (Nota Fiscal Eletrônica) para este lançamento.")});
    EXPECT_EQ(chamadas(QStringLiteral("NFeAutorizacao4")), 1);
    // No new attempt row, so nothing was built for the order.
    EXPECT_EQ(tentativas(1).size(), 1);
}

} // namespace
