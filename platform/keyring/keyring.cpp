#include "platform/keyring/keyring.h"

#include "common/translation.h"
#include "platform/text/utf8.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <libsecret/secret.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace layer::keyring {
namespace {

// The attributes every entry of the program has, as secret-tool names them; QtKeychain, which
// earlier versions stored through, used the same two.
constexpr char SERVER_ATTRIBUTE[] = "server";
constexpr char SERVER[] = "Hushpad";
constexpr char USER_ATTRIBUTE[] = "user";
// QtKeychain's mark of a secret held in base64, which it wrote for every binary secret.
constexpr char TYPE_ATTRIBUTE[] = "type";
constexpr char BASE64_TYPE[] = "base64";

struct Entry {
    const char* user;  // the user attribute
    const char* label; // what the keyring's manager shows, in every language the same
    // For a person, when the keyring gives nothing, and when it gives nothing of an entry it
    // holds.
    const char* notGiven;
    const char* givenNothing;
};
constexpr Entry KEY{"key", "Hushpad key", N_("the keyring did not give the key"),
                    N_("the keyring did not give the key, although it holds it: it may have been "
                       "locked again")};
constexpr Entry IDENTITY{"identity", "Hushpad identity (age)",
                         N_("the keyring did not give the identity"),
                         N_("the keyring did not give the identity, although it holds it: it may "
                            "have been locked again")};

// A keyring that has not answered by then is taken as failed.
constexpr int ANSWER_DEADLINE_MS = ANSWER_DEADLINE_SECONDS * 1000;

// The filter has no application object; the wait needs one, and its event loop.
class ApplicationForCall {
public:
    ApplicationForCall() {
        if (!QCoreApplication::instance())
            m_app.emplace(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_name[12] = "hushpad-cli";
    char* m_argv[2] = {m_name, nullptr};
    std::optional<QCoreApplication> m_app;
};

// GLib's objects, released when they go.
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectRelease>;

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    explicit ItemList(GList* list) : items(list) {}
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// What goes wrong, in the keyring's own words, without GDBus's prefix.
std::string Said(GError* error) {
    if (!error)
        return {};
    if (g_dbus_error_is_remote_error(error))
        g_dbus_error_strip_remote_error(error);
    std::string words = " (\"" + std::string(error->message) + "\")";
    g_error_free(error);
    return words;
}

// One call's work on a thread of its own, with GLib's context of that thread, so that neither
// the toolkit's event loop nor its kind is any concern of libsecret's.
class Call {
public:
    explicit Call(const UnlockNotice& unlocking) : m_unlocking(unlocking) {}
    GCancellable* Cancellable() const { return m_cancellable.get(); }

    // From the work's thread: the caller hears of the unlock on its own thread.
    void TellUnlocking() {
        if (m_unlocking && m_loop)
            QMetaObject::invokeMethod(
                m_loop, [this] { m_unlocking(); }, Qt::QueuedConnection);
    }

    // Runs work to its end and returns its answer, or gives up at the deadline.
    template <typename Result> Result Run(const std::function<Result(Call&)>& work);

private:
    const UnlockNotice& m_unlocking;
    GPtr<GCancellable> m_cancellable{g_cancellable_new()};
    QEventLoop* m_loop = nullptr;
};

template <typename Result> Result Call::Run(const std::function<Result(Call&)>& work) {
    const ApplicationForCall app;
    QEventLoop loop;
    m_loop = &loop;
    Result result;
    // Set on this thread, after whatever the work told this thread before it ended.
    bool ended = false;
    const auto body = [&] {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        result = work(*this);
        // What the work's objects left for this context, before it goes.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                ended = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    };
    std::thread thread;
    try {
        thread = std::thread(body);
    } catch (const std::system_error&) {
        body();
    }
    bool late = false;
    QTimer::singleShot(ANSWER_DEADLINE_MS, &loop, [&] {
        late = true;
        loop.quit();
    });
    while (!ended && !late)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Past the deadline the keyring is asked to stop (its prompt goes too), and answers at once.
    if (late)
        g_cancellable_cancel(m_cancellable.get());
    if (thread.joinable())
        thread.join();
    m_loop = nullptr;
    if (late && !ended) {
        result = Result();
        const unsigned long minutes = ANSWER_DEADLINE_MS / 60'000;
        result.reason = Format(TrPlural("the keyring did not answer within %lu minute",
                                        "the keyring did not answer within %lu minutes", minutes),
                               minutes);
    }
    return result;
}

GHashTable* AttributesOf(const Entry& entry) {
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>(SERVER_ATTRIBUTE), const_cast<char*>(SERVER));
    g_hash_table_insert(attributes, const_cast<char*>(USER_ATTRIBUTE),
                        const_cast<char*>(entry.user));
    return attributes;
}

std::optional<Answer> Connect(Call& call, GPtr<SecretService>& service) {
    GError* error = nullptr;
    // A service object of this call's own, on this thread: libsecret's shared one would stay
    // tied to the first call's thread.
    service.reset(secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, call.Cancellable(), &error));
    if (!service)
        return Answer{false, Tr("the keyring could not be reached") + Said(error)};
    return std::nullopt;
}

// Every entry with the entry's attributes, whatever else it has: its own, one stored by hand,
// and the ones earlier versions stored.
std::optional<Answer> Search(Call& call, SecretService* service, const Entry& entry,
                             ItemList& found) {
    GError* error = nullptr;
    GHashTable* attributes = AttributesOf(entry);
    found.items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL,
                                             call.Cancellable(), &error);
    g_hash_table_unref(attributes);
    if (error)
        return Answer{false, Tr("the keyring could not be searched") + Said(error)};
    return std::nullopt;
}

// Asks the keyring to unlock what is locked among objects (items or collections), which shows
// its prompt; nothing when all are unlocked.
template <typename Locked>
std::optional<Answer> Unlock(Call& call, SecretService* service, GList* objects, Locked isLocked) {
    GList* locked = nullptr;
    for (GList* at = objects; at; at = at->next)
        if (isLocked(at->data))
            locked = g_list_append(locked, at->data);
    if (!locked)
        return std::nullopt;
    call.TellUnlocking();
    GError* error = nullptr;
    const gint unlocked =
        secret_service_unlock_sync(service, locked, call.Cancellable(), nullptr, &error);
    const guint wanted = g_list_length(locked);
    g_list_free(locked);
    if (error)
        return Answer{false, Tr("the keyring is locked and could not be unlocked") + Said(error)};
    if (unlocked < static_cast<gint>(wanted))
        return Answer{false, Tr("the keyring is locked and was not unlocked")};
    return std::nullopt;
}

bool IsItemLocked(gpointer item) {
    return secret_item_get_locked(SECRET_ITEM(item));
}

bool IsBase64(SecretItem* item) {
    GHashTable* attributes = secret_item_get_attributes(item);
    const auto* type = static_cast<const char*>(g_hash_table_lookup(attributes, TYPE_ATTRIBUTE));
    const bool base64 = type && std::strcmp(type, BASE64_TYPE) == 0;
    g_hash_table_unref(attributes);
    return base64;
}

bool IsUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = layer::text::DecodeUtf8(bytes, at).length;
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

void Wipe(QByteArray& bytes) {
    bytes.fill('\0');
}

struct Secret {
    Answer answer;
    bool found = false;
    WipedString bytes;
};

Secret Failed(Answer answer) {
    Secret secret;
    secret.answer = std::move(answer);
    return secret;
}

Secret ReadEntry(Call& call, const Entry& entry) {
    GPtr<SecretService> service;
    if (auto failed = Connect(call, service))
        return Failed(*failed);
    ItemList items;
    if (auto failed = Search(call, service.get(), entry, items))
        return Failed(*failed);
    if (!items.items)
        return Failed({true, {}});
    if (auto failed = Unlock(call, service.get(), items.items, IsItemLocked))
        return Failed(*failed);
    // One normally; where there are more (a hand-stored one beside the program's), the newest.
    SecretItem* newest = nullptr;
    for (GList* at = items.items; at; at = at->next) {
        auto* item = SECRET_ITEM(at->data);
        if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest))
            newest = item;
    }
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(newest, call.Cancellable(), &error))
        return Failed({false, Tr(entry.notGiven) + Said(error)});
    SecretValue* value = secret_item_get_secret(newest);
    if (!value)
        return Failed({false, Tr(entry.givenNothing)});
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    Secret secret = Failed({true, {}});
    secret.found = true;
    if (IsBase64(newest)) {
        QByteArray encoded(bytes, static_cast<qsizetype>(length));
        QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        Wipe(encoded);
        if (decoded)
            secret.bytes = WipedString(std::string_view(
                decoded.decoded.constData(), static_cast<std::size_t>(decoded.decoded.size())));
        else
            secret = Failed({false, Tr("the keyring's entry is marked as base64 but is not")});
        Wipe(decoded.decoded);
    } else {
        secret.bytes = WipedString(std::string_view(bytes, length));
    }
    // libsecret's copy: its own, freed its own way.
    secret_value_unref(value);
    return secret;
}

