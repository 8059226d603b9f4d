#include "tests/support/qt/QtWidgetsApplication.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] testing::Environment* const application =
    testing::AddGlobalTestEnvironment(new mirvak::test::QtWidgetsApplicationEnvironment(
        "settings_appearance_tests", mirvak::test::QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
