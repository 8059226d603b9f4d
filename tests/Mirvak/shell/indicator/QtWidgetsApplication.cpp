// The application in-process on the test X server, with a private session
// bus of its own made before Qt starts: the tray icon registers there with
// the test's status-notifier host, and nothing reaches the desktop's bus.
#include "Mirvak/shell/TerminationSignals.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/QtWidgetsApplication.h"

#include <cstdlib>
#include <memory>

namespace mirvak::test {

// The bus of this test program, for the whole run.
PrivateBus& indicatorBus() {
    static PrivateBus bus(false);
    return bus;
}

} // namespace mirvak::test

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment(
        "shell_indicator_tests", QtWidgetsApplicationEnvironment::Platform::display, [] {
            mirvak::TerminationSignals::blockInThisThread();
            ::setenv("DBUS_SESSION_BUS_ADDRESS", mirvak::test::indicatorBus().address().c_str(), 1);
        }));

} // namespace
