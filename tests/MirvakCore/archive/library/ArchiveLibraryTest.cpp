#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/store/LibraryFolders.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/TemporaryFolder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream stream(file, std::ios::binary);
    stream << text;
}

Meeting meetingAt(const std::string& id, const std::string& startedAt) {
    return Meeting::fromJSON({{"schemaVersion", 1},
                              {"id", id},
                              {"title", "Meeting " + id},
                              {"startedAt", startedAt},
                              {"timezone", "UTC"},
                              {"hostStart", 0},
                              {"state", "finalized"},
                              {"sources", nlohmann::json::array()},
                              {"segments", nlohmann::json::array()},
                              {"warnings", nlohmann::json::array()}});
}

fs::path place(const fs::path& folder, const Meeting& meeting) {
    fs::create_directories(folder);
    Archive::save(meeting, folder);
    return folder;
}

struct Report {
    fs::path location;
    std::string description;
};

class ArchiveLibrary : public ::testing::Test {
protected:
    test::TemporaryFolder temporary;
    fs::path root = temporary.path() / "Library";
    Archive archive{root};

    std::vector<Archive::Session> listWithReports(std::vector<Report>& reports) const {
        return archive.sessions([&](const fs::path& location, const Error& error) {
            reports.push_back({location, error.description()});
        });
    }

    static std::vector<std::string> ids(const std::vector<Archive::Session>& sessions) {
        std::vector<std::string> result;
        for (const auto& [folder, meeting] : sessions) {
            result.push_back(meeting.id());
        }
        return result;
    }
};

TEST_F(ArchiveLibrary, MissingRootIsAnEmptyLibrary) {
    EXPECT_TRUE(archive.sessions().empty());
    Archive::ManifestCache cache;
    EXPECT_TRUE(archive.sessions({}, cache).empty());
    const auto listed = archive.sessionsIfChanged({}, cache);
    ASSERT_TRUE(listed.has_value()) << "an empty library is listed, not found unchanged";
    EXPECT_TRUE(listed->empty());
}

TEST_F(ArchiveLibrary, RootThatIsAFileFails) {
    writeText(root, "not a library");
    try {
        archive.sessions([](const fs::path&, const Error&) {});
        FAIL() << "expected an error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.path(), root.string());
    }
}

TEST_F(ArchiveLibrary, ListsEveryManifestOutsideTrashNewestFirst) {
    const fs::path early = place(root / "2024/03/04/20240304T090000Z_A", meetingAt("A", "2024-03-04T09:00:00Z"));
    place(root / "2024/03/05/20240305T090000Z_B", meetingAt("B", "2024-03-05T09:00:00Z"));
    place(root / "imported/deeper/still", meetingAt("C", "2024-01-01T00:00:00Z"));
    place(root, meetingAt("D", "2024-03-06T09:00:00Z"));
    place(root / ".trash/1B4E28BA-2FA1-11D2-883F-0016D3CCA427", meetingAt("T", "2025-01-01T00:00:00Z"));
    place(root / "2024/.trash/x", meetingAt("N", "2023-01-01T00:00:00Z")); // only the root's Trash is skipped
    writeText(early / "0E1C.mov", "media");
    writeText(early / "events.jsonl", "{}\n");

    const auto sessions = archive.sessions();
    EXPECT_EQ(ids(sessions), (std::vector<std::string>{"D", "B", "A", "C", "N"}));
    EXPECT_EQ(sessions[0].first, root) << "a manifest in the root lists the root as its folder";
    EXPECT_EQ(sessions[2].first, early);
}

TEST_F(ArchiveLibrary, EqualStartsKeepTheWalkOrder) {
    for (const char* name : {"a", "b", "c"}) {
        place(root / name, meetingAt(std::string("same-") + name, "2024-03-05T09:00:00Z"));
    }
    place(root / "d", meetingAt("later", "2024-03-05T09:00:01Z"));
    EXPECT_EQ(ids(archive.sessions()), (std::vector<std::string>{"later", "same-a", "same-b", "same-c"}));
}

