// The microphone picker is a widget; it runs offscreen while the devices it
// lists come from a sound server of this program's own (see the fixture).
#include "tests/support/qt/QtWidgetsApplication.h"

namespace {

using mirvak::test::QtWidgetsApplicationEnvironment;

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(
    new QtWidgetsApplicationEnvironment("recording_audio_tests", QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
