/*
 * Checks that planned processing jobs survive when a whole recording library is moved to another
 * root. ProcessingArchiveRelocation::prepare works on a staging copy: it points each request at
 * the future folder, records the first folder as its identity and leaves a marker in every meeting
 * folder. The copy is then renamed into place, and ProcessingPlanner finds the same job ids in the
 * same catalog, although the paths differ. The other tests cover copies that are refused, the
 * identity of meetings in the trash, and the checks made when a marker is read back.
 */
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "tests/MirvakCore/processing/ProcessingTestMeetings.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Relocation = ProcessingArchiveRelocation;

// Gives the text of the CatalogError thrown by the body, or "(no error)" when it returns normally.
// An exception of another type is not caught and fails the test.
std::string invalidMessage(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "(no error)";
}

// The folder must exist, as directory_iterator throws on a missing one. The order of entries is
// unspecified, so the tests index the result only where a single request is expected.
std::vector<ProcessingRequest> requestsIn(const fs::path& directory) {
    std::vector<ProcessingRequest> requests;
    for (const auto& entry : fs::directory_iterator(ProcessingPlanner::requestsDirectory(directory))) {
        requests.push_back(Archive::decode<ProcessingRequest>(entry.path()));
    }
    return requests;
}

// A legacy library with planned meetings, copied to a staging folder that
// is to serve at a destination root.
class RelocationTest : public testing::Test {
protected:
    // Builds a path and creates nothing, so a test can also name places that do not exist yet.
    fs::path root(const char* name) const { return folder.path() / name; }

    // A meeting with planned jobs in the legacy library; its folder.
    fs::path plannedMeeting() {
        const Meeting meeting = finishedMeeting();
        const fs::path directory = legacy.create(meeting);
        // Queues the job in the catalog and writes its request file below the meeting folder. The
        // file travels with a copy of the library; the catalog does not, since it lies beside the
        // legacy folder.
        ProcessingPlanner::enqueue(meeting, directory, "/models/en-us", std::string(64, 'f'), "en", catalog);
        return directory;
    }

    void copyLegacyTo(const fs::path& staging) const {
        // Clearing the old copy first keeps the changes of one row from reaching the next. Links
        // are copied as links, so a link in the library would still be one in staging.
        fs::remove_all(staging);
        fs::copy(root("legacy"), staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    // Gives the part of a meeting's path below its library root, which is the same in the legacy
    // library, the staging copy and the destination.
    static fs::path relative(const fs::path& directory, const fs::path& base) {
        return fs::relative(directory, base);
    }

    TemporaryFolder folder;
    Archive legacy{folder.path() / "legacy"};
    // One catalog serves before and after the move, which is what lets the tests compare job ids
    // across it.
    Catalog catalog{folder.path() / "catalog.sqlite"};
};

TEST_F(RelocationTest, RequestsFollowTheMeetingAndKeepTheirJobs) {
    const fs::path legacyFolder = plannedMeeting();
    // A meeting without any request, used below to show that markers do not depend on requests.
    const fs::path bare = legacy.create(finishedMeeting());
    const auto legacyJobs = catalog.processingJobs();
    ASSERT_EQ(legacyJobs.size(), 1u);

    copyLegacyTo(root("staging"));
    // The three roots are where the copy lies now, where its requests still point, and where it is
    // going to serve.
    Relocation::prepare(root("staging"), root("legacy"), root("destination"));
    // Renamed only after prepare, so the library appears at the destination with its paths already
    // corrected.
    fs::rename(root("staging"), root("destination"));
    const fs::path moved = root("destination") / relative(legacyFolder, root("legacy"));

    const auto requests = requestsIn(moved);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].directory, moved.string());
    EXPECT_EQ(requests[0].identityDirectory, legacyFolder.string());
    // The first argument is the folder to read the marker from, the second the place the marker
    // has to name. Here they are equal because the copy has already been moved.
    const auto marker = Relocation::provenance(moved, moved, Archive::read(moved).id());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->directory, moved.string());
    EXPECT_EQ(marker->identityDirectory, legacyFolder.string());
    // Every meeting gets a marker, requests or not.
    EXPECT_TRUE(fs::exists(root("destination") / relative(bare, root("legacy")) / Relocation::markerName));

    // At the destination the same job is found again, now under the new path.
    ProcessingPlanner::reconcile(moved, catalog, false);
    const auto jobs = catalog.processingJobs();
    // Still one job: reconciling changed the folder of the known job instead of adding a second
    // one.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, legacyJobs[0].id);
    EXPECT_EQ(jobs[0].request.directory, moved.string());
    EXPECT_EQ(jobs[0].request.identityDirectory, legacyFolder.string());
    // A new plan at the destination carries the identity too, and gives the
    // same job.
    const Meeting meeting = Archive::read(moved);
    // The folder passed in is new, but the id equals the legacy one. If the identity were left out
    // of the plan, the same audio could be queued twice after a move.
    EXPECT_EQ(ProcessingPlanner::enqueue(meeting, moved, "/models/en-us", std::string(64, 'f'), "en", catalog),
              std::vector{legacyJobs[0].id});

    // A second move, from the destination on, keeps the first identity.
    const fs::path staging = root("staging");
    // The name staging is free again because the earlier copy was renamed away.
    fs::copy(root("destination"), staging, fs::copy_options::recursive);
    Relocation::prepare(staging, root("destination"), root("third"));
    // This time the copy is not renamed. third is where the files lie during the checks,
    // thirdPlace is where they are meant to serve and does not exist.
    const fs::path third = staging / relative(legacyFolder, root("legacy"));
    const fs::path thirdPlace = root("third") / relative(legacyFolder, root("legacy"));
    // The identity is the legacy folder and not the destination, although the second move started
    // from there.
    EXPECT_EQ(requestsIn(third)[0].identityDirectory, legacyFolder.string());
    EXPECT_EQ(requestsIn(third)[0].directory, thirdPlace.string());
    // The marker is read from staging but checked against the future folder, so the two paths
    // differ here.
    EXPECT_EQ(Relocation::provenance(third, thirdPlace, meeting.id())->identityDirectory, legacyFolder.string());

    // Prepared once, a copy fails a second time.
    EXPECT_EQ(invalidMessage([&] { Relocation::prepare(staging, root("destination"), root("third")); }),
              "Processing relocation metadata belongs to another recording");
}

