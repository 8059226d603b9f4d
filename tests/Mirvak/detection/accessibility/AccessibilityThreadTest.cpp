// The accessibility bus thread's lifetime, and how it finds the bus.
#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "Mirvak/platform/AccessibilityThread.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SilentBus.h"
#include "tests/support/app/FakeAccessibilityLauncher.h"
#include "tests/support/qt/PrivateBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {
namespace {

using namespace std::chrono_literals;

// A thread let go of right after it was made stops and is joined: the quit
// of its loop is not lost while the thread has yet to enter that loop (a
// recorder closed soon after it opened waited for ever in this join).
TEST(AccessibilityThread, OneLetGoOfRightAfterItWasMadeStops) {
    for (int round = 0; round < 300; ++round) {
        std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
        ASSERT_NE(thread, nullptr);
        thread.reset();
    }
}

// Tasks posted before the last reference goes are either run or dropped;
// the thread stops either way.
TEST(AccessibilityThread, ATaskPostedJustBeforeTheEndDoesNotKeepTheThreadAlive) {
    for (int round = 0; round < 50; ++round) {
        std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
        thread->post([] {});
        thread.reset();
    }
}

// An accessibility bus that takes the connection and never answers it:
// the thread is made and let go of at once while it waits there, its tasks
// wait with it, and a second thread made meanwhile is not held up either.
// (libatspi waited for such a bus without a limit, and so did whoever
// made or let go of the thread.)
TEST(AccessibilityThread, ABusThatNeverAnswersKeepsNobodyWaiting) {
    test::SilentBus silent;
    ASSERT_FALSE(silent.address().empty());
    test::ScopedEnvironment environment;
    environment.set("AT_SPI_BUS_ADDRESS", silent.address());

    auto ran = std::make_shared<std::atomic<bool>>(false);
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
    thread->post([ran] { *ran = true; });
    ASSERT_TRUE(test::eventually([&] { return silent.called(); })) << "the thread never looked for the bus";
    EXPECT_FALSE(*ran) << "a task ran before the thread was done connecting";
    thread.reset();
    std::shared_ptr<AccessibilityThread> second = AccessibilityThread::shared();
    second.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "making or letting go of the thread waited for the bus";
}

// Once the bus turns out not to answer (here: it goes away), the tasks run,
// unconnected.
TEST(AccessibilityThread, TasksRunUnconnectedWhenTheBusDoesNotAnswer) {
    auto silent = std::make_unique<test::SilentBus>();
    test::ScopedEnvironment environment;
    environment.set("AT_SPI_BUS_ADDRESS", silent->address());
    std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
    auto connected = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = connected->get_future();
    thread->post([connected, raw = thread.get()] { connected->set_value(raw->connected()); });
    ASSERT_TRUE(test::eventually([&] { return silent->called(); }));
    silent.reset();
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(answer.get());
}

// How the bus is looked for, each step within its bound: the launcher's
// address, and whether a bus lets a client in.
class AccessibilityBusLookup : public testing::Test {
protected:
    void serve(bool held) {
        test::FakeAccessibilityLauncher::Options options;
        options.held = held;
        launcher = std::make_unique<test::FakeAccessibilityLauncher>(bus, options);
        ASSERT_TRUE(launcher->registered());
    }

    test::PrivateBus bus{false};
    std::unique_ptr<test::FakeAccessibilityLauncher> launcher;
    test::SilentBus silent;
};

TEST_F(AccessibilityBusLookup, TheLauncherIsAskedWithinTheBound) {
    ASSERT_FALSE(silent.address().empty());
    // the session bus | its launcher (none, answering, held) | the address
    // it answers
    enum class Launcher { none,
                          answering,
                          held };
    const struct {
        const char* name;
        bool silentBus;
        Launcher launcher;
        std::optional<std::string> address;
    } cases[] = {
        {"a launcher that answers", false, Launcher::answering, "unix:path=/nonexistent/a11y"},
        {"no launcher on the bus", false, Launcher::none, std::nullopt},
        {"a launcher that never answers", false, Launcher::held, std::nullopt},
        {"a session bus that never answers", true, Launcher::none, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        launcher.reset();
        if (row.launcher != Launcher::none) {
            serve(row.launcher == Launcher::held);
        }
        const std::string session = row.silentBus ? silent.address() : bus.address();
        EXPECT_EQ(AccessibilityBusStatus::launcherAddress(session, 200ms), row.address);
        // The switch is read only from a launcher that answers (this one's
        // is off).
        EXPECT_FALSE(AccessibilityBusStatus::enabled(session, 200ms));
    }
}

TEST_F(AccessibilityBusLookup, ABusAnswersWhenItLetsAClientIn) {
    EXPECT_TRUE(AccessibilityBusStatus::answers(bus.address(), 2s));
    EXPECT_FALSE(AccessibilityBusStatus::answers(silent.address(), 200ms)) << "the silent bus";
    EXPECT_FALSE(AccessibilityBusStatus::answers("unix:path=/nonexistent/bus", 200ms));
}

TEST_F(AccessibilityBusLookup, TheVariableNamesTheBusBeforeAnythingElse) {
    test::ScopedEnvironment environment;
    environment.set("AT_SPI_BUS_ADDRESS", silent.address());
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    serve(false);
    EXPECT_EQ(AccessibilityBusStatus::address(200ms), silent.address());
}

} // namespace
} // namespace mirvak
