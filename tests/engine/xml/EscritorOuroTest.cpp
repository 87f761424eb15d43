// The writer's whole output against golden files: every folder of data/escritor holds `entrada`, whose
// first line names a note of the table below (the rest of the file says what the case shows), and
// `esperado`, the exact XML the writer must produce for it. The notes carry their own dates and the
// writer writes them in the emitter state's zone, so the files hold under every machine zone.
#include "EscritorApoio.h"
#include "NotasTeste.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{

// One row of the golden table: the test fills the base note, applies `nota` to it, then hands
// `opcoes` to the writer. Rows that only change the note leave `opcoes` empty.
struct NotaOuro {
    std::function<void(TNFe &)> nota;         // changes over the base note
    std::function<void(TNFeW &)> opcoes = {}; // the writer's options
};

// Applies every shared test variant whose name equals `nome`. A name that matches none leaves the
// note untouched, so the row then writes the plain base note.
void Variante(TNFe &nfe, const char *nome)
{
    for (const notasteste::Variante &v : notasteste::Variantes())
        if (v.nome == nome)
            v.preparar(nfe);
}

// Fixed texts in the three signature fields make the note count as already signed. Because they
// never change, the golden output is the same on every run.
void Assinada(TNFe &nfe)
{
    nfe.signature.DigestValue = QStringLiteral("ZGln");
    nfe.signature.SignatureValue = QStringLiteral("c2ln");
    nfe.signature.X509Certificate = QStringLiteral("Y2VydA==");
}

const std::map<std::string, NotaOuro> &Notas()
{
    // Function-local static, built on the first call and shared by both tests below. Keys are the
    // exact first line of an `entrada` file. std::map keeps them unique and sorted, so missing
    // cases are reported in name order.
    static const std::map<std::string, NotaOuro> notas = {
        {"base", {[](TNFe &) {}}},
        {"assinada_e_autorizada", {[](TNFe &n) { Variante(n, "assinada_e_autorizada"); }}},
        {"assinada", {Assinada}},
        {"assinatura_em_nao_assinada",
         {[](TNFe &) {}, [](TNFeW &w) { w.Opcoes.GerarTagAssinatura = taSomenteParaNaoAssinada; }}},
        {"assinada_sem_tag_de_assinatura", {Assinada, [](TNFeW &w) { w.Opcoes.GerarTagAssinatura = taNunca; }}},
        {"fuso_manual_menos_5",
         {[](TNFe &) {},
          [](TNFeW &w) {
              // Manual detection with a fixed -05:00 offset, so this case's dates are not written
              // in the zone the emitter's state would give.
              w.TimeZoneConf.setModoDeteccao(tzManual);
              w.TimeZoneConf.setTimeZoneStr(QStringLiteral("-05:00"));
          }}},
        {"fuso_do_estado_com_saida",
         {[](TNFe &n) { n.Ide.dSaiEnt = n.Ide.dEmi; }, [](TNFeW &w) { w.TimeZoneConf.setModoDeteccao(tzPCN); }}},
        {"natureza_vazia", {[](TNFe &n) { n.Ide.natOp.clear(); }}},
        {"destinatario_no_exterior", {[](TNFe &n) {
             n.Dest.EnderDest.cPais = 2496;
             n.Dest.EnderDest.xPais = QStringLiteral("ESTADOS UNIDOS");
             n.Dest.idEstrangeiro = QStringLiteral("P123");
         }}},
        {"destinatario_pais_zero", {[](TNFe &n) {
             // Country code zero next to a foreign country name: code and name disagree in this
             // case, and esperado records what the writer makes of that.
             n.Dest.EnderDest.cPais = 0;
             n.Dest.EnderDest.xPais = QStringLiteral("ESTADOS UNIDOS");
         }}},
        {"emitente_pais_estrangeiro", {[](TNFe &n) { n.Emit.EnderEmit.cPais = 2496; }}},
        {"producao", {[](TNFe &n) { n.Ide.tpAmb = taProducao; }}},
        {"destinatario_isento", {[](TNFe &n) {
             n.Dest.indIEDest = inIsento;
             n.Dest.IE = QStringLiteral("ISENTO");
         }}},
        {"destinatario_contribuinte", {[](TNFe &n) {
             n.Dest.indIEDest = inContribuinte;
             n.Dest.IE = QStringLiteral("12.345.678-9");
         }}},
        {"gtin_informado", {[](TNFe &n) {
             // Only the commercial GTIN is all digits; the taxable one holds a letter, so the two
             // fields differ on that point.
             n.Det[0].Prod.cEAN = QStringLiteral("7891000000015");
             n.Det[0].Prod.cEANTrib = QStringLiteral("78910A0000014");
         }}},
        {"cest", {[](TNFe &n) { n.Det[0].Prod.CEST = QStringLiteral("01.003.00"); }}},
        {"cest_com_escala", {[](TNFe &n) {
             n.Det[0].Prod.CEST = QStringLiteral("01.003.00");
             n.Det[0].Prod.indEscala = ieRelevante;
             n.Det[0].Prod.CNPJFab = QStringLiteral("11222333000181");
         }}},
        {"leiaute_310", {[](TNFe &n) { n.infNFe.SetVersao(3.10); }}},
        {"observacoes_nome_longo_e_vazio", {[](TNFe &n) {
             TobsContCollectionItem *o = n.InfAdic.obsCont.New();
             // xCampo is 21 characters long. The obsFisco entry gets only a text, which leaves its
             // name empty.
             o->xCampo = QStringLiteral("123456789012345678901");
             o->xTexto = QStringLiteral("A");
             n.InfAdic.obsFisco.New()->xTexto = QStringLiteral("B");
         }}},
        {"responsavel_tecnico_com_csrt",
         {[](TNFe &) {},
          [](TNFeW &w) {
              // Only the writer changes here: the note stays the base one, and the writer is given
              // a CSRT id and text.
              w.IdCSRT = 1;
              w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
          }}},
        {"conflitos_ipi_pis_st", {escritor::ImpostosEmConflito}},
        {"intermediador", {[](TNFe &n) {
             n.Ide.indIntermed = iiOperacaoComIntermediador;
             n.infIntermed.CNPJ = QStringLiteral("11222333000181");
             n.infIntermed.idCadIntTran = QStringLiteral("LOJA01");
         }}},
    };
    return notas;
}

