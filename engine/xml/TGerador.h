#pragma once
// The XML builder of the NF-e writers. Every group writer emits its elements through it: the
// builder formats each value by its field type, applies the size and emptiness rules of the layout,
// cleans and escapes the text, and records an alert (with the layout's field id) for each missing
// or ill-sized value instead of refusing the document.

#include "platform/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

enum TTipoCampo {
    tcStr,
    tcInt,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe6,
    tcDe8,
    tcDe10,
    tcHor,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto,
    tcDatHorCFe,
    tcBoolStr,
    tcStrOrig,
    tcNumStr
};

struct TGeradorOpcoes {
    QString DecimalChar = QStringLiteral(".");
    bool SomenteValidar = false;
    bool IdentarXML = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    int TamanhoIdentacao = 3;
    int NivelIdentacao = 0;
    bool SuprimirDecimais = false;
    bool TagVaziaNoFormatoResumido = true;
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha;
};

// A value handed to the element writer. Dates of the model (days since 1899-12-30) travel as
// double: the field type says how a number is read.
class ValorCampo
{
public:
    ValorCampo() = default;
    ValorCampo(const QString &v) : m_v(v) {}
    ValorCampo(QLatin1String v) : m_v(QString(v)) {}
    template <typename I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    ValorCampo(I v) : m_v(std::int64_t(v))
    {
    }
    ValorCampo(double v) : m_v(v) {}
    ValorCampo(Currency v) : m_v(v) {}
    ValorCampo(bool v) : m_v(v) {}
    ValorCampo(const QDateTime &v) : m_v(v) {}

    // The value as text, as the alerts show it.
    QString texto() const;
    // The value read as an integer, a real or a date-time; ok is false when it cannot be read.
    std::int64_t inteiro(bool *ok) const;
    double real(bool *ok) const;
    QDateTime dataHora() const;
    bool ehCurrency() const { return std::holds_alternative<Currency>(m_v); }
    Currency currency() const { return std::get<Currency>(m_v); }

private:
    std::variant<std::monostate, QString, std::int64_t, double, Currency, bool, QDateTime> m_v;
};

class TGerador
{
public:
    TGerador();

    QString ArquivoFormatoXML;
    QStringList ListaDeAlertas;
    TGeradorOpcoes Opcoes;
    QString Prefixo;
    QString IDNivel;
    // "|prefix|prefix|" lists: groups whose tag text starts with one of them are left out of the tag
    // level shown in alerts, or decrease the indentation level.
    QString TagsIgnorarNivel;
    QString TagsIgnorarIdentacao;
    // The flat-text format is never produced by this system; kept for the interface only.
    QString ArquivoFormatoTXT;
    QStringList LayoutArquivoTXT;

    // Start tags of the groups open now, concatenated (the %TAGNIVEL% of alerts).
    const QString &TagNivel() const { return m_tagNivel; }

    // Opens a group ("ide", "det nItem=\"1\"") or closes one ("/ide").
    void wGrupo(QStringView tag, const QString &id = {}, bool identar = true);
    // The same with an id known at compile time (no text made for it).
    void wGrupo(QStringView tag, QLatin1String id, bool identar = true);
    void wCampo(TTipoCampo tipo, const QString &id, const QString &tag, int minimo, int maximo, int ocorrencias,
                const ValorCampo &valor, const QString &descricao = {}, bool parseTextoXML = true,
                const QString &atributo = {});
    // The same for names known at compile time: id and tag in Latin-1, the description in UTF-8. They
    // become text only when an alert quotes them.
    void wCampo(TTipoCampo tipo, const char *id, const char *tag, int minimo, int maximo, int ocorrencias,
                const ValorCampo &valor, const char *descricao, bool parseTextoXML = true);
    // CNPJ or CPF chosen by the number of digits; zero-filled to 14 or 11 digits when asked.
    void wCampoCNPJCPF(const QString &id1, const QString &id2, const QString &valor, bool obrigatorio = true,
                       bool preencheZeros = true);
    // CNPJ only: 14 digits when the country is Brazil (1058), else an empty element when required.
    void wCampoCNPJ(const QString &id, const QString &valor, bool obrigatorio, int codigoPais = 1058);
    void wAlerta(const QString &id, const QString &tag, const QString &mensagem, const QString &descricao);
    // Appends text as it is (already well-formed XML).
    void wTexto(const QString &texto);

    // Saves the XML (UTF-8) to a file, written whole; false with the reason in `erro` on failure.
    bool SalvarArquivo(const QString &caminho, QString *erro = nullptr) const;

    void LimparArquivo()
    {
        ArquivoFormatoXML.clear();
        ArquivoFormatoTXT.clear();
    }

    // "nome=\"valor\"" with the value escaped for an attribute.
    static QString Atributo(const QString &nome, const QString &valor);

private:
    // A "|"-separated list of name prefixes, split once and split again only when the list is replaced.
    class ListaPrefixos
    {
    public:
        bool comecaComAlgum(QStringView texto, const QString &lista);

    private:
        QString m_fonte; // the list as split; held, so a changed list never shares its data
        std::vector<QStringView> m_prefixos;
    };

    void identar();
    void escreverGrupo(QStringView tag, bool identar);
    // Body of both wCampo: Tag is a QStringView or a QLatin1String; rotulos() gives the id and the
    // description for an alert.
    template <typename Tag, typename Rotulos>
    void escreverCampo(TTipoCampo tipo, Tag tag, int minimo, int maximo, int ocorrencias, const ValorCampo &valor,
                       bool parseTextoXML, QStringView atributo, const Rotulos &rotulos);
    QString m_tagNivel;
    ListaPrefixos m_ignorarNivel;
    ListaPrefixos m_ignorarIdentacao;
};

// The text filter applied to element content: accent removal, ANSI code page, XML escaping, space
// runs, line breaks, trimming.
QString FiltrarTextoXML(const QString &texto, bool retirarEspacos, bool retirarAcentos, const QString &quebraLinha);
// Escapes the five XML special characters (ampersand first).
QString EscaparXML(const QString &texto);
// A number with exactly `decimais` decimals (halves away from zero, on the shortest decimal form of
// the value), "." separator, no thousands separator.
QString FormatarDecimal(double valor, int decimais);
QString FormatarDecimal(Currency valor, int decimais);

// A group name put together on the stack: "/" when closing, a base and a suffix ("PISAliq", "/ICMS00").
// The writers name thousands of groups per note; a QString each would be an allocation each.
class NomeGrupo
{
public:
    NomeGrupo(bool fecha, QLatin1String base, QLatin1String sufixo = QLatin1String());
    operator QStringView() const { return QStringView(m_texto, m_tamanho); }

private:
    char16_t m_texto[64];
    qsizetype m_tamanho = 0;
};

constexpr const char *MSG_NENHUM_VALOR = "Nenhum valor informado";
constexpr const char *MSG_CONTEUDO_INVALIDO = "Conteúdo inválido";
