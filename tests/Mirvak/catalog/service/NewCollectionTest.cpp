/*
 * Checks that CatalogService creates a collection around one meeting, and that a refused request
 * leaves the collections file as it was. The fixture makes one meeting, entry() pairs its folder
 * with the manifest on disk, and the service compares such an entry with what is stored before it
 * writes. Tests that need a stale entry alter the listed copy and leave the disk alone.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class NewCollectionTest : public test::LibraryFixture {
protected:
    void SetUp() override { folder = addMeeting(); }
    // The manifest is read again on each call, so the entry reflects the disk at that moment and
    // not at SetUp.
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }
    fs::path collectionsFile() const { return root() / ArchiveCollections::fileName; }

    CatalogService service{archive()};
    fs::path folder;
};

TEST_F(NewCollectionTest, AFreshLibraryGetsOneCollectionHoldingTheMeeting) {
    // The outer spaces are trimmed before the name is stored.
    const ArchiveCollections saved = service.createCollection("  Client A ", entry()).get();
    ASSERT_EQ(saved.collections.size(), 1u);
    EXPECT_EQ(saved.collections[0].name, "Client A");
    EXPECT_EQ(saved.collections[0].meetingIDs, std::set<std::string>{meetingAt(folder).id()});
    // The returned value must equal what a fresh load finds, so callers can use it without reading
    // the file again.
    EXPECT_EQ(ArchiveCollections::load(root()), saved);

    // The same meeting may go into a second collection. The new one is appended and the first
    // stays unchanged.
    const ArchiveCollections second = service.createCollection("Client B", entry()).get();
    EXPECT_EQ(second.collections.size(), 2u);
    EXPECT_EQ(second.collections[0], saved.collections[0]);
}

TEST_F(NewCollectionTest, ALinkedCollectionsFileIsRefusedNotFollowed) {
    const fs::path target = base() / "elsewhere.json";
    // The target holds a valid, empty list, so the link itself is the sole ground for refusal.
    writeFile(target, R"({"collections":[]})");
    fs::create_symlink(target, collectionsFile());
    EXPECT_EQ(catalogMessage([&] { service.createCollection("Client A", entry()).get(); }),
              "The meeting manifest or collections file is not a regular file or is a symbolic link.");
    EXPECT_EQ(readFile(target), R"({"collections":[]})");
    EXPECT_TRUE(fs::is_symlink(collectionsFile()));
}

TEST_F(NewCollectionTest, StartTimesMustAgreeToTheWholeSecond) {
    const Meeting stored = meetingAt(folder);
    // The shifts below assume a start at the very beginning of a second; with a fractional start,
    // 0.4 could cross into the next one.
    ASSERT_EQ(stored.startedAt.secondsSince1970, std::floor(stored.startedAt.secondsSince1970));
    // name, listed start minus the stored start, whether it passes
    const struct {
        const char* name;
        double shift;
        bool passes;
    } cases[] = {
        {"0.2 s apart, same second", 0.2, true},
        {"0.4 s into the same second", 0.4, true},
        {"the previous second", -0.2, false},
        {"2 s apart", 2.0, false},
        {"not finite", std::nan(""), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Meeting listed = stored;
        listed.startedAt = Date{stored.startedAt.secondsSince1970 + row.shift};
        // Folder and stored manifest are untouched; just the listed start differs.
        const ArchiveEntry shifted(folder, listed);
        if (row.passes) {
            EXPECT_NO_THROW(service.validateNewCollectionMeeting(shifted).get());
        } else {
            EXPECT_EQ(catalogMessage([&] { service.validateNewCollectionMeeting(shifted).get(); }),
                      "The meeting at this location has changed. Reload the archive.");
        }
    }
}

TEST_F(NewCollectionTest, AnEmptyOrOtherMeetingIdIsAChangedMeeting) {
    for (const std::string& id : {std::string(), std::string("6F9619FF-8B86-4011-B42D-00C04FC964FF")}) {
        // The id is replaced in the JSON form and parsed back, which gives an entry for the right
        // folder with the wrong id.
        nlohmann::json manifest = meetingAt(folder).toJSON();
        manifest["id"] = id;
        const ArchiveEntry listed(folder, Meeting::fromJSON(manifest));
        EXPECT_EQ(catalogMessage([&] { service.createCollection("Client A", listed).get(); }),
                  "The meeting at this location has changed. Reload the archive.");
    }
    EXPECT_FALSE(fs::exists(collectionsFile()));
}

TEST_F(NewCollectionTest, AnUnfinishedRecordingIsRefused) {
    const fs::path recording = addMeeting("Live", SessionState::recording);
    EXPECT_EQ(catalogMessage([&] {
                  // Entry and manifest agree here, so the recording state is what gets the request
                  // refused.
                  service.createCollection("Client A", ArchiveEntry(recording, meetingAt(recording))).get();
              }),
              "Finish recording before adding this meeting to a new collection.");
}

TEST_F(NewCollectionTest, RefusedNamesChangeNothing) {
    // This first collection gives the duplicate row something to clash with, and its file is the
    // reference for the comparison below.
    service.createCollection("Client A", entry()).get();
    const std::string before = readFile(collectionsFile());
    // name, refused collection name, message
    const struct {
        const char* name;
        std::string collection;
        std::string message;
    } cases[] = {
        {"empty", "   ", "Use a collection name of 1–80 characters without line breaks"},
        {"too long", std::string(81, 'a'), "Use a collection name of 1–80 characters without line breaks"},
        {"duplicate ignoring case and accents", "clïent a", "A collection with that name already exists"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(catalogMessage([&] { service.createCollection(row.collection, entry()).get(); }), row.message);
        // Comparing the whole text also catches a refused request that rewrites the file with an
        // equivalent list.
        EXPECT_EQ(readFile(collectionsFile()), before);
    }
}

TEST_F(NewCollectionTest, AMissingManifestIsTheSystemsError) {
    fs::remove(folder / "manifest.json");
    EXPECT_THROW(service.createCollection("Client A", entry()).get(), PosixError);
    EXPECT_FALSE(fs::exists(collectionsFile()));
}

TEST_F(NewCollectionTest, ACancelledRequestWritesNothing) {
    std::stop_source stop;
    // Stopping before the call means the request sees a stopped token from its start, so the
    // result does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(service.createCollection("Client A", entry(), stop.get_token()).get(), CancellationError);
    EXPECT_FALSE(fs::exists(collectionsFile()));
}

} // namespace
} // namespace mirvak
