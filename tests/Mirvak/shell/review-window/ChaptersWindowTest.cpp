// The review's chapters in the real main window on the test X server: a
// meeting recorded by the application's own capture worker and carried on
// to eight minutes with encoded segments of the meeting audio, its
// transcript the budget-then-hiring talk. Clicking the second chapter
// moves the player to its start and highlights the row; renaming a chapter
// with the keyboard writes `chapters.json`. Each state is kept as a
// screenshot.
#include "Mirvak/meeting/ChapterTimelineStrip.h"
#include "Mirvak/meeting/MeetingChaptersView.h"
#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "tests/support/ChapterScripts.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

constexpr double meetingSeconds = 480;

class ChaptersWindowTest : public RecordedMeetingWindow {
protected:
    void SetUp() override {
        fs::create_directories(library);
        folder = recordMeeting(library);
        carryOn(folder, meetingSeconds);
        ASSERT_FALSE(HasFatalFailure());
        const Meeting meeting = Archive::read(folder);
        std::string audio;
        for (const Source& source : meeting.sources) {
            if (source.kind == "audio") {
                audio = source.id;
            }
        }
        ASSERT_FALSE(audio.empty());
        TranscriptDocument transcript("R1", meeting.id(), audio, "model", "en",
                                      chapterScriptUtterances(chapterScriptLines(englishChapterScript)));
        TranscriptArtifacts::save(transcript, folder);
        meetingID = meeting.id();

        launch();
    }

    std::string meetingID;
};

TEST_F(ChaptersWindowTest, ClickingAChapterPlaysItAndRenamingWritesTheFile) {
    store->openReview(store->entries().front());
    ASSERT_TRUE(serveUntil([&] { return review() && review()->playbackReady(); }));
    ReviewView* shown = review();
    MeetingChaptersView* chapters = shown->chaptersPanel();
    ASSERT_TRUE(chapters);
    ASSERT_TRUE(serveUntil([&] { return chapters->isVisible() && chapters->snapshot().chapters.size() >= 2; }));
    ASSERT_TRUE(serveUntil([&] { return shown->chapterStrip()->isVisible(); })) << "the boundaries on the timeline";
    EXPECT_EQ(shown->chapterStrip()->markerButtons().size(), chapters->snapshot().chapters.size() - 1);

    // The second chapter plays from its start, and its row lights up.
    const MeetingChapter second = chapters->snapshot().chapters[1];
    QWidget* play = chapters->playButton(second.id);
    ASSERT_TRUE(play);
    shown->column()->ensureWidgetVisible(play);
    ASSERT_TRUE(clickOn(play));
    ASSERT_TRUE(serveUntil([&] {
        const std::optional<double> time = shown->playback().currentTime();
        return time && std::abs(*time - second.start) <= 1.0;
    })) << shown->playback().currentTime().value_or(-1);
    ASSERT_TRUE(serveUntil([&] { return chapters->tracker().currentChapterID() == second.id; }));
    EXPECT_EQ(chapters->playButton(second.id)->accessibleDescription(), "Current chapter");
    screenshot("chapters-window-playing.png");

    // The pencil, a new title typed, Return: the file holds it.
    QToolButton* pencil = chapters->renameButton(second.id);
    ASSERT_TRUE(pencil);
    shown->column()->ensureWidgetVisible(pencil);
    ASSERT_TRUE(clickOn(pencil));
    ASSERT_TRUE(serveUntil([&] { return chapters->titleField() && chapters->titleField()->hasFocus(); }));
    ASSERT_TRUE(runXdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Hiring plan"}));
    ASSERT_TRUE(serveUntil([&] { return chapters->titleField()->text() == "Hiring plan"; }));
    screenshot("chapters-window-renaming.png");
    ASSERT_TRUE(runXdotool({"key", "Return"}));
    ASSERT_TRUE(serveUntil([&] { return !chapters->editingID() && !chapters->isSaving(); }));
    const std::optional<ChapterDocument> saved = ChapterArtifacts::load(folder, meetingID);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->chapters.size(), chapters->snapshot().chapters.size());
    EXPECT_EQ(saved->chapters[1].customTitle, "Hiring plan");
    EXPECT_EQ(shown->timelineChapters()[1].title(), "Hiring plan") << "the strip took the new title";

    // A boundary on the timeline seeks there too.
    const MeetingChapter first = chapters->snapshot().chapters[0];
    shown->playChapter(first);
    ASSERT_TRUE(serveUntil([&] { return chapters->tracker().currentChapterID() == first.id; }));
    ASSERT_TRUE(clickOn(shown->chapterStrip()->markerButtons().front()));
    ASSERT_TRUE(serveUntil([&] {
        const std::optional<double> time = shown->playback().currentTime();
        return time && std::abs(*time - second.start) <= 1.0;
    }));
    screenshot("chapters-window-renamed.png");
}

} // namespace
} // namespace mirvak::test
