// The calendar views are Qt widgets; their tests run inside a QApplication on
// the offscreen platform (no window system involved).
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("calendar_views_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
