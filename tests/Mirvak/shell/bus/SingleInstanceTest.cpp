/*
 * Checks that one copy of the application holds its place on the session bus and that later copies
 * hand their request over and exit. The first copy is a SingleInstance inside the test process;
 * the second is the real executable, started on the same private bus with a temporary home. What
 * the second was started with decides which signal the first emits: a plain activation, links to
 * open, or a named action with parameters. The first must have claimed before the second starts,
 * and the test has to keep processing events for the handover to be answered. Two last tests cover
 * releasing the name and running without a bus.
 */
#include "Mirvak/shell/SingleInstance.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {
namespace {

using test::processEventsUntil;

using test::PrivateBus;

// The application started as a second copy on the private bus: it must
// hand over and end without any window or library work.
std::unique_ptr<ChildProcess> startSecondCopy(const PrivateBus& bus, const test::TemporaryFolder& home,
                                              std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = MIRVAK_EXECUTABLE;
    options.arguments = std::move(arguments);
    // Starts from the test's own environment and replaces only what must differ; the bus address
    // is what lets the new process find the first copy.
    auto environment = ChildProcess::currentEnvironment();
    environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    // Lets Qt start without a display.
    environment["QT_QPA_PLATFORM"] = "offscreen";
    environment["HOME"] = home.path().string();
    // The XDG folders are set as well as HOME, because values inherited from the user's session
    // would take precedence over paths derived from HOME.
    environment["XDG_CONFIG_HOME"] = (home.path() / ".config").string();
    environment["XDG_DATA_HOME"] = (home.path() / ".local/share").string();
    options.environment = environment;
    options.standardOutput = ChildProcess::Stream::null;
    return std::make_unique<ChildProcess>(options);
}

TEST(SingleInstanceTest, ASecondCopyActivatesTheFirstAndEnds) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    SingleInstance first(bus.connect("first"));
    // Claimed before the other process exists; otherwise that one could become the primary copy
    // and would not exit.
    ASSERT_EQ(first.claim({"Mirvak"}), SingleInstance::Claim::primary);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });

    test::TemporaryFolder home;
    auto second = startSecondCopy(bus, home, {});
    // The handover is received through this thread's event loop, so the wait processes events
    // instead of blocking on the child.
    ASSERT_TRUE(processEventsUntil([&] { return activations == 1; }));
    std::optional<ExitStatus> status;
    // tryWait does not block. The predicate stores its result as it polls, so the exit status is
    // still at hand for the check below.
    ASSERT_TRUE(processEventsUntil([&] { return (status = second->tryWait()).has_value(); }));
    EXPECT_EQ(status->code, 0);
    // No library work happened in the second copy.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Videos"));
}

TEST(SingleInstanceTest, ASecondCopyHandsItsLinksToOpen) {
    PrivateBus bus;
    SingleInstance first(bus.connect("first"));
    ASSERT_EQ(first.claim({"Mirvak"}), SingleInstance::Claim::primary);
    QStringList opened;
    int activations = 0;
    QObject::connect(&first, &SingleInstance::openRequested, [&](const QStringList& uris) { opened = uris; });
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });

    test::TemporaryFolder home;
    auto second = startSecondCopy(bus, home, {"mirvak://meeting/ABC?t=12", "--started-at-login"});
    ASSERT_TRUE(processEventsUntil([&] { return !opened.isEmpty(); }));
    // Only the link is handed over; the option beside it is not taken for something to open.
    EXPECT_EQ(opened, QStringList{"mirvak://meeting/ABC?t=12"});
    // Opening a link replaces the plain activation, so the first copy is not asked for both.
    EXPECT_EQ(activations, 0);
    std::optional<ExitStatus> status;
    ASSERT_TRUE(processEventsUntil([&] { return (status = second->tryWait()).has_value(); }));
    EXPECT_EQ(status->code, 0);
}

