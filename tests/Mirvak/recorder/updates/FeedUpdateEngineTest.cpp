// The feed engine under the update controller against a local HTTPS
// server whose certificate a test authority signed. The server stands in
// for updates.example.org on port 443 (the transport connects to it
// instead), so the download check sees the addresses a real feed uses.
#include "Mirvak/recorder/FeedUpdateEngine.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

void run(const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = "openssl";
    options.arguments = arguments;
    options.standardOutput = ChildProcess::Stream::null;
    options.standardError = ChildProcess::Stream::null;
    ChildProcess openssl(options);
    ASSERT_TRUE(openssl.wait().succeeded()) << arguments.front();
}

// A test authority and a server certificate for updates.example.org and
// mirror.example.org, made once for the program.
struct Certificates {
    fs::path authority, certificate, key;
};

const Certificates& certificates() {
    static const test::TemporaryFolder folder;
    static const Certificates made = [] {
        const fs::path dir = folder.path();
        Certificates result{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
        std::ofstream(dir / "names.ext") << "subjectAltName=DNS:updates.example.org,DNS:mirror.example.org\n";
        run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (dir / "ca.key").string(), "-out",
             result.authority.string(), "-days", "2", "-subj", "/CN=Mirvak Test Authority"});
        run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", result.key.string(), "-out",
             (dir / "server.csr").string(), "-subj", "/CN=updates.example.org"});
        run({"x509", "-req", "-in", (dir / "server.csr").string(), "-CA", result.authority.string(), "-CAkey",
             (dir / "ca.key").string(), "-CAcreateserial", "-out", result.certificate.string(), "-days", "2",
             "-extfile", (dir / "names.ext").string()});
        return result;
    }();
    return made;
}

class FeedUpdateEngineTest : public testing::Test {
protected:
    FeedUpdateEngineTest()
        : server(certificates().certificate.c_str(), certificates().key.c_str()) {
        environment.set("MIRVAK_RUNNING_TESTS", "1");
        server.Get("/feed.json", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(feed, "application/json");
        });
        server.Get("/mirvak.deb", [this](const httplib::Request&, httplib::Response& response) {
            ++packageRequests;
            response.set_content(package, "application/vnd.debian.binary-package");
        });
        // One request per connection, so that stopping waits for no idle one.
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        // Bound already: connections wait in the backlog until it serves.
        serving = std::thread([this] { server.listen_after_bind(); });
    }
    ~FeedUpdateEngineTest() override {
        server.stop();
        serving.join();
    }

    void publish(const std::string& version, const std::string& url, std::optional<std::string> sha = std::nullopt) {
        feed = nlohmann::json{{"version", version}, {"url", url}, {"sha256", sha.value_or(sha256Hex(package))}}.dump();
    }
    // A controller over a feed engine for this server.
    MirvakUpdater& updater(bool trustTestAuthority = true, std::optional<std::string> feedAddress = std::nullopt) {
        FeedUpdateEngine::Options options;
        options.feed = Url::parse(feedAddress.value_or("https://updates.example.org/feed.json"));
        options.currentVersion = "0.1.0";
        options.cacheFolder = folder.path() / "cache";
        if (trustTestAuthority) {
            options.certificateAuthorities = certificates().authority.string();
        }
        for (const char* host : {"updates.example.org", "mirror.example.org"}) {
            options.connectTo.push_back(std::string(host) + ":443:127.0.0.1:" + std::to_string(port));
        }
        engine = std::make_shared<FeedUpdateEngine>(options);
        engine->presentUpdate = [this](const std::optional<UpdateItem>& item) { presented.push_back(item); };
        made = std::make_unique<MirvakUpdater>(defaults, options.feed, engine);
        made->start();
        return *made;
    }
    void check(bool userInitiated) {
        made->checkForUpdates(userInitiated);
        // Checks may open again while the engine still downloads what it
        // found; the cycle has ended when the engine is free as well.
        ASSERT_TRUE(processEventsUntil([&] { return made->canCheckForUpdates() && engine->canCheckNow(); }));
    }

    test::ScopedEnvironment environment;
    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    httplib::SSLServer server;
    int port = 0;
    std::thread serving;
    std::string feed;
    std::string package = std::string("!<arch>\n") + std::string(4096, 'p');
    std::atomic<int> packageRequests{0};
    std::shared_ptr<FeedUpdateEngine> engine;
    std::unique_ptr<MirvakUpdater> made;
    std::vector<std::optional<UpdateItem>> presented;
};

TEST_F(FeedUpdateEngineTest, ABackgroundCheckKeepsAVerifiedDownloadFromTheFeedsHost) {
    publish("0.2.0", "https://updates.example.org/mirvak.deb");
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
        EXPECT_FALSE(fs::exists(folder.path() / "cache" / "mirvak-update-0.2.0.deb"));
    }
}

TEST_F(FeedUpdateEngineTest, ChecksReportFoundOrNoneAndOnlyTheUsersShowsADialog) {
    // feed version | user-initiated | available version | dialog shown (version or none)
    const struct {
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
        FeedUpdateEngine::Options options;
        options.currentVersion = "0.1.0";
        auto quiet = std::make_shared<FeedUpdateEngine>(options);
        MirvakUpdater updates(defaults, std::nullopt, quiet);
        std::vector<std::string> alerts;
        updates.showCheckFailure = [&](const std::string& text) { alerts.push_back(text); };
        updates.start();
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
