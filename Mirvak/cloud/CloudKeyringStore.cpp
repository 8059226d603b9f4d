/*
 * Keeps the cloud secrets in a `SecretStore` under one service name and rewords its failures as
 * `CloudUploadError`. Each operation takes the same mutex, makes one call to the store and
 * translates the store's exceptions; other exceptions pass through unchanged.
 */
#include "Mirvak/cloud/CloudKeyringStore.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/SecretStore.h"

#include <utility>

namespace mirvak {

CloudKeyringStore::CloudKeyringStore(std::shared_ptr<SecretStore> store, std::string service)
    : store_(std::move(store)), service_(std::move(service)) {}

// An empty result is passed on as it is, so the caller can tell an item the store did not return
// from a failed read, which throws.
std::optional<std::string> CloudKeyringStore::read(std::string_view account) {
    std::lock_guard lock(mutex_);
    try {
        return store_->read(service_, account);
    } catch (const SecretStoreError& error) {
        // The message carries the store's status but neither the account nor the value.
        throw CloudUploadError::invalid("Cloud credentials could not be read from the keyring (" + error.status() +
                                        ").");
    }
}

void CloudKeyringStore::save(std::string_view value, std::string_view account) {
    std::lock_guard lock(mutex_);
    // The label is what a keyring manager lists; it names the item, never
    // its value.
    const std::string label = "Mirvak cloud backup (" + std::string(account) + ")";
    try {
        store_->save(service_, account, label, value);
    } catch (const SecretStoreCreateError&) {
        // This case is caught ahead of `SecretStoreError`, so a failed creation gets its own text,
        // without a status.
        throw CloudUploadError::invalid("Cloud credentials could not be saved to the keyring.");
    } catch (const SecretStoreError& error) {
        throw CloudUploadError::invalid("Cloud credentials could not be updated in the keyring (" + error.status() +
                                        ").");
    }
}

void CloudKeyringStore::remove(std::string_view account) {
    std::lock_guard lock(mutex_);
    try {
        store_->remove(service_, account);
    } catch (const SecretStoreError& error) {
        throw CloudUploadError::invalid("Cloud credentials could not be removed from the keyring (" +
                                        error.status() + ").");
    }
}

} // namespace mirvak
