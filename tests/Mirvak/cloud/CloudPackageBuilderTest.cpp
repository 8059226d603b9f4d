/*
 * Exercises the builder that turns a finalized meeting folder into one ZIP under a cache folder
 * named after the job. The tests build a small library on disk, call prepare(), and then read the
 * package back with libzip or compare the text of the error. A package returned by prepare() is
 * later handed to check(), which has to notice a different job, size or content. Hooks let a test
 * step in after the staging copy or during compression, where changes and cancels are hardest to
 * time. Refused and cancelled runs must leave no job folder behind.
 */
#include "Mirvak/cloud/CloudPackageBuilder.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/cloud/CloudLibraryFixture.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <stop_token>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// These texts are compared whole, so a change of wording in the builder needs the same change
// here.
const std::string notInLiveArchive = "Choose a finalized meeting in the live archive.";
const std::string unsafeFolder = "The meeting folder is unavailable or unsafe.";
const std::string notFinalized =
    "Only finalized meetings can be uploaded. Finish an active or paused recording first.";
const std::string symbolicLinks = "Meeting backups cannot include symbolic links.";
const std::string notText =
    "A meeting file\u2019s name is not valid UTF-8 text. Rename that file, then upload again.";
const std::string unsupportedFile = "A meeting contains an unsupported file.";
const std::string packageChanged =
    "The prepared copy is unavailable or changed. Cancel this job and upload a new snapshot.";

// The text of what `call` throws: a CloudUploadError's description, any
// other mirvak::Error's description after "other: ".
template <class Call>
std::string failureOf(Call&& call) {
    try {
        call();
    } catch (const CloudUploadError& error) {
        return error.description();
    } catch (const Error& error) {
        return "other: " + error.description();
    }
    // This matches none of the expected texts, so a call that wrongly succeeds fails the
    // comparison and says why.
    return "(nothing thrown)";
}

// The entries of a ZIP file: name → contents ("/" ending names are folders).
struct ZipEntry {
    std::string contents;
    std::uint16_t method = 0;
};
std::map<std::string, ZipEntry> entriesOf(const fs::path& file) {
    int error = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive with contradictory
    // headers fails to open here instead of being read leniently.
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(archive, nullptr) << "libzip error " << error;
    std::map<std::string, ZipEntry> entries;
    // The expectation above doesn't stop the function, and the fatal ASSERT form can't be used in
    // one that returns a value, so a failed open has to leave here by hand.
    if (archive == nullptr) {
        return entries;
    }
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t status;
        zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &status);
        ZipEntry entry;
        entry.method = status.comp_method;
        entry.contents.resize(status.size);
        // Folder entries and empty files have no bytes to read, so they are recorded without being
        // opened.
        if (status.size > 0) {
            zip_file_t* opened = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
            EXPECT_EQ(zip_fread(opened, entry.contents.data(), status.size), static_cast<zip_int64_t>(status.size));
            zip_fclose(opened);
        }
        entries.emplace(zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS), std::move(entry));
    }
    // zip_discard closes the archive without writing anything back. The names and contents have
    // been copied into the map by now, so nothing points into the archive.
    zip_discard(archive);
    return entries;
}

// Every file below `folder` with its bytes and its modification time to the
// nanosecond, links not followed.
std::map<std::string, std::string> bytesAndTimes(const fs::path& folder) {
    std::map<std::string, std::string> result = test::folderContents(folder);
    // Folders get a time entry too, so adding or removing a file inside one shows even if the file
    // itself is gone again.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        // The suffix keeps times apart from the entries that hold contents. The nanoseconds have
        // no leading zeros, so 5 ns past second 12 gives "12.5": good for comparing, not a decimal
        // number.
        result[fs::relative(entry.path(), folder).string() + "@mtime"] =
            std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
    }
    return result;
}

class CloudPackageBuilderTest : public ::testing::Test, protected test::CloudLibrary {
protected:
    // The library is a base class and is therefore complete before this member asks it for its
    // paths.
    CloudPackageBuilder builder{root(), cache()};
    std::string job = Uuid::random().text();
};

