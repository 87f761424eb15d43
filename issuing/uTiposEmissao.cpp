/*
 * Holds the one issue record of the process and the routines that reset it at three depths: the
 * whole record, the step-1 header with the contingency flag carried over, and the step-2 items and
 * totals. The item table numbers each item as it is appended and refuses any item past 990.
 */
#include "issuing/uTiposEmissao.h"

#include "platform/Pastas.h"

TEmissaoAtual EmissaoAtual;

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
    // After the push, Count() is already the new size, so the first item gets 1 and the 990th gets
    // 990.
    m_itens.back().nItem = Count();
    return true;
}

void LimpaDados(const QString &versao)
{
    EmissaoAtual.IdentificacaoNFE = TIdentificacaoNFE();
    EmissaoAtual.IdentificacaoNFE.VersaoSoftEmitente = QLatin1String(kNomeExecutavel) + QLatin1Char(' ') + versao;
    EmissaoAtual.IdentificacaoNFE.TipoNF = 1;
    EmissaoAtual.IdentificacaoNFE.TipoPagamento = 0;
    EmissaoAtual.DadosDestinatario = TDadosDestinatario();
    EmissaoAtual.DadosTransporte = TDadosTransporte();
    const bool contingencia = EmissaoAtual.DadosEtapa1.Contingencia; // set by the service check, kept
    // Replacing the record would set Contingencia back to false, so the value saved above is
    // written back; only ReiniciaEmissao forgets it.
    EmissaoAtual.DadosEtapa1 = TDadosEtapa1();
    EmissaoAtual.DadosEtapa1.Contingencia = contingencia;
}

void LimpaDadosEtapa2()
{
    EmissaoAtual.TabelaProdutos.Limpa();
    EmissaoAtual.TotaisNota = TTotaisNota();
    EmissaoAtual.DadosEtapa1.FreteInformado = 0;
    EmissaoAtual.OutrasDespesas = Currency();
    EmissaoAtual.ListaProdutosGTIN.clear();
}

void ReiniciaEmissao()
{
    EmissaoAtual = TEmissaoAtual();
}