TEST_F(RelocationTest, Refusals) {
    // Each row changes a fresh staging copy of one planned meeting; then the
    // message, and no request is rewritten before the failing one.
    const fs::path legacyFolder = plannedMeeting();
    // The same relative path leads to the planned meeting in each new staging copy.
    const fs::path inside = relative(legacyFolder, root("legacy"));
    struct Row {
        const char* name;
        std::function<void(const fs::path& staging)> change;
        const char* message;
    };
    // Makes a change that rewrites the request file of a meeting folder. The edit is captured by
    // value because the returned function outlives the argument.
    auto editRequest = [](const std::function<void(ProcessingRequest&)>& edit) {
        return [edit](const fs::path& meetingFolder) {
            // Takes the first entry, which is enough because the planned meeting has exactly one
            // request. An empty folder would leave nothing to dereference.
            const auto file = fs::directory_iterator(ProcessingPlanner::requestsDirectory(meetingFolder))->path();
            auto request = Archive::decode<ProcessingRequest>(file);
            edit(request);
            Archive::encodeJson(request.toJSON(), file);
        };
    };
    // A link is refused wherever it lies, even one to the manifest beside it. The request rows
    // each alter one field that ties the request to its place: folder, meeting id or identity.
    // "/first" is unexpected because a request from a library that was never moved carries no
    // identity. The last row puts a manifest straight into the root, which would make the whole
    // library one meeting folder.
    const Row rows[] = {
        {"linkOutsideMeetings", [](const fs::path& staging) { fs::create_symlink("/tmp", staging / "link"); },
         "The copied archive contains a symbolic link"},
        {"linkInsideMeeting",
         [&](const fs::path& staging) { fs::create_symlink("manifest.json", staging / inside / "alias.json"); },
         "The copied archive contains a symbolic link"},
        {"requestOfAnotherFolder",
         [&](const fs::path& staging) { editRequest([](auto& r) { r.directory = "/elsewhere"; })(staging / inside); },
         "A processing request belongs to a different recording location"},
        {"requestOfAnotherMeeting",
         [&](const fs::path& staging) { editRequest([](auto& r) { r.meetingID = "other"; })(staging / inside); },
         "A processing request belongs to a different recording location"},
        {"requestWithUnexpectedIdentity",
         [&](const fs::path& staging) {
             editRequest([](auto& r) { r.identityDirectory = "/first"; })(staging / inside);
         },
         "A processing request belongs to a different recording location"},
        {"meetingDirectlyInTheRoot",
         [&](const fs::path& staging) { fs::copy_file(staging / inside / "manifest.json", staging / "manifest.json"); },
         "A meeting must have its own archive folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path staging = root("staging");
        copyLegacyTo(staging);
        row.change(staging);
        EXPECT_EQ(invalidMessage([&] { Relocation::prepare(staging, root("legacy"), root("destination")); }),
                  row.message);
        // prepare leaves the destination alone; putting the copy there is the caller's step.
        EXPECT_FALSE(fs::exists(root("destination")));
    }
    // The roots must be three distinct absolute places; nothing is read.
    for (const auto& [staging, legacyRoot, destination] :
         {std::tuple{root("a"), root("a"), root("b")}, std::tuple{root("a"), root("b"), root("a/.")},
          std::tuple{root("a"), root("b"), root("b/x/..")}, std::tuple{fs::path("a"), root("b"), root("c")},
          std::tuple{root("a"), fs::path(), root("c")}}) {
        // Paths are compared after tidying their spelling: "a/." is the same place as a, and
        // "b/x/.." the same as b. The last two cases fail because one root is relative and one is
        // empty.
        EXPECT_EQ(invalidMessage([&] { Relocation::prepare(staging, legacyRoot, destination); }),
                  "Processing relocation needs separate archive locations");
    }
    // These three roots are distinct and absolute, so the refusal comes from the staging folder
    // not being there.
    EXPECT_EQ(invalidMessage([&] { Relocation::prepare(root("missing"), root("legacy"), root("destination")); }),
              "The copied recording archive could not be read");
}

TEST_F(RelocationTest, IdentityOfTrashedMeetings) {
    // The zone is fixed because the folder's day is local. 03:04:05 UTC on 2 March is 19:04:05 on
    // 1 March in Los Angeles, hence 2024/03/01 in front of a stamp that says 20240302.
    ScopedTimeZone zone("America/Los_Angeles");
    Meeting meeting = finishedMeeting();
    meeting.startedAt = Date::parseISO8601("2024-03-02T03:04:05Z");
    const fs::path trashed = root("library/.trash/ENTRY");
    fs::create_directories(trashed);
    Archive::save(meeting, trashed);
    const fs::path library = root("library");
    // Without a restore marker: the folder the archive would make (local
    // day, UTC stamp).
    EXPECT_EQ(Relocation::identityDirectory(trashed, library, meeting),
              "2024/03/01/20240302T030405Z_" + meeting.id());

    struct Row {
        const char* name;
        // The marker file holds a single JSON string: the path below the library root to which the
        // meeting would be restored.
        nlohmann::json restore;
        const char* message; // none: accepted as it stands
    };
    // The path has to consist of plain names joined by single slashes. An empty piece also arises
    // from a leading or a trailing slash, which is why "/2024/x" and "2024/x/" are refused like
    // "2024//x".
    const Row rows[] = {
        {"valid", "2024/01/01/stamp_id", nullptr},
        {"startsWithTrash", ".trash/x", "A trashed recording has an invalid restoration path"},
        {"emptyPiece", "2024//x", "A trashed recording has an invalid restoration path"},
        {"dotPiece", "2024/./x", "A trashed recording has an invalid restoration path"},
        {"dotDotPiece", "2024/../x", "A trashed recording has an invalid restoration path"},
        {"backslash", "2024\\x", "A trashed recording has an invalid restoration path"},
        {"absolute", "/2024/x", "A trashed recording has an invalid restoration path"},
        {"trailingSlash", "2024/x/", "A trashed recording has an invalid restoration path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Archive::encodeJson(row.restore, trashed / Relocation::restoreMarkerName);
        if (row.message) {
            EXPECT_EQ(invalidMessage([&] { Relocation::identityDirectory(trashed, library, meeting); }), row.message);
        } else {
            // The stored path wins over the one made from the start time and is returned
            // unchanged.
            EXPECT_EQ(Relocation::identityDirectory(trashed, library, meeting), row.restore.get<std::string>());
        }
    }
    // A trashed meeting must lie directly below .trash. A folder one level deeper and .trash
    // itself are both refused, before the meeting's date could supply an identity.
    EXPECT_EQ(invalidMessage([&] { Relocation::identityDirectory(trashed / "deeper", library, meeting); }),
              "A trashed meeting has an invalid archive location");
    EXPECT_EQ(invalidMessage([&] { Relocation::identityDirectory(root("library/.trash"), library, meeting); }),
              "A trashed meeting has an invalid archive location");
    EXPECT_EQ(invalidMessage([&] { Relocation::identityDirectory(library, library, meeting); }),
              "A meeting must have its own archive folder");
    // Outside the trash the identity is just the path below the library root. The folder does not
    // exist here, so the answer comes from the paths alone.
    EXPECT_EQ(Relocation::identityDirectory(library / "a/b/c/d", library, meeting), "a/b/c/d");
}

TEST_F(RelocationTest, Provenance) {
    const fs::path meetingFolder = root("m");
    fs::create_directories(meetingFolder);
    // A missing marker is normal, as for a meeting that was never moved, and gives an empty result
    // instead of an error.
    EXPECT_FALSE(Relocation::provenance(meetingFolder, meetingFolder, "M"));

    auto write = [&](const nlohmann::json& value) {
        fs::remove(meetingFolder / Relocation::markerName);
        Archive::encodeJson(value, meetingFolder / Relocation::markerName);
    };
    // The directory ends in a slash on purpose: it still has to match the meeting folder, which is
    // passed without one.
    const nlohmann::json good = {{"version", 1},
                                 {"meetingID", "M"},
                                 {"directory", meetingFolder.string() + "/"},
                                 {"identityDirectory", "/first/place"}};
    write(good);
    EXPECT_EQ(Relocation::provenance(meetingFolder, meetingFolder, "M")->identityDirectory, "/first/place");

    struct Row {
        const char* name;
        nlohmann::json marker;
    };
    // Changes one key in a copy of the good marker, so each row has a single reason to fail.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json changed = good;
        changed[key] = std::move(value);
        return changed;
    };
    // The NUL row gives the length 8 explicitly: six characters of "/first", the NUL and the x.
    // Without it the string would end before the NUL and be a valid path.
    const Row rows[] = {
        {"version2", with("version", 2)},
        {"otherMeeting", with("meetingID", "N")},
        {"relativeDirectory", with("directory", "m")},
        {"relativeIdentity", with("identityDirectory", "first/place")},
        {"nulInIdentity", with("identityDirectory", std::string("/first\0x", 8))},
        {"otherFolder", with("directory", root("n").string())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write(row.marker);
        EXPECT_EQ(invalidMessage([&] { Relocation::provenance(meetingFolder, meetingFolder, "M"); }),
                  "Processing relocation metadata belongs to another recording");
    }

    // 16,384 bytes are read; one more is refused, as is a link.
    nlohmann::json padded = good;
    padded["padding"] = "";
    // The size with empty padding. Each added x is one byte, so 16384 - base characters bring the
    // file to exactly 16,384 bytes, and one more character takes it over the limit.
    const std::size_t base = json::pretty(padded).size();
    padded["padding"] = std::string(16384 - base, 'x');
    write(padded);
    EXPECT_TRUE(Relocation::provenance(meetingFolder, meetingFolder, "M"));
    padded["padding"] = std::string(16385 - base, 'x');
    write(padded);
    EXPECT_EQ(invalidMessage([&] { Relocation::provenance(meetingFolder, meetingFolder, "M"); }),
              "Invalid processing relocation metadata");
    write(good);
    // The moved file is a good marker, so the refusal is due to the link and not to what it leads
    // to.
    fs::rename(meetingFolder / Relocation::markerName, root("real.json"));
    fs::create_symlink(root("real.json"), meetingFolder / Relocation::markerName);
    EXPECT_EQ(invalidMessage([&] { Relocation::provenance(meetingFolder, meetingFolder, "M"); }),
              "Invalid processing relocation metadata");
}

} // namespace
} // namespace mirvak
