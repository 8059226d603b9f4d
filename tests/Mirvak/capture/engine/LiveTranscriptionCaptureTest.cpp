#include "Mirvak/capture/LiveTranscriptionCapture.h"

#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/capture/engine/EngineFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <thread>

namespace mirvak::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

namespace fs = std::filesystem;

constexpr double hostStart = 500.0;

const fs::path helper = fs::path(MIRVAK_BINARY_DIR) / "tests" / "live-speech-helper";

// A live transcript served by the scripted helper: a bundle whose resources
// hold the worker script, and a model manifest that tells the helper what
// to do.
class LiveTranscriptionTest : public testing::Test {
protected:
    LiveTranscriptionTest() {
        fs::create_directories(folder.path() / "bundle" / "resources");
        std::ofstream(folder.path() / "bundle" / "resources" / "parakeet_transcribe.py") << "# scripted\n";
        bundle.resourcesFolder = folder.path() / "bundle" / "resources";
        fs::create_directories(folder.path() / "model");
    }
    ~LiveTranscriptionTest() override {
        if (capture) {
            stop();
        }
    }

    void start(nlohmann::json behaviour, std::string pythonPath = helper.string()) {
        const fs::path manifest = folder.path() / "model" / "parakeet-model.json";
        std::ofstream(manifest) << behaviour.dump();
        configuration.pythonPath = std::move(pythonPath);
        configuration.modelPath = manifest.string();
        capture = LiveTranscriptionCapture::make(
            configuration, hostStart, [this](const WorkerMessage& message) { sent.add(message); }, bundle);
    }

    void stop() {
        std::promise<void> finished;
        capture->stop([&] { finished.set_value(); });
        ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        capture.reset();
    }

