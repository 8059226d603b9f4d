/*
 * Checks that a worker's configuration survives a trip through JSON and that tool settings turn
 * into usable executables. One group of tests takes the complete value from full(), writes it,
 * strips it or damages one entry, and reads it back. The other group starts from
 * ProcessingPreferences, passes them through ProcessingExecutables::from and looks at the tools
 * that result. The final test follows a bare tool name from the settings into JSON, back out and
 * to resolved(); its steps must stay in order, because the tool is missing at first and is created
 * halfway.
 */
#include "MirvakCore/processing/ProcessingWorkerConfiguration.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/processing/ProcessingExecutables.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Fills in every optional tool, so that a test can remove or break one entry and know the rest is
// complete. The paths hold a space, an accented letter and a '#' on purpose, as these need
// escaping in a URL. Two calls must give equal values, because tests compare a decoded
// configuration with a fresh one.
ProcessingWorkerConfiguration full() {
    ProcessingWorkerConfiguration configuration;
    configuration.catalog = "/home/ana/Vídeos/Mirvak support/catalog.sqlite";
    configuration.jobID = std::string(64, 'a');
    configuration.leaseToken = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    configuration.executables.whisper = "/usr/local/bin/whisper-cli";
    configuration.executables.ffmpeg = "/usr/bin/ffmpeg";
    configuration.executables.engineVersion = "whisper.cpp 1.7";
    // The optional must hold a value before the next statement writes through its arrow; without
    // this assignment that access would be undefined.
    configuration.executables.parakeet = LiveTranscriptionPreferences();
    configuration.executables.parakeet->pythonPath = "/opt/parakeet/bin/python";
    configuration.executables.llama = "/opt/llama #1/llama-server";
    DiarizationPreferences diarization;
    diarization.enabled = true;
    diarization.engine = DiarizationEngine::python;
    configuration.executables.diarization = diarization;
    return configuration;
}

TEST(ProcessingWorkerConfiguration, WrittenAndReadBackUnchanged) {
    test::TemporaryFolder folder;
    const fs::path file = folder.path() / "job.json";
    const ProcessingWorkerConfiguration configuration = full();
    Archive::encode(configuration, file);
    EXPECT_EQ(ProcessingWorkerConfiguration::read(file), configuration);

    // Paths travel as percent-encoded file URLs.
    const nlohmann::json stored = Archive::decodeJson(file);
    // The accented letter is two bytes in UTF-8, C3 AD, and each byte is escaped on its own; the
    // slashes stay as they are.
    EXPECT_EQ(stored["catalog"], "file:///home/ana/V%C3%ADdeos/Mirvak%20support/catalog.sqlite");
    // A bare '#' would start the URL's fragment and cut the path off at "/opt/llama ", so it has
    // to be stored as %23.
    EXPECT_EQ(stored["executables"]["llama"], "file:///opt/llama%20%231/llama-server");
}

TEST(ProcessingWorkerConfiguration, OptionalToolsMayBeMissing) {
    ProcessingWorkerConfiguration configuration = full();
    configuration.executables.parakeet.reset();
    configuration.executables.llama.reset();
    configuration.executables.diarization.reset();
    const nlohmann::json encoded = configuration;
    // An unset tool leaves no key behind, not even one holding null, and reading must turn the
    // absent key back into an empty optional.
    EXPECT_FALSE(encoded["executables"].contains("parakeet"));
    EXPECT_FALSE(encoded["executables"].contains("llama"));
    EXPECT_FALSE(encoded["executables"].contains("diarization"));
    EXPECT_EQ(ProcessingWorkerConfiguration::fromJSON(encoded), configuration);
}