// A chain of `depth` folders named "d" below `top`, with a manifest at its
// end. Built and removed through descriptors, one level at a time, since
// its path is far longer than any path the kernel accepts.
void makeChain(const fs::path& top, int depth, const Meeting& meeting) {
    fs::create_directories(top);
    int current = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(current, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(current, "d", 0755), 0) << level;
        const int next = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        ASSERT_GE(next, 0) << level;
        current = next;
    }
    const std::string text = meeting.toJSON().dump();
    const int file = ::openat(current, "manifest.json", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ::close(current);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(file);
}

// Removes the chain by moving each level's child up beside it before
// removing it, so that no path ever gets long.
void removeChain(const fs::path& top) {
    const fs::path parent = top.parent_path();
    const fs::path next = parent / ".next";
    for (;;) {
        ::unlink((top / "manifest.json").c_str());
        if (::rename((top / "d").c_str(), next.c_str()) != 0) {
            ASSERT_EQ(errno, ENOENT);
            ASSERT_EQ(::rmdir(top.c_str()), 0);
            return;
        }
        ASSERT_EQ(::rmdir(top.c_str()), 0);
        ASSERT_EQ(::rename(next.c_str(), top.c_str()), 0);
    }
}

// Meeting folders lie "yyyy/MM/dd/<stamp>_<id>" below the root; a manifest
// further down belongs to no meeting, and however deep a tree goes, the
// walk neither runs out of stack nor of descriptors.
TEST_F(ArchiveLibrary, ManifestsCountAtAnyDepthAndAPlantedChainEndsTheWalkThere) {
    place(root / "2024/03/05/20240305T090000Z_M", meetingAt("M", "2024-03-05T09:00:00Z"));
    place(root / "2024/03/05/20240305T090000Z_M/transcripts/x", meetingAt("below", "2024-03-06T09:00:00Z"));
    place(root / "a/b/c/d/e/f/g/moved-by-hand", meetingAt("deepest", "2024-03-04T09:00:00Z"));
    makeChain(root / "deep", 8000, meetingAt("chain", "2024-03-07T09:00:00Z"));

    std::vector<Report> reports;
    const auto listed = listWithReports(reports);
    bool strictFailed = false;
    try {
        archive.sessions();
    } catch (const std::exception&) {
        strictFailed = true;
    }
    removeChain(root / "deep");

    EXPECT_EQ(ids(listed), (std::vector<std::string>{"below", "M", "deepest"}));
    // The chain is reported once, where the walk stops entering it.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(std::distance(root.begin(), root.end()) + static_cast<long>(Archive::maximumWalkDepth) + 1,
              std::distance(reports[0].location.begin(), reports[0].location.end()));
    EXPECT_TRUE(strictFailed);
}

TEST_F(ArchiveLibrary, DamagedManifestIsReportedOrFailsTheListing) {
    place(root / "2024/03/04/a", meetingAt("A", "2024-03-04T09:00:00Z"));
    place(root / "2024/03/05/b", meetingAt("B", "2024-03-05T09:00:00Z"));
    fs::create_directories(root / "2024/03/05/damaged");
    writeText(root / "2024/03/05/damaged/manifest.json", R"({"schemaVersion":1,"id":"X"})");
    fs::create_directories(root / "2024/03/06/truncated");
    writeText(root / "2024/03/06/truncated/manifest.json", R"({"schemaVersion":1,"id":)");

    std::vector<Report> reports;
    EXPECT_EQ(ids(listWithReports(reports)), (std::vector<std::string>{"B", "A"}));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].location, root / "2024/03/05/damaged/manifest.json");
    EXPECT_EQ(reports[1].location, root / "2024/03/06/truncated/manifest.json");

    EXPECT_THROW(archive.sessions(), json::DecodingError);
}

TEST_F(ArchiveLibrary, LinksAreNeitherEnteredNorRead) {
    place(root / "real", meetingAt("R", "2024-03-04T09:00:00Z"));
    const fs::path outside = place(temporary.path() / "Outside/meeting", meetingAt("O", "2024-03-05T09:00:00Z"));
    fs::create_directory_symlink(temporary.path() / "Outside", root / "linked-folder");
    fs::create_directories(root / "linked-manifest");
    fs::create_symlink(outside / "manifest.json", root / "linked-manifest/manifest.json");

    std::vector<Report> reports;
    EXPECT_EQ(ids(listWithReports(reports)), std::vector<std::string>{"R"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].location, root / "linked-manifest/manifest.json");
    EXPECT_EQ(reports[0].description, "A saved artifact has an unexpected file type or symbolic link.");
}

