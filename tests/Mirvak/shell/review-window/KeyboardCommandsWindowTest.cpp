// Commands of the real main window on the test X server, given from the
// keyboard as a user's keys (xdotool): a section chosen by its shortcut
// takes the focus into its list; Ctrl+Delete in a review moves the meeting
// to Trash, says so in the window's notice and leaves the focus on the
// archive's list, as the toolbar's Move to Trash does; the Menu key and Shift+F10 open the focused list's menu;
// the export sheet opens with the focus on its first real control.
#include "Mirvak/meeting/MeetingExportView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/DeepLinkNoticeBanner.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/ui/SectionFocus.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/KeyboardFocus.h"
#include "tests/support/app/ScreenClicks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak::test {
namespace {

class KeyboardCommandsWindowTest : public RecordedMeetingWindow {
protected:
    void SetUp() override {
        recordWithVoice(20);
        ASSERT_FALSE(HasFatalFailure());
        saveTwoVoices();
        ASSERT_NO_FATAL_FAILURE(launch());
        window->activateWindow();
        ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    }

    void openReview() {
        store->openReview(store->entries().front());
        ASSERT_TRUE(serveUntil([&] { return review() && review()->isVisible() && review()->playbackReady(); }));
    }

    static std::string described(QWidget* widget) {
        if (!widget) {
            return "(nothing)";
        }
        return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " \"" +
               widget->accessibleName().toStdString() + "\"";
    }

