#pragma once
// Widths of the item columns of the DANFE, in report pixels. The code column takes LarguraCodProd;
// quantity, unit value and total have fixed widths while the discount column is shown, and share its
// width in three equal parts when it is hidden; the description takes what is left.

namespace danfe
{

struct LargurasColunas {
    double codigo = 0, descricao = 0, ncm = 42, cst = 22, cfop = 24, unidade = 24, quantidade = 45, valorUnitario = 50,
           total = 52, desconto = 52, baseIcms = 45, valorIcms = 42, valorIpi = 36, aliquotaIcms = 24, aliquotaIpi = 24;
};

// Width of the portrait item area with the default margins (A4, 6 mm and 5.1 mm).
inline constexpr double LarguraItensRetrato = 793.7 - (6 + 5.1) * 96 / 25.4;

inline LargurasColunas CalcularLarguras(double larguraTotal, double larguraCodigo, bool mostraDesconto)
{
    LargurasColunas l;
    l.codigo = larguraCodigo;
    if (!mostraDesconto) {
        const double parte = l.desconto / 3;
        l.quantidade += parte;
        l.valorUnitario += parte;
        l.total += parte;
        l.desconto = 0;
    }
    l.descricao =
        larguraTotal - (l.codigo + l.ncm + l.cst + l.cfop + l.unidade + l.quantidade + l.valorUnitario + l.total +
                        l.desconto + l.baseIcms + l.valorIcms + l.valorIpi + l.aliquotaIcms + l.aliquotaIpi);
    return l;
}

} // namespace danfe