// Deletes every entry of the kind but keep (none: all of them).
std::optional<Answer> DeleteOthers(Call& call, SecretService* service, const Entry& entry,
                                   const char* keep) {
    ItemList items;
    if (auto failed = Search(call, service, entry, items))
        return failed;
    for (GList* at = items.items; at; at = at->next) {
        auto* item = SECRET_ITEM(at->data);
        if (keep && std::strcmp(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)), keep) == 0)
            continue;
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, call.Cancellable(), &error))
            return Answer{false, Tr("the keyring did not remove an entry") + Said(error)};
    }
    return std::nullopt;
}

Answer StoreEntry(Call& call, const Entry& entry, std::string_view bytes) {
    GPtr<SecretService> service;
    if (auto failed = Connect(call, service))
        return *failed;
    GError* error = nullptr;
    GPtr<SecretCollection> collection(
        secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_NONE, call.Cancellable(), &error));
    if (!collection)
        return {false,
                error ? Tr("the keyring's default collection could not be opened") + Said(error)
                      : std::string(Tr("the keyring has no default collection to keep it "
                                       "in"))};
    GList collections{collection.get(), nullptr, nullptr};
    if (auto failed = Unlock(call, service.get(), &collections, [](gpointer object) {
            return secret_collection_get_locked(SECRET_COLLECTION(object));
        }))
        return *failed;

    // Text as typed where it is text, so that the keyring's manager and secret-tool show the
    // key itself; other bytes in base64, marked as QtKeychain marked them.
    const bool text = IsUtf8(bytes);
    QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QByteArray stored = text ? raw : raw.toBase64();
    SecretValue* value = secret_value_new(stored.constData(), stored.size(), "text/plain");
    Wipe(raw);
    Wipe(stored);
    GHashTable* attributes = AttributesOf(entry);
    if (!text)
        g_hash_table_insert(attributes, const_cast<char*>(TYPE_ATTRIBUTE),
                            const_cast<char*>(BASE64_TYPE));
    GPtr<SecretItem> item(secret_item_create_sync(collection.get(), nullptr, attributes,
                                                  entry.label, value, SECRET_ITEM_CREATE_REPLACE,
                                                  call.Cancellable(), &error));
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    if (!item)
        return {false, Tr("the keyring did not take it") + Said(error)};
    // Only now, with the new one in place, the others go: the entry in its other form, and
    // one stored by hand.
    if (auto failed = DeleteOthers(call, service.get(), entry,
                                   g_dbus_proxy_get_object_path(G_DBUS_PROXY(item.get()))))
        return *failed;
    return {true, {}};
}

