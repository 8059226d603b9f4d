/*
 * Keeps secrets in a map keyed by service and account together. Read, save and remove each take
 * the mutex, count themselves and then check for a set failure before touching the items, so a
 * failing call is counted but changes nothing stored. The switch and the counters use the same
 * mutex, so a test can call them while other threads use the store.
 */
#include "tests/support/MemorySecretStore.h"

namespace mirvak {

std::optional<std::string> MemorySecretStore::read(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    ++operations_;
    if (failure_)
        throw SecretStoreError(*failure_);
    auto found = items_.find({std::string(service), std::string(account)});
    if (found == items_.end())
        return std::nullopt;
    return found->second;
}

void MemorySecretStore::save(std::string_view service, std::string_view account, std::string_view,
                             std::string_view secret) {
    std::lock_guard lock(mutex_);
    ++operations_;
    std::pair<std::string, std::string> key{std::string(service), std::string(account)};
    if (failure_) {
        if (items_.contains(key))
            throw SecretStoreError(*failure_);
        throw SecretStoreCreateError(*failure_);
    }
    // Overwrites an earlier secret under the same key; the label is not kept.
    items_[key] = std::string(secret);
}

void MemorySecretStore::remove(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    ++operations_;
    if (failure_)
        throw SecretStoreError(*failure_);
    // Erasing a key that is not there does nothing and raises no error.
    items_.erase({std::string(service), std::string(account)});
}

// Passing nullopt ends the failing state, and items saved earlier can be read again.
void MemorySecretStore::setFailure(std::optional<std::string> status) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(status);
}

int MemorySecretStore::operationCount() const {
    std::lock_guard lock(mutex_);
    return operations_;
}

std::size_t MemorySecretStore::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

} // namespace mirvak
