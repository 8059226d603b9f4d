#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Where the Google side of cloud backup keeps its secrets: the imported
// client, the account's tokens and each job's Drive session address, one
// item per account name. Values are bytes (JSON or UTF-8 text in practice).
// Failures are `CloudUploadError::invalid` with the text the user reads.
// Implementations allow calls from any thread; one call runs at a time.
class CloudSecretStoring {
public:
    virtual ~CloudSecretStoring() = default;

    // The item's value, or nothing when no item exists.
    virtual std::optional<std::string> read(std::string_view account) = 0;
    // Replaces the value of the existing item, else creates one.
    virtual void save(std::string_view value, std::string_view account) = 0;
    // Succeeds when no item exists.
    virtual void remove(std::string_view account) = 0;
};

} // namespace mirvak
