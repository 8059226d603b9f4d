// The review and the archive of the real main window on the test X server,
// used from the keyboard: each control that takes the focus looks
// different while it has it (grabbed pixels of the control, focused
// against unfocused, in the light and the dark scheme), by a ring that can
// be told from what stood there before, on every Tab stop of Browse
// Meetings, the review, the export sheet, New Recording, the window
// chooser and Settings; a sheet opened from the keyboard shows the ring on
// the control it gives the focus to, one opened with a click not; ticking an action
// item's done box leaves the focus on the box; Shift+F10 opens the focused
// list's context menu; a transcript match found by the archive's search
// opens with Return.
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchiveSearchField.h"
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/ActionItemsReviewView.h"
#include "Mirvak/meeting/MeetingExportModel.h"
#include "Mirvak/meeting/MeetingExportView.h"
#include "Mirvak/recording/RecordingSetupView.h"
#include "Mirvak/recording/WindowPickerTile.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewColumnRows.h"
#include "Mirvak/review/ReviewToolbarActions.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/KeyboardFocus.h"
#include "tests/support/app/ScreenClicks.h"
#include "tests/support/app/TestWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {
namespace {

class KeyboardFocusWindowTest : public RecordedMeetingWindow, public testing::WithParamInterface<Theme::Scheme> {
protected:
    void SetUp() override {
        recordWithVoice(20);
        ASSERT_FALSE(HasFatalFailure());
        const Meeting recorded = Archive::read(folder);
        const TranscriptDocument transcript = saveTwoVoices();
        ActionItem item;
        item.id = Uuid::random().text();
        item.text = "Send the budget to Ana";
        item.owner = "You";
        item.createdAt = recorded.startedAt;
        item.offset = 2; // its "Go to 0:02" shows
        ActionItemArtifacts::save(ActionItemsDocument(recorded.id(), ActionItemsDocument::currentExtractorVersion,
                                                      recorded.startedAt, {transcript.id}, {item}),
                                  folder);
        MirvakApp::Options options = libraryApplicationOptions(home, library, defaults);
        options.scheme = GetParam();
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 1; }));
        window->resize(1500, 950);
    }

    void openReview() {
        store->openReview(store->entries().front());
        ASSERT_TRUE(serveUntil([&] { return review() && review()->isVisible() && review()->playbackReady(); }));
        ASSERT_TRUE(serveUntil([&] { return itemRow() != nullptr && itemRow()->isVisible(); }));
    }

    ActionItemRow* itemRow() const {
        auto* items = review() ? qobject_cast<ActionItemsReviewView*>(review()->row(ReviewColumnRow::actionItems))
                               : nullptr;
        if (!items) {
            return nullptr;
        }
        const auto rows = items->findChildren<ActionItemRow*>();
        return rows.empty() ? nullptr : rows.front();
    }

    static void press(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pressKey(control, key, modifiers);
    }

    static QImage grabbed(QWidget* control) { return grabbedPixels(control); }

    static std::string described(QWidget* widget) { return describedControl(widget); }

    static std::string listed(const std::vector<std::string>& lines) { return listedLines(lines); }

    // Looks for the shown top-level window of type `Window`.
    template <typename Window>
    static Window* shownWindow() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<Window*>(top); candidate && candidate->isVisible()) {
                return candidate;
            }
        }
        return nullptr;
    }

    MeetingExportView* openedExportSheet() {
        return review() ? qobject_cast<MeetingExportView*>(review()->exportSheet()) : nullptr;
    }

    // The export sheet opened with the toolbar's Export Meeting… button,
    // pressed with the keyboard's Space or with the pointer.
    void openExportSheet(bool fromKeyboard) {
        auto* toolbar = window->findChild<MainToolbar*>();
        ASSERT_NE(toolbar, nullptr);
        ASSERT_TRUE(serveUntil([&] { return toolbar->reviewActions() != nullptr; }));
        QWidget* button = toolbar->reviewActions()->exportMeetingButton();
        ASSERT_TRUE(serveUntil([&] { return button->isVisible() && button->isEnabled(); }));
        if (fromKeyboard) {
            focusFromKeyboard(button);
            press(button, Qt::Key_Space);
        } else {
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            const QPointF at = QRectF(button->rect()).center();
            QMouseEvent down(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(button, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
            QApplication::sendEvent(button, &up);
        }
        ASSERT_TRUE(serveUntil([&] {
            MeetingExportView* sheet = openedExportSheet();
            return sheet && sheet->isVisible() && sheet->firstControl() &&
                   QApplication::focusWidget() == sheet->firstControl();
        })) << described(QApplication::focusWidget());
    }
};

std::string schemeName(const testing::TestParamInfo<Theme::Scheme>& info) {
    return info.param == Theme::Scheme::dark ? "dark" : "light";
}

TEST_P(KeyboardFocusWindowTest, EveryReviewControlShowsTheFocus) {
    ASSERT_NO_FATAL_FAILURE(openReview());
    ActionItemRow* row = itemRow();
    auto* items = qobject_cast<ActionItemsReviewView*>(review()->row(ReviewColumnRow::actionItems));
    const std::vector<std::pair<std::string, QWidget*>> controls = {
        {"Play", shownWidget<QToolButton>("playerPlayPause")},
        {"Playback speed", shownWidget<QToolButton>("playerSpeed")},
        {"Go to", row->seekButton()},
        {"More", row->moreButton()},
        {"Add Item", items->addButton()},
        {"Archive navigation", shownByAccessibleName(QStringLiteral("Archive navigation"))},
    };
    for (const auto& [name, control] : controls) {
        if (name == "Archive navigation" && !control) {
            continue; // the sidebar may be folded away beside a review
        }
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->isVisible()) << name;
        review()->column()->ensureWidgetVisible(control, 0, 40);
        const auto [unfocused, focused] = focusLooks(control);
        EXPECT_TRUE(control->hasFocus()) << name;
        EXPECT_EQ(unfocused.size(), focused.size()) << name;
        const FocusChange change = focusChange(unfocused, focused);
        EXPECT_TRUE(change.seen()) << name << "'s focus cannot be seen: " << change;
    }
    screenshot(std::string("keyboard-focus-review-") + schemeName({GetParam(), 0}) + ".png");
}

