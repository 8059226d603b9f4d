/*
 * Checks how processing settings are read from and written to a UserDefaults store, and which
 * engine, model, language and tool paths the loaded settings lead to. The fixture puts the
 * settings file, the data home and one tool folder in a temporary folder, and sends log output to
 * an in-memory file. Many tests take fullDocument(), alter a key, run the text through loadText()
 * and compare the result with a default-constructed ProcessingPreferences. Reading the log back
 * through logLines() then separates a decoding failure that is reported from a value that is
 * silently ignored.
 */
#include "MirvakCore/processing/ProcessingPreferences.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/ProcessingToolDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Settings files and the user's folders in a temporary folder; PATH holds
// one folder of our own.
class ProcessingPreferencesTest : public testing::Test {
protected:
    // The body runs after the member initialisers, so defaults and log already exist when the
    // environment changes, while settings objects built inside a test see the new values.
    ProcessingPreferencesTest() {
        environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
        // Order matters: our own folder stands before /usr/bin, so a tool placed by installTool()
        // comes ahead of a system tool of the same name. The fixture creates nothing for the
        // leading relative entry.
        environment.set("PATH", "relative/bin:" + (folder.path() / "bin").string() + ":/usr/bin");
        environment.unset("JOURNAL_STREAM");
        fs::create_directories(folder.path() / "bin");
    }

    void installTool(const std::string& name) {
        const fs::path tool = folder.path() / "bin" / name;
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before its permissions change.
        std::ofstream(tool) << "#!/bin/sh\n";
        // owner_all includes the execute bit, without which the PATH lookup passes the file over.
        fs::permissions(tool, fs::perms::owner_all);
    }

    // Stores the text as it is, valid or not, and loads it by the same call the other tests use.
    // The text stays in defaults afterwards, so a test can inspect what a load left behind.
    ProcessingPreferences loadText(const std::string& text) {
        defaults.setData(ProcessingPreferences::defaultsKey, text);
        return ProcessingPreferences::load(defaults, log);
    }

    std::vector<std::string> logLines() const {
        std::string all;
        char buffer[4096];
        ssize_t count;
        off_t offset = 0;
        // pread takes its own offset and leaves the descriptor's position alone. The log writes
        // through the same descriptor, so moving the position here could make later lines
        // overwrite earlier ones. The loop ends at end of file or on an error.
        while ((count = ::pread(logFile, buffer, sizeof buffer, offset)) > 0) {
            all.append(buffer, static_cast<std::size_t>(count));
            offset += count;
        }
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Only text closed by a newline counts as a line: "a\nb\nc" gives "a" and "b", and the
        // unfinished "c" is dropped.
        for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(all.substr(start, end - start));
        }
        return lines;
    }

    ~ProcessingPreferencesTest() override { ::close(logFile); }

    // Declaration order is construction order: defaults needs folder for its path, and log needs
    // logFile to be open.
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    UserDefaults defaults{folder.path() / "defaults.json"};
    int logFile = ::memfd_create("processing-log", MFD_CLOEXEC);
    SystemLog log{"Processing", logFile};
};

// A stored document with every group present and no value at its default.
nlohmann::json fullDocument() {
    // As the values differ from the defaults, a test that expects defaults fails if part of this
    // document leaks through. futureKey stands for a key the settings do not know: it must not
    // stop a load, and a save drops it.
    return nlohmann::json::parse(R"({
        "transcriptionEngine": "parakeet",
        "onDeviceSpeech": {"liveEnabled": false},
        "parakeet": {"pythonPath": "/p/python", "modelPath": "/p/parakeet-model.json", "liveEnabled": false},
        "diarization": {"enabled": true, "engine": "python", "pythonPath": "/n/python", "modelPath": "/n/model"},
        "sentiment": {"enabled": true},
        "summary": {"provider": "local", "enabled": true, "executablePath": "/l/llama-cli", "modelPath": "/l/m.gguf",
                    "llm": {"provider": "anthropic", "model": "claude"}},
        "enabled": true,
        "whisperPath": "/w/whisper-cli",
        "ffmpegPath": "/f/ffmpeg",
        "modelPath": "/w/model.bin",
        "language": "de",
        "engineVersion": "whisper.cpp 1.7",
        "futureKey": 3
    })");
}

