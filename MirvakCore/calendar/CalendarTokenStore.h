#pragma once

#include "MirvakCore/calendar/CalendarOAuthTokens.h"

#include <optional>
#include <string>

namespace mirvak {

// Where the OAuth client of a calendar account keeps its tokens. Calls
// block and may come from any thread.
class CalendarTokenStore {
public:
    virtual ~CalendarTokenStore() = default;

    // Nothing when the account has no stored tokens.
    virtual std::optional<CalendarOAuthTokens> loadTokens(const std::string& accountID) = 0;
    virtual void saveTokens(const CalendarOAuthTokens& tokens, const std::string& accountID) = 0;
    // Succeeds when nothing is stored.
    virtual void removeTokens(const std::string& accountID) = 0;
};

} // namespace mirvak
