/*
 * Drives LiveTranscriptionCapture with 48 kHz mono audio and checks the transcripts and statuses
 * that come back as worker messages. The capture's message handler stores everything in one shared
 * collection, which the fixture's waits and filters read. Both tests wait for the listening status
 * before offering sound, then wait for each chunk's transcript before offering the next. One test
 * uses synthesized speech and compares recognized words; the other uses a constant signal and a
 * scripted helper to see when a preview window gives way to a new one.
 */
#include "Mirvak/capture/LiveTranscriptionCapture.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/capture/engine/EngineFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/SpokenText.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Host time of the meeting's zero. Audio stamped at 501 s is therefore expected back with a start
// of 1.0.
constexpr double hostStart = 500.0;
constexpr int framesPerBuffer = 6000; // 0.125 s at 48 kHz

// Counts the spool's files by kind.
struct SpoolCount {
    int requests = 0;
    int results = 0;
    int chunks = 0;
};
// Uses the error-code forms because files may vanish while the folder is being read. An error ends
// the loop and returns the counts so far; a folder that can't be opened gives zeros. Chunks
// include both open and submitted ones, since both end in ".caf".
SpoolCount count(const fs::path& spool) {
    SpoolCount result;
    std::error_code error;
    for (fs::directory_iterator entry(spool, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        result.requests += name.ends_with(".request.json") ? 1 : 0;
        result.results += name.ends_with(".result.json") ? 1 : 0;
        result.chunks += name.ends_with(".caf") ? 1 : 0;
    }
    return result;
}

// Greedy match: each key is searched only after the previous hit, and a missing key leaves the
// position where it was. For the text "quarterly budget meeting" and the keys budget, quarterly,
// meeting, the result is 2, as "quarterly" lies before the hit on "budget".
std::size_t keyWordsInOrder(const std::string& text, const std::vector<std::string>& keyWords) {
    std::vector<std::string> words;
    std::string word;
    // The added space flushes a word that ends the text. Any non-letter splits, so "don't" becomes
    // "don" and "t".
    for (const char c : text + " ") {
        // The cast matters for bytes above 127: a negative char is undefined behaviour for isalpha
        // and tolower.
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    std::size_t found = 0;
    auto from = words.begin();
    for (const auto& key : keyWords) {
        if (const auto at = std::find(from, words.end(), key); at != words.end()) {
            ++found;
            from = at + 1;
        }
    }
    return found;
}

// Live transcripts from a capture that feeds a speech helper.
class LiveSpeechTest : public testing::Test {
protected:
    LiveSpeechTest() { environment.set("XDG_DATA_HOME", (folder.path() / "data").string()); }
    // Stops the capture while the collection is still alive. Members are destroyed in reverse
    // order, so `sent` would go before `capture`, whose handler writes into it. The pointer is
    // null if a test ended before making the capture.
    ~LiveSpeechTest() override {
        if (capture) {
            std::promise<void> finished;
            capture->stop([&] { finished.set_value(); });
            finished.get_future().wait_for(std::chrono::seconds(30));
        }
    }

    // Sends whole buffers only; a remainder shorter than 6000 samples is not offered. `frame` is
    // advanced for the caller, so successive calls join without a gap: 192000 samples make 32
    // buffers and move it on by 192000.
    void offer(const std::vector<float>& samples, std::int64_t& frame) {
        for (std::size_t at = 0; at + framesPerBuffer <= samples.size(); at += framesPerBuffer) {
            std::vector<std::uint8_t> bytes(framesPerBuffer * sizeof(float));
            std::memcpy(bytes.data(), samples.data() + at, bytes.size());
            const auto format = AudioFormat::linearPCM(AudioFormat::SampleType::float32, 1, 48000);
            const MediaSample sample =
                MediaSample::audio(format, framesPerBuffer, std::move(bytes), MediaTime::make(frame, 48000));
            // A refused buffer is offered again rather than skipped. Losing one would leave a 125
            // ms hole, and a gap above 50 ms closes the chunk early.
            while (!capture->append(sample, "application_audio")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            frame += framesPerBuffer;
        }
    }

    std::vector<LiveTranscriptUpdate> transcripts() const {
        std::vector<LiveTranscriptUpdate> updates;
        for (const auto& message : sent.values()) {
            if (message.kind == "liveTranscript" && message.liveTranscript) {
                updates.push_back(*message.liveTranscript);
            }
        }
        return updates;
    }
    std::vector<std::string> statuses() const {
        std::vector<std::string> texts;
        for (const auto& message : sent.values()) {
            if (message.kind == "liveStatus") {
                texts.push_back(message.detail.value_or(""));
            }
        }
        return texts;
    }
    // Looks through all messages collected so far, so a status that has already come and gone
    // still counts.
    bool waitForStatus(const std::string& status) {
        return sent.waitUntil(
            [&](const auto& all) {
                return std::any_of(all.begin(), all.end(), [&](const WorkerMessage& m) {
                    return m.kind == "liveStatus" && m.detail == status;
                });
            },
            std::chrono::seconds(60));
    }

    TemporaryFolder folder;
    ScopedEnvironment environment;
    std::shared_ptr<LiveTranscriptionCapture> capture;
    Collected<WorkerMessage> sent;
};

// flite speech as 48 kHz mono float, as the sound server delivers it.
std::vector<float> speech(const fs::path& folder, const std::string& text) {
    // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value.
    EXPECT_TRUE(mirvak::test::speak("slt", text, folder / "speech.wav"));
    ChildProcess::Options ffmpeg;
    ffmpeg.executable = "ffmpeg";
    ffmpeg.arguments = {"-nostdin", "-loglevel", "error", "-y", "-i", (folder / "speech.wav").string(), "-ar", "48000",
                        "-ac", "1", "-f", "f32le", (folder / "speech.raw").string()};
    EXPECT_TRUE(ChildProcess::run(std::move(ffmpeg)).status.succeeded());
    const std::string bytes = readFile(folder / "speech.raw");
    // The f32le output has no header, so the byte count divided by four is the sample count.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

TEST_F(LiveSpeechTest, OnDeviceHelperAnswersWithTheSpokenWordsAndTheSpoolStaysSmall) {
    const std::vector<std::string> keyWords = {"quarterly", "budget", "meeting", "tomorrow", "morning", "please",
                                               "bring", "revised", "sales", "figures", "project", "timeline"};
    std::vector<float> audio = speech(folder.path(),
                                      "The quarterly budget meeting starts tomorrow morning. Please bring the "
                                      "revised sales figures and the project timeline.");
    // Pads with silence to 576000 samples, an exact multiple of the 192000-sample chunk, so the
    // slices below never run past the end.
    audio.resize(static_cast<std::size_t>(12 * 48000), 0.0f); // three whole chunks

    ApplicationBundle bundle;
    bundle.executable = MIRVAK_EXECUTABLE;
    LiveTranscriptionConfiguration configuration;
    configuration.modelPath = (folder.path() / "data" / "Mirvak" / "OnDeviceSpeech" / "pocketsphinx-en-us").string();
    capture = LiveTranscriptionCapture::make(
        configuration, hostStart, [this](const WorkerMessage& message) { sent.add(message); }, bundle);
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus)) << testing::PrintToString(statuses());
    EXPECT_EQ(statuses().front(), "Loading the speech model…");

    // Chunk by chunk, each answered before the next, so that none is dropped.
    // Every chunk's window holds speech, so every answer is a transcript.
    std::int64_t frame = static_cast<std::int64_t>(std::llround((hostStart + 1.0) * 48000));
    const std::size_t chunk = 4 * 48000;
    // `index` is the number of transcripts due once this chunk is answered.
    for (std::size_t at = 0, index = 1; at < audio.size(); at += chunk, ++index) {
        offer(std::vector<float>(audio.begin() + static_cast<std::ptrdiff_t>(at),
                                 audio.begin() + static_cast<std::ptrdiff_t>(at + chunk)),
              frame);
        ASSERT_TRUE(eventually([&] { return transcripts().size() >= index; }, std::chrono::seconds(60)))
            << testing::PrintToString(statuses());
        // An answered request leaves nothing behind but the open chunk: the
        // helper deletes nothing, the capture removes what it has read.
        EXPECT_TRUE(eventually(
            [&] {
                const SpoolCount left = count(capture->root());
                return left.requests == 0 && left.results == 0 && left.chunks <= 1;
            },
            std::chrono::seconds(10)));
    }

    // The newest update of each preview window, in time order.
    std::map<std::string, LiveTranscriptUpdate> latest;
    for (const auto& update : transcripts()) {
        // Updates that share an id are successive versions of one window, so a later one replaces
        // the earlier.
        latest[update.id] = update;
        EXPECT_EQ(update.sourceID, "application_audio");
        EXPECT_LE(update.end - update.start, 16.0);
    }
    ASSERT_FALSE(latest.empty());
    std::vector<LiveTranscriptUpdate> windows;
    for (const auto& [id, update] : latest) {
        windows.push_back(update);
    }
    // The map is ordered by id, so time order has to be restored before the texts are joined.
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    std::string text;
    for (const auto& window : windows) {
        text += window.text + " ";
    }
    // Recognition need not be perfect: more than half must match, which for 12 key words means at
    // least 7.
    EXPECT_GT(keyWordsInOrder(text, keyWords) * 2, keyWords.size()) << text;
    EXPECT_NEAR(windows.front().start, 1.0, 1e-3);
    EXPECT_NE(statuses().back(), LiveTranscriptionCapture::unavailableStatus);
}

TEST_F(LiveSpeechTest, StandInWindowsStopGrowingLikeTheRealHelpers) {
    fs::create_directories(folder.path() / "bundle" / "resources");
    // The script only has to exist, as the live transcript is unavailable without it. The program
    // that answers is the one set as pythonPath, and the manifest tells it how to behave.
    std::ofstream(folder.path() / "bundle" / "resources" / "parakeet_transcribe.py") << "# scripted\n";
    ApplicationBundle bundle;
    bundle.resourcesFolder = folder.path() / "bundle" / "resources";
    const fs::path manifest = folder.path() / "parakeet-model.json";
    std::ofstream(manifest) << R"({"mode":"answer","preview":true})";
    LiveTranscriptionConfiguration configuration;
    configuration.pythonPath = (fs::path(MIRVAK_BINARY_DIR) / "tests" / "live-speech-helper").string();
    configuration.modelPath = manifest.string();
    capture = LiveTranscriptionCapture::make(
        configuration, hostStart, [this](const WorkerMessage& message) { sent.add(message); }, bundle);
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus));

    // Five contiguous 4-second chunks: 20 s, more than one window may hold.
    std::int64_t frame = static_cast<std::int64_t>(std::llround((hostStart + 1.0) * 48000));
    const std::vector<float> chunk(4 * 48000, 0.1f);
    for (std::size_t index = 1; index <= 5; ++index) {
        offer(chunk, frame);
        ASSERT_TRUE(eventually([&] { return transcripts().size() >= index; }, std::chrono::seconds(30)))
            << testing::PrintToString(statuses());
    }
    const auto updates = transcripts();
    ASSERT_EQ(updates.size(), 5u) << testing::PrintToString(statuses());
    // Chunks one to three share a window of 12 s. A fourth would make it 16 s, which the length
    // limit below still accepts, so it is the id comparison that pins the change to the fourth
    // chunk.
    EXPECT_EQ(updates[2].id, updates[0].id);
    EXPECT_NE(updates[3].id, updates[0].id); // the first window held 12 s
    for (const auto& update : updates) {
        EXPECT_LE(update.end - update.start, 16.0);
    }
    EXPECT_NE(statuses().back(), LiveTranscriptionCapture::unavailableStatus);
}

} // namespace
} // namespace mirvak::test
