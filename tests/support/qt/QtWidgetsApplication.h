#pragma once

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace mirvak::test {

// The QApplication a test program of widgets runs inside, for its whole
// run, in the Fusion style the application uses. Views render on the
// offscreen platform; tests of real windows use the test X server.
class QtWidgetsApplicationEnvironment : public testing::Environment {
public:
    enum class Platform { offscreen, display };

    // `prepare` runs before the application is made (for what must precede
    // Qt's own threads), `started` right after.
    QtWidgetsApplicationEnvironment(std::string name, Platform platform, std::function<void()> prepare = {},
                                    std::function<void()> started = {})
        : name_(std::move(name)), platform_(platform), prepare_(std::move(prepare)), started_(std::move(started)) {}

    void SetUp() override {
        if (prepare_) {
            prepare_();
        }
        if (platform_ == Platform::offscreen) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else {
            ::unsetenv("QT_QPA_PLATFORM");
        }
        argv_[0] = name_.data();
        application_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        // As the application does (SymbolIcon::installFallbackTheme), so
        // that pictures of views show their symbols on a bare display too.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            paths.append(folder + "/icons");
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName("Adwaita");
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") {
            QIcon::setThemeName("Adwaita");
        }
        if (started_) {
            started_();
        }
    }
    // What the last test handed to deleteLater, from any thread, is freed
    // first: the application would drop those requests unserved.
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        application_.reset();
    }

private:
    std::string name_;
    Platform platform_;
    std::function<void()> prepare_;
    std::function<void()> started_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> application_;
};

} // namespace mirvak::test
