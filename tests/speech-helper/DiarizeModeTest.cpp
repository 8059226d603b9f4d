/*
 * Tests the `--speech-helper --diarize` command, which reads raw float audio and writes speaker
 * turns as JSON, both as a child process and by calling the model directly. The process tests
 * build a track sentence by sentence, remember where each sentence lies, run the helper and
 * compare the turns it found with those positions. Further tests cover exit codes, error text and
 * what happens to the output file when a run is refused or fails. One test kills the helper's
 * supervisor and waits for the orphaned helper itself. The last tests call the model in process to
 * check size limits, the end of the audio and the settings.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/DiarizationEvidence.h"
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"
#include "MirvakCore/archive/transcripts/OnDeviceDiarizerSettings.h"
#include "MirvakCore/platform/Json.h"
#include "speech-helper/OnDeviceDiarizationModel.h"
#include "tests/speech-helper/SpeechFixture.h"
#include "tests/support/FileContents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const Utterance reportDeadline{"Please send the quarterly report to the finance team before Friday afternoon.", {}};
const Utterance weather{"The weather has been unusually warm for this time of the year.", {}};
// Single sentences of about six seconds.
const Utterance longReport{
    "Please send the quarterly report to the finance team before Friday afternoon, together with the updated "
    "forecast.",
    {}};
const Utterance longWeather{
    "The weather has been unusually warm for this time of the year, so the garden party moves outside.", {}};

// Raw 16 kHz mono float samples of flite speech, and where each sentence
// lies in them.
class SpeechTrack {
public:
    explicit SpeechTrack(fs::path folder) : folder_(std::move(folder)) {}

    // Appends one sentence in `voice`, then `pause` seconds of silence.
    void say(const Utterance& utterance, const std::string& voice, double pause = 0.6) {
        // Both intermediate files are reused by every sentence, so ffmpeg needs `-y` to overwrite
        // the previous one. Only the samples gathered in memory last from call to call.
        const fs::path wav = folder_ / "sentence.wav";
        const fs::path raw = folder_ / "sentence.f32";
        speak(utterance, voice, wav);
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        options.arguments = {"-nostdin", "-loglevel", "error", "-y", "-i", wav.string(),
                             "-ar", "16000", "-ac", "1", "-f", "f32le", raw.string()};
        const auto output = ChildProcess::run(std::move(options));
        // A fatal assertion is allowed here because the function returns void. It leaves only this
        // function: the calling test goes on with a track that lacks the sentence.
        ASSERT_TRUE(output.status.succeeded()) << output.standardError;
        const std::string bytes = readFile(raw);
        // The start is taken before the samples are appended and the end before the pause is, so
        // the two mark the spoken audio alone. Moving either line would shift the positions the
        // tests compare against.
        starts_.push_back({voice, seconds()});
        samples_ += bytes;
        ends_.push_back(seconds());
        // The cast to whole samples comes before the factor of 4 bytes, so the silence never ends
        // inside a sample. A pause of 0.6 gives 9600 samples, or 38400 zero bytes, which read as
        // 0.0f.
        samples_.append(static_cast<std::size_t>(pause * 16000) * 4, '\0');
    }
    // One second is 16000 samples of 4 bytes, hence 64000 bytes.
    double seconds() const { return static_cast<double>(samples_.size()) / 64000; }
    // (voice, start) of each sentence in order.
    const std::vector<std::pair<std::string, double>>& sentences() const { return starts_; }
    // Where each sentence's audio ends, before its pause.
    const std::vector<double>& ends() const { return ends_; }

    fs::path write(const std::string& name) const {
        const fs::path file = folder_ / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path reaches the helper.
        std::ofstream(file, std::ios::binary) << samples_;
        return file;
    }

private:
    fs::path folder_;
    std::string samples_;
    std::vector<std::pair<std::string, double>> starts_;
    std::vector<double> ends_;
};

class DiarizeModeTest : public SpeechHelperFixture, public testing::Test {
protected:
    std::vector<std::string> arguments(const fs::path& input, const fs::path& output,
                                       const std::string& fingerprint = OnDeviceDiarizationModel::runtime().fingerprint) {
        // The command line is positional: the usage test below expects the options to be refused
        // in another order. Callers pass a different fingerprint only to provoke a refusal.
        return {"--speech-helper", "--diarize", input.string(), "--output", output.string(), "--fingerprint",
                fingerprint};
    }

    // Runs the diarize mode and returns the validated evidence.
    DiarizationEvidence diarize(const fs::path& input) {
        const fs::path output = root() / "speakers.json";
        // The output path is the same for every call within a test, so an old result is removed
        // first. Otherwise a run that wrote nothing could pass on the previous run's evidence.
        fs::remove(output);
        const auto [status, standardError] = runMirvak(arguments(input, output));
        // These checks are non-fatal because fatal assertions cannot be used in a function that
        // returns a value. After a failed run the code still goes on to read the output.
        EXPECT_EQ(status.code, 0) << standardError;
        EXPECT_THAT(standardError, HasSubstr("Nemotron on-device completed locally: "));
        auto evidence = DiarizationEvidence::fromJSON(json::parse(readFile(output)));
        EXPECT_NO_THROW(evidence.validate());
        EXPECT_EQ(evidence.model, OnDeviceDiarizationModel::runtime().model);
        EXPECT_EQ(evidence.revision, OnDeviceDiarizationModel::runtime().revision);
        return evidence;
    }

    // The speaker most heard during each sentence of the track.
    static std::vector<std::int64_t> speakerOfEachSentence(const SpeechTrack& track,
                                                           const DiarizationEvidence& evidence) {
        std::vector<std::int64_t> speakers;
        const auto& sentences = track.sentences();
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const double from = sentences[i].second;
            // The window of a sentence runs to the start of the next one, so it includes the
            // pause; the last window ends with the track.
            const double to = i + 1 < sentences.size() ? sentences[i + 1].second : track.seconds();
            std::map<std::int64_t, double> heard;
            for (const auto& turn : evidence.turns) {
                // Adds the overlap of the turn with the window. A turn from 1.0 to 4.0 adds 0.5 to
                // a window from 3.5 to 7.0; for a window from 5.0 the difference is negative and
                // counts as 0.
                heard[turn.speaker] += std::max(0.0, std::min(turn.end, to) - std::max(turn.start, from));
            }
            // Stays -1 when no turn overlaps the sentence, which matches no expected speaker. The
            // comparison below is strict and the map is ordered, so a tie goes to the lower
            // speaker number.
            std::int64_t best = -1;
            double most = 0;
            for (const auto& [speaker, seconds] : heard) {
                if (seconds > most) {
                    most = seconds;
                    best = speaker;
                }
            }
            speakers.push_back(best);
        }
        return speakers;
    }
};

TEST_F(DiarizeModeTest, OneVoiceIsOneSpeaker) {
    SpeechTrack track(root());
    for (const auto* utterance : {&budgetMeeting, &travelPlans, &weather}) {
        track.say(*utterance, "slt");
    }
    const auto evidence = diarize(track.write("one.f32"));
    ASSERT_FALSE(evidence.turns.empty());
    std::set<std::int64_t> speakers;
    for (const auto& turn : evidence.turns) {
        speakers.insert(turn.speaker);
    }
    // Checks the number as well as the count: the first speaker heard must be 0.
    EXPECT_EQ(speakers, std::set<std::int64_t>{0});
}

TEST_F(DiarizeModeTest, SecondVoiceStartsASecondSpeakerAtTheJoin) {
    SpeechTrack track(root());
    track.say(budgetMeeting, "slt");
    track.say(travelPlans, "slt", 0.3);
    track.say(reportDeadline, "awb");
    track.say(weather, "awb");
    // Index 2 is the third sentence, the first one in the second voice.
    const double join = track.sentences()[2].second;
    const auto evidence = diarize(track.write("two.f32"));
    EXPECT_EQ(speakerOfEachSentence(track, evidence), (std::vector<std::int64_t>{0, 0, 1, 1}));
    const auto second = std::find_if(evidence.turns.begin(), evidence.turns.end(),
                                     [](const SpeakerTurn& turn) { return turn.speaker == 1; });
    ASSERT_NE(second, evidence.turns.end());
    EXPECT_NEAR(second->start, join, 0.5);
    for (const auto& turn : evidence.turns) {
        // Uses the same half second of tolerance as the check above. With the join at 8.0, a turn
        // starting at 7.4 must belong to speaker 0 and one starting at 7.6 to speaker 1.
        EXPECT_EQ(turn.speaker, turn.start < join - 0.5 ? 0 : 1) << turn.start << "–" << turn.end;
    }
}

TEST_F(DiarizeModeTest, ThreeAlternatingVoicesAreThreeSpeakers) {
    SpeechTrack track(root());
    const std::vector<const Utterance*> utterances{&budgetMeeting, &travelPlans, &reportDeadline};
    // Within a round all three voices say the same sentence, so the words cannot tell them apart.
    // The later rounds check that a returning voice gets its earlier number back.
    for (std::size_t round = 0; round < 3; ++round) {
        for (const std::string voice : {"slt", "awb", "rms"}) {
            track.say(*utterances[round], voice);
        }
    }
    const auto evidence = diarize(track.write("three.f32"));
    EXPECT_EQ(speakerOfEachSentence(track, evidence), (std::vector<std::int64_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
}

// One sentence per voice, each voice once: as many speakers as voices, and
// each speaker's turns begin and end with its own sentence, whatever the
// order of the voices and whether they say the same words. Columns: name,
// then (voice, sentence) in order.
TEST_F(DiarizeModeTest, EachVoiceOfOneSentenceIsOneSpeakerWithItsOwnBounds) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const Utterance*>> said;
    } rows[] = {
        {"sltThenAwbDifferentTexts", {{"slt", &longReport}, {"awb", &longWeather}}},
        {"awbThenSltDifferentTexts", {{"awb", &longReport}, {"slt", &longWeather}}},
        {"sltThenAwbSameText", {{"slt", &longReport}, {"awb", &longReport}}},
        {"awbThenSltSameText", {{"awb", &longWeather}, {"slt", &longWeather}}},
        {"threeVoices", {{"slt", &longReport}, {"awb", &longWeather}, {"kal", &longReport}}},
        {"threeVoicesOtherOrder", {{"awb", &longReport}, {"rms", &longWeather}, {"slt", &longReport}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SpeechTrack track(root());
        for (const auto& [voice, utterance] : row.said) {
            track.say(*utterance, voice);
        }
        const auto evidence = diarize(track.write(std::string(row.name) + ".f32"));
        std::ostringstream turns;
        std::map<std::int64_t, std::pair<double, double>> bounds; // speaker → first start, last end
        for (const auto& turn : evidence.turns) {
            turns << turn.speaker << ": " << turn.start << "–" << turn.end << "\n";
            // The first turn of a speaker creates the entry with its own bounds. Later turns find
            // it there and only widen it, so the result does not depend on the order of the turns.
            auto [at, fresh] = bounds.try_emplace(turn.speaker, turn.start, turn.end);
            if (!fresh) {
                at->second.first = std::min(at->second.first, turn.start);
                at->second.second = std::max(at->second.second, turn.end);
            }
        }
        // Prints the turns found along with any failure below.
        SCOPED_TRACE(turns.str());
        EXPECT_EQ(bounds.size(), row.said.size());
        for (std::size_t i = 0; i < row.said.size(); ++i) {
            // Speakers are expected to be numbered in the order they first speak, so the number
            // equals the index of the sentence.
            const auto speaker = static_cast<std::int64_t>(i);
            // Tested first because `operator[]` on the map would insert a missing speaker with
            // bounds 0 and 0, hiding the real cause of the failure.
            if (!bounds.contains(speaker)) {
                ADD_FAILURE() << "no speaker " << speaker;
                continue;
            }
            EXPECT_NEAR(bounds[speaker].first, track.sentences()[i].second, 0.5) << "start of voice " << i;
            // The tolerance of 0.5 is shorter than the 0.6 second pause, so a turn that runs on
            // into the next sentence fails.
            EXPECT_NEAR(bounds[speaker].second, track.ends()[i], 0.5) << "end of voice " << i;
        }
    }
}

TEST_F(DiarizeModeTest, SilenceHasNoSpeaker) {
    const fs::path input = root() / "silence.f32";
    // Three seconds of zero samples.
    std::ofstream(input, std::ios::binary) << std::string(64000 * 3, '\0');
    // The helper function also expects exit code 0 and the completion line, so silence must count
    // as a success with an empty list, not as an error.
    EXPECT_TRUE(diarize(input).turns.empty());
}

TEST_F(DiarizeModeTest, MalformedCommandLinesAreUsageErrors) {
    const std::string current = OnDeviceDiarizationModel::runtime().fingerprint;
    // name, arguments after --speech-helper
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"relative input", {"--diarize", "a.f32", "--output", "/o.json", "--fingerprint", current}},
        {"relative output", {"--diarize", "/a.f32", "--output", "o.json", "--fingerprint", current}},
        {"swapped options", {"--diarize", "/a.f32", "--fingerprint", current, "--output", "/o.json"}},
        {"seven arguments", {"--diarize", "/a.f32", "--output", "/o.json", "--fingerprint", current, "extra"}},
        {"five arguments", {"--diarize", "/a.f32", "--output", "/o.json", "--fingerprint"}},
    };
    for (const auto& [name, tail] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::string> command{"--speech-helper"};
        command.insert(command.end(), tail.begin(), tail.end());
        const auto [status, standardError] = runMirvak(command);
        EXPECT_EQ(status.code, 64);
        EXPECT_EQ(standardError, "Usage: --speech-helper --diarize <pcm.f32> --output <json> --fingerprint <sha>\n");
    }
}

TEST_F(DiarizeModeTest, StaleFingerprintIsRefusedBeforeReadingTheInput) {
    // The input does not exist: a helper that read it would fail otherwise.
    const fs::path output = root() / "speakers.json";
    // The fingerprint of the other runtime plays the outdated one. It is well formed, so the
    // command passes the usage check and is refused with 65 instead of 64.
    const auto [status, standardError] =
        runMirvak(arguments(root() / "missing.f32", output, DiarizationRuntime::python().fingerprint));
    EXPECT_EQ(status.code, 65);
    EXPECT_EQ(standardError, "Nemotron model changed after scheduling\n");
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(DiarizeModeTest, FailureIsOneLineAndLeavesNoOutput) {
    const fs::path input = root() / "odd.f32";
    // Seven bytes are one sample and three bytes over, so the size is not a multiple of 4.
    std::ofstream(input, std::ios::binary) << "abcdefg";
    const fs::path output = root() / "speakers.json";
    const auto [status, standardError] = runMirvak(arguments(input, output));
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(standardError,
              "Nemotron on-device failed: Invalid PCM input or recording longer than 24 hours\n");
    EXPECT_FALSE(fs::exists(output));
}

std::vector<pid_t> childrenOf(pid_t parent) {
    // The kernel lists children per thread, and the main thread's id equals the process id. So
    // this finds only children started by the main thread. If the process is gone the file does
    // not open and the result is empty.
    std::ifstream file("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    std::vector<pid_t> children;
    pid_t child = 0;
    while (file >> child) {
        children.push_back(child);
    }
    return children;
}

bool holdsOpen(pid_t process, const fs::path& file) {
    std::error_code error;
    // With the error code, a process that has already gone gives an empty loop instead of an
    // exception. A descriptor closed between listing and reading yields an empty path, which
    // matches nothing. The links hold absolute paths, so `file` must be absolute too.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == file) {
            return true;
        }
    }
    return false;
}

TEST_F(DiarizeModeTest, HelperWhoseParentDiesExitsAndLeavesItsFiles) {
    // The longest input accepted, all silence: a sparse file that would
    // keep the helper busy for minutes.
    const fs::path input = root() / "day.f32";
    {
        // The file has to exist before it can be resized; growing it then adds zeros without
        // writing them.
        std::ofstream(input, std::ios::binary).flush();
        fs::resize_file(input, static_cast<std::uintmax_t>(OnDeviceDiarizationModel::largestInput));
    }
    const fs::path output = root() / "speakers.json";
    // Makes this process adopt orphaned descendants. Without it the helper would pass to another
    // process once its supervisor dies, and the `waitpid` below could not collect its status.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    auto command = arguments(input, output);
    // The supervisor option and the program to start go in front of the unchanged helper command.
    command.insert(command.begin(), {"--processing-helper-supervisor", executable().string()});
    auto supervisor = startMirvak(command, ChildProcess::Stream::pipe);
    // Once the input is open the watchdog runs (it starts first).
    pid_t helper = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The helper's id is looked up again on each pass and is 0 until the supervisor has a child.
    // Killing the supervisor earlier could leave no helper to observe.
    while (helper == 0 || !holdsOpen(helper, input)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << readFile(stderrLog());
        const auto children = childrenOf(supervisor->pid());
        helper = children.empty() ? 0 : children.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    supervisor->kill();
    // Collects the supervisor first, so that by the next wait the helper has become a child of
    // this process.
    supervisor->wait();
    int status = 0;
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    // A normal exit with 0 shows that the helper ended by itself and was not killed by a signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(input));
    EXPECT_FALSE(fs::exists(output));
}

// The model called in process: the size test comes before any work.
TEST(OnDeviceDiarizationModel, RefusesInputsOfTheWrongSize) {
    TemporaryFolder folder;
    // name, size in bytes
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"empty", 0},
        {"not whole samples", 6},
        {"longer than a day", OnDeviceDiarizationModel::largestInput + 4},
    };
    for (const auto& [name, size] : cases) {
        SCOPED_TRACE(name);
        const fs::path input = folder.path() / "input.f32";
        std::ofstream(input, std::ios::binary).flush();
        fs::resize_file(input, static_cast<std::uintmax_t>(size));
        const fs::path output = folder.path() / "speakers.json";
        // The output already has content, so the final check shows that a refused input leaves an
        // existing file untouched.
        std::ofstream(output) << "before";
        try {
            OnDeviceDiarizationModel::diarize(input, output, {});
            ADD_FAILURE() << "accepted";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.message(), "Invalid PCM input or recording longer than 24 hours");
        }
        EXPECT_EQ(readFile(output), "before");
    }
}

TEST(OnDeviceDiarizationModel, CoversEveryFrameOfTheInput) {
    TemporaryFolder folder;
    // A second of silence, then a steady tone to ten seconds and a bit: the
    // end lies on no block boundary and no frame boundary.
    const std::int64_t samples = 16000 * 10 + 77;
    std::string bytes;
    for (std::int64_t i = 0; i < samples; ++i) {
        const float value =
            i < 16000 ? 0.0f : 0.3f * static_cast<float>(std::sin(2 * M_PI * 150 * static_cast<double>(i) / 16000));
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    }
    const fs::path input = folder.path() / "tone.f32";
    std::ofstream(input, std::ios::binary) << bytes;
    std::vector<std::string> lines;
    OnDeviceDiarizationModel::diarize(input, folder.path() / "speakers.json",
                                      [&](const std::string& line) { lines.push_back(line); });
    // Comparing the whole list also checks that exactly one line is reported.
    EXPECT_EQ(lines, std::vector<std::string>{"Nemotron on-device completed locally: 10.00s audio, 1 speaker intervals"});
    const auto evidence = DiarizationEvidence::fromJSON(json::parse(readFile(folder.path() / "speakers.json")));
    ASSERT_EQ(evidence.turns.size(), 1u);
    // The turn must not end after the last sample, even though the audio stops partway through a
    // frame. An end rounded up to a whole frame would fail.
    EXPECT_LE(evidence.turns[0].end, static_cast<double>(samples) / 16000);
}

TEST(OnDeviceDiarizationModel, FingerprintFollowsTheTuning) {
    const auto& runtime = OnDeviceDiarizationModel::runtime();
    EXPECT_EQ(runtime.fingerprint.size(), 64u);
    EXPECT_EQ(runtime.revision, OnDeviceDiarizerSettings::algorithmVersion);
    OnDeviceDiarizerSettings tuned;
    // Default settings must equal the current ones; otherwise the difference checked below could
    // come from something other than the changed distance.
    EXPECT_EQ(tuned.table(), OnDeviceDiarizerSettings::current().table());
    tuned.speakerDistance += 0.5;
    EXPECT_NE(tuned.table(), OnDeviceDiarizerSettings::current().table());
    // Looking up the model name together with its fingerprint must lead back to this same runtime.
    EXPECT_EQ(DiarizationRuntime::scheduled(runtime.model, runtime.fingerprint), runtime);
}

} // namespace
} // namespace mirvak::test