Answer RemoveEntry(Call& call, const Entry& entry) {
    GPtr<SecretService> service;
    if (auto failed = Connect(call, service))
        return *failed;
    ItemList items;
    if (auto failed = Search(call, service.get(), entry, items))
        return *failed;
    // A locked entry cannot be deleted; unlocked first, it can.
    if (auto failed = Unlock(call, service.get(), items.items, IsItemLocked))
        return *failed;
    if (auto failed = DeleteOthers(call, service.get(), entry, nullptr))
        return *failed;
    return {true, {}};
}

} // namespace

KeyAnswer ReadKey(const UnlockNotice& unlocking) {
    Call call(unlocking);
    return call.Run<KeyAnswer>([](Call& c) {
        Secret secret = ReadEntry(c, KEY);
        KeyAnswer answer;
        static_cast<Answer&>(answer) = std::move(secret.answer);
        if (answer.done && !secret.found)
            answer = {{false, Tr("the keyring holds no key for Hushpad")}, {}};
        answer.key = std::move(secret.bytes);
        return answer;
    });
}

Answer StoreKey(std::string_view key, const UnlockNotice& unlocking) {
    Call call(unlocking);
    return call.Run<Answer>([key](Call& c) { return StoreEntry(c, KEY, key); });
}

Answer RemoveKey(const UnlockNotice& unlocking) {
    Call call(unlocking);
    return call.Run<Answer>([](Call& c) { return RemoveEntry(c, KEY); });
}

IdentityAnswer ReadIdentity(const UnlockNotice& unlocking) {
    Call call(unlocking);
    return call.Run<IdentityAnswer>([](Call& c) {
        Secret secret = ReadEntry(c, IDENTITY);
        IdentityAnswer answer;
        static_cast<Answer&>(answer) = std::move(secret.answer);
        answer.found = secret.found;
        answer.identity = std::move(secret.bytes);
        return answer;
    });
}

Answer StoreIdentity(std::string_view identity, const UnlockNotice& unlocking) {
    // Kept as text, one line: the form every age tool reads, and the keyring's manager shows.
    if (identity.empty() || !IsUtf8(identity) ||
        identity.find_first_of("\r\n") != std::string_view::npos)
        return {false, Tr("an identity is one line of text")};
    Call call(unlocking);
    return call.Run<Answer>([identity](Call& c) { return StoreEntry(c, IDENTITY, identity); });
}

Answer RemoveIdentity(const UnlockNotice& unlocking) {
    Call call(unlocking);
    return call.Run<Answer>([](Call& c) { return RemoveEntry(c, IDENTITY); });
}

} // namespace layer::keyring
