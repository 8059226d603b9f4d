#pragma once

#include "MirvakCore/platform/Error.h"

#include <cstdint>
#include <string>

namespace mirvak {

// The one error cloud backup raises itself. Its description is the text the
// user sees, with no separate reason or suggestion; `invalid` carries a
// finished sentence of the throwing component, the other kinds have fixed
// sentences. `transient` is worth retrying after a while (the HTTP status
// is kept for the text), `reconnect` needs a new sign-in, `network` means
// the connection dropped.
class CloudUploadError : public Error {
public:
    enum class Kind {
        invalid,   // a finished sentence of the throwing component
        transient, // Google Drive is temporarily unavailable (an HTTP status)
        reconnect, // the Google Drive authorisation is gone
        network,   // the connection dropped
    };

    static CloudUploadError invalid(std::string text);
    static CloudUploadError transient(std::int64_t status);
    static CloudUploadError reconnect();
    static CloudUploadError network();

    Kind kind() const noexcept { return kind_; }
    // The HTTP status of a `transient` error; 0 for the other kinds.
    std::int64_t status() const noexcept { return status_; }
    // Whether a later attempt may succeed without the user doing anything.
    bool isRetryable() const noexcept { return kind_ == Kind::transient || kind_ == Kind::network; }

private:
    CloudUploadError(Kind kind, std::int64_t status, std::string description);

    Kind kind_;
    std::int64_t status_;
};

} // namespace mirvak
