// Connecting and disconnecting remote calendar accounts end to end: the
// coordinator's sign-in listens on 127.0.0.1, a scripted browser follows
// the authorization page's redirect with a code and the state, and an HTTPS
// server standing in for Google's and Microsoft's hosts answers the code
// exchange, the revocation and the calendar lists. Secrets stay in memory.
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/calendar/CurlCalendarHTTPClient.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

// Compared with problem() character for character, so a change to the coordinator's wording has to
// be made here too.
constexpr const char* configurationText = "Register an OAuth desktop application and configure its client ID before "
                                          "connecting.";

class CalendarConnectionTest : public testing::Test {
protected:
    // Starts from the inert options and replaces the keyring, the HTTP client and the browser
    // opener. The null third argument means that no system calendar takes part, so the accounts
    // and events seen here come from the fake server alone.
    void SetUp() override {
        CalendarCoordinator::Options options = test::withInertAccounts();
        options.keyring = keyring;
        options.http = http;
        options.browser.opener = [this](const QUrl& page) { return follow(page); };
        coordinator = std::make_unique<CalendarCoordinator>(folder.path() / "support", defaults, nullptr,
                                                            std::move(options));
    }

    // The browser: records the page and, while `redirects`, comes back to
    // the redirect URI with a code and the page's state.
    bool follow(const QUrl& page) {
        // The page is recorded before `redirects` is looked at, so a test whose browser never
        // comes back can still wait for the page to open.
        pages.push_back(page);
        if (!redirects) {
            return true;
        }
        // The redirect URI is decoded because it is parsed as a URL of its own. The state stays
        // percent-encoded because it is pasted into another query string, where a decoded
        // ampersand or plus would change its meaning.
        const QUrlQuery query(page);
        const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
        auto socket = std::make_unique<QTcpSocket>();
        const std::string request = "GET /calendar-oauth?code=the-code&state=" +
                                    query.queryItemValue("state", QUrl::FullyEncoded).toStdString() +
                                    " HTTP/1.1\r\nHost: " + redirect.host().toStdString() + "\r\n\r\n";
        // The unique_ptr moves into `browsers` below, but the socket itself stays at the same
        // address, so the raw pointer remains good for the slot. The request is captured by value
        // because the slot runs after follow() has returned.
        QTcpSocket* raw = socket.get();
        QObject::connect(raw, &QTcpSocket::connected, raw, [raw, request] {
            raw->write(request.data(), static_cast<qint64>(request.size()));
        });
        raw->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(redirect.port()));
        // Destroying the socket at the end of follow() would close the connection before the
        // request is written, so it is kept for the life of the fixture.
        browsers.push_back(std::move(socket));
        return true;
    }

    // Connects and waits for the flow's end.
    void connect(CalendarProvider provider, const std::string& label, const std::string& clientID,
                 const std::string& secret = {}) {
        bool ended = false;
        // The callback runs on success and on refusal alike, which is why the blank-input rows can
        // use this helper. A failed ASSERT leaves this helper but not the calling test, so callers
        // check the account count themselves before indexing.
        coordinator->connect(provider, label, clientID, secret, [&] { ended = true; });
        ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    }
    // A finished connection has queued a refresh that lists the calendars
    // again; it is started here so that it ends before the next step
    // instead of answering that step's calendar list.
    void idle() {
        // Delivers the queued refresh at once. Without it both flags could still be false on the
        // first check below, and the wait would end before the refresh had begun.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(processEventsUntil([&] { return !coordinator->busy() && !coordinator->connecting(); }));
    }

    // Returns copies in the order the server recorded them. The record is never reset within a
    // test, so a test with several steps has to compare counts before and after a step.
    std::vector<test::RecordedRequest> requests(const std::string& path) const {
        std::vector<test::RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }
    // Looks a keyring item up by its key. An account's tokens lie under its bare id, its
    // configuration under "config." and the id, and the provider's latest configuration under
    // "config." and the provider's name.
    std::optional<std::string> item(const std::string& account) {
        return keyring->readData(account);
    }

    // Declared first and so destroyed last, after the members that were given paths inside it.
    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    // Shared with the keyring below, so that a test can count the stored items without knowing
    // their keys.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<CalendarKeyringStore> keyring =
        std::make_shared<CalendarKeyringStore>(CalendarKeyringStore::defaultService, secrets);
    // Guards the two gate pointers: the server's handler reads them on a thread other than the
    // test's. They are declared before the server, so they exist before its first request and
    // outlive it.
    std::mutex mutex;
    // While set, the calendar list waits for it (after opening `listArrived`).
    std::shared_ptr<test::Gate> holdList;
    std::shared_ptr<test::Gate> listArrived;
    // One handler serves all four hosts and tells requests apart by path alone. The token check is
    // a substring match and comes first, so it covers the exchange path of either provider.
    test::FakeServer server{
        [this](const httplib::Request& request, httplib::Response& response) {
            const std::string& path = request.path;
            if (path.find("token") != std::string::npos) {
                response.set_content(
                    R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":3600,"token_type":"Bearer"})",
                    "application/json");
            } else if (path == "/revoke") {
                response.set_content("{}", "application/json");
            } else if (path == "/calendar/v3/users/me/calendarList" || path == "/v1.0/me/calendars") {
                std::shared_ptr<test::Gate> hold;
                {
                    // The lock covers the copying of the pointer and the opening of `listArrived`,
                    // not the wait. Waiting with it held would stall other list requests and a
                    // test that wants to change the gates. The copied pointer keeps the gate alive
                    // during the wait.
                    std::lock_guard lock(mutex);
                    hold = holdList;
                    if (listArrived) {
                        listArrived->open();
                    }
                }
                if (hold) {
                    hold->wait();
                }
                // For Google this gives
                // {"items":[{"id":"primary","summary":"Work"},{"id":"team","summary":"Team"}]};
                // for Microsoft the same two calendars appear under "value" with "name".
                const std::string key = path == "/v1.0/me/calendars" ? "value" : "items";
                const std::string name = path == "/v1.0/me/calendars" ? "name" : "summary";
                response.set_content(R"({")" + key + R"(":[{"id":"primary",")" + name + R"(":"Work"},{"id":"team",")" +
                                         name + R"(":"Team"}]})",
                                     "application/json");
            } else {
                // Answers the event requests. Both list keys are present and empty, so the one
                // body reads as "no events" for either provider.
                response.set_content(R"({"items":[],"value":[],"nextSyncToken":"sync-1"})", "application/json");
            }
        },
        test::FakeServer::Https{{"oauth2.googleapis.com", "www.googleapis.com", "login.microsoftonline.com",
                                 "graph.microsoft.com"}}};
    // Accepts the test authority's certificate and has connections to the four hosts led to the
    // fake server. It needs the server's connection details, so it must be declared after it.
    std::shared_ptr<CurlCalendarHTTPClient> http = std::make_shared<CurlCalendarHTTPClient>(
        CurlCalendarHTTPClient::Options{test::TestAuthority::shared().certificate().string(), server.connectTo(), {}});
    std::vector<QUrl> pages;
    bool redirects = true;
    std::vector<std::unique_ptr<QTcpSocket>> browsers;
    // Declared last and so destroyed first, while the browser sockets, the HTTP client and the
    // server it works with still exist.
    std::unique_ptr<CalendarCoordinator> coordinator;
};

