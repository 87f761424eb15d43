/*
 * Value helpers convert a ValorCampo between its alternatives. MemDataset keeps each row as a
 * vector of such values indexed like m_campos. Each mutating method adjusts m_atual and m_estado
 * and then calls avisa, so a view hears of every change. define routes writes through converte, so
 * stored values take the field's type. post is where antesDeGravar runs, guarded by m_gravando;
 * vaiPara, append and insert call post before leaving a pending row.
 */
#include "pos/MemDataset.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace pos
{
namespace
{

// Returned by reference for every out-of-range read, so it must outlive all callers; a
// namespace-scope object does.
const ValorCampo kNulo{};

bool mesmoNome(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Cuts a UTF-8 text after `n` code points.
std::string cortaUtf8(const std::string &s, int n)
{
    int contados = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a code point and every other byte starts one.
        // Example: "ação" with n = 2 returns "aç", cut just before the third start byte.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (contados == n)
                return s.substr(0, i);
            ++contados;
        }
    }
    return s;
}

} // namespace

double ValorReal(const ValorCampo &v)
{
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return double(*i);
    if (const auto *s = std::get_if<std::string>(&v)) {
        double r = 0;
        // from_chars uses '.' as the decimal point whatever the locale and stops at the first
        // other character: "12.5x" gives 12.5, "1,5" gives 1 and "abc" gives 0.
        const auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), r);
        (void)p;
        return ec == std::errc() ? r : 0;
    }
    return 0;
}

std::int64_t ValorInteiro(const ValorCampo &v)
{
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return *i;
    // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (const auto *d = std::get_if<double>(&v))
        return std::int64_t(std::llround(*d));
    if (const auto *s = std::get_if<std::string>(&v)) {
        std::int64_t r = 0;
        // Only integer text parses fully: "2.7" gives 2 because reading stops at the dot.
        const auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), r);
        (void)p;
        return ec == std::errc() ? r : 0;
    }
    return 0;
}

std::string ValorTexto(const ValorCampo &v)
{
    if (const auto *s = std::get_if<std::string>(&v))
        return *s;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto *d = std::get_if<double>(&v)) {
        char buf[64];
        // 15 significant digits make 0.1 print as "0.1" rather than its binary expansion; 1e20
        // prints as "1e+20".
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    return {};
}

bool ValorNulo(const ValorCampo &v)
{
    return std::holds_alternative<std::monostate>(v);
}

double ArredondaMoeda(double v)
{
    // The value's 15-digit decimal form decides, so binary noise (2.675 kept as 2.67499...) does not.
    char buf[64];
    // Example: 1.23455 scales to 12345.5 and rounds to the even 12346, giving 1.2346. 1.23465
    // scales to 12346.5 and also gives 1.2346.
    std::snprintf(buf, sizeof buf, "%.15g", v * 10000.0);
    const double escalado = std::strtod(buf, nullptr);
    return std::nearbyint(escalado) / 10000.0; // default rounding mode: half to even
}

MemDataset::MemDataset(std::vector<DefinicaoCampo> campos) : m_campos(std::move(campos)) {}

int MemDataset::indiceCampo(const std::string &nome) const
{
    for (size_t i = 0; i < m_campos.size(); ++i)
        if (mesmoNome(m_campos[i].nome, nome))
            return int(i);
    return -1;
}

void MemDataset::avisa()
{
    if (aoMudar)
        aoMudar();
}

bool MemDataset::vaiPara(int linha)
{
    if (linha < 0 || linha >= quantidade())
        return false;
    // Already on that row: nothing is posted and no notification is sent.
    if (linha == m_atual)
        return true;
    // Leaving a pending row needs a successful post; a refused check keeps both the current row
    // and its state.
    if (editando() && !post())
        return false;
    if (linha >= quantidade())
        return false;
    m_atual = linha;
    avisa();
    return true;
}

bool MemDataset::append()
{
    if (editando() && !post())
        return false;
    // The new row holds one null (monostate) value per field.
    m_linhas.emplace_back(m_campos.size());
    m_atual = quantidade() - 1;
    m_estado = EstadoDataset::Insert;
    avisa();
    return true;
}

bool MemDataset::insert()
{
    if (editando() && !post())
        return false;
    // On an empty dataset the row goes to position 0; otherwise it takes the current row's place
    // and pushes that row down.
    const int onde = m_atual < 0 ? 0 : m_atual;
    m_linhas.insert(m_linhas.begin() + onde, Linha(m_campos.size()));
    m_atual = onde;
    m_estado = EstadoDataset::Insert;
    avisa();
    return true;
}

bool MemDataset::edit()
{
    if (m_atual < 0)
        return false;
    if (m_estado == EstadoDataset::Browse) {
        // The row is copied so cancel can restore it. Insert state copies nothing, because cancel
        // removes the row instead.
        m_original = m_linhas[size_t(m_atual)];
        m_estado = EstadoDataset::Edit;
        avisa();
    }
    return true;
}

