// The application in-process on the test X server: a QApplication on its
// xcb platform, so that the windows are real and xdotool can click them.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("shell_desktop_search_tests", QtWidgetsApplicationEnvironment::Platform::display));

} // namespace