TEST_F(ArchiveLibrary, PlantedPipeDoesNotStallTheWalk) {
    place(root / "real", meetingAt("R", "2024-03-04T09:00:00Z"));
    fs::create_directories(root / "pipe");
    ASSERT_EQ(::mkfifo((root / "pipe/manifest.json").c_str(), 0600), 0);
    std::vector<Report> reports;
    EXPECT_EQ(ids(listWithReports(reports)), std::vector<std::string>{"R"});
    EXPECT_EQ(reports.size(), 1u);
}

// The system's folders, except that one step fails at one location with
// the error an unreadable disk or a refused permission would give; no
// permission can make a folder unreadable to the superuser.
class FailingFolders final : public LibraryFolders {
public:
    enum class Step { open, list, status };

    FailingFolders(Step step, fs::path location, int code)
        : step_(step), location_(std::move(location)), code_(code) {}

    int open(int parent, const std::string& name, const fs::path& location, FileDescriptor& folder) const override {
        return fails(Step::open, location) ? code_ : LibraryFolders::open(parent, name, location, folder);
    }
    int list(int folder, const fs::path& location, std::vector<std::string>& names) const override {
        return fails(Step::list, location) ? code_ : LibraryFolders::list(folder, location, names);
    }
    int status(int parent, const std::string& name, const fs::path& location, struct stat& result) const override {
        return fails(Step::status, location) ? code_ : LibraryFolders::status(parent, name, location, result);
    }

private:
    bool fails(Step step, const fs::path& location) const { return step == step_ && location == location_; }

    Step step_;
    fs::path location_;
    int code_;
};

// The system's folders, asking a stop once `lists` folders have been
// listed, as the store going away would while a large library is walked.
class StoppingFolders final : public LibraryFolders {
public:
    StoppingFolders(std::stop_source stop, int lists) : stop_(std::move(stop)), left_(lists) {}

    int list(int folder, const fs::path& location, std::vector<std::string>& names) const override {
        if (--left_ == 0) {
            stop_.request_stop();
        }
        return LibraryFolders::list(folder, location, names);
    }

private:
    mutable std::stop_source stop_;
    mutable int left_;
};

// A listing asked to stop, before it begins or part way through a walk,
// ends with CancellationError and leaves the cache as the last whole
// listing left it; the next listing sees the library as it is.
TEST_F(ArchiveLibrary, AStoppedListingEndsAndLeavesTheCacheAsItWas) {
    for (int index = 0; index < 40; ++index) {
        place(root / ("m" + std::to_string(index)), meetingAt("m" + std::to_string(index), "2024-03-05T10:00:00Z"));
    }
    Archive::ManifestCache cache;
    ASSERT_EQ(archive.sessions({}, cache).size(), 40u);
    place(root / "added", meetingAt("added", "2024-03-06T10:00:00Z"));

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(archive.sessions({}, cache, stopped.get_token()), CancellationError);
    EXPECT_THROW(archive.sessionsIfChanged({}, cache, stopped.get_token()), CancellationError);
    EXPECT_THROW(archive.sessions({}, stopped.get_token()), CancellationError);
    EXPECT_EQ(cache.manifests.size(), 40u);

    std::stop_source partWay;
    const Archive stopping(root, std::make_shared<StoppingFolders>(partWay, 5));
    EXPECT_THROW(stopping.sessions({}, partWay.get_token()), CancellationError);
    EXPECT_TRUE(partWay.stop_requested());

    const auto listed = archive.sessionsIfChanged({}, cache, std::stop_source().get_token());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->size(), 41u);
    EXPECT_EQ(listed->front().second->id(), "added");
}

