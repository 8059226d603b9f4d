// The application in-process on the test X server: a QApplication on its
// xcb platform, with the termination signals blocked before Qt starts its
// threads, as the entry point does.
#include "Mirvak/shell/TerminationSignals.h"

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class QtWidgetsApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        mirvak::TerminationSignals::blockInThisThread();
        ::unsetenv("QT_QPA_PLATFORM");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[24] = "shell_recording_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment);

} // namespace