TEST_F(CalendarConnectionTest, AConnectionSelectsEveryCalendarAndStoresItsConfiguration) {
    // The spaces are part of the test: the label must keep them, the client ID must lose them.
    connect(CalendarProvider::google, " Work account ", " client-1 ");
    EXPECT_EQ(coordinator->problem(), std::nullopt);
    EXPECT_FALSE(coordinator->connecting());
    EXPECT_EQ(coordinator->connectionID(), std::nullopt);
    ASSERT_EQ(coordinator->accounts().size(), 1u);
    const CalendarAccount account = coordinator->accounts()[0];
    EXPECT_EQ(account.label, " Work account ");
    EXPECT_EQ(account.provider, CalendarProvider::google);
    EXPECT_EQ(account.calendarIDs, (std::set<std::string>{"primary", "team"}));
    EXPECT_EQ(coordinator->availableCalendars().at(account.id).size(), 2u);
    EXPECT_EQ(coordinator->sources().count(account.id), 1u);
    // The code went to the token endpoint with the redirect the flow used.
    const auto exchanges = requests("/token");
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_NE(exchanges[0].body.find("code=the-code"), std::string::npos);
    EXPECT_NE(exchanges[0].body.find("client_id=client-1"), std::string::npos);
    // An empty secret is stored as none, the client id trimmed.
    for (const std::string& name : {std::string("config.google"), "config." + account.id}) {
        SCOPED_TRACE(name);
        const std::optional<std::string> stored = item(name);
        ASSERT_TRUE(stored.has_value());
        const nlohmann::json configuration = nlohmann::json::parse(*stored);
        EXPECT_EQ(configuration.at("clientID"), "client-1");
        EXPECT_FALSE(configuration.contains("clientSecret"));
    }
    EXPECT_TRUE(item(account.id).has_value());
    // The accounts are stored; one refresh reads each calendar's events.
    EXPECT_TRUE(defaults->data(CalendarCoordinator::accountsKey).has_value());
    idle();
    // Waiting for at least two requests lets the wait end even if too many arrive. The idle()
    // after it gives a surplus refresh time to show up, and the exact counts then catch it.
    ASSERT_TRUE(processEventsUntil([&] {
        return requests("/calendar/v3/calendars/primary/events").size() + requests("/calendar/v3/calendars/team/events").size() >= 2;
    }));
    idle();
    EXPECT_EQ(requests("/calendar/v3/calendars/primary/events").size(), 1u);
    EXPECT_EQ(requests("/calendar/v3/calendars/team/events").size(), 1u);
}

