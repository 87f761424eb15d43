/*
 * Implements the NF-e engine's entry points. Each one checks or completes the engine's own
 * document and event sets, fills the matching service in WebServices and runs it, or hands a
 * printout to the linked report. The constructor registers the HTTPS transport before any member
 * is built, and the service table is made on first request. Consultar and EnviarEvento share
 * WebServices.Consulta, so a query made while preparing events leaves its results there.
 */
#include "engine/sefaz/TMotorNFe.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TextoServico.h"
#include "engine/transport/TransporteHttp.h"
#include "platform/Pastas.h"

#include <QFileInfo>

#include <mutex>

namespace
{

// The engine brings the HTTPS transport with it: registered once, before any facade picks a back-end.
TMotorDFe *registrarTransporte(TMotorDFe *m)
{
    // call_once makes the first engine do the registration, even when engines are built on several
    // threads at once; later engines pass straight through.
    static std::once_flag uma;
    std::call_once(uma, [] { RegistrarTransporteHttp(); });
    return m;
}

} // namespace

// registrarTransporte runs inside the NotasFiscais initialiser, which comes first in declaration
// order, so registration happens before any member is built; it returns this unchanged.
TMotorNFe::TMotorNFe() : NotasFiscais(registrarTransporte(this)), WebServices(*this) {}

TMotorNFe::~TMotorNFe() = default;

TTabelaServicos &TMotorNFe::TabelaServicos()
{
    // The table is built once and kept until RecarregarServicos resets FTabela.
    if (!FTabela) {
        const QString ini = Configuracoes().Arquivos.IniServicos().trimmed();
        const QString padrao = PastaExecutavel() + Configuracoes().ResourceName() + QStringLiteral(".ini");
        // The default name is looked for beside the program (any case) and falls back to the embedded
        // table; any other name is a table the caller chose and must exist.
        const bool explicito =
            !ini.isEmpty() && QFileInfo(ini).absoluteFilePath() != QFileInfo(padrao).absoluteFilePath();
        FTabela = std::make_unique<TTabelaServicos>(Configuracoes().ResourceName(), explicito ? ini : QString());
    }
    return *FTabela;
}

QString TMotorNFe::NomeSchemaDoLayout(TLayOut layout)
{
    // The three event layouts share envEvento; a layout not listed falls out of the switch and
    // gets an empty name.
    switch (layout) {
    case LayNfeRetRecepcao:
        return QStringLiteral("consReciNFe");
    case LayNfeCancelamento:
        return QStringLiteral("cancNFe");
    case LayNfeInutilizacao:
        return QStringLiteral("InutNFe");
    case LayNfeConsulta:
        return QStringLiteral("consSitNFe");
    case LayNfeStatusServico:
        return QStringLiteral("consStatServ");
    case LayNfeCadastro:
        return QStringLiteral("consCad");
    case LayNFeCCe:
    case LayNFeEvento:
    case LayNFeEventoAN:
        return QStringLiteral("envEvento");
    case LayNFeConsNFeDest:
        return QStringLiteral("consNFeDest");
    case LayNFeDownloadNFe:
        return QStringLiteral("downloadNFe");
    case LayNfeRetAutorizacao:
        return QStringLiteral("retEnviNFe");
    case LayAdministrarCSCNFCe:
        return QStringLiteral("admCscNFCe");
    case LayDistDFeInt:
        return QStringLiteral("distDFeInt");
    case LayNFCeEPEC:
        return QStringLiteral("eventoEPEC");
    case LayNfeRecepcao:
    case LayNfeAutorizacao:
        return QStringLiteral("Nfe");
    }
    return {};
}

QString TMotorNFe::GerarNomeArqSchema(TLayOut layout, double versao, double *versaoEncontrada)
{
    return TMotorDFe::GerarNomeArqSchema(NomeSchemaDoLayout(layout), versao, versaoEncontrada);
}

bool TMotorNFe::Consultar(const QString &AChave, bool AExtrairEventos)
{
    // A query needs either a key or at least one loaded note; otherwise the message goes to
    // GerarException.
    if (NotasFiscais.Count() == 0 && AChave.trimmed().isEmpty())
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
    WebServices.Consulta.ExtrairEventos = AExtrairEventos;
    // A given key wins over the loaded notes. The set is emptied, so the query's TratarResposta
    // finds no note to update and only the key is asked.
    if (!AChave.trimmed().isEmpty()) {
        NotasFiscais.Clear();
        WebServices.Consulta.SetNFeChave(AChave);
        return WebServices.Consulta.Executar();
    }
    bool resultado = true;
    for (int i = 0; i < NotasFiscais.Count(); ++i) {
        WebServices.Consulta.SetNFeChave(NotasFiscais[i].NumID());
        // Executar is evaluated before the &&, so every note is queried even after one fails.
        // Example: results true, false, true make three queries and return false.
        resultado = WebServices.Consulta.Executar() && resultado;
    }
    return resultado;
}

