// The feed engine under the update controller against a local HTTPS
// server whose certificate a test authority signed. The server stands in
// for updates.example.org on port 443 (the transport connects to it
// instead), so the download check sees the addresses a real feed uses.
#include "Mirvak/recorder/FeedUpdateEngine.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

// The server's handler reads feed and packageRequests through this fixture each time a request
// comes in, so a test can publish again and check again without starting another server. Tests
// publish first, then make an updater, then check.
class FeedUpdateEngineTest : public testing::Test {
protected:
    FeedUpdateEngineTest() { environment.set("MIRVAK_RUNNING_TESTS", "1"); }

    // Without a checksum given, the feed carries the real digest of package, so a download passes
    // unless a test hands in a wrong one. Publish before a check and not while one runs, since the
    // handler reads the same string.
    void publish(const std::string& version, const std::string& url, std::optional<std::string> sha = std::nullopt) {
        feed = nlohmann::json{{"version", version}, {"url", url}, {"sha256", sha.value_or(sha256Hex(package))}}.dump();
    }
    // A controller over a feed engine for this server.
    MirvakUpdater& updater(bool trustTestAuthority = true, std::optional<std::string> feedAddress = std::nullopt) {
        FeedUpdateEngine::Options options;
        options.feed = Url::parse(feedAddress.value_or("https://updates.example.org/feed.json"));
        options.currentVersion = "0.1.0";
        options.cacheFolder = folder.path() / "cache";
        // Left out, the server's certificate has no known signer, which is how a test gets a
        // connection that fails.
        if (trustTestAuthority) {
            options.certificateAuthorities = test::TestAuthority::shared().certificate().string();
        }
        options.connectTo = server.connectTo();
        // Each call replaces both the engine and the controller, so what an earlier engine
        // downloaded or reported does not carry over. The reference returned by an earlier call
        // must not be used afterwards.
        engine = std::make_shared<FeedUpdateEngine>(options);
        // Hooked up before start(), so a dialog asked for at any time after that is recorded. An
        // empty item stands for the dialog that says no newer version was found.
        engine->presentUpdate = [this](const std::optional<UpdateItem>& item) { presented.push_back(item); };
        made = std::make_unique<MirvakUpdater>(defaults, options.feed, engine);
        made->start();
        return *made;
    }
    // Needs a controller from updater() first. The wait runs the event loop, because the outcome
    // arrives through events after checkForUpdates has returned. A timeout here ends only this
    // helper; the calling test goes on to its own expectations.
    void check(bool userInitiated) {
        made->checkForUpdates(userInitiated);
        // Checks may open again while the engine still downloads what it
        // found; the cycle has ended when the engine is free as well.
        ASSERT_TRUE(processEventsUntil([&] { return made->canCheckForUpdates() && engine->canCheckNow(); }));
    }

    test::ScopedEnvironment environment;
    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::string feed;
    // The eight bytes an ar archive begins with, as a Debian package does, then 4096 filler bytes:
    // 4104 in all.
    std::string package = std::string("!<arch>\n") + std::string(4096, 'p');
    // Atomic because httplib runs handlers on threads of its own while the test reads and resets
    // the count. Requests for the feed are not counted.
    std::atomic<int> packageRequests{0};
    // Stands in for updates.example.org and mirror.example.org.
    test::FakeServer server{[this](const httplib::Request& request, httplib::Response& response) {
                                if (request.path == "/feed.json") {
                                    response.set_content(feed, "application/json");
                                } else if (request.path == "/mirvak.deb") {
                                    ++packageRequests;
                                    response.set_content(package, "application/vnd.debian.binary-package");
                                } else {
                                    response.status = 404;
                                }
                            },
                            test::FakeServer::Https{{"updates.example.org", "mirror.example.org"}}};
    // Kept here as well as given to the controller, so that tests can ask it directly for its
    // download.
    std::shared_ptr<FeedUpdateEngine> engine;
    std::unique_ptr<MirvakUpdater> made;
    std::vector<std::optional<UpdateItem>> presented;
};

TEST_F(FeedUpdateEngineTest, ABackgroundCheckKeepsAVerifiedDownloadFromTheFeedsHost) {
    publish("0.2.0", "https://updates.example.org/mirvak.deb");
    // With this on, a background check goes on to fetch the package; the test of found and missing
    // versions leaves it off and expects no request.
    defaults->setBoolean(MirvakUpdater::automaticInstallKey, true);
    auto& updates = updater();
    check(false);
    EXPECT_EQ(updates.status(), std::nullopt);
    EXPECT_EQ(updates.availableVersion(), "0.2.0");
    ASSERT_TRUE(engine->downloaded().has_value());
    EXPECT_EQ(engine->downloaded()->parent_path(), folder.path() / "cache");
    std::ifstream file(*engine->downloaded(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), package);
    EXPECT_FALSE(updates.installationPending()) << "this engine never installs";
    EXPECT_TRUE(presented.empty()) << "a background check shows no dialog";
}

