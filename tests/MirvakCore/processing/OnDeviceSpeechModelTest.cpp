/*
 * Checks how the on-device speech model is located by path, identified by version and fingerprint,
 * and compared with a pinned table of file hashes. The path tests work on strings and on a data
 * folder redirected through the environment. The file tests start from a private copy of the
 * installed package, which they then alter, so the installed files stay untouched. They depend on
 * that package being present on the machine.
 */
#include "MirvakCore/processing/OnDeviceSpeechModel.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Sha256.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A copy of the installed model's files, as the speech helper makes it.
class OnDeviceSpeechModelTest : public testing::Test {
protected:
    // The model folder must exist before the copies are made into it. The recursive option is
    // needed because a part may be a folder, as en-us is; without it, files in nested folders
    // would be left out. If the package is not installed, fs::copy throws and the test fails
    // before its body runs.
    OnDeviceSpeechModelTest() {
        fs::create_directories(model());
        for (const std::string_view name : {OnDeviceSpeechModel::acousticModelName,
                                            OnDeviceSpeechModel::languageModelName,
                                            OnDeviceSpeechModel::dictionaryName}) {
            fs::copy(fs::path(OnDeviceSpeechModel::packageFolder) / name, model() / name, fs::copy_options::recursive);
        }
    }
    fs::path model() const { return folder_.path() / "OnDeviceSpeech" / "pocketsphinx-en-us"; }

private:
    test::TemporaryFolder folder_;
};

TEST(OnDeviceSpeechModelPathTest, RecognisesTheModelFolderAnywhere) {
    EXPECT_TRUE(OnDeviceSpeechModel::isModel("/home/u/.local/share/Mirvak/OnDeviceSpeech/pocketsphinx-en-us"));
    EXPECT_TRUE(OnDeviceSpeechModel::isModel("/x/OnDeviceSpeech/pocketsphinx-en-us/"));
    EXPECT_FALSE(OnDeviceSpeechModel::isModel("/x/Models/pocketsphinx-en-us"));
    // Both folder names have to match: the previous line has the wrong parent, this one the wrong
    // last part.
    EXPECT_FALSE(OnDeviceSpeechModel::isModel("/x/OnDeviceSpeech/pocketsphinx-en-gb"));
    EXPECT_FALSE(OnDeviceSpeechModel::isModel("/x/Parakeet/model/parakeet-model.json"));
}

TEST(OnDeviceSpeechModelPathTest, ModelLivesInTheApplicationSupportFolder) {
    test::TemporaryFolder data;
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", data.path().string());
    EXPECT_EQ(OnDeviceSpeechModel::directory(), data.path() / "Mirvak" / "OnDeviceSpeech" / "pocketsphinx-en-us");
    EXPECT_TRUE(OnDeviceSpeechModel::isModel(OnDeviceSpeechModel::directory().string()));
}

TEST(OnDeviceSpeechModelPathTest, IdentityNamesLibraryAndPackageVersions) {
    EXPECT_EQ(OnDeviceSpeechModel::engineVersion(), "pocketsphinx 0.8 / en-us 0.8+5prealpha+1-15");
    const std::string fingerprint = OnDeviceSpeechModel::fingerprint();
    EXPECT_EQ(fingerprint.size(), 64u);
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Built from constants alone: the same whatever lies on disk.
    test::TemporaryFolder data;
    // The environment changes only after the first fingerprint was taken, so the second call sees
    // another, empty data folder.
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", data.path().string());
    EXPECT_EQ(OnDeviceSpeechModel::fingerprint(), fingerprint);
}

TEST_F(OnDeviceSpeechModelTest, PinnedTableMatchesTheInstalledPackage) {
    EXPECT_TRUE(OnDeviceSpeechModel::verifyPinnedFiles(model()));
    // Both maps are compared whole, so a surplus file would fail here as well as a missing or
    // changed one.
    EXPECT_EQ(OnDeviceSpeechModel::manifest(model()), OnDeviceSpeechModel::pinnedHashes());
}

TEST_F(OnDeviceSpeechModelTest, ChangedOrMissingFileIsAMismatchNotAnError) {
    test::writeFile(model() / "en-us" / "README", "changed");
    EXPECT_FALSE(OnDeviceSpeechModel::verifyPinnedFiles(model()));
    fs::remove(model() / "en-us" / "README");
    EXPECT_FALSE(OnDeviceSpeechModel::verifyPinnedFiles(model()));
}

TEST_F(OnDeviceSpeechModelTest, ManifestNamesAMissingPart) {
    fs::remove(model() / "cmudict-en-us.dict");
    try {
        OnDeviceSpeechModel::manifest(model());
        // Reached only when manifest() returns normally. An exception of another type is not
        // caught below and fails the test too.
        FAIL() << "a manifest without the dictionary";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.description(), "Missing cmudict-en-us.dict");
    }
}

TEST_F(OnDeviceSpeechModelTest, ManifestListsFilesBeyondThePinnedOnes) {
    // Keys are paths relative to the model folder, with the subfolder kept, and values are hex
    // digests of the file contents.
    test::writeFile(model() / "en-us" / "extra", "x");
    const auto manifest = OnDeviceSpeechModel::manifest(model());
    EXPECT_EQ(manifest.at("en-us/extra"), sha256Hex("x"));
    EXPECT_EQ(manifest.size(), OnDeviceSpeechModel::pinnedHashes().size() + 1);
}

} // namespace
} // namespace mirvak