    // Buffers of `frames` 48 kHz frames from `from` seconds of meeting time,
    // back to back, offered as the writer queue would.
    void offer(double from, int buffers, int frames = 6000, const std::string& source = "application_audio") {
        std::int64_t first = audioFrameAt(hostStart + from);
        for (int index = 0; index < buffers; ++index) {
            // The capture lends a few slots at a time; a loaded machine may
            // keep them busy for a while.
            for (int attempt = 0; attempt < 10000 && !capture->append(audioBuffer(first, frames, 1), source);
                 ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            first += frames;
        }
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
    bool waitForStatus(const std::string& status, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        return sent.waitUntil(
            [&](const auto& all) {
                return std::any_of(all.begin(), all.end(), [&](const WorkerMessage& m) {
                    return m.kind == "liveStatus" && m.detail == status;
                });
            },
            bound);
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
    bool waitForTranscripts(std::size_t count) {
        return sent.waitUntil(
            [&](const auto& all) {
                return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const WorkerMessage& m) {
                           return m.kind == "liveTranscript";
                       })) >= count;
            },
            std::chrono::seconds(30));
    }
    // The spool's waiting requests: {source, start, duration}.
    std::vector<nlohmann::json> requests() const {
        std::vector<std::pair<std::string, nlohmann::json>> found;
        for (const auto& entry : fs::directory_iterator(capture->root())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".request.json")) {
                std::ifstream file(entry.path());
                found.emplace_back(name, json::parse(std::string(std::istreambuf_iterator<char>(file), {})));
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<nlohmann::json> result;
        for (auto& entry : found) {
            result.push_back(entry.second);
        }
        return result;
    }
    // Chunks still being filled: "<UUID>.caf", where a submitted chunk is
    // named after its request ("00000001-<UUID>.caf").
    std::set<std::string> openChunks() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(capture->root())) {
            // An open chunk is "<UUID>.caf"; a submitted one is
            // "<8-digit sequence>-<UUID>.caf". Told apart by length: a UUID
            // may itself begin with eight decimal digits and a hyphen.
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".caf") && entry.path().stem().string().size() == 36) {
                names.insert(name);
            }
        }
        return names;
    }

    // Offers one buffer of a source of its own and waits until the capture
    // has opened a chunk for it: everything offered before has then passed
    // through the capture's queue. Other chunks may close meanwhile, so a
    // new name, not a larger count, is the sign.
    bool writtenSoFar() {
        const std::set<std::string> before = openChunks();
        offer(0.5, 1, 6000, "sentinel-" + std::to_string(++sentinels));
        for (int attempt = 0; attempt < 2000; ++attempt) {
            for (const std::string& name : openChunks()) {
                if (before.count(name) == 0) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool waitForRequests(std::size_t count) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (requests().size() >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TemporaryFolder folder;
    ApplicationBundle bundle;
    LiveTranscriptionConfiguration configuration;
    std::shared_ptr<LiveTranscriptionCapture> capture;
    Collected<WorkerMessage> sent;
    int sentinels = 0;
};

TEST_F(LiveTranscriptionTest, ChunksOfFourSecondsComeBackAsProvisionalTranscripts) {
    start({{"mode", "answer"}, {"text", "hello there"}, {"readyAfter", 1.2}, {"status", "Loading model 40%"}});
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus));
    offer(1.0, 33); // 0.125 s each: the 32nd buffer completes a 4-second chunk
    ASSERT_TRUE(waitForTranscripts(1));
    const auto update = transcripts().front();
    EXPECT_EQ(update.sourceID, "application_audio");
    EXPECT_NEAR(update.start, 1.0, 1e-6);
    EXPECT_NEAR(update.end, 5.0, 1e-6);
    EXPECT_EQ(update.text, "hello there application_audio 192000");
    EXPECT_THAT(update.id, testing::StartsWith("00000001-"));
    const auto all = sent.values();
    const auto message = std::find_if(all.begin(), all.end(), [](const auto& m) { return m.kind == "liveTranscript"; });
    EXPECT_EQ(message->detail, "Listening · provisional transcript");

    const auto seen = statuses();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "Loading Parakeet…");
    EXPECT_THAT(seen, Contains("Loading model 40%"));
    // The same status is never sent twice in a row.
    for (std::size_t index = 1; index < seen.size(); ++index) {
        EXPECT_NE(seen[index], seen[index - 1]);
    }
    // A delivered request leaves nothing behind.
    for (int attempt = 0; attempt < 100 && !requests().empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(LiveTranscriptionTest, GapsAboveFiftyMillisecondsCloseAChunk) {
    start({{"mode", "silent"}});
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus));
    offer(1.0, 4);                   // 1.0 – 1.5
    offer(1.5 + 0.04, 4);            // joins: 40 ms gap
    offer(2.04 + 0.06, 4);           // 60 ms gap: the chunk so far is submitted
    offer(2.6 - 0.06, 4);            // 60 ms overlap: submitted again
    ASSERT_TRUE(waitForRequests(2));
    const auto waiting = requests();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_NEAR(waiting[0]["start"].get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(waiting[0]["duration"].get<double>(), 1.04, 1e-6);
    EXPECT_EQ(waiting[0]["source"], "application_audio");
    EXPECT_NEAR(waiting[1]["start"].get<double>(), 2.1, 1e-6);
    EXPECT_NEAR(waiting[1]["duration"].get<double>(), 0.5, 1e-6);
}

TEST_F(LiveTranscriptionTest, ShortChunksAndAFullQueueAreSkipped) {
    start({{"mode", "silent"}});
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus));
    offer(1.0, 1, 9600); // 0.2 s, closed by the gap before the next one
    offer(2.0, 4);
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::catchingUpStatus));
    EXPECT_TRUE(waitForRequests(0));

    // Three requests wait; the fourth chunk is discarded.
    offer(3.0, 4);
    offer(4.0, 4);
    offer(5.0, 4);
    offer(6.0, 4);
    ASSERT_TRUE(waitForRequests(3));
    ASSERT_TRUE(writtenSoFar());
    EXPECT_EQ(requests().size(), 3u);
}

TEST_F(LiveTranscriptionTest, ProgressTextIsCutToTwoHundredCharacters) {
    start({{"mode", "silent"}, {"readyAfter", 30}, {"status", std::string(300, 'x')}});
    ASSERT_TRUE(waitForStatus(std::string(200, 'x')));
}

TEST_F(LiveTranscriptionTest, OversizedProgressIsIgnored) {
    // The progress file is there from the helper's start; the polls before
    // it becomes ready (every half second) must pass it over.
    start({{"mode", "silent"}, {"readyAfter", 1.2}, {"status", "large"}, {"statusBytes", 5000}});
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus));
    EXPECT_THAT(statuses(),
                ElementsAre(LiveTranscriptionCapture::loadingStatus, LiveTranscriptionCapture::listeningStatus));
}

TEST_F(LiveTranscriptionTest, PreviewWindowsCarryTheirOwnIdentity) {
    start({{"mode", "answer"}, {"preview", true}});
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus));
    offer(1.0, 65); // two chunks back to back, then one buffer more
    ASSERT_TRUE(waitForTranscripts(2));
    const auto updates = transcripts();
    EXPECT_EQ(updates[0].id, updates[1].id); // the second grows the first one's window
    EXPECT_NEAR(updates[1].start, 1.0, 1e-6);
    EXPECT_NEAR(updates[1].end, 9.0, 1e-6);
}