TEST_F(FeedUpdateEngineTest, DownloadsThatFailTheirChecksEndTheCycleWithAnErrorAndKeepNothing) {
    // feed's download address | checksum | the package was requested | status
    const struct {
        // An empty status accepts any error text. The mirror is served by the same server, so its
        // zero requests show that the address was refused before anything was fetched, whereas the
        // wrong checksum can only be noticed after one download.
        const char* name;
        std::string url;
        std::optional<std::string> sha;
        int requests;
        std::string status;
    } cases[] = {
        {"a wrong checksum", "https://updates.example.org/mirvak.deb", std::string(64, '0'), 1,
         "The downloaded update does not match its checksum."},
        {"another host", "https://mirror.example.org/mirvak.deb", std::nullopt, 0, ""},
        {"another port", "https://updates.example.org:8443/mirvak.deb", std::nullopt, 0, ""},
    };
    defaults->setBoolean(MirvakUpdater::automaticInstallKey, true);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the count must start from zero for each of them.
        packageRequests = 0;
        publish("0.2.0", row.url, row.sha);
        auto& updates = updater();
        check(false);
        EXPECT_EQ(packageRequests, row.requests);
        ASSERT_TRUE(updates.status().has_value()) << "the cycle ended with an error";
        if (!row.status.empty()) {
            EXPECT_EQ(*updates.status(), row.status);
        }
        EXPECT_FALSE(engine->downloaded().has_value());
        // The engine's own answer is not enough: a rejected package could still lie in the cache
        // under its version's name.
        EXPECT_FALSE(fs::exists(folder.path() / "cache" / "mirvak-update-0.2.0.deb"));
    }
}

TEST_F(FeedUpdateEngineTest, ChecksReportFoundOrNoneAndOnlyTheUsersShowsADialog) {
    // feed version | user-initiated | available version | dialog shown (version or none)
    const struct {
        // An empty dialogs list means no dialog at all; a list holding one empty item means one
        // dialog without a version. So 0.0.9 against the running 0.1.0 gives the user a dialog but
        // no available version.
        const char* name;
        std::string version;
        bool user;
        std::optional<std::string> available;
        std::vector<std::optional<UpdateItem>> dialogs;
    } cases[] = {
        {"information only, newer", "0.10.0", false, "0.10.0", {}},
        {"information only, same", "0.1.0", false, std::nullopt, {}},
        {"user, newer", "0.1.1", true, "0.1.1", {UpdateItem{"0.1.1"}}},
        {"user, older", "0.0.9", true, std::nullopt, {std::nullopt}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The record outlives the engine, so dialogs of the previous row would otherwise count for
        // this one.
        presented.clear();
        publish(row.version, "https://updates.example.org/mirvak.deb");
        auto& updates = updater();
        check(row.user);
        EXPECT_EQ(updates.availableVersion(), row.available);
        EXPECT_EQ(presented, row.dialogs);
        EXPECT_EQ(packageRequests, 0) << "only background checks download";
    }
}

TEST_F(FeedUpdateEngineTest, AServerTheEngineDoesNotTrustOrNoFeedIsAFailure) {
    publish("0.2.0", "https://updates.example.org/mirvak.deb");
    {
        SCOPED_TRACE("certificate of an unknown authority");
        auto& updates = updater(false);
        check(false);
        ASSERT_TRUE(updates.status().has_value());
        EXPECT_EQ(updates.availableVersion(), std::nullopt);
    }
    {
        SCOPED_TRACE("no feed");
        // Built by hand because updater() always supplies a feed address, and here neither the
        // engine nor the controller may have one.
        FeedUpdateEngine::Options options;
        options.currentVersion = "0.1.0";
        auto quiet = std::make_shared<FeedUpdateEngine>(options);
        MirvakUpdater updates(defaults, std::nullopt, quiet);
        std::vector<std::string> alerts;
        updates.showCheckFailure = [&](const std::string& text) { alerts.push_back(text); };
        updates.start();
        // Called directly and not through check(): without a feed the status and the alert are
        // expected as soon as the call returns, with no events processed.
        updates.checkForUpdates(true);
        EXPECT_EQ(updates.status(), FeedUpdateEngine::packageManagerMessage);
        EXPECT_EQ(alerts, std::vector<std::string>{FeedUpdateEngine::packageManagerMessage});
    }
}

TEST(FeedUpdateEngine, ComparesDottedVersionsByNumber) {
    // candidate | current | newer
    const struct {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {
        {"0.10.0", "0.9.3", true}, {"0.1.0", "0.1.0", false}, {"0.1", "0.1.0", false},
        {"0.1.0.1", "0.1.0", true}, {"1.0.0", "0.99.99", true}, {"0.0.9", "0.1.0", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.candidate) + " vs " + row.current);
        EXPECT_EQ(FeedUpdateEngine::isNewer(row.candidate, row.current), row.newer);
    }
}

} // namespace
} // namespace mirvak
