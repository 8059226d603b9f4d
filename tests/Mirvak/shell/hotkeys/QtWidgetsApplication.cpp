// The application in-process on the test X server, where the global hot
// keys are grabbed and pressed.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("shell_hotkeys_tests", QtWidgetsApplicationEnvironment::Platform::display));

} // namespace
