/*
 * Runs the speech helper as real child processes and checks the files they leave in a spool
 * folder, their standard error and their exit status. Batch tests exchange a single request.json
 * and output.json, while watch tests pair numbered audio chunks with request files of the same
 * name and read one result per chunk. Files are the only signals, so a test waits for ready.json
 * before it relies on a running helper, and puts audio in place before the request that names it.
 * The model tests let several helpers share one data folder and compare the status lines they log;
 * the last one calls the setup code in the test process itself.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "speech-helper/OnDeviceSpeechModelSetup.h"
#include "speech-helper/SpeechRecognizer.h"
#include "tests/speech-helper/SpeechFixture.h"
#include "tests/support/FileContents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

nlohmann::json readJson(const fs::path& file) {
    return json::parse(readFile(file));
}

// Written atomically because the helper may be polling for this very name and must not pick up
// half a request.
void writeRequest(const fs::path& spool, const std::string& name, const std::string& content) {
    writeFileAtomically(spool / name, content);
}

// Batch mode end to end through the helper supervisor, as the
// transcription job runs it.
class BatchHelperTest : public SpeechHelperFixture, public testing::Test {
protected:
    std::unique_ptr<ChildProcess> startBatch(std::vector<std::string> extra = {}) {
        // What follows the supervisor option is the helper's whole command line, executable first,
        // so `extra` ends up as helper arguments.
        std::vector<std::string> arguments = {"--processing-helper-supervisor", executable().string(),
                                              "--speech-helper", "--batch", spool().string(),
                                              "--fingerprint", OnDeviceSpeechModel::fingerprint()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // The supervisor's input stays open: its end would stop the helper.
        return startMirvak(arguments, ChildProcess::Stream::pipe);
    }
    // Runs the helper directly on the spool and returns its status and
    // standard error once it has ended.
    std::pair<ExitStatus, std::string> runDirectly(const std::vector<std::string>& arguments) {
        // This returns only if the helper ends by itself, so callers plant a stop file or a
        // request that fails beforehand. The log is read after the wait, when it is complete.
        auto helper = startMirvak(arguments);
        const ExitStatus status = helper->wait();
        return {status, readFile(stderrLog())};
    }
};

// One helper process answers three requests in a row, so this also covers state carried from one
// request to the next. The sequences are 7, 8 and then 0: the helper echoes the number it is given
// and does not expect it to grow.
TEST_F(BatchHelperTest, AnswersRequestsBySequenceAndStopsOnStopFile) {
    auto supervisor = startBatch();
    ASSERT_TRUE(waitForFile(spool() / "ready.json")) << readFile(stderrLog());
    EXPECT_EQ(readJson(spool() / "ready.json"), (nlohmann::json{{"ready", true}}));
    EXPECT_FALSE(fs::exists(spool() / "status.json")); // progress is for watch mode only

    const std::vector<std::pair<const Utterance*, std::string>> requests = {{&budgetMeeting, "slt"},
                                                                            {&travelPlans, "awb"}};
    std::int64_t sequence = 7;
    for (const auto& [utterance, voice] : requests) {
        SCOPED_TRACE(voice);
        // The previous answer must go first, or the wait below would return at once and the old
        // output would be read as the new one.
        fs::remove(spool() / "output.json");
        // The audio is complete before the request is written, since the request is what makes the
        // helper read input.wav.
        speak(*utterance, voice, spool() / "input.wav");
        writeRequest(spool(), "request.json", json::compact(nlohmann::json{{"sequence", sequence}}));
        ASSERT_TRUE(waitForFile(spool() / "output.json")) << readFile(stderrLog());
        const auto output = readJson(spool() / "output.json");
        EXPECT_EQ(output.at("sequence"), sequence);
        EXPECT_EQ(output.at("result").at("language"), "und");
        // The helper consumes the request but leaves the audio, which the next round overwrites.
        EXPECT_FALSE(fs::exists(spool() / "request.json"));
        EXPECT_TRUE(fs::exists(spool() / "input.wav"));
        const std::string text = spanText(output);
        // Recognition is not exact, so more than half of the key words is enough: 7 of 12 for the
        // budget sentence, 5 of 9 for the travel one.
        EXPECT_GT(keyWordsInOrder(text, utterance->keyWords) * 2, utterance->keyWords.size()) << text;
        // Starts below zero so that a first span at offset 0 passes. Spans may share a start but
        // may not go backwards, and each must have a length.
        double previous = -1;
        for (const auto& span : output.at("transcription")) {
            EXPECT_GE(span.at("offsets").at("from").get<double>(), previous);
            EXPECT_LT(span.at("offsets").at("from").get<double>(), span.at("offsets").at("to").get<double>());
            previous = span.at("offsets").at("from").get<double>();
        }
        ++sequence;
    }

    // Silence: an answer with no spans.
    fs::remove(spool() / "output.json");
    ChildProcess::Options silence;
    silence.executable = "ffmpeg";
    // Two seconds of generated silence in 16 kHz mono 16-bit PCM; -y lets ffmpeg replace the
    // input.wav of the last spoken request.
    silence.arguments = {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono",
                         "-t", "2", "-c:a", "pcm_s16le", (spool() / "input.wav").string()};
    ASSERT_TRUE(ChildProcess::run(std::move(silence)).status.succeeded());
    writeRequest(spool(), "request.json", R"({"sequence":0})");
    ASSERT_TRUE(waitForFile(spool() / "output.json"));
    // Compares the whole document, so an additional key would fail here too, unlike in the checks
    // on single fields above.
    EXPECT_EQ(readJson(spool() / "output.json"),
              (nlohmann::json{{"result", {{"language", "und"}}}, {"transcription", nlohmann::json::array()},
                              {"sequence", 0}}));

    // The stop file is written only after the last answer has been seen, so it cannot overtake a
    // request.
    writeFileAtomically(spool() / "stop.json", "{}");
    EXPECT_EQ(supervisor->wait(), (ExitStatus{0, std::nullopt}));
}

// Each case starts a new helper on the same spool. A malformed request is fatal in batch mode,
// whereas watch mode drops it and carries on.
TEST_F(BatchHelperTest, MalformedRequestsEndTheHelper) {
    // Columns: name, request.json content.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"negative", R"({"sequence":-1})"},
        {"empty", "{}"},
        {"extraKey", R"({"sequence":3,"x":1})"},
        {"textSequence", R"({"sequence":"3"})"},
        {"notJson", "sequence three"},
        {"fraction", R"({"sequence":1.5})"},
        {"textBefore", R"({"sequence":1,"before":"yes"})"},
        {"numberLast", R"({"sequence":1,"last":1})"},
        {"extraKeyBesideFlags", R"({"sequence":1,"after":true,"x":1})"},
    };
    // Valid audio is in place for all the cases, so a failure can only come from the request
    // itself.
    speak(budgetMeeting, "slt", spool() / "input.wav");
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        // Clears what an earlier case's helper may have left, so each one starts without a ready
        // file.
        fs::remove(spool() / "ready.json");
        writeRequest(spool(), "request.json", content);
        const auto [status, errors] =
            runDirectly({"--speech-helper", "--batch", spool().string()});
        EXPECT_EQ(status, (ExitStatus{1, std::nullopt}));
        // The message is the same for every kind of malformed request; a substring is enough, as
        // the log may also hold status lines.
        EXPECT_THAT(errors, HasSubstr("OnDeviceSpeech helper failed: Invalid batch request\n"));
        EXPECT_TRUE(fs::exists(spool() / "request.json")); // left in place
        EXPECT_FALSE(fs::exists(spool() / "output.json"));
    }
}

// Both files exist before the helper starts, so the outcome does not depend on timing. The
// untouched request and the missing output show that the stop file was looked at first.
TEST_F(BatchHelperTest, StopFileWinsOverAWaitingRequest) {
    writeRequest(spool(), "request.json", R"({"sequence":1})");
    writeFileAtomically(spool() / "stop.json", "");
    const auto [status, errors] = runDirectly({"--speech-helper", "--batch", spool().string()});
    EXPECT_EQ(status, (ExitStatus{0, std::nullopt})) << errors;
    EXPECT_TRUE(fs::exists(spool() / "request.json"));
    EXPECT_FALSE(fs::exists(spool() / "output.json"));
}

// The request is well formed, so the failure comes from the missing input.wav. Only the start of
// the message is checked, which leaves the wording of the reason free.
TEST_F(BatchHelperTest, RequestWithoutAudioFails) {
    writeRequest(spool(), "request.json", R"({"sequence":1})");
    const auto [status, errors] = runDirectly({"--speech-helper", "--batch", spool().string()});
    EXPECT_EQ(status, (ExitStatus{1, std::nullopt}));
    EXPECT_THAT(errors, HasSubstr("OnDeviceSpeech helper failed: "));
}

// The check comes before any other work: not even ready.json is written. Since a refused run
// leaves nothing behind, the second mode starts from the same empty spool as the first.
TEST_F(BatchHelperTest, StaleFingerprintIsRefusedBeforeTouchingTheSpool) {
    for (const std::string mode : {"--batch", "--watch"}) {
        SCOPED_TRACE(mode);
        const auto [status, errors] =
            runMirvak({"--speech-helper", mode, spool().string(), "--fingerprint", std::string(64, '0')});
        // Status 65 sets a changed model apart from a usage error, 64, and from a failure while
        // working, 1.
        EXPECT_EQ(status, (ExitStatus{65, std::nullopt}));
        EXPECT_EQ(errors, "OnDeviceSpeech model changed after scheduling\n");
        EXPECT_TRUE(fs::is_empty(spool()));
        EXPECT_FALSE(fs::exists(dataHome() / "Mirvak")); // the model was not even looked at
    }
}

// Bad command lines are rejected before any path is used, so /s and /t need not exist. Standard
// error must equal the usage line exactly, with nothing printed before or after it.
TEST_F(BatchHelperTest, UsageErrors) {
    const std::string usage =
        "Usage: --speech-helper (--batch <spool> --fingerprint <sha256> | --watch <spool>)\n";
    // Columns: name, arguments after --speech-helper.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"nothing", {}},
        {"batchWithoutValue", {"--batch"}},
        {"bothModes", {"--batch", "/s", "--watch", "/t"}},
        {"fingerprintAlone", {"--fingerprint", "abc"}},
        {"manifestWithValue", {"--print-manifest", "x"}},
    };
    for (const auto& [name, arguments] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::string> all = {"--speech-helper"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const auto [status, errors] = runMirvak(all);
        EXPECT_EQ(status, (ExitStatus{64, std::nullopt}));
        EXPECT_EQ(errors, usage);
    }
}

TEST_F(BatchHelperTest, ManifestListsThePinnedDigests) {
    // Set up by hand because `runMirvak` returns only standard error, and the manifest is printed
    // on standard output.
    ChildProcess::Options options;
    options.executable = executable();
    options.arguments = {"--speech-helper", "--print-manifest"};
    auto environment = ChildProcess::currentEnvironment();
    environment["XDG_DATA_HOME"] = dataHome().string();
    options.environment = environment;
    const auto output = ChildProcess::run(std::move(options));
    ASSERT_TRUE(output.status.succeeded()) << output.standardError;
    using Manifest = std::map<std::string, std::string>;
    // Both sides are compared as maps, so the order of keys in the printed JSON does not matter.
    EXPECT_EQ(json::decode<Manifest>(json::parse(output.standardOutput)), OnDeviceSpeechModel::pinnedHashes());
    EXPECT_TRUE(output.standardOutput.ends_with("}\n"));
}

// The children of a process, from /proc.
std::vector<pid_t> childrenOf(pid_t pid) {
    // The kernel keeps this list per thread, and the path names the main thread, so children
    // started by another thread would not appear. If the file cannot be opened, the result is
    // simply empty.
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    pid_t child = 0;
    while (file >> child) {
        children.push_back(child);
    }
    return children;
}

// Kills the supervisor outright, so the helper has to notice by itself that its parent is gone. It
// must then remove the spool folder and end normally.
TEST_F(BatchHelperTest, HelperWhoseParentDiesRemovesItsSpoolAndExits) {
    // This test process adopts the orphaned helper, so it can read its exit
    // status.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    auto supervisor = startMirvak({"--processing-helper-supervisor", executable().string(), "--speech-helper",
                                   "--watch", spool().string()},
                                  ChildProcess::Stream::pipe);
    ASSERT_TRUE(waitForFile(spool() / "ready.json")) << readFile(stderrLog());
    // The helper's pid has to be read while the supervisor lives; once that is killed and reaped,
    // its entry in /proc is gone.
    const auto children = childrenOf(supervisor->pid());
    ASSERT_EQ(children.size(), 1u);
    const pid_t helper = children.front();

    supervisor->kill();
    supervisor->wait();
    // The folder itself must disappear, not just its contents.
    EXPECT_TRUE(waitForAbsence(spool(), std::chrono::seconds(10)));
    int status = 0;
    // Blocks until the helper ends. This works only because the orphan was handed to this process;
    // otherwise waitpid would fail with no such child.
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    // Tells a normal exit from death by a signal; the exit code on the next line has a meaning
    // only for the former.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Watch mode, as the capture worker's live transcript drives it.
class WatchHelperTest : public SpeechHelperFixture, public testing::Test {
protected:
    // Each test gets a helper that is already running and ready. A failed assertion here makes
    // GoogleTest skip the test body, so tests need not check for readiness again.
    void SetUp() override {
        helper = startMirvak({"--speech-helper", "--watch", spool().string()}, ChildProcess::Stream::pipe);
        ASSERT_TRUE(waitForFile(spool() / "ready.json")) << readFile(stderrLog());
    }
    // A 48 kHz float CAF chunk of `seconds` of `wav` from `from`.
    void chunk(const fs::path& wav, double from, double seconds, const std::string& name) {
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        // The first -t limits what is read; apad then adds silence and the second -t cuts the
        // output to the exact length. From a 6-second file, a 4-second chunk at 4 holds 2 seconds
        // of speech and 2 of silence. The format is named with -f because ffmpeg cannot derive it
        // from a .tmp name.
        options.arguments = {"-nostdin", "-loglevel", "error", "-y", "-ss", std::to_string(from), "-t",
                             std::to_string(seconds), "-i", wav.string(), "-af", "apad", "-t",
                             std::to_string(seconds), "-ar", "48000", "-ac", "1", "-c:a", "pcm_f32le", "-f", "caf",
                             (spool() / (name + ".caf.tmp")).string()};
        const auto output = ChildProcess::run(std::move(options));
        ASSERT_TRUE(output.status.succeeded()) << output.standardError;
        // The rename makes the chunk appear under its final name only once it is complete.
        fs::rename(spool() / (name + ".caf.tmp"), spool() / (name + ".caf"));
    }
    void request(const std::string& name, const std::string& source, double start, double duration) {
        // The shared name ties a request to its chunk. `start` and `duration` are seconds on the
        // source's own timeline, not positions in the wav file.
        writeFileAtomically(spool() / (name + ".request.json"),
                            json::compact({{"source", source}, {"start", start}, {"duration", duration}}));
    }

    std::unique_ptr<ChildProcess> helper;
};

// Consecutive chunks of one source extend a single window: each result keeps the first chunk's id
// and start, and only its end moves on.
TEST_F(WatchHelperTest, ChunksGrowOnePreviewWindowPerSource) {
    EXPECT_EQ(readJson(spool() / "status.json").at("detail"), "Loading the speech model…");
    const fs::path wav = root() / "speech.wav";
    speak(budgetMeeting, "slt", wav);
    // Three 4-second chunks of one source back to back from 100 s, then one
    // chunk of another source.
    const std::vector<std::string> names = {"00000001-a", "00000002-b", "00000003-c"};
    // Reads the wav at 0, 4 and 8 seconds but announces the chunks at 100, 104 and 108, so a
    // mix-up of file position and timeline would show.
    for (std::size_t index = 0; index < names.size(); ++index) {
        chunk(wav, 4.0 * static_cast<double>(index), 4.0, names[index]);
        request(names[index], "application_audio", 100 + 4.0 * static_cast<double>(index), 4.0);
    }
    chunk(wav, 0, 4.0, "00000004-d");
    // Second 101 lies inside the other source's stretch of 100 to 112, so only the source name
    // keeps the two windows apart.
    request("00000004-d", "microphone", 101, 4.0);
    writeFileAtomically(spool() / "notes.json", "{}"); // not a request: ignored

    // Waits for the last request only; the loop below reads the other results straight away and so
    // relies on their having been answered by then.
    ASSERT_TRUE(waitForFile(spool() / "00000004-d.result.json")) << readFile(stderrLog());
    for (std::size_t index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(names[index]);
        const auto result = readJson(spool() / (names[index] + ".result.json"));
        const auto& preview = result.at("preview");
        const double chunkStart = 100 + 4.0 * static_cast<double>(index);
        EXPECT_EQ(preview.at("id"), "00000001-a");
        EXPECT_DOUBLE_EQ(preview.at("start").get<double>(), 100.0);
        EXPECT_LE(preview.at("start").get<double>(), chunkStart);
        // The window's end follows the newest chunk: 104, 108 and then 112, while its start stays
        // at 100.
        EXPECT_DOUBLE_EQ(preview.at("end").get<double>(), chunkStart + 4.0);
        EXPECT_LE(preview.at("end").get<double>() - preview.at("start").get<double>(), 16.0);
        for (const auto& span : result.at("transcription")) {
            // Offsets count from the window's first sample.
            EXPECT_LE(span.at("offsets").at("to").get<double>(), (chunkStart + 4.0 - 100.0) * 1000 + 1);
        }
    }
    // The last result of the window covers the whole sentence.
    const std::string text = spanText(readJson(spool() / "00000003-c.result.json"));
    EXPECT_GT(keyWordsInOrder(text, budgetMeeting.keyWords) * 2, budgetMeeting.keyWords.size()) << text;
    const auto microphone = readJson(spool() / "00000004-d.result.json");
    // The other source opens a window of its own, so its id is the name of its own chunk.
    EXPECT_EQ(microphone.at("preview").at("id"), "00000004-d");
    // Nothing is deleted by the helper in watch mode.
    for (const auto& name : names) {
        EXPECT_TRUE(fs::exists(spool() / (name + ".caf")));
        EXPECT_TRUE(fs::exists(spool() / (name + ".request.json")));
    }
    // An empty result from `tryWait` means the helper is still running.
    EXPECT_FALSE(helper->tryWait());
}

// Checks that a pause splits the transcript: the first sentence has to be in the first span and
// the second in the last, without overlap.
TEST_F(WatchHelperTest, SentencesAfterAPauseArePassagesOfTheirOwn) {
    // Two sentences with a second of silence between them, sent as 4-second
    // chunks of one source, as the live transcript sends them.
    const Utterance first{"Our travel plans changed because the airport was closed.",
                          {"travel", "plans", "changed", "because", "airport", "closed"}};
    const Utterance second{"We will drive to the conference on Friday.", {"drive", "conference", "friday"}};
    speak(first, "slt", root() / "first.wav");
    speak(second, "slt", root() / "second.wav");
    const fs::path wav = root() / "speech.wav";
    ChildProcess::Options join;
    join.executable = "ffmpeg";
    // The filter adds one second of silence to the first recording and then joins the second to
    // it, audio only.
    join.arguments = {"-nostdin", "-loglevel", "error", "-y", "-i", (root() / "first.wav").string(), "-i",
                      (root() / "second.wav").string(), "-filter_complex",
                      "[0:a]apad=pad_dur=1[a];[a][1:a]concat=n=2:v=0:a=1", wav.string()};
    const auto joined = ChildProcess::run(std::move(join));
    ASSERT_TRUE(joined.status.succeeded()) << joined.standardError;
    // Derives the length from the file size, at 16000 samples of 2 bytes for each second: 160000
    // bytes give 5 seconds, hence chunks at 0 and 4. The small file header is counted as well,
    // which hardly matters here.
    const double seconds = static_cast<double>(fs::file_size(wav)) / (16000.0 * 2);
    std::string last;
    // The final chunk usually runs past the end of the speech; `chunk` fills the rest with
    // silence, so every request can state a full 4 seconds.
    for (int index = 0; 4.0 * index < seconds; ++index) {
        last = fmt::format("{:08}-live", index + 1);
        chunk(wav, 4.0 * index, 4.0, last);
        request(last, "application_audio", 4.0 * index, 4.0);
    }

    ASSERT_TRUE(waitForFile(spool() / (last + ".result.json"))) << readFile(stderrLog());
    const auto spans = readJson(spool() / (last + ".result.json")).at("transcription");
    // With a single span, front and back would be the same one and the comparison below would
    // prove no split.
    ASSERT_GE(spans.size(), 2u) << spans.dump();
    const std::string opening = spans.front().at("text");
    const std::string closing = spans.back().at("text");
    // More than half again: 4 of 6 words for the first sentence, and 2 of 3 for the second.
    EXPECT_GT(keyWordsInOrder(opening, first.keyWords) * 2, first.keyWords.size()) << spans.dump();
    EXPECT_GT(keyWordsInOrder(closing, second.keyWords) * 2, second.keyWords.size()) << spans.dump();
    double previousEnd = 0;
    for (const auto& span : spans) {
        const double from = span.at("offsets").at("from");
        const double to = span.at("offsets").at("to");
        // Stricter than comparing starts: a span may begin only where the one before it has ended.
        EXPECT_GE(from, previousEnd) << spans.dump();
        EXPECT_LT(from, to);
        previousEnd = to;
    }
}

// A missing chunk leaves its request pending, while an unreadable request is removed. The later
// request is answered in the meantime, so a pending one does not hold up the queue.
TEST_F(WatchHelperTest, RequestWhoseChunkHasGoneIsSkippedNotFatal) {
    const fs::path wav = root() / "speech.wav";
    speak(travelPlans, "slt", wav);
    // A writer that removed a chunk (its request still listed) must not end
    // the helper; the next request is answered as usual.
    request("00000001-gone", "application_audio", 0, 4.0);
    chunk(wav, 0, 4.0, "00000002-kept");
    request("00000002-kept", "application_audio", 10, 4.0);
    ASSERT_TRUE(waitForFile(spool() / "00000002-kept.result.json")) << readFile(stderrLog());
    // Checked once the later request has been answered, so the helper has had its chance to deal
    // with this one.
    EXPECT_FALSE(fs::exists(spool() / "00000001-gone.result.json"));
    EXPECT_FALSE(helper->tryWait());
    // Once the chunk arrives, the request is answered after all.
    chunk(wav, 0, 4.0, "00000001-gone");
    ASSERT_TRUE(waitForFile(spool() / "00000001-gone.result.json")) << readFile(stderrLog());
}

// A request that cannot be read or decoded is removed and the next one is
// answered: one bad file must not stop live transcripts.
TEST_F(WatchHelperTest, BadRequestsAreRemovedAndTheNextIsAnswered) {
    const fs::path wav = root() / "speech.wav";
    speak(travelPlans, "slt", wav);
    // name, how the bad request is planted
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
        {"no duration", [](const fs::path& f) { writeFileAtomically(f, R"({"source":"microphone","start":0})"); }},
        {"not JSON", [](const fs::path& f) { writeFileAtomically(f, "{\"source\":"); }},
        {"a number out of range", [](const fs::path& f) {
             // Valid JSON syntax, but 1e400 is beyond the range of a double, which ends near
             // 1.8e308, so reading the number has to fail.
             writeFileAtomically(f, R"({"source":"microphone","start":1e400,"duration":2})");
         }},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
    };
    int index = 0;
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        // The index advances twice in each round, giving 1 and 2, then 3 and 4, so the bad request
        // sorts before the good one it might block.
        const std::string bad = fmt::format("{:08}-bad", ++index);
        const std::string good = fmt::format("{:08}-good", ++index);
        // The bad request gets real audio too; without it, the helper could pass over the request
        // for want of a chunk and leave the file in place.
        chunk(wav, 0, 2.0, bad);
        // A plain open for reading on a FIFO without a writer blocks, so that case would hang a
        // helper that opens whatever carries a request's name.
        plant(spool() / (bad + ".request.json"));
        chunk(wav, 0, 2.0, good);
        // The index has already been advanced, so the starts are 20, 40, 60 and 80. The chunks
        // last 2 seconds and thus never touch.
        request(good, "application_audio", 10.0 * index, 2.0);
        ASSERT_TRUE(waitForFile(spool() / (good + ".result.json"))) << readFile(stderrLog());
        // Looks at the directory entry itself, so anything left under that name counts, whatever
        // its type.
        EXPECT_FALSE(fs::exists(fs::symlink_status(spool() / (bad + ".request.json"))));
        EXPECT_FALSE(fs::exists(spool() / (bad + ".result.json")));
        EXPECT_FALSE(helper->tryWait());
    }
}

// The stop file is there before the request, so an answer shows that watch mode ignores it; in
// batch mode the same file ends the helper.
TEST_F(WatchHelperTest, StopFileHasNoEffect) {
    writeFileAtomically(spool() / "stop.json", "{}");
    const fs::path wav = root() / "speech.wav";
    speak(travelPlans, "slt", wav);
    chunk(wav, 0, 2.0, "00000001-x");
    request("00000001-x", "application_audio", 0, 2.0);
    ASSERT_TRUE(waitForFile(spool() / "00000001-x.result.json"));
    EXPECT_FALSE(helper->tryWait());
}

// Copying and checking the model across processes.
class ModelSetupTest : public SpeechHelperFixture, public testing::Test {
protected:
    // Where the helper puts its copy of the model, below the private XDG_DATA_HOME that the
    // helpers in these tests are given.
    fs::path model() const { return dataHome() / "Mirvak" / "OnDeviceSpeech" / "pocketsphinx-en-us"; }

    // The status lines a batch helper wrote before it was ready.
    std::vector<std::string> prepareInProcess(const fs::path& spool, const fs::path& log) {
        // Not started through `startMirvak`, because each run needs a spool and a log of its own
        // while the data folder stays shared.
        ChildProcess::Options options;
        options.executable = executable();
        options.arguments = {"--speech-helper", "--batch", spool.string()};
        auto environment = ChildProcess::currentEnvironment();
        environment["XDG_DATA_HOME"] = dataHome().string();
        options.environment = environment;
        options.standardOutput = ChildProcess::Stream::null;
        options.standardErrorFile = log;
        ChildProcess helper(std::move(options));
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(waitForFile(spool / "ready.json")) << readFile(log);
        // Stopping only after ready.json has appeared ensures that every preparation step is in
        // the log before it is read.
        writeFileAtomically(spool / "stop.json", "");
        EXPECT_EQ(helper.wait(), (ExitStatus{0, std::nullopt}));
        return lines(readFile(log));
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::istringstream stream(text);
        // A newline at the end adds no empty entry: "a\nb\n" gives two lines.
        for (std::string line; std::getline(stream, line);) {
            result.push_back(line);
        }
        return result;
    }
};

// Both helpers are started before either is waited for, so they compete for the same missing
// model. One has to copy it while the other finds a finished copy and only checks it.
TEST_F(ModelSetupTest, TwoHelpersStartingTogetherCopyOnce) {
    const fs::path first = root() / "first";
    const fs::path second = root() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    std::vector<std::unique_ptr<ChildProcess>> helpers;
    for (const auto& spool : {first, second}) {
        ChildProcess::Options options;
        options.executable = executable();
        options.arguments = {"--speech-helper", "--batch", spool.string()};
        auto environment = ChildProcess::currentEnvironment();
        environment["XDG_DATA_HOME"] = dataHome().string();
        options.environment = environment;
        options.standardOutput = ChildProcess::Stream::null;
        // The log lies beside the spool, as first.log next to first, so the two helpers do not mix
        // their lines.
        options.standardErrorFile = spool.parent_path() / (spool.filename().string() + ".log");
        helpers.push_back(std::make_unique<ChildProcess>(std::move(options)));
    }
    for (const auto& spool : {first, second}) {
        ASSERT_TRUE(waitForFile(spool / "ready.json"));
        writeFileAtomically(spool / "stop.json", "");
    }
    for (auto& helper : helpers) {
        EXPECT_EQ(helper->wait(), (ExitStatus{0, std::nullopt}));
    }
    const auto a = lines(readFile(root() / "first.log"));
    const auto b = lines(readFile(root() / "second.log"));
    const std::vector<std::string> copied = {OnDeviceSpeechModelSetup::copyingStatus,
                                             OnDeviceSpeechModelSetup::verifyingStatus,
                                             OnDeviceSpeechModelSetup::loadingStatus};
    const std::vector<std::string> checked = {OnDeviceSpeechModelSetup::verifyingStatus,
                                              OnDeviceSpeechModelSetup::loadingStatus};
    // Either helper may win the race, so both outcomes are accepted; two copies, or none, would
    // fail.
    EXPECT_TRUE((a == copied && b == checked) || (a == checked && b == copied)) << testing::PrintToString(a)
                                                                               << testing::PrintToString(b);
    EXPECT_TRUE(OnDeviceSpeechModel::verifyPinnedFiles(model()));
}

TEST_F(ModelSetupTest, CorruptedCopyIsReplacedOnce) {
    const fs::path spool = root() / "spool-a";
    fs::create_directories(spool);
    prepareInProcess(spool, root() / "a.log");
    // The first run has installed a good copy; this spoils one file of it, so the second run finds
    // a model that is present but wrong.
    writeFile(model() / "en-us" / "mdef", "damaged");
    // Both leftovers must go: the old ready.json would satisfy the next wait too early, and the
    // old stop.json would end the helper before its time.
    fs::remove(spool / "ready.json");
    fs::remove(spool / "stop.json");
    // The first check fails and leads to one new copy, which is checked again before it is loaded.
    EXPECT_EQ(prepareInProcess(spool, root() / "b.log"),
              (std::vector<std::string>{OnDeviceSpeechModelSetup::verifyingStatus,
                                        OnDeviceSpeechModelSetup::copyingStatus,
                                        OnDeviceSpeechModelSetup::verifyingStatus,
                                        OnDeviceSpeechModelSetup::loadingStatus}));
    EXPECT_TRUE(OnDeviceSpeechModel::verifyPinnedFiles(model()));
}

TEST_F(ModelSetupTest, SourceThatNeverMatchesFailsAfterTwoCopiesAndFreesTheLock) {
    // A package whose files differ from the pinned ones, as after an upgrade.
    const fs::path source = root() / "package";
    // Works on a copy of the installed package, so the change below does not touch the real one.
    fs::copy(fs::path(OnDeviceSpeechModel::packageFolder), source, fs::copy_options::recursive);
    writeFile(source / "en-us" / "README", "a newer model");
    OnDeviceSpeechModelSetup::Locations locations;
    locations.source = source;
    locations.root = root() / "OnDeviceSpeech";
    std::vector<std::string> reported;
    try {
        // Called directly in this process, since that lets the test pass its own source and root
        // and catch the error as an object.
        OnDeviceSpeechModelSetup::prepare([&](const std::string& text) { reported.push_back(text); }, locations);
        FAIL() << "a model that does not match was loaded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.description(), "The copied speech model does not match Mirvak's pinned revision.");
    }
    // Two rounds of copying and checking and no loading status: the setup gives up instead of
    // trying for ever or loading a wrong model.
    EXPECT_EQ(reported, (std::vector<std::string>{OnDeviceSpeechModelSetup::copyingStatus,
                                                  OnDeviceSpeechModelSetup::verifyingStatus,
                                                  OnDeviceSpeechModelSetup::copyingStatus,
                                                  OnDeviceSpeechModelSetup::verifyingStatus}));
    // Opened without O_CREAT, so the lock file must still be there. A flock belongs to the open
    // file, so this new descriptor would clash with a lock still held, even within the same
    // process.
    const int lock = ::open((locations.root / ".download.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    // LOCK_NB turns a lock that was never released into a failed check instead of a test that
    // hangs.
    EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ::close(lock);
}

} // namespace
} // namespace mirvak::test
