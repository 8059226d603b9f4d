// The first frame and the poster frame of a real recording (the capture
// worker records a still window that another window covered when the
// recording began): the review opens on the window's picture and the card
// shows it, not the black of the covered parts.
#include "Mirvak/archive/ArchivePosterFrame.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

TEST(PosterOfARecording, ACoveredStillWindowOpensAndIsPostedWithItsOwnPicture) {
    test::TemporaryFolder library;
    test::MeetingSound sound;
    sound.coveredStillColour = 0x3060c0;
    sound.leastSeconds = 2.5;
    const fs::path folder = test::recordMeeting(library.path(), sound);
    const Meeting meeting = Archive::read(folder);

    // As the preview loader takes it: the earliest video segment, one
    // second in (or its middle when shorter).
    std::optional<Segment> first;
    for (const Segment& segment : meeting.segments) {
        if (segment.sourceID == "meeting_view" && (!first || segment.start < first->start)) {
            first = segment;
        }
    }
    ASSERT_TRUE(first);
    // The window fills the canvas's middle; the framer's bars lie around it.
    const auto expectWindowsColour = [](const QImage& picture) {
        const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        EXPECT_LT(std::abs(middle.red() - 0x30), 16) << middle.name().toStdString();
        EXPECT_LT(std::abs(middle.green() - 0x60), 16) << middle.name().toStdString();
        EXPECT_LT(std::abs(middle.blue() - 0xc0), 16) << middle.name().toStdString();
    };
    const struct {
        const char* name;
        double seconds;
    } frames[] = {
        {"opening", 0},                                 // the review's player opens on it
        {"poster", std::min(first->duration / 2, 1.0)}, // the archive's cards show it
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.name);
        const std::optional<QImage> picture =
            ArchivePosterFrame::make(folder / first->file, frame.seconds, QSize(480, 270));
        ASSERT_TRUE(picture);
        picture->save(QString::fromStdString(
            test::testArtifact(std::string("covered-still-window-") + frame.name + ".png").string()));
        expectWindowsColour(*picture);
    }
}

} // namespace
} // namespace mirvak