TEST(ProcessingWorkerConfiguration, RefusesMissingOrWrongValues) {
    // Columns: what is changed in a complete configuration.
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
    } cases[] = {
        {"no catalog", [](nlohmann::json& j) { j.erase("catalog"); }},
        {"catalog not a URL", [](nlohmann::json& j) { j["catalog"] = "/plain/path"; }},
        {"no job id", [](nlohmann::json& j) { j.erase("jobID"); }},
        {"lease token a number", [](nlohmann::json& j) { j["leaseToken"] = 5; }},
        {"no executables", [](nlohmann::json& j) { j.erase("executables"); }},
        {"no ffmpeg", [](nlohmann::json& j) { j["executables"].erase("ffmpeg"); }},
        {"no whisper", [](nlohmann::json& j) { j["executables"].erase("whisper"); }},
        {"no engine version", [](nlohmann::json& j) { j["executables"].erase("engineVersion"); }},
        {"llama a relative path", [](nlohmann::json& j) { j["executables"]["llama"] = "bin/llama-cli"; }},
        {"ffmpeg another scheme", [](nlohmann::json& j) { j["executables"]["ffmpeg"] = "http://host/ffmpeg"; }},
        {"diarization incomplete", [](nlohmann::json& j) { j["executables"]["diarization"].erase("enabled"); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Encoded anew for each row, since the change edits it in place; a shared object would
        // carry earlier damage along and later rows would throw for the wrong reason.
        nlohmann::json encoded = full();
        row.change(encoded);
        // A missing key, a wrong type and an unusable URL must all end in the same exception type,
        // also when the fault lies inside the nested executables or diarization.
        EXPECT_THROW(ProcessingWorkerConfiguration::fromJSON(encoded), json::DecodingError);
    }
    // Unknown keys are ignored.
    nlohmann::json extra = full();
    // One stray key is placed at the top level and one inside executables, because both levels
    // have to tolerate them.
    extra["later"] = true;
    extra["executables"]["other"] = 1;
    EXPECT_EQ(ProcessingWorkerConfiguration::fromJSON(extra), full());
}

TEST(ProcessingWorkerConfiguration, ToolsComeFromTheSettingsWithDefaultsForMissingGroups) {
    ProcessingPreferences preferences;
    preferences.whisperPath = "/opt/whisper/whisper-cli";
    preferences.ffmpegPath = "/usr/bin/ffmpeg";
    preferences.modelPath = "/models/ggml-base.bin";
    preferences.engineVersion = "whisper.cpp 1.7";
    const ProcessingExecutables executables = ProcessingExecutables::from(preferences);
    EXPECT_EQ(executables.whisper, "/opt/whisper/whisper-cli");
    EXPECT_EQ(executables.ffmpeg, "/usr/bin/ffmpeg");
    EXPECT_EQ(executables.engineVersion, "whisper.cpp 1.7");
    EXPECT_EQ(executables.parakeet, LiveTranscriptionPreferences());
    EXPECT_EQ(executables.diarization, DiarizationPreferences());
    // No summary settings were given, yet a llama tool is present; its value is left open here.
    ASSERT_TRUE(executables.llama);
    // A tool that is not chosen still gives a writable configuration: the
    // job that needs it reports it as not runnable.
    preferences.whisperPath = "";
    EXPECT_NO_THROW(nlohmann::json(ProcessingExecutables::from(preferences)));
}

// A tool named without a folder is a tool on PATH, never a file at the
// root: found when the configuration is written, or looked up again when
// the job runs, which fails with the tool's name when it is still missing.
TEST(ProcessingWorkerConfiguration, ABareToolNameIsLookedUpOnPathNeverUnderTheRoot) {
    test::TemporaryFolder folder;
    const fs::path bin = folder.path() / "bin";
    fs::create_directories(bin);
    test::ScopedEnvironment environment;
    // PATH now names a single empty folder, so a copy of either tool installed on the machine
    // running the test cannot be found.
    environment.set("PATH", bin.string());

    ProcessingPreferences preferences;
    preferences.whisperPath = "whisper-cli";
    SummaryPreferences summary;
    summary.executablePath = "llama-cli";
    preferences.summary = summary;
    ProcessingWorkerConfiguration configuration = full();
    configuration.executables = ProcessingExecutables::from(preferences);
    const nlohmann::json stored = configuration;
    // A name without any folder is stored as plain text instead of a file URL. This differs from
    // "bin/llama-cli", a relative path with a folder, which the table of refused values rejects.
    EXPECT_EQ(stored["executables"]["whisper"], "whisper-cli");
    EXPECT_EQ(stored["executables"]["llama"], "llama-cli");
    const ProcessingWorkerConfiguration read = ProcessingWorkerConfiguration::fromJSON(stored);
    EXPECT_EQ(read.executables.llama, fs::path("llama-cli"));

    try {
        // Expected to throw; the failure after it is recorded only when the call returns.
        ProcessingExecutables::resolved(*read.executables.llama);
        ADD_FAILURE() << "a missing tool must fail the job";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.description(),
                  "llama-cli was not found. Install it, or choose where it is in Processing settings.");
    }

    // Installed after the job was planned: found when it runs.
    const fs::path tool = bin / "llama-cli";
    // The temporary stream is destroyed at the end of this statement, so the script is written and
    // closed before its mode is changed and it is looked up.
    std::ofstream(tool) << "#!/bin/sh\n";
    ::chmod(tool.c_str(), 0755);
    // The configuration still holds the bare name, so this succeeds only if each call searches
    // PATH again and the earlier failure is not remembered.
    EXPECT_EQ(ProcessingExecutables::resolved(*read.executables.llama), tool);
    EXPECT_EQ(ProcessingExecutables::resolved("/usr/bin/ffmpeg"), fs::path("/usr/bin/ffmpeg"));
    // Found when the configuration is written: stored as its file URL.
    EXPECT_EQ(ProcessingExecutables::from(preferences).llama, tool);
}

} // namespace
} // namespace mirvak
