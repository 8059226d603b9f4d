// The accessibility bus thread's lifetime, and how it finds the bus.
#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "Mirvak/platform/AccessibilityThread.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SilentBus.h"
#include "tests/support/app/FakeAccessibilityLauncher.h"
#include "tests/support/qt/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <gtest/gtest.h>
#include <unistd.h>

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

// Whether the thread has reached the bus, asked on the thread.
// Points this process at `sessionBus` as the only place to look for the
// accessibility bus: no address of it in the environment, no display whose
// root window names one.
void findTheBusOnTheSessionBusAlone(test::ScopedEnvironment& environment, const std::string& sessionBus) {
    environment.unset("AT_SPI_BUS_ADDRESS");
    environment.unset("AT_SPI_DISPLAY");
    environment.unset("DISPLAY");
    environment.set("DBUS_SESSION_BUS_ADDRESS", sessionBus);
}

bool connectedOn(AccessibilityThread& thread) {
    auto connected = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = connected->get_future();
    thread.post([connected, raw = &thread] { connected->set_value(raw->connected()); });
    return answer.wait_for(60s) == std::future_status::ready && answer.get();
}

// A launcher that leaves the calls of its first seconds unanswered and
// answers the later ones with a bus that lets clients in: the thread's
// first look gives up on it (the bus counts as silent) and a later look
// joins it, with no restart. The bus is found on the session bus alone.
TEST(AccessibilityThread, JoinsABusWhoseLauncherStartsAnsweringLate) {
    test::PrivateBus session{false};
    test::PrivateBus accessibilityBus{false};
    ASSERT_FALSE(session.address().empty());
    ASSERT_FALSE(accessibilityBus.address().empty());
    test::FakeAccessibilityLauncher::Options late;
    late.enabled = true;
    late.silentFor = 3s;
    late.address = accessibilityBus.address();
    test::FakeAccessibilityLauncher launcher(session, late);
    ASSERT_TRUE(launcher.registered());
    test::ScopedEnvironment environment;
    findTheBusOnTheSessionBusAlone(environment, session.address());

    std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
    ASSERT_TRUE(test::eventually([&] { return thread->bus() != AccessibilityThread::Bus::looking; }, 60s));
    if (thread->bus() == AccessibilityThread::Bus::silent) {
        EXPECT_FALSE(connectedOn(*thread));
    }
    ASSERT_TRUE(test::eventually([&] { return thread->bus() == AccessibilityThread::Bus::connected; }, 90s))
        << "the bus was never joined";
    EXPECT_TRUE(connectedOn(*thread));
}

// Whether this process holds a connection to the message bus at
// `address`, besides the one that asks.
bool onBus(const std::string& address) {
    const QString name = QStringLiteral("a11y-watcher@") + QString::fromStdString(address);
    bool found = false;
    {
        QDBusConnection watcher = QDBusConnection::connectToBus(QString::fromStdString(address), name);
        const QDBusReply<QStringList> listed = watcher.interface()->registeredServiceNames();
        for (const QString& busName : listed.value()) {
            if (busName.startsWith(':') && busName != watcher.baseService() &&
                watcher.interface()->servicePid(busName).value() == static_cast<uint>(::getpid())) {
                found = true;
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return found;
}

// The accessibility bus joined at the start goes away (its daemon ends, as
// when the session's accessibility services crash or restart) and the
// launcher names a new bus from then on: the thread notices the loss, reads
// nothing meanwhile, and joins the new bus the first time it is named, with
// no restart; readers built on the thread see the bus joined again.
TEST(AccessibilityThread, JoinsTheNewBusOfALauncherWhoseBusWentAway) {
    test::PrivateBus session{false};
    auto first = std::make_unique<test::PrivateBus>(false);
    test::PrivateBus second{false};
    ASSERT_FALSE(session.address().empty());
    ASSERT_FALSE(first->address().empty());
    ASSERT_FALSE(second.address().empty());
    test::FakeAccessibilityLauncher::Options options;
    options.enabled = true;
    options.address = first->address();
    test::FakeAccessibilityLauncher launcher(session, options);
    ASSERT_TRUE(launcher.registered());
    test::ScopedEnvironment environment;
    findTheBusOnTheSessionBusAlone(environment, session.address());

    std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
    ASSERT_TRUE(test::eventually([&] { return thread->bus() == AccessibilityThread::Bus::connected; }, 60s))
        << "the first bus was never joined";
    ASSERT_TRUE(connectedOn(*thread));
    ASSERT_TRUE(onBus(first->address()));
    const std::uint64_t joins = [&] {
        std::promise<std::uint64_t> counted;
        thread->post([&] { counted.set_value(thread->joins()); });
        return counted.get_future().get();
    }();

    launcher.setAddress(second.address());
    first.reset();
    ASSERT_TRUE(test::eventually([&] { return onBus(second.address()); }, 60s)) << "the new bus was never joined";
    EXPECT_TRUE(test::eventually([&] { return thread->bus() == AccessibilityThread::Bus::connected; }, 60s));
    EXPECT_TRUE(connectedOn(*thread));
    std::promise<std::uint64_t> counted;
    thread->post([&] { counted.set_value(thread->joins()); });
    EXPECT_EQ(counted.get_future().get(), joins + 1) << "the bus was not joined once more";
}

} // namespace
} // namespace mirvak