TEST_F(ArchiveLibrary, FoldersThatFailAreReportedOrFailTheListing) {
    place(root / "readable", meetingAt("R", "2024-03-04T09:00:00Z"));
    const fs::path locked = root / "locked";
    place(locked / "inner", meetingAt("L", "2024-03-05T09:00:00Z"));

    using Step = FailingFolders::Step;
    struct Case {
        const char* name;
        Step step;
        int code;
        bool reported; // false: passed over in silence
    };
    // Each case fails one step at `locked`; the meeting inside is never
    // reached.
    const std::vector<Case> cases = {
        {"folder that cannot be opened", Step::open, EACCES, true},
        {"folder that cannot be listed", Step::list, EIO, true},
        {"entry whose type cannot be read", Step::status, EIO, true},
        {"folder gone since the listing", Step::open, ENOENT, false},
        {"folder replaced by a link since the listing", Step::open, ELOOP, false},
        {"entry gone since the listing", Step::status, ENOENT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Archive failing(root, std::make_shared<FailingFolders>(c.step, locked, c.code));
        std::vector<Report> reports;
        const auto sessions = failing.sessions([&](const fs::path& location, const Error& error) {
            reports.push_back({location, error.description()});
        });
        std::optional<int> strictCode;
        try {
            failing.sessions();
        } catch (const PosixError& error) {
            strictCode = error.code();
        }

        EXPECT_EQ(ids(sessions), std::vector<std::string>{"R"});
        if (c.reported) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].location, locked);
            EXPECT_EQ(strictCode, c.code);
        } else {
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(strictCode, std::nullopt);
        }
    }
}

// The root itself is the library: when it cannot be listed, the listing
// fails, report callback or not.
TEST_F(ArchiveLibrary, RootThatCannotBeListedFailsTheListing) {
    place(root / "readable", meetingAt("R", "2024-03-04T09:00:00Z"));
    const Archive failing(root, std::make_shared<FailingFolders>(FailingFolders::Step::list, root, EIO));
    int reports = 0;
    for (const bool withReport : {true, false}) {
        SCOPED_TRACE(withReport ? "with a report callback" : "without one");
        try {
            if (withReport) {
                failing.sessions([&](const fs::path&, const Error&) { ++reports; });
            } else {
                failing.sessions();
            }
            ADD_FAILURE() << "listed";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.code(), EIO);
            EXPECT_EQ(error.path(), root.string());
        }
    }
    EXPECT_EQ(reports, 0);
}

