/*
 * Checks the verifier that compares a meeting's original media files with the sizes and SHA-256
 * digests saved in its manifest. The fixture writes a meeting with two small files whose metadata
 * is correct, and each test changes the meeting, the manifest, the location or the request before
 * running the verifier. Changes to the in-memory meeting reach the verifier only once they are
 * saved, since it reads the manifest from disk. A segment that cannot be checked gets a status in
 * the report, while a problem with the meeting as a whole raises a failure and gives no report.
 */
#include "MirvakCore/processing/OriginalMediaVerifier.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "tests/MirvakCore/processing/ProcessingTestMeetings.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Status = OriginalMediaVerificationStatus;
using testing::ElementsAre;

// Catches only the refusals that carry a message for the user. Cancellation and other errors pass
// through to the test.
std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const OriginalMediaReadIO::Failure& failure) {
        return failure.description();
    }
    return "(no error)";
}

// A finished meeting in a library whose segment files exist with the saved
// sizes and digests.
class OriginalMediaVerifierTest : public testing::Test {
protected:
    // The order matters: the segments must be in the meeting before archive.create() stores it,
    // and the files can be written only once create() has returned the folder. The segments that
    // finishedMeeting() may bring along are cleared first, because no files would exist for them.
    OriginalMediaVerifierTest() {
        meeting.segments.clear();
        addSegment("application_audio", "audio-1.mov", std::string(3000, 'a'));
        addSegment("meeting_view", "video-1.mov", std::string(5000, 'v'));
        directory = archive.create(meeting);
        writeFiles();
    }

    // Derives size and digest from the very bytes that writeFiles() stores, so they match. The
    // start time follows from the segments already present: the first begins at 0 seconds, the
    // second at 10, each lasting 10.
    void addSegment(const std::string& sourceID, const std::string& file, const std::string& bytes) {
        Segment segment = segmentOf(sourceID, static_cast<double>(meeting.segments.size()) * 10, 10);
        segment.file = file;
        segment.bytes = static_cast<std::int64_t>(bytes.size());
        segment.sha256 = sha256Hex(bytes);
        meeting.segments.push_back(segment);
        contents[file] = bytes;
    }

    void writeFiles() {
        for (const auto& [file, bytes] : contents) {
            std::ofstream(directory / file, std::ios::binary) << bytes;
        }
    }

    void save() { Archive::save(meeting, directory); }

    // Runs the verifier on the calling thread. Without an explicit id or start time it asks for
    // the meeting as it is in memory, so a test has to pass them only when the request itself
    // should differ.
    OriginalMediaVerificationReport verify(const OriginalMediaVerifier::ProgressCallback& progress = {},
                                           std::optional<std::string> id = std::nullopt,
                                           std::optional<Date> startedAt = std::nullopt) {
        return verifier.run(directory, root, id.value_or(meeting.id()), startedAt.value_or(meeting.startedAt),
                            progress);
    }

    static std::vector<Status> statuses(const OriginalMediaVerificationReport& report) {
        std::vector<Status> result;
        for (const auto& r : report.results) {
            result.push_back(r.status);
        }
        return result;
    }

    TemporaryFolder folder;
    fs::path root = folder.path() / "Library";
    Archive archive{root};
    Meeting meeting = finishedMeeting();
    fs::path directory;
    std::map<std::string, std::string> contents;
    OriginalMediaVerifier verifier;
};

TEST_F(OriginalMediaVerifierTest, VerifiesAndReportsProgressInOrder) {
    std::vector<OriginalMediaVerificationProgress> reports;
    const auto report = verify([&](const auto& progress) { reports.push_back(progress); });
    EXPECT_EQ(report.meetingID, meeting.id());
    EXPECT_TRUE(report.allVerified());
    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_EQ(report.results[0].file, "audio-1.mov");
    EXPECT_EQ(report.results[0].actualBytes, 3000);
    EXPECT_FALSE(report.results[0].detail);
    EXPECT_NE(report.results[0].id, report.results[1].id);
    // Before each file, after each file's first chunk, and at the end.
    ASSERT_EQ(reports.size(), 5u);
    // The numbers are files done, files in total, bytes done and bytes in total, then the current
    // file. The total is 3000 + 5000 = 8000. Both files are small enough for a single chunk, which
    // gives one report before and one after reading each, and the fifth closes the run with no
    // current file.
    EXPECT_EQ(reports[0], (OriginalMediaVerificationProgress{0, 2, 0, 8000, "audio-1.mov"}));
    EXPECT_EQ(reports[1], (OriginalMediaVerificationProgress{0, 2, 3000, 8000, "audio-1.mov"}));
    EXPECT_EQ(reports[2], (OriginalMediaVerificationProgress{1, 2, 3000, 8000, "video-1.mov"}));
    EXPECT_EQ(reports[3], (OriginalMediaVerificationProgress{1, 2, 8000, 8000, "video-1.mov"}));
    EXPECT_EQ(reports[4], (OriginalMediaVerificationProgress{2, 2, 8000, 8000, std::nullopt}));

    // The same through the verifier's own executor.
    EXPECT_TRUE(verifier.verify(directory, root, meeting.id(), meeting.startedAt, {}).get().allVerified());
}

