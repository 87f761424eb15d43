#pragma once
// The claim of an order for the length of its issue, so that two workstations never issue the same
// order at once. The database (or, on SQLite, the kernel) drops the claim by itself when the claiming
// process dies, so a crashed workstation never leaves an order blocked.
//
// PostgreSQL: a session advisory lock (pg_try_advisory_lock) on the order's key, in a class of its own.
// SQLite (one machine, no advisory locks): an flock on a file per order in the data folder's
// "TravasEmissao" folder; the file is removed by its holder when it lets go.

#include <QString>

class TravaPedido
{
public:
    TravaPedido() = default;
    ~TravaPedido();
    TravaPedido(const TravaPedido &) = delete;
    TravaPedido &operator=(const TravaPedido &) = delete;

    enum Resultado {
        Obtida,     // the order is ours until libera() or the end of this object
        OutroLocal, // another process holds it
        Falha,      // the database or the file failed (text in erro())
    };
    // Claims the order of the session's host database, without waiting.
    Resultado tenta(int controleEst3a);
    void libera();

    bool obtida() const { return m_pedido > 0; }
    QString erro() const { return m_erro; }

private:
    int m_pedido = 0;
    int m_fd = -1;
    QString m_arquivo;
    QString m_erro;
};

// Advisory-lock class of the order claims (first key of the two-key PostgreSQL lock).
inline constexpr int kClasseTravaPedido = 55001;

// After the PostgreSQL connection was opened again: claims again every order this process holds (the
// old session's locks died with it). False with erro when one of them is held elsewhere by now.
bool ReaplicaTravasPedido(QString *erro);
