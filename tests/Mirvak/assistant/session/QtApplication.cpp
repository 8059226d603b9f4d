// The session is a GUI-thread object: its tests run inside an application
// on the offscreen platform and serve its event loop.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("assistant_session_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
