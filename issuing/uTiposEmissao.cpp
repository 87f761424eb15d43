#include "issuing/uTiposEmissao.h"

#include "platform/Pastas.h"

TIdentificacaoNFE IdentificacaoNFE;
TDadosDestinatario DadosDestinatario;
TDadosTransporte DadosTransporte;
TDadosEtapa1 DadosEtapa1;
TTabelaProdutos TabelaProdutos;
TTotaisNota TotaisNota;
Currency OutrasDespesas;
QString ListaProdutosGTIN;

QString TTabelaProdutos::MensagemExcesso(int quantidade)
{
    return QStringLiteral("Este pedido tem %1 itens, mas uma NF-e aceita no máximo %2 itens. "
                          "Divida o pedido em mais de uma venda para emitir as notas.")
        .arg(quantidade)
        .arg(kMaximoItens);
}

bool TTabelaProdutos::Adiciona(const TDadosProduto &item)
{
    if (Count() >= kMaximoItens)
        return false;
    m_itens.push_back(item);
    m_itens.back().nItem = Count();
    return true;
}

void LimpaDados(const QString &versao)
{
    IdentificacaoNFE = TIdentificacaoNFE();
    IdentificacaoNFE.VersaoSoftEmitente = QLatin1String(kNomeExecutavel) + QLatin1Char(' ') + versao;
    IdentificacaoNFE.TipoNF = 1;
    IdentificacaoNFE.TipoPagamento = 0;
    DadosDestinatario = TDadosDestinatario();
    DadosTransporte = TDadosTransporte();
    const bool contingencia = DadosEtapa1.Contingencia; // set by the service check, kept
    DadosEtapa1 = TDadosEtapa1();
    DadosEtapa1.Contingencia = contingencia;
}

void LimpaDadosEtapa2()
{
    TabelaProdutos.Limpa();
    TotaisNota = TTotaisNota();
    DadosEtapa1.FreteInformado = 0;
    OutrasDespesas = Currency();
    ListaProdutosGTIN.clear();
}