TEST_F(CloudPackageBuilderTest, MeetingsThatAreRefused) {
    // name | fixture: the folder and the id asked for | the text, or "" for
    // the manifest's own read error passed through
    struct Case {
        const char* name;
        std::function<std::pair<fs::path, std::string>(test::CloudLibrary&)> make;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the root itself",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             return std::pair{t.root(), m.id()};
         },
         notInLiveArchive},
        {"a folder in the trash",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             fs::create_directories(t.root() / ".trash");
             // The meeting and its manifest are moved whole and the id still matches, so its place
             // is the only ground for refusal.
             fs::rename(f, t.root() / ".trash" / f.filename());
             return std::pair{t.root() / ".trash" / f.filename(), m.id()};
         },
         notInLiveArchive},
        {"a folder outside the library",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             fs::rename(f, t.folder.path() / f.filename());
             return std::pair{t.folder.path() / f.filename(), m.id()};
         },
         notInLiveArchive},
        {"a relative path",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             // Relative to the temporary folder the path starts with "Mirvak/", so it names the
             // right meeting only for a process running in that folder.
             return std::pair{fs::relative(f, t.folder.path()), m.id()};
         },
         notInLiveArchive},
        {"a folder reached through a link",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             // Link and target both lie inside the library, so the refusal rests on the link
             // itself and has another text than a folder outside.
             fs::create_directory_symlink(f, f.parent_path() / "alias");
             return std::pair{f.parent_path() / "alias", m.id()};
         },
         unsafeFolder},
        {"a day folder that is a link inside the library",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             const fs::path day = f.parent_path();
             // Here the last part of the path is a real folder and the link sits one level higher.
             // Looking only at the meeting folder itself would miss it.
             fs::rename(day, day.parent_path() / "real-day");
             fs::create_directory_symlink(day.parent_path() / "real-day", day);
             return std::pair{f, m.id()};
         },
         unsafeFolder},
        {"a real location outside the library",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             fs::rename(f, t.folder.path() / "Elsewhere");
             // By its name the path is in the library, but it resolves to a place outside. That
             // gives the live archive text, while links that resolve inside give the unsafe folder
             // text.
             fs::create_directory_symlink(t.folder.path() / "Elsewhere", f);
             return std::pair{f, m.id()};
         },
         notInLiveArchive},
        {"a file, not a folder",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             return std::pair{f / "segment.mov", m.id()};
         },
         unsafeFolder},
        {"an id that does not match",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             // The id is well formed but belongs to no meeting here, and it gets the same text as
             // a meeting in the wrong state.
             return std::pair{f, Uuid::random().text()};
         },
         notFinalized},
        {"an id that is no UUID",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             // The id becomes part of the ZIP's file name, where "../x" would act as a path.
             return std::pair{f, std::string("../x")};
         },
         notFinalized},
        {"a meeting still recording",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting(SessionState::recording);
             return std::pair{f, m.id()};
         },
         notFinalized},
        {"a link inside the folder, even to a file of it",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             fs::create_symlink("../segment.mov", f / "transcripts" / "alias.mov");
             return std::pair{f, m.id()};
         },
         symbolicLinks},
        {"a FIFO inside the folder",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             // Opening a FIFO for reading normally blocks until a writer appears, so the builder
             // must learn the type without such an open or this case would hang.
             EXPECT_EQ(::mkfifo((f / "stream").c_str(), 0600), 0);
             return std::pair{f, m.id()};
         },
         unsupportedFile},
        {"a file name that is not UTF-8",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             // The bytes 0xff and 0xfe never occur in UTF-8. The second escape ends at the "n",
             // which is no hexadecimal digit.
             test::writeFile(f / "bad\xff\xfename.txt", "x");
             return std::pair{f, m.id()};
         },
         notText},
        {"a folder name that is not UTF-8",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             // 0xc3 begins a two-byte character and nothing follows it within the name. The file
             // inside has a plain name, so the folder's name alone must cause the refusal.
             fs::create_directories(f / "notes\xc3");
             test::writeFile(f / "notes\xc3" / "a.txt", "x");
             return std::pair{f, m.id()};
         },
         notText},
        {"no manifest",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             fs::remove(f / "manifest.json");
             return std::pair{f, m.id()};
         },
         ""},
        {"a manifest only in a subfolder",
         [](test::CloudLibrary& t) {
             auto [f, m] = t.addMeeting();
             // A manifest deeper down must not stand in for the one at the top, so this has to
             // fail just like the case without any.
             fs::rename(f / "manifest.json", f / "transcripts" / "manifest.json");
             return std::pair{f, m.id()};
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh library, since many of them move, rename or delete parts of it.
        test::CloudLibrary library;
        const CloudPackageBuilder caseBuilder(library.root(), library.cache());
        const auto [folder, id] = c.make(library);
        std::string expected = c.message;
        if (expected.empty()) { // the reading error of the missing manifest, as it comes
            // The expected text is taken from the archive's own reader on the same folder, so the
            // test follows that reader's wording. The "other: " prefix, if it applies, lands on
            // both sides of the comparison.
            expected = failureOf([&] { (void)Archive::read(folder); });
        }
        // What lies inside the folder is looked at by the inventory only.
        if (c.message != symbolicLinks && c.message != unsupportedFile && c.message != notText) {
            EXPECT_EQ(failureOf([&] { caseBuilder.validate(folder, id); }), expected);
        }
        // prepare() must refuse by itself with the same text, as nothing obliges a caller to run
        // validate() first.
        EXPECT_EQ(failureOf([&] { (void)caseBuilder.prepare(folder, id, job); }), expected);
        EXPECT_FALSE(fs::exists(library.cache() / job)) << "no package folder remains";
    }
}

