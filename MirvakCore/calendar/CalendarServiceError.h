#pragma once

#include "MirvakCore/platform/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvak {

// What the OAuth client and the remote calendar sources throw. Two errors
// are equal when their kinds are, and for `http` their statuses too.
class CalendarServiceError : public Error {
public:
    enum class Kind {
        http,            // a status outside 200…299 that no other case covers
        configuration,   // no OAuth client id configured
        reconnect,       // access expired or was revoked
        rateLimited,     // the provider asked to slow down
        invalidResponse, // the provider's answer could not be used
        syncExpired,     // the synchronisation token is no longer accepted
        cancelled,
    };

    static CalendarServiceError http(std::int64_t status);
    explicit CalendarServiceError(Kind kind);

    Kind kind() const noexcept { return kind_; }
    // The HTTP status of an `http` error; absent for the other kinds.
    const std::optional<std::int64_t>& status() const noexcept { return status_; }

    bool operator==(const CalendarServiceError& other) const {
        return kind_ == other.kind_ && status_ == other.status_;
    }

private:
    CalendarServiceError(Kind kind, std::optional<std::int64_t> status);
    static std::string text(Kind kind, const std::optional<std::int64_t>& status);

    Kind kind_;
    std::optional<std::int64_t> status_;
};

} // namespace mirvak
