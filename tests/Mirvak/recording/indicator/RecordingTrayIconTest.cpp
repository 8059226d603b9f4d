// The tray icon: the status rule, the drawn glyph and its frames, the
// animation's start and stop, and pictures of every state.
#include "Mirvak/recording/indicator/RecordingTrayIcon.h"

#include "tests/support/app/TestArtifacts.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace mirvak::test {
namespace {

using Status = RecordingTrayStatus;
using Announced = RecordingIndicatorStatus;

// A recorder with a worker that has been announced recording.
RecordingTrayFacts recordingFacts() {
    // The rows below start from these facts and change what they need. All four fields matter:
    // without a running worker or without the announcement the rule falls back to starting, even
    // though the phase already reads "Recording".
    RecordingTrayFacts facts;
    facts.recording = true;
    facts.workerRunning = true;
    facts.phase = "Recording";
    facts.announced = Announced::recording;
    return facts;
}

// Columns: name, the change to a recording recorder's facts, the status.
TEST(RecordingTrayIconTest, StatusRule) {
    // The change gets the facts by reference, so a row can set one field or replace them all with
    // facts = {}. Several rows set signals that compete, and so fix which one wins.
    const struct Row {
        const char* name;
        std::function<void(RecordingTrayFacts&)> change;
        Status expected;
    } rows[] = {
        {"recording", [](RecordingTrayFacts&) {}, Status::recording},
        {"pausedBeforeEverything",
         [](RecordingTrayFacts& facts) {
             // Error, stop request and pausing phase are all set together with paused, and
             // recording stays true from the base facts. Paused must win over each of them.
             facts.paused = true;
             facts.workerError = true;
             facts.stopRequested = true;
             facts.phase = "Pausing";
         },
         Status::paused},
        {"idle", [](RecordingTrayFacts& facts) { facts = {}; }, Status::idle},
        {"possibleCallWhenNotRecording",
         [](RecordingTrayFacts& facts) {
             // The facts are cleared first because possibleCalls counts only without a recording.
             // The next row sets the same flag on a running recording and still expects recording.
             facts = {};
             facts.possibleCalls = true;
         },
         Status::possibleCall},
        {"possibleCallIgnoredWhileRecording", [](RecordingTrayFacts& facts) { facts.possibleCalls = true; },
         Status::recording},
        {"noWorkerYet", [](RecordingTrayFacts& facts) { facts.workerRunning = false; }, Status::starting},
        {"pausingWithAStopRequested",
         [](RecordingTrayFacts& facts) {
             // Pausing and a stop request at once read as pausing. Testing the stop request before
             // this phase would turn the row into stopping.
             facts.phase = "Pausing";
             facts.stopRequested = true;
         },
         Status::pausing},
        {"stopDuringADegradedPhase",
         [](RecordingTrayFacts& facts) {
             // Here the stop request wins: the same phase without it gives degraded, as a later
             // row shows.
             facts.phase = "Recording \u00B7 degraded";
             facts.stopRequested = true;
         },
         Status::stopping},
        {"stoppingPhase", [](RecordingTrayFacts& facts) { facts.phase = "Stopping"; }, Status::stopping},
        {"workerError", [](RecordingTrayFacts& facts) { facts.workerError = true; }, Status::degraded},
        {"unresponsive", [](RecordingTrayFacts& facts) { facts.phase = "Worker unresponsive"; }, Status::degraded},
        {"degradedPhase", [](RecordingTrayFacts& facts) { facts.phase = "Recording \u00B7 degraded"; },
         Status::degraded},
        {"announcedDegradedWhileThePhaseReadsRecording",
         [](RecordingTrayFacts& facts) { facts.announced = Announced::degraded; }, Status::degraded},
        {"startingUntilAnnounced", [](RecordingTrayFacts& facts) { facts.announced.reset(); }, Status::starting},
        {"verifyingIsNotYetRecording",
         [](RecordingTrayFacts& facts) {
             // The phase text begins with "Recording", yet with no announcement the status stays
             // starting. A rule that only matched the start of the phase would fail here.
             facts.phase = "Recording \u00B7 verifying";
             facts.announced.reset();
         },
         Status::starting},
        {"aFinalAnnouncementOfTheLastStretch",
         [](RecordingTrayFacts& facts) { facts.announced = Announced::paused; }, Status::starting},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, so that no change leaks into the next one.
        RecordingTrayFacts facts = recordingFacts();
        row.change(facts);
        EXPECT_EQ(facts.derivedStatus(), row.expected);
    }
}

// Coordinates are on a grid of 18 units whatever the picture's side, and the scaled value is cut
// down to a whole pixel. At side 36, leftX 5.5 gives column 11 and dotY 15.75 gives 31.5, so row
// 31. Both coordinates must stay below 18 to fall inside the picture.
QColor pixel(const QImage& picture, double x, double y, int side) {
    return picture.pixelColor(static_cast<int>(x * side / 18), static_cast<int>(y * side / 18));
}

// Points of the 36-px glyph: inside the left and the right shape, and
// the dot's centre.
constexpr double leftX = 5.5, rightX = 14, shapeY = 8.5, dotX = 9, dotY = 15.75;

TEST(RecordingTrayIconTest, TheGlyphsShapesAndDot) {
    const int side = 36;
    // The last argument asks for the still glyph: its shapes are fully opaque at phase 0, where
    // the pulsing glyph draws the left one at 0.72.
    const QImage idle = RecordingTrayIcon::glyph(side, Qt::black, false, 0, true);
    const QImage still = RecordingTrayIcon::glyph(side, Qt::black, true, 0, true);
    EXPECT_EQ(pixel(idle, dotX, dotY, side).alpha(), 0) << "no dot without recording";
    EXPECT_EQ(pixel(still, dotX, dotY, side).alpha(), 255);
    for (const QImage* picture : {&idle, &still}) {
        EXPECT_EQ(pixel(*picture, leftX, shapeY, side).alpha(), 255);
        EXPECT_EQ(pixel(*picture, rightX, shapeY, side).alpha(), 255);
        // A point near the top right corner, pixel (35, 2), lies outside both shapes, so the
        // background has to stay transparent.
        EXPECT_EQ(pixel(*picture, 17.5, 1, side).alpha(), 0);
    }
    // The recording shapes are shrunk upwards: the idle shapes reach lower.
    EXPECT_GT(pixel(idle, 7.0, 14.7, side).alpha(), 0);
    // Both checks read pixel (14, 29), just under the shrunk shape. It is covered in the idle
    // glyph and empty in the recording one.
    EXPECT_EQ(pixel(still, 7.0, 14.7, side).alpha(), 0);
    // The glyph takes the colour it is given.
    const QImage white = RecordingTrayIcon::glyph(side, Qt::white, false, 0, true);
    EXPECT_EQ(pixel(white, leftX, shapeY, side), QColor(Qt::white));
}

// Columns: phase, the left and the right shape's opacity.
TEST(RecordingTrayIconTest, TheShapesPulseAQuarterCycleApart) {
    // The values fit a sine around 0.72 with a swing of 0.28 for the left shape and a cosine for
    // the right. At phase 0.25 the left is at its peak, 0.72 + 0.28 = 1.0, while the right is back
    // at 0.72.
    const struct Row {
        double phase;
        double left;
        double right;
    } rows[] = {{0, 0.72, 1.0}, {0.25, 1.0, 0.72}, {0.5, 0.72, 0.44}, {0.75, 0.44, 0.72}};
    const int side = 36;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.phase);
        const QImage frame = RecordingTrayIcon::glyph(side, Qt::black, true, row.phase, false);
        // Opacity is stored in 8 bits, so 0.72 becomes 184 / 255, about 0.7216. The tolerance of
        // one and a half steps allows for such rounding.
        EXPECT_NEAR(pixel(frame, leftX, shapeY, side).alphaF(), row.left, 1.5 / 255);
        EXPECT_NEAR(pixel(frame, rightX, shapeY, side).alphaF(), row.right, 1.5 / 255);
        EXPECT_EQ(pixel(frame, dotX, dotY, side).alpha(), 255) << "the dot does not pulse";
    }
}

