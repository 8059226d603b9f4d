// The application in-process on the test X server: a QApplication on its
// xcb platform, so that the windows are real and xdotool can click them.
#include "Mirvak/ui/ApplicationStyle.h"
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("shell_review_window_tests", QtWidgetsApplicationEnvironment::Platform::display,
                                        {}, [] { QApplication::setStyle(new mirvak::ApplicationStyle); }));

} // namespace
