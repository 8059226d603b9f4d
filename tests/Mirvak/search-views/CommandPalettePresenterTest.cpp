/*
 * Drives CommandPalettePresenter through windowing callbacks that read and change the fixture's
 * own fields instead of asking the desktop. A test creates widgets, reports them with
 * registerWindow, picks the key one, then calls press and reads the outcome from request and
 * isPresented. Bringing a window forward edits the same sets that the queries read, so a later
 * press sees what an earlier one did.
 */
#include "Mirvak/search-views/CommandPalettePresenter.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace mirvak {
namespace {

// Windows whose key, visible and minimised states the test sets; bringing
// one forward restores it and makes it key.
class PresenterTest : public testing::Test {
protected:
    // The lambdas read the fields when called, so a test changes what the presenter sees just by
    // assigning key or editing the sets.
    PresenterTest() {
        CommandPalettePresenter::Windowing windowing;
        windowing.keyWindow = [this] { return key; };
        // A minimised window stays in shown yet counts as not visible, so minimising takes one
        // insert into minimised.
        windowing.isVisible = [this](QWidget* w) { return shown.count(w) > 0 && minimised.count(w) == 0; };
        windowing.isMinimized = [this](QWidget* w) { return minimised.count(w) > 0; };
        windowing.bringForward = [this](QWidget* w) {
            minimised.erase(w);
            shown.insert(w);
            key = w;
            ++broughtForward;
        };
        windowing.activateApplication = [] {};
        presenter = std::make_unique<CommandPalettePresenter>(windowing);
    }
    QWidget* window() {
        windows.push_back(std::make_unique<QWidget>());
        shown.insert(windows.back().get());
        return windows.back().get();
    }
    void press() {
        presenter->present({}, [this] { ++mainWindowsOpened; });
    }

    // Declared before presenter, so the widgets are destroyed after it.
    std::vector<std::unique_ptr<QWidget>> windows;
    std::unique_ptr<CommandPalettePresenter> presenter;
    QWidget* key = nullptr;
    std::set<QWidget*> shown;
    std::set<QWidget*> minimised;
    int broughtForward = 0;
    int mainWindowsOpened = 0;
};

TEST_F(PresenterTest, OpensInTheKeyWindowAndASecondPressCloses) {
    QWidget* a = window();
    presenter->registerWindow(a);
    key = a;
    press();
    EXPECT_TRUE(presenter->isPresented(a));
    press();
    EXPECT_FALSE(presenter->request());
    EXPECT_EQ(mainWindowsOpened, 0);
}

TEST_F(PresenterTest, APressWhileAnotherWindowIsKeyClosesThenOpensThere) {
    QWidget* a = window();
    QWidget* b = window();
    presenter->registerWindow(a);
    presenter->registerWindow(b);
    key = a;
    press();
    key = b;
    press();
    EXPECT_FALSE(presenter->request()) << "the palette in A closes and nothing opens";
    press();
    EXPECT_TRUE(presenter->isPresented(b));
}

TEST_F(PresenterTest, AMinimisedWindowGetsANewRequestAndIsRestored) {
    QWidget* a = window();
    presenter->registerWindow(a);
    key = a;
    press();
    const Uuid first = presenter->request()->id;
    minimised.insert(a);
    // With a minimised and nothing key, the press must not count as the closing second press; the
    // changed id below proves that a fresh request was made.
    key = nullptr;
    press();
    ASSERT_TRUE(presenter->request());
    EXPECT_NE(presenter->request()->id, first);
    EXPECT_TRUE(presenter->isPresented(a));
    EXPECT_EQ(minimised.count(a), 0u) << "restored";
}

TEST_F(PresenterTest, AClosedWindowHandsThePaletteToAnotherOrWaitsForANewOne) {
    QWidget* a = window();
    QWidget* b = window();
    // The order matters: b reports first and a last, so once a is gone b is the latest report
    // left.
    presenter->registerWindow(b);
    presenter->registerWindow(a);
    key = a;
    press();
    // The address leaves shown before the widget is destroyed, and key is cleared before the next
    // press, so no callback hands out a dead pointer.
    shown.erase(a);
    windows.erase(windows.begin()); // a closes
    key = nullptr;
    press();
    EXPECT_TRUE(presenter->isPresented(b)) << "the most recently reported visible window";

    // No window at all: a main window is opened and takes the request.
    shown.clear();
    windows.clear();
    press(); // its window is gone: a new request waits for one
    ASSERT_TRUE(presenter->request());
    EXPECT_EQ(presenter->request()->window, nullptr);
    EXPECT_EQ(mainWindowsOpened, 1);
    const Uuid waiting = presenter->request()->id;
    QWidget* c = window();
    presenter->registerWindow(c);
    EXPECT_TRUE(presenter->isPresented(c));
    EXPECT_EQ(presenter->request()->id, waiting) << "the waiting request keeps its id";
}

TEST_F(PresenterTest, ASecondPressBeforeTheNewWindowReportsInCancels) {
    press();
    EXPECT_EQ(mainWindowsOpened, 1);
    press();
    EXPECT_FALSE(presenter->request());
    // The cancelled request must not come back: a window that reports in now finds nothing waiting
    // for it.
    QWidget* a = window();
    presenter->registerWindow(a);
    EXPECT_FALSE(presenter->isPresented(a));
}

TEST_F(PresenterTest, AWindowReportingTwiceHasOneEntryMovedToTheEnd) {
    QWidget* a = window();
    QWidget* b = window();
    presenter->registerWindow(a);
    presenter->registerWindow(b);
    presenter->registerWindow(a);
    EXPECT_EQ(presenter->windows(), (std::vector<QWidget*>{b, a}));
    // Nothing was pressed, so there is no request, and a null window must not pass as the one
    // presenting.
    EXPECT_FALSE(presenter->isPresented(nullptr));
}

} // namespace
} // namespace mirvak
