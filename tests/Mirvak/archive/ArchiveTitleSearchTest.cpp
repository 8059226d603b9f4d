// The title search at typing speed answers exactly what each row's own
// match answers, for every step of a typed sequence: keys typed on,
// deleted and replaced, accents, case and compatibility forms, several
// words, blank and unmatchable queries, a hit that would run from one
// row's key into the next one's, and a listing that changes between keys.
#include "Mirvak/archive/ArchiveTitleSearch.h"
#include "Mirvak/catalog/ArchiveSearchKey.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Listing = std::shared_ptr<const std::vector<ArchiveEntry>>;

ArchiveEntry row(const std::string& title, const std::string& eventTitle = "") {
    Meeting meeting(title, 0, {});
    if (!eventTitle.empty()) {
        CalendarEvent event;
        event.id = "event";
        event.title = eventTitle;
        meeting.calendarEvent = event;
    }
    return ArchiveEntry("/library/" + meeting.id(), meeting);
}

Listing listing(const std::vector<ArchiveEntry>& rows) { return std::make_shared<const std::vector<ArchiveEntry>>(rows); }

// What the browser lists without the search: each row asked on its own.
std::vector<std::size_t> eachRowAsked(const std::vector<ArchiveEntry>& rows, const std::string& queryKey) {
    std::vector<std::size_t> found;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].matchesSearchKey(queryKey)) {
            found.push_back(index);
        }
    }
    return found;
}

std::vector<ArchiveEntry> library() {
    return {
        row("Budget review"),
        row("Meeting 7 budget review"),
        row("BUDGET REVIEW, final"),
        row("Büdget révïew"),
        row("Ｂｕｄｇｅｔ ｒｅｖｉｅｗ"), // full-width letters
        row("Bud\u00ADget review"),       // a soft hyphen inside the word
        row("Planning", "Budget review with Ada"),
        row("Design critique"),
        row("Café ﬁnance"), // a ligature
        row(""),
        row("Weekly sync ab"),
        row("cd planning"), // "abcd" only across two rows' keys
        row("Straße"),
        row("planning"),
    };
}

TEST(ArchiveTitleSearchTest, EveryStepOfATypedSequenceMatchesWhatEachRowAnswers) {
    // name, the texts typed one after another into the same search
    struct Case {
        const char* name;
        std::vector<std::string> typed;
    };
    const std::vector<Case> cases = {
        {"typedOn", {"b", "bu", "bud", "budg", "budge", "budget", "budget ", "budget r", "budget review"}},
        {"deletedBack", {"budget review", "budget revie", "budget", "bud", "b", ""}},
        {"typedInFront", {"plan", "xplan", "an", "plan", "nning"}},
        {"accentsAndCase", {"RÉ", "révi", "REVIEW", "büdget"}},
        {"compatibilityForms", {"ｂｕｄ", "fi", "ﬁn", "finance", "cafe"}},
        {"severalWords", {"design", "design critique", "design  critique", "critique design"}},
        {"acrossTwoRows", {"ab", "abc", "abcd", "bcd", "cd"}},
        {"sharpS", {"strasse", "straß", "ss"}},
        {"blankAndUnmatchable", {"", "   ", "\u00AD", "a\x1f"
                                                      "b",
                                 "a", "\x1f"}},
        {"calendarEvent", {"ada", "with ada", "review with"}},
    };
    const std::vector<ArchiveEntry> rows = library();
    const Listing rowsListed = listing(rows);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ArchiveTitleSearch search;
        for (const std::string& typed : each.typed) {
            SCOPED_TRACE(typed);
            const std::string queryKey = archiveSearchKey(text::trimmed(typed));
            EXPECT_EQ(search.matches(rowsListed, queryKey), eachRowAsked(rows, queryKey));
        }
    }
}

TEST(ArchiveTitleSearchTest, ANewListingIsSearchedWholeEvenWhenTheTextWasTypedOn) {
    ArchiveTitleSearch search;
    std::vector<ArchiveEntry> before = {row("Budget"), row("Planning")};
    Listing first = listing(before);
    EXPECT_EQ(search.matches(first, archiveSearchKey("bud")), std::vector<std::size_t>{0});

    // A reload adds a budget meeting in front; the longer text must find
    // it although the previous answer did not hold it.
    std::vector<ArchiveEntry> after = {row("Budget plans"), row("Budget"), row("Planning")};
    const Listing second = listing(after);
    EXPECT_EQ(search.matches(second, archiveSearchKey("budg")), (std::vector<std::size_t>{0, 1}));

    // The old listing freed and another one made: never taken for the
    // one searched before.
    first.reset();
    const Listing third = listing({row("Planning"), row("Budget")});
    EXPECT_EQ(search.matches(third, archiveSearchKey("budge")), std::vector<std::size_t>{1});
    EXPECT_EQ(search.matches(second, archiveSearchKey("budget")), (std::vector<std::size_t>{0, 1}));
}

TEST(ArchiveTitleSearchTest, AnEmptyListingMatchesNothing) {
    ArchiveTitleSearch search;
    EXPECT_TRUE(search.matches(listing({}), archiveSearchKey("a")).empty());
    EXPECT_TRUE(search.matches(listing({row("")}), archiveSearchKey("a")).empty());
}

} // namespace
} // namespace mirvak
