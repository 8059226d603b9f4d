// The search-values console as a child process: what a person trying the
// palette or a meeting's skip plan by hand would see.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

// MIRVAK_BINARY_DIR is fixed at compile time, so the tests need the console to be present under
// that build tree before they start.
const std::string console = std::string(MIRVAK_BINARY_DIR) + "/tests/search-values-console";

// Passes the result back unjudged, whatever the exit status, so that the failure rows below can
// use it as well as runJSON.
ChildProcess::Output run(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = console;
    options.arguments = std::move(arguments);
    return ChildProcess::run(options);
}

// The status check does not stop the helper: after a failed run the child's error text is
// reported, and parsing output that is not JSON then throws, which ends the test.
nlohmann::json runJSON(std::vector<std::string> arguments) {
    const auto output = run(std::move(arguments));
    EXPECT_TRUE(output.status.succeeded()) << output.standardError;
    return nlohmann::json::parse(output.standardOutput);
}

TEST(SearchValuesConsole, InterpretsWithTheGivenNowZoneAndWeekStart) {
    // 10 March 2026 is a Tuesday, so with weeks starting on Monday the last one runs from 2 to 9
    // March. Midnight in New York is 05:00 UTC on the 2nd and 04:00 UTC on the 9th, which makes
    // this week 167 hours long. The fixed --now keeps the answer independent of the day the test
    // runs.
    const auto query = runJSON({"--now", "2026-03-10T15:00:00Z", "--tz", "America/New_York", "--first-weekday",
                                "monday", "--locale", "en_US", "interpret", "notes from last week"});
    EXPECT_EQ(query.at("text"), "notes");
    EXPECT_EQ(query.at("granularity"), "week");
    EXPECT_EQ(query.at("dateRange").at("start"), "2026-03-02T05:00:00Z");
    EXPECT_EQ(query.at("dateRange").at("end"), "2026-03-09T04:00:00Z") << "the clocks moved on 8 March";

    // The two runs differ only in --no-detector, so the date range must come from the detector.
    // Its start is midnight of the next day, not noon.
    const auto detected = runJSON({"--now", "2026-03-10T15:00:00Z", "--tz", "UTC", "--locale", "en_US", "interpret",
                                   "tomorrow at noon"});
    EXPECT_EQ(detected.at("dateRange").at("start"), "2026-03-11T00:00:00Z");
    const auto plain = runJSON({"--now", "2026-03-10T15:00:00Z", "--tz", "UTC", "--locale", "en_US",
                                "--no-detector", "interpret", "tomorrow at noon"});
    EXPECT_FALSE(plain.contains("dateRange"));
}

TEST(SearchValuesConsole, RanksCandidatesFromAFile) {
    const test::TemporaryFolder folder;
    const auto file = folder.path() / "candidates.json";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the child process opens it.
    std::ofstream(file) << R"([
        {"id": "m1", "title": "Weekly sync", "date": "2026-03-09T10:00:00Z"},
        {"id": "m2", "title": "Budget review", "keywords": "weekly finance", "date": "2026-02-01T10:00:00Z"},
        {"id": "c1", "title": "Open settings"}
    ])";
    const auto ranked = runJSON({"--now", "2026-03-10T15:00:00Z", "--tz", "UTC", "rank", file.string(), "weekly",
                                 "--limit", "5"});
    const auto& results = ranked.at("results");
    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[0].at("id"), "m1");
    EXPECT_EQ(results[0].at("reason"), "text");
    // The range covers the six letters of "Weekly" in the title. m2 matches through its keywords
    // alone, so it ranks lower and has no range to mark.
    EXPECT_EQ(results[0].at("ranges"), nlohmann::json::parse("[[0, 6]]"));
    EXPECT_EQ(results[1].at("id"), "m2");
    EXPECT_EQ(results[1].at("ranges"), nlohmann::json::array());
}

TEST(SearchValuesConsole, PlansSilenceOfAMeetingFolder) {
    const test::TemporaryFolder folder;
    Meeting meeting("Weekly sync", 0, {{"app", "Meeting audio", "audio"}, {"mic", "Microphone", "microphone"}});
    // Neither a.mov nor m.mov is ever written, so the plan has to come from the saved meeting and
    // its transcript.
    meeting.segments.push_back(Segment{Uuid::random().text(), "app", "a.mov", 0, 60, 1, std::string(64, 'a')});
    meeting.segments.push_back(Segment{Uuid::random().text(), "mic", "m.mov", 0, 60, 1, std::string(64, 'b')});
    const auto meetingFolder = folder.path() / "meeting";
    std::filesystem::create_directories(meetingFolder);
    Archive::save(meeting, meetingFolder);

    TranscriptDocument transcript;
    transcript.id = Uuid::random().text();
    transcript.meetingID = meeting.id();
    // Only "app" gets a transcript; "mic" stays without one, which the second plan below depends
    // on.
    transcript.sourceID = "app";
    transcript.model = "test";
    transcript.language = "en";
    transcript.createdAt = Date{1'773'154'800};
    TranscriptUtterance utterance;
    utterance.id = "u1";
    utterance.start = 5;
    utterance.end = 10;
    utterance.text = "Hello everyone";
    transcript.utterances.push_back(utterance);
    TranscriptArtifacts::save(transcript, meetingFolder);

    const auto withoutMic = runJSON({"silence-plan", meetingFolder.string()});
    EXPECT_EQ(withoutMic.at("hasTranscript"), true);
    // The utterance from 5 to 10 is widened by 0.4 s on both sides, leaving 0 to 4.6 and 10.4 to
    // the end of the 60 s segment.
    EXPECT_EQ(withoutMic.at("intervals"), nlohmann::json::parse(R"([{"start": 0.0, "end": 4.6}, {"start": 10.4, "end": 60.0}])"));
    const auto withMic = runJSON({"silence-plan", meetingFolder.string(), "--microphone", "mic"});
    EXPECT_EQ(withMic.at("intervals"), nlohmann::json::array()) << "the untranscribed microphone is speech throughout";
    EXPECT_EQ(withMic.at("untranscribedSourceIDs"), nlohmann::json::parse(R"(["mic"])"));
}

TEST(SearchValuesConsole, TimestampsAndErrors) {
    const auto parsed = runJSON({"timestamp", "1:02:03"});
    // 1 × 3600 + 2 × 60 + 3 = 3723.
    EXPECT_EQ(parsed.at("seconds"), 3723.0);
    EXPECT_EQ(parsed.at("formatted"), "1:02:03");
    // A seconds part of 60 is out of range. That is an answer of null with a successful exit, not
    // a failed command.
    EXPECT_TRUE(runJSON({"timestamp", "1:60"}).at("seconds").is_null());

    // Code 2 stands for arguments that cannot be accepted, code 1 for a well-formed command whose
    // work fails. The negative limit gives 2 although no test creates x.json.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int code;
    } failures[] = {
        {"no command", {}, 2},
        {"unknown command", {"frobnicate"}, 2},
        {"bad now", {"--now", "yesterday", "interpret", "x"}, 2},
        {"negative limit", {"rank", "x.json", "y", "--limit", "-1"}, 2},
        {"missing meeting folder", {"silence-plan", "/nonexistent/meeting"}, 1},
    };
    for (const auto& item : failures) {
        SCOPED_TRACE(item.name);
        const auto output = run(item.arguments);
        EXPECT_EQ(output.status.code, item.code);
        EXPECT_FALSE(output.standardError.empty());
        EXPECT_TRUE(output.standardOutput.empty());
    }
}

} // namespace
} // namespace mirvak
