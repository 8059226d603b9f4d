/*
 * Writes meeting artifacts into a temporary library and checks the records that
 * MeetingDigestLoader makes from them. A meeting of the chosen week is read in full, with moments,
 * transcripts and summary, while one of the week before yields a bare record that serves only for
 * comparison. Failed reads become problems in the record instead of ending the load; a requested
 * stop does end it, with CancellationError. The fixture makes the folders, and the Session values
 * carry the meetings in memory.
 */
#include "MirvakCore/analytics/MeetingDigestLoader.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/MirvakCore/analytics/DigestMeetings.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <stop_token>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Session = MeetingDigestLoader::Session;
using test::digestMeeting;
using test::lasting;

ZonedCalendar calendar() {
    return ZonedCalendar::make("UTC", "en_GB");
}

Date on(int month, int day, int hour = 9) {
    return calendar().date(2025, month, day, hour).value();
}

// 6 to 13 January 2025; the previous week starts on 30 December 2024.
const MeetingDigestPeriod week = MeetingDigestPeriod::week(on(1, 6, 0), calendar());

// The stream is a temporary, so it is flushed and closed at the end of its statement, before the
// loader opens the file.
void writeFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << contents;
}

// Gives each text its own utterance, the one at index i lasting from i to i + 1 seconds. The word
// count depends on the texts alone.
TranscriptDocument revision(const std::string& id, const std::string& meetingID, const std::string& source,
                            std::vector<std::string> texts, Date createdAt = Date{1'736'000'000}) {
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        utterances.push_back(TranscriptUtterance{"u" + std::to_string(i), static_cast<double>(i),
                                                 static_cast<double>(i) + 1, texts[i], std::nullopt, std::nullopt});
    }
    TranscriptDocument document(id, meetingID, source, "model", "en-US", std::move(utterances));
    document.createdAt = createdAt;
    return document;
}

// Giving a speaker makes the document a summary of that speaker, which the loader does not take
// for the meeting's own.
SummaryDocument summary(const std::string& id, const std::string& meetingID, const std::string& overview,
                        Date createdAt, std::optional<std::string> speaker = std::nullopt) {
    SummaryDocument document;
    document.id = id;
    document.meetingID = meetingID;
    document.createdAt = createdAt;
    document.model = "model";
    document.promptVersion = "summary/4";
    document.title = "Summary";
    document.overview.text = overview;
    document.speakerProfileID = std::move(speaker);
    return document;
}

// GoogleTest makes a new fixture for each test, so no test sees the folders of another.
class MeetingDigestLoaderTest : public ::testing::Test {
protected:
    test::TemporaryFolder library;

    // A meeting folder in the library (or under `parent` inside it).
    Session session(const std::string& id, Date start, const std::string& parent = "") {
        // Appending an empty `parent` adds no component, so the folder is then directly in the
        // library.
        const fs::path folder = library.path() / parent / id;
        fs::create_directories(folder);
        return Session{folder, digestMeeting(id, "Meeting " + id, start, lasting(1800))};
    }
};

TEST_F(MeetingDigestLoaderTest, WhichMeetingsAreReadAndWhichStayBare) {
    Session recording = session("Recording", on(1, 7));
    recording.meeting.state = SessionState::recording;
    Session paused = session("Paused", on(1, 7));
    paused.meeting.state = SessionState::paused;
    Session notFinite = session("NaN", on(1, 7));
    notFinite.meeting.startedAt = Date{std::numeric_limits<double>::quiet_NaN()};
    // Monday 30 December 00:00, the first instant that still belongs to the previous week; one
    // second earlier is out.
    const Date previousStart{week.start.secondsSince1970 - 7 * 86'400.0};
    const std::vector<Session> all{
        session("Trashed", on(1, 7), ".trash"),
        notFinite,
        recording,
        paused,
        session("End", week.end),
        session("Start", week.start),
        session("PreviousStart", previousStart),
        session("BeforePrevious", Date{previousStart.secondsSince1970 - 1}),
        session("LastSecond", Date{week.end.secondsSince1970 - 1}),
    };

    const auto records = MeetingDigestLoader::records(all, week, calendar());
    // id, read in full
    std::vector<std::pair<std::string, bool>> found;
    for (const MeetingDigestRecord& record : records) {
        // Being set, not being filled, marks a full read: "Start" has no transcripts, yet its set
        // is present and empty. The bare record of the previous week leaves it unset.
        found.emplace_back(record.meeting.id(), record.transcribedSourceIDs.has_value());
        EXPECT_TRUE(record.directory);
    }
    EXPECT_EQ(found, (std::vector<std::pair<std::string, bool>>{
                         {"Start", true}, {"PreviousStart", false}, {"LastSecond", true}}));

    EXPECT_TRUE(MeetingDigestLoader::records({}, week, calendar()).empty());
    EXPECT_TRUE(MeetingDigestLoader::records({recording, paused}, week, calendar()).empty());
}

// Each of these files would add a problem if it were read. Equality with a record made from the
// meeting and folder alone shows that they were not.
TEST_F(MeetingDigestLoaderTest, APreviousPeriodRecordIsBareEvenWhenItsFolderIsDamaged) {
    const Session previous = session("P", on(1, 1));
    writeFile(previous.directory / "moments.json", "not json");
    writeFile(previous.directory / "transcripts" / "broken" / "transcript.json", "{");
    writeFile(previous.directory / "summaries" / "broken" / "summary.json", "[]");

    const auto records = MeetingDigestLoader::records({previous}, week, calendar());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], MeetingDigestRecord(previous.meeting, previous.directory));
}

