#include "platform/linux/SecretServiceVault.h"

// GLib's D-Bus headers have a struct member named "signals", a keyword of Qt's.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

namespace {

const char* const kServiceName = "org.freedesktop.secrets";

const SecretSchema kSchema
    = { "com.kavren.toolbox.Password", SECRET_SCHEMA_NONE, { { "account", SECRET_SCHEMA_ATTRIBUTE_STRING } } };

// What every vault of the process shares: GLib's session bus connection and libsecret's service
// object are process-wide too.
struct Shared
{
    std::mutex mutex;
    // Every call runs here; never freed, since late answers of abandoned calls may still arrive.
    GMainContext* context = g_main_context_new();
    int probed = -1; // the probe's answer: -1 not asked yet, else 0 or 1
    bool stoppedAnswering = false;
    // GLib's shared session bus connection, which libsecret uses: held for the whole run, so
    // that it stays the one whose closing does not end the process.
    GDBusConnection* sessionBus = nullptr;
};

Shared& shared()
{
    static Shared state;
    return state;
}

// One asynchronous call. Its callback may come after the waiter gave up, so the state is shared
// with the callback, which holds its own reference.
struct Pending
{
    GCancellable* cancellable = g_cancellable_new();
    GAsyncResult* result = nullptr;

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending()
    {
        g_clear_object(&result);
        g_object_unref(cancellable);
    }
};

void onFinished(GObject*, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<std::shared_ptr<Pending>> pending(static_cast<std::shared_ptr<Pending>*>(data));
    (*pending)->result = G_ASYNC_RESULT(g_object_ref(result));
}

// Runs the context until the call finished or `timeoutMs` passed; true when it finished.
bool iterateUntilDone(GMainContext* context, const Pending& pending, int timeoutMs)
{
    bool late = false;
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::max(timeoutMs, 0)));
    g_source_set_callback(
        timer,
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &late, nullptr);
    g_source_attach(timer, context);
    while (!pending.result && !late)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    return pending.result != nullptr;
}

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

// Starts a call on the shared context (the mutex held) and waits for its result at most
// `timeoutMs`. A call that did not finish in time is cancelled and given a moment to end;
// *timedOut tells the caller. The result is null without one.
std::shared_ptr<Pending> await(Shared& s, const Start& start, int timeoutMs, bool* timedOut = nullptr)
{
    auto pending = std::make_shared<Pending>();
    g_main_context_push_thread_default(s.context);
    start(pending->cancellable, onFinished, new std::shared_ptr<Pending>(pending));
    const bool inTime = iterateUntilDone(s.context, *pending, timeoutMs);
    if (!inTime) {
        g_cancellable_cancel(pending->cancellable);
        iterateUntilDone(s.context, *pending, 250);
    }
    g_main_context_pop_thread_default(s.context);
    if (timedOut)
        *timedOut = !inTime;
    return pending;
}

int remainingMs(gint64 deadline)
{
    return static_cast<int>(std::max<gint64>(0, (deadline - g_get_monotonic_time()) / 1000));
}

// Calls a method of the bus itself; null when it failed or ran out of time.
GVariant* callBus(Shared& s, GDBusConnection* bus, const char* method, GVariant* arguments, const char* replyType,
                  gint64 deadline)
{
    const int left = remainingMs(deadline);
    const std::shared_ptr<Pending> call = await(
        s,
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                                   arguments, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, left, cancellable,
                                   done, data);
        },
        left);
    if (!call->result)
        return nullptr;
    return g_dbus_connection_call_finish(bus, call->result, nullptr);
}

gint64 deadlineIn(int timeoutMs)
{
    return g_get_monotonic_time() + gint64(timeoutMs) * 1000;
}

bool hasSecretService(Shared& s, const QByteArray& busAddress, gint64 deadline)
{
    if (busAddress.isEmpty())
        return false;
    const std::shared_ptr<Pending> opening = await(
        s,
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            g_dbus_connection_new_for_address(busAddress.constData(),
                                              GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                                   | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                              nullptr, cancellable, done, data);
        },
        remainingMs(deadline));
    GDBusConnection* bus
        = opening->result ? g_dbus_connection_new_for_address_finish(opening->result, nullptr) : nullptr;
    if (!bus)
        return false;

    bool found = false;
    if (GVariant* owned = callBus(s, bus, "NameHasOwner", g_variant_new("(s)", kServiceName), "(b)", deadline)) {
        gboolean hasOwner = FALSE;
        g_variant_get(owned, "(b)", &hasOwner);
        g_variant_unref(owned);
        found = hasOwner;
        // Not running: the bus may start it on the first call.
        if (!found) {
            if (GVariant* names = callBus(s, bus, "ListActivatableNames", nullptr, "(as)", deadline)) {
                GVariantIter* iter = nullptr;
                const gchar* name = nullptr;
                g_variant_get(names, "(as)", &iter);
                while (!found && g_variant_iter_loop(iter, "&s", &name))
                    found = g_strcmp0(name, kServiceName) == 0;
                g_variant_iter_free(iter);
                g_variant_unref(names);
            }
        }
    }
    g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
    g_object_unref(bus);
    return found;
}

