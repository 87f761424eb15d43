// The batch e-mail of the management screen, without a window: the first question, the date asked
// above 100 pending notes, notes whose client has no address, the progress the screen shows, a host
// database without the EnviouEmail column.
#include "ApoioEmail.h"

#include "issuing/uMotorNFe.h"
#include "issuing/uPergunta.h"
#include "operations/uEnvioLoteEmail.h"

using namespace emailtest;

class LoteEmail : public ProgramaEmail
{
protected:
    // respondeTexto installs a handler that captures this fixture, so the handler is cleared
    // before the base teardown runs.
    void TearDown() override
    {
        DefinePerguntaTexto({});
        ProgramaEmail::TearDown();
    }

    // Pending notes of client 4 (no e-mail registered), issued in January 2024.
    void notasSemEndereco(int quantas)
    {
        // The recursive CTE yields i from 1 to quantas. It is put in front of each insert because
        // every statement needs its own WITH clause.
        const QString serie = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM s WHERE i<") +
                              QString::number(quantas) + QStringLiteral(") ");
        // Orders from 20000 up are deleted first so that loops can call this again; TabNotaEM is
        // emptied by the callers. The day is 1 + i % 28, so i=27 gives the 28th and i=28 gives the
        // 1st: every note falls in January 2024.
        sql({QStringLiteral("DELETE FROM TabEst3a WHERE Controle>=20000"),
             serie + QStringLiteral("INSERT INTO TabEst3a(Controle, Pedido, LkCliente, Data) "
                                    "SELECT 20000+i, 20000+i, 4, '2024-01-01' FROM s"),
             serie + QStringLiteral("INSERT INTO TabNotaEM(LkEst3a, NumNota, Serie, DataHoraEmissao, NFeXml, "
                                    "NFeStatus, NFE_AMBIENTE) SELECT 20000+i, 20000+i, '1', "
                                    "printf('2024-01-%02d 10:00:00', 1 + i % 28), '<NFe/>', 0, 1 FROM s")});
    }
    // Answers the input boxes in turn, recording the prompts.
    void respondeTexto(QStringList respostas)
    {
        // The lambda is mutable so takeFirst consumes its own copy of the answers. Each prompt is
        // recorded with its default value in brackets, and false is returned once the answers run
        // out.
        DefinePerguntaTexto([this, respostas](const QString &, const QString &pergunta, QString &valor) mutable {
            m_perguntas << pergunta + QStringLiteral(" [") + valor + QLatin1Char(']');
            if (respostas.isEmpty())
                return false;
            valor = respostas.takeFirst();
            return true;
        });
    }
    QStringList m_perguntas;
};

TEST_F(LoteEmail, AteCemNotasSemPerguntarAData_AcimaDissoAPartirDaDataDigitada)
{
    const struct {
        const char *nome;
        int semEndereco;
        // 101 pending notes trigger the date question; exactly 100 do not.
        const char *resposta; // nullptr: no date question expected
        int notas, enviados, semEmail;
        const char *ultimaCaixa;
    } casos[] = {
        {"100 notas", 100, nullptr, 100, 0, 100,
         "Processamento concluído.\r\rNº de e-mails enviados: 0\r\rNº de notas não enviadas por falta do endereço de "
         "e-mail válido: 100"},
        {"101 notas, a partir de 1/3/2024", 100, "1/3/2024", 1, 1, 0,
         "Processamento concluído.\r\rNº de e-mails enviados: 1"},
        {"101 notas, data inválida", 100, "31/02/2024", 0, 0, 0, "Data inválida!"},
        {"101 notas, resposta vazia", 100, "", 0, 0, 0, nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        sql({QStringLiteral("DELETE FROM TabNotaEM")});
        notasSemEndereco(c.semEndereco);
        // A unique address means MensagensPara counts only the messages of this case.
        const QString cliente = Unico(QStringLiteral("lote-")) + QStringLiteral("@exemplo.com.br");
        sql({QStringLiteral("UPDATE TabCli SET email='") + cliente + QStringLiteral("' WHERE Controle=1")});
        // With a date answer, one note of client 1 dated 2024-03-10 brings the pending notes to
        // 101. An answer of 1/3/2024 leaves only that note, so the 100 January notes are neither
        // sent nor counted as without an address.
        if (c.resposta)
            insereNota(1, XmlNotaExemplo(), QStringLiteral("2024-03-10 14:03:22"));
        m_perguntas.clear();
        respondeTexto(c.resposta ? QStringList{QString::fromUtf8(c.resposta)} : QStringList{});
        respostas().limpa();

        const TResultadoLoteEmail r = EnviaArquivosXMLClientes();
        EXPECT_EQ(r.notas, c.notas);
        EXPECT_EQ(r.enviados, c.enviados);
        EXPECT_EQ(r.semEmail, c.semEmail);
        if (c.resposta) {
            EXPECT_EQ(m_perguntas,
                      QStringList{QStringLiteral("Enviar arquivos XML de notas emitidas a partir da data: [") +
                                  AgoraDoEmitente().date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(']')});
        } else {
            EXPECT_TRUE(m_perguntas.isEmpty());
        }
        if (c.ultimaCaixa) {
            EXPECT_EQ(textos().last(), QString::fromUtf8(c.ultimaCaixa));
        }
        EXPECT_EQ(MensagensPara(cliente).size(), c.enviados);
        // EnviouEmail is set only on notes that were actually sent.
        EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM TabNotaEM WHERE EnviouEmail IS NOT NULL")).toInt(),
                  c.enviados);
    }
}

