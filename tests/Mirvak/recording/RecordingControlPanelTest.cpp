#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingControlPanel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak {
namespace {

using State = RecordingSourceStatus::State;

TrackHealth track(std::string id, std::optional<double> lastCallback = std::nullopt,
                  std::optional<double> level = std::nullopt, std::optional<std::string> error = std::nullopt) {
    TrackHealth health(std::move(id));
    health.lastCallback = lastCallback;
    health.audioLevel = level;
    health.error = std::move(error);
    return health;
}

TEST(RecordingControlPanelRulesTest, EachInputsStateFollowsItsRules) {
    const double start = 100;
    const double now = 200;
    TrackHealth started = track("microphone");
    started.startedAt = now - 3;
    TrackHealth startedLong = track("microphone");
    startedLong.startedAt = now - 6;
    // Name, enabled, track, paused, stop requested, now, state, problem.
    struct Row {
        const char* name;
        bool enabled;
        std::optional<TrackHealth> track;
        bool paused;
        bool stop;
        double now;
        State state;
        bool problem;
    };
    const Row rows[] = {
        {"off, even with an error", false, track("microphone", now, 0.5, "Lost"), false, false, now, State::off, false},
        {"paused with an error", true, track("microphone", now, 0.5, "Lost"), true, false, now, State::paused, true},
        {"stop requested", true, track("microphone", now, 0.5), false, true, now, State::waiting, false},
        {"no track, 5 s after the start", true, std::nullopt, false, false, start + 5, State::waiting, false},
        {"no track, 5.01 s after the start", true, std::nullopt, false, false, start + 5.01, State::interrupted, false},
        {"an error", true, track("microphone", now, 0.5, "Lost"), false, false, now, State::problem, true},
        {"a sample exactly 5 s ago", true, track("microphone", now - 5, 0.5), false, false, now, State::capturing,
         false},
        {"a sample 5.01 s ago", true, track("microphone", now - 5.01, 0.5), false, false, now, State::interrupted,
         false},
        {"started 3 s ago, no sample", true, started, false, false, now, State::waiting, false},
        {"started 6 s ago, no sample", true, startedLong, false, false, now, State::interrupted, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingSourceStatus status = RecordingControlPanel::status(
            row.enabled, row.track ? &*row.track : nullptr, row.paused, row.stop, start, row.now);
        EXPECT_EQ(status.state, row.state);
        EXPECT_EQ(status.problem.has_value(), row.problem);
        EXPECT_EQ(status.level.has_value(), status.state == State::capturing);
    }
}

TEST(RecordingControlPanelRulesTest, LevelsAreClampedAndOnlyFiniteOnesShow) {
    // Reported level, level shown.
    const std::pair<double, std::optional<double>> rows[] = {
        {0.0009, 0.0009},
        {0.001, 0.001},
        {-0.3, 0.0},
        {1.7, 1.0},
        {NAN, std::nullopt},
        {INFINITY, std::nullopt},
    };
    for (const auto& [reported, shown] : rows) {
        SCOPED_TRACE(reported);
        const TrackHealth health = track("microphone", 10, reported);
        EXPECT_EQ(RecordingControlPanel::status(true, &health, false, false, 0, 10).level, shown);
    }
}

TEST(RecordingControlPanelRulesTest, TextsOfDetailsSavingAndTheFooter) {
    EXPECT_EQ(RecordingControlPanel::savedThrough(125.4), "Saved through 2:05 on the meeting timeline");
    EXPECT_EQ(RecordingControlPanel::savedThrough(3725), "Saved through 62:05 on the meeting timeline");
    EXPECT_EQ(RecordingControlPanel::savedThrough(0), std::nullopt);
    EXPECT_EQ(RecordingControlPanel::sizeText(0), "Waiting for the first part to finish saving");
    EXPECT_EQ(RecordingControlPanel::sizeText(18'400'000), "18.4 MB in completed parts");
    EXPECT_EQ(RecordingControlPanel::savingText(true, true, true), "Paused · saved parts remain on this computer");
    EXPECT_EQ(RecordingControlPanel::savingText(false, true, true), "Recording needs attention · check inputs above");
    EXPECT_EQ(RecordingControlPanel::savingText(false, false, true), "Finishing saved parts");
    EXPECT_EQ(RecordingControlPanel::savingText(false, false, false), "Saving on this computer");
    EXPECT_EQ(RecordingControlPanel::countdownText(5), "Meeting signals lost. Recording ends in 5 s unless the meeting returns.");

    const std::vector<MicrophoneChoice> connected{{"usb", "USB Mic"}};
    EXPECT_EQ(RecordingControlPanel::microphoneDetail({}, {}, connected), "No input selected");
    EXPECT_EQ(RecordingControlPanel::microphoneDetail({"usb"}, {{"usb", "Remembered"}}, connected), "Remembered");
    EXPECT_EQ(RecordingControlPanel::microphoneDetail({"usb"}, {}, connected), "USB Mic");
    EXPECT_EQ(RecordingControlPanel::microphoneDetail({"gone"}, {}, connected), "Selected microphone");

    Meeting meeting("Sync", 10, {}, "microphone");
    EXPECT_EQ(RecordingControlPanel::windowDetail(7u, {{7, "Weekly sync", "Zoom"}}, meeting), "Zoom · Weekly sync");
    EXPECT_EQ(RecordingControlPanel::windowDetail(8u, {{7, "Weekly sync", "Zoom"}}, meeting), "Selected app window");
    MeetingEvidence evidence;
    evidence.provider = MeetingProvider::teams;
    evidence.target.title = "Planning | Microsoft Teams";
    meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
    EXPECT_EQ(RecordingControlPanel::windowDetail(std::nullopt, {}, meeting),
              "Microsoft Teams · Planning | Microsoft Teams");

    RecordingOptions microphone;
    microphone.microphone = true;
    EXPECT_TRUE(RecordingControlPanel::microphoneEnabled(microphone, MicrophoneSelection::systemDefault()));
    EXPECT_FALSE(RecordingControlPanel::microphoneEnabled(microphone, MicrophoneSelection::off()));
}

TEST(RecordingControlPanelRulesTest, TheRowsTrackIsThePreferredIdElseOneOfItsSources) {
    const std::vector<Source> sources{{"mic-usb", "USB Mic", "microphone"}, {"meeting_view", "Window", "video"}};
    const std::vector<TrackHealth> health{track("mic-usb", 1), track("meeting_view", 2), track("meeting_view", 3)};
    const auto& rows = RecordingControlPanel::rowKinds;
    EXPECT_EQ(RecordingControlPanel::track(rows[0], health, sources)->id, "mic-usb");
    EXPECT_EQ(RecordingControlPanel::track(rows[1], health, sources), nullptr);
    EXPECT_EQ(RecordingControlPanel::track(rows[2], health, sources)->lastCallback, 2.0);
}

class RecordingControlPanelViewTest : public test::RecordingStoreFixture {};

TEST_F(RecordingControlPanelViewTest, ATrackThatFailsShowsItsErrorAdviceAndTheFooter) {
    Meeting meeting("Planning", hostUptime() - 30,
                    {{"meeting_view", "Meeting window", "video"},
                     {"application_audio", "Meeting audio", "audio"},
                     {"microphone", "Desk microphone", "microphone"}},
                    "microphone");
    RecordingOptions all;
    all.video = all.applicationAudio = all.microphone = true;
    meeting.recordingOptions = all;
    store().setRecordingOptions(all);
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme theme;
        theme.scheme = scheme;
        QApplication::setPalette(theme.windowPalette());
        RecordingControlPanel panel(store(), ArchiveEntry{library() / "m", meeting});
        const double now = hostUptime();
        TrackHealth video = track("meeting_view", now);
        video.committedThrough = 125.4;
        TrackHealth audio = track("application_audio", now, 0.42);
        audio.committedThrough = 124;
        TrackHealth microphone = track("microphone", now - 2, 0.1, "The microphone stopped delivering audio.");
        store().setHealth({video, audio, microphone});
        store().setCommittedRecordingBytes(18'400'000);
        EXPECT_EQ(static_cast<QLabel*>(panel.rowPart(0, "status"))->text(), "Needs attention");
        EXPECT_EQ(static_cast<ProblemLabel*>(panel.rowPart(0, "problem"))->text(),
                  "The microphone stopped delivering audio.");
        EXPECT_EQ(static_cast<QLabel*>(panel.rowPart(0, "advice"))->text(),
                  "Check the selected input or choose another microphone above.");
        EXPECT_EQ(static_cast<QLabel*>(panel.rowPart(1, "status"))->text(), "Receiving signal");
        EXPECT_EQ(static_cast<QLabel*>(panel.rowPart(1, "level"))->text(), "Audio activity");
        EXPECT_EQ(static_cast<QProgressBar*>(panel.rowPart(1, "meter"))->value(), 420);
        // Told as a picture with what it shows, not as a progress bar whose
        // value a screen reader speaks unasked as it moves.
        QAccessibleInterface* meterNode = QAccessible::queryAccessibleInterface(panel.rowPart(1, "meter"));
        ASSERT_NE(meterNode, nullptr);
        EXPECT_EQ(meterNode->role(), QAccessible::Graphic);
        EXPECT_EQ(meterNode->valueInterface(), nullptr);
        EXPECT_EQ(meterNode->text(QAccessible::Name), "Meeting audio level");
        EXPECT_EQ(meterNode->text(QAccessible::Description), "Audio activity");
        EXPECT_FALSE(panel.rowPart(2, "level")->isVisibleTo(&panel));
        EXPECT_EQ(static_cast<QLabel*>(panel.rowPart(2, "saved"))->text(), "Saved through 2:05 on the meeting timeline");
        EXPECT_EQ(panel.savingLabel()->text(), "Recording needs attention · check inputs above");
        EXPECT_EQ(panel.sizeLabel()->text(), "18.4 MB in completed parts");
        panel.resize(460, panel.sizeHint().height());
        QApplication::processEvents();
        const std::string name =
            std::string("recording-control-panel") + (scheme == Theme::Scheme::dark ? "-dark" : "-light") + ".png";
        ASSERT_TRUE(panel.grab().save(QString::fromStdString(test::testArtifact(name).string())));
    }
    QApplication::setPalette(Theme{}.windowPalette());
}

} // namespace
} // namespace mirvak
