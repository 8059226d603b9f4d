// The sidebar's and the view mode's rules, without a display.
#include "Mirvak/archive/ArchiveSidebarRules.h"
#include "Mirvak/archive/ArchiveViewMode.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Kind = ArchiveSection::Kind;

// The title goes into both the path and the meeting. The identifier is not chosen here, so a test
// that needs it reads it back with id().
ArchiveEntry row(const std::string& title) { return ArchiveEntry("/library/" + title, Meeting(title, 10.0, {})); }

// Columns: case name, the stored text (absent: no value), the mode read.
struct StoredModeCase {
    // Used as the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    std::optional<std::string> stored;
    ArchiveViewMode mode;
};

class ArchiveViewModeSettingRead : public testing::TestWithParam<StoredModeCase> {};

TEST_P(ArchiveViewModeSettingRead, ReadsTheStoredRawValue) {
    // The folder is new for each case, so a value stored by one case cannot reach the next.
    const StoredModeCase& c = GetParam();
    test::TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    // The first launch case skips this step, so the read meets a key that was never set.
    if (c.stored) {
        defaults.setString("archive.viewMode", *c.stored);
    }
    // Matching is by exact text: "grid" gives the grid, while "Grid" and "list" fall back to the
    // timeline, the same answer as for a missing value.
    EXPECT_EQ(ArchiveViewModeSetting::read(defaults), c.mode);
    // Reading never rewrites what is stored, recognised or not.
    EXPECT_EQ(defaults.string("archive.viewMode"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveViewModeSettingRead,
                         testing::Values(StoredModeCase{"firstLaunch", std::nullopt, ArchiveViewMode::timeline},
                                         StoredModeCase{"calendar", "calendar", ArchiveViewMode::calendar},
                                         StoredModeCase{"timeline", "timeline", ArchiveViewMode::timeline},
                                         StoredModeCase{"grid", "grid", ArchiveViewMode::grid},
                                         StoredModeCase{"table", "table", ArchiveViewMode::table},
                                         StoredModeCase{"capitalised", "Grid", ArchiveViewMode::timeline},
                                         StoredModeCase{"unknown", "list", ArchiveViewMode::timeline},
                                         StoredModeCase{"empty", "", ArchiveViewMode::timeline}),
                         [](const testing::TestParamInfo<StoredModeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ArchiveViewModeSettingWrite, StoresTheRawValueAtOnce) {
    test::TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    // Starts from a text that the reader does not recognise, so the write has to replace it rather
    // than fill an unset key.
    defaults.setString("archive.viewMode", "Grid");
    ArchiveViewModeSetting::write(defaults, ArchiveViewMode::table);
    // A second UserDefaults opens the same path while the first still exists, so the check relies
    // neither on the first one's memory nor on its destruction.
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").string("archive.viewMode"), "table");
}

TEST(ArchiveViewModeTexts, TitlesAndSymbolsInCaseOrder) {
    std::vector<std::string> texts;
    // One joined text per mode lets a single comparison check the number of modes, their order and
    // all three texts of each.
    for (ArchiveViewMode mode : allArchiveViewModes) {
        texts.push_back(std::string(toString(mode)) + "|" + std::string(archiveViewModeTitle(mode)) + "|" +
                        std::string(archiveViewModeSymbol(mode)));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"calendar|Calendar|calendar",
                                               "timeline|Timeline|point.topleft.down.to.point.bottomright.curvepath",
                                               "grid|Grid|square.grid.3x2", "table|Table|tablecells"}));
}

TEST(ArchiveSidebarRows, BrowseMeetingsSymbolFollowsTheModeAndNothingElseChanges) {
    const std::vector<ArchiveEntry> entries = {row("a")};
    const ArchiveOrganizationSnapshot organization;
    // Row 2 is Browse Meetings, after Dashboard and Weekly Digest. This listing is the baseline
    // for every mode below.
    const auto timeline = ArchiveSidebarRules::rows(entries, organization, ArchiveViewMode::timeline);
    EXPECT_EQ(timeline[2].title, "Browse Meetings");
    EXPECT_EQ(timeline[2].symbol, "point.topleft.down.to.point.bottomright.curvepath");
    for (ArchiveViewMode mode : allArchiveViewModes) {
        auto rows = ArchiveSidebarRules::rows(entries, organization, mode);
        EXPECT_EQ(rows[2].symbol, archiveViewModeSymbol(mode));
        // Puts back the one field that may differ, so that comparing whole rows then proves every
        // other field equal. This is why rows is not const here.
        rows[2].symbol = timeline[2].symbol;
        EXPECT_EQ(rows, timeline) << toString(mode);
    }
}

TEST(ArchiveSidebarRows, ThreeGroupsInOrderBeforeTheFirstOrganisationLoad) {
    const auto rows = ArchiveSidebarRules::rows({row("a"), row("b")}, {}, ArchiveViewMode::grid);
    std::vector<std::string> shown;
    for (const ArchiveSidebarRow& r : rows) {
        // A count of zero is still a count: Trash with nothing in it becomes "Trash 0", whereas a
        // row without a count, such as People, shows its title alone.
        shown.push_back((r.isHeader ? "# " : "") + r.title + (r.count ? " " + std::to_string(*r.count) : ""));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Dashboard", "Weekly Digest", "Browse Meetings 2", "Action Items",
                                               "Trash 0", "# Explore", "People", "Topics", "Series", "Rediscover",
                                               "Questions", "Decisions", "Trackers", "Glossary", "Quotes", "Rhythm",
                                               "# Library", "Collections 0"}));
    // Indexes into rows include the headings: "# Explore" is row 5, People 6, Topics 7 and so
    // Series 8.
    EXPECT_EQ(rows[8].section, ArchiveSection::explore(ExploreFeature::series));
    EXPECT_EQ(rows[8].symbol, "repeat");
    EXPECT_EQ(rows[0].symbol, "square.grid.2x2.fill");
}

