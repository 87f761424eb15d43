// Correction letters on a note issued on the demo machine: the screen opens with the next sequence and
// warns only when the operator changes it; a letter is trimmed, sent, recorded and printed; a sequence
// already used elsewhere (573) is retried with the next; a cancelled note is refused by SEFAZ; printing
// without letters says so. Each checks TabNotaCCe, the stored event (schema and signature) and the PDF.

#include "ApoioOperacoesNota.h"

#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "operations/uCancelaNFeDados.h"
#include "operations/uCartaCorrecao.h"
#include "operations/uCartaCorrecaoDados.h"
#include "platform/Mensagens.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace opertest;
using namespace verificacao;

namespace
{

// Trims the CampoTexto reading so that padded column values compare equal to the plain expected
// strings.
QString texto(const QVariant &v)
{
    return CampoTexto(v).trimmed();
}

// A raw correction text and whether CorrecaoValida accepts it. The length limits apply after
// trimming.
struct CasoCorrecao {
    const char *nome;
    QString texto;
    bool valida;
};

class Correcao : public ::testing::TestWithParam<CasoCorrecao>
{
};

TEST_P(Correcao, From15To1000CharactersAfterTrimming)
{
    EXPECT_EQ(CorrecaoValida(GetParam().texto), GetParam().valida);
}

// c15_entre_brancos has 15 characters between spaces and a newline, and it passes. c14 has a raw
// length of 16 with its two leading blanks, yet it fails. 1000 characters pass and 1001 fail.
INSTANTIATE_TEST_SUITE_P(
    CartaCorrecao, Correcao,
    ::testing::Values(CasoCorrecao{"c15_entre_brancos",
                                   QStringLiteral("   ") + QString(15, QLatin1Char('x')) + QStringLiteral(" \n "),
                                   true},
                      CasoCorrecao{"c14_depois_de_aparar", QStringLiteral("  ") + QString(14, QLatin1Char('x')), false},
                      CasoCorrecao{"c1000", QString(1000, QLatin1Char('x')), true},
                      CasoCorrecao{"c1001", QString(1001, QLatin1Char('x')), false}),
    [](const auto &caso) { return std::string(caso.param.nome); });

class CartaCorrecaoE2E : public OperacoesE2E
{
protected:
    void SetUp() override
    {
        OperacoesE2E::SetUp();
        if (HasFatalFailure())
            return;
        nota = emiteNota(1);
    }

    std::unique_ptr<TfrmCartaCorrecao> abreTela()
    {
        // The global picks the note the screen loads, so it is set before the screen is built.
        ControleNotaEscolhida = nota.controle;
        auto form = std::make_unique<TfrmCartaCorrecao>();
        form->show();
        return form;
    }

    // The letters of this note in insertion order, so index 0 is the first one recorded.
    QList<QSqlRecord> cartas() const
    {
        return linhas(
            QStringLiteral("SELECT * FROM TabNotaCCe WHERE LkNotaEm=%1 ORDER BY Controle").arg(nota.controle));
    }

