/*
 * Builds the meetings, jobs and worker runs that processing tests need, with flite for speech and
 * ffmpeg for encoded segments. A test makes a meeting folder, plans jobs for it into the catalog,
 * claims one, and hands the leased job to runWorker, which returns the exit status and the parsed
 * log. The claim has to come before the run because the log's name contains the lease token.
 * Failing tools and missing jobs are thrown as runtime errors, which end the test at that point.
 */
#include "tests/Mirvak/processing/ProcessingFixture.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "tests/support/FileContents.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>

namespace mirvak::test {

namespace fs = std::filesystem;

// Owned by the suite and not by a single test: it is set before the first fixture is constructed
// and deleted after the last one, so the workers of a suite share one data folder.
TemporaryFolder* ProcessingFixture::shared = nullptr;

void speakInto(const std::string& text, const std::string& voice, const fs::path& file) {
    ChildProcess::Options options;
    options.executable = "flite";
    options.arguments = {"-voice", voice, "-t", text, "-o", file.string()};
    const auto output = ChildProcess::run(std::move(options));
    // The file is checked as well as the exit status, so a run that reports success without
    // writing sound fails here and not later in ffmpeg.
    if (!output.status.succeeded() || !fs::exists(file)) {
        throw std::runtime_error("flite failed: " + output.standardError);
    }
}

// Splits the text into lower-case words, then looks for each key word after the previous match. A
// missing key word leaves the position alone: for "The budget is ready" and budget, the, ready,
// "the" is not found after "budget", but "ready" still is, which gives 2. The key words are
// compared as given, so they have to be in lower case.
std::size_t keyWordsInOrder(const std::string& text, const std::vector<std::string>& keyWords) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed.
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '\'') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    std::size_t found = 0;
    auto from = words.begin();
    for (const auto& key : keyWords) {
        const auto at = std::find(from, words.end(), key);
        if (at != words.end()) {
            ++found;
            from = at + 1;
        }
    }
    return found;
}

std::string textOf(const TranscriptDocument& revision) {
    std::string text;
    for (const auto& utterance : revision.utterances) {
        text += utterance.text + " ";
    }
    return text;
}

void ProcessingFixture::SetUpTestSuite() { shared = new TemporaryFolder(); }

void ProcessingFixture::TearDownTestSuite() {
    delete shared;
    shared = nullptr;
}

ProcessingFixture::ProcessingFixture() {
    root = folder.path() / "Library";
    fs::create_directories(root);
    catalogFile = Archive::supportRoot(root) / "catalog.sqlite";
    catalog = std::make_unique<Catalog>(catalogFile);
    // Needs the folder from SetUpTestSuite, which GoogleTest runs before it constructs the first
    // fixture.
    environment.set("XDG_DATA_HOME", (shared->path() / "data").string());
}

fs::path ProcessingFixture::meetingWith(const std::vector<fs::path>& sounds, const std::string& title, double gap) {
    return meetingWith({Track{Source{"application_audio", "Meeting audio", "audio"}, sounds}}, title, gap);
}