TEST_F(ProcessingPreferencesTest, NothingStoredGivesTheDefaults) {
    const ProcessingPreferences loaded = ProcessingPreferences::load(defaults, log);
    // This equality alone would still pass if the defaults themselves changed, so the lines below
    // pin the actual values.
    EXPECT_EQ(loaded, ProcessingPreferences());
    EXPECT_FALSE(loaded.transcriptionEngine);
    EXPECT_FALSE(loaded.enabled);
    EXPECT_EQ(loaded.whisperPath, "whisper-cli"); // not on PATH: the bare name
    EXPECT_EQ(loaded.ffmpegPath, "/usr/bin/ffmpeg");
    EXPECT_EQ(loaded.modelPath, "");
    EXPECT_EQ(loaded.language, "auto");
    EXPECT_EQ(loaded.engineVersion, "whisper.cpp");
    // The stored choice stays empty while the effective engine is worked out on request, so "never
    // chosen" remains distinct from "chose on-device".
    EXPECT_EQ(loaded.effectiveTranscriptionEngine(), TranscriptionEngine::onDeviceSpeech);
    EXPECT_EQ(loaded.transcriptionModelPath(), OnDeviceSpeechModel::directory().string());
    EXPECT_EQ(loaded.transcriptionEngineVersion(), OnDeviceSpeechModel::engineVersion());
    EXPECT_TRUE(loaded.onDeviceSpeechLiveEnabled());
    EXPECT_FALSE(loaded.sentimentEnabled());

    const SummaryPreferences summary = loaded.summarySettings();
    EXPECT_EQ(summary.provider, SummaryProvider::aiProvider);
    EXPECT_FALSE(summary.enabled);
    EXPECT_EQ(summary.executablePath, "llama-cli");
    EXPECT_EQ(summary.modelPath, "");
    EXPECT_FALSE(summary.llm);

    const DiarizationPreferences diarization = loaded.diarizationSettings();
    EXPECT_FALSE(diarization.enabled);
    EXPECT_EQ(diarization.effectiveEngine(), DiarizationEngine::coreML);
    // The default model and Python paths follow XDG_DATA_HOME, which the fixture points at the
    // temporary data folder.
    EXPECT_EQ(diarization.pythonPath, (folder.path() / "data/Mirvak/Nemotron/venv/bin/python").string());
    EXPECT_EQ(diarization.modelPath, (folder.path() / "data/Mirvak/Nemotron/model").string());
    EXPECT_EQ(loaded.liveTranscriptionSettings().modelPath,
              (folder.path() / "data/Mirvak/Parakeet/model/parakeet-model.json").string());
    // Having nothing stored is a normal state, not a decoding failure, so it logs nothing.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ProcessingPreferencesTest, ToolsTheUserInstalledAreFoundOnPath) {
    installTool("whisper-cli");
    installTool("llama-cli");
    // The lookup happens while the object is being built, so the tools have to be installed first.
    EXPECT_EQ(ProcessingPreferences().whisperPath, (folder.path() / "bin/whisper-cli").string());
    EXPECT_EQ(SummaryPreferences().executablePath, (folder.path() / "bin/llama-cli").string());
    // A file that may not be run is passed over.
    fs::permissions(folder.path() / "bin/whisper-cli", fs::perms::owner_read | fs::perms::owner_write);
    // The same name gave a full path a moment ago; getting the bare name now shows that the lookup
    // is made afresh and not remembered.
    EXPECT_EQ(ProcessingToolDefaults::onPath("whisper-cli"), "whisper-cli");
}

