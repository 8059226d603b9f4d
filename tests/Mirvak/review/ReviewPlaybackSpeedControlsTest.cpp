// The speed and silence row over the review's model with a scripted player
// and a real defaults file, on the offscreen platform.

#include "Mirvak/review/ReviewPlaybackModel.h"
#include "Mirvak/review/ReviewPlaybackSpeedControls.h"
#include "Mirvak/review/SilenceSkipController.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/search/PlaybackSpeed.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

class ReviewPlaybackSpeedControlsTest : public testing::Test {
protected:
    ReviewPlaybackSpeedControlsTest() {
        auto scripted = std::make_unique<ScriptedMediaPlayer>();
        player = scripted.get();
        model = std::make_unique<ReviewPlaybackModel>(std::move(scripted));
    }
    std::unique_ptr<ReviewPlaybackSpeedControls> row(bool commandsEnabled = true) {
        auto controls = std::make_unique<ReviewPlaybackSpeedControls>(*model, meeting, std::vector<TranscriptDocument>{},
                                                                      commandsEnabled, defaults);
        controls->show();
        processEventsUntil([&] { return !controls->silence().isPlanning(); });
        return controls;
    }

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    Meeting meeting{"Retro", 0, {Source{"app", "Meeting audio", "audio"}}};
    ScriptedMediaPlayer* player = nullptr;
    std::unique_ptr<ReviewPlaybackModel> model;
};

struct StoredSpeedCase {
    double stored;
    float opensAt;
};

TEST_F(ReviewPlaybackSpeedControlsTest, TheStoredSpeedOpensTheReviewAsAStep) {
    // stored speed, speed the review opens at
    const StoredSpeedCase cases[] = {{1.3, 1.25F}, {1.125, 1.0F}, {2, 2.0F}};
    for (const StoredSpeedCase& row : cases) {
        SCOPED_TRACE(row.stored);
        defaults->setReal("playbackSpeed.rate", row.stored);
        auto controls = this->row();
        EXPECT_EQ(model->speed(), row.opensAt);
        EXPECT_EQ(defaults->real("playbackSpeed.rate"), row.opensAt);
        EXPECT_EQ(controls->findChild<QComboBox*>("playbackSpeed")->currentText().toStdString(),
                  PlaybackSpeed::label(row.opensAt));
    }
}

TEST_F(ReviewPlaybackSpeedControlsTest, AnEqualSpeedIsNotWrittenBackAndAChosenOneCarriesOver) {
    auto controls = row();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "defaults.json"));
    auto* picker = controls->findChild<QComboBox*>("playbackSpeed");
    picker->setCurrentIndex(5);
    emit picker->activated(5); // 2×, as the user picks it
    EXPECT_EQ(defaults->real("playbackSpeed.rate"), 2.0);
    controls.reset();
    ReviewPlaybackModel next(std::make_unique<ScriptedMediaPlayer>());
    ReviewPlaybackSpeedControls nextRow(next, meeting, {}, true, defaults);
    nextRow.show();
    EXPECT_EQ(next.speed(), 2.0F);
}

TEST_F(ReviewPlaybackSpeedControlsTest, WithoutATranscriptSkippingIsOffAndSaysWhy) {
    defaults->setBoolean("playbackSpeed.skipsSilence", true);
    auto controls = row();
    auto* skip = controls->findChild<QCheckBox*>("skipSilence");
    auto* line = controls->findChild<QLabel*>("timeSaved");
    EXPECT_FALSE(skip->isEnabled());
    EXPECT_TRUE(skip->isChecked()); // the stored choice stays
    EXPECT_EQ(skip->toolTip(), "Transcribe this meeting to find silences worth skipping.");
    EXPECT_TRUE(line->isVisibleTo(controls.get()));
    EXPECT_EQ(line->text(), "Skip silence needs a transcript");
    controls->resize(560, controls->sizeHint().height());
    controls->grab().save(QString::fromStdString(testArtifact("review-speed-row-no-transcript.png").string()));
    // The plan follows its input: a new key plans again, an equal one does not.
    controls->setTranscripts({});
    EXPECT_FALSE(controls->silence().isPlanning());
    TranscriptDocument transcript;
    transcript.id = "REV-1";
    controls->setTranscripts({transcript});
    EXPECT_TRUE(controls->silence().isPlanning());
}

TEST_F(ReviewPlaybackSpeedControlsTest, CommandsForTheMenu) {
    auto off = row(false);
    EXPECT_EQ(off->playbackCommand(), std::nullopt);
    EXPECT_EQ(off->speedCommand(), std::nullopt);
    off.reset();
    auto controls = row();
    ASSERT_TRUE(controls->speedCommand().has_value());
    controls->speedCommand()->setSpeed(1.5F);
    EXPECT_EQ(model->speed(), 1.5F);
    EXPECT_EQ(controls->speedCommand()->speed, 1.5F);
    controls->speedCommand()->setSkipsSilence(true);
    EXPECT_EQ(defaults->boolean("playbackSpeed.skipsSilence"), true);
    EXPECT_FALSE(controls->speedCommand()->canSkipSilence);
}

TEST_F(ReviewPlaybackSpeedControlsTest, PicturesOfTheRowInLightAndDark) {
    SilenceSkipPlan plan;
    plan.intervals = {{300, 600}};
    plan.duration = 1800;
    plan.hasTranscript = true;
    plan.untranscribedSourceIDs = {"mic"};
    defaults->setBoolean("playbackSpeed.skipsSilence", true);
    defaults->setReal("playbackSpeed.rate", 1.5);
    auto controls = row();
    controls->silence().apply(plan);
    auto* line = controls->findChild<QLabel*>("timeSaved");
    EXPECT_EQ(line->text().toStdString(), "Time saved: 13m 20s");
    EXPECT_EQ(line->toolTip().toStdString(), "Plays in 16m 40s instead of 30m.");
    auto* skip = controls->findChild<QCheckBox*>("skipSilence");
    EXPECT_TRUE(skip->isEnabled());
    EXPECT_EQ(skip->toolTip(), "Jump over pauses longer than 2 seconds without speech on any track. Tracks without "
                               "a transcript are never skipped.");
    controls->resize(560, controls->sizeHint().height());
    for (const bool dark : {false, true}) {
        QPalette palette = QApplication::style()->standardPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
            palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
            palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
            palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
            palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
            palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
            palette.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
        }
        controls->setPalette(palette);
        controls->setAutoFillBackground(true);
        controls->grab().save(QString::fromStdString(
            testArtifact(dark ? "review-speed-row-plan-dark.png" : "review-speed-row-plan-light.png").string()));
    }
}

} // namespace
} // namespace mirvak::test
