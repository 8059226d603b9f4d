/*
 * Runs the synced folder uploader on real files in a temporary folder that holds a library, a
 * synced folder and a prepared package. The uploader copies the package chunk by chunk into a
 * hidden partial file, verifies the digest and then renames it to its final name. The tests follow
 * that path through success, resuming and cancelling, and then through the refusals. What they
 * check above all is what is left on disk, since a file that is already there must not be replaced
 * and a partial copy must stay usable for the next attempt.
 */
#include "Mirvak/cloud/SyncedFolderUploader.h"

#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <stop_token>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

const std::string outsideArchive = "Choose a synced folder outside the recording archive.";
const std::string partialDiffers = "A partial backup does not match this upload. No file was replaced.";
// 1048576 bytes, the step in which the copy advances and reports progress.
constexpr std::int64_t mebibyte = 1 << 20;

// Gives the text of an upload error without its kind, or "errno N" for a failed system call. A
// cancellation is not caught here, so the cancel test checks for it with EXPECT_THROW.
template <class Call>
std::string failureOf(Call&& call) {
    try {
        call();
    } catch (const CloudUploadError& error) {
        return error.description();
    } catch (const PosixError& error) {
        return "errno " + std::to_string(error.code());
    }
    return "(nothing thrown)";
}

std::string noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// A library, a synced folder beside it and a package of 2.5 MiB.
class SyncedFolderUploaderTest : public ::testing::Test {
public:
    SyncedFolderUploaderTest() {
        fs::create_directories(library());
        fs::create_directories(synced());
        // 2621440 bytes: two full chunks and a half one, so that a copy passes through both a
        // chunk boundary and a short end.
        packageBytes = noise(5 * mebibyte / 2, 3);
        writeFile(folder.path() / "cache" / "Mirvak-x.zip", packageBytes);
        package = {folder.path() / "cache" / "Mirvak-x.zip", static_cast<std::int64_t>(packageBytes.size()),
                   sha256Hex(packageBytes)};
        // The bookmark inside the job is made from the synced folder, so the folder has to be
        // created before this.
        job = jobFor(Uuid::random().text());
    }

    fs::path library() const { return folder.path() / "Mirvak"; }
    fs::path synced() const { return folder.path() / "Synced"; }
    // Holds the job ID besides the meeting ID, so two jobs of one meeting get separate files. The
    // partial name needs the job ID alone, and its leading dot hides it.
    fs::path finalFile(const CloudUploadJob& of) const {
        return synced() / ("Mirvak-" + of.meetingID + "-" + of.id + ".zip");
    }
    fs::path partialFile(const CloudUploadJob& of) const { return synced() / (".mirvak-" + of.id + ".partial"); }

    // Makes the bookmark at the time of the call. It refers to the folder that exists then, and a
    // folder put at the same path later does not satisfy it.
    CloudUploadJob jobFor(std::string id) const {
        CloudUploadJob made;
        made.id = std::move(id);
        made.meetingID = meeting;
        made.phase = CloudUploadPhase::uploading;
        made.folderBookmark = CloudFolderBookmark::make(synced());
        return made;
    }

    // Runs the upload, keeping each report.
    CloudUploadReceipt run(SyncedFolderUploader& uploader, const CloudUploadJob& of, std::stop_token stop = {}) {
        return uploader.upload(
            package, of, [&](const CloudUploadCheckpoint& checkpoint) { reports.push_back(checkpoint.uploadedBytes); },
            stop);
    }

    // Declared first because the uploader's initializer at the end takes its path from it.
    test::TemporaryFolder folder;
    std::string meeting = Uuid::random().text();
    std::string packageBytes;
    CloudPreparedPackage package;
    CloudUploadJob job;
    std::vector<std::int64_t> reports;
    SyncedFolderUploader uploader{folder.path() / "Mirvak"};
};

