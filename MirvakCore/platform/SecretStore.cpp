/*
 * Reads, saves and removes secrets in the user's keyring through blocking libsecret calls. Each
 * operation takes the shared connection from connect(), builds an attribute table from service and
 * account, and turns a reported GError into an exception. Small holder structs free the error,
 * table and item list on every exit, throws included, while secret values are released by hand.
 */
#include "MirvakCore/platform/SecretStore.h"

#include <libsecret/secret.h>

#include <mutex>
#include <utility>

namespace mirvak {

// The base text is built before the move empties status, because base classes are initialised
// before members.
SecretStoreError::SecretStoreError(std::string status)
    : Error("The keyring refused the operation (" + status + ")."), status_(std::move(status)) {}

namespace {

// Owns the GError a call may set. GLib expects the pointer to be null on entry, so a holder goes
// to a second call only after its error was checked.
struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error)
            g_error_free(error);
    }
    std::string message() const {
        return error && error->message ? std::string(error->message) : std::string("unknown error");
    }
};

struct Attributes {
    GHashTable* table;
    // The table frees its keys and values with g_free, so all of them are heap copies. The views
    // need not end in a NUL, hence the copies by length.
    Attributes(std::string_view service, std::string_view account)
        : table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {
        g_hash_table_insert(table, g_strdup("service"), g_strndup(service.data(), service.size()));
        g_hash_table_insert(table, g_strdup("account"), g_strndup(account.data(), account.size()));
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

// Owns the list and a reference to each item, so the item from first() is borrowed and must not be
// used after the list is gone.
struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
    SecretItem* first() const { return items ? SECRET_ITEM(items->data) : nullptr; }
};

// The user's keyring through the Secret Service on the session bus. Items
// are matched on "service" and "account" alone (no schema name), so an item
// stored by hand with the same two attributes is found too.
class KeyringSecretStore : public SecretStore {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override {
        SecretService* secrets = connect();
        Attributes attributes(service, account);
        GErrorHolder error;
        // No unlock flag: a locked item comes back locked instead of
        // starting the system prompter.
        ItemList found{secret_service_search_sync(secrets, nullptr, attributes.table, SECRET_SEARCH_LOAD_SECRETS,
                                                  nullptr, &error.error)};
        if (error.error)
            throw SecretStoreError(error.message());
        SecretItem* item = found.first();
        if (!item)
            return std::nullopt;
        if (secret_item_get_locked(item))
            throw SecretStoreError("locked");
        SecretValue* value = secret_item_get_secret(item);
        if (!value)
            throw SecretStoreError("locked");
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // Copied before the unref, since the bytes belong to the value.
        std::string text = bytes ? std::string(bytes, length) : std::string();
        secret_value_unref(value);
        // The explicit length makes a zero byte inside the secret fail as well. An empty secret
        // passes and comes back as empty text, distinct from no item.
        if (!bytes || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
            throw SecretStoreError("not UTF-8");
        }
        return text;
    }

    void save(std::string_view service, std::string_view account, std::string_view label,
              std::string_view secret) override {
        SecretService* secrets = connect();
        Attributes attributes(service, account);
        GErrorHolder error;
        ItemList found{secret_service_search_sync(secrets, nullptr, attributes.table, SECRET_SEARCH_NONE, nullptr,
                                                  &error.error)};
        if (error.error)
            throw SecretStoreError(error.message());
        SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        // An existing item keeps its label; the label argument is used only when a new item is
        // created.
        if (SecretItem* item = found.first()) {
            bool saved = secret_item_set_secret_sync(item, value, nullptr, &error.error);
            secret_value_unref(value);
            if (!saved)
                throw SecretStoreError(error.message());
            return;
        }
        std::string labelText(label);
        bool created = secret_service_store_sync(secrets, nullptr, attributes.table, SECRET_COLLECTION_DEFAULT,
                                                 labelText.c_str(), value, nullptr, &error.error);
        secret_value_unref(value);
        // This type derives from SecretStoreError, so a handler for it must come before one for
        // the base class.
        if (!created)
            throw SecretStoreCreateError(error.message());
    }

    void remove(std::string_view service, std::string_view account) override {
        SecretService* secrets = connect();
        Attributes attributes(service, account);
        GErrorHolder error;
        // False without an error means there was nothing to remove.
        secret_service_clear_sync(secrets, nullptr, attributes.table, nullptr, &error.error);
        if (error.error)
            throw SecretStoreError(error.message());
    }

private:
    // Connects on first use; a failure (no session bus) is retried by the
    // next operation.
    SecretService* connect() {
        // Held while connecting, so concurrent first calls share one connection. Once set,
        // service_ is not replaced, which lets callers use the pointer after the lock is released.
        std::lock_guard lock(mutex_);
        if (service_)
            return service_;
        GErrorHolder error;
        service_ = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error.error);
        if (!service_)
            throw SecretStoreError(error.message());
        return service_;
    }

    std::mutex mutex_;
    SecretService* service_ = nullptr;
};

} // namespace

std::shared_ptr<SecretStore> SecretStore::system() {
    // Building the store does not connect, so a missing session bus shows up in the first
    // operation and not here.
    static const std::shared_ptr<SecretStore> store = std::make_shared<KeyringSecretStore>();
    return store;
}

} // namespace mirvak
