/*
 * Reads an order's header into the step-1 field set and, after the user edits it, copies the
 * fields into the shared records of the current issue, EmissaoAtual. ExibeEtapa1 resets those
 * records, stamps the display moment and calls PreencheTela. PreencheTela fills the fields from
 * the order query, the emitter's clock and the next note number, and also writes payment type,
 * referenced document and client link straight into EmissaoAtual. PreencheNfe later turns the
 * edited text fields into typed identification, recipient and transport data. The CFOP choice
 * travels as an index into one fixed list.
 */
#include "issuing/uEspelhoNotaDados.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "hostdb/TabelasInicializacao.h"
#include "hostdb/TabelasNFe.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Funcoes.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"

#include <QSqlRecord>
#include <QTime>

namespace
{

// Expands each pair into every code from first to last inclusive: {5101, 5106} adds six entries
// and {5405, 5405} adds one. A code's position in the result is what IndiceCFOP stores, so
// inserting or reordering pairs shifts every later index, including kIndiceCFOPDentroEstado and
// kIndiceCFOPForaEstado.
QStringList montaListaCFOP()
{
    // Single codes and inclusive ranges, in list order.
    const std::pair<int, int> faixas[] = {
        {5101, 5106}, {5109, 5120}, {5122, 5125}, {5151, 5153}, {5155, 5156}, {5201, 5202}, {5205, 5210}, {5251, 5258},
        {5401, 5403}, {5405, 5405}, {5408, 5415}, {5451, 5451}, {5501, 5505}, {5551, 5557}, {5601, 5603}, {5605, 5606},
        {5651, 5667}, {5901, 5929}, {5931, 5934}, {5949, 5949}, {6101, 6120}, {6122, 6125}, {6151, 6153}, {6155, 6156},
        {6201, 6202}, {6205, 6210}, {6251, 6258}, {6401, 6404}, {6408, 6415}, {6501, 6505}, {6551, 6557}, {6603, 6603},
        {6651, 6667}, {6901, 6925}, {6929, 6929}, {6931, 6934}, {6949, 6949}, {7101, 7102}, {7105, 7106}, {7127, 7127},
        {7201, 7202}, {7205, 7207}, {7210, 7211}, {7251, 7251}, {7501, 7501}, {7551, 7551}, {7553, 7553}, {7556, 7556},
        {7651, 7651}, {7654, 7654}, {7667, 7667}, {7930, 7930}, {7949, 7949},
    };
    QStringList lista;
    for (const auto &[de, ate] : faixas)
        for (int c = de; c <= ate; ++c)
            lista << QString::number(c);
    return lista;
}

// Accepts hours with one or two digits, with or without seconds ("9:05" and "09:05:30" both
// parse), trying the seconds format first; any other text throws EConvertError quoting the input.
QTime leHora(const QString &texto)
{
    const QString t = texto.trimmed();
    for (const char *formato : {"H:mm:ss", "H:mm"}) {
        const QTime h = QTime::fromString(t, QLatin1String(formato));
        if (h.isValid())
            return h;
    }
    throw EConvertError(QLatin1Char('\'') + texto + QStringLiteral("' is not a valid time"));
}

// Keeps the date and time spec and truncates the time to whole seconds, so 10:15:30.742 becomes
// 10:15:30.
QDateTime semMilissegundos(const QDateTime &dh)
{
    QDateTime r = dh;
    r.setTime(QTime(dh.time().hour(), dh.time().minute(), dh.time().second()));
    return r;
}

// A blank or whitespace-only weight counts as 0; any other text goes to StrToFloat after trimming.
double pesoOuZero(const QString &texto)
{
    return texto.trimmed().isEmpty() ? 0 : StrToFloat(texto.trimmed());
}

} // namespace

const QStringList &ListaCFOP()
{
    // Built on the first call and kept for the rest of the program; every later call returns the
    // same list.
    static const QStringList lista = montaListaCFOP();
    return lista;
}

QString TCamposEspelhoNota::CFOP() const
{
    // Any index outside the list yields an empty code instead of failing.
    return IndiceCFOP >= 0 && IndiceCFOP < ListaCFOP().size() ? ListaCFOP().at(IndiceCFOP) : QString();
}