TEST_F(CalendarConnectionTest, ABlankClientIDOrLabelIsTheConfigurationProblem) {
    // name | label | client id
    struct Row {
        const char* name;
        const char* label;
        const char* clientID;
    };
    // Whitespace of several kinds counts as blank, not just the empty string.
    const std::vector<Row> rows = {
        {"blank client id", "Work", " \t "},
        {"blank label", " \n ", "client-1"},
        {"both empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        connect(CalendarProvider::google, row.label, row.clientID);
        EXPECT_EQ(coordinator->problem(), configurationText);
        EXPECT_FALSE(coordinator->connecting());
        EXPECT_TRUE(coordinator->accounts().empty());
        // `pages` is not cleared between rows, so this also holds for the rows before. The refusal
        // has to come before the browser is opened.
        EXPECT_TRUE(pages.empty());
        EXPECT_EQ(secrets->itemCount(), 0u);
    }
}

TEST_F(CalendarConnectionTest, AStoredSecretIsKeptAsTyped) {
    // The client ID is trimmed on storing, the secret is not.
    connect(CalendarProvider::google, "Work", "client-1", " the secret ");
    const nlohmann::json configuration = nlohmann::json::parse(*item("config.google"));
    EXPECT_EQ(configuration.at("clientSecret"), " the secret ");
}

TEST_F(CalendarConnectionTest, CancellingDuringTheBrowserWaitLeavesNothing) {
    // Keeps the flow waiting for the redirect, so the cancel below falls before the code exchange.
    redirects = false;
    bool ended = false;
    coordinator->connect(CalendarProvider::google, "Work", "client-1", "", [&] { ended = true; });
    ASSERT_TRUE(processEventsUntil([&] { return !pages.empty(); }));
    EXPECT_TRUE(coordinator->connecting());
    // As the connection sheet cancels.
    coordinator->setConnectionID(std::nullopt);
    // Ends the browser wait with the cancelled error. The connection ID is already cleared by
    // then, so the resumed flow finds itself given up. A cancel is not a problem to show, hence
    // the empty problem().
    coordinator->browser().finish(std::make_exception_ptr(CalendarServiceError(CalendarServiceError::Kind::cancelled)));
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_FALSE(coordinator->connecting());
    EXPECT_EQ(coordinator->problem(), std::nullopt);
    EXPECT_TRUE(coordinator->accounts().empty());
    // Not even "config.google" remains, whereas a cancel after the exchange leaves that item
    // behind.
    EXPECT_EQ(secrets->itemCount(), 0u);
    EXPECT_TRUE(requests("/token").empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "support" / "calendar-cache"));
}

