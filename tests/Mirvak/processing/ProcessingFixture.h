#pragma once

#include "Mirvak/processing/ProcessingRunner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/capture/WorkerMessage.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// Flite speech (16-bit WAV) of `text` in `voice` ("slt" or "awb").
void speakInto(const std::string& text, const std::string& voice, const std::filesystem::path& file);
// How many of `keyWords` occur in `text` in their order, ignoring case.
std::size_t keyWordsInOrder(const std::string& text, const std::vector<std::string>& keyWords);
// The utterance texts of a revision, joined by spaces.
std::string textOf(const TranscriptDocument& revision);

// A library with its catalog in a temporary folder, meetings made of real
// encoded media, and the real application started as processing worker
// through the runner. The on-device model is copied once per test program
// into a data folder the workers inherit (XDG_DATA_HOME).
class ProcessingFixture : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    ProcessingFixture();

    // A finished meeting with one application-audio source whose segments
    // hold the given sound files, AAC in QuickTime files, one after the
    // other on the meeting's timeline, `gap` seconds apart.
    std::filesystem::path meetingWith(const std::vector<std::filesystem::path>& sounds,
                                      const std::string& title = "Budget review", double gap = 1);
    // One source of a meeting and the sound files of its segments.
    struct Track {
        Source source;
        std::vector<std::filesystem::path> sounds;
    };
    // The same with several sources, each track's segments from the
    // meeting's start; the first microphone is the primary one.
    std::filesystem::path meetingWith(const std::vector<Track>& tracks, const std::string& title, double gap = 1);
    // Transcription jobs of the meeting for a model.
    std::vector<std::string> plan(const std::filesystem::path& directory, const std::string& model,
                                  const std::string& modelFingerprint, const std::string& language = "auto");
    std::vector<std::string> planOnDevice(const std::filesystem::path& directory);
    // Leases the next job as the application does.
    ProcessingJob claim();
    ProcessingJob jobWithID(const std::string& id);

    // A whisper "model" for the fake tool: its settings.
    std::filesystem::path fakeWhisperModel(const nlohmann::json& settings, const std::string& name = "ggml-fake.bin");
    static std::filesystem::path fakeWhisper();
    ProcessingPreferences whisperPreferences(const std::filesystem::path& model) const;
    ProcessingPreferences onDevicePreferences() const;

    struct Outcome {
        int status = -100;
        std::vector<WorkerMessage> messages;
        std::string log;
    };
    // Whether `file` appeared within a minute (a fault bound, not a speed
    // claim): what a scripted tool leaves to say it got so far.
    static bool waitForFile(const std::filesystem::path& file);
    // Starts a worker for the job through the runner and waits for its
    // exit; `whileRunning` is called with the runner once it runs.
    Outcome runWorker(const ProcessingJob& job, const ProcessingPreferences& preferences,
                      const std::function<void(ProcessingRunner&)>& whileRunning = {},
                      const std::filesystem::path& executable = MIRVAK_EXECUTABLE);
    // The log of the job's current run, read as worker messages.
    static std::vector<WorkerMessage> messagesIn(const std::string& log);

    TemporaryFolder folder;
    std::filesystem::path root;
    std::filesystem::path catalogFile;
    std::unique_ptr<Catalog> catalog;
    ScopedEnvironment environment;

    static TemporaryFolder* shared;
};

} // namespace mirvak::test
