/*
 * Checks how the explore loader turns a meeting's manifest and the files in its folder into
 * utterances, summary, attendees and problems, and how it builds a corpus of many meetings through
 * a cache. The tests save documents with the artifact classes, or put damaged bytes in their
 * place, and then load the folder and compare. The first half works on one meeting at a time; the
 * second passes lists of sessions to corpus() and calls it again with the same cache to see what
 * is reused. Files have to be in place, and damaged, before the load that should see them. Small
 * helpers build the meetings, summaries and folders, and the generated library has a fixed seed so
 * that a failure can be repeated.
 */
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/analytics/MeetingInsightsInput.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TranscriptLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {
namespace {

using test::TemporaryFolder;

using test::line;

TEST(ExploreCorpusLoader, ReadsTheNewestRevisionOfTheUsersMicrophoneAndTheOtherSide) {
    // Two microphones compete here and the last argument names mic-b as the user's own, so mic-a
    // must give nothing even though it has a transcript.
    Meeting meeting("Weekly sync", 0,
                    {{"mic-a", "Desk", "microphone"}, {"mic-b", "Headset", "microphone"}, {"app", "Zoom", "application"}, {"screen", "Window", "video"}},
                    "mic-b");
    CalendarEvent event;
    event.title = "Budget review";
    meeting.calendarEvent = event;
    // r1 and r2 belong to the same track, and the later one in the list has to win, so "a" must
    // not appear. r5 carries another meeting's id and has to be skipped although its source id
    // matches.
    std::vector<TranscriptDocument> transcripts{
        TranscriptDocument("r1", meeting.id(), "mic-b", "m", "en", {line("a", 9, 10, "old revision")}),
        TranscriptDocument("r2", meeting.id(), "mic-b", "m", "en",
                           {line("b", 4, 3, "  mine  ", "Alice"), line("c", 5, 6, "   ")}),
        TranscriptDocument("r3", meeting.id(), "mic-a", "m", "en", {line("d", 1, 2, "second microphone")}),
        TranscriptDocument("r4", meeting.id(), "app", "m", "en",
                           {line("e", 2, 3, "theirs", " "), line("f", 3, NAN, "named", "Bo")}),
        TranscriptDocument("r5", "another", "app", "m", "en", {line("g", 0, 1, "other meeting")}),
    };
    const auto utterances = ExploreCorpusLoader::utterances(meeting, transcripts);
    // Line b ends at 3 before it starts at 4, so its end is raised to 4; f has no usable end and
    // gets its start, 3. The text is trimmed, and c drops out because nothing is left of it. On
    // the user's microphone "You" replaces the stored speaker, while a blank speaker on the other
    // side becomes "Others". b stands before e although it starts later: this call keeps track
    // order, and sorting by time is left to load().
    const std::vector<ExploreUtterance> expected{
        {"b", "mic-b", 4, 4, "mine", "You", true},
        {"e", "app", 2, 3, "theirs", "Others", false},
        {"f", "app", 3, 3, "named", "Bo", false},
    };
    EXPECT_EQ(utterances, expected);

    // From the folder, sorted into utterance order.
    TemporaryFolder folder;
    TranscriptArtifacts::save(TranscriptDocument("r6", meeting.id(), "mic-b", "m", "en", {line("h", 4, 5, "mine")}),
                              folder.path());
    TranscriptArtifacts::save(
        TranscriptDocument("r7", meeting.id(), "app", "m", "en", {line("i", 1, 2, "first"), line("j", 4, 5, "tie")}),
        folder.path());
    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
    // The linked event's title wins over the meeting's own "Weekly sync".
    EXPECT_EQ(loaded.displayTitle(), "Budget review");
    EXPECT_TRUE(loaded.problems.empty());
    std::vector<std::string> order;
    for (const ExploreUtterance& utterance : loaded.utterances) {
        order.push_back(utterance.id);
    }
    // i starts at 1; h and j both start at 4, so their ids decide. Without the second key the
    // order of a tie would depend on which track was read first.
    EXPECT_EQ(order, (std::vector<std::string>{"i", "h", "j"})) << "by start, equal starts by id";
}

TEST(ExploreCorpusLoader, AnUnreadableTranscriptFolderIsAProblemNotAFailure) {
    TemporaryFolder folder;
    // A plain file takes the name of the folder, so listing the revisions fails, which is not the
    // same as a meeting that has no transcripts.
    std::ofstream(folder.path() / "transcripts") << "not a folder";
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
    EXPECT_TRUE(loaded.utterances.empty());
    // Stops the test here if the list is empty, because the next check indexes into it.
    ASSERT_EQ(loaded.problems.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. The
    // rest of the message is the underlying error and is not pinned down.
    EXPECT_EQ(loaded.problems[0].rfind("Transcripts could not be read: ", 0), 0u) << loaded.problems[0];
    EXPECT_EQ(loaded.displayTitle(), "Weekly sync");
}

// A revision file cut short costs only its own track: the other side's
// revision is still read, and the meeting says why the rest is missing. A
// stray file among the revisions does the same.
TEST(ExploreCorpusLoader, OneUnreadableRevisionKeepsTheOtherTracks) {
    Meeting meeting("Weekly sync", 0, {{"mic", "Desk", "microphone"}, {"app", "Zoom", "application"}}, "mic");
    // Each row damages a folder that already holds two good revisions, r1 for the microphone and
    // r2 for the application, and lists the utterance ids that must survive.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        std::vector<std::string> kept;
    } rows[] = {
        {"a truncated revision",
         [](const std::filesystem::path& meetingFolder) {
             const auto file = meetingFolder / "transcripts" / "r1" / "transcript.json";
             // Half of a JSON object has lost its closing brace, so the file exists and can be
             // opened but cannot be parsed.
             const std::string whole = test::readFile(file);
             test::writeFile(file, whole.substr(0, whole.size() / 2));
         },
         {"b"}},
        {"a stray file among the revisions",
         [](const std::filesystem::path& meetingFolder) {
             // The stray entry is a file where revision folders are expected. Both real revisions
             // stay readable, so nothing is lost from the utterances, yet the load still reports
             // one problem.
             test::writeFile(meetingFolder / "transcripts" / "stray", "x");
         },
         {"a", "b"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        TranscriptArtifacts::save(TranscriptDocument("r1", meeting.id(), "mic", "m", "en", {line("a", 1, 2, "mine")}),
                                  folder.path());
        TranscriptArtifacts::save(
            TranscriptDocument("r2", meeting.id(), "app", "m", "en", {line("b", 3, 4, "Can we ship Friday?", "Bo")}),
            folder.path());
        // Has to follow both saves: the first row reads back the r1 file that was just written in
        // order to cut it.
        row.damage(folder.path());
        const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
        ASSERT_EQ(loaded.problems.size(), 1u);
        EXPECT_EQ(loaded.problems[0].rfind("Transcripts could not be read: ", 0), 0u) << loaded.problems[0];
        std::vector<std::string> kept;
        for (const ExploreUtterance& utterance : loaded.utterances) {
            kept.push_back(utterance.id);
        }
        EXPECT_EQ(kept, row.kept);
    }
}

// Builds a summary that can be told apart by its id. Without a speaker it stands for the whole
// meeting; with one it covers that speaker alone, which the loader must not take for the meeting's
// summary.
SummaryDocument summaryOf(const Meeting& meeting, std::string id, std::string createdAt,
                          std::optional<std::string> speaker = std::nullopt) {
    SummaryDocument document;
    document.id = std::move(id);
    document.meetingID = meeting.id();
    document.createdAt = Date::parseISO8601(createdAt);
    document.title = "Notes";
    // Taken from the document and not from the parameter, whose contents were moved away above.
    document.overview.text = document.id;
    document.speakerProfileID = std::move(speaker);
    return document;
}

TEST(ExploreCorpusLoader, ReadsTheWholeMeetingsNewestSummaryItsItemsAndTheOtherAttendees) {
    TemporaryFolder folder;
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    CalendarEvent event;
    event.title = "Sync";
    // The third field marks the user, who must not show up among the attendees of the loaded
    // meeting.
    event.attendees = {{"Me", std::nullopt, true}, {"Ana", "ana@example.com", false}};
    meeting.calendarEvent = event;
    SummaryArtifacts::save(summaryOf(meeting, "older", "2026-10-01T10:00:00Z"), folder.path());
    SummaryArtifacts::save(summaryOf(meeting, "whole", "2026-10-02T10:00:00Z"), folder.path());
    // The newest of the three by date, but bound to a speaker profile. A loader that went by date
    // alone would pick it over "whole".
    SummaryArtifacts::save(summaryOf(meeting, "speaker", "2026-10-03T10:00:00Z", "P1"), folder.path());
    ActionItem kept;
    kept.id = "i1";
    kept.text = "Send it";
    kept.createdAt = Date::parseISO8601("2026-10-02T10:00:00Z");
    // Copied from the kept item so that the two differ in nothing but the id and the dismissed
    // flag; the flag alone must be what removes it.
    ActionItem dismissed = kept;
    dismissed.id = "i2";
    dismissed.isDismissed = true;
    ActionItemArtifacts::save(ActionItemsDocument(meeting.id(), 1, std::nullopt, {}, {kept, dismissed}), folder.path());

    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
    ASSERT_TRUE(loaded.summary.has_value());
    EXPECT_EQ(loaded.summary->id, "whole") << "not the newer summary of one speaker";
    EXPECT_EQ(loaded.actionItems, std::vector<ActionItem>{kept});
    EXPECT_EQ(loaded.attendees, (std::vector<CalendarAttendee>{{"Ana", "ana@example.com", false}}));
    EXPECT_TRUE(loaded.problems.empty());
}

// The organiser counts among the people of a meeting once, wherever the
// calendar puts her. Columns: name; the event's attendees; its organiser;
// the people Explore takes from it.
TEST(ExploreCorpusLoader, TheOrganiserIsOneOfTheEventsPeopleOnce) {
    using People = std::vector<CalendarAttendee>;
    // The last field says whether the entry is the user. One row below clears it on the organiser
    // to show that a matching attendee who carries the flag is enough to leave the user out.
    const CalendarAttendee me{"Me", "me@example.com", true};
    const CalendarAttendee ana{"Ana", "ana@example.com", false};
    const CalendarAttendee marta{"Marta Lima", "marta@example.com", false};
    const struct Row {
        const char* name;
        People attendees;
        std::optional<CalendarAttendee> organizer;
        // The expected list in order. Addresses are compared first, without regard to case or a
        // mailto: prefix; names decide only when one side has no address. So a namesake with a
        // different address stays a second person, while an invitation by bare address takes over
        // the organiser's name. A matched attendee keeps its place and its own spelling, and an
        // unmatched organiser goes to the end.
        People people;
    } rows[] = {
        {"no organiser", {me, ana}, std::nullopt, {ana}},
        {"an organiser not invited: added last", {me, ana}, marta, {ana, marta}},
        {"an organiser invited: at her place, once", {marta, me, ana}, marta, {marta, ana}},
        {"invited under another case of her address with mailto:",
         {ana, {"Marta", "MAILTO:Marta@Example.com", false}},
         marta,
         {ana, {"Marta", "MAILTO:Marta@Example.com", false}}},
        {"invited by address alone: known by the organiser's name",
         {ana, {std::nullopt, "marta@example.com", false}},
         marta,
         {ana, marta}},
        {"named alike, no address on one side",
         {ana, {"marta lima", std::nullopt, false}},
         marta,
         {ana, {"marta lima", std::nullopt, false}}},
        {"named alike with other addresses: two people",
         {ana, {"Marta Lima", "ml@other.example", false}},
         marta,
         {ana, {"Marta Lima", "ml@other.example", false}, marta}},
        {"the user organises", {me, ana}, CalendarAttendee{"Me", "me@example.com", true}, {ana}},
        {"the user organises, marked only among the attendees",
         {me, ana},
         CalendarAttendee{"Me", "me@example.com", false},
         {ana}},
        {"an organiser with neither name nor address", {ana}, CalendarAttendee{}, {ana, CalendarAttendee{}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CalendarEvent event;
        event.attendees = row.attendees;
        event.organizer = row.organizer;
        // The rule is checked on its own first, and then through load(), so a failure shows
        // whether the rule or its use in loading broke.
        EXPECT_EQ(ExploreCorpusLoader::eventPeople(event), row.people);

        // What a load of a meeting linked to that event takes.
        TemporaryFolder folder;
        Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
        meeting.calendarEvent = event;
        EXPECT_EQ(ExploreCorpusLoader::load(meeting, folder.path(), false).attendees, row.people);
    }
}

// Three documents are damaged in three places beside one good transcript. A failure in one must
// neither stop the others from being read nor hide their problems.
TEST(ExploreCorpusLoader, EachUnreadableDocumentIsOneProblemAndTheRestStillLoads) {
    TemporaryFolder folder;
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    TranscriptArtifacts::save(TranscriptDocument("r1", meeting.id(), "app", "m", "en", {line("a", 1, 3, "hello", "Bo"), line("b", 3, 4, "again", "Bo")}),
                              folder.path());
    test::writeFile(folder.path() / "summaries" / "broken" / "summary.json", "{");
    test::writeFile(folder.path() / "moments.json", "[");
    // This one is valid JSON, but an empty object has none of the content of an action items
    // document, so it must count as unreadable and not as an empty list.
    test::writeFile(folder.path() / "action-items.json", "{}");
    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
    // The problems come in a fixed order, summary, moments, action items, and the checks below
    // rely on it.
    ASSERT_EQ(loaded.problems.size(), 3u);
    EXPECT_EQ(loaded.problems[0].rfind("Summary could not be read: ", 0), 0u) << loaded.problems[0];
    EXPECT_EQ(loaded.problems[1].rfind("Marked moments could not be read: ", 0), 0u) << loaded.problems[1];
    EXPECT_EQ(loaded.problems[2].rfind("Action items could not be read: ", 0), 0u) << loaded.problems[2];
    EXPECT_EQ(loaded.utterances.size(), 2u);
    // Bo speaks from 1 to 3 and from 3 to 4, which gives 2 + 1 = 3 seconds.
    EXPECT_EQ(loaded.talkTime(), (std::map<std::string, double>{{"Bo", 3}}));
}

// The fingerprint decides whether a cached meeting may be reused, so its exact text is pinned
// here: a change in its format makes it differ from those already held in a cache.
TEST(ExploreCorpusLoader, TheFingerprintNamesWhatALoadReads) {
    TemporaryFolder folder;
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    Segment segment;
    segment.start = 1;
    segment.duration = 1833.25;
    meeting.segments = {segment};
    // r2 is written before r1, but the fingerprint must list them sorted, or the same folder could
    // give two different texts. The files are empty because the folder names are enough and no
    // transcript is parsed.
    test::writeFile(folder.path() / "transcripts" / "r2" / "transcript.json", "");
    test::writeFile(folder.path() / "transcripts" / "r1" / "transcript.json", "");
    // The dot folder must stay out of the list of revisions.
    test::writeFile(folder.path() / "transcripts" / ".staging" / "x", "");
    // 1834.25 is the segment's start plus its duration, 1 + 1833.25. The two dashes at the end
    // stand for the moments and action items files, which do not exist yet.
    EXPECT_EQ(ExploreCorpusLoader::fingerprint(meeting, folder.path()), "Weekly sync||1834.25|1|r1,r2||-|-");
    test::writeFile(folder.path() / "moments.json", "[]");
    // The stamp depends on the file as it was just written, so it is asked for and not spelled
    // out.
    const std::string stamp = ExploreCorpusLoader::fileStamp("moments.json", folder.path());
    // Guards the next check, which would prove nothing if the stamp were still the mark of an
    // absent file.
    EXPECT_NE(stamp, "-");
    EXPECT_EQ(ExploreCorpusLoader::fingerprint(meeting, folder.path()),
              "Weekly sync||1834.25|1|r1,r2||" + stamp + "|-");
    // A whole number keeps one decimal place in a stamp.
    EXPECT_EQ(ExploreCorpusLoader::stampNumber(0), "0.0");
}

// --- Corpus builds -----------------------------------------------------------

Meeting finishedMeeting(std::string title, double startedAt) {
    // Names "mic" as the user's microphone, matching the tracks that sessionIn writes, so a
    // session made from this meeting has one utterance of the user and one of the other side.
    Meeting meeting(std::move(title), 0, {{"mic", "Desk", "microphone"}, {"app", "Zoom", "application"}}, "mic");
    meeting.state = SessionState::finalized;
    meeting.startedAt = Date{startedAt};
    return meeting;
}

// A meeting folder with a transcript of both tracks.
ExploreCorpusLoader::Session sessionIn(const std::filesystem::path& folder, Meeting meeting,
                                       const std::string& words = "We agreed to send the budget") {
    std::filesystem::create_directories(folder);
    // The meeting's id is part of the revision id, so revisions of different meetings never share
    // a name. The id is read here and below, before the meeting is moved into the session at the
    // end.
    TranscriptArtifacts::save(TranscriptDocument("r-mic-" + meeting.id(), meeting.id(), "mic", "m", "en",
                                                 {line("m1", 1, 2, words)}),
                              folder);
    TranscriptArtifacts::save(TranscriptDocument("r-app-" + meeting.id(), meeting.id(), "app", "m", "en",
                                                 {line("a1", 3, 4, words + " today", "Bo")}),
                              folder);
    return ExploreCorpusLoader::Session{folder, std::move(meeting)};
}

// Sets a file's time explicitly, so a test need not wait for the clock to move on. The file must
// already exist, or the call fails. A failed ASSERT leaves this helper only; the test that called
// it goes on.
void setModificationTime(const std::filesystem::path& file, std::time_t seconds) {
    // The first entry is the access time and the second the modification time, both in whole
    // seconds.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Each change runs the same three builds: one that fills the cache, one that must reuse it, and
// one after the change that must read the changed meeting again and leave the other alone.
TEST(ExploreCorpusLoaderCorpus, AnUnchangedFolderIsTakenFromTheCacheAndEachChangeReadsItAgain) {
    using Session = ExploreCorpusLoader::Session;
    // A change alters either the manifest held in the session or the files in its folder; the
    // cache has to notice both kinds.
    struct Change {
        const char* name;
        std::function<void(Session&)> apply;
    };
    const std::vector<Change> changes = {
        {"renamed", [](Session& s) { s.meeting = s.meeting.withTitle("Renamed"); }},
        {"another event linked",
         [](Session& s) {
             // Replaces the whole event. The rows further down edit the existing one in place, so
             // they need the event that the loop links to the base meeting.
             CalendarEvent event;
             event.id = "e2";
             event.calendarID = "work";
             s.meeting.calendarEvent = event;
         }},
        // What the fingerprint leaves out of the manifest, and a load
        // still takes from it.
        {"the start corrected", [](Session& s) { s.meeting.startedAt = Date{900}; }},
        {"the event renamed", [](Session& s) { s.meeting.calendarEvent->title = "Weekly sync (moved)"; }},
        {"an attendee joined the event",
         [](Session& s) { s.meeting.calendarEvent->attendees.push_back({"Ada", "ada@example.com", false}); }},
        {"an organiser given to the event",
         [](Session& s) { s.meeting.calendarEvent->organizer = CalendarAttendee{"Ida", "ida@example.com", false}; }},
        {"a segment added", [](Session& s) { s.meeting.segments.push_back(Segment{}); }},
        {"a source folder added",
         [](Session& s) { std::filesystem::create_directories(s.directory / "transcripts" / "r-new"); }},
        {"a new revision",
         [](Session& s) {
             TranscriptArtifacts::save(TranscriptDocument("r-later", s.meeting.id(), "app", "m", "en",
                                                          {line("b1", 5, 6, "newer words", "Bo")}),
                                       s.directory);
         }},
        {"a summary added",
         [](Session& s) { SummaryArtifacts::save(summaryOf(s.meeting, "s1", "2026-10-02T10:00:00Z"), s.directory); }},
        {"moments touched", [](Session& s) { setModificationTime(s.directory / "moments.json", 1'900'000'000); }},
        {"action items touched",
         [](Session& s) { setModificationTime(s.directory / "action-items.json", 1'900'000'000); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Every row gets its own folder and cache, so an earlier change cannot be the reason for a
        // later re-read.
        TemporaryFolder folder;
        Meeting base = finishedMeeting("Weekly sync", 1000);
        CalendarEvent event;
        event.id = "e1";
        event.calendarID = "work";
        base.calendarEvent = event;
        Session changed = sessionIn(folder.path() / "one", base);
        // Both files must exist before the first build; otherwise the "touched" rows would have
        // nothing to touch.
        MomentArtifacts::save({}, changed.directory, base.id());
        ActionItemArtifacts::save(ActionItemsDocument(base.id(), 1, std::nullopt, {}, {}), changed.directory);
        // Starts from a known time that differs from the one the "touched" rows set, 1'800'000'000
        // against 1'900'000'000, so the change shows however coarse the file system's clock is.
        setModificationTime(changed.directory / "moments.json", 1'800'000'000);
        setModificationTime(changed.directory / "action-items.json", 1'800'000'000);
        const Session other = sessionIn(folder.path() / "two", finishedMeeting("Other", 2000));

        ExploreCorpusLoader::Cache cache;
        std::vector<Session> sessions{changed, other};
        const ExploreCorpus first = ExploreCorpusLoader::corpus(sessions, cache, false);
        ASSERT_EQ(first.meetings().size(), 2u);
        const ExploreCorpus again = ExploreCorpusLoader::corpus(sessions, cache, false);
        // The corpus puts the latest start first, so "Other" at 2000 is index 0 and the meeting
        // under change, at 1000, is index 1. Moving its start to 900 does not alter that. The
        // entries are pointers, so equality means the same object and not merely equal content.
        EXPECT_EQ(again.meetings()[1], first.meetings()[1]) << "unchanged: the same cached meeting";
        EXPECT_EQ(again.meetings()[0], first.meetings()[0]);

        change.apply(sessions[0]);
        const ExploreCorpus next = ExploreCorpusLoader::corpus(sessions, cache, false);
        ASSERT_EQ(next.meetings().size(), 2u);
        EXPECT_NE(next.meetings()[1], first.meetings()[1]) << "read again";
        EXPECT_EQ(next.meetings()[0], first.meetings()[0]) << "the other meeting stays cached";
        // The cache must now hold the newly read object, or the next build would read the folder
        // once more.
        EXPECT_EQ(cache.at(base.id()).meeting, next.meetings()[1]);
    }
}

TEST(ExploreCorpusLoaderCorpus, OnlyFinishedMeetingsCountAndTheirProblemsAreNamed) {
    TemporaryFolder folder;
    using Session = ExploreCorpusLoader::Session;
    std::vector<Session> sessions;
    Meeting recording = finishedMeeting("Live", 3000);
    recording.state = SessionState::recording;
    Meeting paused = finishedMeeting("Paused", 3000);
    paused.state = SessionState::paused;
    // An incomplete meeting has ended, if badly, and counts as finished; recording and paused ones
    // do not.
    Meeting incomplete = finishedMeeting("Cut short", 1000);
    incomplete.state = SessionState::incomplete;
    sessions.push_back(sessionIn(folder.path() / "finished", finishedMeeting("Done", 2000)));
    sessions.push_back(sessionIn(folder.path() / "recording", recording));
    sessions.push_back(sessionIn(folder.path() / "paused", paused));
    sessions.push_back(sessionIn(folder.path() / "incomplete", incomplete));
    test::writeFile(folder.path() / "incomplete" / "moments.json", "[");

    ExploreCorpusLoader::Cache cache;
    const ExploreCorpus corpus = ExploreCorpusLoader::corpus(sessions, cache, false);
    std::vector<std::string> titles;
    for (const auto& meeting : corpus.meetings()) {
        titles.push_back(meeting->title);
    }
    // By start, latest first: 2000 before 1000.
    EXPECT_EQ(titles, (std::vector<std::string>{"Done", "Cut short"}));
    ASSERT_EQ(corpus.problems().size(), 1u);
    // In a corpus the meeting's title goes in front of the problem, since the list covers many
    // meetings.
    EXPECT_EQ(corpus.problems()[0].rfind("Cut short: Marked moments could not be read: ", 0), 0u)
        << corpus.problems()[0];
    // The recording and the paused meeting leave no entry behind.
    EXPECT_EQ(cache.size(), 2u);

    // A meeting that is recording again leaves the corpus and the cache.
    sessions[0].meeting.state = SessionState::recording;
    const ExploreCorpus later = ExploreCorpusLoader::corpus(sessions, cache, false);
    EXPECT_EQ(later.meetings().size(), 1u);
    // Dropping the entry matters as much as leaving the meeting out: the cache follows the
    // sessions of the last build.
    EXPECT_FALSE(cache.contains(sessions[0].meeting.id()));
}

TEST(ExploreCorpusLoaderCorpus, FailingTranscriptsStillGiveTheRestOfTheMeeting) {
    TemporaryFolder folder;
    Meeting meeting = finishedMeeting("Weekly sync", 1000);
    CalendarEvent event;
    event.title = "Budget review";
    event.attendees = {{"Me", std::nullopt, true}, {"Ana", "ana@example.com", false}};
    meeting.calendarEvent = event;
    // Breaks the transcripts alone; summary, moments and action items are saved normally in the
    // same folder and must all come through.
    std::ofstream(folder.path() / "transcripts") << "not a folder";
    SummaryArtifacts::save(summaryOf(meeting, "whole", "2026-10-02T10:00:00Z"), folder.path());
    MomentMarker marker;
    marker.id = "m1";
    marker.offset = 12;
    MomentArtifacts::save({marker}, folder.path(), meeting.id());
    ActionItem item;
    item.id = "i1";
    item.text = "Send it";
    item.createdAt = Date::parseISO8601("2026-10-02T10:00:00Z");
    ActionItemArtifacts::save(ActionItemsDocument(meeting.id(), 1, std::nullopt, {}, {item}), folder.path());

    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), true);
    EXPECT_TRUE(loaded.utterances.empty());
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.calendarTitle, "Budget review");
    EXPECT_EQ(loaded.displayTitle(), "Budget review");
    EXPECT_EQ(loaded.attendees.size(), 1u);
    ASSERT_TRUE(loaded.summary.has_value());
    EXPECT_EQ(loaded.moments, std::vector<MomentMarker>{marker});
    EXPECT_EQ(loaded.actionItems.size(), 1u);
    // Analysis was asked for, but with no utterances there is nothing to analyse, so the features
    // stay at their defaults.
    EXPECT_EQ(loaded.features, ExploreFeatures{});
}

TEST(ExploreCorpusLoaderCorpus, LanguageIsAnalysedOnlyWhenAsked) {
    TemporaryFolder folder;
    const ExploreCorpusLoader::Session session =
        sessionIn(folder.path(), finishedMeeting("Weekly sync", 1000),
                  "We reviewed the quarterly budget and the new campaign for the marketing department");
    const ExploreMeeting plain = ExploreCorpusLoader::load(session.meeting, session.directory, false);
    EXPECT_EQ(plain.features, ExploreFeatures{});
    const ExploreMeeting analysed = ExploreCorpusLoader::load(session.meeting, session.directory, true);
    EXPECT_EQ(analysed.features.language, "en");
    EXPECT_TRUE(analysed.features.terms.contains("budget"));
    // One folded text for each utterance, the user's and the other side's. The size is asserted
    // because the next check uses index 0.
    ASSERT_EQ(analysed.prepared.folded.size(), 2u);
    std::string scratch;
    // The prepared text must equal what the keyword trackers' own folding gives, or a tracker
    // could miss words that are there.
    EXPECT_EQ(analysed.foldedText(0, scratch), KeywordTrackers::fold(analysed.utterances[0].text));
}

TEST(ExploreCorpusLoaderCorpus, ACancelBeforeTheFirstMeetingLeavesTheCacheAlone) {
    TemporaryFolder folder;
    std::vector<ExploreCorpusLoader::Session> sessions{
        sessionIn(folder.path() / "one", finishedMeeting("One", 1000)),
        sessionIn(folder.path() / "two", finishedMeeting("Two", 2000))};
    ExploreCorpusLoader::Cache cache;
    // Puts the first meeting in the cache, so there is something that a cancelled build could
    // damage and a second meeting that it could wrongly add.
    ExploreCorpusLoader::corpus({sessions[0]}, cache, false);
    const ExploreCorpusLoader::Cache before = cache;
    std::stop_source stop;
    // Stopped before the build begins, so the outcome does not depend on timing.
    stop.request_stop();
    // Runs with one thread and with several, since the exception must reach the caller and the
    // cache stay as it was in both cases.
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        EXPECT_THROW(ExploreCorpusLoader::corpus(sessions, cache, false, stop.get_token(), threads),
                     CancellationError);
        EXPECT_EQ(cache, before);
    }
}

// A library of meetings with several microphones, sources and revisions,
// some of them of other meetings.
std::vector<ExploreCorpusLoader::Session> generatedSessions(const std::filesystem::path& root, int count,
                                                            std::vector<std::vector<TranscriptDocument>>* written) {
    // A fixed seed gives the same library on the next run, so the index printed with a failure can
    // be looked up again.
    std::mt19937 random(7);
    const std::vector<std::string> sentences = {
        "We agreed to move the launch to March and Maria Silva will send the budget.",
        "Revimos o or\u00E7amento de marketing e a estrat\u00E9gia nova com a equipe.",
        "Can the API team ship the 2FA change before Q3?",
        "Okay, thanks, that works for me.",
    };
    std::vector<ExploreCorpusLoader::Session> sessions;
    for (int i = 0; i < count; ++i) {
        std::vector<Source> sources{{"mic-a", "Desk", "microphone"}, {"app", "Zoom", "application"}};
        // The remainders mix the cases: meeting 0 has all four sources, meeting 3 a second
        // microphone but no video, meeting 4 video but one microphone.
        if (i % 3 == 0) {
            sources.push_back({"mic-b", "Headset", "microphone"});
        }
        if (i % 4 == 0) {
            sources.push_back({"screen", "Window", "video"});
        }
        std::optional<std::string> primary;
        if (i % 2 == 0) {
            // mic-b is named only under the condition that added it above, so the primary source
            // exists. Odd meetings name none, which leaves the choice of microphone to the rule
            // under test.
            primary = i % 3 == 0 ? "mic-b" : "mic-a";
        }
        Meeting meeting("Meeting " + std::to_string(i) + " - Google Chrome", 0, sources, primary);
        // Both states count as finished, so no generated meeting is left out of a corpus.
        meeting.state = i % 5 == 0 ? SessionState::incomplete : SessionState::finalized;
        // Only seven different start times exist, so meetings 0 and 7 start together and the order
        // of a corpus has to be settled by more than the start.
        meeting.startedAt = Date{1'700'000'000.0 + static_cast<double>(i % 7) * 3600};
        const std::filesystem::path directory = root / ("m" + std::to_string(i));
        std::filesystem::create_directories(directory);
        std::vector<TranscriptDocument> documents;
        // Counts across all sources of the meeting, giving ids such as r3-0 and r3-1, so no
        // revision overwrites another in the same folder.
        int revision = 0;
        for (const Source& source : sources) {
            // Zero, one or two revisions, so some sources have no transcript at all and others
            // have an old one to be passed over.
            const int revisions = static_cast<int>(random() % 3);
            for (int r = 0; r < revisions; ++r) {
                std::vector<TranscriptUtterance> lines;
                for (int u = 0; u < 4; ++u) {
                    // Line u starts 0 to 2 seconds after u * 5 and ends at u * 5 + 4: for u = 1
                    // that is a start from 5 to 7 and an end at 9. So a line has a positive length
                    // and ends before the next begins.
                    lines.push_back(line(source.id + std::to_string(u), u * 5.0 + static_cast<double>(random() % 3),
                                         u * 5.0 + 4, sentences[random() % sentences.size()],
                                         random() % 2 ? std::optional<std::string>("Bo") : std::nullopt));
                }
                // About one revision in six belongs to another meeting and must be ignored, even
                // when it is the last one of its source.
                documents.emplace_back("r" + std::to_string(i) + "-" + std::to_string(revision++),
                                       random() % 6 == 0 ? "someone-else" : meeting.id(), source.id, "m", "en",
                                       lines);
            }
        }
        for (const TranscriptDocument& document : documents) {
            TranscriptArtifacts::save(document, directory);
        }
        if (written) {
            written->push_back(documents);
        }
        sessions.push_back({directory, std::move(meeting)});
    }
    return sessions;
}

// Explore and the meeting insights must agree on which tracks and revisions speak for a meeting.
// The insights input serves as the reference here, so a change to the rule on one side alone fails
// this test.
TEST(ExploreCorpusLoaderCorpus, UtterancesFollowTheInsightsTrackRule) {
    TemporaryFolder folder;
    std::vector<std::vector<TranscriptDocument>> written;
    const auto sessions = generatedSessions(folder.path(), 50, &written);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        SCOPED_TRACE(i);
        // Both sides get the same loaded list, so a difference can come only from how they choose
        // from it.
        const std::vector<TranscriptDocument> stored = TranscriptArtifacts::loadAll(sessions[i].directory);
        const MeetingInsightsInput input = MeetingInsightsInput::of(sessions[i].meeting, stored);
        std::set<std::pair<std::string, bool>> tracks;
        for (const MeetingInsightsInput::Track& track : input.tracks) {
            tracks.insert({track.sourceID, track.role == MeetingInsights::Role::you});
        }
        std::set<std::pair<std::string, bool>> used;
        std::set<std::string> ids;
        for (const ExploreUtterance& utterance : ExploreCorpusLoader::utterances(sessions[i].meeting, stored)) {
            used.insert({utterance.sourceID, utterance.isMine});
            ids.insert(utterance.id);
            EXPECT_EQ(utterance.speaker == "You", utterance.isMine);
        }
        // An empty track would appear on the insights side alone, but the generated revisions have
        // four lines with text each, so the two sets can be compared directly.
        EXPECT_EQ(used, tracks);
        std::set<std::string> expected;
        for (const MeetingInsightsInput::Track& track : input.tracks) {
            for (const TranscriptUtterance& utterance : track.utterances) {
                expected.insert(utterance.id);
            }
        }
        EXPECT_EQ(ids, expected) << "the utterances of the chosen revisions";
    }
}

TEST(ExploreCorpusLoaderCorpus, ABuildOnManyThreadsEqualsOneOnOne) {
    TemporaryFolder folder;
    auto sessions = generatedSessions(folder.path(), 300, nullptr);
    // A copied folder: the same id twice.
    sessions.push_back(sessions[3]);
    // Written before either build, so both meet the same damaged file. The folder is not the
    // duplicated one, which is why exactly one problem is expected.
    test::writeFile(sessions[10].directory / "moments.json", "[");
    ExploreCorpusLoader::Cache single;
    ExploreCorpusLoader::Cache parallel;
    // The empty braces are a stop token that can never ask for a stop. The two builds have
    // separate caches, so the second cannot take over the results of the first.
    const ExploreCorpus one = ExploreCorpusLoader::corpus(sessions, single, true, {}, 1);
    const ExploreCorpus many = ExploreCorpusLoader::corpus(sessions, parallel, true, {}, 16);
    // The copied session counts as a meeting of its own in the corpus, 300 + 1, although both
    // share one id and therefore one cache entry.
    EXPECT_EQ(one.meetings().size(), 301u);
    EXPECT_EQ(one.problems().size(), 1u);
    EXPECT_TRUE(one == many);
    std::vector<std::string> singleKeys;
    std::vector<std::string> parallelKeys;
    for (const auto& entry : single) {
        // Joins id and fingerprint, so a difference in either shows up when the two lists are
        // compared.
        singleKeys.push_back(entry.first + "=" + entry.second.fingerprint);
    }
    for (const auto& entry : parallel) {
        parallelKeys.push_back(entry.first + "=" + entry.second.fingerprint);
        // Compares the meetings themselves and not the pointers, because each build read its own
        // objects. at() throws if the single-threaded cache lacks the id.
        EXPECT_EQ(*entry.second.meeting, *single.at(entry.first).meeting);
    }
    EXPECT_EQ(singleKeys, parallelKeys);
}

} // namespace
} // namespace mirvak
