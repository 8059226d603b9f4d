#include "Mirvak/calendar/CalendarKeyringStore.h"
#include "MirvakCore/platform/SecretStore.h"
#include "tests/support/PrivateKeyring.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

constexpr const char* accountID = "6F0C1A52-3B5E-4C8F-9D61-0A2B3C4D5E6F";

// The real keyring on a private bus: a second save updates the one item, and
// tokens with and without a refresh token read back equal.
TEST(CalendarKeyringTest, TokensRoundTripThroughTheKeyring) {
    test::PrivateKeyring keyring;
    ASSERT_TRUE(keyring.started());
    CalendarKeyringStore store(CalendarKeyringStore::defaultService, SecretStore::system());
    const CalendarOAuthTokens first{"access-1", std::string("refresh-1"), Date{1'741'770'000}};
    const CalendarOAuthTokens second{"access-2", std::nullopt, Date{1'741'773'600.25}};
    EXPECT_FALSE(store.readTokens(accountID));
    store.saveTokens(first, accountID);
    EXPECT_EQ(store.readTokens(accountID), first);
    store.saveTokens(second, accountID);
    EXPECT_EQ(store.readTokens(accountID), second);
    store.saveConfiguration({CalendarProvider::outlook, "client", std::nullopt}, std::string(accountID));
    EXPECT_EQ(store.loadConfiguration(CalendarProvider::outlook, std::string(accountID))->clientID, "client");
    EXPECT_EQ(store.readTokens(accountID), second) << "the configuration is an item of its own";
    store.deleteTokens(accountID);
    EXPECT_FALSE(store.readTokens(accountID));
    EXPECT_NO_THROW(store.deleteTokens(accountID));
}

} // namespace
} // namespace mirvak
