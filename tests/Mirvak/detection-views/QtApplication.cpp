// The detection views are widgets; their tests run inside a QApplication on
// the offscreen platform.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment(
        "detection_views_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
