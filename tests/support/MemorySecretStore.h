#pragma once

#include "MirvakCore/platform/SecretStore.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace mirvak {

// A secret store held in memory, for tests and benchmarks: same contract as
// the keyring, plus a switch that makes every operation fail and a count of
// operations.
class MemorySecretStore : public SecretStore {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override;
    void save(std::string_view service, std::string_view account, std::string_view label,
              std::string_view secret) override;
    void remove(std::string_view service, std::string_view account) override;

    // While set, every operation throws `SecretStoreError` with this status
    // (a save that would create throws `SecretStoreCreateError`).
    void setFailure(std::optional<std::string> status);
    // Operations run so far, failed ones included.
    int operationCount() const;
    std::size_t itemCount() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
    std::optional<std::string> failure_;
    int operations_ = 0;
};

} // namespace mirvak
