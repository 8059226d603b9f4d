/*
 * GoogleTest cases that pin how a meeting, its duration, an optional summary and its transcript
 * revisions become one desktop search record. Small helpers make the inputs with fixed identifiers
 * and times, and most cases pass them through `build`, which fixes the locale to en_US and the
 * zone to UTC so that expected strings stay stable. The other cases call the builder's static
 * steps directly: the indexing check, the choice of revisions, the size bound, the input signature
 * and the fingerprint. Expected values are written out in full, so a change to a separator, a
 * limit or an order in the builder shows up here.
 */
#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"

#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Builder = DesktopSearchRecordBuilder;

// Both the default meeting and the default revisions use this value; transcripts carrying another
// meeting identifier are left out of the record.
constexpr const char* meetingUUID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// 2024-06-10T14:05:00Z.
constexpr double june10 = 1718028300;

// The constructor call takes no identifier, so the meeting goes through its JSON manifest, where
// the id can be replaced even by text that is not a UUID. State and start are set after parsing,
// so they override whatever the manifest held.
Meeting meetingWith(const std::string& id, const std::string& title = "Weekly sync",
                    SessionState state = SessionState::finalized) {
    nlohmann::json manifest = Meeting(title, 0, {}).toJSON();
    manifest["id"] = id;
    Meeting meeting = Meeting::fromJSON(manifest);
    meeting.state = state;
    meeting.startedAt = Date{june10};
    return meeting;
}

// The identifier comes from the start time alone, so two utterances with equal starts share it,
// even in different tracks. Each lasts one second.
TranscriptUtterance utterance(double start, std::string text, std::optional<std::string> speaker = std::nullopt) {
    TranscriptUtterance result;
    result.id = "u" + std::to_string(start);
    result.start = start;
    result.end = start + 1;
    result.text = std::move(text);
    result.speaker = std::move(speaker);
    return result;
}

// The creation time is set after construction so that a test decides which revision is the newest.
TranscriptDocument revision(std::string id, std::string source, double createdAt,
                            std::vector<TranscriptUtterance> utterances, std::string meetingID = meetingUUID) {
    TranscriptDocument document(std::move(id), std::move(meetingID), std::move(source), "model", "en",
                                std::move(utterances));
    document.createdAt = Date{createdAt};
    return document;
}

// GoogleTest's ASSERT macros need a function returning void, so a missing record is reported with
// EXPECT and an empty record stands in. The calling test then runs on and may report further
// mismatches that follow from the first.
DesktopSearchRecord build(const DesktopSearchRecordInput& input) {
    auto record = Builder::record(input, "en_US", "UTC");
    EXPECT_TRUE(record.has_value());
    return record.value_or(DesktopSearchRecord{});
}

// Which meetings may be indexed. Columns: case name, identifier, state,
// indexable.
struct IndexableCase {
    const char* name;
    std::string id;
    SessionState state;
    bool indexable;
};