struct FailureCase {
    std::string name;
    nlohmann::json behaviour;
    bool usable = true; // a python path that passes the check
};

class LiveFailureTest : public LiveTranscriptionTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(LiveFailureTest, AnyFailureEndsTheLiveTranscriptWithOneStatus) {
    start(GetParam().behaviour, GetParam().usable ? helper.string() : std::string("live-speech-helper"));
    offer(1.0, 40);
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::unavailableStatus, std::chrono::seconds(30)));
    // The spool folder goes once the helper has ended.
    for (int attempt = 0; attempt < 200 && fs::exists(capture->root()); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_FALSE(fs::exists(capture->root()));
    offer(6.0, 40);
    // The stop completes after everything offered before it.
    stop();
    EXPECT_THAT(transcripts(), IsEmpty());
    EXPECT_EQ(statuses().back(), LiveTranscriptionCapture::unavailableStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveFailureTest,
    testing::Values(FailureCase{"HelperCrashes", {{"mode", "crash"}}},
                    FailureCase{"RelativeRuntimePath", {{"mode", "answer"}}, false},
                    FailureCase{"ImplausibleResult", {{"mode", "garbage"}}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(LiveTranscriptionTest, StopEndsTheHelperAndRemovesTheSpool) {
    start({{"mode", "silent"}});
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus));
    offer(1.0, 10);
    const fs::path root = capture->root();
    EXPECT_TRUE(fs::exists(root));
    stop();
    EXPECT_FALSE(fs::exists(root));
}

// Where the spool folder goes. Columns: $TMPDIR (absent: unset; "<own>": a
// folder of the test), the folder the spool must be made in, and whether
// the helper must come up. A folder nothing can be made in ends the live
// transcript alone, with its one status.
struct SpoolPlaceCase {
    std::string name;
    std::optional<std::string> tmpdir;
    std::string parent;
    bool listens = true;
};

void PrintTo(const SpoolPlaceCase& row, std::ostream* out) { *out << row.name; }

class SpoolPlaceTest : public LiveTranscriptionTest, public testing::WithParamInterface<SpoolPlaceCase> {};

TEST_P(SpoolPlaceTest, SpoolGoesToTheTemporaryFolderElseTmp) {
    const auto& param = GetParam();
    const fs::path own = folder.path() / "tmp";
    fs::create_directories(own);
    const auto resolve = [&](const std::string& text) { return text == "<own>" ? own.string() : text; };
    ScopedEnvironment environment;
    if (param.tmpdir) {
        environment.set("TMPDIR", resolve(*param.tmpdir));
    } else {
        environment.unset("TMPDIR");
    }
    ASSERT_NO_THROW(start({{"mode", "silent"}}));
    EXPECT_EQ(capture->root().parent_path(), fs::path(resolve(param.parent)));
    EXPECT_THAT(capture->root().filename().string(), testing::StartsWith("mirvak-live-"));
    if (param.listens) {
        ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::listeningStatus));
        EXPECT_TRUE(fs::is_directory(capture->root()));
    } else {
        ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::unavailableStatus));
        EXPECT_THAT(statuses(), ElementsAre(LiveTranscriptionCapture::unavailableStatus));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoolPlaceTest,
    testing::Values(SpoolPlaceCase{"NamedFolder", "<own>", "<own>"},
                    SpoolPlaceCase{"MissingFolder", "/missing-mirvak-temporary-folder", "/tmp"},
                    SpoolPlaceCase{"Empty", "", "/tmp"},
                    SpoolPlaceCase{"Unset", std::nullopt, "/tmp"},
                    SpoolPlaceCase{"NothingCanBeMadeThere", "/proc", "/proc", false}),
    [](const testing::TestParamInfo<SpoolPlaceCase>& info) { return info.param.name; });

TEST_F(LiveTranscriptionTest, MissingWorkerScriptMakesParakeetUnavailable) {
    fs::remove(folder.path() / "bundle" / "resources" / "parakeet_transcribe.py");
    start({{"mode", "answer"}});
    ASSERT_TRUE(waitForStatus(LiveTranscriptionCapture::unavailableStatus));
    EXPECT_THAT(statuses(), ElementsAre(LiveTranscriptionCapture::unavailableStatus));
}

} // namespace
} // namespace mirvak::test
