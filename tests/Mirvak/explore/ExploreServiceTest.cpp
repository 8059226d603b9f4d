// The build service over meeting folders in a temporary library.
#include "Mirvak/explore/ExploreService.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/explore/ExploreAnalysis.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <sys/stat.h>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// Runs the real build service over small meeting folders and compares its snapshots. Transcripts
// are written to disk, while the manifests stay in memory and are handed over with each build, so
// a test changes a meeting either by saving a transcript or by editing its session. The service
// keeps what it has read between builds, and a second, fresh service shows what a build gives
// without that memory. The later fixture adds a cache file that outlives a service, and there a
// test must wait for the file to be written before it reads it. Times are set relative to a fixed
// now.
class ExploreServiceTest : public ::testing::Test {
protected:
    // A finished meeting with one transcript line, in its own folder.
    ExploreCorpusLoader::Session meeting(const std::string& title, double startedAt, const std::string& words) {
        // The title also names the folder, so two meetings of one test need different titles or
        // they would share their transcripts.
        Meeting manifest(title, 0, {{"mic", "Desk", "microphone"}}, "mic");
        // Set explicitly because the loader leaves out a meeting that is still recording.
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
        // get() waits for the build and throws again whatever it threw, so a cancelled build
        // reaches the test as an exception. The default token belongs to no source and never asks
        // to stop.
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
    // A second service, so that the listing is read from the folders and not answered from what
    // the first one kept.
    ExploreService other{1};
    const auto fromListing =
        other.build(ExploreService::Listing(listing), {"ana"}, now, ZonedCalendar::current(), {}).get();
    EXPECT_EQ(fromListing->corpus, fromSessions->corpus);
    EXPECT_EQ(fromListing->questions.size(), fromSessions->questions.size());
    EXPECT_EQ(other.cachedFingerprints(), service.cachedFingerprints());

    const auto none = other.build(ExploreService::Listing(), {"ana"}, now, ZonedCalendar::current(), {}).get();
    EXPECT_TRUE(none->corpus.meetings().empty()) << "no listing, no meetings";
    // The cache holds the meetings of the latest build only: a build over nothing empties it.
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
    // The elements are pointers, so equality here means the very same object, which a second
    // reading could not give.
    EXPECT_EQ(again->corpus.meetings()[0], first->corpus.meetings()[0]) << "the same meeting, not read again";
    EXPECT_EQ(again->corpus.meetings()[1], first->corpus.meetings()[1]);

    TranscriptUtterance line;
    line.id = "u2";
    line.start = 5;
    line.end = 6;
    line.text = "The roadmap ships in May";
    // Another revision saved beside the first changes what the folder's fingerprint covers,
    // although the session handed to the build stays the same.
    TranscriptArtifacts::save(
        TranscriptDocument("r2", sessions[1].meeting.id(), "mic", "m", "en", {line}), sessions[1].directory);
    std::filesystem::remove_all(sessions[0].directory);
    // The listing and the folder go together, as when a meeting is deleted. From here on
    // sessions[0] is the Roadmap meeting.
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
    // A plain file under the folder's name makes the reading fail. A folder that is merely absent
    // would not show how a failure is reported.
    std::ofstream(sessions[0].directory / "transcripts") << "not a folder";
    const auto snapshot = build(sessions);
    // The build itself succeeds and carries the failure as a problem, so one bad meeting does not
    // cost the others.
    ASSERT_EQ(snapshot->corpus.problems().size(), 1u);
    EXPECT_NE(snapshot->corpus.problems()[0].find("Transcripts could not be read: "), std::string::npos);

    // A meeting still recording is left out although its folder is passed.
    ExploreService::Sessions recording{meeting("Live", now.secondsSince1970 - 60, "the budget")};
    // Changed in memory only: the state that counts is the one in the session passed to build.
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
    // The stop is requested before the build starts, so the outcome does not depend on timing.
    EXPECT_THROW(build(sessions, stopped.get_token()), CancellationError);

    const auto snapshot = build(sessions);
    const std::vector<ExploreTracker> trackers{
        ExploreTracker("t1", "Budget", {"budget"}, 0, now, std::nullopt, std::nullopt),
        ExploreTracker("t2", "Hiring", {"hiring"}, 1, now, std::nullopt, std::nullopt)};
    const auto reports = service.reports(trackers, snapshot, now, ZonedCalendar::current(), {}).get();
    // One report for each tracker, also for Hiring, whose term does not occur in the only
    // transcript line.
    ASSERT_EQ(reports.size(), 2u);
    // Unlike a build, stopped reports do not throw: the future delivers an empty list.
    EXPECT_TRUE(service.reports(trackers, snapshot, now, ZonedCalendar::current(), stopped.get_token()).get().empty());
}

TEST_F(ExploreServiceTest, SuggestionsFollowTheSnapshotAskedAbout) {
    // The words of a snapshot are kept between calls; a newer snapshot's
    // words replace them, and an older one asked again is read afresh.
    const auto first = build({meeting("Pricing", now.secondsSince1970 - 86400, "pricing and prices")});
    const auto second = build({meeting("Prizes", now.secondsSince1970 - 86400, "the prizes and pricey")});
    using Counts = std::vector<ExploreTrackerReport::TermCount>;
    // The rows run in this order on one service, and the order is part of the test: the third
    // replaces the words kept for the first snapshot, and the fourth must still get the first
    // snapshot's answer. Exclusion ignores case, since "Pricing" removes "pricing". "prizes" is
    // not suggested for "price", while "pricing" is, though it does not begin with the whole word.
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
        // Sorted by term so that the comparison does not depend on the order of equal counts.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.term < b.term; });
        EXPECT_EQ(found, row.expected);
    }
}