TEST_F(LoteEmail, ProgressoSoComMaisDeUmaNotaEControlesReabilitados)
{
    for (const int quantas : {1, 2}) {
        SCOPED_TRACE(quantas);
        sql({QStringLiteral("DELETE FROM TabNotaEM")});
        notasSemEndereco(quantas);
        QStringList eventos;
        TTelaLoteEmail tela;
        tela.HabilitaControles = [&](bool h) {
            eventos << (h ? QStringLiteral("habilita") : QStringLiteral("desabilita"));
        };
        tela.MostraProgresso = [&](int maximo, const QString &rotulo) {
            eventos << QStringLiteral("progresso ") + QString::number(maximo) + QStringLiteral(" ") + rotulo;
        };
        tela.AvancaProgresso = [&](int p) { eventos << QStringLiteral("avança ") + QString::number(p); };
        tela.DefineRotulo = [&](const QString &r) { eventos << r; };
        tela.EscondeProgresso = [&] { eventos << QStringLiteral("esconde"); };
        EnviaArquivosXMLClientes(tela);
        // Controls are disabled first. The progress bar appears only for more than one note, and
        // there is one advance per note starting at 1, even when the note has no address.
        // "Concluído!", hiding the bar and re-enabling the controls come last.
        QStringList esperado{QStringLiteral("desabilita")};
        if (quantas > 1)
            esperado << QStringLiteral("progresso 2 Aguarde, processando 2 registros...");
        for (int i = 1; i <= quantas; ++i)
            esperado << QStringLiteral("avança ") + QString::number(i);
        esperado << QStringLiteral("Concluído!") << QStringLiteral("esconde") << QStringLiteral("habilita");
        EXPECT_EQ(eventos, esperado);
    }
}

TEST_F(LoteEmail, RespostaNaoNaoLeNada)
{
    notasSemEndereco(1);
    // IDNO answers the opening question, so the only box shown is that question.
    respostas().enfileira(IDNO);
    EXPECT_FALSE(EnviaArquivosXMLClientes().executado);
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Deseja enviar os arquivos XML de notas fiscais emitidas para os "
                                                   "clientes que tem e-mail cadastrado?")});
}

TEST_F(LoteEmail, BancoSemAColunaEnviouEmailPedeAtualizacaoDoOrvo)
{
    sql({QStringLiteral("ALTER TABLE TabNotaEM DROP COLUMN EnviouEmail")});
    bool reabilitado = false;
    TTelaLoteEmail tela;
    tela.HabilitaControles = [&](bool h) { reabilitado = h; };
    // Without the column the routine stops, but the last HabilitaControles call still re-enables
    // the screen.
    EXPECT_FALSE(EnviaArquivosXMLClientes(tela).executado);
    EXPECT_TRUE(reabilitado);
    // The two boxes are the opening question, accepted by default, and the structure error.
    ASSERT_EQ(respostas().registros().size(), 2);
    const auto &caixa = respostas().registros().last();
    EXPECT_EQ(caixa.titulo, QStringLiteral("Erro na estrutura do banco de dados"));
    EXPECT_TRUE(caixa.texto.contains(QStringLiteral("5.1.192"))) << caixa.texto.toStdString();
    EXPECT_TRUE(
        log().contains(QStringLiteral("Ocorreu um erro na rotina de envio dos arquivos XML: Invalid field name")));
}
