/*
 * Item records flow from the load, which sets every CFOP and clears normal-regime CSTs in Simples
 * Nacional, through the text conversion the grid uses, where only the ICMS column is handled as a
 * number, to the pre-issue check. That check stops at the first bad item and, only when every item
 * passes, writes the GTIN product list into the shared EmissaoAtual.
 */
#include "issuing/uListaProdutosDados.h"

#include "hostdb/ConsultaSQL.h"
#include "hostdb/TabelasNFe.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Conversoes.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"
#include "platform/Validacao.h"

#include <QSqlField>

namespace
{

bool vazio(const QVariant &v)
{
    // A null value or one made only of whitespace counts as empty, so a field of spaces fails the
    // check like a missing one.
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Columns that may stay empty.
bool podeFicarVazio(const QString &coluna, bool simplesNacional)
{
    const QString c = coluna.toUpper();
    // Matching uses a substring of the upper-cased name, so any field containing one of these
    // parts, such as IPI_CST, may stay empty.
    for (const char *parte : {"IPI", "PESO", "EAN", "ANP", "CEST", "ORIGEM"})
        if (c.contains(QLatin1String(parte)))
            return true;
    if (c == QLatin1String("FABRICANTE") || c == QLatin1String("UNIDADE"))
        return true;
    // The ICMS rate may be left empty only in Simples Nacional.
    return simplesNacional && c == QLatin1String("ICMS");
}

} // namespace

TItensEtapa2 ItensParaEtapa2(int controleEst3a, const QString &cfopEtapa1, bool combustivel, bool simplesNacional)
{
    TItensEtapa2 itens = ItensEtapa2(controleEst3a, combustivel);
    const QString cfop = RemovePontuacao(cfopEtapa1);
    for (QSqlRecord &r : itens) {
        r.setValue(QStringLiteral("CFOPProd"), cfop);
        // For example, a CST of "00" is cleared, and since CST is not allowed to stay empty, a
        // CSOSN must be chosen before the check passes.
        if (simplesNacional && CampoTexto(r.value(QStringLiteral("CST"))).startsWith(QLatin1Char('0')))
            r.setValue(QStringLiteral("CST"), QString());
    }
    return itens;
}

bool ColunaNumericaItem(const QString &campo)
{
    return campo.compare(QLatin1String("ICMS"), Qt::CaseInsensitive) == 0;
}

QString TextoValorItem(const QVariant &valor, const QString &campo)
{
    if (valor.isNull())
        return QString();
    if (ColunaNumericaItem(campo)) {
        bool ok = false;
        // A value that does not convert to a double falls through and is shown as plain text.
        const double v = valor.toDouble(&ok);
        if (ok)
            return FormataNumeroDigitado(v);
    }
    return valor.toString();
}

bool DefineValorItem(QSqlRecord &item, const QString &campo, const QString &titulo, const QString &texto)
{
    if (item.indexOf(campo) < 0)
        return false;
    if (!ColunaNumericaItem(campo)) {
        item.setValue(campo, texto);
        return true;
    }
    // Only number columns are trimmed and can be cleared; an empty text stores a null, which the
    // check accepts for ICMS only in Simples Nacional.
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        item.setValue(campo, QVariant());
        return true;
    }
    const std::optional<double> v = LeNumeroDigitado(t);
    // Unreadable text and negative numbers are both refused, and nothing is written to the record
    // in either case.
    if (!v || *v < 0) {
        RegistraLog(QStringLiteral("Valor recusado na coluna ") + titulo + QStringLiteral(" da relação de produtos: ") +
                    t);
        ExibeMensagem(0, QString(),
                      QStringLiteral("O valor \"") + t + QStringLiteral("\" informado na coluna \"") + titulo +
                          QStringLiteral("\" não é um número válido.\r\rInforme um número não negativo, com vírgula "
                                         "nos decimais (por exemplo: 12,5)."));
        return false;
    }
    item.setValue(campo, *v);
    return true;
}

