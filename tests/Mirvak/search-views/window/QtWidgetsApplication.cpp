// The presenter's tests move real top-level windows on the test X server
// with its window manager.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("search_views_window_tests", QtWidgetsApplicationEnvironment::Platform::display));

} // namespace
