#include "Mirvak/recorder/RecordingIndicator.h"

#include "tests/Mirvak/recorder/RecorderFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

using Status = RecordingIndicatorStatus;

TEST(RecordingIndicatorTest, NoticesKeepTheirTitleAndOutcomesAreTransient) {
    RecordingIndicator indicator;
    indicator.show(Status::recording, std::nullopt, 100);
    ASSERT_TRUE(indicator.currentNotice());
    EXPECT_EQ(indicator.currentNotice()->meetingTitle, "Meeting");
    indicator.show(Status::recording, std::string("Weekly sync"), 101);
    indicator.show(Status::stopping, std::nullopt, 102);
    EXPECT_EQ(indicator.currentNotice()->status, Status::stopping);
    EXPECT_EQ(indicator.currentNotice()->meetingTitle, "Weekly sync");

    std::vector<std::optional<RecordingIndicatorNotice>> told;
    indicator.noticeChanged = [&](const std::optional<RecordingIndicatorNotice>& notice) { told.push_back(notice); };
    indicator.showNotice({Status::stopped, "Weekly sync", std::nullopt}, std::chrono::milliseconds(1));
    ASSERT_TRUE(indicator.transientNotice());
    EXPECT_EQ(indicator.transientNotice()->status, Status::stopped);
    ASSERT_TRUE(RecorderFixture::processEventsUntil([&] { return !indicator.transientNotice(); }));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FALSE(told[1]);

    // A newer notice cancels the dismissal of the older one.
    indicator.showNotice({Status::failed, "A", std::nullopt}, std::chrono::milliseconds(1));
    indicator.showNotice({Status::savedWithWarnings, "B", std::nullopt}, std::chrono::hours(1));
    RecorderFixture::processEventsUntil([&] { return told.size() >= 4; });
    QCoreApplication::processEvents();
    ASSERT_TRUE(indicator.transientNotice());
    EXPECT_EQ(indicator.transientNotice()->meetingTitle, "B");

    // The end of a recording clears the persistent notice and keeps its
    // title.
    indicator.show(Status::failed, std::nullopt, 103);
    EXPECT_FALSE(indicator.currentNotice());
    EXPECT_EQ(indicator.transientNotice()->status, Status::failed);
    EXPECT_EQ(indicator.transientNotice()->meetingTitle, "Weekly sync");
}

// Health smoothing. Columns: name, the health reports as (degraded, at)
// in host uptime seconds after a recording notice shown at 0, the status
// expected after them.
TEST(RecordingIndicatorTest, HealthChangesMustHoldBeforeTheNoticeFollows) {
    const struct {
        const char* name;
        std::vector<std::pair<bool, double>> reports;
        Status expected;
    } rows[] = {
        {"degradedHeldThreeSeconds", {{true, 10}, {true, 13}}, Status::degraded},
        {"degradedNotYetThreeSeconds", {{true, 10}, {true, 12.9}}, Status::recording},
        {"degradedInterrupted", {{true, 10}, {false, 11}, {true, 12}, {true, 14}}, Status::recording},
        {"withinTheStartGrace", {{true, 0.5}, {true, 4}}, Status::recording},
        {"afterTheStartGrace", {{true, 0.5}, {true, 5}}, Status::degraded},
        {"recoveryNeedsFiveSeconds", {{true, 10}, {true, 13}, {false, 14}, {false, 18.9}}, Status::degraded},
        {"recovered", {{true, 10}, {true, 13}, {false, 14}, {false, 19}}, Status::recording},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingIndicator indicator;
        indicator.show(Status::recording, std::string("M"), 0);
        for (const auto& [degraded, at] : row.reports) {
            indicator.updateHealth(degraded, at);
        }
        EXPECT_EQ(indicator.currentNotice()->status, row.expected);
    }
    // Only a running notice follows health.
    RecordingIndicator stopping;
    stopping.show(Status::stopping, std::string("M"), 0);
    stopping.updateHealth(true, 10);
    stopping.updateHealth(true, 20);
    EXPECT_EQ(stopping.currentNotice()->status, Status::stopping);
}

} // namespace
} // namespace mirvak::test