// --- The cache file across starts ----------------------------------------------

class ExploreServiceCacheFileTest : public ExploreServiceTest {
protected:
    ExploreServiceCacheFileTest() {
        // The lines hold an agreement, two questions, people's names and a place, so that the
        // boards compared later have something to be built from.
        sessions = {meeting("Budget", now.secondsSince1970 - 86400,
                            "We agreed to send the budget to Ana Souza on Friday. Can Maria review it?"),
                    meeting("Roadmap", now.secondsSince1970 - 3600, "What is the roadmap for the Lisbon office?")};
        CalendarEvent event;
        event.id = "e1";
        event.calendarID = "work";
        event.title = "Roadmap";
        event.attendees = {{"Bo", "bo@example.com", false}};
        // Attached to the session only; nothing about the event is written to the meeting's
        // folder.
        sessions[1].meeting.calendarEvent = event;
    }

    // A service as a new start of the program makes it.
    std::unique_ptr<ExploreService> started() {
        // It starts with nothing in memory, so what it does not read from the folders can only
        // come from the cache file.
        return std::make_unique<ExploreService>(1, library.path(), cacheFile);
    }

    std::shared_ptr<const ExploreSnapshot> buildOn(ExploreService& on) {
        return on.build(sessions, {"ana"}, now, ZonedCalendar::current(), {}).get();
    }

    ExploreCorpusCacheFile::Key key() const {
        // Has to match the key the service makes for itself, or a read here would turn the
        // service's file away. The library path is made canonical, so a temporary folder reached
        // through a link gives the same text.
        return {std::filesystem::weakly_canonical(library.path()).string(), ExploreAnalysis::identity(),
                true};
    }

