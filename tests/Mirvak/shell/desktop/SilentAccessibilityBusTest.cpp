// The application on a desktop whose accessibility bus does not answer: a
// Unix socket that takes connections and never writes, named in each place
// a client looks for the bus. Qt's accessibility bridge waited there on the
// GUI thread without a bound, so the library never opened, intents went
// unanswered and SIGTERM was not served. And a launcher that answers only
// after a while: detection joins its bus then, without a restart.
#include "Mirvak/detection/AccessibilityMeetingObserver.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/SilentBus.h"
#include "tests/support/app/FakeAccessibilityLauncher.h"
#include "tests/support/qt/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace mirvak {
namespace {

using namespace std::chrono_literals;

enum class Where { variable, rootWindow, launcher };

// Columns: name, where the silent bus is named.
struct SilentBusCase {
    const char* name;
    Where where;
};

class SilentAccessibilityBusTest : public test::DesktopApplicationFixture {
protected:
    void SetUp() override {
        // Detection watches the desktop, so that its status tells the user.
        seedDetection("monitor");
        runTool("xprop", {"-root", "-remove", "AT_SPI_BUS"});
    }
    void TearDown() override { runTool("xprop", {"-root", "-remove", "AT_SPI_BUS"}); }

    std::map<std::string, std::string> environment() const override {
        auto environment = DesktopApplicationFixture::environment();
        environment.erase("AT_SPI_BUS_ADDRESS");
        environment.erase("AT_SPI_DISPLAY");
        if (busVariable) {
            environment["AT_SPI_BUS_ADDRESS"] = *busVariable;
        }
        if (!qtBridgeAlwaysOn) {
            environment.erase("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        }
        return environment;
    }

    bool statusWas(const std::string& status) const {
        for (const nlohmann::json& line : detectionJournal()) {
            if (line.value("kind", "") == "native_status" && line.value("detail", "") == status) {
                return true;
            }
        }
        return false;
    }

    std::optional<std::string> busVariable;
    bool qtBridgeAlwaysOn = true;
};

class SilentAccessibilityBusWays : public SilentAccessibilityBusTest,
                                   public testing::WithParamInterface<SilentBusCase> {};

TEST_P(SilentAccessibilityBusWays, TheApplicationOpensAnswersAndQuits) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    test::SilentBus silent;
    ASSERT_FALSE(silent.address().empty());
    std::unique_ptr<test::FakeAccessibilityLauncher> launcher;
    switch (GetParam().where) {
    case Where::variable:
        busVariable = silent.address();
        break;
    case Where::rootWindow:
        runTool("xprop", {"-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", silent.address()});
        ASSERT_NE(runTool("xprop", {"-root", "AT_SPI_BUS"}).find(silent.address()), std::string::npos);
        break;
    case Where::launcher: {
        // As with a bus daemon that was stopped: the launcher answers, its
        // bus does not.
        test::FakeAccessibilityLauncher::Options options;
        options.enabled = true;
        options.address = silent.address();
        launcher = std::make_unique<test::FakeAccessibilityLauncher>(bus, options);
        ASSERT_TRUE(launcher->registered());
        break;
    }
    }

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "The accessibility bus does not answer"));
    ASSERT_TRUE(logShows(*application, "Library opened at " + (home.path() / "Videos/Mirvak").string()));
    EXPECT_TRUE(silent.called()) << "the bus was never looked for";
    EXPECT_TRUE(intentAnswers({"recorder-status"}, "Mirvak is idle."));
    // Where the user reads detection's state (Settings › Detection and the
    // detection health).
    EXPECT_TRUE(test::eventually([&] { return statusWas(AccessibilityMeetingObserver::silentBusStatus); }, 90s));
    EXPECT_TRUE(endsAfterTerm(*application));
}

INSTANTIATE_TEST_SUITE_P(Places, SilentAccessibilityBusWays,
                         testing::Values(SilentBusCase{"variable", Where::variable},
                                         SilentBusCase{"rootWindow", Where::rootWindow},
                                         SilentBusCase{"launcher", Where::launcher}),
                         [](const testing::TestParamInfo<SilentBusCase>& info) { return std::string(info.param.name); });

// The unique names on `bus` that the process `pid` holds.
std::set<QString> namesOf(QDBusConnection& bus, qint64 pid) {
    std::set<QString> names;
    const QDBusReply<QStringList> listed = bus.interface()->registeredServiceNames();
    for (const QString& name : listed.value()) {
        if (name.startsWith(':') && bus.interface()->servicePid(name).value() == pid) {
            names.insert(name);
        }
    }
    return names;
}

// The launcher leaves the calls of its first seconds unanswered and then
// answers with a bus that lets clients in: the application started while
// it was silent joins that bus once it answers and stays on it (a look for
// the bus comes and goes; the connection detection reads through stays).
// The switch is off, so that Qt's own bridge, which may join later too,
// stays off the bus: the connection is detection's.
TEST_F(SilentAccessibilityBusTest, ABusWhoseLauncherAnswersLateIsJoined) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    qtBridgeAlwaysOn = false;
    test::PrivateBus accessibilityBus{false};
    ASSERT_FALSE(accessibilityBus.address().empty());
    test::FakeAccessibilityLauncher::Options late;
    late.enabled = false;
    late.silentFor = 3s;
    late.address = accessibilityBus.address();
    test::FakeAccessibilityLauncher launcher(bus, late);
    ASSERT_TRUE(launcher.registered());

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + (home.path() / "Videos/Mirvak").string()));
    EXPECT_TRUE(intentAnswers({"recorder-status"}, "Mirvak is idle."));

    QDBusConnection watcher =
        QDBusConnection::connectToBus(QString::fromStdString(accessibilityBus.address()), "a11y-watcher");
    ASSERT_TRUE(watcher.isConnected());
    const bool joined = test::eventually(
        [&] {
            const std::set<QString> first = namesOf(watcher, application->pid());
            if (first.empty()) {
                return false;
            }
            std::this_thread::sleep_for(1500ms);
            const std::set<QString> second = namesOf(watcher, application->pid());
            for (const QString& name : first) {
                if (second.contains(name)) {
                    return true;
                }
            }
            return false;
        },
        120s);
    EXPECT_TRUE(joined) << "the application never stayed on the bus";
    QDBusConnection::disconnectFromBus("a11y-watcher");
    EXPECT_TRUE(endsAfterTerm(*application));
}

} // namespace
} // namespace mirvak
