// The browser's rules that need no recorder: texts, the Filters count and
// which content stands in the middle.
#include "Mirvak/archive/ArchiveBrowserRules.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

using Content = ArchiveBrowserRules::Content;
using Kind = ArchiveSection::Kind;

// Zero takes the plural just as two does. A rule that chose the plural for counts above one would
// pass the other two lines and fail on this one.
TEST(ArchiveBrowserTexts, CountLineSaysMeetingOnlyForOne) {
    EXPECT_EQ(ArchiveBrowserRules::countLine(0), "0 meetings · Stored on this computer");
    EXPECT_EQ(ArchiveBrowserRules::countLine(1), "1 meeting · Stored on this computer");
    EXPECT_EQ(ArchiveBrowserRules::countLine(2), "2 meetings · Stored on this computer");
}

// The count adds two flags that live outside the filter to the parts set inside it. One flag gives
// 1, and a favourites choice and a tag make it 3. The label drops the number at zero instead of
// showing "(0)".
TEST(ArchiveBrowserTexts, FiltersLabelCountsFromZeroToSeven) {
    ArchiveWorkspaceFilter filter;
    EXPECT_EQ(ArchiveBrowserRules::filtersLabel(ArchiveBrowserRules::activeFilterCount(false, false, filter)),
              "Filters");
    EXPECT_EQ(ArchiveBrowserRules::filtersLabel(ArchiveBrowserRules::activeFilterCount(true, false, filter)),
              "Filters (1)");
    filter.favoritesOnly = true;
    filter.tag = "budget";
    EXPECT_EQ(ArchiveBrowserRules::filtersLabel(ArchiveBrowserRules::activeFilterCount(true, false, filter)),
              "Filters (3)");
    // A duration and a media choice of "any" add nothing.
    filter.reviewLaterOnly = true;
    // Both flags are on from here: 2 for the flags plus favourites, tag and review later make 5,
    // while duration and media still hold their defaults.
    EXPECT_EQ(ArchiveBrowserRules::activeFilterCount(true, true, filter), 5);
    filter.duration = ArchiveDurationFilter::over60Minutes;
    filter.media = ArchiveMediaFilter::video;
    EXPECT_EQ(ArchiveBrowserRules::filtersLabel(ArchiveBrowserRules::activeFilterCount(true, true, filter)),
              "Filters (7)");
}

// The first call shows the note, and each later call changes one input of it: blank text, a
// default filter, or the leading flag set to true. Each change alone is enough to hide the note.
// Text made of spaces and a line break counts as blank.
TEST(ArchiveBrowserTexts, TruncationNoteNeedsAnOrganisationFilterAndText) {
    ArchiveWorkspaceFilter favourites;
    favourites.favoritesOnly = true;
    EXPECT_TRUE(ArchiveBrowserRules::showsTruncationNote(false, favourites, "budget"));
    EXPECT_FALSE(ArchiveBrowserRules::showsTruncationNote(false, favourites, "  \n"));
    EXPECT_FALSE(ArchiveBrowserRules::showsTruncationNote(false, {}, "budget"));
    EXPECT_FALSE(ArchiveBrowserRules::showsTruncationNote(true, favourites, "budget"));
}

// Columns: case, meaning search active, visible rows empty, section,
// section empty, mode, library empty, the content.
struct ContentCase {
    // This also becomes the suffix of the test's name through the lambda at the end of the list,
    // so it must be unique and hold only letters, digits and underscores.
    const char* name;
    bool meaning;
    bool visibleEmpty;
    ArchiveSection section;
    // Kept apart from `visibleEmpty`: a section may hold meetings that the filters or the text
    // hide. That difference decides between `collectionEmpty` and `noResults`.
    bool sectionEmpty;
    ArchiveViewMode mode;
    bool libraryEmpty;
    Content content;
};

class ArchiveBrowserContent : public testing::TestWithParam<ContentCase> {};

// The fields go in by position, in the order of the struct. Several are plain bools, so two
// swapped columns would still compile and test a different case.
TEST_P(ArchiveBrowserContent, FirstMatchingRuleDecides) {
    const ContentCase& c = GetParam();
    EXPECT_EQ(ArchiveBrowserRules::content(c.meaning, c.visibleEmpty, c.section, c.sectionEmpty, c.mode,
                                           c.libraryEmpty),
              c.content);
}

// The rule reads just the section value, so the collection id needs no organisation file behind
// it.
const ArchiveSection meetings = ArchiveSection::of(Kind::meetings);
const ArchiveSection design = ArchiveSection::collection("C-DESIGN");

// The rows fix the precedence. An active meaning search wins over everything, even an empty
// collection. An empty collection comes next and wins in the calendar too. After that the calendar
// shows its presentation even without rows, while the other modes tested say `noMeetings` for an
// empty library and `noResults` when rows are merely hidden.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveBrowserContent,
    testing::Values(
        ContentCase{"meaningEvenWhenEmpty", true, true, design, true, ArchiveViewMode::table, false,
                    Content::meaningResults},
        ContentCase{"emptyLibraryTable", false, true, meetings, true, ArchiveViewMode::table, true,
                    Content::noMeetings},
        ContentCase{"emptyLibraryCalendar", false, true, meetings, true, ArchiveViewMode::calendar, true,
                    Content::presentation},
        ContentCase{"nothingMatchesTimeline", false, true, meetings, false, ArchiveViewMode::timeline, false,
                    Content::noResults},
        ContentCase{"nothingMatchesGrid", false, true, meetings, false, ArchiveViewMode::grid, false,
                    Content::noResults},
        ContentCase{"nothingMatchesCalendar", false, true, meetings, false, ArchiveViewMode::calendar, false,
                    Content::presentation},
        ContentCase{"emptyCollectionTimeline", false, true, design, true, ArchiveViewMode::timeline, false,
                    Content::collectionEmpty},
        ContentCase{"emptyCollectionCalendar", false, true, design, true, ArchiveViewMode::calendar, false,
                    Content::collectionEmpty},
        ContentCase{"collectionFilteredOutTable", false, true, design, false, ArchiveViewMode::table, false,
                    Content::noResults},
        ContentCase{"collectionFilteredOutCalendar", false, true, design, false, ArchiveViewMode::calendar, false,
                    Content::presentation},
        ContentCase{"rows", false, false, meetings, false, ArchiveViewMode::grid, false, Content::presentation}),
    [](const testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
