/*
 * Checks when the preferences for live transcription accept a Python runtime, a model manifest and
 * a bundled script. The fixture lays out a complete set of small placeholder files, and each
 * failure test then spoils one piece and expects the same error message. The defaults are checked
 * without touching those files.
 */
#include "MirvakCore/processing/LiveTranscriptionPreferences.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class LiveTranscriptionPreferencesTest : public testing::Test {
protected:
    // The member initialisers have already set the paths when this body runs; it creates the files
    // behind them.
    LiveTranscriptionPreferencesTest() {
        fs::create_directories(folder.path() / "bin");
        fs::create_directories(folder.path() / "resources");
        std::ofstream(python) << "#!/bin/sh\n";
        // Gives the file execute permission, which a newly written file lacks.
        fs::permissions(python, fs::perms::owner_all);
        std::ofstream(model) << "{}";
        std::ofstream(folder.path() / "resources" / "parakeet_transcribe.py") << "#\n";
        bundle.resourcesFolder = folder.path() / "resources";
        preferences.pythonPath = python.string();
        preferences.modelPath = model.string();
    }

    // Returns false only for a CatalogError, and also checks its text, so a failure with another
    // message is reported even where false is expected.
    bool ready() const {
        try {
            preferences.validate(bundle);
            return true;
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(),
                      "Install Parakeet with script/setup_parakeet.py, then select its Python runtime and model "
                      "manifest.");
            return false;
        }
    }

    test::TemporaryFolder folder;
    // Both paths are built from folder and rely on its being declared first.
    fs::path python = folder.path() / "bin" / "python";
    fs::path model = folder.path() / "parakeet-model.json";
    ApplicationBundle bundle;
    LiveTranscriptionPreferences preferences;
};

TEST_F(LiveTranscriptionPreferencesTest, ReadyRuntime) {
    EXPECT_TRUE(ready());
    EXPECT_EQ(LiveTranscriptionPreferences::scriptURL(bundle), folder.path() / "resources" / "parakeet_transcribe.py");
}

TEST_F(LiveTranscriptionPreferencesTest, EveryMissingPieceFailsWithTheOneMessage) {
    preferences.pythonPath = "bin/python";
    EXPECT_FALSE(ready());
    // Restores the valid value, so that the next check fails for its own reason alone.
    preferences.pythonPath = python.string();

    // The file exists and has the same content as the accepted manifest, so its name alone causes
    // the refusal.
    const fs::path other = folder.path() / "model.json";
    std::ofstream(other) << "{}";
    preferences.modelPath = other.string();
    EXPECT_FALSE(ready());
    preferences.modelPath = model.string();

    // Comes last because the script is not put back.
    fs::remove(folder.path() / "resources" / "parakeet_transcribe.py");
    EXPECT_FALSE(ready());
}

TEST_F(LiveTranscriptionPreferencesTest, DefaultsLieInTheApplicationSupportFolder) {
    const LiveTranscriptionPreferences defaults;
    EXPECT_TRUE(defaults.liveEnabled);
    // Compares only the end of the path, which leaves the test independent of where the support
    // folder lies.
    EXPECT_TRUE(defaults.pythonPath.ends_with("/Mirvak/Parakeet/venv/bin/python"));
    EXPECT_TRUE(defaults.modelPath.ends_with("/Mirvak/Parakeet/model/parakeet-model.json"));
}

} // namespace
} // namespace mirvak