// The player's buttons lie on its bar, which dims the picture under it:
// their ring shows against the bar over the lightest picture (white) and
// the darkest (black), whatever the window's scheme.
TEST_P(KeyboardFocusWindowTest, ThePlayersButtonsShowTheRingOverAnyPicture) {
    ASSERT_NO_FATAL_FAILURE(openReview());
    // The bar's fill over white and over black (the style sheet's black at
    // 150 of 255).
    const struct {
        const char* picture;
        QColor under;
    } pictures[] = {{"white", composited(QColor(0, 0, 0, 150), Qt::white)}, {"black", QColor(Qt::black)}};
    // What the button draws itself, over `under`.
    auto drawnOver = [](QWidget* control, const QColor& under) {
        QApplication::processEvents();
        const qreal ratio = control->devicePixelRatioF();
        QImage image(control->size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(under);
        control->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    int buttons = 0;
    for (const char* name : {"playerPlayPause", "playerSpeed", "playerFullScreen"}) {
        auto* button = shownWidget<QToolButton>(name);
        if (!button) {
            continue; // Full Screen shows only beside a picture
        }
        ++buttons;
        for (const auto& [picture, under] : pictures) {
            SCOPED_TRACE(std::string(name) + " over " + picture);
            button->clearFocus();
            const QImage unfocused = drawnOver(button, under);
            focusFromKeyboard(button);
            ASSERT_TRUE(button->hasFocus());
            const QImage focused = drawnOver(button, under);
            const FocusChange change = focusChange(unfocused, focused);
            EXPECT_TRUE(change.seen()) << "the focus cannot be seen: " << change;
        }
    }
    EXPECT_GE(buttons, 2);
    screenshot(std::string("keyboard-focus-player-") + schemeName({GetParam(), 0}) + ".png");
}

TEST_P(KeyboardFocusWindowTest, TheSidebarShowsWhichRowHasTheFocus) {
    auto* sidebar = shownByAccessibleName(QStringLiteral("Archive navigation"));
    ASSERT_NE(sidebar, nullptr);
    const auto [unfocused, focused] = focusLooks(sidebar);
    EXPECT_NE(unfocused, focused);
}

// The archive's own toggles and segments, drawn from style sheets.
TEST_P(KeyboardFocusWindowTest, TheArchivesTogglesAndSegmentsShowTheFocus) {
    store->showArchive();
    QWidget* favorites = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        favorites = shownWidget<QToolButton>("favoritesToggle");
        return favorites != nullptr;
    }));
    // The chosen segment of each group is the group's Tab stop, drawn on
    // the highlight; the ring must show on that fill too.
    auto* viewPicker = window->findChild<QWidget*>("archiveViewPicker");
    ASSERT_NE(viewPicker, nullptr);
    QToolButton* chosenView = nullptr;
    for (QToolButton* segment : viewPicker->findChildren<QToolButton*>()) {
        if (segment->isChecked()) {
            chosenView = segment;
        }
    }
    const std::vector<std::pair<std::string, QWidget*>> controls = {
        {"Favorites", favorites},
        {"Review Later", shownWidget<QToolButton>("reviewLaterToggle")},
        {"Exact (chosen)", shownByAccessibleName(QStringLiteral("Exact"))},
        {"Meaning", shownByAccessibleName(QStringLiteral("Meaning"))},
        {"the chosen view mode", chosenView},
    };
    for (const auto& [name, control] : controls) {
        ASSERT_NE(control, nullptr) << name;
        const auto [unfocused, focused] = focusLooks(control);
        EXPECT_TRUE(control->hasFocus()) << name;
        const FocusChange change = focusChange(unfocused, focused);
        EXPECT_TRUE(change.seen()) << name << "'s focus cannot be seen: " << change;
    }
    screenshot(std::string("keyboard-focus-archive-segment-") + schemeName({GetParam(), 0}) + ".png");
}

