// The clipboard is the test X server's, which xclip reads as another
// program would, so the application runs on xcb.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("explore_views_recording_tests",
                                        QtWidgetsApplicationEnvironment::Platform::display));

} // namespace
