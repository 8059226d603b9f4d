// The playback model is a Qt object of the GUI thread; its tests run
// inside a QApplication on the offscreen platform.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("review_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
