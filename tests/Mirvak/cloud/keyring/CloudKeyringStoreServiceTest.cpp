// The cloud store over the real keyring: a private session bus with an
// unlocked keyring daemon of its own (one per test process).
#include "Mirvak/cloud/CloudKeyringStore.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/SecretStore.h"
#include "tests/support/PrivateKeyring.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(CloudKeyringStoreKeyringTest, AnItemGoesIntoTheKeyringUnderTheCloudServiceAndComesBack) {
    test::PrivateKeyring keyring;
    ASSERT_TRUE(keyring.started());
    CloudKeyringStore store(SecretStore::system(), CloudKeyringStore::defaultService);
    const std::string address = "https://www.googleapis.com/upload/drive/v3/files?uploadType=resumable&upload_id=A1";
    EXPECT_EQ(store.read("google-upload-1"), std::nullopt);
    store.save("https://www.googleapis.com/upload/drive/v3/files?upload_id=old", "google-upload-1");
    store.save(address, "google-upload-1");
    EXPECT_EQ(store.read("google-upload-1"), address);

    // Found by the desktop's own tool under the same two attributes.
    ChildProcess::Options options;
    options.executable = "secret-tool";
    options.arguments = {"lookup", "service", "local.mirvak.recorder.cloud", "account", "google-upload-1"};
    options.standardOutput = ChildProcess::Stream::pipe;
    ChildProcess lookup(options);
    const std::string printed = lookup.readAll();
    EXPECT_TRUE(lookup.wait().succeeded());
    EXPECT_EQ(printed.substr(0, printed.find('\n')), address);

    store.remove("google-upload-1");
    EXPECT_EQ(store.read("google-upload-1"), std::nullopt);
    EXPECT_NO_THROW(store.remove("google-upload-1"));
}

} // namespace
} // namespace mirvak
