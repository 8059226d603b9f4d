// The live assistant's views render on the offscreen platform (no window
// system involved).
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("assistant_views_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