    // The focus is on a shown list of the archive, drawn with its ring.
    bool focusOnArchiveList() const {
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->isVisible() && qobject_cast<QAbstractScrollArea*>(focused) &&
               focused->window()->testAttribute(Qt::WA_KeyboardFocusChange) && !review();
    }
};

TEST_F(KeyboardCommandsWindowTest, ASectionChosenByItsShortcutTakesTheFocusIntoItsList) {
    // name, keys, whether the section starts from an open review
    struct Case {
        const char* name;
        const char* keys;
        bool fromReview;
    };
    const std::vector<Case> cases = {
        {"Meetings from a review", "ctrl+alt+3", true},
        {"Trash", "ctrl+alt+5", false},
        {"Meetings from the Trash", "ctrl+alt+3", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        if (each.fromReview) {
            ASSERT_NO_FATAL_FAILURE(openReview());
        }
        ASSERT_TRUE(pressKeys(each.keys));
        EXPECT_TRUE(serveUntil([&] { return focusOnArchiveList(); }, std::chrono::seconds(20)))
            << described(QApplication::focusWidget());
    }
}

TEST_F(KeyboardCommandsWindowTest, CtrlDeleteTellsWhatItDidAndLeavesTheFocusOnTheList) {
    ASSERT_NO_FATAL_FAILURE(openReview());
    const std::string title = store->entries().front().meeting.title();
    ASSERT_TRUE(pressKeys("ctrl+Delete"));
    ASSERT_TRUE(serveUntil([&] { return store->entries().empty() && !store->isTrashingMeeting(); }));
    DeepLinkNoticeBanner* banner = window->noticeBanner();
    ASSERT_NE(banner, nullptr);
    const QString told = QString::fromStdString("\u201C" + title + "\u201D was moved to Trash.");
    EXPECT_TRUE(serveUntil([&] { return banner->isVisible() && banner->messageLabel()->text() == told; }))
        << banner->messageLabel()->text().toStdString();
    // What assistive technologies are told is the text shown.
    EXPECT_EQ(banner->messageLabel()->accessibleName(), told);
    // The library is empty now: its first control takes the focus, shown.
    EXPECT_TRUE(serveUntil([&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->isVisible() && !review() &&
               focused->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    }, std::chrono::seconds(20))) << described(QApplication::focusWidget());
    screenshot("keyboard-trash-notice.png");
}

// With a search active the meeting leaves the search's results too: the
// keys go back into the archive's section, not into the search field.
TEST_F(KeyboardCommandsWindowTest, CtrlDeleteWithASearchLeavesTheFocusInTheSection) {
    const std::string title = store->entries().front().meeting.title();
    store->setSearch(title.substr(0, 5));
    ASSERT_NO_FATAL_FAILURE(openReview());
    ASSERT_TRUE(pressKeys("ctrl+Delete"));
    ASSERT_TRUE(serveUntil([&] { return store->entries().empty() && !store->isTrashingMeeting(); }));
    QWidget* section = nullptr;
    EXPECT_TRUE(serveUntil([&] {
        QWidget* focused = QApplication::focusWidget();
        section = window->findChild<QWidget*>("archiveBrowser");
        return focused && focused->isVisible() && !review() && section && section->isAncestorOf(focused) &&
               focused->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    },
                           std::chrono::seconds(20)))
        << described(QApplication::focusWidget());
    screenshot("keyboard-trash-during-search.png");
}

// Three meetings, so that one is left in the list after two have been
// moved to the Trash from their reviews.
class TrashFromTheReviewWindowTest : public KeyboardCommandsWindowTest {
protected:
    void SetUp() override {
        recordWithVoice(20);
        ASSERT_FALSE(HasFatalFailure());
        saveTwoVoices();
        for (const char* title : {"Hiring panel", "Budget review"}) {
            Meeting other(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
            other.startedAt = Date{1709633707};
            other.state = SessionState::finalized;
            Archive(library).create(other);
        }
        ASSERT_NO_FATAL_FAILURE(launch(3));
        window->activateWindow();
        ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    }
};

// However the meeting under review is moved to the Trash, the window says
// so in its notice and the keyboard goes to the list it left (not to the
// toolbar, where Qt hands the focus of a review that closes); Undo says
// what it undid.
TEST_F(TrashFromTheReviewWindowTest, EachMoveToTrashTellsWhatItDidAndPutsTheFocusOnTheList) {
    // Columns: the case, the keys that move it (none: the toolbar's Move to
    // Trash clicked).
    const struct {
        const char* name;
        const char* keys;
    } cases[] = {
        {"the toolbar's Move to Trash", nullptr},
        {"Ctrl+Delete", "ctrl+Delete"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::size_t before = store->entries().size();
        // (The meetings written here have no media to play.)
        const std::string title = store->entries().front().meeting.title();
        store->openReview(store->entries().front());
        ASSERT_TRUE(serveUntil([&] { return review() && review()->isVisible(); }));
        if (row.keys) {
            ASSERT_TRUE(pressKeys(row.keys));
        } else {
            QWidget* button = window->toolbar()->widgetForAction(window->toolbar()->trashAction());
            ASSERT_TRUE(serveUntil([&] { return button && button->isVisible() && button->isEnabled(); }));
            ASSERT_TRUE(clickOn(button));
        }
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == before - 1 && !store->isTrashingMeeting(); }));
        DeepLinkNoticeBanner* banner = window->noticeBanner();
        ASSERT_NE(banner, nullptr);
        const QString told = QString::fromStdString("\u201C" + title + "\u201D was moved to Trash.");
        EXPECT_TRUE(serveUntil([&] { return banner->isVisible() && banner->messageLabel()->text() == told; }))
            << banner->messageLabel()->text().toStdString();
        QWidget* list = nullptr;
        EXPECT_TRUE(serveUntil([&] {
            list = SectionFocus::target(window->findChild<QWidget*>("archiveBrowser"));
            QWidget* focused = QApplication::focusWidget();
            return list && !review() && focused && focused->isVisible() && (focused == list || list->isAncestorOf(focused));
        },
                               std::chrono::seconds(20)))
            << described(QApplication::focusWidget());
        if (QWidget* focused = QApplication::focusWidget()) {
            EXPECT_FALSE(focused->accessibleName().isEmpty()) << described(focused);
        }
        banner->dismissButton()->click();
    }
    screenshot("keyboard-trash-from-the-toolbar.png");

    // Undo brings the last one back and says what it undid.
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    const std::size_t left = store->entries().size();
    ASSERT_TRUE(pressKeys("ctrl+z"));
    ASSERT_TRUE(serveUntil([&] { return store->entries().size() == left + 1; }));
    DeepLinkNoticeBanner* banner = window->noticeBanner();
    const QString told = QString::fromStdString("\u201CMove to Trash\u201D was undone.");
    EXPECT_TRUE(serveUntil([&] { return banner->isVisible() && banner->messageLabel()->text() == told; }))
        << banner->messageLabel()->text().toStdString();
    EXPECT_EQ(banner->messageLabel()->accessibleName(), told);
}

// Two meetings of the same title, both found by a search of it.
class KeyboardTrashInASearchWindowTest : public KeyboardCommandsWindowTest {
protected:
    void SetUp() override {
        recordWithVoice(20);
        ASSERT_FALSE(HasFatalFailure());
        saveTwoVoices();
        title = Archive::read(folder).title();
        Meeting other(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        other.startedAt = Date{1709633707};
        other.state = SessionState::finalized;
        Archive(library).create(other);
        ASSERT_NO_FATAL_FAILURE(launch(2));
        window->activateWindow();
        ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    }

    // The archive's list the keys go into, while it shows `meetings` of the
    // search's results (a list may head its rows with their day).
    QAbstractItemView* resultsList(std::size_t meetings) const {
        auto* list = qobject_cast<QAbstractItemView*>(SectionFocus::target(window->findChild<QWidget*>("archiveBrowser")));
        return list && !review() && store->entries().size() == meetings ? list : nullptr;
    }

    // Whether the list's current row is one of the meetings found.
    bool onAMeeting(const QAbstractItemView* list) const {
        const QModelIndex current = list->currentIndex();
        return current.isValid() && current.data(Qt::DisplayRole).toString().contains(QString::fromStdString(title));
    }

    std::string title;
};

// A search's result opened from its list with the keys and moved to Trash
// with Ctrl+Delete: the keys come back to the results, on the meeting that
// is left, not into the search field.
TEST_F(KeyboardTrashInASearchWindowTest, CtrlDeleteLeavesTheFocusOnTheResultsLeft) {
    store->setSearch(title);
    QAbstractItemView* list = nullptr;
    ASSERT_TRUE(serveUntil([&] { return (list = resultsList(2)) != nullptr; })) << "both meetings found";
    focusFromKeyboard(list);
    ASSERT_TRUE(pressKeys("Down"));
    ASSERT_TRUE(serveUntil([&] { return onAMeeting(list); })) << list->currentIndex().row();
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] {
        return review() && review()->isVisible() && window->focusedValues()->value(ReviewKeys::meeting).has_value();
    }));
    const std::string trashed = review()->inputs().entry.id();
    ASSERT_TRUE(pressKeys("ctrl+Delete"));
    ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 1 && !store->isTrashingMeeting(); }));
    EXPECT_NE(store->entries().front().id(), trashed);
    EXPECT_TRUE(serveUntil([&] {
        QAbstractItemView* left = resultsList(1);
        return left && QApplication::focusWidget() == left && onAMeeting(left) &&
               left->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    },
                           std::chrono::seconds(20)))
        << described(QApplication::focusWidget());
    screenshot("keyboard-trash-search-results.png");
}

