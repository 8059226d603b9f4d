#pragma once

#include "Mirvak/cloud/CloudSecretStoring.h"

#include <memory>
#include <mutex>
#include <string>

namespace mirvak {

class SecretStore;

// The cloud secrets in the user's keyring: every item under one service
// (the application passes `defaultService`), told apart by its account
// name ("google-client", "google-account", "google-upload-<job id>").
// Nothing is cached; every call goes to the keyring, and a read never
// prompts (a locked keyring fails with "locked").
//
// Failures, as `CloudUploadError::invalid`, with the store's own short
// status in place of a numeric one:
// - read: "Cloud credentials could not be read from the keyring (<status>).";
// - save: "Cloud credentials could not be updated in the keyring
//   (<status>)." when the existing item could not be changed, "Cloud
//   credentials could not be saved to the keyring." when a new one could
//   not be created;
// - remove: "Cloud credentials could not be removed from the keyring
//   (<status>).".
//
// Calls run one at a time (a mutex), so a read, save and remove of one
// account never interleave within the process.
class CloudKeyringStore : public CloudSecretStoring {
public:
    static constexpr const char* defaultService = "local.mirvak.recorder.cloud";

    CloudKeyringStore(std::shared_ptr<SecretStore> store, std::string service);

    const std::string& service() const noexcept { return service_; }

    std::optional<std::string> read(std::string_view account) override;
    void save(std::string_view value, std::string_view account) override;
    void remove(std::string_view account) override;

private:
    std::shared_ptr<SecretStore> store_;
    std::string service_;
    std::mutex mutex_;
};

} // namespace mirvak
