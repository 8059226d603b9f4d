// The window source answers through the Qt event loop; the test's own
// widgets render offscreen while the windows it lists live on a private X
// server (see PrivateDisplay).
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("recording_windows_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