// A listing with a cache decodes only the manifests whose file changed:
// the same inode, size and modification time (to the nanosecond) reuse the
// previous decoding; a rewrite, a touch or a new meeting do not; meetings
// that are gone leave the cache.
TEST_F(ArchiveLibrary, ACachedListingDecodesOnlyChangedManifests) {
    const fs::path a = place(root / "2024/03/05/a", meetingAt("A", "2024-03-05T10:00:00Z"));
    const fs::path b = place(root / "2024/03/05/b", meetingAt("B", "2024-03-05T11:00:00Z"));
    const fs::path c = place(root / "2024/03/05/c", meetingAt("C", "2024-03-05T12:00:00Z"));
    Archive::ManifestCache cache;
    const auto titles = [&] {
        std::vector<std::string> listed;
        for (const auto& [folder, meeting] : archive.sessions({}, cache)) {
            listed.push_back(meeting.title());
        }
        return listed;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Meeting C", "Meeting B", "Meeting A"}));
    EXPECT_EQ(cache.decodedByLastListing, 3u);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Meeting C", "Meeting B", "Meeting A"}));
    EXPECT_EQ(cache.decodedByLastListing, 0u);

    Archive::save(Archive::read(b).withTitle("Renamed"), b); // replaced atomically: a new inode
    EXPECT_EQ(titles(), (std::vector<std::string>{"Meeting C", "Renamed", "Meeting A"}));
    EXPECT_EQ(cache.decodedByLastListing, 1u);

    // The same bytes with a new modification time are read again.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (c / "manifest.json").c_str(), times, 0), 0);
    titles();
    EXPECT_EQ(cache.decodedByLastListing, 1u);

    fs::remove_all(a);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Meeting C", "Renamed"}));
    EXPECT_EQ(cache.decodedByLastListing, 0u);
    EXPECT_EQ(cache.manifests.size(), 2u);
}

// A library with many entries at its root is walked on several threads:
// the listing is the one walk's (equal starts in the order of the names,
// nested meetings, the trash passed over), the cache counts what it
// decoded, and of two damaged manifests the one the walk meets first fails
// the listing, whichever thread reads it.
TEST_F(ArchiveLibrary, ALargeLibraryListsAsOneWalkAndFailsOnTheFirstDamage) {
    const char* starts[] = {"2024-03-05T10:00:00Z", "2024-03-05T11:00:00Z", "2024-03-05T12:00:00Z"};
    std::vector<std::pair<std::string, std::string>> placed; // name order: name, start
    for (int index = 0; index < 400; ++index) {
        const std::string name = fmt::format("m{:03}", index);
        const std::string start = starts[(index * 7) % 3];
        if (index % 50 == 0) {
            // "inner" comes before "manifest.json" in the folder.
            const std::string nested = name + "-nested";
            place(root / name / "inner" / nested, meetingAt(nested, start));
            placed.emplace_back(nested, start);
        }
        place(root / name, meetingAt(name, start));
        placed.emplace_back(name, start);
    }
    place(root / ".trash/gone", meetingAt("gone", starts[0]));
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> expected;
    for (const auto& [id, start] : placed) {
        expected.push_back(id);
    }

    Archive::ManifestCache cache;
    EXPECT_EQ(ids(archive.sessions({}, cache)), expected);
    EXPECT_EQ(cache.decodedByLastListing, expected.size());
    EXPECT_EQ(ids(archive.sessions({}, cache)), expected);
    EXPECT_EQ(cache.decodedByLastListing, 0u);
    EXPECT_EQ(cache.manifests.size(), expected.size());
    std::vector<Report> reports;
    EXPECT_EQ(ids(listWithReports(reports)), expected) << "the one walk lists the same";

    const auto damage = [&](const std::string& truncated, const std::string& linked) {
        writeText(root / truncated / "manifest.json", R"({"schemaVersion":1,"id":)");
        fs::remove(root / linked / "manifest.json");
        fs::create_symlink(root / "m001/manifest.json", root / linked / "manifest.json");
    };
    damage("m150", "m300");
    EXPECT_THROW(archive.sessions({}, cache), json::DecodingError);
    EXPECT_THROW(archive.sessions(), json::DecodingError);
    place(root / "m150", meetingAt("m150", starts[0]));
    fs::remove(root / "m300/manifest.json");
    damage("m310", "m120");
    EXPECT_THROW(archive.sessions({}, cache), CatalogError);
    EXPECT_THROW(archive.sessions(), CatalogError);
}

// The listing walks a large library on several threads, but holds open no
// more than a few folders per thread: a library of more meeting folders at
// one level than the process may open at once lists as the one walk does.
TEST_F(ArchiveLibrary, ALargeLibraryListsWithinTheOpenFileLimit) {
    for (int index = 0; index < 400; ++index) {
        const std::string name = fmt::format("m{:03}", index);
        place(root / name, meetingAt(name, "2024-03-05T10:00:00Z"));
    }
    std::vector<Report> reports;
    const std::vector<std::string> walked = ids(listWithReports(reports));
    ASSERT_EQ(walked.size(), 400u);

    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++open;
    }
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = std::min<rlim_t>(before.rlim_cur, open + 96);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<std::string> listed;
    std::vector<std::string> listedWithCache;
    std::string failure;
    try {
        listed = ids(archive.sessions());
        Archive::ManifestCache cache;
        listedWithCache = ids(archive.sessions({}, cache));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(listed, walked);
    EXPECT_EQ(listedWithCache, walked);
}

// Meetings in folders by date lie four folders down; the listing splits
// there and still lists as the one walk does.
TEST_F(ArchiveLibrary, ALargeLibraryByDateListsAsOneWalk) {
    for (int index = 0; index < 150; ++index) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "2024/03/%02d/m%03d", 1 + index % 10, index);
        char start[32];
        std::snprintf(start, sizeof start, "2024-03-%02dT%02d:00:00Z", 1 + index % 10, index % 3);
        place(root / folder, meetingAt("m" + std::to_string(index), start));
    }
    place(root / "2024/03/05/m007/transcripts/nested", meetingAt("nested", "2024-03-05T01:00:00Z"));
    Archive::ManifestCache cache;
    std::vector<Report> reports;
    const std::vector<std::string> walked = ids(listWithReports(reports));
    ASSERT_EQ(walked.size(), 151u);
    EXPECT_EQ(ids(archive.sessions({}, cache)), walked);
    EXPECT_EQ(cache.decodedByLastListing, 151u);
    EXPECT_EQ(ids(archive.sessions({}, cache)), walked);
    EXPECT_EQ(cache.decodedByLastListing, 0u);
    EXPECT_EQ(ids(archive.sessions()), walked);
}

