// Test programs whose code under test continues work through queued calls
// or serves D-Bus on a Qt event loop run inside a QCoreApplication, made
// once for the whole program. Linked as object code into those programs
// (tests/CMakeLists.txt), since nothing refers to it by name.
#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtCoreApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override { application_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    // What the last test handed to deleteLater, from any thread, is freed
    // first: the application would drop those requests unserved.
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        application_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "mirvak_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtCoreApplicationEnvironment);

} // namespace