// Tab from the first stop of each screen round to it again: every stop
// shows the focus.
TEST_P(KeyboardFocusWindowTest, EveryTabStopOfBrowseMeetingsAndTheReviewShowsTheFocus) {
    store->showArchive();
    ASSERT_TRUE(serveUntil([&] { return shownWidget<QToolButton>("favoritesToggle") != nullptr; }));
    focusFromKeyboard(shownByAccessibleName(QStringLiteral("Archive navigation")));
    int stops = 0;
    std::vector<std::string> unseen = unseenStops(window, &stops);
    EXPECT_TRUE(unseen.empty()) << "Browse Meetings:" << listed(unseen);
    EXPECT_GT(stops, 5) << "Browse Meetings";

    ASSERT_NO_FATAL_FAILURE(openReview());
    ASSERT_TRUE(serveUntil([&] { return review()->transcriptPanel() && review()->transcriptPanel()->reading(); }));
    focusFromKeyboard(review()->transcriptPanel()->findField());
    stops = 0;
    unseen = unseenStops(window, &stops);
    EXPECT_TRUE(unseen.empty()) << "the review:" << listed(unseen);
    EXPECT_GT(stops, 5) << "the review";
}

TEST_P(KeyboardFocusWindowTest, TheExportSheetShowsTheFocusOnEveryStopAndWhenOpenedFromTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(openReview());
    // Opened with a click: the focus is placed, without the ring.
    ASSERT_NO_FATAL_FAILURE(openExportSheet(false));
    MeetingExportView* sheet = openedExportSheet();
    EXPECT_FALSE(sheet->window()->testAttribute(Qt::WA_KeyboardFocusChange)) << "a sheet opened with a click shows the ring";
    sheet->reject();
    ASSERT_TRUE(serveUntil([&] { return !openedExportSheet() || !openedExportSheet()->isVisible(); }));

    // Opened with a key: its first control shows the ring at once.
    ASSERT_NO_FATAL_FAILURE(openExportSheet(true));
    sheet = openedExportSheet();
    // The sheet places its focus once it shows, and moves it to the first
    // section when its preparation makes the sections appear; the focus is
    // read once that is done, which a loaded machine may not have come to
    // when the sheet first shows.
    QWidget* first = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        first = sheet->firstControl();
        return !sheet->model().isPreparing() && first && first->hasFocus();
    })) << described(first)
        << " never took the focus";
    const QImage placed = grabbed(first);
    first->clearFocus();
    const QImage unfocused = grabbed(first);
    const FocusChange change = focusChange(unfocused, placed);
    EXPECT_TRUE(change.seen()) << described(first) << " was given the focus without a ring: " << change
                               << "; the sheet marks the focus as the keyboard's: "
                               << sheet->window()->testAttribute(Qt::WA_KeyboardFocusChange)
                               << "; prepared: " << sheet->model().snapshot().has_value()
                               << "; problem: " << sheet->model().problem().value_or("none");
    screenshot(std::string("keyboard-focus-export-") + schemeName({GetParam(), 0}) + ".png");

    // Every stop of the sheet, its default Export… button among them.
    focusFromKeyboard(first);
    int stops = 0;
    const std::vector<std::string> unseen = unseenStops(sheet, &stops);
    EXPECT_TRUE(unseen.empty()) << "the export sheet:" << listed(unseen);
    EXPECT_GT(stops, 3) << "the export sheet";
    sheet->reject();
}