TEST(ArchiveSidebarRows, CollectionsCountOnlyListedMeetings) {
    const std::vector<ArchiveEntry> entries = {row("a"), row("b"), row("c")};
    ArchiveOrganizationSnapshot organization;
    // C1 names three members but only two are among the entries, so its count is 2. Both members
    // of C3 are absent, so it counts 0, yet its row stays in the list.
    organization.collections.collections = {
        {"C1", "Design reviews with a rather long name", {entries[0].id(), entries[2].id(), "TRASHED-OR-GONE"}},
        {"C2", "Empty", {}},
        {"C3", "Only gone", {"GONE-1", "GONE-2"}},
    };
    // The trash count comes from this list and not from the entries: two rows here give 2,
    // although three meetings are listed.
    organization.trash = {row("t1"), row("t2")};
    const auto rows = ArchiveSidebarRules::rows(entries, organization, ArchiveViewMode::timeline);
    // The 18 fixed rows, headings included, plus one for each of the three collections. It is an
    // ASSERT because the lines below index up to row 20.
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[4].count, 2);  // Trash
    // This row counts the collections themselves, the empty one included, not the meetings in
    // them.
    EXPECT_EQ(rows[17].count, 3); // Collections
    EXPECT_EQ(rows[18].section, ArchiveSection::collection("C1"));
    EXPECT_EQ(rows[18].count, 2);
    EXPECT_EQ(rows[19].count, 0);
    EXPECT_EQ(rows[20].count, 0);
    EXPECT_EQ(ArchiveSidebarRules::accessibleLabel(rows[20].title, rows[20].count), "Only gone, 0");
}

TEST(ArchiveSidebarLabels, TitleAloneOrWithThePlainCount) {
    EXPECT_EQ(ArchiveSidebarRules::accessibleLabel("Browse Meetings", 42), "Browse Meetings, 42");
    // The spoken label keeps the digits ungrouped, while countText groups them for the locale:
    // 12345 is "12345" here but "12,345" or "12.345" below.
    EXPECT_EQ(ArchiveSidebarRules::accessibleLabel("Browse Meetings", 12345), "Browse Meetings, 12345");
    EXPECT_EQ(ArchiveSidebarRules::accessibleLabel("Dashboard", std::nullopt), "Dashboard");
    EXPECT_EQ(ArchiveSidebarRules::countText(12345, "en_US"), "12,345");
    EXPECT_EQ(ArchiveSidebarRules::countText(12345, "de_DE"), "12.345");
}

