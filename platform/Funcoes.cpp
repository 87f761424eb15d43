/*
 * Covers four jobs. It looks up states in a fixed table by UF or by IBGE code, logging each UF
 * conversion. It rounds doubles through their decimal text and Currency values on raw integers,
 * both defaulting to a process-wide number of decimals. It reads the IBPT table and picks a rate
 * by NCM. It converts a city name to its IBGE code through a query function the caller supplies.
 * The default decimals are held in an atomic, so any thread may set or read them.
 */
#include "platform/Funcoes.h"

#include "platform/Cp1252.h"
#include "platform/RunLog.h"
#include "platform/Texto.h"

#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace
{

// One row of kEstados holds the abbreviation, the IBGE code and the name in UTF-8 (decoded with
// fromUtf8 in UFPorExtenso).
struct Estado {
    const char *uf;
    int codigo;
    const char *nome;
};

constexpr Estado kEstados[] = {
    {"RO", 11, "Rondônia"},
    {"AC", 12, "Acre"},
    {"AM", 13, "Amazonas"},
    {"RR", 14, "Roraima"},
    {"PA", 15, "Pará"},
    {"AP", 16, "Amapá"},
    {"TO", 17, "Tocantins"},
    {"MA", 21, "Maranhão"},
    {"PI", 22, "Piauí"},
    {"CE", 23, "Ceará"},
    {"RN", 24, "Rio Grande do Norte"},
    {"PB", 25, "Paraíba"},
    {"PE", 26, "Pernambuco"},
    {"AL", 27, "Alagoas"},
    {"SE", 28, "Sergipe"},
    {"BA", 29, "Bahia"},
    {"MG", 31, "Minas Gerais"},
    {"ES", 32, "Espírito Santo"},
    {"RJ", 33, "Rio de Janeiro"},
    {"SP", 35, "São Paulo"},
    {"PR", 41, "Paraná"},
    {"SC", 42, "Santa Catarina"},
    {"RS", 43, "Rio Grande do Sul"},
    {"MS", 50, "Mato Grosso do Sul"},
    {"MT", 51, "Mato Grosso"},
    {"GO", 52, "Goiás"},
    {"DF", 53, "Distrito Federal"},
};

const Estado *estadoDaUF(const QString &uf)
{
    // Linear search with the input trimmed and compared case-insensitively, so " sp " finds São
    // Paulo.
    for (const Estado &e : kEstados)
        if (uf.trimmed().compare(QLatin1String(e.uf), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

std::atomic<int> g_casasDecimais{2};

} // namespace

int UFParaCodigo(const QString &uf)
{
    const Estado *e = estadoDaUF(uf);
    if (!e) {
        RegistraLog(QStringLiteral("ERRO: Não conseguiu converter a \"") + uf + QStringLiteral("\" em código."));
        return 0;
    }
    RegistraLog(QStringLiteral("Converteu UF \"") + uf + QStringLiteral("\" no código ") + QString::number(e->codigo));
    return e->codigo;
}

QString UFPorExtenso(const QString &uf)
{
    const Estado *e = estadoDaUF(uf);
    if (!e) {
        RegistraLog(QStringLiteral("ERRO: Não conseguiu converter a UF \"") + uf +
                    QStringLiteral("\" no seu nome por extenso."));
        return QString();
    }
    const QString nome = QString::fromUtf8(e->nome);
    RegistraLog(QStringLiteral("Converteu UF \"") + uf + QStringLiteral("\" no nome por extenso: ") + nome);
    return nome;
}

QString CodigoParaUF(int codigo)
{
    // Exact match on the code; unlike the UF lookups, nothing is logged here.
    for (const Estado &e : kEstados)
        if (e.codigo == codigo)
            return QLatin1String(e.uf);
    return QString();
}

void DefineCasasDecimais(int casas)
{
    g_casasDecimais = casas;
}

int CasasDecimais()
{
    return g_casasDecimais;
}

double ArredondaValor(int casas, double valor)
{
    // A request for 0 places means use the global default from CasasDecimais().
    if (casas == 0)
        casas = CasasDecimais();
    // Infinities, NaN and whole numbers come back unchanged.
    if (!std::isfinite(valor) || valor == std::trunc(valor))
        return valor;
    // The 15 significant digits of |valor| as whole and fraction digits.
    const QString e = QString::number(std::fabs(valor), 'e', 14);
    const qsizetype posE = e.indexOf(QLatin1Char('e'));
    QString digitos = e.left(posE);
    digitos.remove(QLatin1Char('.'));
    const int expoente = e.mid(posE + 1).toInt() + 1;
    QString inteiro, fracao;
    // An expoente of 0 or below means there are no whole digits. For 0.125, inteiro is "0" and
    // fracao "125000000000000". For 0.00125 (e-03, expoente -2), two zeros are prepended.
    if (expoente <= 0) {
        inteiro = QStringLiteral("0");
        fracao = QString(-expoente, QLatin1Char('0')) + digitos;
    } else if (expoente >= digitos.size()) {
        return valor;
    } else {
        inteiro = digitos.left(expoente);
        fracao = digitos.mid(expoente);
    }
    // Padding with casas + 1 zeros guarantees that resto has at least one character even when
    // fracao was shorter than casas.
    fracao += QString(casas + 1, QLatin1Char('0'));
    // c = the first `casas` fraction digits; the rest, read as "d.ddd", must exceed 5 to round up.
    qint64 c = fracao.left(casas).toLongLong();
    const QString resto = fracao.mid(casas);
    // For 0.125 at 2 places, c = 12 and resto is "5000…". The first digit is 5 and no later digit
    // is nonzero, so c stays 12 and the result is 0.12. For 0.1251, resto is "51…" and c becomes
    // 13.
    const bool acimaDaMetade =
        resto.at(0) > QLatin1Char('5') ||
        (resto.at(0) == QLatin1Char('5') && resto.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]"))));
    if (acimaDaMetade)
        ++c;
    qint64 escala = 1;
    for (int i = 0; i < casas; ++i)
        escala *= 10;
    qint64 parteInteira = inteiro.toLongLong();
    // A carry such as 0.996 to 2 places gives c = 100 = escala. The whole part then goes up by one
    // and c becomes 0, giving 1.00.
    if (c >= escala) {
        ++parteInteira;
        c -= escala;
    }
    const QString texto =
        QString::number(parteInteira) + QLatin1Char('.') + QStringLiteral("%1").arg(c, casas, 10, QLatin1Char('0'));
    // The result is rebuilt by parsing the decimal text, and the sign of the input is restored
    // afterwards.
    const double absoluto = texto.toDouble();
    return valor < 0 ? -absoluto : absoluto;
}

Currency ArredondaValor(int casas, Currency valor)
{
    if (casas == 0)
        casas = CasasDecimais();
    // Currency already holds four decimals, so asking for 4 or more places leaves the value
    // unchanged.
    if (casas >= 4)
        return valor;
    qint64 passo = 1;
    for (int i = casas; i < 4; ++i)
        passo *= 10;
    const qint64 raw = valor.raw();
    const qint64 absoluto = raw < 0 ? -raw : raw;
    qint64 base = absoluto / passo * passo;
    // Only a remainder strictly above half a step rounds up, as in the double version. Example:
    // raw 1250 (0.125) at 2 places gives passo 100 and remainder 50; 100 > 100 is false, so the
    // result is 0.12.
    if ((absoluto - base) * 2 > passo)
        base += passo;
    return Currency::fromRaw(raw < 0 ? -base : base);
}

double AliquotaIBPT(const QStringList &linhas, const QString &ncm, QString *erro)
{
    const QString codigo = SomenteNumeros(ncm);
    for (const QString &linha : linhas) {
        // The first 8 characters of the line must equal the NCM's digits. An NCM with no digits
        // matches no line.
        if (codigo.isEmpty() || linha.left(8) != codigo)
            continue;
        const QStringList campos = linha.split(QLatin1Char(';'));
        if (campos.size() < 6)
            continue;
        bool ok = false;
        const double taxa = campos.at(4).trimmed().toDouble(&ok);
        if (ok && taxa > 0)
            return taxa;
    }
    if (erro)
        *erro =
            QStringLiteral("O sistema não conseguiu encontrar o total aproximado de tributos na tabela do IBPT (NCM ") +
            codigo + QStringLiteral(").");
    return 0;
}

QStringList CarregaTabelaIBPT(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString texto = DeCp1252(f.readAll());
    // CRLF endings are reduced to LF before the split, and empty lines are dropped.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int ConverteCidadeEmCodigo(const QString &cidade, const QString &uf, const ConsultaCodigoCidade &consulta,
                           QString *ultimoErro)
{
    const QString nome = cidade.trimmed();
    // UFPorExtenso logs on its own and returns empty for an unknown UF, in which case the query
    // runs with an empty state name.
    const QString estado = UFPorExtenso(uf);
    RegistraLog(QStringLiteral("Convertendo cidade \"") + nome + QStringLiteral("\" do estado ") + uf +
                QStringLiteral(" (") + estado + QStringLiteral(") em código."));
    const QString municipio = RemoveAcentos(nome).toUpper();
    const QString unidadeFe = RemoveAcentos(estado);
    RegistraLog(QStringLiteral("Consulta: select CODIGO from TabIBGE where (UPPER(MUNICIPIO)=") + QuotedStr(municipio) +
                QStringLiteral(") and (UNIDADE_FE=") + QuotedStr(unidadeFe) + QStringLiteral(")"));
    QString erro;
    // With no query function, the call counts as a failure with an empty message.
    const std::optional<QStringList> codigos = consulta ? consulta(municipio, unidadeFe, &erro) : std::nullopt;
    if (!codigos) {
        RegistraLog(QStringLiteral("Ocorreu um erro na rotina ConverteCidadeEmCodigo, mensagem: ") + erro);
        return 0;
    }
    int codigo = 0;
    // Only a single match yields a code, and a CODIGO that is not a number gives 0. Several
    // matches also give 0, after *ultimoErro is filled; no match gives 0 with no message.
    if (codigos->size() == 1) {
        bool ok = false;
        codigo = codigos->first().trimmed().toInt(&ok);
        if (!ok)
            codigo = 0;
        RegistraLog(QStringLiteral("Código de cidade retornado: ") + QString::number(codigo));
    } else if (codigos->size() > 1 && ultimoErro) {
        *ultimoErro = QStringLiteral("Foram encontradas ") + QString::number(codigos->size()) +
                      QStringLiteral(" cidades com o nome \"") + nome + QStringLiteral("\".");
    }
    if (codigo == 0)
        RegistraLog(QStringLiteral("Não foi encontrada a cidade \"") + nome + QStringLiteral("\" na tabela do IBGE."));
    return codigo;
}
