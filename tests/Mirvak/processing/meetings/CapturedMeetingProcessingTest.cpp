// Planning and original-media verification on meetings the application's
// capture worker really recorded: real segment files, manifests and
// journals, not hand-made ones.

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/OriginalMediaVerifier.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using Status = OriginalMediaVerificationStatus;
using testing::ElementsAre;
using testing::IsEmpty;

// Checks job planning and media verification against recordings made on the spot. The planning
// test enqueues a meeting during and after its recording, then lets reconcile() rebuild the queue
// of a copied meeting in an empty catalog from its request files. The verification tests share one
// recording and damage copies of it: freshCopy() makes the copy and sets the library root that
// verify() passes on, so it has to run first. File names are sorted here because a directory is
// listed in no fixed order.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CapturedMeetingPlanning, JobsRequestFilesAndReconcile) {
    TemporaryFolder folder;
    const fs::path root = folder.path() / "Library";
    Catalog catalog(folder.path() / "catalog.sqlite");
    // The arguments other than meeting and folder are fixed, so two calls for one meeting can be
    // expected to give equal ids.
    auto enqueue = [&](const Meeting& meeting, const fs::path& directory) {
        return ProcessingPlanner::enqueue(meeting, directory, "/models/en-us", std::string(64, 'f'), "en", catalog);
    };

    // While the worker records, nothing is planned.
    std::vector<std::string> plannedWhileRecording = {"(not asked)"};
    // The starting value is not empty, so the IsEmpty check below also fails if the callback never
    // ran.
    const fs::path directory = recordMeeting(root, [&](const fs::path& recording) {
        plannedWhileRecording = enqueue(Archive::read(recording), recording);
    });
    EXPECT_THAT(plannedWhileRecording, IsEmpty());
    // Planning during the recording must leave no trace on disk either, not even an empty requests
    // folder.
    EXPECT_FALSE(fs::exists(ProcessingPlanner::requestsDirectory(directory)));

    // Finished: one job for the application's audio (the window's video is
    // never transcribed), the same ids the second time, one file each.
    const Meeting meeting = Archive::read(directory);
    const auto ids = enqueue(meeting, directory);
    ASSERT_EQ(ids.size(), 1u);
    // Planning again may neither add a request file nor a second job; the file list and the job
    // count below hold after both calls.
    EXPECT_EQ(enqueue(meeting, directory), ids);
    EXPECT_THAT(filesIn(ProcessingPlanner::requestsDirectory(directory)), ElementsAre(ids[0] + ".json"));
    const auto request =
        Archive::decode<ProcessingRequest>(ProcessingPlanner::requestsDirectory(directory) / (ids[0] + ".json"));
    EXPECT_EQ(request.sourceID, "application_audio");
    // The fingerprint is worked out again from the finished meeting's segments, which ties the
    // request to exactly this audio.
    EXPECT_EQ(request.inputFingerprint,
              ProcessingPlanner::fingerprint(ProcessingPlanner::segments(meeting, "application_audio")));
    EXPECT_EQ(catalog.processingJobs().size(), 1u);

    // A second meeting (a copy of the recording under another id) has a
    // request file of the first one copied in: reconcile reports it and
    // queues the second meeting's own job.
    const fs::path second = directory.parent_path() / (directory.filename().string() + "-copy");
    fs::copy(directory, second, fs::copy_options::recursive);
    // The copy brought the first meeting's requests along. They go, so that the second meeting's
    // folder starts without any and the foreign file is put in on purpose further down.
    fs::remove_all(ProcessingPlanner::requestsDirectory(second));
    nlohmann::json manifest = json::parse([&] {
        std::ifstream input(second / "manifest.json");
        return std::string(std::istreambuf_iterator<char>(input), {});
    }());
    // The id has to change before the copy is read and enqueued, or the job would be planned for
    // the first meeting again.
    manifest["id"] = "SECOND-MEETING";
    Archive::encodeJson(manifest, second / "manifest.json");
    const Meeting copy = Archive::read(second);
    const auto secondIDs = enqueue(copy, second);
    ASSERT_EQ(secondIDs.size(), 1u);
    // Done after the second enqueue(), so the folder exists and holds both files. copy_file()
    // refuses to overwrite, so this also fails if the two meetings had been given the same request
    // id.
    fs::copy_file(ProcessingPlanner::requestsDirectory(directory) / (ids[0] + ".json"),
                  ProcessingPlanner::requestsDirectory(second) / (ids[0] + ".json"));

    // This catalog has seen neither meeting, so a job found in it after reconcile() can only come
    // from the request files.
    Catalog fresh(folder.path() / "fresh.sqlite");
    std::vector<std::string> issues;
    ProcessingPlanner::reconcile(second, fresh, false, [&](const std::string& line) { issues.push_back(line); });
    // A foreign request is reported as one line and does not stop the second meeting's own request
    // from being queued.
    EXPECT_THAT(issues, ElementsAre("Request " + ids[0] + ".json: Processing request belongs to another archive"));
    const auto jobs = fresh.processingJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, secondIDs[0]);
}