// QIcon has no comparison of its own, so icons are compared by the pixels they yield at one size.
QImage picture(const QIcon& icon, int side) { return icon.pixmap(QSize(side, side)).toImage(); }

TEST(RecordingTrayIconTest, FramesRunWhileRecordingAndStopOnAnyRefresh) {
    RecordingTrayIcon icon;
    // The checks below index into the frames, so a wrong count has to end the test here.
    ASSERT_EQ(icon.recordingFrames().size(), 24u);
    EXPECT_EQ(icon.status(), Status::idle);
    EXPECT_EQ(icon.imageDescription(), "Mirvak");
    EXPECT_FALSE(icon.isAnimating());
    for (int side : {18, 36}) {
        // QIcon may return a smaller pixmap than asked for. A width equal to the side shows that
        // the frame holds a picture large enough for both sizes.
        EXPECT_EQ(icon.recordingFrames()[5].pixmap(QSize(side, side)).width(), side);
    }
    // Each frame is its phase's glyph.
    for (int index : {0, 6, 23}) {
        // The phase is the index over the frame count: frame 6 is at 6 / 24.0 = 0.25. The divisor
        // is a double because whole-number division would give 0 for each of these indexes.
        EXPECT_EQ(picture(icon.recordingFrames()[static_cast<std::size_t>(index)], 36),
                  RecordingTrayIcon::glyph(36, Qt::black, true, index / 24.0, false))
            << index;
    }
}

