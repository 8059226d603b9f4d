// Marked moments from the recording to the review, as a user meets them:
// two moments marked with Ctrl+M while a real recording runs, listed in the
// recording's notes panel, then edited and removed from the review's
// Marked moments section through the real window (xdotool), with the
// meeting's moments.json holding the outcome.
#include "Mirvak/meeting/MarkedMomentsView.h"
#include "Mirvak/meeting/MomentEditorView.h"
#include "Mirvak/recording/RecordingNotesPanel.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/MainWindow.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

nlohmann::json storedMoments(const fs::path& meeting) {
    std::ifstream file(meeting / "moments.json");
    return nlohmann::json::parse(file)["moments"];
}

TEST(MarkedMomentsFlow, MomentsMarkedWhileRecordingAreEditedAndRemovedInTheReview) {
    RecordingHome home(550);
    TestWindow& meetingWindow = home.meetingWindow;

    MirvakApp app(home.applicationOptions());
    // A fresh home presents setup alone and closes the early main window:
    // the window to use is the one shown once setup is put off.
    MainWindow* window = launchOnScreen(app);
    ASSERT_NE(window, nullptr);
    RecorderStore& store = *app.startup().store();
    window->move(0, 0);
    window->resize(1500, 950);
    chooseWindow(store, meetingWindow);
    store.startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store.problem()) << store.problem()->message;
    ASSERT_TRUE(serveUntil([&] { return store.canMarkMoment(); })) << store.phase();
    const fs::path meeting = store.activeDirectory().value_or(fs::path());
    ASSERT_FALSE(meeting.empty());

    // Ctrl+M in the window, twice, a moment apart.
    window->activateWindow();
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    for (std::int64_t marked = 1; marked <= 2; ++marked) {
        ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+m"}));
        ASSERT_TRUE(serveUntil([&] { return store.momentsRevision() == marked; })) << "moment " << marked;
        if (marked == 1) {
            const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            serveUntil([&] { return std::chrono::steady_clock::now() >= later; });
        }
    }
    // Listed beside the running recording, without play.
    auto* notes = window->findChild<RecordingNotesPanel*>();
    ASSERT_TRUE(notes);
    ASSERT_TRUE(serveUntil([&] { return notes->momentsPanel()->markers().size() == 2; }));
    EXPECT_EQ(notes->momentsPanel()->row(notes->momentsPanel()->markers()[0].id)->findChild<QWidget*>("markedMomentPlay"),
              nullptr);
    screenshot("marked-moments-recording.png");

    store.requestStop(false, "user");
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
    ASSERT_TRUE(serveUntil([&] {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.directory == meeting && entry.meeting.state == SessionState::finalized) {
                return true;
            }
        }
        return false;
    }));
    for (const ArchiveEntry& entry : store.entries()) {
        if (entry.directory == meeting) {
            store.openReview(entry);
        }
    }
    ReviewView* review = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        review = window->findChild<ReviewView*>();
        return review && review->isVisible() && review->momentsPanel() &&
               review->momentsPanel()->markers().size() == 2 && !review->momentsPanel()->isLoading();
    }));
    MarkedMomentsView* moments = review->momentsPanel();
    const std::string first = moments->markers()[0].id;
    const std::string second = moments->markers()[1].id;
    EXPECT_EQ(review->timelineMoments().size(), 2u) << "the player's strip shows them too";

    // Edit the first one's title through the editor.
    ASSERT_TRUE(serveUntil([&] { return !review->loadsRunning(); }));
    review->column()->ensureWidgetVisible(moments->row(first));
    QApplication::processEvents();
    ASSERT_TRUE(clickOn(moments->row(first)->findChild<QWidget*>("markedMomentEdit")));
    ASSERT_TRUE(serveUntil([&] { return moments->editor() && moments->editor()->isVisible(); }));
    ASSERT_TRUE(serveUntil([&] { return moments->editor()->titleField()->hasFocus(); }));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Decision on the launch date"}));
    ASSERT_TRUE(serveUntil([&] { return moments->editor()->titleField()->text() == "Decision on the launch date"; }));
    screenshot("marked-moments-editor.png");
    ASSERT_TRUE(runXdotool({"key", "Return"}));
    ASSERT_TRUE(serveUntil([&] { return !moments->editor(); }));

    // Remove the other one after confirming.
    // Once the reloads the edit set off have landed, so that nothing moves
    // under the pointer.
    ASSERT_TRUE(serveUntil([&] {
        return moments->row(second) != nullptr && !moments->isLoading() && !review->loadsRunning();
    }));
    review->column()->ensureWidgetVisible(moments->row(second));
    QApplication::processEvents();
    ASSERT_TRUE(clickOn(moments->row(second)->findChild<QWidget*>("markedMomentRemove")));
    ASSERT_TRUE(serveUntil([&] { return moments->removalDialog() && moments->removalDialog()->isVisible(); }));
    screenshot("marked-moments-remove.png");
    ASSERT_TRUE(clickOn(moments->removalDialog()->findChild<QPushButton*>("markedMomentsRemoveConfirm")));
    ASSERT_TRUE(serveUntil([&] { return moments->markers().size() == 1 && !moments->isDeleting(); }));
    screenshot("marked-moments-review.png");

    const nlohmann::json stored = storedMoments(meeting);
    ASSERT_EQ(stored.size(), 1u) << stored.dump();
    EXPECT_EQ(stored[0]["id"], first);
    EXPECT_EQ(stored[0]["title"], "Decision on the launch date");
}

} // namespace
} // namespace mirvak::test
