#pragma once

#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LLMProvider.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/llm/LLMTransport.h"
#include "MirvakCore/platform/SecretStore.h"
#include "MirvakCore/platform/Url.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The API key of one cloud provider, kept in the user's keyring (service
// "local.mirvak.recorder.<provider>", account "summary-api-key") and never
// in a file or a log. Operations of one store run one at a time on its
// executor; every failure is a `CatalogError::invalid` with the text the
// user sees. The local model server has no key and no store.
class LLMAPIKeyStore {
public:
    static constexpr std::string_view account = "summary-api-key";

    // The two stores of the process, over the system keyring, made on
    // first use and kept.
    static LLMAPIKeyStore& openAI();
    static LLMAPIKeyStore& anthropic();
    // The shared store of a cloud provider; throws `std::invalid_argument`
    // for the local server.
    static LLMAPIKeyStore& shared(LLMProvider provider);

    // A store of `provider` (OpenAI or Anthropic) over any secret store.
    LLMAPIKeyStore(LLMProvider provider, std::shared_ptr<SecretStore> secrets);

    LLMProvider provider() const { return provider_; }
    const std::string& service() const { return service_; }

    // The stored key as stored, or nothing when there is none. Never asks
    // the user to unlock anything.
    std::optional<std::string> read();
    // Trims the key and stores it, replacing any stored key. An empty key
    // or one holding a line break is refused and nothing is touched.
    void save(std::string_view key);
    // Succeeds when no key is stored.
    void remove();

    // The client of the configuration over the transport. The local server
    // needs no key and the keyring is not touched; a cloud provider's key
    // is read from `keys` (the shared store of the provider when null).
    // Failures of the read and of the client factory pass unchanged.
    // `endpointBase` is the factory's test-only replacement of the cloud
    // providers' host.
    static std::shared_ptr<LLMClient> makeClient(const LLMProviderConfiguration& configuration,
                                                 std::shared_ptr<LLMTransport> transport,
                                                 LLMAPIKeyStore* keys = nullptr,
                                                 const std::optional<Url>& endpointBase = std::nullopt);

private:
    std::string name() const;

    LLMProvider provider_;
    std::string service_;
    std::shared_ptr<SecretStore> secrets_;
    SerialExecutor executor_;
};

} // namespace mirvak
