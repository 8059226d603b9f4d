// The update controller against a scripted engine: every call the
// controller makes is logged, and the test plays the engine's reports.
#include "Mirvak/recorder/MirvakUpdater.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::ScopedEnvironment;
using test::TemporaryFolder;

class ScriptedEngine : public UpdateEngine {
public:
    void setListener(Listener* listener) override { this->listener = listener; }
    void start() override {
        log.push_back("start");
        if (startFailure) {
            throw Error(*startFailure);
        }
    }
    bool canCheckNow() const override { return canCheck; }
    void checkUserInitiated() override { log.push_back("user"); }
    void checkInBackground() override { log.push_back("background"); }
    void checkInformationOnly() override { log.push_back("information"); }
    void setAutomaticChecks(bool on) override { log.push_back(std::string("automaticChecks=") + (on ? "1" : "0")); }
    void setAutomaticDownloads(bool on) override {
        log.push_back(std::string("automaticDownloads=") + (on ? "1" : "0"));
    }

    Listener* listener = nullptr;
    std::vector<std::string> log;
    std::optional<std::string> startFailure;
    bool canCheck = true;
};

class MirvakUpdaterTest : public testing::Test {
protected:
    MirvakUpdaterTest() {
        environment.set("MIRVAK_RUNNING_TESTS", "1");
    }
    MirvakUpdater& updater() {
        if (!made) {
            made = std::make_unique<MirvakUpdater>(defaults, Url::parse("https://updates.example.org/feed.json"), engine);
            made->showCheckFailure = [this](const std::string& text) { alerts.push_back(text); };
            made->confirmRestart = [this] {
                ++questions;
                if (whileAsking) {
                    whileAsking();
                }
                return answer;
            };
        }
        return *made;
    }

    ScopedEnvironment environment;
    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::unique_ptr<MirvakUpdater> made;
    std::vector<std::string> alerts;
    int questions = 0;
    bool answer = true;
    std::function<void()> whileAsking;
};

TEST_F(MirvakUpdaterTest, StartsOnceAndUnderTestsSchedulesNothing) {
    auto& updates = updater();
    EXPECT_FALSE(updates.canCheckForUpdates());
    updates.checkForUpdates(true);
    EXPECT_TRUE(engine->log.empty()) << "no check before start";
    updates.start();
    updates.start();
    EXPECT_EQ(engine->log, (std::vector<std::string>{"automaticChecks=0", "automaticDownloads=0"}));
    EXPECT_TRUE(updates.canCheckForUpdates());
    EXPECT_FALSE(updates.timerScheduled());
    updates.checkForUpdates(true);
    EXPECT_EQ(engine->log.back(), "user") << "a user-initiated check still runs";
}

TEST_F(MirvakUpdaterTest, OutsideTestsStartSchedulesTheTimerAndABackgroundCheckByTheSettings) {
    // MIRVAK_RUNNING_TESTS | automatic checks | automatic install | calls after the two flags
    const struct {
        const char* name;
        std::optional<std::string> testing;
        std::optional<bool> checks;
        std::optional<bool> install;
        bool timer;
        std::vector<std::string> calls;
    } cases[] = {
        {"defaults: an information-only check", std::nullopt, std::nullopt, std::nullopt, true, {"start", "information"}},
        {"automatic install: a background check", std::nullopt, std::nullopt, true, true, {"start", "background"}},
        {"automatic checks off: none", std::nullopt, false, std::nullopt, true, {}},
        {"the variable with another value", "yes", std::nullopt, std::nullopt, true, {"start", "information"}},
        {"the variable 1", "1", std::nullopt, std::nullopt, false, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.testing) {
            environment.set("MIRVAK_RUNNING_TESTS", *row.testing);
        } else {
            environment.unset("MIRVAK_RUNNING_TESTS");
        }
        defaults->remove(MirvakUpdater::automaticChecksKey);
        defaults->remove(MirvakUpdater::automaticInstallKey);
        if (row.checks) {
            defaults->setBoolean(MirvakUpdater::automaticChecksKey, *row.checks);
        }
        if (row.install) {
            defaults->setBoolean(MirvakUpdater::automaticInstallKey, *row.install);
        }
        engine = std::make_shared<ScriptedEngine>();
        made.reset();
        updater().start();
        EXPECT_EQ(made->timerScheduled(), row.timer);
        std::vector<std::string> calls(engine->log.begin() + 2, engine->log.end());
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(engine->log[1], std::string("automaticDownloads=") + (row.install.value_or(false) ? "1" : "0"));
    }
}

TEST_F(MirvakUpdaterTest, AnEngineThatCannotStartReportsOnlyToTheUserWhoAsked) {
    engine->startFailure = "This copy of Mirvak is updated by your system\u2019s package manager.";
    auto& updates = updater();
    updates.start();
    updates.checkForUpdates(false);
    EXPECT_EQ(updates.status(), engine->startFailure);
    EXPECT_TRUE(alerts.empty());
    updates.checkForUpdates(true);
    EXPECT_EQ(alerts, std::vector<std::string>{*engine->startFailure});
    EXPECT_TRUE(updates.canCheckForUpdates()) << "the next check tries again";
    EXPECT_EQ(std::count(engine->log.begin(), engine->log.end(), "start"), 2);
}

