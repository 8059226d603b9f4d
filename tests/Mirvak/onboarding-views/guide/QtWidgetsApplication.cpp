// The guide panel in-process on the test X server with its window manager:
// a QApplication on its xcb platform, so that the windows are real, the
// window manager places and focuses them and xdotool moves and clicks them.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("shell_guide_tests", QtWidgetsApplicationEnvironment::Platform::display));

} // namespace