TEST_F(ProcessingPreferencesTest, AFullDocumentRoundTrips) {
    const ProcessingPreferences loaded = loadText(fullDocument().dump());
    EXPECT_EQ(loaded.transcriptionEngine, TranscriptionEngine::parakeet);
    EXPECT_FALSE(loaded.onDeviceSpeechLiveEnabled());
    EXPECT_EQ(loaded.liveTranscriptionSettings().pythonPath, "/p/python");
    EXPECT_EQ(loaded.diarizationSettings().effectiveEngine(), DiarizationEngine::python);
    EXPECT_TRUE(loaded.sentimentEnabled());
    EXPECT_EQ(loaded.summarySettings().effectiveProvider(), SummaryProvider::local);
    EXPECT_EQ(loaded.summarySettings().llm->at("model"), "claude");
    // The path comes from the parakeet group; the top-level modelPath, "/w/model.bin", belongs to
    // Whisper and is not used here.
    EXPECT_EQ(loaded.transcriptionModelPath(), "/p/parakeet-model.json");
    EXPECT_EQ(loaded.transcriptionLanguage(), "auto"); // whatever `language` holds
    // The stored engineVersion, "whisper.cpp 1.7", does not apply to Parakeet, which reports its
    // own fixed text.
    EXPECT_EQ(loaded.transcriptionEngineVersion(), "parakeet-mlx 0.5.2 / tdt-v3");

    loaded.save(defaults);
    const auto stored = json::parse(*defaults.data(ProcessingPreferences::defaultsKey));
    nlohmann::json expected = fullDocument();
    // A save writes the known settings only, so this is the one permitted difference between the
    // document loaded and the document stored.
    expected.erase("futureKey");
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(ProcessingPreferences::load(defaults, log), loaded);
    EXPECT_TRUE(logLines().empty());
}

// Every required key, at every level: without it the whole document is
// unusable and loads as the defaults, stored engine choice included.
TEST_F(ProcessingPreferencesTest, AMissingRequiredKeyLoadsTheDefaults) {
    // summary.provider is left out on purpose: a document without it still loads, as
    // SummaryGroupWithoutProviderIsLocal shows.
    const std::vector<std::vector<std::string>> requiredKeys = {
        {"enabled"},
        {"whisperPath"},
        {"ffmpegPath"},
        {"modelPath"},
        {"language"},
        {"engineVersion"},
        {"onDeviceSpeech", "liveEnabled"},
        {"parakeet", "pythonPath"},
        {"parakeet", "modelPath"},
        {"parakeet", "liveEnabled"},
        {"diarization", "enabled"},
        {"diarization", "pythonPath"},
        {"diarization", "modelPath"},
        {"sentiment", "enabled"},
        {"summary", "enabled"},
        {"summary", "executablePath"},
        {"summary", "modelPath"},
    };
    for (const auto& path : requiredKeys) {
        SCOPED_TRACE(path.size() == 1 ? path[0] : path[0] + "." + path[1]);
        // Each round starts from a fresh document, so exactly one key is missing. The conditional
        // below yields a reference, so the erase changes this document and not a copy:
        // {"parakeet", "modelPath"} removes the key inside that group and leaves the top-level
        // modelPath in place.
        nlohmann::json document = fullDocument();
        (path.size() == 1 ? document : document[path[0]]).erase(path.back());
        EXPECT_EQ(loadText(document.dump()), ProcessingPreferences());
    }
}