TEST_F(CloudPackageBuilderTest, PackagesTheMeetingUnderOneFolderAndLeavesItAsItWas) {
    auto [folder, meeting] = addMeeting();
    // This file and the next four must not appear in the package. They cover a leading dot on a
    // file and on a folder, and the endings tmp, partial and lock, two of them in mixed or upper
    // case to show that case doesn't matter.
    writeFile(folder / ".hidden", "h");
    writeFile(folder / ".staging-1" / "draft.json", "{}");
    writeFile(folder / "export.tmp", "t");
    writeFile(folder / "segment2.PARTIAL", "p");
    writeFile(folder / "writer.Lock", "l");
    writeFile(folder / "notes" / "Über ☕.md", "# notes\n");
    // Taken after the last write to the folder, so any difference found later comes from
    // prepare().
    const auto before = bytesAndTimes(folder);

    const CloudPreparedPackage package = builder.prepare(folder, meeting.id(), job);

    EXPECT_EQ(package.url, cache() / job / ("Mirvak-" + meeting.id() + ".zip"));
    EXPECT_EQ(package.bytes, static_cast<std::int64_t>(fs::file_size(package.url)));
    EXPECT_EQ(package.sha256, sha256Hex(readFile(package.url)));
    EXPECT_EQ(fs::status(package.url).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(cache() / job).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(test::folderContents(cache() / job).size(), 1U) << "only the ZIP stays";

    const auto entries = entriesOf(package.url);
    std::vector<std::string> names;
    // The map yields names in byte order, whatever their order in the ZIP, so the list below must
    // be sorted the same way and says nothing about the order of writing.
    for (const auto& [name, entry] : entries) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Meeting/", "Meeting/events.jsonl", "Meeting/manifest.json",
                                               "Meeting/notes/", "Meeting/notes/Über ☕.md", "Meeting/segment.mov",
                                               "Meeting/transcripts/", "Meeting/transcripts/r1/",
                                               "Meeting/transcripts/r1/transcript.json"}));
    for (const auto& [name, entry] : entries) {
        SCOPED_TRACE(name);
        if (name.back() != '/') {
            // "Meeting/" is 8 characters long, so "Meeting/segment.mov" becomes "segment.mov", the
            // path within the source folder.
            EXPECT_EQ(entry.contents, readFile(folder / fs::path(name.substr(8))));
        }
    }
    EXPECT_EQ(entries.at("Meeting/segment.mov").method, ZIP_CM_STORE) << "media is stored as it is";
    EXPECT_EQ(entries.at("Meeting/manifest.json").method, ZIP_CM_DEFLATE);

    EXPECT_EQ(bytesAndTimes(folder), before) << "the meeting's bytes and times are untouched";
    EXPECT_NO_THROW(builder.check(package, job));
}

TEST_F(CloudPackageBuilderTest, AMeetingTouchedDuringTheCopyIsRefused) {
    auto [folder, meeting] = addMeeting();
    const fs::path touched = folder / "transcripts" / "r1" / "transcript.json";
    CloudPackageBuilder::Hooks hooks;
    hooks.afterStagingCopy = [&] {
        // The first element is the access time, left alone by UTIME_OMIT; the second sets the
        // modification time. Size and bytes stay equal, so the changed time alone has to cause the
        // refusal.
        const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 5}};
        ASSERT_EQ(::utimensat(AT_FDCWD, touched.c_str(), times, 0), 0);
    };
    const CloudPackageBuilder touching(root(), cache(), hooks);
    EXPECT_EQ(failureOf([&] { (void)touching.prepare(folder, meeting.id(), job); }),
              "The meeting changed while its copy was being prepared. Retry after processing or editing finishes.");
    EXPECT_FALSE(fs::exists(cache() / job));
}

