// Date-times keep the instant they name on any machine: a stored note read and written again keeps its
// texts (offsets "-02:00", "-03:00", "-04:00", "Z"), and a note stamped from the clock names the
// clock's instant in the emitter state's zone. These tests also run under several TZ settings (see
// tests/CMakeLists for the table).

#include "engine/model/TNFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TNFeW.h"
#include "platform/Relogio.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

QString notaArmazenada()
{
    return QString::fromUtf8(
        testsupport::readFile(QStringLiteral(RAVENDO_TEST_DATA_DIR "/leitor/nfeProc-completa.xml")));
}

QString escrever(TNFe &nfe)
{
    TNFeW escritor(&nfe);
    escritor.GerarXml();
    return escritor.Gerador.ArquivoFormatoXML;
}

QString elemento(const QString &xml, const QString &nome)
{
    const QRegularExpression re(QLatin1Char('<') + nome + QStringLiteral(">([^<]*)</") + nome + QLatin1Char('>'));
    return re.match(xml).captured(1);
}

struct CasoNota {
    const char *nome;
    const char *dhEmi;
    const char *dhSaiEnt;
    const char *dhRecbto;
    const char *dhEmiEscrito; // what is written back (empty: the same text)
};
void PrintTo(const CasoNota &c, std::ostream *os)
{
    *os << c.nome;
}

class FusoHorarioNotaLida : public ::testing::TestWithParam<CasoNota>
{
};

// A stored note read and written again names the same instants with the same texts, whatever the zone
// of the machine and whatever the offsets it was written with.
TEST_P(FusoHorarioNotaLida, ReescreveOsMesmosTextos)
{
    const CasoNota &c = GetParam();
    QString xml = notaArmazenada();
    xml.replace(QStringLiteral("2024-03-10T14:03:22-03:00"), QString::fromLatin1(c.dhEmi));
    xml.replace(QStringLiteral("2024-03-11T08:00:00-03:00"), QString::fromLatin1(c.dhSaiEnt));
    xml.replace(QStringLiteral("2024-03-10T14:05:00-03:00"), QString::fromLatin1(c.dhRecbto));
    TNFe nota;
    ASSERT_TRUE(nota.SetXMLString(xml));
    const QString escrito = escrever(nota);
    const QString esperado = *c.dhEmiEscrito ? QString::fromLatin1(c.dhEmiEscrito) : QString::fromLatin1(c.dhEmi);
    EXPECT_EQ(elemento(escrito, QStringLiteral("dhEmi")), esperado);
    EXPECT_EQ(elemento(escrito, QStringLiteral("dhSaiEnt")), QString::fromLatin1(c.dhSaiEnt));
    EXPECT_EQ(elemento(escrito, QStringLiteral("dhRecbto")), QString::fromLatin1(c.dhRecbto));

    // And once more: what was written reads back to itself.
    TNFe outra;
    ASSERT_TRUE(outra.SetXMLString(escrito));
    EXPECT_EQ(escrever(outra).toStdString(), escrito.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Offsets, FusoHorarioNotaLida,
                         ::testing::Values(CasoNota{"InvernoDeSaoPaulo", "2018-09-25T15:14:00-03:00",
                                                    "2018-09-25T16:00:00-03:00", "2018-09-25T15:15:30-03:00", ""},
                                           CasoNota{"VeraoDeSaoPaulo", "2018-12-10T15:14:00-02:00",
                                                    "2018-12-10T16:00:00-02:00", "2018-12-10T15:15:30-02:00", ""},
                                           CasoNota{"SaidaDepoisDoFimDoVerao", "2019-02-16T23:10:00-02:00",
                                                    "2019-02-17T08:00:00-03:00", "2019-02-16T23:11:00-02:00", ""},
                                           CasoNota{"Manaus", "2024-03-10T14:03:22-04:00", "2024-03-11T08:00:00-04:00",
                                                    "2024-03-10T14:05:00-04:00", ""},
                                           CasoNota{"HoraQueOVeraoPulou", "2018-11-04T00:30:00-03:00",
                                                    "2018-11-04T08:00:00-02:00", "2018-11-04T00:31:00-03:00", ""},
                                           CasoNota{"UTCComoZ", "2024-03-10T17:03:22Z", "2024-03-11T08:00:00-03:00",
                                                    "2024-03-10T14:05:00-03:00", "2024-03-10T17:03:22+00:00"}));

class FusoHorarioRelogio : public ::testing::Test
{
protected:
    void TearDown() override { DefineRelogio({}); }
};

// A note stamped from the clock (as the issuing step does: the instant expressed in the zone of the
// emitter's state) names the clock's instant, in São Paulo and in Manaus, on any machine.
TEST_F(FusoHorarioRelogio, NotaCarimbadaNomeiaOInstanteDoRelogio)
{
    // 01:30 UTC on 16 June: still the 15th in Brazil, already the 16th in UTC and in Tokyo.
    const QDateTime instante(QDate(2026, 6, 16), QTime(1, 30, 5), Qt::UTC);
    DefineRelogio([instante] { return instante.toLocalTime(); });
    struct {
        int cUF;
        const char *dhEmi;
    } casos[] = {{35, "2026-06-15T22:30:05-03:00"}, {13, "2026-06-15T21:30:05-04:00"}};
    for (const auto &c : casos) {
        TNFe nota;
        ASSERT_TRUE(nota.SetXMLString(notaArmazenada()));
        nota.Ide.cUF = c.cUF;
        TTimeZoneConf conf;
        const QDateTime agora = AgoraDosDocumentos(c.cUF, conf);
        dfe::ExpressarNoFuso(agora, FusoDosDocumentos(c.cUF, conf), nota.Ide.dEmi, nota.Ide.fusoEmi);
        const QString dhEmi = elemento(escrever(nota), QStringLiteral("dhEmi"));
        EXPECT_EQ(dhEmi, QString::fromLatin1(c.dhEmi));
        EXPECT_EQ(QDateTime::fromString(dhEmi, Qt::ISODate).toUTC(), instante);
    }
}

} // namespace
