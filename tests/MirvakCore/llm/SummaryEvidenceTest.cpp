/*
 * Checks how transcript revisions become numbered evidence, how text is normalised for matching,
 * and how claims and evidence pass through JSON. The evidence tests feed small revisions into
 * SummaryEvidence::transcripts and compare order, numbering and fields; refusals are compared by
 * their exact message. The matching tests pin the normalised form first and then the search that
 * compares such forms. The coding tests encode a value, change or erase a key and decode it again,
 * which separates absent, null, empty and wrongly typed input.
 */
#include "MirvakCore/llm/SummaryEvidence.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryClaim.h"
#include "MirvakCore/llm/SummaryMatchingForm.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/llm/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

using test::revisionA;
using test::revisionB;

// Flattens each item to id:transcript/utterance, for example "e1:rev-b/b1", so that one vector
// comparison checks numbering, origin and order together.
std::vector<std::string> ids(const std::vector<SummaryEvidence>& evidence) {
    std::vector<std::string> result;
    for (const SummaryEvidence& item : evidence) {
        result.push_back(item.id + ":" + item.transcriptID + "/" + item.utteranceID);
    }
    return result;
}

// Turns a thrown CatalogError into its message and a normal return into "no error". Other
// exception types pass through and fail the test, so a refusal of the wrong kind cannot look like
// a match.
std::string refusal(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "no error";
}

TEST(SummaryEvidence, InterleavesRevisionsByTimeAndNumbersDensely) {
    // rev-b goes in first, yet a1 must become e0: the starts 0, 1.5, 3, 5, 7 and 8 decide the
    // order, not the order of the arguments.
    const auto evidence = SummaryEvidence::transcripts({revisionB(), revisionA()});
    EXPECT_EQ(ids(evidence), (std::vector<std::string>{"e0:rev-a/a1", "e1:rev-b/b1", "e2:rev-a/a2", "e3:rev-b/b2",
                                                       "e4:rev-a/a3", "e5:rev-b/b3"}));
    const SummaryEvidence& item = evidence[1];
    EXPECT_EQ(item.sourceID, "app");
    EXPECT_EQ(item.start, 1.5);
    EXPECT_EQ(item.end, 5);
    EXPECT_EQ(item.text, "Our travel plans changed because the airport was closed.");
}

TEST(SummaryEvidence, EqualStartsAreOrderedByRevisionThenUtteranceID) {
    // Both tie-breakers are set against the input order: rev-0 is passed second but sorts before
    // rev-a, and a0 stands after a1 inside its revision. With b1, a0 and a1 all starting at 0, the
    // ids have to decide.
    TranscriptDocument later = revisionB();
    later.id = "rev-0";
    for (auto& utterance : later.utterances) {
        utterance.start -= 1.5; // b1 now starts with a1
        utterance.end -= 1.5;
    }
    TranscriptDocument sameStart = revisionA();
    sameStart.utterances[1].start = sameStart.utterances[0].start; // a1 and a2 both at 0
    sameStart.utterances[1].end = 3;
    sameStart.utterances[0].end = 3;
    sameStart.utterances[1].id = "a0";
    const auto evidence = SummaryEvidence::transcripts({sameStart, later});
    ASSERT_GE(evidence.size(), 3u);
    EXPECT_EQ(ids(evidence)[0], "e0:rev-0/b1");
    EXPECT_EQ(ids(evidence)[1], "e1:rev-a/a0");
    EXPECT_EQ(ids(evidence)[2], "e2:rev-a/a1");
}

TEST(SummaryEvidence, KeepsTextUntrimmedAndEmptyInputsGiveNothing) {
    TranscriptDocument document = revisionA();
    document.utterances[0].text = "  Spaced out  ";
    EXPECT_EQ(SummaryEvidence::transcripts({document})[0].text, "  Spaced out  ");
    EXPECT_TRUE(SummaryEvidence::transcripts({}).empty());
}

