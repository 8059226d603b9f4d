#pragma once

#include "MirvakCore/archive/library/manifest/CalendarProvider.h"
#include "MirvakCore/calendar/CalendarOAuthConfiguration.h"
#include "MirvakCore/calendar/CalendarOAuthTokens.h"
#include "MirvakCore/calendar/CalendarTokenStore.h"
#include "MirvakCore/platform/SecretStore.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace mirvak {

// The secrets of the remote calendar accounts in the user's keyring, one
// item per account name below `service`, each holding JSON text:
//   "config." + provider raw value  the OAuth client registered for a provider
//   "config." + account id          the OAuth client of one account
//   account id                      the account's tokens
//
// Operations run one at a time (a lock around each) and block; any thread
// may call. Reads never ask the user anything: an item that needs unlocking
// fails with the store's status "locked". Keyring failures are
// `CatalogError::invalid` with the text the user reads, naming the store's
// status; malformed JSON in an item throws the decoder's error and the item
// is left as it is. A failed write leaves the previous item untouched.
class CalendarKeyringStore : public CalendarTokenStore {
public:
    static constexpr const char* defaultService = "local.mirvak.recorder.calendars";

    CalendarKeyringStore(std::string service, std::shared_ptr<SecretStore> secrets);

    const std::string& service() const { return service_; }

    // The configuration stored for the account, or for the provider when no
    // account id is given; nothing when none was saved.
    std::optional<CalendarOAuthConfiguration> loadConfiguration(CalendarProvider provider,
                                                                const std::optional<std::string>& accountID);
    // Refuses a configuration that is not configured (the system calendar, a
    // blank client id) with `CalendarServiceError::configuration`, storing
    // nothing. Without an account id it lands under the configuration's own
    // provider.
    void saveConfiguration(const CalendarOAuthConfiguration& configuration,
                           const std::optional<std::string>& accountID);

    // The stored text of one item, or nothing when there is none.
    std::optional<std::string> readData(const std::string& account);
    // Replaces the item's text, or creates the item.
    void writeData(const std::string& data, const std::string& account);
    // Succeeds when there is no such item.
    void deleteItem(const std::string& account);

    std::optional<CalendarOAuthTokens> readTokens(const std::string& accountID) override;
    void saveTokens(const CalendarOAuthTokens& tokens, const std::string& accountID) override;
    void deleteTokens(const std::string& accountID) override;

    // "config." + the account id, or + the provider's raw value without one.
    static std::string configurationAccount(CalendarProvider provider, const std::optional<std::string>& accountID);

private:
    std::optional<std::string> readLocked(const std::string& account);
    void writeLocked(const std::string& data, const std::string& account);

    std::string service_;
    std::shared_ptr<SecretStore> secrets_;
    std::mutex mutex_;
};

} // namespace mirvak