TEST_P(KeyboardFocusWindowTest, EveryTabStopOfNewRecordingAndTheWindowChooserShowsTheFocus) {
    TestWindow::Options options;
    options.width = 320;
    options.height = 200;
    options.picture = "color=c=red";
    TestWindow meeting(options);
    // The focus shows only in the active window; the meeting's own window
    // has just been mapped and may hold the activation still.
    window->activateWindow();
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    store->showNewRecording();
    RecordingSetupView* setup = nullptr;
    ASSERT_TRUE(serveUntil([&] { return (setup = shownWidget<RecordingSetupView>("recording-setup")) != nullptr; }));
    ASSERT_TRUE(enterFromKeyboard(setup));
    int stops = 0;
    std::vector<std::string> unseen = unseenStops(setup, &stops);
    EXPECT_TRUE(unseen.empty()) << "New Recording:" << listed(unseen);
    EXPECT_GT(stops, 3) << "New Recording";

    setup->chooseWindow();
    ASSERT_TRUE(serveUntil([&] { return setup->windowPicker() && setup->windowPicker()->isVisible(); }));
    WindowPickerView* picker = setup->windowPicker();
    ASSERT_TRUE(serveUntil([&] { return !picker->tiles().empty(); }));
    // Only the active window's controls have the focus.
    picker->activateWindow();
    ASSERT_TRUE(serveUntil([&] { return picker->isActiveWindow(); }));
    focusFromKeyboard(picker->tiles().front());
    press(picker->tiles().front(), Qt::Key_Space);
    ASSERT_TRUE(serveUntil([&] { return picker->useButton()->isEnabled(); }));
    ASSERT_TRUE(enterFromKeyboard(picker));
    stops = 0;
    unseen = unseenStops(picker, &stops);
    EXPECT_TRUE(unseen.empty()) << "the window chooser:" << listed(unseen);
    EXPECT_GT(stops, 2) << "the window chooser";
    const FocusChange use = focusChangeOf(picker->useButton());
    EXPECT_TRUE(use.seen()) << "Use Window: " << use;
    screenshot(std::string("keyboard-focus-picker-") + schemeName({GetParam(), 0}) + ".png");
    picker->reject();
}