QString PastaOuro()
{
    // The data directory macro is a string literal, so the preprocessor joins it to "/escritor"
    // into one literal.
    return QStringLiteral(RAVENDO_TEST_DATA_DIR "/escritor");
}

class EscritorOuro : public ::testing::TestWithParam<std::string>
{
};

TEST_P(EscritorOuro, SaidaIgualAoEsperadoEmQualquerFuso)
{
    // The test parameter is a folder name, as listed by goldenCaseParams over PastaOuro().
    const QString pasta = PastaOuro() + QLatin1Char('/') + QString::fromStdString(GetParam());
    const QByteArray entrada = testsupport::readFile(pasta + QStringLiteral("/entrada"));
    // Only the first line selects the row; trimmed() drops a trailing CR or spaces before the
    // lookup.
    const std::string nome = entrada.left(entrada.indexOf('\n')).trimmed().toStdString();
    const auto it = Notas().find(nome);
    ASSERT_NE(it, Notas().end()) << "entrada names no note of the table: " << nome;

    // Every case starts from the same base note before its row's changes, so each golden file
    // differs from the base case only by what its row sets.
    TNFe nfe;
    notasteste::PreencherNotaBase(nfe);
    it->second.nota(nfe);
    // Only the XML text is compared; the writer's alerts are not checked here.
    const QString xml = escritor::Gerar(nfe, it->second.opcoes).xml;
    // An empty diff means the UTF-8 output matches esperado.
    const QString diferenca = testsupport::goldenDiff(pasta + QStringLiteral("/esperado"), xml.toUtf8(), true);
    EXPECT_TRUE(diferenca.isEmpty()) << diferenca.toStdString();
}

// One test per folder, each named after its folder, so folder names must be valid gtest parameter
// names (letters, digits and underscores).
INSTANTIATE_TEST_SUITE_P(Casos, EscritorOuro, ::testing::ValuesIn(testsupport::goldenCaseParams(PastaOuro())),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

// The reverse check: each row of the table must be named by at least one entrada, so no row goes
// untested.
TEST(EscritorOuro, TodaNotaDaTabelaTemCaso)
{
    const std::vector<std::string> casos = testsupport::goldenCaseParams(PastaOuro());
    for (const auto &[nome, nota] : Notas()) {
        bool usada = false;
        // The row name must be followed by a newline at the very start of the file. So "cest"
        // counts only where it stands alone, not inside the first line "cest_com_escala".
        for (const std::string &c : casos)
            usada = usada || testsupport::readFile(PastaOuro() + QLatin1Char('/') + QString::fromStdString(c) +
                                                   QStringLiteral("/entrada"))
                                 .startsWith(QByteArray::fromStdString(nome + "\n"));
        EXPECT_TRUE(usada) << "no golden case uses the note " << nome;
    }
}

} // namespace
