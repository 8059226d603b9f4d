/*
 * Runs SentimentPlanner against a real archive folder and catalog in a temporary directory. For a
 * finished meeting, enqueue takes the newest transcript revision of each audio source,
 * fingerprints it together with that source's segments, writes a request file into the meeting's
 * requests directory and adds a job under the same ID to the catalog. The tests compare both
 * copies of the request, and check that repeated calls change nothing and that calls without work
 * leave no trace. The meeting folder must exist before enqueue is called.
 */
#include "MirvakCore/analytics/SentimentPlanner.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "tests/support/FileContents.h"
#include "tests/MirvakCore/analytics/CommittedSegments.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

using test::segmentOf;

// The window, the application's audio and a microphone, each with one
// segment.
Meeting finishedMeeting() {
    // The order of the sources matters: the planned jobs follow it, application audio before
    // microphone, whatever the order of the transcripts.
    Meeting meeting("Weekly sync", 0,
                    {{"meeting_view", "Meeting window", "video"},
                     {"application_audio", "Meeting audio", "audio"},
                     {"mic", "Microphone", "audio"}});
    // Planning needs a finished meeting; the same meeting in the recording state gets no jobs, as
    // a test below shows.
    meeting.state = SessionState::finalized;
    meeting.segments = {segmentOf("meeting_view", 0, 30), segmentOf("application_audio", 0, 30),
                        segmentOf("mic", 0, 30)};
    return meeting;
}

TranscriptDocument revision(const Meeting& meeting, const std::string& id, const std::string& source,
                            bool withUtterance = true) {
    // The revision takes its meeting ID from the meeting passed in, so one made for a different
    // meeting is foreign to this one. Without the utterance it stands for a transcript in which
    // nothing was said.
    std::vector<TranscriptUtterance> utterances;
    if (withUtterance) {
        utterances.push_back(TranscriptUtterance{"u1", 0, 1, "I am worried", std::nullopt, std::nullopt});
    }
    return TranscriptDocument(id, meeting.id(), source, "model", "en", utterances);
}

class SentimentPlannerTest : public testing::Test {
protected:
    // Declared first and so destroyed last, after the archive and catalog whose files lie inside
    // it.
    test::TemporaryFolder folder;
    Archive archive{folder.path() / "Library"};
    Catalog catalog{folder.path() / "catalog.sqlite"};

    std::vector<ProcessingRequest> requests() {
        std::vector<ProcessingRequest> all;
        for (const ProcessingJob& job : catalog.processingJobs()) {
            all.push_back(job.request);
        }
        return all;
    }
};

TEST_F(SentimentPlannerTest, PlansTheNewestRevisionOfEachAudioSource) {
    const Meeting meeting = finishedMeeting();
    const fs::path directory = archive.create(meeting);
    // A later place in this list means a newer revision, so mic-2 replaces mic-1. The meeting_view
    // revision gets no job because its source is video. Four revisions therefore give two jobs.
    const std::vector<TranscriptDocument> documents = {
        revision(meeting, "mic-1", "mic"),
        revision(meeting, "app-1", "application_audio"),
        revision(meeting, "view-1", "meeting_view"),
        revision(meeting, "mic-2", "mic"),
    };
    const auto ids = SentimentPlanner::enqueue(documents, meeting, directory, catalog);
    ASSERT_EQ(ids.size(), 2u);
    const auto jobs = catalog.processingJobs();
    // Keyed by job ID, so the test does not depend on the order in which the catalog returns its
    // jobs.
    std::map<std::string, ProcessingRequest> byID;
    for (const auto& job : jobs) {
        byID[job.id] = job.request;
        EXPECT_EQ(job.maxAttempts, 3);
    }
    ASSERT_EQ(byID.size(), 2u);
    const ProcessingRequest& first = byID.at(ids[0]);
    EXPECT_EQ(first.kind, ProcessingKind::sentiment);
    EXPECT_EQ(first.sourceID, "application_audio") << "manifest order";
    EXPECT_EQ(first.transcriptVersionID, "app-1");
    EXPECT_EQ(first.model, "mirvak-local-sentiment");
    // The part after the plus sign is the version of the built-in lexicon.
    EXPECT_EQ(first.modelFingerprint, "mirvak-sentiment-1+builtin-1");
    EXPECT_EQ(first.language, "en");
    EXPECT_EQ(first.directory, directory.string());
    EXPECT_FALSE(first.promptVersion);
    EXPECT_FALSE(first.identityDirectory);
    // Recomputed from the same transcript and the segments of the same source, which are the two
    // inputs of the fingerprint.
    EXPECT_EQ(first.inputFingerprint,
              SentimentPlanner::inputFingerprint(documents[1], ProcessingPlanner::segments(meeting, "application_audio")));
    EXPECT_EQ(first.inputFingerprint.size(), 64u);
    EXPECT_EQ(byID.at(ids[1]).transcriptVersionID, "mic-2") << "the newest of the two";

    // Enqueued again: the same jobs, request files untouched.
    const fs::path file = ProcessingPlanner::requestsDirectory(directory) / (ids[0] + ".json");
    // Has to come before the file is overwritten below, since "kept" can no longer be decoded as a
    // request.
    EXPECT_EQ(Archive::decode<ProcessingRequest>(file), first);
    // Marks the file so that a rewrite would show. The second enqueue must return the same IDs,
    // add no job and leave the mark in place.
    test::writeFile(file, "kept");
    EXPECT_EQ(SentimentPlanner::enqueue(documents, meeting, directory, catalog), ids);
    EXPECT_EQ(test::readFile(file), "kept");
    EXPECT_EQ(catalog.processingJobs().size(), 2u);

    // A corrected revision is a new input, hence a new job.
    std::vector<TranscriptDocument> corrected = documents;
    // Appended last, which makes it the newest revision of the application audio. Only that source
    // gets a new job ID; the microphone's input has not changed, so its ID stays.
    corrected.push_back(revision(meeting, "app-2", "application_audio"));
    corrected.back().utterances[0].text = "I am not worried";
    const auto again = SentimentPlanner::enqueue(corrected, meeting, directory, catalog);
    EXPECT_NE(again[0], ids[0]);
    EXPECT_EQ(again[1], ids[1]);
}

