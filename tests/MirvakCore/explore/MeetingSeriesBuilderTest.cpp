/*
 * Checks how a raw meeting title turns into a title to show and a key that groups meetings into a
 * series, and which strings count as a meeting code. A table feeds each raw title to both
 * functions, so the key is taken from the raw title and not from the cleaned one. An empty key
 * stands for a title that names no series, even when there is still a title to show.
 */
#include "MirvakCore/explore/MeetingSeriesBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// Expected results for one raw title. In the row Q3 planning the shown title keeps Q3 while the
// key is only planning, so clean and key have to be given apart.
struct TitleCase {
    const char* title;
    const char* clean;
    const char* key;
};

TEST(MeetingSeriesBuilder, CleansTitlesAndKeysThem) {
    const std::vector<TitleCase> cases = {
        // title                                         clean title               series key
        {"Weekly sync - Google Chrome", "Weekly sync", "weekly sync"},
        {"Weekly sync | Google Chrome", "Weekly sync", "weekly sync"},
        {"Weekly sync \u2014 Google Chrome", "Weekly sync", "weekly sync"},
        {"Planning - Google Chrome - Extra", "Planning", "planning"},
        {"Google Chrome", "Google Chrome", "google chrome"},
        {"Zoom - Design review", "Design review", "design review"},
        {"Microsoft Teams | Standup", "Standup", "standup"},
        {"Standup - Microphone is muted - Camera off", "Standup", "standup"},
        {"Meet: Roadmap", "Roadmap", "roadmap"},
        {"meet: Roadmap", "meet: Roadmap", "meet roadmap"},
        {"Meet: Zoom: Retro", "Retro", "retro"},
        {"Zoom: Meet: Retro", "Meet: Retro", "meet retro"},
        {"abc-defg-hij - Google Chrome", "Google Meet call", ""},
        {"ABC-DEFG-HIJ", "Google Meet call", ""},
        {"abc-defg-hijk", "abc-defg-hijk", "abc-defg-hijk"},
        {"Zoom meeting", "Zoom meeting", ""},
        {"Team meeting", "Team meeting", "team meeting"},
        {"Meeting", "Meeting", ""},
        {"Weekly Sync \u2013 March 3", "Weekly Sync - March 3", "weekly sync"},
        {"weekly sync - march 10", "weekly sync - march 10", "weekly sync"},
        {"1:1 sync", "1:1 sync", "sync"},
        {"Q3 planning", "Q3 planning", "planning"},
        {"All-hands", "All-hands", "all-hands"},
        {"Caf\u00E9 Ops", "Caf\u00E9 Ops", "cafe ops"},
        {"CAFE OPS", "CAFE OPS", "cafe ops"},
        {"\uFF23\uFF41\uFF46\uFF45 Ops", "\uFF23\uFF41\uFF46\uFF45 Ops", "cafe ops"},
        {"Set up review", "Set up review", "up review"},
        {"", "", ""},
        {" \t\u00A0 ", "", ""},
        {"  Budget || review  ", "Budget - review", "budget review"},
        // The browsers of a Linux desktop, as their windows (also of their
        // Flatpak and Snap builds) are titled.
        {"Q3 planning \u2014 Mozilla Firefox", "Q3 planning", "planning"},
        {"Q3 planning \u2014 Mozilla Firefox Private Browsing", "Q3 planning", "planning"},
        {"Q3 planning \u2014 Firefox Developer Edition", "Q3 planning", "planning"},
        {"Q3 planning \u2014 Firefox Nightly", "Q3 planning", "planning"},
        {"Q3 planning - Chromium", "Q3 planning", "planning"},
        {"Q3 planning | Meet - Chromium", "Q3 planning", "planning"},
        {"abc-defg-hij \u2014 Mozilla Firefox", "Google Meet call", ""},
        {"Chromium", "Chromium", "chromium"},
        {"Chromium tuning - Review", "Chromium tuning - Review", "chromium tuning review"},
    };
    for (const TitleCase& item : cases) {
        // The rows share one body, so the raw title in the trace is what tells which row failed.
        SCOPED_TRACE(item.title);
        EXPECT_EQ(MeetingSeriesBuilder::cleanTitle(item.title), item.clean);
        EXPECT_EQ(MeetingSeriesBuilder::seriesKey(item.title), item.key);
    }
}

TEST(MeetingSeriesBuilder, MeetCodesAreThreeFourThreeCharacters) {
    EXPECT_TRUE(MeetingSeriesBuilder::isMeetCode("abc-defg-hij"));
    // The pieces between hyphens count and empty ones drop out: 1.3, 4567 and 89! have 3, 4 and 3
    // characters, and they need not be letters.
    EXPECT_TRUE(MeetingSeriesBuilder::isMeetCode("-1.3-4567--89!-"));
    // Lengths are in characters, not bytes: the first piece takes four bytes in UTF-8 but is three
    // characters long.
    EXPECT_TRUE(MeetingSeriesBuilder::isMeetCode("\u00E1bc-d\u00E9fg-hij"));
    // One character too many in the last piece is enough to fail, and so are lengths of 4, 3 and 3
    // or a missing third piece.
    EXPECT_FALSE(MeetingSeriesBuilder::isMeetCode("abc-defg-hijk"));
    EXPECT_FALSE(MeetingSeriesBuilder::isMeetCode("abcd-efg-hij"));
    EXPECT_FALSE(MeetingSeriesBuilder::isMeetCode("abc-defg"));
    EXPECT_FALSE(MeetingSeriesBuilder::isMeetCode(""));
}

} // namespace
} // namespace mirvak
