/*
 * Applies collection edits through the service and compares the returned collections with
 * collections.json in the library root. Each edit returns the whole saved set, so a test can take
 * a new collection's id from one result and use it in the next edit. Refused edits must leave the
 * file byte for byte as it was.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class CollectionEditTest : public test::LibraryFixture {
protected:
    CatalogService service{archive()};
};

TEST_F(CollectionEditTest, CreateReturnsEveryCollectionAsSaved) {
    service.applyCollectionEdit(CollectionChange::create("Customers")).get();
    const ArchiveCollections saved = service.applyCollectionEdit(CollectionChange::create("Projects")).get();
    ASSERT_EQ(saved.collections.size(), 2u);
    EXPECT_EQ(saved.collections[0].name, "Customers");
    EXPECT_EQ(saved.collections[1].name, "Projects");
    // Loading from disk shows that the result is the stored state and not just the edit applied in
    // memory.
    EXPECT_EQ(ArchiveCollections::load(root()), saved);
    EXPECT_FALSE(fs::exists(service.url())) << "collection edits never open the catalog";
}

TEST_F(CollectionEditTest, RenameRemoveAndMembershipOfLiveMeetings) {
    const fs::path folder = addMeeting();
    const std::string meetingID = meetingAt(folder).id();
    const std::string id =
        service.applyCollectionEdit(CollectionChange::create("Customers")).get().collections[0].id;

    auto saved = service.applyCollectionEdit(CollectionChange::membership(meetingID, id, true)).get();
    EXPECT_EQ(saved.collections[0].meetingIDs, (std::set<std::string>{meetingID}));
    // The id stays the same through a rename, so the later edits can still use the one taken at
    // creation.
    saved = service.applyCollectionEdit(CollectionChange::rename(id, "Clients")).get();
    EXPECT_EQ(saved.collections[0].name, "Clients");
    saved = service.applyCollectionEdit(CollectionChange::membership(meetingID, id, false)).get();
    EXPECT_TRUE(saved.collections[0].meetingIDs.empty());
    saved = service.applyCollectionEdit(CollectionChange::remove(id)).get();
    EXPECT_TRUE(saved.collections.empty());
    EXPECT_TRUE(ArchiveCollections::load(root()).collections.empty());
}

TEST_F(CollectionEditTest, MembershipOfAMeetingNotInTheLiveArchiveSavesNothing) {
    // The archive holds a meeting, so the refusal below comes from the unknown id and not from an
    // empty library.
    addMeeting();
    const std::string id =
        service.applyCollectionEdit(CollectionChange::create("Customers")).get().collections[0].id;
    // Read after the create, so the comparison has a file with one collection to protect.
    const std::string before = readFile(root() / "collections.json");
    EXPECT_EQ(catalogMessage([&] {
                  service.applyCollectionEdit(CollectionChange::membership("GONE", id, true)).get();
              }),
              "This meeting is no longer in the archive");
    EXPECT_EQ(readFile(root() / "collections.json"), before);
}

TEST_F(CollectionEditTest, RuleViolationsPassThroughAndSaveNothing) {
    service.applyCollectionEdit(CollectionChange::create("Customers")).get();
    const std::string before = readFile(root() / "collections.json");
    // Names are compared without regard to case: "customers" collides with "Customers".
    EXPECT_EQ(catalogMessage([&] { service.applyCollectionEdit(CollectionChange::create("customers")).get(); }),
              "A collection with that name already exists");
    EXPECT_EQ(catalogMessage([&] { service.applyCollectionEdit(CollectionChange::rename("nope", "x")).get(); }),
              "Collection no longer exists");
    EXPECT_EQ(readFile(root() / "collections.json"), before);
}

} // namespace
} // namespace mirvak
