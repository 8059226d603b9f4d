// The floating window is checked on the test X server with its window
// manager, as the user would see it.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("assistant_window_tests", QtWidgetsApplicationEnvironment::Platform::display));

} // namespace
