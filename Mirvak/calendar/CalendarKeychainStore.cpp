/*
 * Stores calendar OAuth client configurations and tokens as JSON text in a SecretStore, under one
 * service name. Both kinds go through the helpers readLocked and writeLocked and differ only in
 * item name and JSON type. The public methods take mutex_ first, as the helpers do no locking
 * themselves. Errors of the SecretStore leave as CatalogError with a readable message, while JSON
 * errors pass through unchanged.
 */
#include "Mirvak/calendar/CalendarKeychainStore.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace mirvak {

namespace {

// What the keyring shows for the items of this store.
constexpr const char* itemLabel = "Mirvak calendar credentials";

} // namespace

CalendarKeychainStore::CalendarKeychainStore(std::string service, std::shared_ptr<SecretStore> secrets)
    : service_(std::move(service)), secrets_(std::move(secrets)) {}

// The prefix keeps an account's configuration apart from its tokens: for the id "A1" the items are
// "config.A1" and "A1".
std::string CalendarKeychainStore::configurationAccount(CalendarProvider provider,
                                                        const std::optional<std::string>& accountID) {
    return "config." + (accountID ? *accountID : std::string(toString(provider)));
}

std::optional<CalendarOAuthConfiguration>
CalendarKeychainStore::loadConfiguration(CalendarProvider provider, const std::optional<std::string>& accountID) {
    const std::lock_guard lock(mutex_);
    // A missing item is an ordinary answer and gives nullopt; only a failing store or malformed
    // JSON throws.
    const std::optional<std::string> data = readLocked(configurationAccount(provider, accountID));
    if (!data) {
        return std::nullopt;
    }
    return CalendarOAuthConfiguration::fromJSON(json::parse(*data));
}

void CalendarKeychainStore::saveConfiguration(const CalendarOAuthConfiguration& configuration,
                                              const std::optional<std::string>& accountID) {
    // Checked before the encoding and the write, so a refused configuration leaves the stored item
    // alone.
    if (!configuration.isConfigured()) {
        throw CalendarServiceError(CalendarServiceError::Kind::configuration);
    }
    const std::string data = json::compact(nlohmann::json(configuration));
    const std::lock_guard lock(mutex_);
    writeLocked(data, configurationAccount(configuration.provider, accountID));
}

std::optional<std::string> CalendarKeychainStore::readData(const std::string& account) {
    const std::lock_guard lock(mutex_);
    return readLocked(account);
}

void CalendarKeychainStore::writeData(const std::string& data, const std::string& account) {
    const std::lock_guard lock(mutex_);
    writeLocked(data, account);
}

// Deletes exactly one item: removing an account's tokens leaves its configuration, and the other
// way round.
void CalendarKeychainStore::deleteItem(const std::string& account) {
    const std::lock_guard lock(mutex_);
    try {
        secrets_->remove(service_, account);
    } catch (const SecretStoreError& error) {
        throw CatalogError::invalid("Calendar credentials could not be removed from the keyring (" + error.status() +
                                    ").");
    }
}

std::optional<CalendarOAuthTokens> CalendarKeychainStore::readTokens(const std::string& accountID) {
    const std::lock_guard lock(mutex_);
    const std::optional<std::string> data = readLocked(accountID);
    if (!data) {
        return std::nullopt;
    }
    return CalendarOAuthTokens::fromJSON(json::parse(*data));
}

void CalendarKeychainStore::saveTokens(const CalendarOAuthTokens& tokens, const std::string& accountID) {
    // Encoded before the lock, so mutex_ is held just for the write, and an encoding error leaves
    // the old item in place.
    const std::string data = json::compact(nlohmann::json(tokens));
    const std::lock_guard lock(mutex_);
    writeLocked(data, accountID);
}

void CalendarKeychainStore::deleteTokens(const std::string& accountID) { deleteItem(accountID); }

// The caller must hold mutex_.
std::optional<std::string> CalendarKeychainStore::readLocked(const std::string& account) {
    try {
        return secrets_->read(service_, account);
    } catch (const SecretStoreError& error) {
        throw CatalogError::invalid("Calendar credentials could not be read from the keyring (" + error.status() +
                                    "). Reconnect the account.");
    }
}

// The caller must hold mutex_. The create error is caught first, so that its message says "saved"
// and that of other store errors "updated".
void CalendarKeychainStore::writeLocked(const std::string& data, const std::string& account) {
    try {
        secrets_->save(service_, account, itemLabel, data);
    } catch (const SecretStoreCreateError& error) {
        throw CatalogError::invalid("Calendar credentials could not be saved to the keyring (" + error.status() +
                                    ").");
    } catch (const SecretStoreError& error) {
        throw CatalogError::invalid("Calendar credentials could not be updated in the keyring (" + error.status() +
                                    ").");
    }
}

} // namespace mirvak
