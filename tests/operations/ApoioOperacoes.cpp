/*
 * Support for the operations tests built on EmissaoE2E: scripted answers for input boxes, a clock
 * moved into the issuer's late evening, direct TabNotaEM inserts through the test machine, and
 * cancellation or correction events sent to the simulator through a configured engine. SetUp
 * installs the input-box answerer only after the base setup succeeds. TearDown clears the
 * input-box answerer, the management hooks, the menu actions, the clock and the chosen note before
 * running the base teardown.
 */
#include "ApoioOperacoes.h"

#include "app/uInicial.h"
#include "app/uTipos.h"
#include "engine/sefaz/TMotorNFe.h"
#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/DataHoraDFe.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/ufrmGerenciamento.h"
#include "platform/Relogio.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/support/TestSupport.h"

#include <QFile>

namespace opstest
{

QString ChaveDeTeste(int numero)
{
    // Keys differ only by numero; the date comes from the current time and the CNPJ from the test
    // PKI.
    return dfe::GerarChaveAcesso(35, dfe::DeQDateTime(QDateTime::currentDateTime()), QLatin1String(pki::kCNPJ), 1,
                                 numero, 1, 12345678);
}

void Operacoes::SetUp()
{
    EmissaoE2E::SetUp();
    // Stops when the base setup already failed, so no hook is installed on a broken environment.
    if (HasFatalFailure())
        return;
    DefinePerguntaTexto([this](const QString &titulo, const QString &pergunta, QString &valor) {
        m_perguntas << titulo + QStringLiteral(" | ") + pergunta + QStringLiteral(" | ") + valor;
        // Each question is recorded as "title | question | initial value"; once the queued answers
        // run out, every box acts as cancelled.
        if (m_respostas.isEmpty())
            return false;
        valor = m_respostas.takeFirst();
        return true;
    });
    respostas().limpa();
}

void Operacoes::TearDown()
{
    DefinePerguntaTexto({});
    DefineGanchosGerenciamento({});
    DefineAcoesMenu({});
    DefineRelogio({});
    // Resetting to -1 keeps the next test from inheriting a chosen note.
    ControleNotaEscolhida = -1;
    EmissaoE2E::TearDown();
}

void Operacoes::relogioNaNoiteDoEmitente()
{
    const QDateTime real = QDateTime::currentDateTime();
    const QDateTime local = real.toTimeZone(FusoDoEmitente());
    // From 21:00 on in the issuer's time zone the clock is left alone. Otherwise it moves to 23:30
    // of the previous local day: at 10:00 local the offset is about -10.5 hours. Each reading is
    // the real time plus that offset, so time keeps running.
    if (local.time().hour() >= 21)
        return;
    const QDateTime noite(local.date().addDays(-1), QTime(23, 30), FusoDoEmitente());
    const qint64 recuo = real.secsTo(noite);
    DefineRelogio([recuo] { return QDateTime::currentDateTime().addSecs(recuo); });
}

void Operacoes::respondeTextos(QStringList r)
{
    m_respostas = std::move(r);
}

int Operacoes::insereNota(int pedido, int numero, const QString &dataHora, int status, const QString &chave,
                          const QString &xml)
{
    // Without a key, the number is left-padded with 9s to 44 characters, so 123 becomes 41 nines
    // followed by 123.
    const QString k = chave.isEmpty() ? QString::number(numero).rightJustified(44, QLatin1Char('9')) : chave;
    QString x = xml;
    // Single quotes are doubled because the XML is placed inside an SQL string literal.
    x.replace(QLatin1Char('\''), QLatin1String("''"));
    maquina->executa(QStringLiteral("INSERT INTO TabNotaEM(LkEst3a, NumNota, Serie, DataHoraEmissao, NFeXml, "
                                    "NFeStatus, NFE_CHAVE, NFE_AMBIENTE) VALUES (%1, %2, '1', '%3', '%4', %5, '%6', 0)")
                         .arg(pedido)
                         .arg(numero)
                         .arg(dataHora, x)
                         .arg(status)
                         .arg(k));
    // The new row's Controle is taken as the largest one in the table.
    return inteiro(QStringLiteral("SELECT max(Controle) FROM TabNotaEM"));
}

QString Operacoes::evento(const QString &chave, int tipo, int sequencia, const QString &texto)
{
    TMotorNFe m;
    EXPECT_TRUE(ConfiguraMotorNFe(m, true));
    TInfEventoCollectionItem *e = m.EventoNFe.Evento.New();
    e->InfEvento.chNFe = chave;
    e->InfEvento.CNPJ = QLatin1String(pki::kCNPJ);
    e->InfEvento.nSeqEvento = sequencia;
    // tipo 0 builds a cancellation carrying the protocol number the simulator holds for that key
    // (at() throws for an unknown key). Any other tipo builds a correction letter with texto.
    if (tipo == 0) {
        e->InfEvento.tpEvento = teCancelamento;
        e->InfEvento.detEvento.xJust = QStringLiteral("Pedido cancelado pelo cliente");
        e->InfEvento.detEvento.nProt = maquina->sim().Estado().notas.at(chave).nProt;
    } else {
        e->InfEvento.tpEvento = teCCe;
        e->InfEvento.detEvento.xCorrecao = texto;
    }
    EXPECT_TRUE(m.EnviarEvento(sequencia));
    const TRetInfEvento &r = m.EventoNFe.Evento[0].RetInfEvento;
    // Any cStat other than 135 fails the check and shows xMotivo; the content of the file named in
    // the response is returned either way.
    EXPECT_EQ(r.cStat, 135) << r.xMotivo.toStdString();
    return QString::fromUtf8(testsupport::readFile(r.NomeArquivo));
}

QString Operacoes::cancelaNoSimulador(const QString &chave)
{
    return evento(chave, 0, 1, QString());
}

QString Operacoes::cartaNoSimulador(const QString &chave, int sequencia, const QString &correcao)
{
    return evento(chave, 1, sequencia, correcao);
}

} // namespace opstest
