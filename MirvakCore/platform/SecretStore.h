#pragma once

#include "MirvakCore/platform/Error.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Why a secret store refused an operation. `status` is the store's own
// short text (the service's error message, "locked", "not UTF-8"); callers
// put it inside their own sentence. It never holds the secret.
class SecretStoreError : public Error {
public:
    explicit SecretStoreError(std::string status);
    const std::string& status() const noexcept { return status_; }

private:
    std::string status_;
};

// Secret texts kept outside every file of the application, one per
// (service, account) pair. Items are found by those two attributes alone.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored text, or nothing when no item exists. Never asks the user
    // anything: an item that needs unlocking fails with "locked".
    virtual std::optional<std::string> read(std::string_view service, std::string_view account) = 0;
    // Replaces the secret of the existing item, else creates one. Throws
    // `SecretStoreCreateError` when creating failed, `SecretStoreError` for
    // any other failure.
    virtual void save(std::string_view service, std::string_view account, std::string_view label,
                      std::string_view secret) = 0;
    // Succeeds when no item exists.
    virtual void remove(std::string_view service, std::string_view account) = 0;

    // The user's keyring over the session bus, created on first use.
    static std::shared_ptr<SecretStore> system();
};

// `SecretStore::save` failed while creating a new item (as opposed to
// updating the one found).
class SecretStoreCreateError : public SecretStoreError {
public:
    using SecretStoreError::SecretStoreError;
};

} // namespace mirvak