    // The row, the stored event and the PDF of a recorded letter.
    void verificaCarta(const QSqlRecord &linha, int sequencia, const QString &correcao, const QString &pdf)
    {
        // NumSeqEvento must equal the sequence sent and NfeStatus must be 135. The stored Correcao
        // must be the trimmed text.
        EXPECT_EQ(CampoInteiro(linha.value(QStringLiteral("NumSeqEvento"))), sequencia);
        EXPECT_EQ(CampoInteiro(linha.value(QStringLiteral("NfeStatus"))), 135);
        EXPECT_EQ(texto(linha.value(QStringLiteral("Correcao"))), correcao);
        EXPECT_EQ(texto(linha.value(QStringLiteral("NfeRecibo"))).size(), 15);
        EXPECT_TRUE(CampoDataHora(linha.value(QStringLiteral("DataHora"))).isValid());
        const QString xml = CampoTexto(linha.value(QStringLiteral("NfeXML")));
        QByteArray saida;
        // Schema check with xmllint against the correction-letter layout, then the signature over
        // infEvento with xmlsec1.
        EXPECT_TRUE(XmllintValida(xml, SchemaEventos("leiauteCCe_v1.00.xsd"), &saida)) << saida.toStdString();
        EXPECT_TRUE(XmlSecAceita(xml, "infEvento", &saida)) << saida.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<nSeqEvento>%1</nSeqEvento>").arg(sequencia)));

        // The identifier is a fixed prefix, the key, and the sequence padded to two digits, so
        // sequence 2 gives a name ending in 02-procEventoNFe.pdf.
        const QString id =
            QStringLiteral("110110") + nota.chave + QStringLiteral("%1").arg(sequencia, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(pdf.endsWith(QLatin1Char('/') + id + QStringLiteral("-procEventoNFe.pdf"))) << pdf.toStdString();
        ASSERT_TRUE(QFile::exists(pdf));
        const QString t = e2e::TextoPDF(pdf);
        EXPECT_TRUE(t.contains(QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA"))) << t.toStdString();
        EXPECT_TRUE(t.contains(correcao));
        EXPECT_TRUE(t.contains(e2e::ChaveFormatada(nota.chave)));
        EXPECT_TRUE(CodigosDeBarras(pdf).contains(QStringLiteral("CODE-128:") + nota.chave));
    }

    // The expected success box. The key appears inside double quotes.
    QString sucesso() const
    {
        return QStringLiteral("SUCESSO | A carta de correção eletrônica para a NF-e \"") + nota.chave +
               QStringLiteral("\" foi transmitida com sucesso para o servidor do governo.");
    }

    NotaEmitida nota;
};

TEST_F(CartaCorrecaoE2E, LetterIsTrimmedSentRecordedPrintedAndTheNextOneTakesSequence2)
{
    auto form = abreTela();
    // A note without letters opens at sequence 1. The grid's first row shows the note number in
    // column 0 and the key in column 3.
    EXPECT_EQ(form->seSequencia()->value(), 1);
    EXPECT_EQ(form->grdNota()->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(form->grdNota()->item(0, 3)->text(), nota.chave);
    EXPECT_TRUE(caixas().isEmpty()) << "loading the sequence warns no one";

    const QString correcao = QStringLiteral("Endereco do destinatario: Rua das Flores, 1510");
    // Blanks before and a newline after are sent with the text. The row and the PDF must hold only
    // the trimmed text.
    form->mmCorrecao()->setPlainText(QStringLiteral("   ") + correcao + QStringLiteral("  \n"));
    EXPECT_TRUE(form->lbContador()->isVisible());
    EXPECT_TRUE(SalvaImagem(*form, QStringLiteral("carta-correcao")));
    QTest::mouseClick(form->btEnviar(), Qt::LeftButton);

    EXPECT_EQ(caixasELimpa(), QStringList(sucesso()));
    EXPECT_FALSE(form->isVisible());
    const TResultadoCCe &r = form->Resultado();
    EXPECT_TRUE(r.registrada);
    EXPECT_EQ(r.cStat, 135);
    const QList<QSqlRecord> l = cartas();
    ASSERT_EQ(l.size(), 1);
    verificaCarta(l[0], 1, correcao, r.arquivoPDF);

    // The screen opens again with the next sequence, still without a warning.
    auto outra = abreTela();
    // A fresh screen reads TabNotaCCe again and proposes 2. Setting the spin box while loading
    // raises no warning.
    EXPECT_EQ(outra->seSequencia()->value(), 2);
    EXPECT_TRUE(caixas().isEmpty());
}

TEST_F(CartaCorrecaoE2E, SequenceAlreadyUsedByOtherSoftwareIsRefusedThenRetriedWithTheNext)
{
    // A letter of sequence 1 sent "by another software": registered at SEFAZ, not in our tables.
    ASSERT_TRUE(
        EnviaCartaCorrecao(*CarregaNotaCCe(nota.controle), QStringLiteral("Carta de outro programa"), 1).registrada);
    // Deleting the row leaves sequence 1 known to the simulator but absent from the host tables,
    // so the screen proposes 1 again.
    ASSERT_TRUE(maquina->executa(QStringLiteral("DELETE FROM TabNotaCCe")));
    // Drops the success box of that direct send, so the later checks see only the screen's boxes.
    respostas().limpa();

    auto form = abreTela();
    ASSERT_EQ(form->seSequencia()->value(), 1);
    const QString correcao = QStringLiteral("Quantidade de volumes transportados: 3");
    form->mmCorrecao()->setPlainText(correcao);
    QTest::mouseClick(form->btEnviar(), Qt::LeftButton);
    EXPECT_EQ(caixasELimpa(),
              QStringList(QStringLiteral("ERRO ! | A carta de correção eletrônica para a NFe \"") + nota.chave +
                          QStringLiteral("\" NÃO foi enviada.\r\rCódigo de retorno: 573\r\rMotivo: Rejeição: "
                                         "Duplicidade de Evento")));
    // A refusal keeps the screen open with the operator's text intact, ready for another try.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->mmCorrecao()->toPlainText(), correcao);
    EXPECT_TRUE(cartas().isEmpty());

    // The operator raises the sequence: warned, then sent and recorded.
    form->seSequencia()->stepUp();
    // Only a change the operator makes with stepUp warns, and the text comes from
    // AvisoSequenciaCCe. The second send with sequence 2 is accepted.
    EXPECT_EQ(caixasELimpa(), QStringList(QStringLiteral("Atenção | ") + AvisoSequenciaCCe()));
    QTest::mouseClick(form->btEnviar(), Qt::LeftButton);
    EXPECT_EQ(caixasELimpa(), QStringList(sucesso()));
    const QList<QSqlRecord> l = cartas();
    ASSERT_EQ(l.size(), 1);
    verificaCarta(l[0], 2, correcao, form->Resultado().arquivoPDF);
}

TEST_F(CartaCorrecaoE2E, CancelledNoteIsRefusedAndPrintingWithoutLettersSaysSo)
{
    // With no letters recorded, ImprimeCCe returns an empty path and shows a box saying so.
    EXPECT_EQ(ImprimeCCe(nota.controle), QString());
    EXPECT_EQ(caixasELimpa(),
              QStringList(QStringLiteral("Mensagem | Não foi enviada carta de correção para esta NFe.")));

    // Cancels through the routine. limpa then drops its success box, so only the letter's refusal
    // is checked below.
    ASSERT_EQ(
        CancelaNotaFiscal(*CarregaNotaCancelamento(nota.controle), QStringLiteral("Venda desfeita pelo cliente")).fim,
        TResultadoCancelamento::Cancelada);
    respostas().limpa();
    // A letter for a cancelled note: the simulator answers 580, registrada is false and no row is
    // written.
    const TResultadoCCe r =
        EnviaCartaCorrecao(*CarregaNotaCCe(nota.controle), QStringLiteral("Correcao depois do cancelamento"), 1);
    EXPECT_FALSE(r.registrada);
    EXPECT_EQ(r.cStat, 580);
    EXPECT_EQ(caixasELimpa(),
              QStringList(QStringLiteral("ERRO ! | A carta de correção eletrônica para a NFe \"") + nota.chave +
                          QStringLiteral("\" NÃO foi enviada.\r\rCódigo de retorno: 580\r\rMotivo: Rejeição: O "
                                         "evento exige uma NF-e autorizada")));
    EXPECT_TRUE(cartas().isEmpty());
}

} // namespace
