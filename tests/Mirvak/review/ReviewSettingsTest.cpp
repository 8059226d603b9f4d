// The review settings every review shares, over a real defaults file: a
// divider drag changes the width at once for everyone listening, while the
// file is written at most every 250 ms and once more at the drag's end.
#include "Mirvak/review/ReviewSettings.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

TEST(ReviewSettingsTest, DefaultsAndValuesOfAnotherTypeReadAsTheDefaults) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    EXPECT_TRUE(ReviewSettings(defaults).showsTranscript());
    EXPECT_EQ(ReviewSettings(defaults).transcriptWidth(), 380);
    defaults.setString("review.transcriptWidth", "wide");
    defaults.setString("review.showsTranscript", "no");
    EXPECT_EQ(ReviewSettings(defaults).transcriptWidth(), 380);
    EXPECT_TRUE(ReviewSettings(defaults).showsTranscript());
}

TEST(ReviewSettingsTest, ADragIsSeenAtOnceAndWrittenSparingly) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    ReviewSettings settings(defaults);
    int changes = 0;
    QObject::connect(&settings, &ReviewSettings::changed, [&] { ++changes; });

    for (int width = 381; width <= 480; ++width) {
        settings.dragTranscriptWidth(width);
    }
    EXPECT_EQ(changes, 100) << "every step is seen at once";
    EXPECT_EQ(settings.transcriptWidth(), 480);
    EXPECT_EQ(settings.widthWrites(), 1) << "the first step is written, the rest waits";
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").real("review.transcriptWidth"), 381);

    // However late a busy machine serves the interval's end.
    ASSERT_TRUE(processEventsUntil([&] { return settings.widthWrites() >= 2; }));
    EXPECT_EQ(settings.widthWrites(), 2) << "the waiting value, once the interval passed";
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").real("review.transcriptWidth"), 480);

    settings.dragTranscriptWidth(500);
    settings.endTranscriptDrag();
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").real("review.transcriptWidth"), 500)
        << "the end of the drag writes what is left";
    const int writes = settings.widthWrites();
    settings.endTranscriptDrag();
    EXPECT_EQ(settings.widthWrites(), writes) << "nothing left: nothing written";

    settings.setShowsTranscript(false);
    settings.setShowsTranscript(false);
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").boolean("review.showsTranscript"), false);
    EXPECT_EQ(ReviewSettings(defaults).transcriptWidth(), 500) << "the next review reads the same";
}

} // namespace
} // namespace mirvak::test
