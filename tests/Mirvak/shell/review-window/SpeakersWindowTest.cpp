// The review's "Speakers" section in the real main window on the test X
// server: a meeting recorded by the application's own capture worker while
// its window played two flite voices in turn, diarized by the processing
// job into two speakers. The second speaker is named "Ana" with the star
// avatar through the section's editor; the meeting folder keeps the choice
// and the chip shows it. Each state is kept as a screenshot.
#include "Mirvak/insights/SpeakerAppearanceEditor.h"
#include "Mirvak/insights/SpeakerReviewSection.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "Mirvak/processing/DiarizationProcessor.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/DiarizationRules.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"
#include "tests/support/SpokenText.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/FileContents.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/CapturedMeeting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class SpeakersWindowTest : public RecordedMeetingWindow {
protected:
    void SetUp() override {
        fs::create_directories(library);
        seedCompletedSetup(home.path() / "defaults.json");
        const fs::path wav = home.path() / "two-voices.wav";
        const double round = twoVoicesRound(home.path(), wav);
        ASSERT_FALSE(HasFailure());
        folder = recordMeeting(library, MeetingSound{wav.string(), 2 * round + 3});
        ASSERT_FALSE(HasFatalFailure());
        const Meeting meeting = Archive::read(folder);

        // A passage every half second over the meeting audio, then the
        // diarization job names who speaks in each.
        const auto segments = ProcessingPlanner::segments(meeting, "application_audio");
        const double from = segments.front().start;
        const double to = segments.back().start + segments.back().duration;
        std::vector<TranscriptUtterance> utterances;
        for (double t = from; t + 0.5 <= to; t += 0.5) {
            utterances.push_back({"u" + std::to_string(utterances.size()), t + 0.05, t + 0.45, "words", {}, {}});
        }
        const TranscriptDocument input("plain", meeting.id(), "application_audio", "model", "en", utterances);
        TranscriptArtifacts::save(input, folder);
        Catalog catalog(home.path() / "diarization.sqlite");
        catalog.upsert(meeting, folder);
        catalog.index(input);
        const auto id = DiarizationRules::enqueue(input, meeting, folder, catalog, DiarizationRuntime::coreML());
        ASSERT_TRUE(id.has_value());
        const auto job = catalog.claimJob(Date::now().secondsSince1970, 600);
        ASSERT_TRUE(job.has_value());
        DiarizationProcessor processor({}, "/usr/bin/ffmpeg", ProcessingControl::make(), fs::path(MIRVAK_EXECUTABLE));
        processor.run(*job, catalog);
        ASSERT_TRUE(TranscriptArtifacts::loadRevision(*id, folder).has_value());

        launch();
    }

    // The chip whose accessible name begins with `name`.
    static QAbstractButton* chipNamed(const SpeakerReviewSection& section, const QString& name) {
        for (QAbstractButton* chip : section.chips()) {
            if (chip->accessibleName().startsWith(name + ",")) {
                return chip;
            }
        }
        return nullptr;
    }
};

TEST_F(SpeakersWindowTest, TheSecondSpeakerIsNamedAnaWithTheStarAvatar) {
    store->openReview(store->entries().front());
    ASSERT_TRUE(serveUntil([&] { return review() && review()->playbackReady(); }));
    ReviewView* shown = review();
    auto* speakers = qobject_cast<SpeakerReviewSection*>(shown->row(ReviewColumnRow::speakers));
    ASSERT_TRUE(speakers) << "the review places the Speakers section";
    ASSERT_TRUE(serveUntil([&] { return chipNamed(*speakers, "Speaker 2") != nullptr; }))
        << speakers->chips().size() << " chips";
    EXPECT_TRUE(chipNamed(*speakers, "Speaker 1"));
    shown->column()->ensureWidgetVisible(speakers, 0, 0);
    screenshot("speakers-window-chips.png");

    // The second speaker's chip selects it: playback keeps to its passages.
    ASSERT_TRUE(clickOn(chipNamed(*speakers, "Speaker 2")));
    ASSERT_TRUE(serveUntil([&] { return speakers->editButton()->isVisible() && !shown->speakers().isLoading(); }));
    const std::string profileID = *shown->selectedSpeakerID();
    EXPECT_TRUE(shown->speakerPlaybackPlan());
    EXPECT_TRUE(chipNamed(*speakers, "Speaker 2")->isChecked());

    shown->column()->ensureWidgetVisible(speakers->editButton(), 0, 60);
    ASSERT_TRUE(serveUntil([&] {
        QWidget* viewport = shown->column()->viewport();
        const QRect button(speakers->editButton()->mapTo(viewport, QPoint(0, 0)), speakers->editButton()->size());
        return viewport->rect().contains(button);
    }));
    // The review's later sections (the event link, the upload lines) can
    // still be laying out the column when the first click comes, and a
    // press and release split across that is no click: the button is
    // clicked again where it then stands, at most three times.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(clickOn(speakers->editButton()));
        opened = serveUntil([&] { return speakers->editor() && speakers->editor()->isVisible(); },
                            std::chrono::seconds(5));
    }
    screenshot("speakers-window-edit-click.png");
    ASSERT_TRUE(opened) << "editor " << (speakers->editor() ? "exists" : "none");
    SpeakerAppearanceEditor* editor = speakers->editor();
    ASSERT_TRUE(clickOn(editor->nameField()));
    ASSERT_TRUE(runXdotool({"type", "--delay", "40", "Ana"}));
    ASSERT_TRUE(serveUntil([&] { return editor->nameField()->text() == "Ana"; })) << editor->nameField()->text().toStdString();
    editor->avatarPicker()->setCurrentIndex(editor->avatarPicker()->findData(QString("star.fill")));
    screenshot("speakers-window-editor.png");
    ASSERT_TRUE(clickOn(editor->saveButton()));
    ASSERT_TRUE(serveUntil([&] { return !speakers->editor(); })) << speakers->problem().value_or("");

    // The meeting folder keeps the choice; the chip shows it at once.
    const nlohmann::json stored = nlohmann::json::parse(readFile(folder / "speaker-profiles.json"));
    ASSERT_TRUE(stored.contains(profileID)) << stored.dump();
    EXPECT_EQ(stored[profileID], (nlohmann::json{{"name", "Ana"}, {"symbol", "star.fill"}}));
    ASSERT_TRUE(serveUntil([&] { return chipNamed(*speakers, "Ana") != nullptr; }));
    EXPECT_FALSE(chipNamed(*speakers, "Speaker 2"));
    screenshot("speakers-window-named.png");
}

} // namespace
} // namespace mirvak::test