TEST_F(SyncedFolderUploaderTest, CopiesInChunksAndPublishesTheVerifiedFile) {
    const CloudUploadReceipt receipt = run(uploader, job);
    EXPECT_EQ(receipt.localURL, finalFile(job));
    EXPECT_FALSE(receipt.fileID);
    EXPECT_EQ(readFile(finalFile(job)), packageBytes);
    EXPECT_FALSE(fs::exists(partialFile(job)));
    // Readable and writable by the owner alone. The mask drops the special bits, such as
    // set-user-ID, from the comparison.
    EXPECT_EQ(fs::status(finalFile(job)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(reports, (std::vector<std::int64_t>{mebibyte, 2 * mebibyte, package.bytes}));

    // Done already: the same digest comes back at once, without progress.
    reports.clear();
    EXPECT_EQ(run(uploader, job).localURL, finalFile(job));
    EXPECT_TRUE(reports.empty());

    // A second job of the meeting writes a file of its own.
    const CloudUploadJob second = jobFor(Uuid::random().text());
    EXPECT_EQ(run(uploader, second).localURL, finalFile(second));
    EXPECT_NE(finalFile(second), finalFile(job));
    EXPECT_EQ(readFile(finalFile(second)), packageBytes);
}

TEST_F(SyncedFolderUploaderTest, ResumesAMatchingPartialFile) {
    // A correct prefix of 1048586 bytes, deliberately not a multiple of the chunk size: resuming
    // goes on from the actual length and does not round down to a chunk.
    writeFile(partialFile(job), packageBytes.substr(0, mebibyte + 10));
    run(uploader, job);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 2 * mebibyte + 10) << "existing length plus one chunk";
    EXPECT_EQ(reports.back(), package.bytes);
    EXPECT_EQ(readFile(finalFile(job)), packageBytes);
}

TEST_F(SyncedFolderUploaderTest, ACancelledCopyKeepsWhatWasReportedForTheNextAttempt) {
    std::stop_source stop;
    // Calls upload directly instead of run(), because the callback must also request the stop.
    // That happens at the first report, and the copy ends before a second chunk is written.
    EXPECT_THROW(uploader.upload(
                     package, job,
                     [&](const CloudUploadCheckpoint& checkpoint) {
                         reports.push_back(checkpoint.uploadedBytes);
                         stop.request_stop();
                     },
                     stop.get_token()),
                 CancellationError);
    EXPECT_EQ(reports, std::vector<std::int64_t>{mebibyte});
    // The partial file holds exactly the bytes that were reported, so the next attempt starts at 1
    // MiB and its first report is 2 MiB.
    EXPECT_EQ(readFile(partialFile(job)), packageBytes.substr(0, mebibyte));
    reports.clear();
    run(uploader, job);
    EXPECT_EQ(reports.front(), 2 * mebibyte);
    EXPECT_EQ(readFile(finalFile(job)), packageBytes);
}

TEST_F(SyncedFolderUploaderTest, UploadsThatAreRefused) {
    // name | fixture (may change the job and the package) | the text | whether a copy was under
    // way, so that the partial file stays with what was copied (otherwise nothing changes on disk)
    struct Case {
        const char* name;
        // Takes the fixture by reference to the base class. That works because the fixture's
        // members are public; protected ones could not be reached this way from the derived test
        // class.
        std::function<void(SyncedFolderUploaderTest&, CloudUploadJob&, CloudPreparedPackage&)> make;
        std::string message;
        bool copied = false;
    };
    using T = SyncedFolderUploaderTest;
    const std::vector<Case> cases = {
        {"no folder bookmark", [](T&, CloudUploadJob& j, CloudPreparedPackage&) { j.folderBookmark.reset(); },
         "Choose a synced folder in Settings."},
        {"a folder that was replaced",
         [](T& t, CloudUploadJob&, CloudPreparedPackage&) {
             // The old folder keeps its identity under the new name, and another one now stands at
             // the path. A matching path alone is not accepted.
             fs::rename(t.synced(), t.folder.path() / "Old");
             fs::create_directory(t.synced());
         },
         "Choose the synced folder again in Settings, then upload a new copy."},
        {"bytes that are no bookmark", [](T&, CloudUploadJob& j, CloudPreparedPackage&) { j.folderBookmark = "x"; },
         "Choose the synced folder again in Settings, then upload a new copy."},
        {"a bookmark of the library", [](T& t, CloudUploadJob& j, CloudPreparedPackage&) { j.folderBookmark = CloudFolderBookmark::make(t.library()); },
         outsideArchive},
        {"a different final file",
         [](T& t, CloudUploadJob& j, CloudPreparedPackage&) { writeFile(t.finalFile(j), "someone else's"); },
         "A different backup already exists at the destination. No file was replaced."},
        {"one changed byte in the partial file",
         [](T& t, CloudUploadJob& j, CloudPreparedPackage&) {
             // Flips one bit 50 bytes into the second chunk, so comparing just the first chunk or
             // the length would miss it.
             std::string start = t.packageBytes.substr(0, mebibyte + 100);
             start[mebibyte + 50] = static_cast<char>(start[mebibyte + 50] ^ 1);
             writeFile(t.partialFile(j), start);
         },
         partialDiffers},
        {"a partial file longer than the package",
         [](T& t, CloudUploadJob& j, CloudPreparedPackage&) { writeFile(t.partialFile(j), t.packageBytes + "x"); },
         "A partial backup does not match this upload. Choose another folder."},
        {"a symbolic link at the partial file's path",
         [](T& t, CloudUploadJob& j, CloudPreparedPackage&) {
             // The target is empty, and an empty file would be a valid start of any package. The
             // refusal is therefore due to the link and not to the content.
             writeFile(t.folder.path() / "target", "");
             fs::create_symlink(t.folder.path() / "target", t.partialFile(j));
         },
         "The synced folder is unavailable or read-only."},
        {"a hard link at the partial file's path",
         [](T& t, CloudUploadJob& j, CloudPreparedPackage&) {
             // Again empty, so nothing but the second name of the same file can cause the refusal.
             // Writing to it would change the file under its other name too.
             writeFile(t.folder.path() / "target", "");
             fs::create_hard_link(t.folder.path() / "target", t.partialFile(j));
         },
         "The partial backup is unsafe. Choose another folder."},
        {"a FIFO at the partial file's path",
         [](T& t, CloudUploadJob& j, CloudPreparedPackage&) {
             // Opening a FIFO can block until the other end is opened, so this row also shows that
             // the uploader returns.
             ASSERT_EQ(::mkfifo(t.partialFile(j).c_str(), 0600), 0);
         },
         "The partial backup is unsafe. Choose another folder."},
        {"a package shorter than recorded",
         [](T& t, CloudUploadJob&, CloudPreparedPackage& p) {
             // Leaves 1048577 of the recorded 2621440 bytes. The shortage shows while copying,
             // after a partial file exists.
             writeFile(p.url, t.packageBytes.substr(0, mebibyte + 1));
         },
         "The prepared copy is incomplete.", true},
        {"a digest that does not match",
         [](T&, CloudUploadJob&, CloudPreparedPackage& p) { p.sha256 = sha256Hex("something else"); },
         "The copied backup could not be verified. Retry without changing the originals.", true},
        {"a package that is a link",
         [](T& t, CloudUploadJob&, CloudPreparedPackage& p) {
             // The link has to be made while the URL still names the real file; only then is the
             // URL pointed at the link.
             fs::create_symlink(p.url, t.folder.path() / "link.zip");
             p.url = t.folder.path() / "link.zip";
         },
         "A backup input is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncedFolderUploaderTest& t = *this;
        // Starts each row from an empty tree, as the rows rename folders and leave files behind.
        // The package is written to the same path with the same bytes, so the recorded package
        // still fits.
        fs::remove_all(t.folder.path());
        fs::create_directories(t.library());
        fs::create_directories(t.synced());
        writeFile(t.folder.path() / "cache" / "Mirvak-x.zip", t.packageBytes);
        // Made after the synced folder was recreated; a bookmark from before would refer to a
        // folder that is gone.
        CloudUploadJob caseJob = t.jobFor(Uuid::random().text());
        CloudPreparedPackage casePackage = t.package;
        c.make(t, caseJob, casePackage);
        // A FIFO would stall the reading of the folder's contents.
        const bool fifo = fs::is_fifo(fs::symlink_status(t.partialFile(caseJob)));
        // Taken after the row's own changes, so the comparison below shows just what the upload
        // did.
        const auto before = fifo ? std::map<std::string, std::string>() : test::folderContents(t.folder.path());
        reports.clear();
        EXPECT_EQ(failureOf([&] {
                      uploader.upload(casePackage, caseJob, [&](const CloudUploadCheckpoint&) {}, {});
                  }),
                  c.message);
        if (c.copied) {
            EXPECT_FALSE(fs::exists(t.finalFile(caseJob))) << "nothing published";
            EXPECT_TRUE(fs::exists(t.partialFile(caseJob))) << "the partial file stays";
        } else if (fifo) {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(t.partialFile(caseJob))));
        } else {
            EXPECT_EQ(test::folderContents(t.folder.path()), before) << "nothing changed";
        }
    }
}