TEST_F(OriginalMediaVerifierTest, AMeetingWithoutSegments) {
    meeting.segments.clear();
    save();
    std::vector<OriginalMediaVerificationProgress> reports;
    const auto report = verify([&](const auto& progress) { reports.push_back(progress); });
    EXPECT_TRUE(report.results.empty());
    // With no segments nothing was checked, so the report must not count as verified, although it
    // holds no failed result either.
    EXPECT_FALSE(report.allVerified());
    EXPECT_THAT(reports, ElementsAre(OriginalMediaVerificationProgress{0, 0, 0, 0, std::nullopt}));
}

// References that cannot be checked: no file is opened, nothing is read.
TEST_F(OriginalMediaVerifierTest, UnsupportedReferences) {
    // Each row damages the valid two-segment meeting in one way and lists the status expected for
    // each segment, in order. totalKnown tells whether the total byte count can still be given.
    struct Row {
        const char* name;
        std::function<void(Meeting&)> change;
        std::vector<Status> expected;
        bool totalKnown = true;
    };
    // A fault in one segment leaves the other verifiable. When two segments share an id or a file,
    // both become unsupported, since neither has a better claim to it. A size of 0 also makes the
    // byte total unknown, while a bad digest or path leaves it known. The last row is the
    // counterpart: hex digits in capitals are still a valid digest.
    const Row rows[] = {
        {"shortDigest", [](Meeting& m) { m.segments[0].sha256.pop_back(); }, {Status::unsupported, Status::verified}},
        {"longDigest", [](Meeting& m) { m.segments[0].sha256 += "0"; }, {Status::unsupported, Status::verified}},
        {"nonHexDigest", [](Meeting& m) { m.segments[0].sha256[5] = 'g'; }, {Status::unsupported, Status::verified}},
        {"zeroBytes", [](Meeting& m) { m.segments[0].bytes = 0; }, {Status::unsupported, Status::verified}, false},
        {"pathIntoSubfolder", [](Meeting& m) { m.segments[0].file = "sub/audio-1.mov"; }, {Status::unsupported, Status::verified}},
        {"pathOutOfTheFolder", [](Meeting& m) { m.segments[0].file = "../audio-1.mov"; }, {Status::unsupported, Status::verified}},
        {"dotDot", [](Meeting& m) { m.segments[0].file = ".."; }, {Status::unsupported, Status::verified}},
        {"emptySourceID", [](Meeting& m) { m.segments[0].sourceID.clear(); }, {Status::unsupported, Status::verified}},
        {"duplicateIDs", [](Meeting& m) { m.segments[1].id = m.segments[0].id; }, {Status::unsupported, Status::unsupported}},
        {"sameFileTwice", [](Meeting& m) { m.segments[1].file = m.segments[0].file; }, {Status::unsupported, Status::unsupported}},
        {"sourceListedTwice", [](Meeting& m) { m.sources.push_back(m.sources[1]); }, {Status::unsupported, Status::verified}},
        {"unknownSource", [](Meeting& m) { m.segments[1].sourceID = "gone"; }, {Status::verified, Status::unsupported}},
        {"uppercaseDigest",
         [](Meeting& m) {
             std::transform(m.segments[0].sha256.begin(), m.segments[0].sha256.end(), m.segments[0].sha256.begin(),
                            ::toupper);
         },
         {Status::verified, Status::verified}},
    };
    const Meeting original = meeting;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows must not build on each other, so each starts from the undamaged meeting.
        meeting = original;
        row.change(meeting);
        save();
        std::optional<OriginalMediaVerificationProgress> last;
        const auto report = verify([&](const auto& progress) { last = progress; });
        EXPECT_EQ(statuses(report), row.expected);
        for (const auto& result : report.results) {
            if (result.status == Status::unsupported) {
                EXPECT_EQ(result.detail, "The saved file reference or checksum metadata is unsupported.");
                // No size is reported, because the file was not opened.
                EXPECT_FALSE(result.actualBytes);
            }
        }
        // The last report is read without a check, relying on the verifier to report at least once
        // per run.
        EXPECT_EQ(last->totalBytes.has_value(), row.totalKnown);
    }
}

