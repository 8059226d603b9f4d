// The coordinator continues its work on the GUI thread and its pickers are
// file dialogs: the tests run inside a QApplication on the offscreen
// platform.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("cloud_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
