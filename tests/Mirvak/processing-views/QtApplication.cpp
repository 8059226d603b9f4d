// The processing views are widgets; their tests run inside a QApplication
// on the offscreen platform, and the D-Bus parts on private buses.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment(
        "processing_views_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
