#pragma once
// What a DANFE shows, computed once from the document and the component's options: every text of
// every block, already formatted. The three forms (portrait, landscape, simplified) only place these
// texts; the rules of the form (status, protocol, contingency, addresses, additional data, item
// columns) live here, where a test can check them without drawing.

#include <QList>
#include <QString>
#include <QStringList>

class TNFe;
class TMotorNFeDANFeRL;

namespace danfe
{

struct CampoLocal {
    bool mostrar = false;
    QString nome, cnpjcpf, ie, endereco, bairro, cep, municipio, uf, fone;
};

struct Duplicata {
    QString numero, vencimento, valor;
};

struct Pagamento {
    QString descricao, valor;
};

struct Volume {
    QString quantidade, especie, marca, numeracao, pesoBruto, pesoLiquido;
};

struct ItemDANFE {
    QString codigo, descricao, infAdicionalSeparada, ncm, cst, cfop, unidade, quantidade, valorUnitario, valorTotal,
        valorDesconto, baseIcms, valorIcms, valorIpi, aliquotaIcms, aliquotaIpi;
};

// Caption of a column over one or two lines.
struct Titulo {
    QString linha1, linha2;
    QString texto() const { return linha2.isEmpty() ? linha1 : linha1 + QLatin1Char(' ') + linha2; }
};

struct ConteudoDANFE {
    // Identification.
    QString chave;           // 44 digits
    QString chaveFormatada;  // groups of four
    QString numero;          // "000.000.123"
    QString serie;           // "001"
    QString tipoNF;          // "0" or "1"
    QString tituloRelatorio; // the key's digits
    bool homologacao = false;

    // Emitter.
    QString emitenteNome;
    QStringList emitenteEndereco; // address, phone/fax, site, e-mail lines
    QString emitenteIE, emitenteIEST, emitenteCNPJ;
    QString naturezaOperacao;

    // Protocol, status and contingency.
    bool mostraProtocolo = true;
    QString protocoloTitulo, protocoloValor;
    QString status;  // red text in the barcode area; empty for none
    QString carimbo; // grey stamp above the items; empty for none
    bool mostraConsulta = false;
    QStringList consulta;        // consultation lines
    QString chaveContingencia;   // FS / FS-DA: 36 digits for the second barcode
    QString avisoContingencia;   // warning bar; empty when hidden
    QString entradaContingencia; // line below the bar

    // Receipt stub.
    QString reciboTexto;
    QString reciboResumo; // empty when not shown

    // Recipient.
    QString destNome, destCNPJ, dataEmissao, destEndereco, destBairro, destCEP, dataSaida, destMunicipio, destFone,
        destUF, destIE, horaSaida;
    CampoLocal retirada, entrega;

    // Invoice, duplicates, payments.
    bool mostraFatura = false;
    QString faturaTituloEsquerda, faturaCondicao, faturaNumero, faturaValorOriginal, faturaValorDesconto,
        faturaValorLiquido;
    QList<Duplicata> duplicatas;       // at most 60
    QList<Pagamento> pagamentosQuadro; // at most 16, only with eipQuadro

    // Taxes.
    QString vBC, vICMS, vBCST, vST, vTotTrib, vProd, vFrete, vSeg, vDesc, vOutro, vIPI, vNF;
    bool mostraTotTrib = false;

    // Transport.
    QString transpNome, transpModFrete, transpANTT, transpPlaca, transpPlacaUF, transpCNPJ, transpEndereco,
        transpMunicipio, transpUF, transpIE;
    QList<Volume> volumes; // at least one row, possibly empty

    // ISSQN.
    bool mostraISSQN = false;
    QString issqnIM, issqnVServ, issqnVBC, issqnVISS;

    // Additional data.
    QString dadosAdicionais; // line breaks already in place
    QString reservadoFisco;
    QString rodapeUsuario; // "DATA / HORA DA IMPRESSÃO: ..." or empty
    QString rodapeSistema;

    // Items and their columns.
    QList<ItemDANFE> itens;
    bool mostraDesconto = true;
    Titulo tituloCodigo, tituloDescricao, tituloCST, tituloQuantidade, tituloValorUnitario, tituloTotal, tituloDesconto;
};

// Fills the contents for a document under the component's options.
ConteudoDANFE MontarConteudo(const TNFe &nfe, const TMotorNFeDANFeRL &opcoes);

// Pieces of the rules, for tests and the forms.
QString TextoDadosAdicionais(const TNFe &nfe, const TMotorNFeDANFeRL &opcoes);
QString DescricaoModalidadeFrete(const TNFe &nfe);
// Captions of the code and description columns for their widths, in report pixels.
Titulo TituloColunaCodigo(double largura);
Titulo TituloColunaDescricao(double largura);
// Whether the discount column is shown for this note.
bool MostraColunaDesconto(const TNFe &nfe, const TMotorNFeDANFeRL &opcoes);

} // namespace danfe