// Waits until the kernel's coarse clock, which stamps files, has passed the
// change time of everything written so far, so that a listing finds the
// library settled and takes its folders over.
void untilWrittenFilesAreSettled(const fs::path& scratch) {
    writeText(scratch, "tick");
    struct stat status {};
    ASSERT_EQ(::stat(scratch.c_str(), &status), 0);
    timespec now{};
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < status.st_ctim.tv_sec ||
             (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec <= status.st_ctim.tv_nsec));
}

// A settled library listed again with its cache lists no folder, yet every
// change below it shows: a manifest rewritten in place with the same size
// and its modification time put back, one replaced atomically within the
// same second, a meeting placed deep inside an unchanged meeting folder, a
// manifest and a meeting folder removed.
TEST_F(ArchiveLibrary, ACachedListingTakesUnchangedFoldersOverAndSeesEveryChange) {
    const fs::path a = place(root / "2024/03/05/a", meetingAt("A", "2024-03-05T10:00:00Z"));
    const fs::path b = place(root / "2024/03/05/b", meetingAt("B", "2024-03-05T11:00:00Z"));
    const fs::path c = place(root / "2024/03/06/c", meetingAt("C", "2024-03-06T12:00:00Z"));
    const fs::path d = place(root / "2024/03/06/d", meetingAt("D", "2024-03-06T13:00:00Z"));
    fs::create_directories(c / "transcripts/r1");
    writeText(c / "transcripts/r1/transcript.json", "{}");
    writeText(a / "segment.mov", "media");
    Archive::ManifestCache cache;
    const auto titles = [&] {
        std::vector<std::string> listed;
        for (const auto& [folder, meeting] : archive.sessions({}, cache)) {
            listed.push_back(meeting.title());
        }
        return listed;
    };
    const std::vector<std::string> original{"Meeting D", "Meeting C", "Meeting B", "Meeting A"};
    // A folder written in the clock tick of a listing is listed again by
    // the next one. That shows only when the listing ends within the tick
    // of the last write, which a loaded machine may not manage: the last
    // write is made again until a listing does (and the check is left out
    // when none does).
    bool listedInTheTickOfTheWrite = false;
    for (int attempt = 0; attempt < 20 && !listedInTheTickOfTheWrite; ++attempt) {
        fs::remove(a / "segment.mov");
        writeText(a / "segment.mov", "media");
        struct stat written {};
        ASSERT_EQ(::stat(a.c_str(), &written), 0);
        EXPECT_EQ(titles(), original);
        timespec listed{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &listed);
        listedInTheTickOfTheWrite = listed.tv_sec < written.st_ctim.tv_sec ||
                                    (listed.tv_sec == written.st_ctim.tv_sec && listed.tv_nsec <= written.st_ctim.tv_nsec);
    }
    untilWrittenFilesAreSettled(temporary.path() / "scratch");
    EXPECT_EQ(titles(), original);
    if (listedInTheTickOfTheWrite) {
        EXPECT_GT(cache.foldersListedByLastListing, 0u) << "folders written in the tick of the last listing";
    }
    EXPECT_EQ(titles(), original);
    EXPECT_EQ(cache.foldersListedByLastListing, 0u);
    EXPECT_EQ(cache.decodedByLastListing, 0u);

    struct Change {
        std::string name;
        std::function<void()> make;
        std::vector<std::string> expected;
    };
    const std::vector<Change> changes{
        {"a manifest rewritten in place, same size, modification time put back",
         [&] {
             struct stat before {};
             ASSERT_EQ(::stat((a / "manifest.json").c_str(), &before), 0);
             std::string text = json::pretty(Archive::read(a).toJSON());
             text.replace(text.find("Meeting A"), 9, "Meeting Z");
             {
                 std::fstream stream(a / "manifest.json", std::ios::in | std::ios::out | std::ios::binary);
                 stream.write(text.data(), static_cast<std::streamsize>(text.size()));
             }
             const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, (a / "manifest.json").c_str(), times, 0), 0);
             struct stat after {};
             ASSERT_EQ(::stat((a / "manifest.json").c_str(), &after), 0);
             ASSERT_EQ(after.st_ino, before.st_ino);
             ASSERT_EQ(after.st_size, before.st_size);
         },
         {"Meeting D", "Meeting C", "Meeting B", "Meeting Z"}},
        {"a manifest replaced atomically within the same second",
         [&] { Archive::save(Archive::read(b).withTitle("Meeting Y"), b); },
         {"Meeting D", "Meeting C", "Meeting Y", "Meeting Z"}},
        {"a meeting placed inside an unchanged meeting folder's revisions",
         [&] { place(c / "transcripts/r1/inner", meetingAt("N", "2024-03-06T14:00:00Z")); },
         {"Meeting N", "Meeting D", "Meeting C", "Meeting Y", "Meeting Z"}},
        {"a manifest removed", [&] { fs::remove(d / "manifest.json"); }, {"Meeting N", "Meeting C", "Meeting Y", "Meeting Z"}},
        {"a meeting folder removed", [&] { fs::remove_all(b); }, {"Meeting N", "Meeting C", "Meeting Z"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        EXPECT_EQ(titles(), change.expected);
        untilWrittenFilesAreSettled(temporary.path() / "scratch");
        EXPECT_EQ(titles(), change.expected);
    }
}

