/*
 * Exercises the calendar credential store against an in-memory secret store, so that what is saved
 * can be checked both through the store's own load methods and as raw items in the backend. Tokens
 * are kept under the bare account id, configurations under "config." followed by a provider name
 * or an account id, and both share one service name. The tests cover round trips, replacement,
 * refused configurations, backend failures and malformed items. GoogleTest builds a new fixture
 * for each test, so no items carry over between them.
 */
#include "Mirvak/calendar/CalendarKeyringStore.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/MemorySecretStore.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr const char* accountID = "6F0C1A52-3B5E-4C8F-9D61-0A2B3C4D5E6F";
constexpr const char* service = "local.mirvak.recorder.calendars";

class CalendarKeyringStoreTest : public testing::Test {
protected:
    // Must stay declared before the store, because members are initialized in declaration order
    // and the store's initializer uses this pointer. Both then work on the same items.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    CalendarKeyringStore store{service, secrets};
};

TEST_F(CalendarKeyringStoreTest, NothingSavedReadsAsNothing) {
    EXPECT_FALSE(store.readTokens(accountID));
    EXPECT_FALSE(store.loadConfiguration(CalendarProvider::google, std::nullopt));
    EXPECT_FALSE(store.loadConfiguration(CalendarProvider::google, std::string(accountID)));
    // Deleting an absent item counts as success, so callers need not check first.
    EXPECT_NO_THROW(store.deleteTokens(accountID));
    EXPECT_EQ(secrets->itemCount(), 0u);
}

TEST_F(CalendarKeyringStoreTest, TokensRoundTripAndASecondSaveReplacesTheFirst) {
    // The half second makes the equality check below fail if the expiry loses its fraction on the
    // way through JSON.
    const CalendarOAuthTokens first{"access-1", std::string("refresh-1"), Date{1'741'770'000.5}};
    const CalendarOAuthTokens second{"access-2", std::nullopt, Date{1'741'773'600}};
    store.saveTokens(first, accountID);
    EXPECT_EQ(store.readTokens(accountID), first);
    store.saveTokens(second, accountID);
    EXPECT_EQ(secrets->itemCount(), 1u);
    // The second tokens have no refresh token, so equality also proves that "refresh-1" is not
    // merged in from the replaced item.
    EXPECT_EQ(store.readTokens(accountID), second);

    // Stored as JSON under the account id, the expiry as seconds since 2001.
    const nlohmann::json stored = json::parse(*secrets->read(service, accountID));
    EXPECT_EQ(stored.at("accessToken"), "access-2");
    EXPECT_FALSE(stored.contains("refreshToken"));
    // With these numbers the stored value is 763,466,400.
    EXPECT_DOUBLE_EQ(stored.at("expiresAt").get<double>(), 1'741'773'600 - 978'307'200.0);

    store.deleteTokens(accountID);
    EXPECT_FALSE(store.readTokens(accountID));
}

TEST_F(CalendarKeyringStoreTest, ConfigurationsLandUnderTheProviderOrTheAccount) {
    const CalendarOAuthConfiguration shared{CalendarProvider::google, "client-a", std::nullopt};
    const CalendarOAuthConfiguration own{CalendarProvider::google, "client-b", std::string("secret")};
    store.saveConfiguration(shared, std::nullopt);
    store.saveConfiguration(own, std::string(accountID));
    EXPECT_TRUE(secrets->read(service, "config.google"));
    EXPECT_TRUE(secrets->read(service, std::string("config.") + accountID));
    EXPECT_EQ(store.loadConfiguration(CalendarProvider::google, std::nullopt), shared);
    // The account id alone selects the item: asking for outlook still yields the configuration
    // saved with google.
    EXPECT_EQ(store.loadConfiguration(CalendarProvider::outlook, std::string(accountID)), own);
    // Without an account the provider picks the key, and the google entry does not stand in for
    // outlook.
    EXPECT_FALSE(store.loadConfiguration(CalendarProvider::outlook, std::nullopt));
    const nlohmann::json stored = json::parse(*secrets->read(service, "config.google"));
    EXPECT_FALSE(stored.contains("clientSecret"));
}

TEST_F(CalendarKeyringStoreTest, AnUnconfiguredConfigurationIsRefusedAndNothingStored) {
    // Two separate grounds for refusal: a client id of nothing but whitespace, and the apple
    // provider even with a usable client id.
    for (const CalendarOAuthConfiguration& refused :
         {CalendarOAuthConfiguration{CalendarProvider::google, " \n\t ", std::nullopt},
          CalendarOAuthConfiguration{CalendarProvider::apple, "client", std::nullopt}}) {
        SCOPED_TRACE(std::string(toString(refused.provider)));
        try {
            store.saveConfiguration(refused, std::nullopt);
            ADD_FAILURE() << "saved";
        } catch (const CalendarServiceError& error) {
            EXPECT_EQ(error.kind(), CalendarServiceError::Kind::configuration);
        }
        EXPECT_EQ(secrets->itemCount(), 0u);
    }
}

TEST_F(CalendarKeyringStoreTest, KeyringFailuresSayWhatFailedWithTheStoresStatus) {
    // Seeded before any failure is set, so that writing this key again is an update, while saving
    // tokens for the account, which has no item, is a create.
    store.writeData("{}", "config.google");
    // name | operation | message
    const std::vector<std::tuple<const char*, std::function<void()>, std::string>> rows = {
        {"read", [&] { store.readTokens(accountID); },
         "Calendar credentials could not be read from the keyring (locked). Reconnect the account."},
        {"update", [&] { store.writeData("{}", "config.google"); },
         "Calendar credentials could not be updated in the keyring (locked)."},
        {"create", [&] { store.saveTokens(CalendarOAuthTokens{"a", std::nullopt, Date{0}}, accountID); },
         "Calendar credentials could not be saved to the keyring (locked)."},
        {"remove", [&] { store.deleteItem("config.google"); },
         "Calendar credentials could not be removed from the keyring (locked)."},
    };
    for (const auto& [name, operation, message] : rows) {
        SCOPED_TRACE(name);
        secrets->setFailure("locked");
        try {
            operation();
            ADD_FAILURE() << "succeeded";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.description(), message);
        }
        // The failure is lifted before the checks, which read the same backend.
        secrets->setFailure(std::nullopt);
        EXPECT_EQ(secrets->itemCount(), 1u);
        EXPECT_EQ(secrets->read(service, "config.google"), "{}") << "the stored item is untouched";
    }
}

TEST_F(CalendarKeyringStoreTest, MalformedItemsThrowAndStayAsTheyAre) {
    store.writeData("not json", accountID);
    // This one parses as JSON but lacks the client id, so it covers missing fields rather than bad
    // syntax.
    store.writeData(R"({"provider":"google"})", "config.google");
    EXPECT_ANY_THROW(store.readTokens(accountID));
    EXPECT_ANY_THROW(store.loadConfiguration(CalendarProvider::google, std::nullopt));
    EXPECT_EQ(secrets->read(service, accountID), "not json");
}

} // namespace
} // namespace mirvak
