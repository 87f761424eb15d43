#pragma once
// An in-memory table of rows with named fields, edited one row at a time as a data-aware grid edits
// its dataset: a current row, the states Browse, Edit and Insert, append/insert/edit/post/cancel/
// delete, and a check run before a row is stored. It knows nothing of windows or Qt: the sale screen's
// grid model (ModeloMemDataset) shows it, and the sale's logic drives it in tests without a window.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace pos
{

// A field value: empty (null), a whole number, a real, or a text.
using ValorCampo = std::variant<std::monostate, std::int64_t, double, std::string>;

enum class TipoCampo { Inteiro, Real, Moeda, Texto };

struct DefinicaoCampo {
    std::string nome;
    TipoCampo tipo = TipoCampo::Texto;
    int tamanho = 0; // texts: longest length in characters (UTF-8 code points); 0 = no limit
};

enum class EstadoDataset { Browse, Edit, Insert };

class MemDataset
{
public:
    using Linha = std::vector<ValorCampo>;

    explicit MemDataset(std::vector<DefinicaoCampo> campos);

    const std::vector<DefinicaoCampo> &campos() const { return m_campos; }
    // Index of a field by name (compared without regard to ASCII case); -1 when unknown.
    int indiceCampo(const std::string &nome) const;

    EstadoDataset estado() const { return m_estado; }
    bool editando() const { return m_estado != EstadoDataset::Browse; }
    // Rows, counting the one being inserted.
    int quantidade() const { return int(m_linhas.size()); }
    bool vazio() const { return m_linhas.empty(); }
    // Current row (-1 when empty).
    int atual() const { return m_atual; }

    // Moves to a row; a row being edited or inserted is posted first (false, and no move, when the
    // check refuses it).
    bool vaiPara(int linha);
    // A new empty row at the end / before the current row, in Insert state (a pending edit is
    // posted first; false when refused).
    bool append();
    bool insert();
    // The current row goes to Edit state (no-op when already editing). False when empty.
    bool edit();
    // Stores the row being edited or inserted: the check runs first and may refuse it (false, state
    // kept). True in Browse state.
    bool post();
    // Drops the pending changes; a row being inserted disappears.
    void cancel();
    // Deletes the current row (a pending insert is cancelled instead).
    void apaga();
    // Removes every row.
    void limpa();

    // Values of the current row; fields of a row being edited are seen as edited.
    const ValorCampo &valor(const std::string &campo) const;
    const ValorCampo &valor(int linha, int campo) const;
    double real(const std::string &campo) const;
    std::int64_t inteiro(const std::string &campo) const;
    std::string texto(const std::string &campo) const;
    bool nulo(const std::string &campo) const;
    // Sets a field of the current row, which must be in Edit or Insert state (Browse: a row is put in
    // Edit state first). Texts longer than the field are cut; numbers are converted to the field's
    // type (money kept to four decimals, half to even). Runs the field-change hook.
    void define(const std::string &campo, const ValorCampo &v);
    void define(int campo, const ValorCampo &v);

    // A row's values in field order (the stored values, or the pending ones for the current row).
    Linha linha(int i) const;

    // Hooks. antesDeGravar: the row check, run by post() on the current row (false refuses it; it may
    // change the row's fields, or call cancel()/apaga() itself, in which case post() returns false).
    std::function<bool(MemDataset &)> antesDeGravar;
    // After a field of the current row changed (field index).
    std::function<void(MemDataset &, int campo)> aoMudarCampo;
    // After anything that a view must show again (rows added, removed, changed, current row moved).
    std::function<void()> aoMudar;

private:
    void avisa();
    ValorCampo converte(int campo, const ValorCampo &v) const;

    std::vector<DefinicaoCampo> m_campos;
    std::vector<Linha> m_linhas;
    Linha m_original; // the row as it was before Edit
    EstadoDataset m_estado = EstadoDataset::Browse;
    int m_atual = -1;
    bool m_gravando = false;
};

// Helpers for values.
double ValorReal(const ValorCampo &v);
std::int64_t ValorInteiro(const ValorCampo &v);
std::string ValorTexto(const ValorCampo &v);
bool ValorNulo(const ValorCampo &v);
// Money as kept: rounded to four decimals, an exact half going to the even digit.
double ArredondaMoeda(double v);

} // namespace pos