// The icon over scripted facts, with its pictures counted.
class ScriptedIcon : public testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&icon, &RecordingTrayIcon::imageChanged, [this] { ++pictures; });
        // The icon reads the fixture's facts through this function, so a test changes them with
        // set() and needs no recorder.
        icon.follow([this] { return std::optional<RecordingTrayFacts>(facts); });
    }
    // The facts are stored before observe(), which makes the icon read them. The tests check the
    // result straight after, without running an event loop.
    void set(RecordingTrayFacts next) {
        facts = std::move(next);
        icon.observe();
    }
    RecordingTrayIcon icon;
    RecordingTrayFacts facts;
    // Counts imageChanged signals, so a test can tell that no new picture was announced, even one
    // with equal pixels.
    int pictures = 0;
};

TEST_F(ScriptedIcon, TheAnimationStartsAtFrameZeroWrapsAndStopsOnAChange) {
    set(recordingFacts());
    ASSERT_EQ(icon.status(), Status::recording);
    EXPECT_TRUE(icon.isAnimating());
    EXPECT_EQ(icon.frameIndex(), 0);
    EXPECT_EQ(icon.imageDescription(), "Mirvak \u00B7 Recording");
    // The ticks are made by hand and no event loop runs, so the frame index depends on these calls
    // alone. From frame 0, 23 ticks reach the last frame and one more wraps to 0.
    for (int tick = 1; tick <= 23; ++tick) {
        icon.advanceFrame();
    }
    EXPECT_EQ(icon.frameIndex(), 23);
    icon.advanceFrame();
    EXPECT_EQ(icon.frameIndex(), 0);
    EXPECT_EQ(picture(icon.image(), 36), picture(icon.recordingFrames()[0], 36));

    // A stop requested between two ticks: the late tick changes nothing.
    RecordingTrayFacts stopping = recordingFacts();
    stopping.stopRequested = true;
    set(stopping);
    EXPECT_EQ(icon.status(), Status::stopping);
    EXPECT_FALSE(icon.isAnimating());
    // Counted after the change to stopping, so the picture of that change is not mistaken for one
    // drawn by the late tick.
    const int before = pictures;
    const QImage shown = picture(icon.image(), 36);
    icon.advanceFrame();
    EXPECT_EQ(pictures, before);
    EXPECT_EQ(picture(icon.image(), 36), shown);
    EXPECT_EQ(icon.frameIndex(), 0);
}

