/*
 * Checks how provider keys are kept in a secret store and turned into clients. Both key stores of
 * the fixture share one in-memory secret store, which counts its operations and can be told to
 * fail, so a test sees what one provider's calls do to the other's key. Saving, reading and
 * removing report trouble as CatalogError; making a client adds LLMError for a missing key or a
 * bad configuration.
 */
#include "Mirvak/assistant/LLMAPIKeyStore.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMError.h"
#include "tests/support/MemorySecretStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mirvak {
namespace {

class LLMAPIKeyStoreTest : public ::testing::Test {
protected:
    // Declared before the two key stores, because members are initialised in order and both take
    // this pointer.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    LLMAPIKeyStore openAI{LLMProvider::openAI, secrets};
    LLMAPIKeyStore anthropic{LLMProvider::anthropic, secrets};
};

// Returns the text of a CatalogError. Another exception type passes through and fails the test, so
// a comparison also proves the type.
template <class F>
std::string catalogMessage(F&& operation) {
    try {
        operation();
    } catch (const CatalogError& error) {
        return error.what();
    }
    return "(no failure)";
}

TEST_F(LLMAPIKeyStoreTest, SaveReadUpdateRemove) {
    EXPECT_EQ(openAI.read(), std::nullopt);
    // Removing a key that was not stored is no error.
    EXPECT_NO_THROW(openAI.remove());

    // Space around a key is trimmed: "  sk-first \n" is read back as "sk-first".
    openAI.save("  sk-first \n");
    EXPECT_EQ(openAI.read(), "sk-first");
    openAI.save("sk-second");
    EXPECT_EQ(openAI.read(), "sk-second");
    // The second save replaced the first item; it did not add one.
    EXPECT_EQ(secrets->itemCount(), 1u);
    // Each provider has its own item.
    EXPECT_EQ(anthropic.read(), std::nullopt);
    anthropic.save("ak");
    // Pins the names the keys are stored under. With other names, keys saved earlier would not be
    // found.
    EXPECT_EQ(secrets->read("local.mirvak.recorder.anthropic", "summary-api-key"), "ak");
    EXPECT_EQ(secrets->read("local.mirvak.recorder.openai", "summary-api-key"), "sk-second");

    openAI.remove();
    EXPECT_EQ(openAI.read(), std::nullopt);
    EXPECT_EQ(anthropic.read(), "ak");
}

TEST_F(LLMAPIKeyStoreTest, InvalidKeysAreRefusedAndTheStoredKeyStays) {
    openAI.save("sk-kept");
    anthropic.save("ak-kept");
    // Empty, blank, and broken by a line break inside. A line break at the end is only trimmed, as
    // the test above shows.
    const char* invalid[] = {"", "   ", "\n\t ", "sk-one\nsk-two", "sk-one\rsk-two"};
    for (const char* key : invalid) {
        SCOPED_TRACE(key);
        EXPECT_EQ(catalogMessage([&] { openAI.save(key); }), "Enter a valid OpenAI API key.");
        EXPECT_EQ(catalogMessage([&] { anthropic.save(key); }), "Enter a valid Anthropic API key.");
    }
    EXPECT_EQ(openAI.read(), "sk-kept");
    EXPECT_EQ(anthropic.read(), "ak-kept");
}

TEST_F(LLMAPIKeyStoreTest, KeyringFailuresCarryTheUserText) {
    anthropic.save("ak-kept");
    secrets->setFailure("locked");
    EXPECT_EQ(catalogMessage([&] { openAI.read(); }),
              "Mirvak cannot read its OpenAI key from the keyring (locked). Save the key again in Settings → AI.");
    EXPECT_EQ(catalogMessage([&] { anthropic.read(); }),
              "Mirvak cannot read its Anthropic key from the keyring (locked). Save the key again in Settings → AI.");
    // The wording differs between the two stores: "save" for OpenAI, which holds no key here, and
    // "update" for Anthropic, which holds one.
    EXPECT_EQ(catalogMessage([&] { openAI.save("sk"); }),
              "Could not save the OpenAI key to the keyring (locked).");
    EXPECT_EQ(catalogMessage([&] { anthropic.save("ak"); }),
              "Could not update the Anthropic key in the keyring (locked).");
    EXPECT_EQ(catalogMessage([&] { openAI.remove(); }),
              "Could not remove the OpenAI key from the keyring (locked).");
    // With the failure lifted the old key is back, so the refused save of "ak" changed nothing.
    secrets->setFailure(std::nullopt);
    EXPECT_EQ(anthropic.read(), "ak-kept");
}

TEST_F(LLMAPIKeyStoreTest, LocalServerClientNeverTouchesTheKeyring) {
    // A touch of the keyring would now fail, and the operation count below also catches one whose
    // error was swallowed.
    secrets->setFailure("no bus");
    auto configuration = LLMProviderConfiguration::make(LLMProvider::openAICompatible, "m");
    auto client = LLMAPIKeyStore::makeClient(configuration, CurlLLMTransport::shared(), &openAI);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->configuration(), configuration);
    EXPECT_EQ(secrets->operationCount(), 0);
}

TEST_F(LLMAPIKeyStoreTest, CloudClientReadsTheKeyOrFailsAsTheFactoryDoes) {
    auto configuration = LLMProviderConfiguration::openAIDefault();
    try {
        LLMAPIKeyStore::makeClient(configuration, CurlLLMTransport::shared(), &openAI);
        FAIL() << "a client without a key";
    } catch (const LLMError& error) {
        EXPECT_EQ(error.kind(), LLMError::Kind::missingAPIKey);
    }

    openAI.save("sk-test");
    auto client = LLMAPIKeyStore::makeClient(configuration, CurlLLMTransport::shared(), &openAI);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->configuration(), configuration);

    // A keyring failure passes unchanged, not as a missing key.
    secrets->setFailure("locked");
    EXPECT_EQ(catalogMessage([&] { LLMAPIKeyStore::makeClient(configuration, CurlLLMTransport::shared(), &openAI); }),
              "Mirvak cannot read its OpenAI key from the keyring (locked). Save the key again in Settings → AI.");
}

TEST_F(LLMAPIKeyStoreTest, AnInvalidConfigurationFailsBeforeAnyClient) {
    // A key is present, so the failure can only come from the model name, which make() itself lets
    // through.
    anthropic.save("ak");
    auto configuration = LLMProviderConfiguration::make(LLMProvider::anthropic, "bad|model");
    try {
        LLMAPIKeyStore::makeClient(configuration, CurlLLMTransport::shared(), &anthropic);
        FAIL() << "an invalid configuration made a client";
    } catch (const LLMError& error) {
        EXPECT_EQ(error.kind(), LLMError::Kind::invalidConfiguration);
    }
}

} // namespace
} // namespace mirvak