// What a listing reads in the clock tick its files were written is checked
// again by the next listing: a manifest whose times lie ahead of the clock
// is read again each time (but decoded only when its bytes changed), and a
// same-size rewrite in place with its modification time put back is seen.
TEST_F(ArchiveLibrary, AManifestOfTheListingsOwnTickIsReadAgain) {
    const fs::path a = place(root / "a", meetingAt("A", "2024-03-05T10:00:00Z"));
    const fs::path manifest = a / "manifest.json";
    const timespec ahead[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 3600, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, manifest.c_str(), ahead, 0), 0);
    Archive::ManifestCache cache;
    EXPECT_EQ(ids(archive.sessions({}, cache)), std::vector<std::string>{"A"});
    EXPECT_EQ(cache.decodedByLastListing, 1u);
    EXPECT_EQ(ids(archive.sessions({}, cache)), std::vector<std::string>{"A"});
    EXPECT_EQ(cache.decodedByLastListing, 0u) << "the same bytes";

    std::string text = json::pretty(Archive::read(a).toJSON());
    text.replace(text.find("\"A\""), 3, "\"B\"");
    {
        std::fstream stream(manifest, std::ios::in | std::ios::out | std::ios::binary);
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, manifest.c_str(), ahead, 0), 0);
    EXPECT_EQ(ids(archive.sessions({}, cache)), std::vector<std::string>{"B"});
    EXPECT_EQ(cache.decodedByLastListing, 1u);
}

