/*
 * Reads, saves and removes a cloud provider's API key through a secret store, and makes clients
 * that use it. Each keyring operation is submitted to the store's executor and the caller waits
 * for its result, so a slow keyring blocks the calling thread. Inside the task, secret store
 * errors become messages for the user that name the provider and carry the status. Making a client
 * for a cloud provider starts with such a read, while the local server bypasses the stores.
 */
#include "Mirvak/assistant/LLMAPIKeyStore.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/LLMClientFactory.h"
#include "MirvakCore/platform/Text.h"

#include <stdexcept>
#include <utility>

namespace mirvak {

namespace {

// The constructor calls this, so its exception also prevents a store for the local server from
// being created.
std::string serviceOf(LLMProvider provider) {
    switch (provider) {
    case LLMProvider::openAI:
        return "local.mirvak.recorder.openai";
    case LLMProvider::anthropic:
        return "local.mirvak.recorder.anthropic";
    case LLMProvider::openAICompatible:
        break;
    }
    throw std::invalid_argument("the local model server has no API key");
}

} // namespace

LLMAPIKeyStore& LLMAPIKeyStore::openAI() {
    // Allocated and not deleted, so the store is not destroyed at exit while other code may still
    // use it. Initialization of a local static is thread-safe.
    static LLMAPIKeyStore* store = new LLMAPIKeyStore(LLMProvider::openAI, SecretStore::system());
    return *store;
}

LLMAPIKeyStore& LLMAPIKeyStore::anthropic() {
    static LLMAPIKeyStore* store = new LLMAPIKeyStore(LLMProvider::anthropic, SecretStore::system());
    return *store;
}

LLMAPIKeyStore& LLMAPIKeyStore::shared(LLMProvider provider) {
    if (provider == LLMProvider::anthropic)
        return anthropic();
    if (provider == LLMProvider::openAI)
        return openAI();
    throw std::invalid_argument("the local model server has no API key");
}

LLMAPIKeyStore::LLMAPIKeyStore(LLMProvider provider, std::shared_ptr<SecretStore> secrets)
    : provider_(provider), service_(serviceOf(provider)), secrets_(std::move(secrets)) {}

std::string LLMAPIKeyStore::name() const {
    // Two names are enough, because the constructor refuses the third provider.
    return provider_ == LLMProvider::anthropic ? "Anthropic" : "OpenAI";
}

std::optional<std::string> LLMAPIKeyStore::read() {
    // Capturing this is sound because get() keeps the caller here until the task has finished.
    return executor_
        .submit([this]() -> std::optional<std::string> {
            try {
                return secrets_->read(service_, account);
            } catch (const SecretStoreError& error) {
                throw CatalogError::invalid("Mirvak cannot read its " + name() + " key from the keyring (" +
                                            error.status() + "). Save the key again in Settings → AI.");
            }
        })
        .get();
}

void LLMAPIKeyStore::save(std::string_view key) {
    // Trimming comes before the check, so a key made of spaces counts as empty. The check runs
    // before anything is submitted, so a refused key leaves the stored one in place.
    std::string cleaned = text::trimmed(key);
    if (cleaned.empty() || cleaned.find('\n') != std::string::npos || cleaned.find('\r') != std::string::npos) {
        throw CatalogError::invalid("Enter a valid " + name() + " API key.");
    }
    executor_
        .submit([this, cleaned = std::move(cleaned)] {
            try {
                secrets_->save(service_, account, name() + " API key for Mirvak", cleaned);
            } catch (const SecretStoreCreateError& error) {
                throw CatalogError::invalid("Could not save the " + name() + " key to the keyring (" +
                                            error.status() + ").");
            } catch (const SecretStoreError& error) {
                throw CatalogError::invalid("Could not update the " + name() + " key in the keyring (" +
                                            error.status() + ").");
            }
        })
        .get();
}

// Waits like read() and save(), so once it returns normally a later read sees the removal.
void LLMAPIKeyStore::remove() {
    executor_
        .submit([this] {
            try {
                secrets_->remove(service_, account);
            } catch (const SecretStoreError& error) {
                throw CatalogError::invalid("Could not remove the " + name() + " key from the keyring (" +
                                            error.status() + ").");
            }
        })
        .get();
}

std::shared_ptr<LLMClient> LLMAPIKeyStore::makeClient(const LLMProviderConfiguration& configuration,
                                                      std::shared_ptr<LLMTransport> transport,
                                                      LLMAPIKeyStore* keys, const std::optional<Url>& endpointBase) {
    // This has to come first: shared() throws for the local server, which has no store to read.
    if (configuration.provider == LLMProvider::openAICompatible) {
        return LLMClientFactory::make(configuration, std::nullopt, std::move(transport), endpointBase);
    }
    // Checked before the read, so one provider's key is not passed to a client of the other.
    if (keys && keys->provider() != configuration.provider) {
        throw std::invalid_argument("the key store belongs to another provider");
    }
    LLMAPIKeyStore& store = keys ? *keys : shared(configuration.provider);
    // A missing key is no error here; the empty optional goes to the factory, which decides what
    // it means.
    std::optional<std::string> key = store.read();
    return LLMClientFactory::make(configuration, key, std::move(transport), endpointBase);
}

} // namespace mirvak