TEST_P(KeyboardFocusWindowTest, EveryTabStopOfSettingsShowsTheFocus) {
    window->activateWindow();
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(pressKeys("ctrl+comma"));
    SettingsWindow* settings = nullptr;
    ASSERT_TRUE(serveUntil([&] { return (settings = shownWindow<SettingsWindow>()) && settings->tabs(); }));
    QTabWidget* tabs = settings->tabs();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        focusFromKeyboard(tabs->tabBar());
        int stops = 0;
        const std::vector<std::string> unseen = unseenStops(settings, &stops);
        EXPECT_TRUE(unseen.empty()) << tabs->tabText(tab).toStdString() << ":" << listed(unseen);
        ASSERT_EQ(tabs->currentIndex(), tab) << "Tab changed the pane";
    }
    screenshot(std::string("keyboard-focus-settings-") + schemeName({GetParam(), 0}) + ".png");
    settings->close();
}

TEST_P(KeyboardFocusWindowTest, TickingTheDoneBoxKeepsTheFocusOnIt) {
    ASSERT_NO_FATAL_FAILURE(openReview());
    QCheckBox* done = itemRow()->doneBox();
    review()->column()->ensureWidgetVisible(done, 0, 40);
    focusFromKeyboard(done);
    press(done, Qt::Key_Space);
    ASSERT_TRUE(serveUntil([&] { return itemRow() && itemRow()->inputs().item.isDone && itemRow()->doneBox()->isEnabled(); }));
    EXPECT_EQ(QApplication::focusWidget(), itemRow()->doneBox())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "(nothing)");
}

TEST_P(KeyboardFocusWindowTest, ShiftF10OpensTheFocusedListsMenu) {
    ASSERT_NO_FATAL_FAILURE(openReview());
    ASSERT_TRUE(serveUntil([&] { return review()->transcriptPanel() && review()->transcriptPanel()->reading(); }));
    QWidget* passages = review()->transcriptPanel()->passageList();
    focusFromKeyboard(passages);
    press(passages, Qt::Key_Down);
    // Looked for from a timer: a menu may run its own event loop.
    bool opened = false;
    QTimer::singleShot(200, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = !menu->actions().isEmpty();
            menu->close();
        }
    });
    press(passages, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(serveUntil([&] { return opened; }, std::chrono::seconds(20)));
}

TEST_P(KeyboardFocusWindowTest, ATranscriptMatchOpensWithReturn) {
    auto* browser = window->findChild<ArchiveBrowserView*>();
    ASSERT_NE(browser, nullptr);
    auto* search = window->findChild<ArchiveSearchField*>();
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::ShortcutFocusReason);
    store->setSearch("lighthouse keeper");
    // The store's own search of the transcripts ends first; the passage
    // said in the meeting stands as its answer where the catalog has not
    // indexed the transcript yet.
    ASSERT_TRUE(serveUntil([&] { return !store->transcriptSearchPending(); }));
    QListWidget* matches = browser->transcriptMatchList();
    if (matches->count() == 0) {
        const ArchiveEntry entry = store->entries().front();
        store->setSearchHits({TranscriptSearchHit{entry.id(), entry.meeting.title(), entry.directory, "T1", audio,
                                                  "p2", 4, 6, "The lighthouse keeper counts the gulls."}});
    }
    ASSERT_TRUE(serveUntil([&] { return matches->isVisible() && matches->count() > 0; }))
        << matches->count() << " matches, list shown " << matches->isVisible();
    const QImage unfocused = grabbed(matches);
    focusFromKeyboard(matches);
    press(matches, Qt::Key_Down);
    EXPECT_NE(grabbed(matches), unfocused) << "the focused match looks like the others";
    screenshot(std::string("keyboard-focus-match-") + schemeName({GetParam(), 0}) + ".png");
    press(matches, Qt::Key_Return);
    ASSERT_TRUE(serveUntil([&] { return review() && review()->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(BothSchemes, KeyboardFocusWindowTest,
                         testing::Values(Theme::Scheme::light, Theme::Scheme::dark), schemeName);

} // namespace
} // namespace mirvak::test