// Copies of one Archive share what their cached listings decoded: a second
// cache lists the first one's meetings without decoding them, a change
// decoded by one listing is taken over by the other, which still reports
// the change, and the memo keeps no meeting alive by itself.
TEST_F(ArchiveLibrary, CopiesOfAnArchiveShareTheMeetingsTheirListingsDecoded) {
    place(root / "2024/03/05/a", meetingAt("A", "2024-03-05T10:00:00Z"));
    const fs::path b = place(root / "2024/03/05/b", meetingAt("B", "2024-03-05T11:00:00Z"));
    untilWrittenFilesAreSettled(temporary.path() / "scratch");
    const Archive copy = archive;
    Archive::ManifestCache first;
    Archive::ManifestCache second;
    std::vector<Archive::SharedSession> listed = archive.sharedSessions({}, first);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(first.decodedByLastListing, 2u);
    std::vector<Archive::SharedSession> shared = copy.sharedSessions({}, second);
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(second.decodedByLastListing, 0u);
    EXPECT_EQ(shared[0].second, listed[0].second);
    EXPECT_EQ(shared[1].second, listed[1].second);

    Archive::ManifestCache elsewhere;
    Archive(root).sharedSessions({}, elsewhere);
    EXPECT_EQ(elsewhere.decodedByLastListing, 2u) << "an Archive made anew has a memo of its own";

    Archive::save(Archive::read(b).withTitle("Renamed"), b);
    untilWrittenFilesAreSettled(temporary.path() / "scratch");
    shared = copy.sharedSessions({}, second);
    EXPECT_EQ(second.decodedByLastListing, 1u);
    std::optional<std::vector<Archive::SharedSession>> changed = archive.sessionsIfChanged({}, first);
    ASSERT_TRUE(changed.has_value()) << "a meeting another cache decoded is still a change to this one";
    EXPECT_EQ(first.decodedByLastListing, 0u);
    EXPECT_EQ((*changed)[0].second->title(), "Renamed");
    EXPECT_EQ((*changed)[0].second, shared[0].second);
    EXPECT_FALSE(archive.sessionsIfChanged({}, first).has_value());

    const std::weak_ptr<const Meeting> renamed = shared[0].second;
    listed.clear();
    shared.clear();
    changed.reset();
    first = {};
    second = {};
    EXPECT_TRUE(renamed.expired()) << "the memo holds no meeting alive";
    Archive::ManifestCache again;
    EXPECT_EQ(ids(archive.sessions({}, again)), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(again.decodedByLastListing, 2u);
}

// A caller's own copy of a listed meeting takes the place of the cache's
// when the two are equal, for this cache's next listing and for the
// listings of the archive's copies; a meeting that differs, or a folder the
// cache did not list, changes nothing.
TEST_F(ArchiveLibrary, AnEqualCopyOfTheCallersIsSharedInsteadOfTheCaches) {
    const fs::path a = place(root / "a", meetingAt("A", "2024-03-05T10:00:00Z"));
    untilWrittenFilesAreSettled(temporary.path() / "scratch");
    Archive::ManifestCache cache;
    const std::vector<Archive::SharedSession> listed = archive.sharedSessions({}, cache);
    ASSERT_EQ(listed.size(), 1u);

    const auto differing = std::make_shared<const Meeting>(listed[0].second->withTitle("Other"));
    EXPECT_FALSE(archive.shareMeeting(cache, a, differing));
    EXPECT_FALSE(archive.shareMeeting(cache, root / "elsewhere", std::make_shared<const Meeting>(*listed[0].second)));
    EXPECT_EQ(archive.sharedSessions({}, cache)[0].second, listed[0].second);

    const auto mine = std::make_shared<const Meeting>(*listed[0].second);
    EXPECT_TRUE(archive.shareMeeting(cache, a, mine));
    EXPECT_EQ(archive.sharedSessions({}, cache)[0].second, mine);
    EXPECT_EQ(cache.decodedByLastListing, 0u);
    Archive::ManifestCache other;
    EXPECT_EQ(Archive(archive).sharedSessions({}, other)[0].second, mine);
    EXPECT_EQ(other.decodedByLastListing, 0u);
}

TEST_F(ArchiveLibrary, ReadRefusesALinkedManifest) {
    const fs::path outside = place(temporary.path() / "Outside", meetingAt("O", "2024-03-05T09:00:00Z"));
    fs::create_directories(root / "m");
    fs::create_symlink(outside / "manifest.json", root / "m/manifest.json");
    EXPECT_THROW(Archive::read(root / "m"), CatalogError);
    EXPECT_EQ(Archive::read(outside).id(), "O");
}

struct MediaCase {
    std::string name;
    bool safe;
};

TEST(ArchiveMedia, SafeMediaLocations) {
    test::TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "meeting";
    fs::create_directories(folder);
    writeText(folder / "present.mov", "media");
    writeText(temporary.path() / "outside.mov", "media");
    fs::create_symlink(temporary.path() / "outside.mov", folder / "leaving.mov");
    fs::create_symlink(folder / "present.mov", folder / "staying.mov");

    const std::vector<MediaCase> cases = {
        {"present.mov", true},
        {"0E1C6B5D-2C55-4C5B-8E0B-9B1D0A0C1D2E.mov", true}, // need not exist
        {".hidden.mov", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../outside.mov", false},
        {"sub/x.mov", false},
        {"/etc/passwd", false},
        {"back\\slash.mov", false},
        {std::string("nul\0.mov", 8), false},
        {"leaving.mov", false},
        {"staying.mov", false}, // a link is refused even when it stays inside
    };
    for (const auto& entry : cases) {
        const auto location = Archive::safeMediaURL(entry.name, folder);
        EXPECT_EQ(location.has_value(), entry.safe) << entry.name;
        if (location) {
            EXPECT_EQ(*location, folder / entry.name);
        }
    }
}

} // namespace
} // namespace mirvak
