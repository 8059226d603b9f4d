#pragma once

#include "MirvakCore/calendar/CalendarOAuthTokens.h"

#include <optional>
#include <string>

namespace mirvak {

// Where the OAuth client keeps an account's tokens, keyed by account ID.
// The application implements it over the keyring. The client relies on:
// a read after a save of the same ID returns what was saved; nothing
// stored is an absent result, never a failure; a save replaces; after a
// delete a read is absent; every failure is thrown. Implementations allow
// calls from any thread.
class CalendarTokenStore {
public:
    virtual ~CalendarTokenStore() = default;

    virtual std::optional<CalendarOAuthTokens> readTokens(const std::string& accountID) = 0;
    virtual void saveTokens(const CalendarOAuthTokens& tokens, const std::string& accountID) = 0;
    virtual void deleteTokens(const std::string& accountID) = 0;
};

} // namespace mirvak
