// The shell's views and models are Qt objects; their tests run inside a
// QApplication on the offscreen platform (no window system involved).
#include "Mirvak/ui/ApplicationStyle.h"
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("shell_tests", QtWidgetsApplicationEnvironment::Platform::offscreen, {},
                                        [] { QApplication::setStyle(new mirvak::ApplicationStyle); }));

} // namespace