TEST_F(CloudPackageBuilderTest, PreparingAgainReplacesThePackageAndCheckFindsEdits) {
    auto [folder, meeting] = addMeeting();
    const CloudPreparedPackage first = builder.prepare(folder, meeting.id(), job);
    // The stray file shows whether a second run starts from an emptied job folder or merely
    // overwrites the ZIP.
    writeFile(cache() / job / "stray", "left by an earlier attempt");
    const CloudPreparedPackage second = builder.prepare(folder, meeting.id(), job);
    EXPECT_EQ(second.url, first.url);
    EXPECT_FALSE(fs::exists(cache() / job / "stray"));
    EXPECT_NO_THROW(builder.check(second, job));

    // package as recorded → what `check` says
    const std::string otherJob = Uuid::random().text();
    // The package itself is intact; it is refused because its path doesn't lie in the folder of
    // the job asked about.
    EXPECT_EQ(failureOf([&] { builder.check(second, otherJob); }), packageChanged) << "another job's folder";
    CloudPreparedPackage longer = second;
    longer.bytes += 1;
    EXPECT_EQ(failureOf([&] { builder.check(longer, job); }), packageChanged) << "another size";

    std::string bytes = readFile(second.url);
    // XOR with a nonzero value changes the byte whatever it was, and the length stays the same, so
    // only the hash can reveal the edit.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
    writeFile(second.url, bytes); // edited in place: same size, other bytes
    EXPECT_EQ(failureOf([&] { builder.check(second, job); }), packageChanged);
}

TEST_F(CloudPackageBuilderTest, ACancelDuringTheZipLeavesNoPackageFolder) {
    auto [folder, meeting] = addMeeting();
    // 6 << 20 is 6,291,456 bytes. Random bytes hardly compress, which keeps the ZIP step busy, and
    // the fixed seed gives the same file on every run.
    std::string noise(6 << 20, '\0');
    std::mt19937 random(7);
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    writeFile(folder / "large.bin", noise);
    std::stop_source stop;
    bool zipStarted = false;
    CloudPackageBuilder::Hooks hooks;
    hooks.zipProgress = [&](double) {
        zipStarted = true;
        // The stop is requested from inside the progress callback, so it always falls during the
        // ZIP step and needs no second thread or waiting. The builder has to look at the token
        // again after this call.
        stop.request_stop();
    };
    const CloudPackageBuilder cancelling(root(), cache(), hooks);
    EXPECT_THROW((void)cancelling.prepare(folder, meeting.id(), job, stop.get_token()), CancellationError);
    // The hook is the only place that requests the stop, so this confirms that compression had
    // been reached.
    EXPECT_TRUE(zipStarted);
    EXPECT_FALSE(fs::exists(cache() / job));
}

TEST_F(CloudPackageBuilderTest, RemovingAPackage) {
    auto [folder, meeting] = addMeeting();
    const CloudPreparedPackage package = builder.prepare(folder, meeting.id(), job);
    builder.removePackage(job);
    EXPECT_FALSE(fs::exists(cache() / job));
    builder.removePackage(job); // nothing left: nothing happens
    builder.removePackage(Uuid::random().text());

    writeFile(cache() / "keep" / "file", "x");
    builder.removePackage("keep");
    // Joined to the cache path, "../Packages" leads back to the cache folder itself. Without the
    // check on job ids this call would remove every package, and "keep" with them.
    builder.removePackage("../Packages");
    EXPECT_TRUE(fs::exists(cache() / "keep" / "file")) << "a name that is no job id removes nothing";
}

TEST_F(CloudPackageBuilderTest, ReadingInputs) {
    auto [folder, meeting] = addMeeting();
    // The link's target is a regular file that would be accepted by its own path, so the refusal
    // shows that links are not followed.
    fs::create_symlink(folder / "segment.mov", folder.parent_path() / "link.mov");
    EXPECT_EQ(failureOf([&] { (void)CloudPackageBuilder::openRegularFile(folder.parent_path() / "link.mov"); }),
              "A backup input is not a regular file.");
    EXPECT_EQ(failureOf([&] { (void)CloudPackageBuilder::openRegularFile(folder); }),
              "A backup input is not a regular file.");
    try {
        (void)CloudPackageBuilder::openRegularFile(folder / "missing");
        ADD_FAILURE() << "opened a missing file";
    } catch (const PosixError& error) {
        // A missing file keeps its system error code, so callers can tell it from an input of the
        // wrong type.
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_EQ(CloudPackageBuilder::sha256Hex(folder / "segment.mov"), sha256Hex(std::string(3000, 'v')));
    std::stop_source stop;
    // The token is already stopped before the call, so even a file of 3000 bytes must not be
    // hashed to the end without a look at it.
    stop.request_stop();
    EXPECT_THROW((void)CloudPackageBuilder::sha256Hex(folder / "segment.mov", stop.get_token()), CancellationError);
}

} // namespace
} // namespace mirvak