TEST_F(SyncedFolderUploaderTest, AFileAppearingAtTheFinalNameIsNeverReplaced) {
    SyncedFolderUploader::Hooks hooks;
    // Runs when the copy is complete and verified but not yet renamed, the moment in which another
    // program could create the final file. An ordinary rename would replace that file; here it
    // must fail with EEXIST.
    hooks.beforeRename = [&] { writeFile(finalFile(job), "arrived meanwhile"); };
    SyncedFolderUploader racing(library(), hooks);
    EXPECT_EQ(failureOf([&] { run(racing, job); }), "errno " + std::to_string(EEXIST));
    EXPECT_EQ(readFile(finalFile(job)), "arrived meanwhile");
    EXPECT_EQ(readFile(partialFile(job)), packageBytes) << "the verified copy stays for the next attempt";
}

// A folder is refused when it is the library, lies inside it or contains it, since the last would
// also put backups and recordings in one tree. A plain file and a relative path get the same text.
// The synced folder beside the library passes.
TEST_F(SyncedFolderUploaderTest, FoldersThatAreRefused) {
    writeFile(folder.path() / "file", "x");
    fs::create_directories(library() / "2024");
    // folder | the text, "" for accepted
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {library(), outsideArchive},
        {library() / "2024", outsideArchive},
        {folder.path(), outsideArchive},
        {folder.path() / "file", outsideArchive},
        {"relative/folder", outsideArchive},
        {synced(), ""},
    };
    for (const auto& [candidate, message] : cases) {
        SCOPED_TRACE(candidate.string());
        EXPECT_EQ(failureOf([&] { uploader.validate(candidate); }), message.empty() ? "(nothing thrown)" : message);
    }
    // The link's own path lies beside the library, so comparing the paths as written would accept
    // it.
    fs::create_directory_symlink(library() / "2024", folder.path() / "into-library");
    EXPECT_EQ(failureOf([&] { uploader.validate(folder.path() / "into-library"); }), outsideArchive)
        << "compared with links resolved";
}

} // namespace
} // namespace mirvak