// One recorded meeting per test; each case works on its own copy of the
// library.
class CapturedMeetingVerification : public testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so tests run in one process
    // share the recording. Nothing may write into it; changes belong in a freshCopy().
    static void SetUpTestSuite() {
        recording = new TemporaryFolder();
        recorded = recordMeeting(recording->path() / "Library");
    }
    static void TearDownTestSuite() {
        delete recording;
        recording = nullptr;
    }

    // A fresh copy of the recorded library; the copied meeting's folder.
    fs::path freshCopy() {
        // The folders are kept until the fixture goes, so copies made for earlier rows stay on
        // disk while later rows run.
        copies.push_back(std::make_unique<TemporaryFolder>());
        root = copies.back()->path() / "Library";
        fs::copy(recording->path() / "Library", root, fs::copy_options::recursive);
        // The meeting keeps its place below the library: with a recording at a/Library/m and a
        // copy at b/Library, the result is b/Library/m.
        return root / fs::relative(recorded, recording->path() / "Library");
    }

    OriginalMediaVerificationReport verify(const fs::path& directory,
                                           const OriginalMediaVerifier::ProgressCallback& progress = {},
                                           std::stop_token stop = {}) {
        // The manifest is read from disk on each call, so a change to a Meeting in memory counts
        // only once it has been saved.
        const Meeting meeting = Archive::read(directory);
        return verifier.run(directory, root, meeting.id(), meeting.startedAt, progress, stop);
    }

    static inline TemporaryFolder* recording = nullptr;
    static inline fs::path recorded;
    std::vector<std::unique_ptr<TemporaryFolder>> copies;
    // The library of the latest freshCopy(), empty before the first one. verify() hands it to the
    // verifier together with the meeting's folder, so the two must belong to the same copy.
    fs::path root;
    OriginalMediaVerifier verifier;
};