TEST_F(MirvakUpdaterTest, ACycleRunsAloneAndItsEndsArePublished) {
    auto& updates = updater();
    updates.start();
    int changes = 0;
    QObject::connect(&updates, &MirvakUpdater::changed, [&] { ++changes; });
    updates.checkForUpdates(false);
    EXPECT_FALSE(updates.canCheckForUpdates());
    engine->listener->foundUpdate({"0.2.0"});
    EXPECT_EQ(updates.availableVersion(), "0.2.0");

    // While the cycle runs only a user's check that the engine can take
    // goes through, and it does not clear the status.
    engine->canCheck = false;
    const auto before = engine->log.size();
    updates.checkForUpdates(true);
    engine->listener->willShowUpdate({"0.2.0"});
    EXPECT_TRUE(updates.canCheckForUpdates());
    updates.checkForUpdates(true);
    EXPECT_EQ(engine->log.size(), before);
    engine->canCheck = true;
    updates.checkForUpdates(true);
    EXPECT_EQ(engine->log.back(), "user");

    engine->listener->cycleFinished(std::string("The update feed answered with status 500."));
    EXPECT_EQ(updates.status(), "The update feed answered with status 500.");
    EXPECT_TRUE(updates.canCheckForUpdates());
    engine->listener->foundNoUpdate();
    EXPECT_EQ(updates.availableVersion(), std::nullopt);
    const int counted = changes;
    engine->listener->foundNoUpdate();
    EXPECT_EQ(changes, counted) << "the same value again is silent";
}

TEST_F(MirvakUpdaterTest, TheRestartWaitsForTheGateAndAsksItAgainAfterRestartNow) {
    auto& updates = updater();
    updates.start();
    bool idle = false;
    updates.canRestart = [&] { return idle; };
    int resumed = 0;
    int earlier = 0;

    // A recording runs: no question, the status asks to finish first.
    EXPECT_TRUE(engine->listener->relaunchRequested([&] { ++earlier; }));
    EXPECT_TRUE(updates.restartPending());
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(updates.status(), MirvakUpdater::restartBlockedMessage);

    // A second request replaces the kept action; the first never runs.
    engine->listener->relaunchRequested([&] { ++resumed; });

    // Idle, but a recording starts behind the question: nothing happens.
    idle = true;
    whileAsking = [&] { idle = false; };
    updates.installAndRestart();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(updates.restartPending());
    EXPECT_EQ(resumed, 0);

    // "Later" leaves it pending.
    idle = true;
    whileAsking = nullptr;
    answer = false;
    updates.installAndRestart();
    EXPECT_TRUE(updates.restartPending());

    // Unsaved work blocks it like a recording.
    answer = true;
    updates.hasUnsavedDocuments = [] { return true; };
    updates.installAndRestart();
    EXPECT_EQ(questions, 2);
    updates.hasUnsavedDocuments = [] { return false; };

    updates.installAndRestart();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(earlier, 0);
    EXPECT_FALSE(updates.restartPending());
    updates.installAndRestart();
    EXPECT_EQ(resumed, 1) << "the action runs once";
}

TEST_F(MirvakUpdaterTest, AnInstallationThatFailsNoLongerHoldsQuittingBack) {
    auto& updates = updater();
    updates.start();
    updates.checkForUpdates(false);
    engine->listener->willInstall();
    EXPECT_TRUE(updates.installationPending());
    engine->listener->cycleFinished(std::string("The installation failed."));
    EXPECT_FALSE(updates.installationPending());

    // A cycle that ends well keeps the installation pending.
    updates.checkForUpdates(false);
    engine->listener->willInstall();
    engine->listener->cycleFinished(std::nullopt);
    EXPECT_TRUE(updates.installationPending());
    // A later failing cycle that announced nothing does not clear it.
    updates.checkForUpdates(false);
    engine->listener->cycleFinished(std::string("offline"));
    EXPECT_TRUE(updates.installationPending());
}

TEST(MirvakUpdaterTrust, DownloadsStayOnTheFeedsHttpsHost) {
    const auto feed = Url::parse("https://updates.example.org/feed.json");
    // download address | trusted
    const struct {
        const char* download;
        bool trusted;
    } cases[] = {
        {"https://updates.example.org/mirvak.deb", true},
        {"https://updates.example.org:443/mirvak.deb", true},
        {"https://UPDATES.Example.org/mirvak.deb", true},
        {"https://updates.example.org:8443/mirvak.deb", false},
        {"http://updates.example.org/mirvak.deb", false},
        {"https://mirror.example.org/mirvak.deb", false},
        {"https://ann@updates.example.org/mirvak.deb", false},
        {"https://ann:secret@updates.example.org/mirvak.deb", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.download);
        EXPECT_EQ(MirvakUpdater::isTrustedDownload(Url::parse(row.download), feed), row.trusted);
    }
    EXPECT_FALSE(MirvakUpdater::isTrustedDownload(Url::parse("https://updates.example.org/a.deb"), std::nullopt));
    EXPECT_FALSE(MirvakUpdater::isTrustedDownload(Url::parse("https://updates.example.org/a.deb"),
                                                  Url::parse("http://updates.example.org/feed.json")));

    const UpdateDownload trusted = MirvakUpdater::preparedDownload(
        {Url::parse("https://updates.example.org/a.deb"),
         {{"Authorization", "Bearer x"}, {"cookie", "c=1"}, {"Accept", "*/*"}}},
        feed);
    EXPECT_EQ(trusted.url->absoluteString(), "https://updates.example.org/a.deb");
    EXPECT_EQ(trusted.headers, (std::vector<std::pair<std::string, std::string>>{{"Accept", "*/*"}}));
    const UpdateDownload untrusted =
        MirvakUpdater::preparedDownload({Url::parse("https://mirror.example.org/a.deb"), {}}, feed);
    EXPECT_EQ(untrusted.url->absoluteString(), "http://127.0.0.1:1/rejected-update");
}

} // namespace
} // namespace mirvak