void RepeteValor(TItensEtapa2 &itens, const QString &coluna, const QString &valor)
{
    for (QSqlRecord &r : itens)
        r.setValue(coluna, valor);
}

bool VerificaItensEtapa2(TItensEtapa2 &itens, bool simplesNacional, int *itemComFalha)
{
    for (qsizetype i = 0; i < itens.size(); ++i) {
        QSqlRecord &r = itens[i];
        bool ok = true;
        // Stops at the first blank field of the item, and the log names that field.
        for (int f = 0; f < r.count() && ok; ++f) {
            const QString nome = r.fieldName(f);
            if (vazio(r.value(f)) && !podeFicarVazio(nome, simplesNacional)) {
                RegistraLog(QStringLiteral("ERRO: Campo ") + nome +
                            QStringLiteral(" está em branco (TfrmProdutosNota.btEmitirNFeClick)"));
                ok = false;
            }
        }
        const QString cfop = CampoTexto(r.value(QStringLiteral("CFOPProd")));
        if (ok) {
            QString erro;
            // The CFOP is checked only after every field is filled, and the NCM only after a valid
            // CFOP, so one item yields at most one specific warning plus the general one.
            ok = ValidaCFOP(cfop, &erro);
            if (!ok)
                ExibeMensagem(1, QString(), erro);
        }
        if (ok) {
            // Only digits are counted, so punctuation is allowed; for example, "8471.30.12" gives
            // 8 digits and passes.
            const QString ncm = SomenteNumeros(CampoTexto(r.value(QStringLiteral("NCM"))));
            if (ncm.size() != 8) {
                ExibeMensagem(0, QString(),
                              QStringLiteral("O código NCM \"") + ncm +
                                  QStringLiteral("\" está incorreto, pois não tem 8 dígitos."));
                ok = false;
            }
        }
        if (!ok) {
            ExibeMensagem(0, QString(), QStringLiteral("Você deve informar todos os dados dos produtos corretamente."));
            if (itemComFalha)
                *itemComFalha = int(i);
            return false;
        }
        // The CFOP loses its punctuation only once its item passes, for example "5.102" becomes
        // "5102"; items before a failing item keep this change.
        const QString limpo = RemovePontuacao(cfop);
        if (limpo != cfop)
            r.setValue(QStringLiteral("CFOPProd"), limpo);
    }
    EmissaoAtual.ListaProdutosGTIN = MontaListaProdutos(itens);
    return true;
}

QString MontaListaProdutos(const TItensEtapa2 &itens)
{
    // Widths of the text columns in the host's product table.
    const std::pair<const char *, int> textos[] = {
        {"Codigo", 20}, {"Produto", 120}, {"Fabricante", 60}, {"Unidade", 6}, {"NCM", 10}};
    QString lista;
    for (const QSqlRecord &r : itens) {
        const QString codigo = CampoTexto(r.value(QStringLiteral("Codigo"))).trimmed();
        const QString produto = CampoTexto(r.value(QStringLiteral("Produto"))).trimmed();
        // Only products whose own code is a GTIN go to the shared catalogue; "200..." codes are the
        // store's internal ones, whatever their check digit says.
        if (codigo.startsWith(QLatin1String("200")) || !ValidaGTIN(codigo) || produto.size() <= 5 ||
            produto.startsWith(QLatin1String("TESTE"), Qt::CaseInsensitive))
            continue;
        for (const auto &[coluna, largura] : textos)
            lista += CampoTexto(r.value(QLatin1String(coluna))).leftJustified(largura, QLatin1Char(' '), true);
        for (const char *coluna : {"PesoBruto", "PesoLiq"}) {
            const double v = CampoReal(r.value(QLatin1String(coluna)));
            // A weight of zero or less is written as "0", and any other weight with two decimals;
            // for example, 1.5 becomes "1.50".
            const QString texto = v > 0 ? QString::number(v, 'f', 2) : QStringLiteral("0");
            lista += texto.leftJustified(10, QLatin1Char(' '));
        }
    }
    return lista;
}
