/*
 * Checks how cloud credentials are saved, read and removed through a keyring, with an in-memory
 * store in the keyring's place. The wrapper and the tests share that one store, so a value written
 * through the wrapper can be looked up underneath it by service and account. The failure cases
 * seed the store first, then switch its failure on, make one call, and switch the failure off
 * again to see what is left.
 */
#include "Mirvak/cloud/CloudKeyringStore.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "tests/support/MemorySecretStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace mirvak {
namespace {

const std::string service = CloudKeyringStore::defaultService;

class CloudKeyringStoreTest : public ::testing::Test {
protected:
    // Declared before `store`, because members are initialised in order of declaration and the
    // wrapper is built from this pointer.
    std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
    CloudKeyringStore store{keyring, service};
};

TEST_F(CloudKeyringStoreTest, ReadsNothingForAnUnsavedAccountAndRemovesAMissingItem) {
    EXPECT_EQ(store.read("google-account"), std::nullopt);
    EXPECT_NO_THROW(store.remove("google-account"));
    EXPECT_EQ(keyring->itemCount(), 0u);
}

TEST_F(CloudKeyringStoreTest, ASecondSaveLeavesOneItemWithTheSecondValueUnderTheCloudService) {
    store.save(R"({"client_id":"a.apps.googleusercontent.com"})", "google-client");
    store.save(R"({"client_id":"b.apps.googleusercontent.com"})", "google-client");
    EXPECT_EQ(keyring->itemCount(), 1u);
    // Reading below the wrapper shows which service name the item was filed under; a read through
    // the wrapper alone would not reveal a wrong one.
    EXPECT_EQ(keyring->read(service, "google-client"), R"({"client_id":"b.apps.googleusercontent.com"})");
    EXPECT_EQ(store.read("google-client"), R"({"client_id":"b.apps.googleusercontent.com"})");
    // Accounts are told apart.
    EXPECT_EQ(store.read("google-upload-1"), std::nullopt);
    store.remove("google-client");
    EXPECT_EQ(store.read("google-client"), std::nullopt);
}

// Each failure of the keyring: the operation, then the exact text, with the
// store's status in place of a number. Creating a new item says no status.
TEST_F(CloudKeyringStoreTest, EachFailureNamesTheKeyringAndItsStatus) {
    struct Case {
        const char* name;
        // This flag decides which text a failing save gives: the same call reports an update with
        // the status when the item exists, and a creation without it when it does not.
        bool existing; // an item is there before the failing call
        std::function<void(CloudKeyringStore&)> call;
        std::string text;
    };
    const Case cases[] = {
        {"read", true, [](CloudKeyringStore& s) { s.read("google-account"); },
         "Cloud credentials could not be read from the keyring (locked)."},
        {"update", true, [](CloudKeyringStore& s) { s.save("v", "google-account"); },
         "Cloud credentials could not be updated in the keyring (locked)."},
        {"create", false, [](CloudKeyringStore& s) { s.save("v", "google-account"); },
         "Cloud credentials could not be saved to the keyring."},
        {"remove", true, [](CloudKeyringStore& s) { s.remove("google-account"); },
         "Cloud credentials could not be removed from the keyring (locked)."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto failing = std::make_shared<MemorySecretStore>();
        if (row.existing) {
            // Seeding comes before setFailure, since the store is meant to fail from then on.
            failing->save(service, "google-account", "label", "old");
        }
        failing->setFailure("locked");
        CloudKeyringStore s(failing, service);
        try {
            row.call(s);
            ADD_FAILURE() << "nothing thrown";
        } catch (const CloudUploadError& error) {
            // Keyring failures carry the kind `invalid` in all four rows, so only the text tells
            // the operations apart.
            EXPECT_EQ(error.kind(), CloudUploadError::Kind::invalid);
            EXPECT_EQ(error.description(), row.text);
        }
        // The failure is lifted so that the next read can see the item. A failed update or remove
        // must leave "old" in place, and a failed create must leave no item.
        failing->setFailure(std::nullopt);
        EXPECT_EQ(failing->read(service, "google-account"),
                  row.existing ? std::optional<std::string>("old") : std::nullopt);
    }
}

} // namespace
} // namespace mirvak