// Stored texts that are not usable as a whole, and whether the failure is a
// decoding error worth a line in the log (a value that is no document at
// all is simply not settings).
TEST_F(ProcessingPreferencesTest, UnusableValuesLoadTheDefaults) {
    struct Row {
        const char* name;
        nlohmann::json stored;
        // True when the load must add exactly one log line, false when it must add none.
        bool logged;
    };
    auto with = [](const char* key, nlohmann::json value) {
        nlohmann::json document = fullDocument();
        document[key] = std::move(value);
        return document;
    };
    auto withIn = [](const char* group, const char* key, nlohmann::json value) {
        nlohmann::json document = fullDocument();
        document[group][key] = std::move(value);
        return document;
    };
    // "aiProvider" is the enumerator's name, not its stored spelling "openAI", so it is rejected.
    // The aString row holds a JSON string whose content merely looks like a document; it is not
    // parsed a second time, so it counts as no settings at all and stays unlogged.
    const Row rows[] = {
        {"unknownEngine", with("transcriptionEngine", "vosk"), true},
        {"engineNotText", with("transcriptionEngine", 1), true},
        {"unknownDiarizationEngine", withIn("diarization", "engine", "cuda"), true},
        {"unknownSummaryProvider", withIn("summary", "provider", "aiProvider"), true},
        {"llmNotAnObject", withIn("summary", "llm", "openai:gpt"), true},
        {"groupNotAnObject", with("sentiment", true), true},
        {"wrongType", with("enabled", "yes"), true},
        {"aString", "{\"enabled\": true}", false},
        {"anArray", nlohmann::json::array({1, 2}), false},
        {"aNumber", 7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The log is shared by all rows, so each row is judged by how much it grows.
        const std::size_t before = logLines().size();
        EXPECT_EQ(loadText(row.stored.dump()), ProcessingPreferences());
        EXPECT_EQ(logLines().size(), before + (row.logged ? 1 : 0));
        // The bad value stays until a save replaces it.
        EXPECT_EQ(json::parse(*defaults.data(ProcessingPreferences::defaultsKey)), row.stored);
    }
}

TEST_F(ProcessingPreferencesTest, ADecodingFailureIsLoggedOnceWithItsReason) {
    // The extra key makes a text that no other test here stores, so an earlier load of the same
    // text cannot have used up its log line.
    const std::string stored = R"({"enabled": true, "once-only": "logged"})";
    loadText(stored);
    loadText(stored);
    // The third load reads the value without storing it again. Neither repeated loading nor
    // storing the same text brings a second line.
    ProcessingPreferences::load(defaults, log);
    const auto lines = logLines();
    // An assertion that stops the test, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" error local.mirvak.recorder[Processing] Stored processing preferences do not decode"),
              std::string::npos)
        << lines[0];
    // The reason names a key that is missing from the stored text.
    EXPECT_NE(lines[0].find("whisperPath"), std::string::npos) << lines[0];
}

