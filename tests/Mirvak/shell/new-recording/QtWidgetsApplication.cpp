// The application in-process on the test X server: a QApplication on its
// xcb platform, with the termination signals blocked before Qt starts its
// threads, as the entry point does.
#include "Mirvak/shell/TerminationSignals.h"
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment(
        "shell_new_recording_tests", QtWidgetsApplicationEnvironment::Platform::display,
        [] { mirvak::TerminationSignals::blockInThisThread(); }));

} // namespace