TEST_F(CapturedMeetingVerification, EveryStatus) {
    // Each row changes a fresh copy (the manifest, or the file of the first
    // segment, "target"), may act during the run through the progress
    // callback, and expects a status and detail for the target (and the
    // others verified unless noted).
    struct Context {
        fs::path directory;
        Meeting meeting;
        // A copy of the first segment's file name, taken before the row changes anything.
        std::string target;
    };
    struct Row {
        const char* name;
        // Runs once, between copying the library and starting the verification; may be empty.
        std::function<void(Context&)> before;
        // Runs inside each progress report, so it can act on the files in the middle of the run;
        // may be empty.
        std::function<void(Context&, const OriginalMediaVerificationProgress&)> during;
        Status status;
        std::optional<std::string> detail;
        bool othersVerified = true;
    };
    auto saveManifest = [](Context& c) { Archive::save(c.meeting, c.directory); };
    auto resize = [](std::int64_t delta) {
        // The delta is captured by value because the returned function runs long after resize()
        // has ended. The sum is signed so that -1 works: 1000 bytes become 999.
        return [delta](Context& c) {
            const fs::path file = c.directory / c.target;
            fs::resize_file(file, static_cast<std::uintmax_t>(static_cast<std::int64_t>(fs::file_size(file)) + delta));
        };
    };
    const Row rows[] = {
        {"untouched", {}, {}, Status::verified, std::nullopt},
        {"truncated", resize(-1), {}, Status::sizeMismatch, "The file size differs from the saved byte count."},
        {"oneByteLonger", resize(1), {}, Status::sizeMismatch, "The file size differs from the saved byte count."},
        {"missing", [](Context& c) { fs::remove(c.directory / c.target); }, {}, Status::missing, "The original file is missing."},
        {"oneByteChanged",
         [](Context& c) {
             // Opened for reading and writing, the file keeps its contents. Flipping bits with a
             // mask other than zero always gives a different byte, and the length stays the same,
             // so the checksum alone can tell. The seekp() is needed before writing: a file stream
             // must be repositioned between a read and a write.
             std::fstream file(c.directory / c.target, std::ios::in | std::ios::out | std::ios::binary);
             file.seekg(100);
             const char byte = static_cast<char>(file.get() ^ 0x5a);
             file.seekp(100);
             file.put(byte);
         },
         {},
         Status::hashMismatch,
         "The file's SHA-256 differs from the saved checksum."},
        {"uppercaseChecksum",
         [&](Context& c) {
             // A reference into the context's meeting, so saveManifest() writes the changed
             // digest. The file is untouched and must still verify: the letter case of the hex
             // digits does not matter.
             auto& digest = c.meeting.segments[0].sha256;
             std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
             saveManifest(c);
         },
         {},
         Status::verified,
         std::nullopt},
        {"symbolicLinkToACopy",
         [](Context& c) {
             fs::rename(c.directory / c.target, c.directory / "elsewhere.mov");
             fs::create_symlink("elsewhere.mov", c.directory / c.target);
         },
         {},
         Status::unsupported,
         "The original could not be opened as a regular file."},
        {"folder",
         [](Context& c) {
             // The file has to go first, since a folder cannot be created under a name that a file
             // holds. The status is the same as for the link above, but the detail differs.
             fs::remove(c.directory / c.target);
             fs::create_directory(c.directory / c.target);
         },
         {},
         Status::unsupported,
         "Only regular original files can be checked."},
        {"duplicateNames",
         [&](Context& c) {
             // Two segments now claim one file. The second one's result carries the target's name
             // too, which is why this row excuses results with that name from being verified.
             c.meeting.segments[1].file = c.target;
             saveManifest(c);
         },
         {},
         Status::unsupported,
         "The saved file reference or checksum metadata is unsupported.",
         false},
        {"appendedWhileHashed", {}, [](Context& c, const OriginalMediaVerificationProgress& progress) {
             // Waiting for bytes to have been read puts the change after the reading began; an
             // earlier one would look like a plain size mismatch. The temporary stream closes at
             // the end of the statement, so the added bytes are in the file before the verifier
             // goes on.
             if (progress.currentFile == c.target && progress.bytesRead > 0) {
                 std::ofstream(c.directory / c.target, std::ios::app | std::ios::binary) << "more";
             }
         },
         Status::changedDuringRead,
         "The file changed while checking. Run verification again."},
        {"replacedByRenameAfterItVerified", {}, [](Context& c, const OriginalMediaVerificationProgress& progress) {
             // A report without a current file comes while no file is being read. The replacement
             // has the same bytes and length, so neither size nor checksum gives it away, only
             // that another file now stands under the name.
             if (!progress.currentFile) {
                 fs::copy_file(c.directory / c.target, c.directory / "replacement.mov");
                 fs::rename(c.directory / "replacement.mov", c.directory / c.target);
             }
         },
         Status::changedDuringRead,
         "The file changed while checking. Run verification again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path directory = freshCopy();
        Context context{directory, Archive::read(directory), {}};
        // Set before the row's change runs, as those functions find the file through it.
        context.target = context.meeting.segments[0].file;
        if (row.before) {
            row.before(context);
        }
        const auto report = verify(context.directory, [&](const OriginalMediaVerificationProgress& progress) {
            if (row.during) {
                row.during(context, progress);
            }
        });
        // Stops the row here if results are missing, since the checks below index into both lists.
        ASSERT_EQ(report.results.size(), context.meeting.segments.size());
        const auto& target = report.results[0];
        EXPECT_EQ(target.file, context.target);
        EXPECT_EQ(target.status, row.status);
        EXPECT_EQ(target.detail, row.detail);
        // The expected size comes from the manifest, so it is reported even where the file is
        // missing or is a folder.
        EXPECT_EQ(target.expectedBytes, context.meeting.segments[0].bytes);
        for (std::size_t index = 1; index < report.results.size(); ++index) {
            // With othersVerified false, just the results that share the target's name are passed
            // over; the remaining ones must still verify.
            if (row.othersVerified || report.results[index].file != context.target) {
                EXPECT_EQ(report.results[index].status, Status::verified) << report.results[index].file;
            }
        }
        EXPECT_EQ(report.allVerified(), row.status == Status::verified);
    }
}

// One extra byte rules the first file out by its size, so its contents are never hashed. With
// segments of 1000 and 500 bytes the file grows to 1001, the total stays 1500 as saved, and the
// last report shows 500 bytes read.
TEST_F(CapturedMeetingVerification, SizesAreReportedAndALongerFileIsNotRead) {
    const fs::path directory = freshCopy();
    const Meeting meeting = Archive::read(directory);
    std::int64_t total = 0;
    for (const Segment& segment : meeting.segments) {
        total += segment.bytes;
    }
    fs::resize_file(directory / meeting.segments[0].file, static_cast<std::uintmax_t>(meeting.segments[0].bytes + 1));
    // Each report overwrites the one before, leaving the final one; it stays empty if no progress
    // was reported.
    std::optional<OriginalMediaVerificationProgress> last;
    const auto report = verify(directory, [&](const auto& progress) { last = progress; });
    EXPECT_EQ(report.results[0].actualBytes, meeting.segments[0].bytes + 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->totalBytes, total);
    EXPECT_EQ(last->bytesRead, total - meeting.segments[0].bytes);
}

TEST_F(CapturedMeetingVerification, CancellingWhileAFileIsHashedEndsTheRun) {
    const fs::path directory = freshCopy();
    const Meeting meeting = Archive::read(directory);
    std::stop_source stop;
    auto cancelMidFile = [&](const OriginalMediaVerificationProgress& progress) {
        // The stop is requested from within the first file's reading, so the run has to notice it
        // there and not merely before it starts.
        if (progress.currentFile == meeting.segments[0].file && progress.bytesRead > 0) {
            stop.request_stop();
        }
    };
    EXPECT_THROW(verify(directory, cancelMidFile, stop.get_token()), CancellationError);
    // Through the verifier's executor as well.
    std::stop_source again;
    // A second stop source is needed, as one that has been asked to stop stays that way and would
    // end this run before it read anything.
    auto future = verifier.verify(
        directory, root, meeting.id(), meeting.startedAt,
        [&](const OriginalMediaVerificationProgress& progress) {
            if (progress.bytesRead > 0) {
                again.request_stop();
            }
        },
        again.get_token());
    // get() waits for the run to end and rethrows its exception here, which also keeps the stop
    // source alive for as long as the callback uses it.
    EXPECT_THROW(future.get(), CancellationError);
}

} // namespace
} // namespace mirvak::test