TEST_F(MeetingDigestLoaderTest, AFullRecordHasTheMomentsTheNewestTranscriptsAndTheSummary) {
    const Session current = session("A", on(1, 7));
    const fs::path& folder = current.directory;
    const Date early{1'736'000'000};
    const Date late{1'736'000'100};
    MomentArtifacts::save({MomentMarker{"m2", 90, "Second", ""}, MomentMarker{"m1", 30, "First", "A note"}}, folder,
                          "A");
    // Of one source, the newer revision counts; of another, at equal times
    // the greater id; a foreign meeting's revision counts for nothing.
    TranscriptArtifacts::save(revision("app-old", "A", "application_audio", {"one two three four"}, early), folder);
    // The words counted are 2 from app-new and 5 from mic-b, 7 in all. mic-a is saved after mic-b
    // with the same time, so the order of saving cannot be what decides. Counting the foreign
    // revision would add four words and the source "screen".
    TranscriptArtifacts::save(revision("app-new", "A", "application_audio", {"one two"}, late), folder);
    TranscriptArtifacts::save(revision("mic-b", "A", "mic", {"five words are said here"}, early), folder);
    TranscriptArtifacts::save(revision("mic-a", "A", "mic", {"ignored"}, early), folder);
    TranscriptArtifacts::save(revision("foreign", "OTHER", "screen", {"not counted at all"}, late), folder);
    SummaryArtifacts::save(summary("s1", "A", "Older overview", early), folder);
    SummaryArtifacts::save(summary("s2", "A", "Newest overview", late), folder);
    // This summary and the next are both newer than s2, so taking the latest without checking
    // speaker and meeting would pick the wrong one.
    SummaryArtifacts::save(summary("s3", "A", "Of one speaker", Date{late.secondsSince1970 + 10}, "speaker-1"),
                           folder);
    SummaryArtifacts::save(summary("s4", "OTHER", "Of another meeting", Date{late.secondsSince1970 + 20}), folder);

    const auto records = MeetingDigestLoader::records({current}, week, calendar());
    ASSERT_EQ(records.size(), 1u);
    const MeetingDigestRecord& record = records[0];
    EXPECT_EQ(record.moments, (std::vector<MomentMarker>{{"m1", 30, "First", "A note"}, {"m2", 90, "Second", ""}}));
    EXPECT_EQ(record.transcribedSourceIDs, (std::set<std::string>{"application_audio", "mic"}));
    EXPECT_EQ(record.transcriptWordCount, 7);
    EXPECT_EQ(record.hasSummary, true);
    EXPECT_EQ(record.summary, "Newest overview");
    EXPECT_TRUE(record.problems.empty());
}

// After a full read, "nothing there" is stated as false, an empty set and 0, not as unset values;
// those are kept for reads that failed or did not take place.
TEST_F(MeetingDigestLoaderTest, OnlySpeakerSummariesAndNoFilesMeanNoSummaryAndNoMoments) {
    const Session speakerOnly = session("S", on(1, 7));
    SummaryArtifacts::save(summary("s1", "S", "Of one speaker", on(1, 7), "speaker-1"), speakerOnly.directory);
    const Session empty = session("E", on(1, 8));
    const auto records = MeetingDigestLoader::records({speakerOnly, empty}, week, calendar());
    ASSERT_EQ(records.size(), 2u);
    for (const MeetingDigestRecord& record : records) {
        SCOPED_TRACE(record.meeting.id());
        EXPECT_EQ(record.hasSummary, false);
        EXPECT_EQ(record.summary, std::nullopt);
        EXPECT_TRUE(record.moments.empty());
        EXPECT_EQ(record.transcribedSourceIDs, std::set<std::string>{});
        EXPECT_EQ(record.transcriptWordCount, 0);
        EXPECT_TRUE(record.problems.empty());
    }
}

TEST_F(MeetingDigestLoaderTest, EachFailedReadIsAProblemInItsOrder) {
    const Session damaged = session("D", on(1, 7));
    const fs::path& folder = damaged.directory;
    // A dangling link is read, and so reported, not taken for no file.
    fs::create_symlink(folder / "gone.json", folder / "moments.json");
    // Valid JSON that lacks the fields of a transcript, so reading it fails after parsing has
    // succeeded.
    writeFile(folder / "transcripts" / "broken" / "transcript.json", "{\"schemaVersion\": 1}");
    // A revision whose id is not its folder's name.
    SummaryArtifacts::save(summary("s1", "D", "Overview", on(1, 7)), folder);
    // The document inside still says s1, so folder and id no longer agree.
    fs::rename(folder / "summaries" / "s1", folder / "summaries" / "s2");

    const MeetingDigestRecord record = MeetingDigestLoader::loadArtifacts(damaged.meeting, folder);
    ASSERT_EQ(record.problems.size(), 3u);
    // rfind with position 0 can match only at the start, so this tests the prefix. The text after
    // it comes from the failed read and is not fixed here.
    EXPECT_EQ(record.problems[0].rfind("Marked moments could not be read: ", 0), 0u) << record.problems[0];
    EXPECT_EQ(record.problems[1].rfind("Transcripts could not be read: ", 0), 0u) << record.problems[1];
    EXPECT_EQ(record.problems[2], "Summary could not be read: Summary revision is invalid");
    for (const std::string& problem : record.problems) {
        // Looks past the first ": " and requires at least one more character.
        EXPECT_GT(problem.size(), problem.find(": ") + 2) << "a description follows: " << problem;
    }
    EXPECT_TRUE(record.moments.empty());
    // Unset instead of empty: the digest must not report a transcript or summary as missing when
    // it could not be read.
    EXPECT_EQ(record.transcribedSourceIDs, std::nullopt);
    EXPECT_EQ(record.transcriptWordCount, std::nullopt);
    EXPECT_EQ(record.hasSummary, std::nullopt);
    EXPECT_EQ(record.summary, std::nullopt);
}

// All four meetings lie in the chosen week, so each would be read in full. The callback asks for
// the stop at index 2, and the exception replaces the return value, so the entries already read
// are not handed out as a partial result.
TEST_F(MeetingDigestLoaderTest, AStopRequestedWhileAnEntryIsReadCancelsTheWholeLoad) {
    std::vector<Session> sessions;
    for (int day = 7; day <= 10; ++day) {
        sessions.push_back(session("M" + std::to_string(day), on(1, day)));
    }
    std::stop_source stop;
    std::vector<std::size_t> handled;
    EXPECT_THROW(detail::loadDigestRecords(sessions, week, calendar(), stop.get_token(),
                                           [&](std::size_t index) {
                                               handled.push_back(index);
                                               if (index == 2) {
                                                   stop.request_stop();
                                               }
                                           }),
                 CancellationError);
    // The third entry was read to its end; the fourth was never begun.
    EXPECT_EQ(handled, (std::vector<std::size_t>{0, 1, 2}));
    // A stop requested before the load gives no record at all.
    EXPECT_THROW(MeetingDigestLoader::records(sessions, week, calendar(), stop.get_token()), CancellationError);
}

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F in one suite.
// Words are split at white space only, so the lone dash in "a - b" counts as a word and a
// combining mark does not divide one. The line separator, the no-break space and the ideographic
// space all separate words.
TEST(MeetingDigestLoaderWordCountTest, RunsOfNonWhiteSpace) {
    // text, words
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 0},
        {"     ", 0},
        {"   two    words   ", 2},
        {"a - b", 3},
        {"Hello, world!", 2},
        {"line\nbreaks\u2028and\u00a0spaces\u3000here", 5},
        {"\t\r\n", 0},
        {"caf\u00e9 na\u0308ive", 2},
    };
    for (const auto& [text, words] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MeetingDigestLoader::wordCount(text), words);
    }
}

} // namespace
} // namespace mirvak