fs::path ProcessingFixture::meetingWith(const std::vector<Track>& tracks, const std::string& title, double gap) {
    std::vector<Source> sources;
    std::optional<std::string> microphone;
    for (const Track& track : tracks) {
        sources.push_back(track.source);
        if (!microphone && track.source.kind == "microphone") {
            microphone = track.source.id;
        }
    }
    Meeting meeting(title, 0, sources, microphone);
    const fs::path directory = Archive(root).create(meeting);
    // Counts across the tracks and is not reset for each one: two tracks of two sounds give A1.mov
    // to A4.mov, so no segment overwrites another in the shared meeting folder.
    int index = 0;
    for (const Track& track : tracks) {
        double start = 0;
        for (const fs::path& sound : track.sounds) {
            Segment segment;
            segment.id = "segment-" + std::to_string(++index);
            segment.sourceID = track.source.id;
            segment.file = "A" + std::to_string(index) + ".mov";
            const fs::path media = directory / segment.file;
            ChildProcess::Options encode;
            encode.executable = "ffmpeg";
            encode.arguments = {"-nostdin", "-v", "error", "-y", "-i", sound.string(), "-c:a", "aac", media.string()};
            const auto encoded = ChildProcess::run(std::move(encode));
            if (!encoded.status.succeeded()) {
                throw std::runtime_error("ffmpeg failed: " + encoded.standardError);
            }
            ChildProcess::Options probe;
            probe.executable = "ffprobe";
            probe.arguments = {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", media.string()};
            // The length is measured on the encoded file, not on the source sound, so that the
            // manifest describes the media the worker will read.
            segment.duration = std::stod(ChildProcess::run(std::move(probe)).standardOutput);
            segment.start = start;
            segment.bytes = static_cast<std::int64_t>(fs::file_size(media));
            segment.sha256 = Archive::hash(media);
            // With a gap of 1, a first segment of 3 seconds puts the second at 4. The start
            // returns to 0 for the next track, so tracks overlap in time.
            start += segment.duration + gap;
            meeting.segments.push_back(segment);
        }
    }
    // Set and saved once the segments are filled in; the manifest that create was given had none.
    meeting.state = SessionState::finalized;
    Archive::save(meeting, directory);
    return directory;
}

std::vector<std::string> ProcessingFixture::plan(const fs::path& directory, const std::string& model,
                                                 const std::string& modelFingerprint, const std::string& language) {
    return ProcessingPlanner::enqueue(Archive::read(directory), directory, model, modelFingerprint, language,
                                      *catalog);
}

std::vector<std::string> ProcessingFixture::planOnDevice(const fs::path& directory) {
    return plan(directory, OnDeviceSpeechModel::directory().string(), OnDeviceSpeechModel::fingerprint());
}

ProcessingJob ProcessingFixture::claim() {
    // The lease is asked for 60 seconds from now.
    auto job = catalog->claimJob(Date::now().secondsSince1970, 60);
    if (!job) {
        throw std::runtime_error("no job to claim");
    }
    return *job;
}

ProcessingJob ProcessingFixture::jobWithID(const std::string& id) {
    for (ProcessingJob& job : catalog->processingJobs()) {
        if (job.id == id) {
            return job;
        }
    }
    throw std::runtime_error("no job " + id);
}

fs::path ProcessingFixture::fakeWhisper() { return fs::path(MIRVAK_BINARY_DIR) / "tests" / "fake-whisper-cli"; }

fs::path ProcessingFixture::fakeWhisperModel(const nlohmann::json& settings, const std::string& name) {
    const fs::path model = folder.path() / "models" / name;
    fs::create_directories(model.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a worker can be given the path.
    std::ofstream(model) << settings.dump();
    return model;
}

ProcessingPreferences ProcessingFixture::whisperPreferences(const fs::path& model) const {
    ProcessingPreferences preferences;
    preferences.transcriptionEngine = TranscriptionEngine::whisper;
    preferences.whisperPath = fakeWhisper().string();
    preferences.ffmpegPath = "/usr/bin/ffmpeg";
    preferences.modelPath = model.string();
    preferences.engineVersion = "fake whisper 1";
    return preferences;
}

ProcessingPreferences ProcessingFixture::onDevicePreferences() const {
    ProcessingPreferences preferences;
    preferences.transcriptionEngine = TranscriptionEngine::onDeviceSpeech;
    preferences.ffmpegPath = "/usr/bin/ffmpeg";
    return preferences;
}

std::vector<WorkerMessage> ProcessingFixture::messagesIn(const std::string& log) {
    std::vector<WorkerMessage> messages;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Lines that do not decode as a worker message are skipped; they remain readable in
        // Outcome::log.
        if (auto message = WorkerMessage::decodeLine(line)) {
            messages.push_back(*message);
        }
    }
    return messages;
}

bool ProcessingFixture::waitForFile(const std::filesystem::path& file) {
    // 6000 tries of 10 milliseconds make up the minute.
    for (int tries = 0; tries < 6000; ++tries) {
        if (std::filesystem::exists(file)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

ProcessingFixture::Outcome ProcessingFixture::runWorker(const ProcessingJob& job,
                                                        const ProcessingPreferences& preferences,
                                                        const std::function<void(ProcessingRunner&)>& whileRunning,
                                                        const fs::path& executable) {
    // Declared before the runner, so it is destroyed after it; the exit callback refers to it.
    std::promise<int> exited;
    auto status = exited.get_future();
    ProcessingRunner runner(catalogFile, {}, executable);
    runner.start(job, preferences, [&](int code) { exited.set_value(code); });
    if (whileRunning) {
        // Runs on the test's own thread before the wait below begins, so its time does not count
        // towards the five minutes.
        whileRunning(runner);
    }
    Outcome outcome;
    // Generous: a broken worker fails the test instead of hanging it.
    if (status.wait_for(std::chrono::minutes(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the worker did not exit";
        runner.stop();
        // After the stop the exit callback still has to deliver a status, because the get() below
        // needs one.
        status.wait();
    }
    outcome.status = status.get();
    outcome.log = readFile(fs::path(job.request.directory) / "processing" / "worker-logs" /
                           (job.id + "-" + job.leaseToken.value_or("") + ".log"));
    outcome.messages = messagesIn(outcome.log);
    return outcome;
}

} // namespace mirvak::test
