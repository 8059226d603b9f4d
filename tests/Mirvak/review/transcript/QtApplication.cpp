// The transcript models and passage list are Qt objects of the GUI thread;
// their tests run inside a QApplication on the offscreen platform.
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("review_transcript_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