// A cancel after the code exchange must not leave the new grant alive at
// the provider: it is revoked before the tokens are deleted.
TEST_F(CalendarConnectionTest, CancellingAfterTheExchangeRevokesTheNewGrant) {
    // An account that already exists shows that the cancel removes the data of the new connection
    // and nothing else.
    connect(CalendarProvider::google, "First", "client-0");
    ASSERT_EQ(coordinator->accounts().size(), 1u);
    idle();
    {
        std::lock_guard lock(mutex);
        // Both gates are set under one lock, so a list request sees either none or both.
        holdList = std::make_shared<test::Gate>();
        listArrived = std::make_shared<test::Gate>();
    }
    bool ended = false;
    coordinator->connect(CalendarProvider::google, "Work", "client-1", "", [&] { ended = true; });
    // The calendar list is requested with a token, so once it arrives the exchange is over and a
    // grant exists to be revoked.
    ASSERT_TRUE(processEventsUntil([&] { return listArrived->isOpen(); }));
    coordinator->setConnectionID(std::nullopt);
    holdList->open();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_EQ(coordinator->problem(), std::nullopt);
    ASSERT_EQ(coordinator->accounts().size(), 1u);
    EXPECT_EQ(coordinator->accounts()[0].label, "First");
    const auto revocations = requests("/revoke");
    // The revocation names the refresh token, not the access token.
    ASSERT_EQ(revocations.size(), 1u);
    EXPECT_NE(revocations[0].body.find("token=refresh-1"), std::string::npos);
    // Only the first account's items and the provider's last configuration.
    const std::string first = coordinator->accounts()[0].id;
    // Three items: the first account's tokens, its configuration, and "config.google", which now
    // holds the cancelled attempt's client-1 in place of client-0.
    EXPECT_EQ(secrets->itemCount(), 3u);
    EXPECT_TRUE(item(first).has_value());
    EXPECT_TRUE(item("config." + first).has_value());
    EXPECT_EQ(nlohmann::json::parse(*item("config.google")).at("clientID"), "client-1");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "support" / "calendar-cache")) {
        EXPECT_EQ(entry.path().stem().string(), first);
    }
}

TEST_F(CalendarConnectionTest, TwoAccountsOfOneProviderKeepSeparateItems) {
    connect(CalendarProvider::outlook, "Work", "client-1");
    idle();
    connect(CalendarProvider::outlook, "Home", "client-2");
    idle();
    ASSERT_EQ(coordinator->accounts().size(), 2u);
    const CalendarAccount& work = coordinator->accounts()[0];
    const CalendarAccount& home = coordinator->accounts()[1];
    EXPECT_NE(work.id, home.id);
    EXPECT_EQ(work.label, "Work");
    EXPECT_EQ(home.label, "Home");
    EXPECT_EQ(nlohmann::json::parse(*item("config." + work.id)).at("clientID"), "client-1");
    EXPECT_EQ(nlohmann::json::parse(*item("config." + home.id)).at("clientID"), "client-2");
    // The provider's item follows the latest connection, while each account's own item keeps the
    // client ID it was connected with.
    EXPECT_EQ(nlohmann::json::parse(*item("config.outlook")).at("clientID"), "client-2");
    // Microsoft's redirect names the loopback host.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(QUrlQuery(pages[0]).queryItemValue("redirect_uri", QUrl::FullyDecoded).startsWith("http://localhost:"));
}

TEST_F(CalendarConnectionTest, DisconnectingRevokesWhenConfiguredAndRemovesTheAccountsData) {
    // name | the account's configuration is still stored | revocations sent
    struct Row {
        const char* name;
        bool configured;
        std::size_t revocations;
    };
    const std::vector<Row> rows = {
        {"configured", true, 1},
        {"without configuration", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Requests add up over the rows. In the second row one revocation is already on record, so
        // the difference is what must be 0.
        const std::size_t before = requests("/revoke").size();
        connect(CalendarProvider::google, "Work", "client-1");
        idle();
        ASSERT_EQ(coordinator->accounts().size(), 1u);
        // A copy, because disconnecting removes the entry from the coordinator's list while the
        // checks below still need its id.
        const CalendarAccount account = coordinator->accounts()[0];
        const std::filesystem::path cache = coordinator->cacheFile(account.id);
        // Without this check the file's absence after disconnecting would prove nothing.
        ASSERT_TRUE(std::filesystem::exists(cache));
        if (!row.configured) {
            // Deletes the account's own item and leaves "config.google" in place. No revocation
            // follows, so the provider's copy does not stand in for the account's.
            keyring->deleteItem("config." + account.id);
        }
        bool ended = false;
        coordinator->disconnect(account, [&] { ended = true; });
        ASSERT_TRUE(processEventsUntil([&] { return ended; }));
        EXPECT_EQ(coordinator->problem(), std::nullopt);
        EXPECT_TRUE(coordinator->accounts().empty());
        EXPECT_EQ(coordinator->availableCalendars().count(account.id), 0u);
        EXPECT_EQ(coordinator->sources().count(account.id), 0u);
        EXPECT_FALSE(item(account.id).has_value());
        EXPECT_FALSE(item("config." + account.id).has_value());
        EXPECT_FALSE(std::filesystem::exists(cache));
        EXPECT_EQ(requests("/revoke").size() - before, row.revocations);
        // Lets a refresh queued by this row end before the next row connects and counts.
        idle();
    }
}

} // namespace
} // namespace mirvak