bool MemDataset::post()
{
    if (!editando())
        return true;
    // A post attempted while the check runs (the check calling post, vaiPara or append) is
    // refused, so the check is never re-entered.
    if (m_gravando)
        return false;
    if (antesDeGravar) {
        m_gravando = true;
        // Row count, current row and state are recorded so that a check which deleted, moved or
        // cancelled the row is detected even when it returned true.
        const int linhas = quantidade();
        const int linhaAtual = m_atual;
        const bool ok = antesDeGravar(*this);
        m_gravando = false;
        // The check may have cancelled or deleted the row itself.
        if (quantidade() != linhas || m_atual != linhaAtual || !editando())
            return false;
        if (!ok)
            return false;
    }
    m_estado = EstadoDataset::Browse;
    m_original.clear();
    avisa();
    return true;
}

void MemDataset::cancel()
{
    if (m_estado == EstadoDataset::Insert) {
        m_linhas.erase(m_linhas.begin() + m_atual);
        // m_atual now points at the next row or the new last one, or is -1 when the dataset became
        // empty.
        if (m_atual >= quantidade())
            m_atual = quantidade() - 1;
    } else if (m_estado == EstadoDataset::Edit) {
        m_linhas[size_t(m_atual)] = m_original;
    }
    m_estado = EstadoDataset::Browse;
    m_original.clear();
    avisa();
}

void MemDataset::apaga()
{
    if (m_estado == EstadoDataset::Insert) {
        cancel();
        return;
    }
    if (m_atual < 0)
        return;
    // Pending edits are dropped without restoring m_original, since the row is removed anyway.
    m_estado = EstadoDataset::Browse;
    m_original.clear();
    m_linhas.erase(m_linhas.begin() + m_atual);
    if (m_atual >= quantidade())
        m_atual = quantidade() - 1;
    avisa();
}

void MemDataset::limpa()
{
    m_linhas.clear();
    m_original.clear();
    m_estado = EstadoDataset::Browse;
    m_atual = -1;
    avisa();
}

const ValorCampo &MemDataset::valor(int linha, int campo) const
{
    // Any bad index yields the shared null value. valor(name) relies on this both for an unknown
    // field (-1) and for an empty dataset (m_atual -1).
    if (linha < 0 || linha >= quantidade() || campo < 0 || campo >= int(m_campos.size()))
        return kNulo;
    return m_linhas[size_t(linha)][size_t(campo)];
}

const ValorCampo &MemDataset::valor(const std::string &campo) const
{
    return valor(m_atual, indiceCampo(campo));
}

double MemDataset::real(const std::string &campo) const
{
    return ValorReal(valor(campo));
}

std::int64_t MemDataset::inteiro(const std::string &campo) const
{
    return ValorInteiro(valor(campo));
}

std::string MemDataset::texto(const std::string &campo) const
{
    return ValorTexto(valor(campo));
}

bool MemDataset::nulo(const std::string &campo) const
{
    return ValorNulo(valor(campo));
}

ValorCampo MemDataset::converte(int campo, const ValorCampo &v) const
{
    // A null value stays null whatever the field's type.
    if (ValorNulo(v))
        return v;
    const DefinicaoCampo &d = m_campos[size_t(campo)];
    switch (d.tipo) {
    case TipoCampo::Inteiro:
        return ValorInteiro(v);
    case TipoCampo::Real:
        return ValorReal(v);
    case TipoCampo::Moeda:
        return ArredondaMoeda(ValorReal(v));
    case TipoCampo::Texto:
        // Any value becomes text for a text field, and a positive tamanho cuts it to that many
        // code points.
        return d.tamanho > 0 ? cortaUtf8(ValorTexto(v), d.tamanho) : ValorTexto(v);
    }
    return v;
}

void MemDataset::define(int campo, const ValorCampo &v)
{
    // Unknown fields and an empty dataset are ignored without notice.
    if (campo < 0 || campo >= int(m_campos.size()) || m_atual < 0)
        return;
    // A row in Browse state enters Edit first, so m_original holds its old values before the
    // write.
    if (!editando())
        edit();
    m_linhas[size_t(m_atual)][size_t(campo)] = converte(campo, v);
    // The field hook runs after the converted value is stored, so it reads the new value; avisa
    // follows it.
    if (aoMudarCampo)
        aoMudarCampo(*this, campo);
    avisa();
}

void MemDataset::define(const std::string &campo, const ValorCampo &v)
{
    define(indiceCampo(campo), v);
}

MemDataset::Linha MemDataset::linha(int i) const
{
    // Returns a copy. An out-of-range index gives an empty vector, not a row of nulls.
    if (i < 0 || i >= quantidade())
        return {};
    return m_linhas[size_t(i)];
}

} // namespace pos