TEST(SummaryEvidence, Refusals) {
    // name, revisions, expected message
    TranscriptDocument otherMeeting = revisionB();
    otherMeeting.meetingID = "another-meeting";
    // Without utterances this revision has no evidence to add, yet it must still be refused, so
    // the meeting check has to cover the documents themselves.
    TranscriptDocument emptyOther = otherMeeting;
    emptyOther.utterances.clear();
    TranscriptDocument broken = revisionB();
    // The times stay in order, 1.5 to 5 and then 5 to 8, so the repeated id is the sole reason for
    // the refusal.
    broken.utterances[1].id = "b1"; // a repeated utterance id
    const struct {
        const char* name;
        std::vector<TranscriptDocument> documents;
        const char* message;
    } cases[] = {
        {"two meetings", {revisionA(), otherMeeting}, "Summary inputs contain unrelated or duplicate transcripts"},
        {"an empty revision of another meeting",
         {revisionA(), emptyOther},
         "Summary inputs contain unrelated or duplicate transcripts"},
        {"one revision twice", {revisionA(), revisionA()}, "Summary inputs contain unrelated or duplicate transcripts"},
        {"an invalid revision", {revisionA(), broken}, "Invalid, duplicate or unordered transcript utterance"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(refusal([&] { SummaryEvidence::transcripts(item.documents); }), item.message);
    }
}

TEST(SummaryMatchingForm, Table) {
    // text, matching form
    const struct {
        const char* text;
        const char* form;
    } cases[] = {
        {"  The   Launch\n\tMOVES  ", "the launch moves"},
        {"Ünïcode ÉTÉ", "ünïcode été"},        // accents stay
        {"Don't, STOP.", "don't, stop."},      // punctuation stays
        {"a\u00A0b\u2028c\u3000d", "a b c d"}, // Unicode white space and line separators
        {"İstanbul", "i\u0307stanbul"},        // full lowercase mapping, not the Turkish one
        {"", ""},
        {" \n ", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(summaryMatchingForm(item.text), item.form);
    }
}

TEST(SummaryMatchingForm, OccursComparesMatchingForms) {
    // Both sides are normalised before the search: "PRODUCT   launch\nto" becomes "product launch
    // to", which stands inside the sentence. The added comma in the second check survives
    // normalising and prevents a match, as does the missing accent in the third.
    EXPECT_TRUE(summaryTextOccurs("PRODUCT   launch\nto", "Can we move the product launch to next month?"));
    EXPECT_FALSE(summaryTextOccurs("product launch, to", "Can we move the product launch to next month?"));
    EXPECT_FALSE(summaryTextOccurs("cafe", "Meet at the café"));
}

TEST(SummaryClaimCoding, OwnerIsLeftOutWhenAbsentAndNullReadsAsAbsent) {
    SummaryClaim claim;
    claim.text = "Launch moves";
    claim.evidence.push_back({"rev-a", "mic", "a3", 7, 10, "product launch"});
    nlohmann::json encoded = claim;
    EXPECT_FALSE(encoded.contains("owner"));
    EXPECT_FALSE(encoded.contains("deadline"));
    EXPECT_EQ(SummaryClaim::fromJSON(encoded), claim);

    // A null and a missing key both decode to nullopt, while an empty string stays a value of its
    // own.
    encoded["owner"] = nullptr;
    EXPECT_EQ(SummaryClaim::fromJSON(encoded).owner, std::nullopt);
    encoded["owner"] = "";
    EXPECT_EQ(SummaryClaim::fromJSON(encoded).owner, std::optional<std::string>(""));
    EXPECT_NE(SummaryClaim::fromJSON(encoded), claim); // an empty owner is not an absent one

    // The owner is a valid string by now, so the error comes from the missing evidence list alone.
    encoded.erase("evidence");
    EXPECT_THROW(SummaryClaim::fromJSON(encoded), json::DecodingError);
}

TEST(SummaryEvidenceCoding, RequiresAllKeysAndNumericTimes) {
    const SummaryEvidence item = test::fixtureEvidence()[0];
    nlohmann::json encoded = item;
    EXPECT_EQ(SummaryEvidence::fromJSON(encoded), item);
    for (const char* key : {"id", "transcriptID", "sourceID", "utteranceID", "start", "end", "text"}) {
        SCOPED_TRACE(key);
        // A fresh copy per key leaves exactly one key missing at a time; erasing from encoded
        // itself would let an earlier gap cause the later errors.
        nlohmann::json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(SummaryEvidence::fromJSON(missing), json::DecodingError);
    }
    // The fixture item starts at 0, so "0" differs in type alone: digits in a string are not
    // converted.
    encoded["start"] = "0";
    EXPECT_THROW(SummaryEvidence::fromJSON(encoded), json::DecodingError);
}

} // namespace
} // namespace mirvak
