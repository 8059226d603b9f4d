#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace mirvak {
namespace {

using test::TemporaryFolder;

TranscriptUtterance line(std::string id, double start, double end, std::string text,
                         std::optional<std::string> speaker = std::nullopt) {
    TranscriptUtterance result;
    result.id = std::move(id);
    result.start = start;
    result.end = end;
    result.text = std::move(text);
    result.speaker = std::move(speaker);
    return result;
}

TEST(ExploreCorpusLoader, ReadsTheNewestRevisionOfTheUsersMicrophoneAndTheOtherSide) {
    Meeting meeting("Weekly sync", 0,
                    {{"mic-a", "Desk", "microphone"}, {"mic-b", "Headset", "microphone"}, {"app", "Zoom", "application"}, {"screen", "Window", "video"}},
                    "mic-b");
    CalendarEvent event;
    event.title = "Budget review";
    meeting.calendarEvent = event;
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
    EXPECT_EQ(loaded.displayTitle(), "Budget review");
    EXPECT_TRUE(loaded.problems.empty());
    std::vector<std::string> order;
    for (const ExploreUtterance& utterance : loaded.utterances) {
        order.push_back(utterance.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"i", "h", "j"})) << "by start, equal starts by id";
}

TEST(ExploreCorpusLoader, AnUnreadableTranscriptFolderIsAProblemNotAFailure) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "transcripts") << "not a folder";
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
    EXPECT_TRUE(loaded.utterances.empty());
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0].rfind("Transcripts could not be read: ", 0), 0u) << loaded.problems[0];
    EXPECT_EQ(loaded.displayTitle(), "Weekly sync");
}

SummaryDocument summaryOf(const Meeting& meeting, std::string id, std::string createdAt,
                          std::optional<std::string> speaker = std::nullopt) {
    SummaryDocument document;
    document.id = std::move(id);
    document.meetingID = meeting.id();
    document.createdAt = Date::parseISO8601(createdAt);
    document.title = "Notes";
    document.overview.text = document.id;
    document.speakerProfileID = std::move(speaker);
    return document;
}

TEST(ExploreCorpusLoader, ReadsTheWholeMeetingsNewestSummaryItsItemsAndTheOtherAttendees) {
    TemporaryFolder folder;
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    CalendarEvent event;
    event.title = "Sync";
    event.attendees = {{"Me", std::nullopt, true}, {"Ana", "ana@example.com", false}};
    meeting.calendarEvent = event;
    SummaryArtifacts::save(summaryOf(meeting, "older", "2026-10-01T10:00:00Z"), folder.path());
    SummaryArtifacts::save(summaryOf(meeting, "whole", "2026-10-02T10:00:00Z"), folder.path());
    SummaryArtifacts::save(summaryOf(meeting, "speaker", "2026-10-03T10:00:00Z", "P1"), folder.path());
    ActionItem kept;
    kept.id = "i1";
    kept.text = "Send it";
    kept.createdAt = Date::parseISO8601("2026-10-02T10:00:00Z");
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

TEST(ExploreCorpusLoader, EachUnreadableDocumentIsOneProblemAndTheRestStillLoads) {
    TemporaryFolder folder;
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    TranscriptArtifacts::save(TranscriptDocument("r1", meeting.id(), "app", "m", "en", {line("a", 1, 3, "hello", "Bo"), line("b", 3, 4, "again", "Bo")}),
                              folder.path());
    test::writeFile(folder.path() / "summaries" / "broken" / "summary.json", "{");
    test::writeFile(folder.path() / "moments.json", "[");
    test::writeFile(folder.path() / "action-items.json", "{}");
    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
    ASSERT_EQ(loaded.problems.size(), 3u);
    EXPECT_EQ(loaded.problems[0].rfind("Summary could not be read: ", 0), 0u) << loaded.problems[0];
    EXPECT_EQ(loaded.problems[1].rfind("Marked moments could not be read: ", 0), 0u) << loaded.problems[1];
    EXPECT_EQ(loaded.problems[2].rfind("Action items could not be read: ", 0), 0u) << loaded.problems[2];
    EXPECT_EQ(loaded.utterances.size(), 2u);
    EXPECT_EQ(loaded.talkTime(), (std::map<std::string, double>{{"Bo", 3}}));
}

TEST(ExploreCorpusLoader, TheFingerprintNamesWhatALoadReads) {
    TemporaryFolder folder;
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    Segment segment;
    segment.start = 1;
    segment.duration = 1833.25;
    meeting.segments = {segment};
    test::writeFile(folder.path() / "transcripts" / "r2" / "transcript.json", "");
    test::writeFile(folder.path() / "transcripts" / "r1" / "transcript.json", "");
    test::writeFile(folder.path() / "transcripts" / ".staging" / "x", "");
    EXPECT_EQ(ExploreCorpusLoader::fingerprint(meeting, folder.path()), "Weekly sync||1834.25|1|r1,r2||-|-");
    test::writeFile(folder.path() / "moments.json", "[]");
    const std::string stamp = ExploreCorpusLoader::fileStamp("moments.json", folder.path());
    EXPECT_NE(stamp, "-");
    EXPECT_EQ(ExploreCorpusLoader::fingerprint(meeting, folder.path()),
              "Weekly sync||1834.25|1|r1,r2||" + stamp + "|-");
    EXPECT_EQ(ExploreCorpusLoader::stampNumber(0), "0.0");
}

} // namespace
} // namespace mirvak
