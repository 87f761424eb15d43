#pragma once
// The main menu, login and configuration tests start the program in this process on a demo data
// folder (start-up routine, session, settings) with the scripted responder, and forget the logged-in
// user and the installed seams on both ends.

#include "InicializacaoTestSupport.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uInicial.h"
#include "app/uLogin.h"
#include "hostdb/ConsultaSQL.h"
#include "platform/TIniFile.h"

#include <QImage>
#include <QWidget>

// Texts print as text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace menutest
{

class ProgramaIniciado : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_demo.pronto()) << m_demo.erro().toStdString();
        if (m_prepara)
            m_prepara(m_demo);
        m_inicio = std::make_unique<iniciotest::InicioNoProcesso>();
        m_inicio->inicia();
        ASSERT_FALSE(ExecucaoInterrompida()) << textos().toStdString();
        m_inicio->respondedor().limpa();
        LimpaUsuarioLogado();
    }
    void TearDown() override
    {
        LimpaUsuarioLogado();
        DefineAcoesMenu({});
        DefineTelaConfiguracoes({});
        m_inicio.reset();
    }

    // Ends this run and starts another on the same data folder (as a restart of the program).
    void reinicia()
    {
        m_inicio.reset();
        m_inicio = std::make_unique<iniciotest::InicioNoProcesso>();
        m_inicio->inicia();
        ASSERT_FALSE(ExecucaoInterrompida()) << textos().toStdString();
        m_inicio->respondedor().limpa();
    }

    RespondedorRoteirizado &respostas() { return m_inicio->respondedor(); }
    QString textos() { return m_inicio ? m_inicio->respondedor().textos().join(QStringLiteral("\n---\n")) : QString(); }
    QString log() const { return m_demo.textoLog(); }
    QString valorConfig2(const QString &chave) const
    {
        return m_demo.valor(QStringLiteral("SELECT Value FROM TabConfig2 WHERE Key='") + chave + QLatin1Char('\''))
            .toString();
    }
    QString iniHost(const QString &secao, const QString &chave) const
    {
        return TIniFile(m_demo.dados() + QStringLiteral("/ORVO.INI"))
            .ReadString(secao, chave, QStringLiteral("(ausente)"));
    }

    // Something to change on the data folder before the start-up.
    std::function<void(iniciotest::AmbienteDemo &)> m_prepara;
    iniciotest::AmbienteDemo m_demo;
    std::unique_ptr<iniciotest::InicioNoProcesso> m_inicio;
};

// Runs SQL on the program's session.
inline void ExecutaSQL(const QString &sql)
{
    ConsultaSQL q;
    q.linha(sql);
    q.executa();
}

// Saves a grab of the window as <build>/docs/<name>.png (the pictures in docs/ of the source tree are
// copies of these). The grab must not be blank.
inline ::testing::AssertionResult SalvaImagem(QWidget &janela, const char *nome)
{
    QDir().mkpath(QStringLiteral(RAVENDO_BINARY_DIR "/docs"));
    const QString arquivo = QStringLiteral(RAVENDO_BINARY_DIR "/docs/") + QLatin1String(nome) + QStringLiteral(".png");
    const QImage imagem = janela.grab().toImage();
    int escuros = 0;
    for (int y = 0; y < imagem.height(); y += 2)
        for (int x = 0; x < imagem.width(); x += 2)
            escuros += qGray(imagem.pixel(x, y)) < 100;
    if (escuros < 50)
        return ::testing::AssertionFailure() << nome << ": a imagem está praticamente vazia";
    if (!imagem.save(arquivo))
        return ::testing::AssertionFailure() << "não foi possível gravar " << arquivo.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace menutest