TEST(SingleInstanceTest, ASecondCopyHandsItsLauncherActionToActivateAction) {
    PrivateBus bus;
    SingleInstance first(bus.connect("first"));
    ASSERT_EQ(first.claim({"Mirvak"}), SingleInstance::Claim::primary);
    QStringList actions;
    int activations = 0;
    // Takes just the name. Qt lets a receiver leave out trailing arguments, here the parameter
    // list that the search test reads.
    QObject::connect(&first, &SingleInstance::actionRequested, [&](const QString& name) { actions.append(name); });
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });

    test::TemporaryFolder home;
    auto second = startSecondCopy(bus, home, {"--dock-action", "stop-recording"});
    ASSERT_TRUE(processEventsUntil([&] { return !actions.isEmpty(); }));
    // The action travels under the bare name that followed the flag.
    EXPECT_EQ(actions, QStringList{"stop-recording"});
    EXPECT_EQ(activations, 0);
    std::optional<ExitStatus> status;
    ASSERT_TRUE(processEventsUntil([&] { return (status = second->tryWait()).has_value(); }));
    EXPECT_EQ(status->code, 0);
    // A flag without its name is no action.
    EXPECT_EQ(SingleInstance::launcherAction({"Mirvak", "--dock-action"}), std::nullopt);
}

TEST(SingleInstanceTest, ASecondCopyHandsItsSearchActivityToActivateAction) {
    PrivateBus bus;
    SingleInstance first(bus.connect("first"));
    ASSERT_EQ(first.claim({"Mirvak"}), SingleInstance::Claim::primary);
    std::vector<std::pair<QString, QVariantList>> actions;
    QStringList opened;
    QObject::connect(&first, &SingleInstance::actionRequested,
                     [&](const QString& name, const QVariantList& parameter) { actions.emplace_back(name, parameter); });
    QObject::connect(&first, &SingleInstance::openRequested, [&](const QStringList& uris) { opened = uris; });

    // The text is the desktop's: even one that looks like a link or an
    // option stays the activity's text.
    test::TemporaryFolder home;
    // The flag takes two values, a kind and a text. The text is chosen to look like a link, which
    // would reach openRequested if the arguments were scanned one by one.
    auto second = startSecondCopy(bus, home, {"--search-activity", "query", "mirvak://browse"});
    ASSERT_TRUE(processEventsUntil([&] { return !actions.empty(); }));
    EXPECT_EQ(actions[0].first, "search-activity");
    // Kind and text arrive as two separate parameters in command-line order, with the text
    // unchanged.
    EXPECT_EQ(actions[0].second, (QVariantList{"query", "mirvak://browse"}));
    EXPECT_TRUE(opened.isEmpty());
    std::optional<ExitStatus> status;
    ASSERT_TRUE(processEventsUntil([&] { return (status = second->tryWait()).has_value(); }));
    EXPECT_EQ(status->code, 0);
    // Here "--dock-action" stands in the place of the query's text, so it must not be read as a
    // launcher action.
    EXPECT_EQ(SingleInstance::launcherAction({"Mirvak", "--search-activity", "query", "--dock-action"}), std::nullopt);
    // A kind without its text is incomplete and gives no activity, rather than one with an empty
    // text.
    EXPECT_EQ(SingleInstance::searchActivity({"Mirvak", "--search-activity", "item"}), std::nullopt);
}

TEST(SingleInstanceTest, TheNameIsFreeAgainOnceTheFirstCopyHasGone) {
    PrivateBus bus;
    // Kept outside the inner scope so that the connection outlives the first instance. The name
    // must therefore be released by the instance's own destruction and not by its connection
    // closing.
    auto connection = bus.connect("first");
    {
        SingleInstance first(connection);
        ASSERT_EQ(first.claim({"Mirvak"}), SingleInstance::Claim::primary);
    }
    // Claims over a different connection, which could not become primary while the first still
    // held the name.
    SingleInstance again(bus.connect("again"));
    EXPECT_EQ(again.claim({"Mirvak"}), SingleInstance::Claim::primary);
}

TEST(SingleInstanceTest, WithoutABusTheApplicationRunsAlone) {
    // Nothing listens at this address, so the connection is never established. The claim reports
    // that as a result of its own, distinct from primary, and the caller can tell "first copy"
    // from "no bus to ask".
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
    EXPECT_EQ(alone.claim({"Mirvak"}), SingleInstance::Claim::noBus);
}

} // namespace
} // namespace mirvak
