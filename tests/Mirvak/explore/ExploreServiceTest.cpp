// The build service over meeting folders in a temporary library.
#include "Mirvak/explore/ExploreService.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace mirvak {
namespace {

using test::TemporaryFolder;

class ExploreServiceTest : public ::testing::Test {
protected:
    // A finished meeting with one transcript line, in its own folder.
    ExploreCorpusLoader::Session meeting(const std::string& title, double startedAt, const std::string& words) {
        Meeting manifest(title, 0, {{"mic", "Desk", "microphone"}}, "mic");
        manifest.state = SessionState::finalized;
        manifest.startedAt = Date{startedAt};
        const auto folder = library.path() / title;
        std::filesystem::create_directories(folder);
        TranscriptUtterance line;
        line.id = "u1";
        line.start = 1;
        line.end = 3;
        line.text = words;
        TranscriptArtifacts::save(
            TranscriptDocument("r-" + manifest.id(), manifest.id(), "mic", "m", "en", {line}), folder);
        return {folder, manifest};
    }

    std::shared_ptr<const ExploreSnapshot> build(const ExploreService::Sessions& sessions, std::stop_token stop = {}) {
        return service.build(sessions, {"ana"}, now, ZonedCalendar::current(), stop).get();
    }

    TemporaryFolder library;
    ExploreService service{1};
    Date now{1780000000};
};

TEST_F(ExploreServiceTest, AListingBuildsWhatItsSessionsBuild) {
    const ExploreService::Sessions sessions{
        meeting("Budget", now.secondsSince1970 - 86400, "We agreed to send the budget"),
        meeting("Roadmap", now.secondsSince1970 - 3600, "What is the roadmap?")};
    auto listing = std::make_shared<std::vector<ArchiveEntry>>();
    for (const ExploreCorpusLoader::Session& session : sessions) {
        listing->emplace_back(session.directory, session.meeting);
    }
    const auto fromSessions = build(sessions);
    ExploreService other{1};
    const auto fromListing =
        other.build(ExploreService::Listing(listing), {"ana"}, now, ZonedCalendar::current(), {}).get();
    EXPECT_EQ(fromListing->corpus, fromSessions->corpus);
    EXPECT_EQ(fromListing->questions.size(), fromSessions->questions.size());
    EXPECT_EQ(other.cachedFingerprints(), service.cachedFingerprints());

    const auto none = other.build(ExploreService::Listing(), {"ana"}, now, ZonedCalendar::current(), {}).get();
    EXPECT_TRUE(none->corpus.meetings().empty()) << "no listing, no meetings";
    EXPECT_TRUE(other.cachedFingerprints().empty());
}

TEST_F(ExploreServiceTest, ARebuildReadsOnlyChangedMeetingsAndForgetsRemovedOnes) {
    ExploreService::Sessions sessions{meeting("Budget", now.secondsSince1970 - 86400, "We agreed to send the budget"),
                                      meeting("Roadmap", now.secondsSince1970 - 3600, "What is the roadmap?")};
    const auto first = build(sessions);
    ASSERT_EQ(first->corpus.meetings().size(), 2u);
    EXPECT_EQ(first->builtAt, now);
    EXPECT_EQ(service.cachedFingerprints().size(), 2u);

    const auto again = build(sessions);
    EXPECT_EQ(again->corpus.meetings()[0], first->corpus.meetings()[0]) << "the same meeting, not read again";
    EXPECT_EQ(again->corpus.meetings()[1], first->corpus.meetings()[1]);

    TranscriptUtterance line;
    line.id = "u2";
    line.start = 5;
    line.end = 6;
    line.text = "The roadmap ships in May";
    TranscriptArtifacts::save(
        TranscriptDocument("r2", sessions[1].meeting.id(), "mic", "m", "en", {line}), sessions[1].directory);
    std::filesystem::remove_all(sessions[0].directory);
    sessions.erase(sessions.begin());
    const auto later = build(sessions);
    ASSERT_EQ(later->corpus.meetings().size(), 1u);
    EXPECT_NE(later->corpus.meetings()[0], first->corpus.meetings()[1]) << "the changed meeting was read again";
    EXPECT_EQ(service.cachedFingerprints().size(), 1u) << "the deleted meeting left the cache";
    EXPECT_EQ(service.cachedFingerprints().count(sessions[0].meeting.id()), 1u);
}

TEST_F(ExploreServiceTest, AnUnreadableMeetingIsACorpusProblemAndAnEmptyArchiveASnapshot) {
    ExploreService::Sessions sessions{meeting("Budget", now.secondsSince1970 - 86400, "the budget")};
    std::filesystem::remove_all(sessions[0].directory / "transcripts");
    std::ofstream(sessions[0].directory / "transcripts") << "not a folder";
    const auto snapshot = build(sessions);
    ASSERT_EQ(snapshot->corpus.problems().size(), 1u);
    EXPECT_NE(snapshot->corpus.problems()[0].find("Transcripts could not be read: "), std::string::npos);

    // A meeting still recording is left out although its folder is passed.
    ExploreService::Sessions recording{meeting("Live", now.secondsSince1970 - 60, "the budget")};
    recording[0].meeting.state = SessionState::recording;
    EXPECT_TRUE(build(recording)->corpus.meetings().empty());

    const auto empty = build({});
    EXPECT_TRUE(empty->corpus.meetings().empty());
    EXPECT_EQ(empty->builtAt, now);
}

TEST_F(ExploreServiceTest, AStoppedBuildFailsAndStoppedReportsAreEmpty) {
    const ExploreService::Sessions sessions{meeting("Budget", now.secondsSince1970 - 86400, "the budget")};
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(build(sessions, stopped.get_token()), CancellationError);

    const auto snapshot = build(sessions);
    const std::vector<ExploreTracker> trackers{
        ExploreTracker("t1", "Budget", {"budget"}, 0, now, std::nullopt, std::nullopt),
        ExploreTracker("t2", "Hiring", {"hiring"}, 1, now, std::nullopt, std::nullopt)};
    const auto reports = service.reports(trackers, snapshot, now, ZonedCalendar::current(), {}).get();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(service.reports(trackers, snapshot, now, ZonedCalendar::current(), stopped.get_token()).get().empty());
}

TEST_F(ExploreServiceTest, SuggestionsFollowTheSnapshotAskedAbout) {
    // The words of a snapshot are kept between calls; a newer snapshot's
    // words replace them, and an older one asked again is read afresh.
    const auto first = build({meeting("Pricing", now.secondsSince1970 - 86400, "pricing and prices")});
    const auto second = build({meeting("Prizes", now.secondsSince1970 - 86400, "the prizes and pricey")});
    using Counts = std::vector<ExploreTrackerReport::TermCount>;
    const struct {
        const char* name;
        std::shared_ptr<const ExploreSnapshot> snapshot;
        std::vector<std::string> excluding;
        Counts expected;
    } cases[] = {
        {"first snapshot", first, {}, Counts{{"prices", 1}, {"pricing", 1}}},
        {"first again, excluding", first, {"Pricing"}, Counts{{"prices", 1}}},
        {"newer snapshot", second, {}, Counts{{"pricey", 1}}},
        {"first once more", first, {}, Counts{{"prices", 1}, {"pricing", 1}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Counts found = service.suggestions("price", row.snapshot, row.excluding).get();
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.term < b.term; });
        EXPECT_EQ(found, row.expected);
    }
}

} // namespace
} // namespace mirvak
