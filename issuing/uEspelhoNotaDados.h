#pragma once
// Step 1 of an issue without its window: the values of the header screen, filled from the order in
// the host tables (PreencheTela), the default CFOP by destination (AtualizaTipoMovimento), and the copy
// of the confirmed values into the step records (PreencheNfe). The screen binds its controls to
// TCamposEspelhoNota and calls these routines.

#include <QString>
#include <QStringList>

// The 264 CFOP codes of the CFOP list of step 1 and of the item grid's pick lists, in list order.
const QStringList &ListaCFOP();
// Positions in ListaCFOP() of the default CFOPs: a sale inside the emitter's state ("5102") and to
// another state ("6102").
inline constexpr int kIndiceCFOPDentroEstado = 1;
inline constexpr int kIndiceCFOPForaEstado = 125;

// Choices of the freight box " Por conta do ", in order.
enum TEscolhaFrete {
    freteNenhum = -1,
    freteEmitente = 0,
    freteDestinatario = 1,
    freteTerceiros = 2,
    freteSemFrete = 3
};

// The values of the step-1 screen, as texts the way its controls hold them.
struct TCamposEspelhoNota {
    QString NaturezaOP;
    int IndiceCFOP = -1; // position in ListaCFOP(), -1 for none
    QString IESubst;
    QStringList MemoOBS; // lines of the additional data
    QString DataEmissao; // "dd/MM/yyyy"
    QString DataSaida;
    QString HoraSaida; // "HH:mm:ss"
    QString NumeroNF;
    QString TipoMovimento; // "Venda p/ dentro do estado" or "Venda p/ fora do estado"

    QString RazaoSocial;
    QString Logradouro;
    QString EndNumero;
    QString EndComplemento;
    QString CEP;
    QString UF;
    QString Municipio;
    QString Bairro;
    QString Telefone;
    QString IE;
    QString CNPJ;
    QString IM;
    bool AtualizarClienteVisivel = false;
    bool AtualizarCliente = false;

    int Frete = freteNenhum;
    QString ValorFrete; // "0,00"
    QString Transportadora;
    QString PlacaVeiculo;
    QString UFVeiculo;
    QString ANTT;
    QString EndTransportadora;
    QString CNPJTransportadora;
    QString MunicipioTransportadora;
    QString UFTransportadora;
    QString IETransportadora;
    int QuantVolumes = 0;
    QString Especie;
    QString Marca;
    QString NumeroVolume;
    QString PesoBruto;
    QString PesoLiq;

    bool Contingencia = false; // ticked only by the service check
    bool Combustivel = false;

    QString CFOP() const;
};

// Showing the screen: resets the step records (LimpaDados with the program's version), remembers the
// moment of showing, clears the values (the contingency choice of the service check is kept) and fills
// them with PreencheTela.
bool ExibeEtapa1(int controleEst3a, TCamposEspelhoNota &campos);

// Fills the screen values and the kept values of EmissaoAtual.DadosEtapa1 from the order (header query, customer,
// freight, dates, next number, CFOP by destination, nature, payment indicator, referenced coupon).
// A failure while reading the order is logged and shown ("Ocorreu um erro na leitura dos dados: ...")
// and returns false: the screen closes. A later failure is only logged and returns true.
bool PreencheTela(int controleEst3a, TCamposEspelhoNota &campos);

// Selects the CFOP "5102" when the recipient's UF is the emitter's, else "6102", with its text.
void AtualizaTipoMovimento(TCamposEspelhoNota &campos);

// Copies the confirmed screen values into EmissaoAtual.IdentificacaoNFE, EmissaoAtual.DadosDestinatario,
// EmissaoAtual.DadosTransporte and EmissaoAtual.DadosEtapa1. A failure is logged and raised again as Excecao("Erro: " +
// message).
void PreencheNfe(const TCamposEspelhoNota &campos);

// The NF-e freight mode code ("0", "1", "2", "9") of a choice of the freight box; empty for none.
QString CodigoModFrete(int escolhaFrete);
