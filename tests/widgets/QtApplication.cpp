// The widget's views are Qt widgets; their tests run inside a QApplication
// on the offscreen platform (no window system involved), finding the
// desktop's icon themes as the program itself does.
#include "tests/support/qt/QtWidgetsApplication.h"
#include "widgets/RecorderWidgetSymbols.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment(
        "widgets_tests", QtWidgetsApplicationEnvironment::Platform::offscreen, {},
        [] { mirvak::useDesktopIconThemes(); }));

} // namespace
