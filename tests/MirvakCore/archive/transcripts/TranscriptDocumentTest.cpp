/*
 * Checks which transcript documents pass validation and how a document is written to JSON and read
 * back. Most tests start from the same valid document of two utterances. A validation case changes
 * it in place and compares the resulting message, while the JSON tests encode it, alter keys and
 * decode it again. Rejection arrives as a thrown CatalogError, which a helper turns into plain
 * text so that accepted and rejected documents can be compared in the same way.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace mirvak {
namespace {

// The cases below change utterances by index 0 and 1, so both must stay. The second one has no
// speaker and no speaker ID, which the test for absent optionals depends on, and it starts at 1.5,
// exactly where the first ends.
TranscriptDocument validDocument() {
    TranscriptDocument document("rev-1", "meeting-1", "microphone", "engine", "en",
                                {
                                    {"u1", 0.0, 1.5, "Hello there", "Ada", "speaker-1"},
                                    {"u2", 1.5, 3.0, "General Kenobi", std::nullopt, std::nullopt},
                                });
    // Replaces the construction time with a fixed one, so that two documents built by separate
    // calls compare equal. The value is a whole number of seconds because the decoder rejects a
    // date with a fraction; it reads 2023-11-14T22:13:20Z in JSON.
    document.createdAt = Date{1'700'000'000};
    return document;
}

// Returns the message of the CatalogError thrown by the action, or a fixed text if nothing is
// thrown. Any other exception type passes through and fails the calling test.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CatalogError& error) {
        // A non-fatal check, so the message is still returned and compared when the error has the
        // wrong kind.
        EXPECT_TRUE(error.isInvalid());
        return error.message();
    }
    return "(accepted)";
}

struct ValidationCase {
    // Becomes the last part of the test name, so it must be unique in the table and use only
    // characters GoogleTest allows there, such as letters and digits.
    std::string name;
    std::function<void(TranscriptDocument&)> change;
    // Compared with the whole message, so a changed wording in validate() must be changed here as
    // well.
    std::string expected;
};

class TranscriptDocumentValidation : public testing::TestWithParam<ValidationCase> {};

// Each case gets a newly built document, so one change cannot affect another case.
TEST_P(TranscriptDocumentValidation, GivesTheMessageOfTheFirstBrokenRule) {
    auto document = validDocument();
    GetParam().change(document);
    EXPECT_EQ(messageOf([&] { document.validate(); }), GetParam().expected);
}

// Must equal the text messageOf returns when nothing is thrown.
constexpr auto accepted = "(accepted)";
constexpr auto metadata = "Invalid transcript metadata";
// Order, time range, ID and text rules share this message. A case expecting it should therefore
// break one rule only, or it could pass because of a different one.
constexpr auto utterance = "Invalid, duplicate or unordered transcript utterance";
constexpr auto speakerName = "Invalid transcript speaker name";
constexpr auto speakerIdentity = "Invalid transcript speaker identity";
constexpr auto fingerprint = "Invalid speaker evidence fingerprint";
constexpr double infinity = std::numeric_limits<double>::infinity();

// Counts pieces, not bytes: "é" repeated 128 times is 128 characters but 256 bytes, and "0f"
// repeated 32 times is 64 characters.
std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Many rows stand in pairs on both sides of a limit. IDs and speaker names are limited in
// characters, so 128 accented letters pass although they take 256 bytes; names also have a byte
// limit, which 100 characters of 11 bytes (1,100 bytes) exceed. The latest end time is ten years
// of 365.25 days: 3,652.5 × 86,400 = 315,576,000 seconds, with that value itself still accepted.
// The NUL text passes its length, 6 + 1 + 5 = 12, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rules, TranscriptDocumentValidation,
    testing::Values(
        ValidationCase{"Valid", [](auto&) {}, accepted},
        ValidationCase{"NoUtterances", [](auto& d) { d.utterances.clear(); }, accepted},
        ValidationCase{"SchemaVersion2", [](auto& d) { d.schemaVersion = 2; }, metadata},
        ValidationCase{"EmptyID", [](auto& d) { d.id = ""; }, metadata},
        ValidationCase{"IDWithSlash", [](auto& d) { d.id = "a/b"; }, metadata},
        ValidationCase{"IDWithDot", [](auto& d) { d.id = "a.b"; }, metadata},
        ValidationCase{"AccentedIDOf128Characters", [](auto& d) { d.id = repeated("é", 128); }, accepted},
        ValidationCase{"IDOf129Characters", [](auto& d) { d.id = repeated("a", 129); }, metadata},
        ValidationCase{"EmptyMeetingID", [](auto& d) { d.meetingID = ""; }, metadata},
        ValidationCase{"EmptySourceID", [](auto& d) { d.sourceID = ""; }, metadata},
        ValidationCase{"EmptyModel", [](auto& d) { d.model = ""; }, metadata},
        ValidationCase{"EmptyLanguageIsNotChecked", [](auto& d) { d.language = ""; }, accepted},
        ValidationCase{"InfiniteCreation", [](auto& d) { d.createdAt = Date{infinity}; }, metadata},
        ValidationCase{"UppercaseFingerprint",
                       [](auto& d) { d.speakerEvidenceFingerprint = repeated("A", 64); }, fingerprint},
        ValidationCase{"Fingerprint63", [](auto& d) { d.speakerEvidenceFingerprint = repeated("a", 63); },
                       fingerprint},
        ValidationCase{"Fingerprint65", [](auto& d) { d.speakerEvidenceFingerprint = repeated("a", 65); },
                       fingerprint},
        ValidationCase{"Fingerprint64", [](auto& d) { d.speakerEvidenceFingerprint = repeated("0f", 32); },
                       accepted},
        ValidationCase{"AttributionVersion0", [](auto& d) { d.speakerAttributionVersion = 0; },
                       "Invalid speaker attribution version"},
        ValidationCase{"AttributionVersion1", [](auto& d) { d.speakerAttributionVersion = 1; }, accepted},
        ValidationCase{"UnpinnedDiarization",
                       [](auto& d) { d.diarization = DiarizationEvidence{"other", "model", {}}; },
                       "Unsupported diarization result"},
        ValidationCase{"OverlappingDiarization",
                       [](auto& d) {
                           // Model and revision are taken from the runtime so that the check for a
                           // supported result passes and validation gets as far as the intervals.
                           const auto& runtime = DiarizationRuntime::python();
                           // The second interval starts at 12.49, before the first ends at 12.5,
                           // so the two overlap by 0.01.
                           d.diarization = DiarizationEvidence{runtime.model, runtime.revision, {{3, 0, 12.5}, {3, 12.49, 13}}};
                       },
                       "Invalid speaker interval"},
        ValidationCase{"EqualStarts", [](auto& d) { d.utterances[1].start = 0; }, accepted},
        ValidationCase{"StartBeforePrevious",
                       [](auto& d) {
                           // Both starts have to move. With the first left at 0, a second start of
                           // 0.5 would still be in order; now 0.5 comes before 1, while each
                           // utterance still starts before its own end.
                           d.utterances[0].start = 1;
                           d.utterances[1].start = 0.5;
                       },
                       utterance},
        ValidationCase{"StartEqualsEnd", [](auto& d) { d.utterances[1].end = 1.5; }, utterance},
        ValidationCase{"NegativeStart", [](auto& d) { d.utterances[0].start = -0.1; }, utterance},
        ValidationCase{"NaNEnd", [](auto& d) { d.utterances[1].end = std::nan(""); }, utterance},
        ValidationCase{"EndOfTenYears", [](auto& d) { d.utterances[1].end = 315'576'000; }, accepted},
        ValidationCase{"EndBeyondTenYears", [](auto& d) { d.utterances[1].end = 315'576'000.001; }, utterance},
        ValidationCase{"DuplicateUtteranceID", [](auto& d) { d.utterances[1].id = "u1"; }, utterance},
        ValidationCase{"EmptyUtteranceID", [](auto& d) { d.utterances[1].id = ""; }, utterance},
        ValidationCase{"BlankText", [](auto& d) { d.utterances[1].text = " \n\t\u2028"; }, utterance},
        ValidationCase{"TextOf1MiB", [](auto& d) { d.utterances[1].text = std::string(1'048'576, 'x'); }, accepted},
        ValidationCase{"TextBeyond1MiB", [](auto& d) { d.utterances[1].text = std::string(1'048'577, 'x'); },
                       utterance},
        // The catalog would index such text cut short at the NUL.
        ValidationCase{"TextWithNUL", [](auto& d) { d.utterances[1].text = std::string("before\0after", 12); },
                       utterance},
        ValidationCase{"SpeakerOf240Characters", [](auto& d) { d.utterances[0].speaker = repeated("ö", 240); },
                       accepted},
        ValidationCase{"SpeakerOf241Characters", [](auto& d) { d.utterances[0].speaker = repeated("ö", 241); },
                       speakerName},
        // 100 characters of 11 bytes each.
        ValidationCase{"SpeakerBeyond1000Bytes",
                       [](auto& d) { d.utterances[0].speaker = repeated("e\u0301\u0301\u0301\u0301\u0301", 100); },
                       speakerName},
        ValidationCase{"BlankSpeaker", [](auto& d) { d.utterances[0].speaker = "   "; }, speakerName},
        ValidationCase{"SpeakerWithTab", [](auto& d) { d.utterances[0].speaker = "Ada\tL"; }, speakerName},
        ValidationCase{"BlankSpeakerID", [](auto& d) { d.utterances[0].speakerID = " "; }, speakerIdentity},
        ValidationCase{"SpeakerIDBeyond512Bytes",
                       [](auto& d) { d.utterances[0].speakerID = std::string(513, 'x'); }, speakerIdentity},
        ValidationCase{"SpeakerIDWithJoiner", [](auto& d) { d.utterances[0].speakerID = "a\u200Db"; },
                       speakerIdentity},
        // Metadata is checked before the utterances.
        ValidationCase{"MetadataFirst",
                       [](auto& d) {
                           d.model = "";
                           // This duplicate alone would give the utterance message, so getting the
                           // metadata message shows which check runs first.
                           d.utterances[1].id = "u1";
                       },
                       metadata}),
    [](const auto& info) { return info.param.name; });

TEST(TranscriptDocument, MachineRevisionHasOnlyTheGivenFields) {
    // Read before construction, which makes it a lower bound for the time the constructor records.
    const double before = Date::now().secondsSince1970;
    TranscriptDocument document("r", "m", "s", "engine", "en", {});
    EXPECT_EQ(document.schemaVersion, 1);
    EXPECT_GE(document.createdAt.secondsSince1970, before);
    // Tests whether the optionals hold a value, not what the value is: an attribution version
    // holding 0 would count as present and fail here.
    EXPECT_FALSE(document.parentVersionID || document.revisionOrigin || document.processingJobID ||
                 document.inputFingerprint || document.modelFingerprint || document.engineVersion ||
                 document.speakerEvidenceFingerprint || document.speakerAttributionVersion || document.diarization);
}

TEST(TranscriptDocument, JSONRoundTripKeepsEveryField) {
    // The lines below fill the nine optionals that the previous test expects to be empty. A new
    // optional field needs a value here too, or losing it in JSON would go unnoticed.
    auto document = validDocument();
    document.parentVersionID = "rev-0";
    document.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
    document.processingJobID = "job";
    document.inputFingerprint = "in";
    document.modelFingerprint = "model";
    document.engineVersion = "1.2";
    document.speakerEvidenceFingerprint = repeated("ab", 32);
    document.speakerAttributionVersion = 2;
    const auto& runtime = DiarizationRuntime::python();
    document.diarization = DiarizationEvidence{runtime.model, runtime.revision, {{0, 0, 1.5}, {1, 1.5, 3}}};

    const nlohmann::json json = document;
    EXPECT_EQ(json["createdAt"], "2023-11-14T22:13:20Z");
    EXPECT_EQ(json["revisionOrigin"], "speakerAttribution");
    // Goes through text and not just the JSON tree, so formatting and parsing are covered as well.
    // The local variable named json does not get in the way, because a name before :: is looked up
    // only among namespaces, types and templates.
    EXPECT_EQ(TranscriptDocument::fromJSON(json::parse(json::pretty(json))), document);
}

TEST(TranscriptDocument, AbsentOptionalsAreLeftOutNotNull) {
    const nlohmann::json json = validDocument();
    // The eight keys are the required ones listed in the next test; an optional written as null
    // would raise the count.
    EXPECT_EQ(json.size(), 8U);
    EXPECT_FALSE(json["utterances"][1].contains("speaker"));
    EXPECT_FALSE(json["utterances"][1].contains("speakerID"));
    EXPECT_EQ(json["utterances"][0]["speakerID"], "speaker-1");
}

TEST(TranscriptDocument, DecodingIsStrictAboutRequiredKeysAndOrigins) {
    const nlohmann::json valid = validDocument();
    for (const char* key : {"schemaVersion", "id", "meetingID", "sourceID", "model", "language", "createdAt",
                            "utterances"}) {
        // A fresh copy for each key, so that exactly one is missing at a time.
        auto json = valid;
        json.erase(key);
        EXPECT_THROW(TranscriptDocument::fromJSON(json), json::DecodingError) << key;
    }
    auto unknownOrigin = valid;
    // An unknown origin must be an error and not be read as an absent one.
    unknownOrigin["revisionOrigin"] = "machine";
    EXPECT_THROW(TranscriptDocument::fromJSON(unknownOrigin), json::DecodingError);

    auto missingEnd = valid;
    missingEnd["utterances"][0].erase("end");
    EXPECT_THROW(TranscriptDocument::fromJSON(missingEnd), json::DecodingError);

    auto fractionalDate = valid;
    fractionalDate["createdAt"] = "2023-11-14T22:13:20.5Z";
    // Expects the general error type, so a more specific type derived from it would pass too.
    EXPECT_THROW(TranscriptDocument::fromJSON(fractionalDate), mirvak::Error);

    auto extra = valid;
    // Unknown keys are ignored both at the top level and inside an utterance, so documents
    // carrying additional keys can still be read.
    extra["futureKey"] = {{"nested", true}};
    extra["utterances"][0]["confidence"] = 0.9;
    EXPECT_EQ(TranscriptDocument::fromJSON(extra), validDocument());
}

} // namespace
} // namespace mirvak