TEST_F(ScriptedIcon, ReduceMotionShowsTheStillGlyphWithItsDot) {
    set(recordingFacts());
    // Two ticks move the animation off frame 0. Otherwise the check at the end could not tell a
    // restart from a continuation.
    icon.advanceFrame();
    icon.advanceFrame();
    icon.setReduceMotion(true);
    EXPECT_FALSE(icon.isAnimating());
    EXPECT_EQ(picture(icon.image(), 36), RecordingTrayIcon::glyph(36, Qt::black, true, 0, true));
    EXPECT_EQ(icon.imageDescription(), "Mirvak \u00B7 Recording");
    icon.setReduceMotion(false);
    EXPECT_TRUE(icon.isAnimating());
    // Turning motion back on starts the cycle again at 0 rather than going on from frame 2.
    EXPECT_EQ(icon.frameIndex(), 0);
}

TEST_F(ScriptedIcon, ResumingGoesBackToStartingUntilTheNextAnnouncement) {
    set(recordingFacts());
    RecordingTrayFacts resumed = recordingFacts();
    // Only the announcement is missing; the phase still reads "Recording" and the worker runs. The
    // status must not carry over from the stretch before.
    resumed.announced.reset(); // the new worker's reset()
    set(resumed);
    EXPECT_EQ(icon.status(), Status::starting);
    set(recordingFacts());
    EXPECT_EQ(icon.status(), Status::recording);
    // Nothing to follow any more: the status stays.
    icon.follow([] { return std::optional<RecordingTrayFacts>(); });
    // An empty optional means there are no facts, which differs from default facts: those would
    // give idle.
    EXPECT_EQ(icon.status(), Status::recording);
}

TEST_F(ScriptedIcon, ANewTintRedrawsTheFrames) {
    set(recordingFacts());
    icon.setTint(Qt::white);
    // Frame 3 stands for any frame not on show: phase 3 / 24 = 0.125, drawn in the new colour.
    EXPECT_EQ(picture(icon.recordingFrames()[3], 36), RecordingTrayIcon::glyph(36, Qt::white, true, 3 / 24.0, false));
    // The picture on show must change colour too, not just the stored frames.
    EXPECT_EQ(picture(icon.image(), 36), picture(icon.recordingFrames()[0], 36));
}

// Pictures of every status and of the frames, dark glyphs on a light bar
// and light ones on a dark bar, for a person to look at.
TEST(RecordingTrayIconTest, Pictures) {
    const Status statuses[] = {Status::idle, Status::possibleCall, Status::starting, Status::recording,
                               Status::degraded, Status::pausing, Status::stopping, Status::paused};
    for (const bool dark : {false, true}) {
        const QColor bar = dark ? QColor(0x24, 0x24, 0x24) : QColor(0xF2, 0xF2, 0xF2);
        const QColor text = dark ? Qt::white : Qt::black;
        const int cell = 44;
        // Twelve columns by three rows of 44 px, so 528 by 132. The top row holds the eight
        // statuses and the two below hold the 24 frames; each 36 px picture has a border of 4 px.
        QImage sheet(cell * 12, cell * 3, QImage::Format_ARGB32);
        sheet.fill(bar);
        QPainter painter(&sheet);
        RecordingTrayIcon icon(false, text);
        for (std::size_t index = 0; index < std::size(statuses); ++index) {
            const Status status = statuses[index];
            // Recording is drawn from the first animation frame, the other statuses from their own
            // image.
            const QIcon shown = status == Status::recording ? icon.recordingFrames()[0] : icon.image(status);
            painter.drawPixmap(static_cast<int>(index) * cell + 4, 4, shown.pixmap(QSize(36, 36)));
        }
        for (int frame = 0; frame < 24; ++frame) {
            const QIcon& shown = icon.recordingFrames()[static_cast<std::size_t>(frame)];
            // Frame 13 lands in column 1 of the third row: x = 1 * 44 + 4 = 48, y = 2 * 44 + 4 =
            // 92.
            painter.drawPixmap((frame % 12) * cell + 4, (1 + frame / 12) * cell + 4, shown.pixmap(QSize(36, 36)));
        }
        // The painter has to let go of the sheet before the sheet is saved.
        painter.end();
        const std::string name = std::string("tray-icon-") + (dark ? "dark" : "light") + ".png";
        ASSERT_TRUE(sheet.save(QString::fromStdString(testArtifact(name).string()), "PNG"));
    }
}

} // namespace
} // namespace mirvak::test
