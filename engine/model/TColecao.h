#pragma once
// An ordered list that owns its items, as the document model uses for every repeated group.
// Add (alias New) appends a default item and returns it; the pointer stays valid until the item is
// removed by Clear. Copying the list (or Assign) copies every item.

#include <memory>
#include <stdexcept>
#include <vector>

template <typename T> class TColecao
{
public:
    TColecao() = default;
    TColecao(const TColecao &o) { Assign(o); }
    TColecao &operator=(const TColecao &o)
    {
        if (this != &o)
            Assign(o);
        return *this;
    }
    TColecao(TColecao &&) noexcept = default;
    TColecao &operator=(TColecao &&) noexcept = default;
    ~TColecao() = default;

    T *Add()
    {
        m_itens.push_back(std::make_unique<T>());
        return m_itens.back().get();
    }
    T *New() { return Add(); }
    int Count() const { return int(m_itens.size()); }
    void Clear() { m_itens.clear(); }

    // Zero-based; an index outside the list throws std::out_of_range.
    T &Items(int i) { return *m_itens.at(std::size_t(i)); }
    const T &Items(int i) const { return *m_itens.at(std::size_t(i)); }
    T &operator[](int i) { return Items(i); }
    const T &operator[](int i) const { return Items(i); }

    void Assign(const TColecao &o)
    {
        std::vector<std::unique_ptr<T>> copia;
        copia.reserve(o.m_itens.size());
        for (const auto &item : o.m_itens)
            copia.push_back(std::make_unique<T>(*item));
        m_itens = std::move(copia);
    }

    // Range-for over the items themselves.
    template <typename Base, typename Ref> class Iterador
    {
    public:
        Iterador(Base it) : m_it(it) {}
        Ref operator*() const { return **m_it; }
        Iterador &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const Iterador &o) const { return m_it != o.m_it; }

    private:
        Base m_it;
    };
    using iterator = Iterador<typename std::vector<std::unique_ptr<T>>::iterator, T &>;
    using const_iterator = Iterador<typename std::vector<std::unique_ptr<T>>::const_iterator, const T &>;
    iterator begin() { return iterator(m_itens.begin()); }
    iterator end() { return iterator(m_itens.end()); }
    const_iterator begin() const { return const_iterator(m_itens.begin()); }
    const_iterator end() const { return const_iterator(m_itens.end()); }

private:
    std::vector<std::unique_ptr<T>> m_itens;
};

// Deep copy for the plain groups of the model: every member is a value or an owning list.
template <typename D> struct TGrupo {
    void Assign(const D &origem) { static_cast<D &>(*this) = origem; }
};
