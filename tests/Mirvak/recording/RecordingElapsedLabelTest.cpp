// The recording's clock as screen readers read it: the minutes in words,
// told once as each minute turns. A reader that keeps what it read
// (libatspi does for Orca until the node tells a change) read the time the
// clock showed when it first looked for the rest of the recording.
#include "Mirvak/recording/RecordingElapsedLabel.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace mirvak {
namespace {

TEST(RecordingElapsedLabelTest, TheTimeIsReadToTheWholeMinute) {
    const std::pair<double, const char*> rows[] = {
        {0, "Less than a minute"},
        {59.9, "Less than a minute"},
        {60, "1 minute"},
        {119.5, "1 minute"},
        {120, "2 minutes"},
        {3599, "59 minutes"},
        {3600, "1 hour"},
        {3725, "1 hour, 2 minutes"},
        {-4, "Less than a minute"},
        {NAN, "Less than a minute"},
        {INFINITY, "Less than a minute"},
    };
    for (const auto& [elapsed, text] : rows) {
        SCOPED_TRACE(elapsed);
        EXPECT_EQ(RecordingElapsedLabel::spokenText(elapsed), text);
    }
}

// A second's tick for two and a half minutes shows each second on the
// clock, and the node reads the minute it is in. That each turn of the
// minute is told to a reader that keeps what it read is seen on the
// accessibility bus (RecordingElapsedTimeWindowTest): without a screen
// reader Qt tells no one.
TEST(RecordingElapsedLabelTest, TheClockShowsEachSecondAndTheNodeReadsItsMinute) {
    RecordingElapsedLabel label;
    label.setAccessibleName("Meeting elapsed time");
    label.show();
    label.setElapsed(3.2);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name).toStdString(), "Meeting elapsed time");
    EXPECT_EQ(node->text(QAccessible::Description).toStdString(), "Less than a minute");
    for (int second = 4; second <= 150; ++second) {
        SCOPED_TRACE(second);
        label.setElapsed(second + 0.2);
        const std::string clock =
            std::to_string(second / 60) + ":" + (second % 60 < 10 ? "0" : "") + std::to_string(second % 60);
        EXPECT_EQ(label.text().toStdString(), clock);
        EXPECT_EQ(node->text(QAccessible::Description).toStdString(),
                  second < 60 ? "Less than a minute" : second < 120 ? "1 minute"
                                                                    : "2 minutes");
    }
}

} // namespace
} // namespace mirvak