    static ino_t inode(const std::filesystem::path& file) {
        struct stat status {};
        // 0 stands for no file. A changed number shows that a new file took the old one's place;
        // the content is not looked at.
        return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    // Compares the boards part by part, so that a failure names the one that differs. Questions
    // are compared by their ids in order, recurring questions only by their number.
    static void expectSameBoards(const ExploreSnapshot& a, const ExploreSnapshot& b) {
        EXPECT_EQ(a.corpus, b.corpus);
        EXPECT_EQ(a.entities, b.entities);
        EXPECT_EQ(a.people, b.people);
        EXPECT_EQ(a.topics, b.topics);
        EXPECT_EQ(a.series, b.series);
        EXPECT_EQ(a.decisions, b.decisions);
        EXPECT_EQ(a.glossary, b.glossary);
        EXPECT_EQ(a.quotes, b.quotes);
        const auto ids = [](const std::vector<ExploreQuestion>& questions) {
            std::vector<std::string> result;
            for (const ExploreQuestion& question : questions) {
                result.push_back(question.id());
            }
            return result;
        };
        EXPECT_EQ(ids(a.questions), ids(b.questions));
        EXPECT_EQ(a.recurringQuestions.size(), b.recurringQuestions.size());
    }

    TemporaryFolder cacheFolder;
    // The Explore folder is not made here, so the service has to create it before it can write.
    std::filesystem::path cacheFile = cacheFolder.path() / "Explore" / "library.corpus";
    ExploreService::Sessions sessions;
};

TEST_F(ExploreServiceCacheFileTest, ABuildAfterAStartTakesTheFileAndEqualsABuildWithoutIt) {
    {
        auto first = started();
        buildOn(*first);
        // The snapshot can be ready before the file is written, so the file may be looked at only
        // after this wait.
        first->waitForCacheFile();
    }
    const ino_t written = inode(cacheFile);
    ASSERT_NE(written, 0u) << "the first build wrote the file";

    auto restarted = started();
    const auto fromFile = buildOn(*restarted);
    restarted->waitForCacheFile();
    // The fixture's own service was given no cache file, so its build shows what the folders alone
    // yield.
    expectSameBoards(*fromFile, *buildOn(service));
    EXPECT_EQ(restarted->cachedFingerprints(), service.cachedFingerprints());
    EXPECT_EQ(inode(cacheFile), written) << "nothing changed, nothing written";
    // Ends this service before the test writes the file itself, so that only one side works on it.
    restarted.reset();

    // The file's entry is what the next start shows while its folder is
    // unchanged, and the folder's content once it changes.
    ExploreCorpusCacheFile::Reading reading = ExploreCorpusCacheFile::read(cacheFile, key());
    ASSERT_EQ(reading.outcome, ExploreCorpusCacheFile::Outcome::loaded) << reading.detail;
    ExploreCorpusLoader::CacheEntry& entry = reading.cache.at(sessions[0].meeting.id());
    ExploreMeeting marked = *entry.meeting;
    // A mark that occurs in no folder: if a later build reports it, the meeting must have come
    // from the file. The entry holds a const meeting, hence the copy that is changed and put back.
    marked.problems.push_back("marked in the file");
    entry.meeting = std::make_shared<const ExploreMeeting>(std::move(marked));
    ExploreCorpusCacheFile::write(cacheFile, key(), reading.cache);
    const std::vector<std::string> markedProblems{"Budget: marked in the file"};
    // The fresh service lives until the end of this statement. The corpus puts the meeting's title
    // before the problem, which gives "Budget: marked in the file".
    EXPECT_EQ(buildOn(*started())->corpus.problems(), markedProblems);

    TranscriptUtterance line;
    line.id = "u2";
    line.start = 5;
    line.end = 6;
    line.text = "The budget ships in May";
    TranscriptArtifacts::save(TranscriptDocument("r2", sessions[0].meeting.id(), "mic", "m", "en", {line}),
                              sessions[0].directory);
    // The manifest's own parts, which the fingerprint leaves out: the start,
    // and the title and attendees of the same linked event.
    sessions[1].meeting.startedAt = Date{now.secondsSince1970 - 7200};
    sessions[1].meeting.calendarEvent->title = "Roadmap review";
    sessions[1].meeting.calendarEvent->attendees.push_back({"Cy", "cy@example.com", false});

    auto afterChange = started();
    const auto changed = buildOn(*afterChange);
    afterChange->waitForCacheFile();
    EXPECT_TRUE(changed->corpus.problems().empty()) << "the changed meeting was read again";
    // Found by id, because the changed start may move the meeting within the corpus.
    const auto roadmap = std::find_if(changed->corpus.meetings().begin(), changed->corpus.meetings().end(),
                                      [&](const auto& m) { return m->id == sessions[1].meeting.id(); });
    ASSERT_NE(roadmap, changed->corpus.meetings().end());
    EXPECT_EQ((*roadmap)->startedAt, sessions[1].meeting.startedAt);
    EXPECT_EQ((*roadmap)->calendarTitle, "Roadmap review");
    // The attendee set in the fixture and the one added above.
    EXPECT_EQ((*roadmap)->attendees.size(), 2u);
    // So does this run's service, whose own cache read it before the change.
    expectSameBoards(*changed, *buildOn(service));
    const ExploreCorpusCacheFile::Reading rewritten = ExploreCorpusCacheFile::read(cacheFile, key());
    ASSERT_EQ(rewritten.outcome, ExploreCorpusCacheFile::Outcome::loaded);
    const ExploreMeeting& budget = *rewritten.cache.at(sessions[0].meeting.id()).meeting;
    // One line and not two: the new revision replaces the earlier one and is not added to it.
    ASSERT_EQ(budget.utterances.size(), 1u);
    EXPECT_EQ(budget.utterances[0].text, "The budget ships in May") << "the newest revision, in the file";
}

// A file that cannot be used, or a place it cannot be written to, costs
// only the time to read the meetings: the build is the one without it.
TEST_F(ExploreServiceCacheFileTest, AFileThatCannotBeUsedNeverFailsABuild) {
    // The reference for all rows, from the service that has no cache file.
    const auto plain = buildOn(service);
    // Columns: the case, what is done to the cache file's place, whether
    // the build leaves a good file there.
    const struct {
        const char* name;
        // Gets the path and the key the service will use. The damaged file is written with an
        // explicit length, 8 letters + 4 bytes + 7 letters = 19, because a string made from a
        // plain literal would end at its first zero byte.
        std::function<void(const std::filesystem::path&, const ExploreCorpusCacheFile::Key&)> prepare;
        bool rewritten;
    } rows[] = {
        {"a damaged file",
         [](const auto& file, const auto&) { test::writeFile(file, std::string("MirvakEC\1\0\0\0garbage", 19)); },
         true},
        {"a file of another analysis",
         [this](const auto& file, auto other) {
             // The key was taken by value, so only this copy changes. The file written below is
             // well formed and differs from a usable one in its key alone.
             other.analysis += " before";
             ExploreCorpusLoader::Cache cache;
             // Called for the cache it fills, which is then written under the other key; the
             // corpus it returns is not needed.
             ExploreCorpusLoader::corpus(sessions, cache, true, {}, 1);
             ExploreCorpusCacheFile::write(file, other, cache);
         },
         true},
        {"a cache folder that cannot be made",
         [](const auto& file, const auto&) { test::writeFile(file.parent_path(), "in the way"); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left, so that each row starts with no cache folder.
        std::filesystem::remove_all(cacheFile.parent_path());
        row.prepare(cacheFile, key());
        auto fresh = started();
        const auto snapshot = buildOn(*fresh);
        // Returns also in the row where nothing can be written, so the read below comes after the
        // attempt in every row.
        fresh->waitForCacheFile();
        expectSameBoards(*snapshot, *plain);
        const ExploreCorpusCacheFile::Reading reading = ExploreCorpusCacheFile::read(cacheFile, key());
        // Checks both directions: a good file where one could be written, and none where the
        // folder's place is taken by a file.
        EXPECT_EQ(reading.outcome == ExploreCorpusCacheFile::Outcome::loaded, row.rewritten) << reading.detail;
        if (row.rewritten) {
            // Both meetings are in the new file, so it was written from the whole build.
            EXPECT_EQ(reading.cache.size(), 2u);
        }
    }
}

} // namespace
} // namespace mirvak
