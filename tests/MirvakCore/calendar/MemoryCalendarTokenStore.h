#pragma once

// Tokens kept in memory behind the client's store interface, with what
// the OAuth client tests need to watch and steer it: switches that make an
// operation fail, a hook that runs inside each read, and the operations
// in the order they ran.

#include "MirvakCore/calendar/CalendarTokenStore.h"
#include "MirvakCore/platform/SecretStore.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

class MemoryCalendarTokenStore : public CalendarTokenStore {
public:
    std::optional<CalendarOAuthTokens> readTokens(const std::string& accountID) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            log_.push_back("read " + accountID);
            if (failingRead_) {
                throw SecretStoreError("locked");
            }
            hook = duringRead_;
        }
        // Outside the lock, so that the hook may wait for other calls.
        std::optional<CalendarOAuthTokens> found = tokens(accountID);
        if (hook) {
            hook();
        }
        return found;
    }
    void saveTokens(const CalendarOAuthTokens& tokens, const std::string& accountID) override {
        std::lock_guard lock(mutex_);
        log_.push_back("save " + accountID);
        if (failingSave_) {
            throw SecretStoreError("locked");
        }
        items_[accountID] = tokens;
    }
    void deleteTokens(const std::string& accountID) override {
        std::lock_guard lock(mutex_);
        log_.push_back("delete " + accountID);
        if (failingDelete_) {
            throw SecretStoreError("locked");
        }
        items_.erase(accountID);
    }

    // What is stored, without counting as an operation.
    std::optional<CalendarOAuthTokens> tokens(const std::string& accountID) const {
        std::lock_guard lock(mutex_);
        const auto found = items_.find(accountID);
        return found == items_.end() ? std::nullopt : std::optional(found->second);
    }
    void put(const CalendarOAuthTokens& tokens, const std::string& accountID) {
        std::lock_guard lock(mutex_);
        items_[accountID] = tokens;
    }
    std::vector<std::string> log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    void failReads(bool failing) {
        std::lock_guard lock(mutex_);
        failingRead_ = failing;
    }
    void failSaves(bool failing) {
        std::lock_guard lock(mutex_);
        failingSave_ = failing;
    }
    void failDeletes(bool failing) {
        std::lock_guard lock(mutex_);
        failingDelete_ = failing;
    }
    // Runs after each read has taken what is stored, before it returns.
    void duringRead(std::function<void()> hook) {
        std::lock_guard lock(mutex_);
        duringRead_ = std::move(hook);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, CalendarOAuthTokens> items_;
    std::vector<std::string> log_;
    bool failingRead_ = false;
    bool failingSave_ = false;
    bool failingDelete_ = false;
    std::function<void()> duringRead_;
};

} // namespace mirvak::test
