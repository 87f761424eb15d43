/*
 * Implements ChaveiroSenhas with libsecret's synchronous password calls, each item matched by the
 * schema's "servico" and "conta" string attributes in UTF-8. Ler, Gravar and Apagar each empty
 * *erro, then ask Disponivel, which needs a session bus address or socket and asks the bus daemon
 * whether org.freedesktop.secrets has an owner now or can be activated. Only after that is
 * libsecret called. On failure, mensagem puts the GLib error's text in *erro and frees the error;
 * a call that fails with no GError leaves *erro empty.
 */
#include "platform/ChaveiroSecretService.h"

#include <QDir>
#include <QFileInfo>

#include <libsecret/secret.h>

namespace
{

// Built once on first call and shared by every lookup, store and clear. The entry with a null name
// ends the attribute list.
const SecretSchema *esquema()
{
    // DONT_MATCH_NAME: items stored by secret-tool (which have no xdg:schema attribute) are found too.
    static const SecretSchema s = {"br.com.quintara.Ravendo",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"servico", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"conta", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// Takes the GLib error's text (and frees it).
QString mensagem(GError *&e)
{
    // A null error gives an empty text. g_clear_error also sets the caller's pointer to null, so a
    // later g_clear_error on it does nothing.
    QString texto = e ? QString::fromUtf8(e->message) : QString();
    g_clear_error(&e);
    return texto;
}

void define(QString *erro, const QString &texto)
{
    if (erro)
        *erro = texto;
}

// A session bus is there to talk to. Without an address GLib would try to start a bus through X11.
bool temBarramentoSessao()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // Without the variable, the per-user bus socket at $XDG_RUNTIME_DIR/bus counts as a bus.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// The method sets the call's shape. ListActivatableNames takes no argument and answers a string
// array that is searched for nome; any other method is given nome and answers a boolean. A failed
// call, an error or the 2000 ms timeout all count as not found.
bool nomeNoBarramento(GDBusConnection *bus, const char *metodo, const char *nome)
{
    GError *e = nullptr;
    const bool lista = g_strcmp0(metodo, "ListActivatableNames") == 0;
    GVariant *r = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", metodo,
        lista ? nullptr : g_variant_new("(s)", nome), lista ? G_VARIANT_TYPE("(as)") : G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &e);
    g_clear_error(&e);
    if (!r)
        return false;
    bool achou = false;
    if (lista) {
        GVariantIter *it = nullptr;
        const gchar *n = nullptr;
        g_variant_get(r, "(as)", &it);
        while (!achou && g_variant_iter_loop(it, "&s", &n))
            achou = g_strcmp0(n, nome) == 0;
        g_variant_iter_free(it);
    } else {
        gboolean dono = FALSE;
        g_variant_get(r, "(b)", &dono);
        achou = dono;
    }
    g_variant_unref(r);
    return achou;
}

} // namespace

bool ChaveiroSecretService::Disponivel()
{
    if (!temBarramentoSessao())
        return false;
    GError *e = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
    g_clear_error(&e);
    if (!bus)
        return false;
    const char *nome = "org.freedesktop.secrets";
    // Short-circuit: the activatable names are asked for only when the name has no owner now, so a
    // running keyring costs one round trip.
    const bool ok = nomeNoBarramento(bus, "NameHasOwner", nome) || nomeNoBarramento(bus, "ListActivatableNames", nome);
    g_object_unref(bus);
    return ok;
}

std::optional<QByteArray> ChaveiroSecretService::Ler(const QString &servico, const QString &conta, QString *erro)
{
    define(erro, QString());
    if (!Disponivel()) {
        define(erro, QStringLiteral("nenhum chaveiro da sessão disponível"));
        return std::nullopt;
    }
    const QByteArray s = servico.toUtf8(), c = conta.toUtf8();
    GError *e = nullptr;
    gchar *valor =
        secret_password_lookup_sync(esquema(), nullptr, &e, "servico", s.constData(), "conta", c.constData(), nullptr);
    // A missing item gives null with no GError, so *erro stays empty; a real error fills it. That
    // is how callers tell absence from failure.
    if (!valor) {
        define(erro, mensagem(e));
        return std::nullopt;
    }
    // Copied up to the first NUL, which is why Gravar refuses secrets that contain one.
    QByteArray segredo(valor);
    secret_password_free(valor); // clears the memory before freeing it
    return segredo;
}

bool ChaveiroSecretService::Gravar(const QString &servico, const QString &conta, const QString &rotulo,
                                   const QByteArray &segredo, QString *erro)
{
    define(erro, QString());
    if (!Disponivel()) {
        define(erro, QStringLiteral("nenhum chaveiro da sessão disponível"));
        return false;
    }
    const QByteArray s = servico.toUtf8(), c = conta.toUtf8(), r = rotulo.toUtf8();
    // The text API stops at the first NUL byte.
    if (segredo.contains('\0')) {
        define(erro, QStringLiteral("a senha contém um caractere nulo"));
        return false;
    }
    GError *e = nullptr;
    const gboolean ok =
        secret_password_store_sync(esquema(), SECRET_COLLECTION_DEFAULT, r.constData(), segredo.constData(), nullptr,
                                   &e, "servico", s.constData(), "conta", c.constData(), nullptr);
    if (!ok)
        define(erro, mensagem(e));
    g_clear_error(&e);
    return ok;
}

bool ChaveiroSecretService::Apagar(const QString &servico, const QString &conta, QString *erro)
{
    define(erro, QString());
    if (!Disponivel()) {
        define(erro, QStringLiteral("nenhum chaveiro da sessão disponível"));
        return false;
    }
    const QByteArray s = servico.toUtf8(), c = conta.toUtf8();
    GError *e = nullptr;
    const gboolean ok =
        secret_password_clear_sync(esquema(), nullptr, &e, "servico", s.constData(), "conta", c.constData(), nullptr);
    // When nothing matched the attributes, the call gives false with no GError, so *erro stays
    // empty as the interface promises.
    if (!ok)
        define(erro, mensagem(e));
    g_clear_error(&e);
    return ok;
}