TEST_F(OriginalMediaVerifierTest, TheMeetingMustBeTheOneAskedFor) {
    struct Row {
        const char* name;
        std::function<void(Meeting&, std::string& id, Date& start)> change;
        const char* message;
    };
    const Date start = Date::parseISO8601("2024-05-01T09:30:00Z");
    // The start times are compared by whole second, not by distance. The meeting starts at
    // 09:30:00.25: asking for 09:30:00.9 is accepted, while 09:29:59.9 is refused although it is
    // nearer, because it falls in the second before.
    meeting.startedAt = Date{start.secondsSince1970 + 0.25};
    const Row rows[] = {
        {"sameSecond", [&](Meeting&, std::string&, Date& s) { s = Date{start.secondsSince1970 + 0.9}; }, nullptr},
        {"otherSecond", [&](Meeting&, std::string&, Date& s) { s = Date{start.secondsSince1970 - 0.1}; },
         "The meeting identity or archive format changed. Reopen the meeting before checking."},
        {"notFinite", [&](Meeting&, std::string&, Date& s) { s = Date{std::numeric_limits<double>::infinity()}; },
         "The meeting identity or archive format changed. Reopen the meeting before checking."},
        {"emptyID", [&](Meeting&, std::string& id, Date&) { id.clear(); },
         "The meeting identity or archive format changed. Reopen the meeting before checking."},
        {"otherID", [&](Meeting&, std::string& id, Date&) { id = "other"; },
         "The meeting identity or archive format changed. Reopen the meeting before checking."},
        {"recording", [&](Meeting& m, std::string&, Date&) { m.state = SessionState::recording; },
         "Originals can be verified after recording has finished."},
        {"paused", [&](Meeting& m, std::string&, Date&) { m.state = SessionState::paused; },
         "Originals can be verified after recording has finished."},
    };
    const Meeting original = meeting;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        meeting = original;
        // Id and start time begin as a valid request, so each row is refused for its own change
        // alone. In the recording and paused rows the identity fits, and the state decides.
        std::string id = meeting.id();
        Date asked = start;
        row.change(meeting, id, asked);
        save();
        if (row.message) {
            EXPECT_EQ(failureOf([&] { verify({}, id, asked); }), row.message);
        } else {
            EXPECT_TRUE(verify({}, id, asked).allVerified());
        }
    }
    // Another schema version.
    meeting = original;
    // The last row left a paused meeting on disk. Saving the original again makes the schema
    // version the only thing wrong below.
    save();
    auto object = json::parse(readFile(directory / "manifest.json"));
    // The version is changed in the JSON itself, leaving the rest of the manifest as it was saved.
    object["schemaVersion"] = 2;
    Archive::encodeJson(object, directory / "manifest.json");
    EXPECT_EQ(failureOf([&] { verify({}, meeting.id(), start); }),
              "The meeting identity or archive format changed. Reopen the meeting before checking.");
}

TEST_F(OriginalMediaVerifierTest, TheInventoryMustStayButOtherFieldsMayChange) {
    // A new title during the run: fine.
    auto renameOnce = [&, done = false](const OriginalMediaVerificationProgress&) mutable {
        // The first report comes before the first file is read, so the save falls between the
        // verifier's first look at the manifest and its final comparison. The flag lives in the
        // lambda and limits the save to that first report.
        if (!done) {
            done = true;
            Archive::save(meeting.withTitle("Renamed meanwhile"), directory);
        }
    };
    EXPECT_TRUE(verify(renameOnce).allVerified());

    // A new segment during the run: no verdict.
    meeting = Archive::read(directory);
    auto addOnce = [&, done = false](const OriginalMediaVerificationProgress&) mutable {
        if (!done) {
            done = true;
            // Only a copy grows. The id and start time stay the same, so the run is refused for
            // the added segment and not for a changed identity.
            Meeting grown = meeting;
            grown.segments.push_back(segmentOf("application_audio", 100, 1));
            Archive::save(grown, directory);
        }
    };
    EXPECT_EQ(failureOf([&] { verify(addOnce); }),
              "The original-file inventory changed while checking. Run verification again.");
}

TEST_F(OriginalMediaVerifierTest, OutsideTheLibraryOrInTheTrash) {
    const fs::path trashed = root / ".trash" / "ENTRY";
    fs::create_directories(trashed.parent_path());
    // The whole folder moves, manifest and media included, so its place under .trash is the only
    // reason left for a refusal.
    fs::rename(directory, trashed);
    EXPECT_EQ(failureOf([&] { verifier.run(trashed, root, meeting.id(), meeting.startedAt, {}); }),
              "The meeting is no longer in the available archive.");
    // A relative root gives the other message even for a folder in the trash: the form of the
    // paths is checked before the place.
    EXPECT_EQ(failureOf([&] { verifier.run(trashed, "relative", meeting.id(), meeting.startedAt, {}); }),
              "The meeting must be in the local archive.");
}

TEST_F(OriginalMediaVerifierTest, CancellationBeforeTheRun) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(verifier.run(directory, root, meeting.id(), meeting.startedAt, {}, stop.get_token()),
                 CancellationError);
    // The asynchronous form must hand the same exception to the caller, at the latest when get()
    // is called.
    EXPECT_THROW(verifier.verify(directory, root, meeting.id(), meeting.startedAt, {}, stop.get_token()).get(),
                 CancellationError);
}

TEST(OriginalMediaVerificationStatus, RawValues) {
    for (Status status : allOriginalMediaVerificationStatuses) {
        // Text made from a status must lead back to that status.
        EXPECT_EQ(parseOriginalMediaVerificationStatus(toString(status)), status);
    }
    EXPECT_EQ(toString(Status::changedDuringRead), "changedDuringRead");
    // Parsing is case-sensitive, and unknown text gives an empty result, not an exception.
    EXPECT_FALSE(parseOriginalMediaVerificationStatus("Verified"));
}

} // namespace
} // namespace mirvak
