// Read-then-write: every test note written, read back into a new document and written again gives
// the same XML, byte for byte (same access key, same values, same groups).

#include "NotasTeste.h"
#include "NotasTesteCobertura.h"

#include "engine/model/TNFe.h"
#include "engine/xml/TNFeR.h"
#include "engine/xml/TNFeW.h"

#include <gtest/gtest.h>

namespace
{

// Each call builds a new writer over the note, so nothing carries over between the first and the
// second writing.
QString escrever(TNFe &nfe)
{
    TNFeW escritor(&nfe);
    escritor.GerarXml();
    return escritor.Gerador.ArquivoFormatoXML;
}

class ReaderIdaEVolta : public ::testing::TestWithParam<notasteste::Variante>
{
};

TEST_P(ReaderIdaEVolta, ReescreveOMesmoXml)
{
    TNFe original;
    notasteste::PreencherNotaBase(original);
    // preparar runs over the filled base note, so each variant only changes what it names.
    GetParam().preparar(original);
    const QString primeiro = escrever(original);
    ASSERT_TRUE(primeiro.contains(QStringLiteral("<infNFe"))) << primeiro.toStdString();

    TNFe lida;
    // The read goes into a fresh document. The second text must match the first byte for byte, so
    // any field the reader drops or reformats shows up as a difference.
    ASSERT_TRUE(lida.SetXMLString(primeiro));
    const QString segundo = escrever(lida);
    EXPECT_EQ(segundo.toStdString(), primeiro.toStdString());
    EXPECT_EQ(lida.infNFe.ID, original.infNFe.ID);
}

INSTANTIATE_TEST_SUITE_P(Notas, ReaderIdaEVolta, ::testing::ValuesIn(notasteste::TodasAsNotas()),
                         [](const ::testing::TestParamInfo<notasteste::Variante> &caso) {
                             // The index is appended because gtest needs every row name to be
                             // unique, even if a name repeats.
                             return caso.param.nome + "_" + std::to_string(caso.index);
                         });

TEST(ReaderIdaEVoltaItens, NoveCentosENoventaItensNaOrdem)
{
    TNFe original;
    // With 990 items, each nItem must come back in document order and the rewrite must still
    // match.
    notasteste::PreencherNotaComItens(original, 990);
    const QString primeiro = escrever(original);

    TNFe lida;
    ASSERT_TRUE(lida.SetXMLString(primeiro));
    ASSERT_EQ(lida.Det.Count(), 990);
    for (int i = 0; i < lida.Det.Count(); ++i)
        ASSERT_EQ(lida.Det[i].Prod.nItem, original.Det[i].Prod.nItem) << i;
    EXPECT_EQ(escrever(lida).toStdString(), primeiro.toStdString());
}

} // namespace