QString CodigoModFrete(int escolhaFrete)
{
    // Maps the freight choice to its modFrete code: emitter 0, recipient 1, third parties 2, no
    // freight 9; an unknown choice gives an empty string.
    switch (escolhaFrete) {
    case freteEmitente:
        return QStringLiteral("0");
    case freteDestinatario:
        return QStringLiteral("1");
    case freteTerceiros:
        return QStringLiteral("2");
    case freteSemFrete:
        return QStringLiteral("9");
    default:
        return QString();
    }
}

void AtualizaTipoMovimento(TCamposEspelhoNota &campos)
{
    // The recipient's UF is trimmed and compared case-insensitively, so " sp" matches "SP". Both
    // the CFOP index and the movement label are set together.
    if (DadosEmitente.UF.compare(campos.UF.trimmed(), Qt::CaseInsensitive) == 0) {
        campos.IndiceCFOP = kIndiceCFOPDentroEstado;
        campos.TipoMovimento = QStringLiteral("Venda p/ dentro do estado");
    } else {
        campos.IndiceCFOP = kIndiceCFOPForaEstado;
        campos.TipoMovimento = QStringLiteral("Venda p/ fora do estado");
    }
}

bool ExibeEtapa1(int controleEst3a, TCamposEspelhoNota &campos)
{
    // The contingency flag is saved before the records and fields are cleared so it survives the
    // reset. The display moment is stamped after clearing so PreencheNfe can use it as the issue
    // time.
    const bool contingencia = campos.Contingencia;
    LimpaDados(Sessao.VersaoSoftware);
    EmissaoAtual.DadosEtapa1.MomentoExibicao = AgoraDoEmitente();
    campos = TCamposEspelhoNota();
    campos.Contingencia = contingencia;
    EmissaoAtual.DadosEtapa1.Contingencia = contingencia;
    return PreencheTela(controleEst3a, campos);
}

