// The summary review's texts and choice of revision, without a display.
#include "Mirvak/insights/SummaryReviewRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

using Rules = SummaryReviewRules;

// The default fingerprint "input-1" is what the notice cases compare with: a current value of
// "input-1" matches this revision and "input-2" does not.
SummaryDocument revision(const std::string& id, const std::string& fingerprint = "input-1") {
    SummaryDocument summary;
    summary.id = id;
    summary.inputFingerprint = fingerprint;
    summary.model = "gpt-test";
    return summary;
}

// The passage ends two seconds after its start, so cited(65.9) runs from 65.9 to 67.9. The labels
// checked below show the start alone.
SummaryCitation cited(double start, std::string quote = "quote", std::string source = "mic-1") {
    return SummaryCitation{"T1", std::move(source), "u1", start, start + 2, std::move(quote)};
}

TEST(SummaryReviewRules, TheShownRevision) {
    const std::vector<SummaryDocument> three{revision("a"), revision("b"), revision("c")};
    // selected id; the shown revision's id (empty: none)
    const std::pair<std::string, std::string> cases[] = {
        {"", "c"},
        {"a", "a"},
        {"b", "b"},
        {"gone", "c"},
    };
    // An id that matches nothing, whether empty or "gone", falls back to the last element. The
    // list therefore has to be ordered oldest first.
    for (const auto& [selected, shown] : cases) {
        SCOPED_TRACE(selected);
        // The result is a pointer and the next line dereferences it, so a null has to end the test
        // here.
        ASSERT_NE(Rules::shown(three, selected), nullptr);
        EXPECT_EQ(Rules::shown(three, selected)->id, shown);
    }
    EXPECT_EQ(Rules::newestID(three), "c");
    // With no revisions even a selected id gives a null pointer, while newestID gives an empty
    // string. Only the first has to be checked before use.
    EXPECT_EQ(Rules::shown({}, "a"), nullptr);
    EXPECT_EQ(Rules::newestID({}), "");
    // Two revisions of one id: the first of them.
    const std::vector<SummaryDocument> twice{revision("a"), revision("a"), revision("b")};
    // Both candidates have the id "a", so only the address tells them apart. It also shows that
    // the result points into the caller's vector and is valid only as long as that is.
    EXPECT_EQ(Rules::shown(twice, "a"), &twice[0]);
}

TEST(SummaryReviewRules, TheOutdatedNotice) {
    // speaker-scoped; current fingerprint; shown
    struct Case {
        const char* name;
        bool speakerScoped;
        std::optional<std::string> current;
        bool shows;
    };
    // Without speaker scope the fingerprint has no say. With it the notice stays away only when
    // the current value equals the revision's own, so a missing value counts as different.
    const Case cases[] = {
        {"speaker-scoped, same input", true, "input-1", false},
        {"speaker-scoped, another input", true, "input-2", true},
        {"speaker-scoped, no current input", true, std::nullopt, true},
        {"the meeting's notes, another input", false, "input-2", false},
        {"the meeting's notes, no current input", false, std::nullopt, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Rules::showsOutdatedNotice(each.speakerScoped, each.current, revision("a")), each.shows);
    }
}

TEST(SummaryReviewRules, StatementAndCitationTexts) {
    SummaryClaim claim;
    // With neither owner nor deadline there is no line at all, which is different from an empty
    // line.
    EXPECT_EQ(Rules::ownerDueLine(claim), std::nullopt);
    claim.owner = "Ana";
    EXPECT_EQ(Rules::ownerDueLine(claim), "Owner: Ana");
    claim.deadline = "Friday";
    EXPECT_EQ(Rules::ownerDueLine(claim), "Owner: Ana \u00B7 Due: Friday");
    claim.owner.reset();
    EXPECT_EQ(Rules::ownerDueLine(claim), "Due: Friday");
    // An owner that is present but empty still makes a line.
    claim.owner = "";
    claim.deadline.reset();
    EXPECT_EQ(Rules::ownerDueLine(claim), "Owner: ");

    // The seconds are cut, not rounded: 65.9 becomes 65, which is 1:05 and not 1:06.
    EXPECT_EQ(Rules::citationLabel(cited(65.9, "we ship Monday")), "1:05 \u00B7 we ship Monday");
    // 3725 is 3600 + 2 * 60 + 5. From an hour on the minutes are padded to two digits, unlike the
    // single digit in 1:05.
    EXPECT_EQ(Rules::citationLabel(cited(3725)), "1:02:05 \u00B7 quote");
    EXPECT_EQ(Rules::citationHelp(cited(1, "q", "app-audio"), false),
              "Seek to app-audio with three seconds of context");
    EXPECT_EQ(Rules::citationHelp(cited(1, "q", "app-audio"), true), "Seek to app-audio at the attributed passage");
}

TEST(SummaryReviewRules, SectionsProvenanceAndRevisionRows) {
    SummaryDocument summary = revision("a");
    // Only the decisions are filled, yet four sections are expected: an empty list keeps its place
    // and its title.
    summary.decisions = {SummaryClaim{"Ship it", {}, std::nullopt, std::nullopt}};
    const std::vector<Rules::Section> sections = Rules::sections(summary);
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].title, "Topics");
    EXPECT_EQ(sections[1].title, "Decisions");
    // This compares addresses: a section refers to the list inside the summary and holds no copy,
    // so the summary has to outlive its sections.
    EXPECT_EQ(sections[1].claims, &summary.decisions);
    EXPECT_EQ(sections[2].title, "Action items");
    EXPECT_EQ(sections[2].claims, &summary.actions);
    EXPECT_EQ(sections[3].title, "Open questions");

    summary.promptVersion = "summary/4";
    summary.modelFingerprint = std::string(64, 'f');
    summary.transcriptIDs = {"T1", "T2"};
    EXPECT_EQ(Rules::provenance(summary),
              (std::vector<std::string>{"Model: gpt-test", "Prompt: summary/4", "Transcripts: T1, T2",
                                        "Model SHA-256: " + std::string(64, 'f')}));
    // Without transcripts the line stays with nothing after its label, so the lines behind it keep
    // their positions.
    summary.transcriptIDs.clear();
    EXPECT_EQ(Rules::provenance(summary)[2], "Transcripts: ");

    summary.createdAt = Date{1741079107}; // 2025-03-04 09:05:07 UTC
    // The space before AM is the narrow no-break space U+202F, so an ordinary space would not
    // compare equal. The seconds (07) are dropped.
    EXPECT_EQ(Rules::revisionRow(summary, "en_US", "UTC"), "3/4/25, 9:05\u202FAM \u00B7 gpt-test");
    // Berlin is one hour ahead of UTC in early March, so 9:05 becomes 10:05. The locale decides
    // the order of the date and the 24-hour clock.
    EXPECT_EQ(Rules::revisionRow(summary, "de_DE", "Europe/Berlin"), "04.03.25, 10:05 \u00B7 gpt-test");
}

} // namespace
} // namespace mirvak::test
