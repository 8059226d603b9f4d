#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingSessionDetails.h"
#include "Mirvak/recording/RecordingSessionHeader.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"
#include "tests/support/app/KeyboardFocus.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak {
namespace {

TEST(RecordingSessionRulesTest, TheClockShowsWholeSecondsSinceTheStart) {
    const std::pair<double, const char*> rows[] = {
        {59.9, "0:59"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {36'000, "10:00:00"},
        {-4, "0:00"},
        {NAN, "0:00"},
        {400'000'000, "87660:00:00"},
    };
    for (const auto& [elapsed, text] : rows) {
        SCOPED_TRACE(elapsed);
        EXPECT_EQ(RecordingSessionHeader::elapsedText(elapsed), text);
    }
}

TEST(RecordingSessionRulesTest, TheCommandsWaitOnlyForARequestedStopOrALaunch) {
    // Requested stop, paused, phase, enabled.
    struct Row {
        bool requestedStop;
        bool paused;
        const char* phase;
        bool enabled;
    };
    const Row rows[] = {
        {false, false, "Recording", true},
        {true, false, "Stopping", false},
        {true, true, "Paused", true},
        {false, false, "Starting capture", false},
        {false, true, "Starting capture", false},
        {false, false, "Starting capture…", true},
        {false, false, "Recording · degraded", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.phase);
        EXPECT_EQ(RecordingSessionHeader::controlsEnabled(row.requestedStop, row.paused, row.phase), row.enabled);
    }
}

TEST(RecordingSessionRulesTest, TheStatusLineNamesPausesAndSourcesThatNeedAttention) {
    const double now = 500;
    const auto track = [](std::optional<double> lastCallback, std::optional<std::string> error = std::nullopt) {
        TrackHealth health("track");
        health.lastCallback = lastCallback;
        health.error = std::move(error);
        return health;
    };
    using Status = RecordingSessionDetails::Status;
    // Name, paused, health, status.
    struct Row {
        const char* name;
        bool paused;
        std::vector<TrackHealth> health;
        Status status;
    };
    const Row rows[] = {
        {"waiting", false, {}, {"Waiting for selected inputs…", "internaldrive", false}},
        {"saving, last sample exactly 5.0 s ago", false, {track(now - 5.0), track(std::nullopt)}, {"Saving original tracks on this computer", "internaldrive", false}},
        {"one stale source", false, {track(now - 5.1), track(now)}, {"1 source need attention. Open diagnostics below.", "exclamationmark.triangle.fill", true}},
        {"two sources, one with an error", false, {track(now - 6), track(now, "Device lost")}, {"2 sources need attention. Open diagnostics below.", "exclamationmark.triangle.fill", true}},
        {"paused with failing sources", true, {track(now - 60, "Device lost")}, {"Recording paused", "pause.circle", false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingSessionDetails::status(row.paused, row.health, now), row.status);
    }
}

TEST(RecordingSessionRulesTest, TheCountdownRoundsUpAndIsHiddenWhenItCannotBeCounted) {
    // Seconds to the deadline, the seconds shown (none: hidden).
    const std::pair<double, std::optional<std::int64_t>> rows[] = {
        {12.2, 13},
        {4.2, 5},
        {0.3, 1},
        {-3, 0},
        {NAN, std::nullopt},
        {INFINITY, std::nullopt},
        {-INFINITY, std::nullopt},
        {1e300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [left, shown] : rows) {
        SCOPED_TRACE(left);
        EXPECT_EQ(RecordingSessionDetails::remainingSeconds(1000 + left, 1000), shown);
    }
    EXPECT_EQ(RecordingSessionDetails::countdownText(13),
              "Meeting signals lost · recording ends in 13s unless the meeting returns.");
}

TEST(RecordingSessionRulesTest, TheAppIsDetectionsProviderElseTheChosenWindowsApp) {
    Meeting meeting("Sync", 10, {}, "microphone");
    const std::vector<WindowChoice> windows{{7, "Weekly sync", "Zoom Workplace"}, {9, "Inbox", "Mail"}};
    EXPECT_EQ(RecordingSessionDetails::appName(meeting, windows, 7u), "Zoom Workplace");
    EXPECT_EQ(RecordingSessionDetails::appName(meeting, windows, 8u), "Meeting window");
    EXPECT_EQ(RecordingSessionDetails::appName(meeting, windows, std::nullopt), "Meeting window");
    MeetingEvidence evidence;
    evidence.provider = MeetingProvider::meet;
    meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
    EXPECT_EQ(RecordingSessionDetails::appName(meeting, windows, 7u), "Google Meet");
}

TEST(RecordingSessionRulesTest, TheStartIsHourAndMinuteInTheUsersLocale) {
    std::unique_ptr<icu::TimeZone> previous(icu::TimeZone::createDefault());
    icu::TimeZone::setDefault(*icu::TimeZone::getGMT());
    const Date date{1709653320}; // 2024-03-05 15:42 UTC
    EXPECT_EQ(RecordingSessionDetails::startedText(date, "en_US"), "3:42\u202FPM");
    EXPECT_EQ(RecordingSessionDetails::startedText(date, "de_DE"), "15:42");
    icu::TimeZone::setDefault(*previous);
}

class RecordingSessionViewsTest : public test::RecordingStoreFixture {
protected:
    ArchiveEntry entry(std::vector<Source> sources = {{"meeting_view", "Meeting window", "video"},
                                                      {"microphone", "Desk microphone", "microphone"}}) {
        Meeting meeting("Quarterly planning with the design team", 100, std::move(sources), "microphone");
        return ArchiveEntry{library() / "meeting", meeting};
    }
};

TEST_F(RecordingSessionViewsTest, ResumeOfADetectedRecordingGoesToDetection) {
    RecordingSessionHeader header(store(), entry());
    store().setIsPaused(true);
    store().setCurrentDetectionID(std::string("occurrence"));
    header.redraw();
    ASSERT_TRUE(header.resumeButton()->isVisibleTo(&header));
    EXPECT_FALSE(header.pauseButton()->isVisibleTo(&header));
    header.resumeButton()->click();
    EXPECT_EQ(detection->resumes, 1);
    // Still paused: the recorder itself was never asked.
    EXPECT_TRUE(store().isPaused());
    EXPECT_EQ(store().phase(), "Ready");
}

// Pause or Resume pressed from the keyboard is taken away while the
// recorder answers (the commands disabled, the one pressed hidden), so Qt
// gave the focus up; once the other one can be pressed it has the focus,
// unless the user put the focus elsewhere meanwhile.
TEST_F(RecordingSessionViewsTest, TheFocusOfPauseOrResumeGoesToTheOneShownAfterwards) {
    // name, paused at first, the user's own focus elsewhere meanwhile, the
    // control focused afterwards
    struct Case {
        const char* name;
        bool pausedFirst;
        bool userMovesOn;
        const char* focused;
    };
    const Case cases[] = {
        {"pause", false, false, "recording-session-resume"},
        {"resume", true, false, "recording-session-pause"},
        {"pause, the user moving on meanwhile", false, true, "elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* header = new RecordingSessionHeader(store(), entry(), &window);
        layout->addWidget(header);
        auto* elsewhere = new QPushButton("Elsewhere", &window);
        elsewhere->setObjectName("elsewhere");
        layout->addWidget(elsewhere);
        store().setRequestedStop(false);
        store().setIsPaused(c.pausedFirst);
        header->redraw();
        window.show();
        QApplication::setActiveWindow(&window);
        QPushButton* pressed = c.pausedFirst ? header->resumeButton() : header->pauseButton();
        test::focusFromKeyboard(pressed);
        ASSERT_TRUE(pressed->hasFocus());

        // The request under way: the commands wait for the recorder.
        store().setRequestedStop(!c.pausedFirst);
        header->redraw();
        if (c.userMovesOn) {
            test::focusFromKeyboard(elsewhere);
        }
        store().setIsPaused(!c.pausedFirst);
        store().setRequestedStop(false);
        header->redraw();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focused);
    }
}

TEST_F(RecordingSessionViewsTest, TheDetailsShowTheCountdownOnlyForAnEndDeadline) {
    RecordingSessionDetails details(store(), entry());
    EXPECT_FALSE(details.countdown()->isVisibleTo(&details));
    EXPECT_EQ(details.value("App")->text(), "Meeting window");
    EXPECT_EQ(details.value("Transcription")->text(), "After recording");
    ASSERT_NE(details.findChild<QLabel*>("recording-detail-microphone"), nullptr);
    detectionClock = 1000;
    DetectionOccurrence occurrence;
    occurrence.endDeadline = 1012.2;
    detection->scriptedActive = occurrence;
    details.redraw();
    EXPECT_TRUE(details.countdown()->isVisibleTo(&details));
    EXPECT_EQ(details.countdown()->text(), "Meeting signals lost · recording ends in 13s unless the meeting returns.");
    occurrence.endDeadline = NAN;
    detection->scriptedActive = occurrence;
    details.redraw();
    EXPECT_FALSE(details.countdown()->isVisibleTo(&details));
}

TEST_F(RecordingSessionViewsTest, PicturesOfTheHeaderAndDetails) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme theme;
        theme.scheme = scheme;
        QApplication::setPalette(theme.windowPalette());
        QWidget page;
        page.resize(760, 620);
        auto* header = new RecordingSessionHeader(store(), entry(), &page);
        header->setGeometry(24, 24, 712, 150);
        auto* details = new RecordingSessionDetails(store(), entry(), &page);
        details->setGeometry(24, 200, 420, 400);
        TrackHealth stale("microphone");
        stale.lastCallback = 0;
        store().setHealth({stale});
        details->tick();
        QApplication::processEvents();
        const std::string name = std::string("recording-session") + (scheme == Theme::Scheme::dark ? "-dark" : "-light");
        ASSERT_TRUE(page.grab().save(QString::fromStdString(test::testArtifact(name + ".png").string())));
    }
    QApplication::setPalette(Theme{}.windowPalette());
}

} // namespace
} // namespace mirvak