TEST_F(SentimentPlannerTest, PlansNothingWithoutWork) {
    Meeting meeting = finishedMeeting();
    const fs::path directory = archive.create(meeting);
    EXPECT_TRUE(SentimentPlanner::enqueue({revision(meeting, "app-1", "application_audio", false)}, meeting,
                                          directory, catalog)
                    .empty())
        << "empty revision";
    EXPECT_TRUE(SentimentPlanner::enqueue({}, meeting, directory, catalog).empty());
    // A copy keeps the meeting's ID, so the revision still belongs to it and the state alone
    // prevents the planning.
    Meeting recording = meeting;
    recording.state = SessionState::recording;
    EXPECT_TRUE(
        SentimentPlanner::enqueue({revision(meeting, "app-1", "application_audio")}, recording, directory, catalog)
            .empty());
    Meeting other = meeting;
    // finishedMeeting makes a meeting with an ID of its own on each call, so this revision does
    // not belong to the one it is offered to.
    EXPECT_TRUE(SentimentPlanner::latestRevisions({revision(finishedMeeting(), "x", "application_audio")}, other)
                    .empty())
        << "a revision of another meeting";
    EXPECT_TRUE(catalog.processingJobs().empty());
    // Checked after all the empty calls: even the requests directory must not appear when there is
    // nothing to put in it.
    EXPECT_FALSE(fs::exists(ProcessingPlanner::requestsDirectory(directory)));
}

TEST_F(SentimentPlannerTest, CopiesTheMarkersIdentityDirectory) {
    const Meeting meeting = finishedMeeting();
    const fs::path directory = archive.create(meeting);
    ProcessingArchiveRelocation::Provenance marker;
    marker.meetingID = meeting.id();
    marker.directory = directory.string();
    marker.identityDirectory = "/old/library/meeting";
    // The marker must lie in the meeting folder before enqueue runs, because that is where the
    // planner finds it. Without one, as in the first test, the request has no identity directory.
    Archive::encode(marker, directory / ProcessingArchiveRelocation::markerName);
    const auto ids =
        SentimentPlanner::enqueue({revision(meeting, "app-1", "application_audio")}, meeting, directory, catalog);
    ASSERT_EQ(ids.size(), 1u);
    // The value is checked twice, in the catalog's job and in the request file, because the two
    // are stored separately.
    EXPECT_EQ(requests()[0].identityDirectory, "/old/library/meeting");
    EXPECT_EQ(Archive::decode<ProcessingRequest>(ProcessingPlanner::requestsDirectory(directory) / (ids[0] + ".json"))
                  .identityDirectory,
              "/old/library/meeting");
}

TEST_F(SentimentPlannerTest, AMeetingFolderRemovedMeanwhileIsNotRecreated) {
    const Meeting meeting = finishedMeeting();
    const fs::path directory = archive.create(meeting);
    // The folder goes away between creating the meeting and planning. Creating the requests
    // directory along with its missing parents would bring the deleted meeting back, so an ENOENT
    // error is expected instead.
    fs::remove_all(directory);
    try {
        SentimentPlanner::enqueue({revision(meeting, "app-1", "application_audio")}, meeting, directory, catalog);
        FAIL() << "planned";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_FALSE(fs::exists(directory));
}

} // namespace
} // namespace mirvak
