// The player's picture is drawn with OpenGL into a real window of the test
// X server (Mesa's software GL), so the application runs on xcb.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("review_recording_tests", QtWidgetsApplicationEnvironment::Platform::display));

} // namespace
