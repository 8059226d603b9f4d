/*
 * Keeps OAuth client configurations and account tokens in the user's keyring, as JSON text behind
 * one mutex. While connecting, the coordinator saves the configuration twice, under the provider
 * and under the account id; to disconnect, it loads the account's copy and then deletes the
 * account's two items. Reads and writes meet in readLocked and writeLocked, which turn keyring
 * errors into messages for the user.
 */
#include "Mirvak/calendar/CalendarKeyringStore.h"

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

CalendarKeyringStore::CalendarKeyringStore(std::string service, std::shared_ptr<SecretStore> secrets)
    : service_(std::move(service)), secrets_(std::move(secrets)) {}

// The coordinator calls this too, to name the item it deletes. Saving, loading and deleting must
// agree on the scheme: with another prefix, items already stored would no longer be found.
std::string CalendarKeyringStore::configurationAccount(CalendarProvider provider,
                                                        const std::optional<std::string>& accountID) {
    return "config." + (accountID ? *accountID : std::string(toString(provider)));
}

std::optional<CalendarOAuthConfiguration>
CalendarKeyringStore::loadConfiguration(CalendarProvider provider, const std::optional<std::string>& accountID) {
    // Held through the decoding as well; the guard releases it when the read or the parser throws.
    const std::lock_guard lock(mutex_);
    const std::optional<std::string> data = readLocked(configurationAccount(provider, accountID));
    if (!data) {
        return std::nullopt;
    }
    return CalendarOAuthConfiguration::fromJSON(json::parse(*data));
}

void CalendarKeyringStore::saveConfiguration(const CalendarOAuthConfiguration& configuration,
                                              const std::optional<std::string>& accountID) {
    if (!configuration.isConfigured()) {
        throw CalendarServiceError(CalendarServiceError::Kind::configuration);
    }
    const std::string data = json::compact(nlohmann::json(configuration));
    const std::lock_guard lock(mutex_);
    // With an account id the provider plays no part in the name: "A1" gives "config.A1" whatever
    // the provider.
    writeLocked(data, configurationAccount(configuration.provider, accountID));
}

std::optional<std::string> CalendarKeyringStore::readData(const std::string& account) {
    const std::lock_guard lock(mutex_);
    return readLocked(account);
}

void CalendarKeyringStore::writeData(const std::string& data, const std::string& account) {
    const std::lock_guard lock(mutex_);
    writeLocked(data, account);
}

// Removing an account completely takes two calls, one with its id and one with the name from
// configurationAccount.
void CalendarKeyringStore::deleteItem(const std::string& account) {
    const std::lock_guard lock(mutex_);
    try {
        secrets_->remove(service_, account);
    } catch (const SecretStoreError& error) {
        throw CatalogError::invalid("Calendar credentials could not be removed from the keyring (" + error.status() +
                                    ").");
    }
}

std::optional<CalendarOAuthTokens> CalendarKeyringStore::readTokens(const std::string& accountID) {
    const std::lock_guard lock(mutex_);
    // The bare account id is the item name, so readData with the same id returns the text that is
    // decoded here.
    const std::optional<std::string> data = readLocked(accountID);
    if (!data) {
        return std::nullopt;
    }
    return CalendarOAuthTokens::fromJSON(json::parse(*data));
}

void CalendarKeyringStore::saveTokens(const CalendarOAuthTokens& tokens, const std::string& accountID) {
    const std::string data = json::compact(nlohmann::json(tokens));
    const std::lock_guard lock(mutex_);
    writeLocked(data, accountID);
}

// Takes no lock here, because deleteItem does: one thread must not lock a std::mutex twice.
void CalendarKeyringStore::deleteTokens(const std::string& accountID) { deleteItem(accountID); }

// Call with mutex_ held. A missing item comes back empty while a keyring failure throws, so
// callers can tell the two apart.
std::optional<std::string> CalendarKeyringStore::readLocked(const std::string& account) {
    try {
        return secrets_->read(service_, account);
    } catch (const SecretStoreError& error) {
        throw CatalogError::invalid("Calendar credentials could not be read from the keyring (" + error.status() +
                                    "). Reconnect the account.");
    }
}

// Call with mutex_ held. The narrower create error has to be caught ahead of the general one to
// get its own message.
void CalendarKeyringStore::writeLocked(const std::string& data, const std::string& account) {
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