TEST(DesktopSearchRecordBuilderTest, IndexesOnlyFinishedMeetingsWithAUuidAsStored) {
    const std::string uuid = meetingUUID;
    const std::vector<IndexableCase> cases = {
        {"finalized", uuid, SessionState::finalized, true},
        {"incomplete", uuid, SessionState::incomplete, true},
        {"lowerCaseUuid", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", SessionState::finalized, true},
        {"recording", uuid, SessionState::recording, false},
        {"paused", uuid, SessionState::paused, false},
        {"notAUuid", "abc", SessionState::finalized, false},
        // The entry would keep the spaces, and opening it could never find
        // the meeting again.
        {"spacesAround", " " + uuid + " ", SessionState::finalized, false},
        {"lineFeedBefore", "\n" + uuid, SessionState::finalized, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const Meeting meeting = meetingWith(item.id, "Weekly sync", item.state);
        EXPECT_EQ(Builder::isIndexable(meeting), item.indexable);
        // The input fields are the meeting, its duration in seconds, the summary, the transcripts
        // and whether transcript text may be used. A record must come back exactly when
        // `isIndexable` says yes.
        const auto record = Builder::record({meeting, 60, std::nullopt, {}, true}, "en_US", "UTC");
        EXPECT_EQ(record.has_value(), item.indexable);
        if (record) {
            // The identifier is kept as stored, so the lower-case one is not turned into upper
            // case.
            EXPECT_EQ(record->uniqueIdentifier, item.id);
        }
    }
}

TEST(DesktopSearchRecordBuilderTest, MapsItemIdentifiersBackTrimmed) {
    const std::string uuid = meetingUUID;
    // Looking up is more lenient than indexing: white space around the identifier is trimmed here,
    // while a meeting stored with it is refused.
    EXPECT_EQ(Builder::meetingID(" " + uuid + "\n"), uuid);
    EXPECT_EQ(Builder::meetingID("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"),
              std::optional<std::string>("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(Builder::meetingID("abc"), std::nullopt);
    // Only the bare form counts; braces around a valid UUID make it no identifier.
    EXPECT_EQ(Builder::meetingID("{" + uuid + "}"), std::nullopt);
    EXPECT_EQ(Builder::meetingID(""), std::nullopt);
}

TEST(DesktopSearchRecordBuilderTest, KeepsTheNewestRevisionOfEachSource) {
    // B stands before A, so letting the last of a tie win would wrongly give A. D has a greater
    // identifier than C but is older, which shows that time is compared before the identifier.
    const std::vector<TranscriptDocument> revisions = {
        revision("B", "mic", 100, {}),
        revision("A", "mic", 100, {}),
        revision("C", "app", 50, {}),
        revision("D", "app", 40, {}),
        revision("0", "mic", 90, {}),
    };
    const auto latest = Builder::latestTranscripts(revisions);
    ASSERT_EQ(latest.size(), 2u);
    // Results are sorted by source, not by input order: app comes first although mic was listed
    // first.
    EXPECT_EQ(latest[0].sourceID, "app");
    EXPECT_EQ(latest[0].id, "C");
    EXPECT_EQ(latest[1].sourceID, "mic");
    EXPECT_EQ(latest[1].id, "B") << "the same creation time: the greater identifier wins";
}

TEST(DesktopSearchRecordBuilderTest, BuildsTheRecordFromSummaryAndMergedTranscripts) {
    Meeting meeting = meetingWith(meetingUUID, "  Weekly\nsync  ");
    meeting.detection = DetectionMetadata{};
    meeting.detection->evidence.provider = MeetingProvider::zoom;
    const DesktopSearchSummaryText summary{"WEEKLY SYNC", "Budget was \n agreed.", {"Hiring", " ", "Ship v2"}};
    // The revision of the other meeting has the latest mic time, 9, so choosing the newest before
    // filtering by meeting would lose "new". Utterances at 5 and 1 are listed out of order to
    // require sorting by start, and the blank one at 3 must vanish.
    const std::vector<TranscriptDocument> transcripts = {
        revision("old", "mic", 1, {utterance(0, "stale words", "Ann")}),
        revision("new", "mic", 2, {utterance(5, "second", "Ann"), utterance(1, "  first\u200b one ", "Ann")}),
        revision("app1", "app", 1,
                 {utterance(5, "same start, later track", "meeting"), utterance(3, "   "), utterance(4, "no speaker")}),
        revision("other", "mic", 9, {utterance(0, "another meeting", "Zed")}, "F621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
    };
    const DesktopSearchRecord record = build({meeting, 90, summary, transcripts, true});

    EXPECT_EQ(record.uniqueIdentifier, meetingUUID);
    EXPECT_EQ(record.domainIdentifier, "local.mirvak.recorder.meetings");
    EXPECT_EQ(record.title, "Weekly sync");
    // Ann speaks twice but is listed once, and Zed belongs to the other meeting. Order matters in
    // this comparison: fixed words, then the provider, then speakers.
    EXPECT_EQ(record.keywords, (std::vector<std::string>{"Mirvak", "meeting", "Zoom", "Ann"}))
        << "a speaker named meeting adds nothing";
    EXPECT_EQ(record.contentDescription, "Budget was agreed.");
    // The summary title equals the meeting's ignoring case, so it is left
    // out; the app track (listed first, as sources sort) wins a tie of
    // starts.
    EXPECT_EQ(record.textContent,
              "Budget was agreed.\nHiring\nShip v2\n"
              "Ann: first one\nno speaker\nmeeting: same start, later track\nAnn: second");
    EXPECT_EQ(record.duration, 90);
    EXPECT_EQ(record.startDate, Date{june10});
    EXPECT_EQ(record.endDate, Date{june10 + 90});
    EXPECT_EQ(record.fingerprint, Builder::fingerprint(record));
    // A SHA-256 digest has 32 bytes, hence 64 hexadecimal digits.
    EXPECT_EQ(record.fingerprint.size(), 64u);
}

TEST(DesktopSearchRecordBuilderTest, LeavesTheTranscriptOutWhenTheUserSaysSo) {
    const std::vector<TranscriptDocument> transcripts = {revision("r", "mic", 1, {utterance(0, "secret", "Ann")})};
    const DesktopSearchRecord withSummary =
        build({meetingWith(meetingUUID), 90, DesktopSearchSummaryText{"Plan", "Overview.", {"Point"}}, transcripts, false});
    // Leaving the transcript out also withholds speaker names, so Ann is missing from the keywords
    // and not just from the text.
    EXPECT_EQ(withSummary.keywords, (std::vector<std::string>{"Mirvak", "meeting"}));
    EXPECT_EQ(withSummary.textContent, "Plan\nOverview.\nPoint");

    const DesktopSearchRecord bare = build({meetingWith(meetingUUID), 90, std::nullopt, transcripts, false});
    // Without a summary or usable transcript the description falls back to the duration: 90
    // seconds are 1.5 minutes, rounded to 2.
    EXPECT_EQ(bare.contentDescription, "Meeting recording \u00b7 2 min");
    EXPECT_EQ(bare.textContent, "");
}

TEST(DesktopSearchRecordBuilderTest, TakesAtMostTwentySpeakers) {
    std::vector<TranscriptUtterance> utterances;
    for (int i = 0; i < 21; ++i) {
        utterances.push_back(utterance(i, "hello", "Speaker " + std::to_string(i)));
    }
    const DesktopSearchRecord record =
        build({meetingWith(meetingUUID), 90, std::nullopt, {revision("r", "mic", 1, utterances)}, true});
    // Twenty speakers plus the two fixed keywords make 22. The first twenty by start are kept, so
    // Speaker 20, the twenty-first, is dropped.
    ASSERT_EQ(record.keywords.size(), 22u);
    EXPECT_EQ(record.keywords.back(), "Speaker 19");
}

// The description. Columns: case name, summary overview (none: no
// summary), transcript lines, duration, description.
struct DescriptionCase {
    const char* name;
    std::optional<std::string> overview;
    std::vector<std::string> lines;
    double duration;
    std::string description;
};

TEST(DesktopSearchRecordBuilderTest, DescribesWithinTwoHundredEightyCharacters) {
    // 270 letters, a space and 8 letters make 279. Adding "cc" gives 281, one over the limit; the
    // cut at 279 leaves room for the ellipsis but falls inside the last word, so it moves back to
    // the space after the 270 letters.
    const std::string words279 = std::string(270, 'a') + " bbbbbbbb"; // 279 characters
    // Limits count characters, not bytes, as the ellipsis takes three bytes in UTF-8. Twenty
    // seconds would round to 0 minutes but show as 1, while zero, negative and NaN durations show
    // no minutes. Only the first six transcript lines are used.
    const std::vector<DescriptionCase> cases = {
        {"overview280", std::string(280, 'x'), {}, 0, std::string(280, 'x')},
        {"overview281CutAtSpace", words279 + "cc", {}, 0, std::string(270, 'a') + "\u2026"},
        {"overviewWithoutSpaces", std::string(281, 'x'), {}, 0, std::string(279, 'x') + "\u2026"},
        {"blankOverviewFallsBack", " \n", {}, 20, "Meeting recording \u00b7 1 min"},
        {"noDuration", std::nullopt, {}, 0, "Meeting recording"},
        {"negativeDuration", std::nullopt, {}, -5, "Meeting recording"},
        {"nanDuration", std::nullopt, {}, std::numeric_limits<double>::quiet_NaN(), "Meeting recording"},
        {"twentySeconds", std::nullopt, {}, 20, "Meeting recording \u00b7 1 min"},
        {"ninetySeconds", std::nullopt, {}, 90, "Meeting recording \u00b7 2 min"},
        {"sevenLines", std::nullopt, {"1", "2", "3", "4", "5", "6", "7"}, 90, "1 2 3 4 5 6"},
        {"longLinesStopEarly", std::nullopt, {std::string(200, 'p'), std::string(200, 'q'), "never"}, 90, std::string(200, 'p') + "\u2026"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < item.lines.size(); ++i) {
            // The index serves as the start time, so sorting by start keeps the lines in the
            // listed order.
            utterances.push_back(utterance(static_cast<double>(i), item.lines[i]));
        }
        std::optional<DesktopSearchSummaryText> summary;
        if (item.overview) {
            summary = DesktopSearchSummaryText{"", *item.overview, {}};
        }
        const DesktopSearchRecord record =
            build({meetingWith(meetingUUID), item.duration, summary, {revision("r", "mic", 1, utterances)}, true});
        EXPECT_EQ(record.contentDescription, item.description);
    }
}

TEST(DesktopSearchRecordBuilderTest, BoundsTheTextContentByWholeParts) {
    const std::string euro = "\u20ac"; // three bytes
    std::string euros;
    // 83334 characters of three bytes make 250002 bytes, over the limit of 200000. 66666 whole
    // characters fit, which gives the 199998 bytes expected below.
    for (int i = 0; i < 83334; ++i) {
        euros += euro;
    }
    // 150000 + 1 + 60000 is 210001, so the second part is dropped whole. Only a first part that is
    // too long by itself gets cut.
    EXPECT_EQ(Builder::bounded({std::string(150000, 'a'), std::string(60000, 'b')}, 200000), std::string(150000, 'a'));
    EXPECT_EQ(Builder::bounded({std::string(150000, 'a'), std::string(60000, 'b'), "c"}, 200000),
              std::string(150000, 'a'))
        << "a later part that would fit is not tried";
    const std::string cut = Builder::bounded({euros}, 200000);
    EXPECT_EQ(cut.size(), 199998u) << "cut between characters";
    EXPECT_EQ(cut, euros.substr(0, 199998));
    // The line feed between parts counts: "ab\ncd" is five bytes, so a limit of 5 keeps both parts
    // and 4 keeps only the first.
    EXPECT_EQ(Builder::bounded({"ab", "cd"}, 5), "ab\ncd");
    EXPECT_EQ(Builder::bounded({"ab", "cd"}, 4), "ab");
    EXPECT_EQ(Builder::bounded({}, 10), "");
}

TEST(DesktopSearchRecordBuilderTest, SignatureCoversTheCheapFactsAndIgnoresRevisionOrder) {
    Meeting meeting = meetingWith(meetingUUID);
    meeting.startedAt = Date{90};
    const std::string signature = Builder::inputSignature(meeting, 90.25, {"b", "a"}, {"s2", "s1"}, true);
    // The literal is split after the separators because a hexadecimal escape takes every hex digit
    // that follows: "\x1f" written together with "finalized" or "90.0" would become a different,
    // longer escape. The empty field after 90.25 keeps its separator, and whole seconds are
    // written with a decimal, as 90.0.
    const std::string expected = sha256Hex(std::string("v1\x1f") + meetingUUID +
                                           "\x1fWeekly sync\x1f"
                                           "finalized\x1f"
                                           "90.0\x1f"
                                           "90.25\x1f\x1f"
                                           "transcript\x1f"
                                           "t:a,b\x1fs:s1,s2");
    EXPECT_EQ(signature, expected);
    EXPECT_EQ(Builder::inputSignature(meeting, 90.25, {"a", "b"}, {"s1", "s2"}, true), signature);
    EXPECT_NE(Builder::inputSignature(meeting, 90.25, {"a", "b"}, {"s1", "s2"}, false), signature);
    // The title is signed as stored, so a trailing space changes the signature even though the
    // record's title has its outer white space removed.
    EXPECT_NE(Builder::inputSignature(meetingWith(meetingUUID, "Weekly sync "), 90.25, {"a", "b"}, {"s1", "s2"}, true),
              Builder::inputSignature(meetingWith(meetingUUID, "Weekly sync"), 90.25, {"a", "b"}, {"s1", "s2"}, true));
    Meeting detected = meeting;
    detected.detection = DetectionMetadata{};
    detected.detection->evidence.provider = MeetingProvider::teams;
    EXPECT_NE(Builder::inputSignature(detected, 90.25, {"a", "b"}, {"s1", "s2"}, true), signature);
    // A duration that is not finite is signed as 0.
    EXPECT_EQ(Builder::inputSignature(meeting, std::numeric_limits<double>::infinity(), {}, {}, true),
              Builder::inputSignature(meeting, 0, {}, {}, true));
}

TEST(DesktopSearchRecordBuilderTest, DurationSetsTheEndAndFallsBackToZero) {
    const DesktopSearchRecord ninety = build({meetingWith(meetingUUID), 90, std::nullopt, {}, true});
    EXPECT_EQ(ninety.endDate, Date{june10 + 90});
    const DesktopSearchRecord broken =
        build({meetingWith(meetingUUID), std::numeric_limits<double>::quiet_NaN(), std::nullopt, {}, true});
    EXPECT_EQ(broken.duration, 0);
    // With the duration taken as 0 the end equals the start, so NaN does not reach the date.
    EXPECT_EQ(broken.endDate, Date{june10});
}

TEST(DesktopSearchRecordBuilderTest, DisplayNameAndFingerprintFollowLocaleAndZone) {
    const DesktopSearchRecordInput input{meetingWith(meetingUUID), 90, std::nullopt, {}, true};
    const auto english = Builder::record(input, "en_US", "UTC");
    const auto newYork = Builder::record(input, "en_US", "America/New_York");
    const auto german = Builder::record(input, "de_DE", "UTC");
    ASSERT_TRUE(english && newYork && german);
    // `rfind` with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(english->displayName.rfind("Weekly sync \u2014 Jun 10, 2024", 0), 0u) << english->displayName;
    // Only the digits of the time are sought, so the text around them may vary. 14:05 UTC is 2:05
    // on a 12-hour clock, and 10:05 in New York, which is four hours behind in June.
    EXPECT_NE(english->displayName.find("2:05"), std::string::npos) << english->displayName;
    EXPECT_NE(newYork->displayName.find("10:05"), std::string::npos) << newYork->displayName;
    EXPECT_NE(german->displayName.find("10.06.2024"), std::string::npos) << german->displayName;
    // The locale changes the display name and with it the fingerprint, even though the meeting
    // itself is the same.
    EXPECT_NE(english->fingerprint, german->fingerprint);
    EXPECT_EQ(Builder::record(input, "en_US", "UTC"), english) << "equal inputs, equal records";

    DesktopSearchRecord copy = *english;
    copy.fingerprint = "anything";
    EXPECT_EQ(Builder::fingerprint(copy), english->fingerprint) << "the stored fingerprint is not hashed";
    copy.keywords.push_back("extra");
    EXPECT_NE(Builder::fingerprint(copy), english->fingerprint);
    // JSON has no infinity, so the fingerprint falls back to the hash of the version prefix alone,
    // and the record's other fields no longer affect it.
    copy.duration = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Builder::fingerprint(copy), sha256Hex("v1\x1f")) << "a record JSON cannot hold";

    // The round trip goes through compact text, not just a JSON value, so dates, non-ASCII
    // characters and the fingerprint must all survive being written and parsed.
    EXPECT_EQ(DesktopSearchRecord::fromJSON(json::parse(json::compact(english->toJSON()))), *english);
}

} // namespace
} // namespace mirvak