TEST_F(KeyboardCommandsWindowTest, TheMenuKeyAndShiftF10OpenTheFocusedListsMenu) {
    ASSERT_NO_FATAL_FAILURE(openReview());
    ASSERT_TRUE(serveUntil([&] { return review()->transcriptPanel() && review()->transcriptPanel()->reading(); }));
    for (const char* keys : {"Menu", "shift+F10"}) {
        SCOPED_TRACE(keys);
        QWidget* passages = review()->transcriptPanel()->passageList();
        passages->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(serveUntil([&] { return passages->hasFocus(); }));
        ASSERT_TRUE(pressKeys("Down"));
        ASSERT_TRUE(pressKeys(keys));
        QMenu* opened = nullptr;
        EXPECT_TRUE(serveUntil([&] {
            opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return opened && !opened->actions().isEmpty();
        },
                               std::chrono::seconds(20)));
        if (opened) {
            opened->close();
            ASSERT_TRUE(serveUntil([&] { return !QApplication::activePopupWidget(); }));
        }
    }
}

// New Recording in the toolbar leaves the page its button stood on: the
// keyboard goes to the recording screen's first control, which names
// itself, whether the button was pressed with Space or clicked.
TEST_F(KeyboardCommandsWindowTest, NewRecordingPutsTheFocusOnTheRecordingScreen) {
    // Columns: the case, whether the button is pressed from the keyboard.
    const struct {
        const char* name;
        bool fromKeyboard;
    } cases[] = {
        {"Space on the button", true},
        {"a click", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(openReview());
        QWidget* button = window->toolbar()->widgetForAction(window->toolbar()->newRecordingAction());
        ASSERT_TRUE(serveUntil([&] { return button && button->isVisible() && button->isEnabled(); }));
        if (row.fromKeyboard) {
            focusFromKeyboard(button);
            ASSERT_TRUE(pressKeys("space"));
        } else {
            ASSERT_TRUE(clickOn(button));
        }
        QWidget* focused = nullptr;
        EXPECT_TRUE(serveUntil([&] {
            QWidget* layer = window->content()->meetingLayer();
            focused = QApplication::focusWidget();
            return layer && !review() && focused && focused->isVisible() && layer->isAncestorOf(focused);
        },
                               std::chrono::seconds(20)))
            << described(QApplication::focusWidget());
        if (focused) {
            QString name = focused->accessibleName();
            if (auto* pressable = qobject_cast<QAbstractButton*>(focused); pressable && name.isEmpty()) {
                name = pressable->text();
            }
            EXPECT_FALSE(name.isEmpty()) << described(focused);
            if (row.fromKeyboard) {
                EXPECT_TRUE(focused->window()->testAttribute(Qt::WA_KeyboardFocusChange)) << "the ring shows";
            }
        }
        screenshot(std::string("keyboard-new-recording-") + (row.fromKeyboard ? "space" : "click") + ".png");
        store->setArchivePresented(true);
        ASSERT_TRUE(serveUntil([&] { return !window->content()->meetingLayer(); }));
    }
}

TEST_F(KeyboardCommandsWindowTest, TheExportSheetOpensOnItsFirstSection) {
    ASSERT_NO_FATAL_FAILURE(openReview());
    review()->setShowsExport(true);
    MeetingExportView* sheet = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        sheet = qobject_cast<MeetingExportView*>(review()->exportSheet());
        return sheet && sheet->isVisible() && sheet->model().snapshot().has_value();
    }));
    QWidget* first = nullptr;
    for (MeetingExportSection::Kind kind : MeetingExportSection::order) {
        if (!first && sheet->sectionBox(kind)->isEnabled()) {
            first = sheet->sectionBox(kind);
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(serveUntil([&] { return QApplication::focusWidget() == first; }, std::chrono::seconds(20)))
        << described(QApplication::focusWidget());
    sheet->reject();
}

} // namespace
} // namespace mirvak::test