// GLib ends the process (SIGTERM) when its shared session bus connection closes, unless told
// otherwise; a program of Qt's does not end with its bus.
GDBusConnection* sharedSessionBus(Shared& s, gint64 deadline)
{
    const std::shared_ptr<Pending> call = await(
        s,
        [](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            g_bus_get(G_BUS_TYPE_SESSION, cancellable, done, data);
        },
        remainingMs(deadline));
    GDBusConnection* bus = call->result ? g_bus_get_finish(call->result, nullptr) : nullptr;
    if (bus)
        g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

bool usable(Shared& s)
{
    if (s.stoppedAnswering)
        return false;
    if (s.probed < 0) {
        s.probed = 0;
        const gint64 deadline = deadlineIn(SecretServiceVault::kProbeTimeoutMs);
        if (hasSecretService(s, qgetenv("DBUS_SESSION_BUS_ADDRESS"), deadline)) {
            s.sessionBus = sharedSessionBus(s, deadline);
            s.probed = s.sessionBus ? 1 : 0;
        }
    }
    return s.probed == 1;
}

// Runs one libsecret call with the account's attributes; a call that runs out of time stops
// every later one of this run.
std::shared_ptr<Pending>
secretCall(Shared& s, const QString& account,
           const std::function<void(GHashTable*, GCancellable*, GAsyncReadyCallback, gpointer)>& start)
{
    const QByteArray accountText = account.toUtf8();
    GHashTable* attributes = secret_attributes_build(&kSchema, "account", accountText.constData(), nullptr);
    bool timedOut = false;
    std::shared_ptr<Pending> call = await(
        s,
        [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            start(attributes, cancellable, done, data);
        },
        SecretServiceVault::kCallTimeoutMs, &timedOut);
    g_hash_table_unref(attributes);
    if (timedOut)
        s.stoppedAnswering = true;
    return call;
}

} // namespace

bool SecretServiceVault::probe(const QByteArray& busAddress, int timeoutMs)
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return hasSecretService(s, busAddress, deadlineIn(timeoutMs));
}

bool SecretServiceVault::available() const
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return usable(s);
}

std::optional<QString> SecretServiceVault::lookup(const QString& account)
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (!usable(s))
        return std::nullopt;
    const std::shared_ptr<Pending> call = secretCall(
        s, account, [](GHashTable* attributes, GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            secret_password_lookupv(&kSchema, attributes, cancellable, done, data);
        });
    if (!call->result)
        return std::nullopt;
    gchar* password = secret_password_lookup_finish(call->result, nullptr);
    if (!password)
        return std::nullopt;
    const QString text = QString::fromUtf8(password);
    secret_password_free(password);
    return text;
}

bool SecretServiceVault::store(const QString& account, const QString& password)
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (!usable(s))
        return false;
    const QByteArray label = (QStringLiteral("Kavren工具箱 ") + account).toUtf8();
    const QByteArray secret = password.toUtf8();
    const std::shared_ptr<Pending> call = secretCall(
        s, account, [&](GHashTable* attributes, GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            secret_password_storev(&kSchema, attributes, SECRET_COLLECTION_DEFAULT, label.constData(),
                                   secret.constData(), cancellable, done, data);
        });
    return call->result && secret_password_store_finish(call->result, nullptr);
}

bool SecretServiceVault::remove(const QString& account)
{
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (!usable(s))
        return false;
    const std::shared_ptr<Pending> call = secretCall(
        s, account, [](GHashTable* attributes, GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            secret_password_clearv(&kSchema, attributes, cancellable, done, data);
        });
    if (!call->result)
        return false;
    // FALSE without an error: there was no entry, which is what was asked for.
    GError* error = nullptr;
    secret_password_clear_finish(call->result, &error);
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

} // namespace platform
