#include "tests/support/PrivateKeyring.h"
#include "tests/support/qt/QtWidgetsApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A keyring of its own for the test program, started before the
// application so that the keyring's first use sees its bus.
class KeyringEnvironment : public testing::Environment {
public:
    void SetUp() override {
        keyring_ = std::make_unique<mirvak::test::PrivateKeyring>();
        ASSERT_TRUE(keyring_->started());
    }
    void TearDown() override { keyring_.reset(); }

private:
    std::unique_ptr<mirvak::test::PrivateKeyring> keyring_;
};

[[maybe_unused]] testing::Environment* const keyring = testing::AddGlobalTestEnvironment(new KeyringEnvironment());
[[maybe_unused]] testing::Environment* const application = testing::AddGlobalTestEnvironment(
    new mirvak::test::QtWidgetsApplicationEnvironment("settings_ai_tests",
                                                      mirvak::test::QtWidgetsApplicationEnvironment::Platform::offscreen));

} // namespace
