// The review and the archive of the real main window on the test X server,
// used from the keyboard: each control that takes the focus looks
// different while it has it (grabbed pixels of the control, focused
// against unfocused, in the light and the dark scheme); ticking an action
// item's done box leaves the focus on the box; Shift+F10 opens the focused
// list's context menu; a transcript match found by the archive's search
// opens with Return.
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchiveSearchField.h"
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/ActionItemsReviewView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewColumnRows.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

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

    // The focus given as a Tab press gives it: the window marks the change
    // as the keyboard's, which is when the focus shows.
    static void focusFromKeyboard(QWidget* control) {
        control->setFocus(Qt::TabFocusReason);
        control->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
        QApplication::processEvents();
    }

    static void press(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(control, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(control, &up);
        QApplication::processEvents();
    }

    static QImage grabbed(QWidget* control) {
        QApplication::processEvents();
        return control->grab().toImage();
    }

    // The pixels of `control` unfocused and focused from the keyboard.
    static std::pair<QImage, QImage> focusLooks(QWidget* control) {
        control->clearFocus();
        QApplication::processEvents();
        const QImage unfocused = grabbed(control);
        focusFromKeyboard(control);
        const QImage focused = grabbed(control);
        return {unfocused, focused};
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
        EXPECT_NE(unfocused, focused) << name << " looks the same with and without the focus";
    }
    screenshot(std::string("keyboard-focus-review-") + schemeName({GetParam(), 0}) + ".png");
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
    const std::vector<std::pair<std::string, QWidget*>> controls = {
        {"Favorites", favorites},
        {"Review Later", shownWidget<QToolButton>("reviewLaterToggle")},
        {"Exact", shownByAccessibleName(QStringLiteral("Exact"))},
        {"Meaning", shownByAccessibleName(QStringLiteral("Meaning"))},
    };
    for (const auto& [name, control] : controls) {
        ASSERT_NE(control, nullptr) << name;
        const auto [unfocused, focused] = focusLooks(control);
        EXPECT_TRUE(control->hasFocus()) << name;
        EXPECT_NE(unfocused, focused) << name << " looks the same with and without the focus";
    }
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