bool PreencheTela(int controleEst3a, TCamposEspelhoNota &campos)
{
    // Declared outside the first try so that the second block reads the same record.
    QSqlRecord r;
    try {
        RegistraLog(QStringLiteral("frmEspelhoNota - Inicio do preenchimento da NFe - LkEst3a: ") +
                    QString::number(controleEst3a));
        const std::optional<QSqlRecord> cabecalho = CabecalhoPedido(controleEst3a);
        // A missing order throws into the catch below, which logs, shows the message and returns
        // false.
        if (!cabecalho)
            throw Excecao(QStringLiteral("ERRO: Registro ") + QString::number(controleEst3a) +
                          QStringLiteral(" não localizado no banco de dados"));
        r = *cabecalho;
        EmissaoAtual.DadosEtapa1.ControleEst3a = controleEst3a;

        const int lkCliente = CampoInteiro(r.value(QStringLiteral("LkCliente")));
        // A zero or negative client link is stored as 0.
        EmissaoAtual.DadosDestinatario.LkCli = lkCliente >= 1 ? lkCliente : 0;

        campos.RazaoSocial = CampoTexto(r.value(QStringLiteral("Nome")));
        campos.Logradouro = CampoTexto(r.value(QStringLiteral("Endereco")));
        campos.EndNumero = CampoTexto(r.value(QStringLiteral("endnumero")));
        campos.EndComplemento = CampoTexto(r.value(QStringLiteral("endcomplemento")));
        campos.UF = CampoTexto(r.value(QStringLiteral("estado")));
        campos.Municipio = CampoTexto(r.value(QStringLiteral("cidade")));
        campos.Bairro = CampoTexto(r.value(QStringLiteral("bairro")));
        campos.Telefone = CampoTexto(r.value(QStringLiteral("telefone")));
        campos.CNPJ = CampoTexto(r.value(QStringLiteral("cgc")));
        campos.CEP = SomenteNumeros(CampoTexto(r.value(QStringLiteral("cep"))));
        EmissaoAtual.DadosDestinatario.Email = CampoTexto(r.value(QStringLiteral("email")));
        const QVariant nascimento = r.value(QStringLiteral("Nascimento"));
        EmissaoAtual.DadosDestinatario.Nascimento = nascimento.isNull() ? QString() : DateToStr(CampoData(nascimento));
        campos.IE = CampoTexto(r.value(QStringLiteral("Insc"))).trimmed();
        // A blank IE becomes "ISENTO" only when TagFisica is true; otherwise it stays blank.
        if (campos.IE.isEmpty() && CampoLogico(r.value(QStringLiteral("TagFisica"))))
            campos.IE = QStringLiteral("ISENTO");

        EmissaoAtual.DadosEtapa1.FretePedido = CampoMoeda(r.value(QStringLiteral("ValorFrete")));
        // The order's freight is kept in FretePedido, and the field shows it with two decimals:
        // 12.5 becomes "12.50".
        campos.ValorFrete = FormatFloat(QStringLiteral("0.00"), EmissaoAtual.DadosEtapa1.FretePedido.toDouble());

        const QDateTime agora = AgoraDoEmitente();
        campos.DataEmissao = DateToStr(agora.date());
        campos.DataSaida = DateToStr(agora.date());
        // Departure time is one minute after now: 14:30:10 becomes 14:31:10.
        campos.HoraSaida = TimeToStr(agora.time().addSecs(60));

        // The next number is the last number for this environment and contingency mode plus one.
        campos.NumeroNF =
            QString::number(TNFE::UltimoNumeroNota(Configuracoes.AmbienteEmissao, campos.Contingencia) + 1);
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("frmEspelhoNota - Ocorreu um erro do tipo ") + e.className() +
                    QStringLiteral(" - Mensagem: ") + e.mensagem());
        ExibeMensagem(1, QString(), QStringLiteral("Ocorreu um erro na leitura dos dados: ") + e.mensagem());
        return false;
    }

    // Failures in this block are only logged; the function still returns true, so the screen shows
    // whatever was filled before the error.
    try {
        campos.AtualizarCliente = false;
        campos.AtualizarClienteVisivel = false;
        AtualizaTipoMovimento(campos);

        campos.NaturezaOP = CampoTexto(r.value(QStringLiteral("Tipo")));
        // Case-sensitive exact match: "Venda a vista" gives 0, "Venda a prazo" gives 1, and any
        // other text gives 2.
        if (campos.NaturezaOP == QLatin1String("Venda a vista"))
            EmissaoAtual.IdentificacaoNFE.TipoPagamento = 0;
        else if (campos.NaturezaOP == QLatin1String("Venda a prazo"))
            EmissaoAtual.IdentificacaoNFE.TipoPagamento = 1;
        else
            EmissaoAtual.IdentificacaoNFE.TipoPagamento = 2;

        const QString tipoDoc = CampoTexto(r.value(QStringLiteral("TipoDOC"))).toUpper();
        const int numCF = CampoInteiro(r.value(QStringLiteral("NumCF")));
        // A referenced document is only set when NumCF is at least 1. "CF" gives an ECF reference
        // with that number. "CE" gives a CFe whose key is set only when exactly one key is found;
        // otherwise DFeRef is left as it was.
        if (numCF >= 1 && tipoDoc == QLatin1String("CF")) {
            EmissaoAtual.IdentificacaoNFE.DFeTipo = DFeECF;
            EmissaoAtual.IdentificacaoNFE.DFeRef = QString::number(numCF);
        } else if (numCF >= 1 && tipoDoc == QLatin1String("CE")) {
            EmissaoAtual.IdentificacaoNFE.DFeTipo = DFeCFe;
            const QStringList chaves = ChavesCFeDoPedido(controleEst3a);
            if (chaves.size() == 1)
                EmissaoAtual.IdentificacaoNFE.DFeRef = chaves.first();
        }

        EmissaoAtual.DadosEtapa1.LkReceb = CampoInteiro(r.value(QStringLiteral("LkReceb")));
        RegistraLog(QStringLiteral("frmEspelhoNota - Concluído o preenchimento da tela."));
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("frmEspelhoNota - Erro no preencimento da tela: ") + e.mensagem());
    }
    return true;
}