bool TMotorNFe::EnviarEvento(int idLote)
{
    TInfEventoCollection &eventos = EventoNFe.Evento;
    if (eventos.Count() == 0)
        GerarException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    if (eventos.Count() > 20)
        GerarException(
            QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: ") +
            QString::number(eventos.Count()));
    WebServices.EnvEvento.idLote = idLote;
    for (TInfEventoCollectionItem &item : eventos) {
        TInfEvento &e = item.InfEvento;
        // A sequence number of 0 is sent as 1.
        if (e.nSeqEvento == 0)
            e.nSeqEvento = 1;
        e.tpAmb = Configuracoes().WebServices.Ambiente;
        // Without loaded notes, the caller must already have filled key, CNPJ and protocol; only
        // sequence and environment are completed.
        if (NotasFiscais.Count() == 0)
            continue;
        // An event with no key digits takes the first loaded note's key, which is then looked up
        // like any other key.
        if (servico::Digitos(e.chNFe).isEmpty())
            e.chNFe = NotasFiscais[0].NumID();
        const QString chave = servico::Digitos(e.chNFe);
        NotaFiscal *nota = nullptr;
        for (int i = 0; i < NotasFiscais.Count() && !nota; ++i)
            if (NotasFiscais[i].NumID() == chave)
                nota = NotasFiscais.Items(i);
        if (!nota)
            GerarException(QStringLiteral("Não existe NFe com a chave [") + chave + QStringLiteral("] carregada"));
        if (e.CNPJ.trimmed().isEmpty())
            e.CNPJ = nota->NFe.Emit.CNPJCPF;
        // A cancellation takes the note's authorisation protocol. If the note has none, it asks
        // SEFAZ with a query of that key, which overwrites WebServices.Consulta's fields before
        // the batch goes out.
        if (e.tpEvento == teCancelamento && e.detEvento.nProt.trimmed().isEmpty()) {
            e.detEvento.nProt = nota->NFe.procNFe.nProt;
            if (e.detEvento.nProt.trimmed().isEmpty()) {
                TNFeConsulta &c = WebServices.Consulta;
                c.SetNFeChave(chave);
                if (!c.Executar())
                    GerarException(c.Msg);
                e.detEvento.nProt = c.Protocolo;
            }
        }
    }
    if (!WebServices.EnvEvento.Executar())
        GerarException(WebServices.EnvEvento.Msg);
    return true;
}

bool TMotorNFe::Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int ANumFinal, int ANumInicial,
                           int ASerie, int AAno)
{
    // The model is 65 for NFC-e and 55 otherwise. The arguments are passed on reordered: year and
    // model first, then the initial number before the final.
    const int modelo = Configuracoes().Geral.ModeloDF == moNFCe ? 65 : 55;
    return WebServices.Inutiliza(ACNPJ, AJustificativa, AAno, modelo, ASerie, ANumInicial, ANumFinal);
}

bool TMotorNFe::Enviar(int ALote, bool ASincrono)
{
    return WebServices.Envia(ALote, ASincrono);
}

namespace
{

TDANFEBase &relatorio(TMotorNFe &motor)
{
    // Every print call goes through here and raises when no report is linked.
    if (!motor.DANFE())
        throw EMotorNFeException(QStringLiteral("Componente DANFE não associado."));
    return *motor.DANFE();
}

} // namespace

void TMotorNFe::ImprimirEvento()
{
    relatorio(*this).ImprimirEVENTO(nullptr);
}

void TMotorNFe::ImprimirEventoPDF()
{
    relatorio(*this).ImprimirEVENTOPDF(nullptr);
}

void TMotorNFe::ImprimirInutilizacao()
{
    relatorio(*this).ImprimirINUTILIZACAO(nullptr);
}

void TMotorNFe::ImprimirInutilizacaoPDF()
{
    relatorio(*this).ImprimirINUTILIZACAOPDF(nullptr);
}
