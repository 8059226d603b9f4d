/*
 * Checks which entries the provider hands out for a stored snapshot, a missing file, a missing
 * shared folder and a preview. The fixture gives the provider a fixed clock and a storage inside a
 * temporary folder, and tests publish a snapshot there before asking for entries. Both entries of
 * a timeline hold the same snapshot; the second adds a later date at which its age is judged
 * again.
 */
#include "widgets/RecorderWidgetProvider.h"

#include "tests/support/TemporaryFolder.h"
#include "widgets/RecorderWidgetFamily.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr double now = 1718028300;

class RecorderWidgetProviderTest : public ::testing::Test {
protected:
    // Declared before `storage`, whose path is built from it.
    test::TemporaryFolder folder;
    WidgetSnapshotStorage storage{folder.path() / "Shared"};
    RecorderWidgetProvider provider{[] { return Date{now}; }, [this] { return storage; }};

    void publish(WidgetRecorderState state, double updatedAt) {
        storage.write(RecorderWidgetSnapshot::make(Date{updatedAt}, state, 42, "Weekly sync", {}, true));
    }
};

// Timelines. Columns: case name, stored snapshot (state and age in
// seconds; none: no file), the date of the second entry.
struct TimelineCase {
    const char* name;
    std::optional<std::pair<WidgetRecorderState, double>> stored;
    double secondEntry;
};

TEST_F(RecorderWidgetProviderTest, SecondEntryFallsJustPastTheFreshnessWindow) {
    // The second entry falls 91 seconds after the snapshot was written, one past the 90 it counts
    // as fresh: written at now - 30, it gives now + 61. If that moment is already over, as for a
    // pause 600 seconds old, or if there is no file, the entry comes at now + 1. A snapshot dated
    // 120 seconds ahead moves it out to now + 211.
    const std::vector<TimelineCase> cases = {
        {"recording30sAgo", std::pair{WidgetRecorderState::recording, 30.0}, now + 61},
        {"recording90sAgo", std::pair{WidgetRecorderState::recording, 90.0}, now + 1},
        {"pausedLongAgo", std::pair{WidgetRecorderState::paused, 600.0}, now + 1},
        {"idle", std::pair{WidgetRecorderState::idle, 5.0}, now + 86},
        {"fromTheFuture", std::pair{WidgetRecorderState::recording, -120.0}, now + 211},
        {"noFile", std::nullopt, now + 1},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Without this the "noFile" case would read the snapshot left by the case before it. On
        // the first pass there is nothing to remove, which remove_all() accepts.
        std::filesystem::remove_all(storage.fileURL);
        if (item.stored) {
            publish(item.stored->first, now - item.stored->second);
        }
        const RecorderWidgetTimeline timeline = provider.timeline();
        ASSERT_EQ(timeline.entries.size(), 2u);
        EXPECT_EQ(timeline.entries[0].date, Date{now});
        EXPECT_EQ(timeline.entries[1].date, Date{item.secondEntry});
        EXPECT_EQ(timeline.entries[0].snapshot, timeline.entries[1].snapshot);
        EXPECT_EQ(timeline.entries[0].snapshot, storage.read());
        EXPECT_EQ(timeline.reloadAfter, Date{now + 60});
    }
}

TEST_F(RecorderWidgetProviderTest, WithoutASharedFolderEveryEntryIsUnavailable) {
    // Here there is no storage at all, not just no file in it, and the timeline must still have
    // two entries.
    const RecorderWidgetProvider homeless([] { return Date{now}; }, [] { return std::nullopt; });
    const RecorderWidgetTimeline timeline = homeless.timeline();
    ASSERT_EQ(timeline.entries.size(), 2u);
    EXPECT_EQ(timeline.entries[0].snapshot, RecorderWidgetSnapshot::unavailable());
    EXPECT_EQ(timeline.entries[1].date, Date{now + 1});
}

TEST_F(RecorderWidgetProviderTest, ThePlaceholderIsAnIdleRecorderWithFiveHiddenSamples) {
    // The stored recording differs from the idle placeholder, so the preview check below would
    // fail if snapshot(true) took its content from the file.
    publish(WidgetRecorderState::recording, now);
    const RecorderWidgetEntry placeholder = provider.placeholder();
    EXPECT_EQ(placeholder.date, Date{now});
    const RecorderWidgetSnapshot& snapshot = placeholder.snapshot;
    EXPECT_EQ(snapshot.state, WidgetRecorderState::idle);
    EXPECT_EQ(snapshot.title, "Recording");
    EXPECT_FALSE(snapshot.showTitles);
    ASSERT_EQ(snapshot.meetings.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(snapshot.meetings[i].id, "fixture-" + std::to_string(i));
        EXPECT_EQ(snapshot.meetings[i].title, "Meeting");
        EXPECT_EQ(snapshot.meetings[i].startedAt, Date{now - 86400.0 * static_cast<double>(i)});
        EXPECT_EQ(snapshot.meetings[i].durationSeconds, 900);
        EXPECT_EQ(snapshot.meetings[i].processing,
                  i == 0 ? std::optional<std::string>("Transcribing") : std::nullopt);
    }
    EXPECT_EQ(provider.snapshot(true), placeholder) << "a preview never shows the file";
    EXPECT_EQ(provider.snapshot(false).snapshot, storage.read());
}

TEST(RecorderWidgetFamilyTest, OffersExactlyThreeSizes) {
    EXPECT_EQ(parseRecorderWidgetFamily("small"), RecorderWidgetFamily::small);
    EXPECT_EQ(parseRecorderWidgetFamily("medium"), RecorderWidgetFamily::medium);
    EXPECT_EQ(parseRecorderWidgetFamily("large"), RecorderWidgetFamily::large);
    // Names must match in full and in case; another name gives an empty optional, not a default
    // size.
    EXPECT_EQ(parseRecorderWidgetFamily("extraLarge"), std::nullopt);
    EXPECT_EQ(parseRecorderWidgetFamily("Small"), std::nullopt);
    EXPECT_EQ(windowSize(RecorderWidgetFamily::small).width, windowSize(RecorderWidgetFamily::small).height);
    EXPECT_GT(windowSize(RecorderWidgetFamily::large).height, windowSize(RecorderWidgetFamily::medium).height);
}

} // namespace
} // namespace mirvak
