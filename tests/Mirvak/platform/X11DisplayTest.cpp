#include "Mirvak/platform/X11Display.h"

#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/platform/PulseConnection.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

// One way of opening an X connection, as a thread of the program does it;
// false when the connection could not be made.
struct Opener {
    const char* name;
    std::function<bool()> open;
};

bool openThroughTheOpener() {
    const X11Display::Connection connection = X11Display::open();
    return xcb_connection_has_error(connection.get()) == 0;
}

// What a library's thread does that connects by itself, without the lock.
bool openAsALibraryDoes() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool usable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return usable;
}

bool openTheSoundServersClient() {
    PulseConnection connection("Mirvak X11 display test", "mirvak-x11-test");
    return true;
}

// Each round makes HOME longer, so that libXau wants a larger buffer for
// the authority file's name at the next connection (XAUTHORITY unset: it
// then names $HOME/.Xauthority), and lets both threads connect at once.
// A name buffer freed and made again under one thread while the other
// writes into it is what the sanitizer build reports.
void openInRoundsFromTwoThreads(const Opener& first, const Opener& second, int rounds) {
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    environment.unset("XAUTHORITY");
    std::string home = folder.path().string();
    std::atomic<int> failures{0};
    for (int round = 0; round < rounds; ++round) {
        home += "/h";
        // No other thread runs while HOME changes.
        environment.set("HOME", home);
        std::latch start(1);
        std::vector<std::thread> threads;
        for (const Opener* opener : {&first, &second}) {
            threads.emplace_back([&start, &failures, opener] {
                start.wait();
                if (!opener->open()) {
                    ++failures;
                }
            });
        }
        start.count_down();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    EXPECT_EQ(failures.load(), 0);
}

// Against the test X server (and sound server): pairs of the program's
// ways of connecting, run at the same moment, round after round.
//   first, second: what each of the two threads does
TEST(X11Display, TwoThreadsOpenConnectionsAtOnce) {
    const Opener opener{"the opener", openThroughTheOpener};
    const Opener library{"a library's own connection, outside the lock", openAsALibraryDoes};
    const Opener soundServer{"the sound server's client", openTheSoundServersClient};
    const Opener busLookup{"the accessibility bus's lookup", [] {
                               AccessibilityBusStatus::address(std::chrono::milliseconds(1000));
                               return true;
                           }};
    const Opener captureCheck{"the screen capture check", [] { return DesktopAccess::screenCaptureAvailable(); }};
    const struct {
        const Opener& first;
        const Opener& second;
        int rounds;
    } cases[] = {
        {opener, opener, 300},
        {opener, library, 300},
        {library, library, 300},
        {captureCheck, busLookup, 150},
        {captureCheck, soundServer, 100},
        {soundServer, library, 100},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.first.name) + " with " + row.second.name);
        openInRoundsFromTwoThreads(row.first, row.second, row.rounds);
    }
}

// This program makes no Qt GUI application: every thread opens its own.
TEST(X11Display, WithoutAGuiApplicationNoConnectionIsShared) {
    EXPECT_EQ(X11Display::guiConnection(), nullptr);
    xcb_connection_t* fromAnotherThread = nullptr;
    std::thread([&] { fromAnotherThread = X11Display::guiConnection(); }).join();
    EXPECT_EQ(fromAnotherThread, nullptr);
}

// A helper's QCoreApplication is no GUI application: nothing of it is read
// as one (the sanitizer build stops at such a cast).
TEST(X11Display, ACoreApplicationSharesNoConnection) {
    int argc = 1;
    char name[] = "x11-display-test";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    EXPECT_EQ(X11Display::guiConnection(), nullptr);
    xcb_connection_t* fromAnotherThread = nullptr;
    std::thread([&] { fromAnotherThread = X11Display::guiConnection(); }).join();
    EXPECT_EQ(fromAnotherThread, nullptr);
}

TEST(X11Display, ANamedDisplayThatDoesNotAnswerGivesAConnectionInError) {
    int screen = -1;
    const X11Display::Connection connection = X11Display::open(":9876", &screen);
    ASSERT_NE(connection, nullptr);
    EXPECT_NE(xcb_connection_has_error(connection.get()), 0);
}

} // namespace
} // namespace mirvak