void PreencheNfe(const TCamposEspelhoNota &c)
{
    try {
        TIdentificacaoNFE &id = EmissaoAtual.IdentificacaoNFE;
        id.NaturezaOP = c.NaturezaOP;
        id.SerieNF = TNFE::NumeroSerieNota(Configuracoes.AmbienteEmissao, c.Contingencia);
        id.NumeroNF = StrToInt(c.NumeroNF);

        // If the date is today, the issue time is the moment the screen was shown, or now if that
        // was never stamped; e.g. shown at 10:15:30.742 gives 10:15:30. Any other date gives
        // midnight of that day in the emitter's zone.
        const QDate emissao = StrToDate(c.DataEmissao);
        // The dates and times typed are wall times of the emitter's state.
        if (emissao == AgoraDoEmitente().date())
            id.DataHoraEmissao = semMilissegundos(EmissaoAtual.DadosEtapa1.MomentoExibicao.isValid()
                                                      ? EmissaoAtual.DadosEtapa1.MomentoExibicao
                                                      : AgoraDoEmitente());
        else
            id.DataHoraEmissao = QDateTime(emissao, QTime(0, 0), FusoDoEmitente());
        // leHora throws on a time it cannot read, which ends this step before the recipient and
        // transport data are copied.
        id.DataHoraSaida = QDateTime(StrToDate(c.DataSaida), leHora(c.HoraSaida), FusoDoEmitente());
        id.CodMunicipio = ConverteCidadeEmCodigo(DadosEmitente.Municipio, DadosEmitente.UF, CodigosCidadeIBGE);
        id.VersaoSoftEmitente = Sessao.VersaoSoftware;
        id.TipoNF = 1;
        id.TipoAmbienteNFe = Configuracoes.AmbienteEmissao;
        // Observation lines are stored as one text separated by ';'.
        id.DadosAdicionais = c.MemoOBS.join(QLatin1Char(';'));
        // A blank freight field counts as 0; this informed value is kept apart from the order's
        // FretePedido.
        EmissaoAtual.DadosEtapa1.FreteInformado =
            c.ValorFrete.trimmed().isEmpty() ? 0 : StrToFloat(c.ValorFrete.trimmed());
        id.CodigoUF = UFParaCodigo(DadosEmitente.UF);
        RegistraLog(QStringLiteral("PreencheNfe: Ambiente ") + NomeAmbiente(Configuracoes.AmbienteEmissao));

        TDadosDestinatario &d = EmissaoAtual.DadosDestinatario;
        d.CNPJ = c.CNPJ;
        d.IE = c.IE.toUpper();
        d.Nome = c.RazaoSocial;
        // Whole: the customer update writes it back; the note's fone takes its first 14 digits.
        d.Telefone = c.Telefone;
        // Only digits are kept before converting, so "01310-100" becomes 1310100 and the leading
        // zero is lost.
        d.CEP = SomenteNumeros(c.CEP).toInt();
        d.Logradouro = c.Logradouro;
        d.Numero = c.EndNumero;
        d.Complemento = c.EndComplemento;
        d.Bairro = c.Bairro;
        d.Municipio = c.Municipio;
        d.UF = c.UF.toUpper();
        d.CodMunicipio = ConverteCidadeEmCodigo(c.Municipio, c.UF, CodigosCidadeIBGE);

        TDadosTransporte &t = EmissaoAtual.DadosTransporte;
        t.modFrete = CodigoModFrete(c.Frete);
        t.CNPJCPF = c.CNPJTransportadora;
        t.Nome = c.Transportadora;
        t.IE = c.IETransportadora;
        t.Ender = c.EndTransportadora;
        t.Mun = c.MunicipioTransportadora;
        t.UF = c.UFTransportadora;
        t.placa = c.PlacaVeiculo;
        t.UFVeic = c.UFVeiculo;
        t.RNTC = c.ANTT;
        t.Volumes = c.QuantVolumes;
        t.esp = c.Especie;
        t.marca = c.Marca;
        t.nVol = c.NumeroVolume;
        t.pesoLiquido = pesoOuZero(c.PesoLiq);
        t.pesoBruto = pesoOuZero(c.PesoBruto);

        EmissaoAtual.DadosEtapa1.CFOP = c.CFOP();
        EmissaoAtual.DadosEtapa1.IESubstituto = c.IESubst;
        EmissaoAtual.DadosEtapa1.Contingencia = c.Contingencia;
        EmissaoAtual.DadosEtapa1.Combustivel = c.Combustivel;
        // True only when the option is both visible and checked; PreencheTela sets both to false.
        EmissaoAtual.DadosEtapa1.AtualizarCliente = c.AtualizarClienteVisivel && c.AtualizarCliente;
    } catch (const Excecao &e) {
        RegistraLog(QStringLiteral("Ocorreu um erro na função TfrmEspelhoNota.PreencheNfe: ") + e.mensagem());
        // The error is logged here and rethrown with an "Erro: " prefix so the caller can stop the
        // step.
        throw Excecao(QStringLiteral("Erro: ") + e.mensagem());
    }
}
