// The presenter with the desktop's own windows: which window is key, shown
// or minimised is asked of Qt and the window manager, and bringing a window
// forward restores and activates it.
#include "Mirvak/search-views/CommandPalettePresenter.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace mirvak {
namespace {

class PresenterWindowTest : public testing::Test {
protected:
    std::unique_ptr<QWidget> window(const char* title) {
        auto widget = std::make_unique<QWidget>();
        widget->setWindowTitle(title);
        widget->resize(400, 300);
        widget->show();
        EXPECT_TRUE(test::processEventsUntil([&] { return widget->isVisible(); }, std::chrono::seconds(10)));
        presenter.registerWindow(widget.get());
        return widget;
    }
    static bool activate(QWidget& window) {
        // The window manager may pass over one request while it maps the
        // window, and its focus-stealing rule can turn down an
        // application's own request for good: ask until it is key, now and
        // then as a pager asks, which it always follows.
        int asked = 0;
        return test::processEventsUntil(
            [&] {
                window.raise();
                window.activateWindow();
                if (++asked % 50 == 0) {
                    QProcess::execute("xdotool", {"windowactivate", QString::number(window.winId())});
                }
                return QApplication::activeWindow() == &window;
            },
            std::chrono::seconds(10));
    }
    void press() {
        presenter.present({}, [this] { ++mainWindowsOpened; });
    }

    CommandPalettePresenter presenter;
    int mainWindowsOpened = 0;
};

TEST_F(PresenterWindowTest, OpensInTheKeyWindowClosesAndMovesToAnotherKeyWindow) {
    auto a = window("Palette A");
    auto b = window("Palette B");
    ASSERT_TRUE(activate(*a));
    press();
    EXPECT_TRUE(presenter.isPresented(a.get()));
    press();
    EXPECT_FALSE(presenter.request()) << "a second press closes it";

    press();
    ASSERT_TRUE(presenter.isPresented(a.get()));
    ASSERT_TRUE(activate(*b));
    press();
    EXPECT_FALSE(presenter.request()) << "the palette in A closes and nothing opens";
    press();
    EXPECT_TRUE(presenter.isPresented(b.get()));
    EXPECT_EQ(mainWindowsOpened, 0);
}

TEST_F(PresenterWindowTest, AMinimisedWindowIsRestoredWithANewRequest) {
    auto a = window("Palette minimised");
    ASSERT_TRUE(activate(*a));
    press();
    const Uuid first = presenter.request()->id;
    a->showMinimized();
    ASSERT_TRUE(test::processEventsUntil([&] { return a->isMinimized(); }, std::chrono::seconds(10)));
    press();
    ASSERT_TRUE(presenter.request());
    EXPECT_NE(presenter.request()->id, first);
    EXPECT_TRUE(presenter.isPresented(a.get()));
    EXPECT_TRUE(test::processEventsUntil([&] { return !a->isMinimized() && a->isVisible(); },
                                         std::chrono::seconds(10)));
}

TEST_F(PresenterWindowTest, AClosedWindowLeavesTheRequestWaitingForTheNextWindow) {
    auto a = window("Palette closing");
    ASSERT_TRUE(activate(*a));
    press();
    a.reset();
    press();
    ASSERT_TRUE(presenter.request());
    EXPECT_EQ(presenter.request()->window, nullptr);
    EXPECT_EQ(mainWindowsOpened, 1);
    auto b = window("Palette new");
    EXPECT_TRUE(presenter.isPresented(b.get()));
}

} // namespace
} // namespace mirvak