// Engine resolution: stored choice, then the Whisper model, then on-device.
TEST_F(ProcessingPreferencesTest, EngineResolution) {
    struct Row {
        const char* name;
        std::optional<TranscriptionEngine> stored;
        std::string modelPath;
        TranscriptionEngine effective;
        std::string modelUsed;
        std::string language;
        std::string version;
    };
    // The expected paths are computed, not written out, because they depend on the environment set
    // by the fixture.
    const std::string onDevice = OnDeviceSpeechModel::directory().string();
    const std::string parakeetModel = LiveTranscriptionPreferences().modelPath;
    // With no stored choice, "/m/ggml.bin" selects Whisper and an empty path selects on-device. A
    // stored choice wins either way: the third row has a Whisper model yet resolves to on-device
    // and uses that engine's directory.
    const Row rows[] = {
        {"whisperFromModel", std::nullopt, "/m/ggml.bin", TranscriptionEngine::whisper, "/m/ggml.bin", "de",
         "whisper.cpp"},
        {"onDeviceWithoutModel", std::nullopt, "", TranscriptionEngine::onDeviceSpeech, onDevice, "auto",
         OnDeviceSpeechModel::engineVersion()},
        {"storedOnDeviceBeatsModel", TranscriptionEngine::onDeviceSpeech, "/m/ggml.bin",
         TranscriptionEngine::onDeviceSpeech, onDevice, "auto", OnDeviceSpeechModel::engineVersion()},
        {"storedWhisper", TranscriptionEngine::whisper, "/m/ggml.bin", TranscriptionEngine::whisper, "/m/ggml.bin",
         "de", "whisper.cpp"},
        {"parakeet", TranscriptionEngine::parakeet, "/m/ggml.bin", TranscriptionEngine::parakeet, parakeetModel,
         "auto", "parakeet-mlx 0.5.2 / tdt-v3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProcessingPreferences preferences;
        preferences.transcriptionEngine = row.stored;
        preferences.modelPath = row.modelPath;
        // Set for every row, so the expected "de" or "auto" shows which engines heed the setting:
        // Whisper passes it on, the other two report "auto".
        preferences.language = "de";
        EXPECT_EQ(preferences.effectiveTranscriptionEngine(), row.effective);
        EXPECT_EQ(preferences.transcriptionModelPath(), row.modelUsed);
        EXPECT_EQ(preferences.transcriptionLanguage(), row.language);
        EXPECT_EQ(preferences.transcriptionEngineVersion(), row.version);
    }
    // Both the members of this list and their order are fixed here, so adding or moving an engine
    // means updating this check.
    EXPECT_EQ(std::vector(allTranscriptionEngines.begin(), allTranscriptionEngines.end()),
              (std::vector{TranscriptionEngine::onDeviceSpeech, TranscriptionEngine::whisper,
                           TranscriptionEngine::parakeet}));
}

TEST_F(ProcessingPreferencesTest, SummaryGroupWithoutProviderIsLocal) {
    nlohmann::json document = fullDocument();
    document["summary"].erase("provider");
    const ProcessingPreferences loaded = loadText(document.dump());
    // The absent key must stay visible as absent. Filling it with the default of a fresh group
    // would turn such settings from local into the AI provider.
    EXPECT_FALSE(loaded.summarySettings().provider);
    EXPECT_EQ(loaded.summarySettings().effectiveProvider(), SummaryProvider::local);
    // Saved again, the key stays absent.
    loaded.save(defaults);
    EXPECT_FALSE(json::parse(*defaults.data(ProcessingPreferences::defaultsKey))["summary"].contains("provider"));
    // A fresh group is the AI provider, stored as "openAI".
    EXPECT_EQ(nlohmann::json(SummaryPreferences())["provider"], "openAI");
}

TEST_F(ProcessingPreferencesTest, SummaryFingerprintFollowsEveryField) {
    SummaryPreferences base;
    base.modelPath = "/models/a.gguf";
    const std::string fingerprint = base.settingsFingerprint();
    // 64 lower-case hexadecimal digits, which is 32 bytes at two digits each.
    EXPECT_EQ(fingerprint.size(), 64u);
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(SummaryPreferences(base).settingsFingerprint(), fingerprint);
    // Decoded from its own JSON, the same settings give the same text.
    EXPECT_EQ(SummaryPreferences::fromJSON(nlohmann::json(base)).settingsFingerprint(), fingerprint);

    // Six copies, each differing from base in one field. A new field needs a larger count and its
    // own entry, or a fingerprint that leaves it out would go unnoticed.
    std::vector<SummaryPreferences> changed(6, base);
    changed[0].modelPath = "/models/b.gguf";
    changed[1].enabled = true;
    changed[2].provider = SummaryProvider::local;
    // An unset provider must differ from the AI provider that base holds.
    changed[3].provider.reset();
    changed[4].executablePath = "/opt/llama-server";
    changed[5].llm = nlohmann::json{{"provider", "anthropic"}, {"model", "claude"}};
    for (std::size_t index = 0; index < changed.size(); ++index) {
        SCOPED_TRACE(index);
        // Each variant is compared with base only; the variants are not compared with one another.
        EXPECT_NE(changed[index].settingsFingerprint(), fingerprint);
    }
}

} // namespace
} // namespace mirvak