// Columns: case name, archive presented, the selected meeting, the
// highlighted section expected.
struct SelectionCase {
    const char* name;
    bool presented;
    // The text "listed" stands for the one listed meeting and is exchanged for its real identifier
    // in the test body. Other values are passed on as they are.
    std::optional<std::string> selected;
    bool highlighted;
};

class ArchiveSidebarSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(ArchiveSidebarSelection, FollowsTheRecorder) {
    const SelectionCase& c = GetParam();
    const std::vector<ArchiveEntry> entries = {row("listed")};
    const ArchiveSection trash = ArchiveSection::of(Kind::trash);
    std::optional<std::string> selected = c.selected;
    // The identifier exists only once the entry is built, so the table cannot hold it. An absent
    // selection compares unequal to the text and stays absent.
    if (selected == "listed") {
        selected = entries[0].id();
    }
    // The section is the trash in every case, so the outcome depends only on whether the archive
    // is presented and whether the selected meeting is among the entries.
    const auto shown = ArchiveSidebarRules::selection(c.presented, trash, selected, entries);
    // The optional is spelled out because a bare section and std::nullopt have no common type for
    // the conditional operator.
    EXPECT_EQ(shown, c.highlighted ? std::optional<ArchiveSection>(trash) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveSidebarSelection,
                         testing::Values(SelectionCase{"archivePresented", true, std::nullopt, true},
                                         SelectionCase{"archiveWithSelection", true, "listed", true},
                                         SelectionCase{"reviewOfAListedMeeting", false, "listed", true},
                                         SelectionCase{"unlistedSelection", false, "GONE", false},
                                         SelectionCase{"recordingScreen", false, std::nullopt, false}),
                         [](const testing::TestParamInfo<SelectionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ArchiveSidebarSelection, ACollectionThatIsGoneHighlightsNoRow) {
    const auto rows = ArchiveSidebarRules::rows({}, {}, ArchiveViewMode::timeline);
    // The section is returned even though no collection has that identifier. That no row lights up
    // comes from comparing it with the rows, not from an empty answer.
    const auto selected = ArchiveSidebarRules::selection(true, ArchiveSection::collection("GONE"), std::nullopt, {});
    // Stops the test before the loop dereferences an empty optional.
    ASSERT_TRUE(selected);
    for (const ArchiveSidebarRow& r : rows) {
        EXPECT_FALSE(!r.isHeader && r.section == *selected) << r.title;
    }
}

// Columns: installation pending, recording, version available, banner.
struct BannerCase {
    bool pending;
    bool recording;
    bool available;
    ArchiveSidebarRules::Banner banner;
};

// The information banner needs both a pending installation and a recording, and then wins whether
// or not a version is available. In the other six combinations the update banner follows
// availability alone: pending without recording still shows it when a version is available.
TEST(ArchiveSidebarBanner, EveryCombination) {
    using Banner = ArchiveSidebarRules::Banner;
    const BannerCase cases[] = {
        {false, false, false, Banner::none},
        {false, false, true, Banner::update},
        {false, true, false, Banner::none},
        {false, true, true, Banner::update},
        {true, false, false, Banner::none},
        {true, false, true, Banner::update},
        {true, true, false, Banner::information},
        {true, true, true, Banner::information},
    };
    for (const BannerCase& c : cases) {
        // The cases have no names, so a failure is identified by its three inputs.
        SCOPED_TRACE(testing::Message() << "pending " << c.pending << " recording " << c.recording << " available "
                                        << c.available);
        EXPECT_EQ(ArchiveSidebarRules::banner(c.pending, c.recording, c.available), c.banner);
    }
    EXPECT_EQ(ArchiveSidebarRules::updateHelp(true), "Update after this recording finishes");
    EXPECT_EQ(ArchiveSidebarRules::updateHelp(false), "Update");
}

} // namespace
} // namespace mirvak
