// The processing worker as the application runs it: the real executable
// started by the runner for a claimed job, with real media, the real
// catalog and ffmpeg; speech comes from the on-device helper or a scripted
// whisper-compatible tool.

#include "Mirvak/processing-control/ProcessingControl.h"
#include "Mirvak/processing/ProcessingRunner.h"
#include "Mirvak/processing/TranscriptionProcessor.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/GlossaryBuilder.h"
#include "MirvakCore/explore/PeopleDirectory.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/ProcessingWorkerConfiguration.h"
#include "MirvakCore/processing/SpeakerAttribution.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/processing/ProcessingFixture.h"
#include "tests/support/FileContents.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

const std::string budgetSentence =
    "The quarterly budget meeting starts tomorrow morning. Please bring the revised sales figures.";
const std::vector<std::string> budgetWords = {"quarterly", "budget", "meeting", "tomorrow", "morning",
                                              "please",    "bring",  "revised", "sales",    "figures"};
const std::string travelSentence = "Our travel plans changed because the airport was closed.";
const std::vector<std::string> travelWords = {"travel", "plans", "changed", "because", "airport", "closed"};

std::vector<std::string> kinds(const std::vector<WorkerMessage>& messages) {
    std::vector<std::string> result;
    for (const auto& message : messages) {
        result.push_back(message.kind);
    }
    return result;
}

// A whisper-style document with one span per (from ms, to ms, text).
nlohmann::json whisperDocument(const std::string& language,
                               const std::vector<std::tuple<int, int, std::string>>& spans) {
    nlohmann::json transcription = nlohmann::json::array();
    for (const auto& [from, to, text] : spans) {
        transcription.push_back({{"offsets", {{"from", from}, {"to", to}}}, {"text", text}});
    }
    return {{"result", {{"language", language}}}, {"transcription", transcription}};
}

// The latest revision of each source, as the transcript view, search,
// Explore and the MCP tool show a track.
std::map<std::string, TranscriptDocument> latestBySource(const fs::path& directory) {
    std::map<std::string, TranscriptDocument> latest;
    for (TranscriptDocument& revision : TranscriptArtifacts::loadAll(directory)) {
        latest.insert_or_assign(revision.sourceID, std::move(revision));
    }
    return latest;
}

class ProcessingWorkerTest : public ProcessingFixture {
protected:
    // A meeting of flite speech in `count` segments (the budget sentence,
    // then the travel sentence).
    fs::path spokenMeeting(int count = 2) {
        std::vector<fs::path> sounds;
        const std::string sentences[] = {budgetSentence, travelSentence};
        for (int index = 0; index < count; ++index) {
            sounds.push_back(folder.path() / ("speech-" + std::to_string(index) + ".wav"));
            speakInto(sentences[index % 2], "slt", sounds.back());
        }
        return meetingWith(sounds);
    }

    // A meeting with whisper jobs planned for a fake model; the claimed job.
    ProcessingJob whisperJob(const nlohmann::json& settings, fs::path& model, int segments = 2) {
        model = fakeWhisperModel(settings);
        const fs::path directory = spokenMeeting(segments);
        plan(directory, model.string(), Archive::hash(model), "en");
        return claim();
    }

    static fs::path workFolder(const ProcessingJob& job) {
        return fs::path(job.request.directory) / "processing" / "work" / (job.id + "-" + *job.leaseToken);
    }

    // Spoken sentences of a track. Columns: the voice, the sentence, the
    // passage the transcript holds.
    using Spoken = std::vector<std::tuple<std::string, std::string, std::string>>;

    // A meeting whose microphone and window audio say `microphone` and
    // `window` (flite speech), transcribed on the device one track after
    // the other in both orders: each track's latest revision holds the
    // passages expected, whichever finished first.
    void expectTracksRead(const Spoken& microphone, const Spoken& window) {
        const auto sounds = [&](const std::string& name, const Spoken& spoken) {
            std::vector<fs::path> files;
            for (const auto& [voice, sentence, written] : spoken) {
                files.push_back(folder.path() / (name + "-" + std::to_string(files.size()) + ".wav"));
                speakInto(sentence, voice, files.back());
            }
            return files;
        };
        const std::vector<fs::path> microphoneSounds = sounds("microphone", microphone);
        const std::vector<fs::path> windowSounds = sounds("window", window);
        // Columns: the case, the order in which the tracks' jobs finish.
        const struct {
            const char* name;
            std::vector<std::string> order;
        } rows[] = {
            {"window audio first", {"application_audio", "microphone"}},
            {"microphone first", {"microphone", "application_audio"}},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const fs::path directory =
                meetingWith({Track{Source{"microphone", "Microphone", "microphone"}, microphoneSounds},
                             Track{Source{"application_audio", "Meeting audio", "audio"}, windowSounds}},
                            row.name);
            const std::vector<std::string> ids = planOnDevice(directory);
            ASSERT_EQ(ids.size(), 2u);
            std::map<std::string, std::string> jobs; // source to job id
            for (const std::string& id : ids) {
                jobs[jobWithID(id).request.sourceID] = id;
            }
            for (const std::string& source : row.order) {
                const auto job =
                    catalog->claimJob(Date::now().secondsSince1970, 60, std::set<std::string>{jobs[source]});
                ASSERT_TRUE(job);
                const Outcome outcome = runWorker(*job, onDevicePreferences());
                ASSERT_EQ(outcome.status, 0) << outcome.log;
            }
            const auto latest = latestBySource(directory);
            ASSERT_EQ(latest.size(), 2u);
            // Columns: the track, what it says.
            for (const auto& [source, spoken] :
                 {std::pair{"microphone", &microphone}, std::pair{"application_audio", &window}}) {
                SCOPED_TRACE(source);
                std::vector<std::string> passages;
                for (const TranscriptUtterance& utterance : latest.at(source).utterances) {
                    passages.push_back(utterance.text);
                }
                std::vector<std::string> expected;
                for (const auto& [voice, sentence, written] : *spoken) {
                    expected.push_back(written);
                }
                EXPECT_EQ(passages, expected);
            }
        }
    }
};

TEST_F(ProcessingWorkerTest, OnDeviceSpeechBecomesAPublishedSearchableTranscript) {
    const fs::path directory = spokenMeeting(2);
    const auto ids = planOnDevice(directory);
    ASSERT_EQ(ids.size(), 1u);
    const ProcessingJob job = claim();

    const Outcome outcome = runWorker(job, onDevicePreferences());
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    EXPECT_THAT(kinds(outcome.messages), ElementsAre("processing-complete"));
    EXPECT_EQ(outcome.messages.back().detail, job.id);

    const auto revision = TranscriptArtifacts::loadRevision(job.id, directory);
    ASSERT_TRUE(revision);
    const std::string text = textOf(*revision);
    EXPECT_GT(keyWordsInOrder(text, budgetWords) * 2, budgetWords.size()) << text;
    EXPECT_GT(keyWordsInOrder(text, travelWords) * 2, travelWords.size()) << text;
    // The second segment's words come after the first's, on meeting time.
    EXPECT_GT(keyWordsInOrder(text, {"budget", "travel"}), 1u) << text;
    // The recogniser's lower-case words are stored as sentences.
    ASSERT_FALSE(revision->utterances.empty());
    for (const TranscriptUtterance& utterance : revision->utterances) {
        ASSERT_FALSE(utterance.text.empty());
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(utterance.text.front()))) << utterance.text;
        EXPECT_TRUE(utterance.text.back() == '.' || utterance.text.back() == '?') << utterance.text;
    }
    EXPECT_EQ(revision->processingJobID, job.id);
    EXPECT_EQ(revision->model, "pocketsphinx-en-us");
    EXPECT_EQ(revision->engineVersion, OnDeviceSpeechModel::engineVersion());
    EXPECT_EQ(revision->inputFingerprint, job.request.inputFingerprint);
    EXPECT_FALSE(fs::exists(directory / "processing" / "speaker-attribution-warning.txt"));

    const ProcessingJob done = jobWithID(job.id);
    EXPECT_EQ(done.state, ProcessingJobState::succeeded);
    EXPECT_FALSE(done.lastError);
    const auto hits = catalog->search("budget", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().transcriptID, job.id);
    EXPECT_FALSE(fs::exists(workFolder(job)));
    EXPECT_TRUE(fs::exists(directory / "processing" / "worker-logs" / (job.id + "-" + *job.leaseToken + ".json")));
}

TEST_F(ProcessingWorkerTest, ASentenceAcrossTwoAdjoiningSegmentsIsTranscribedOnceAsOnePassage) {
    // One spoken recording, two sentences a second apart, cut into two
    // adjoining segments inside the first, as the recorder cuts a segment
    // while someone speaks: at 1.5 s, across "budget meeting", which
    // segments decoded alone lose ("the cartel eventually starts tomorrow").
    const fs::path first = folder.path() / "budget.wav";
    const fs::path second = folder.path() / "travel.wav";
    speakInto(budgetSentence, "slt", first);
    speakInto(travelSentence, "slt", second);
    const fs::path spoken = folder.path() / "spoken.wav";
    ChildProcess::Options join;
    join.executable = "ffmpeg";
    join.arguments = {"-nostdin", "-v", "error", "-y", "-i", first.string(), "-i", second.string(),
                      "-filter_complex", "[0]apad=pad_dur=1[a];[a][1]concat=n=2:v=0:a=1", spoken.string()};
    ASSERT_TRUE(ChildProcess::run(std::move(join)).status.succeeded());
    std::vector<fs::path> halves;
    for (const auto& [name, range] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"first.wav", {"-t", "1.5"}}, {"second.wav", {"-ss", "1.5"}}}) {
        halves.push_back(folder.path() / name);
        ChildProcess::Options cut;
        cut.executable = "ffmpeg";
        cut.arguments = {"-nostdin", "-v", "error", "-y", "-i", spoken.string()};
        cut.arguments.insert(cut.arguments.end(), range.begin(), range.end());
        cut.arguments.push_back(halves.back().string());
        ASSERT_TRUE(ChildProcess::run(std::move(cut)).status.succeeded());
    }
    const fs::path directory = meetingWith(halves, "Budget review", 0);
    ASSERT_EQ(planOnDevice(directory).size(), 1u);
    const ProcessingJob job = claim();

    const Outcome outcome = runWorker(job, onDevicePreferences());
    ASSERT_EQ(outcome.status, 0) << outcome.log;
    const auto revision = TranscriptArtifacts::loadRevision(job.id, directory);
    ASSERT_TRUE(revision);
    const std::string text = textOf(*revision);
    std::vector<std::string> words = budgetWords;
    words.insert(words.end(), travelWords.begin(), travelWords.end());
    EXPECT_GT(keyWordsInOrder(text, words) * 2, words.size()) << text;
    // No word is recognised twice, once from each side of the cut.
    std::map<std::string, int> counts;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) {
        // Passages are sentences: "Budget" and "meeting." count as words.
        std::string plain;
        for (const char c : word) {
            if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '\'') {
                plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        ++counts[plain];
    }
    for (const auto& word : words) {
        EXPECT_LE(counts[word], 1) << word << " in " << text;
    }
    EXPECT_EQ(counts["budget"], 1) << text;
    EXPECT_EQ(counts["meeting"], 1) << text;
    // The sentence is one passage of the segment it starts in, on meeting
    // time, ending in the next one (a passage's id starts with its
    // segment's): a click plays it whole.
    const Meeting meeting = Archive::read(directory);
    ASSERT_EQ(meeting.segments.size(), 2u);
    const double cut = meeting.segments[1].start;
    const double end = cut + meeting.segments[1].duration;
    bool acrossTheCut = false;
    for (const auto& utterance : revision->utterances) {
        const auto segment =
            std::find_if(meeting.segments.begin(), meeting.segments.end(),
                         [&](const Segment& each) { return utterance.id.starts_with(each.id + "-"); });
        ASSERT_NE(segment, meeting.segments.end());
        EXPECT_GE(utterance.start, segment->start);
        EXPECT_LE(utterance.end, end + 1e-6);
        if (utterance.start < cut && utterance.end > cut) {
            acrossTheCut = true;
            EXPECT_EQ(segment->id, meeting.segments[0].id);
            EXPECT_GT(keyWordsInOrder(utterance.text, {"quarterly", "budget", "meeting", "starts", "tomorrow"}), 3u)
                << utterance.text;
        }
    }
    EXPECT_TRUE(acrossTheCut) << text;
    EXPECT_FALSE(fs::exists(workFolder(job)));
}

TEST_F(ProcessingWorkerTest, ARecordingStoppedMidSentenceEndsItsLastSentenceInOnePassage) {
    // Two sentences a second apart, the recording stopped while the second
    // is still being said (its last 0.3 s of sound never recorded), its
    // last segment the final 2 s: the job tells the helper where the
    // recording stopped, and the sentence cut by the segments is one
    // passage of the segment it starts in, ending where the recording does.
    const fs::path first = folder.path() / "budget.wav";
    const fs::path second = folder.path() / "travel.wav";
    speakInto(budgetSentence, "slt", first);
    speakInto(travelSentence, "slt", second);
    const fs::path spoken = folder.path() / "spoken.wav";
    ChildProcess::Options join;
    join.executable = "ffmpeg";
    join.arguments = {"-nostdin", "-v", "error", "-y", "-i", first.string(), "-i", second.string(),
                      "-filter_complex",
                      "[0]apad=pad_dur=1[a];[1]areverse,silenceremove=start_periods=1:start_threshold=-50dB,"
                      "atrim=start=0.3,areverse[b];[a][b]concat=n=2:v=0:a=1",
                      spoken.string()};
    ASSERT_TRUE(ChildProcess::run(std::move(join)).status.succeeded());
    ChildProcess::Options probe;
    probe.executable = "ffprobe";
    probe.arguments = {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", spoken.string()};
    const double length = std::stod(ChildProcess::run(std::move(probe)).standardOutput);
    const std::string cutAt = fmt::format("{:.3f}", length - 2.0);
    std::vector<fs::path> halves;
    for (const auto& [name, range] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"first.wav", {"-t", cutAt}}, {"second.wav", {"-ss", cutAt}}}) {
        halves.push_back(folder.path() / name);
        ChildProcess::Options cut;
        cut.executable = "ffmpeg";
        cut.arguments = {"-nostdin", "-v", "error", "-y", "-i", spoken.string()};
        cut.arguments.insert(cut.arguments.end(), range.begin(), range.end());
        cut.arguments.push_back(halves.back().string());
        ASSERT_TRUE(ChildProcess::run(std::move(cut)).status.succeeded());
    }
    const fs::path directory = meetingWith(halves, "Travel review", 0);
    ASSERT_EQ(planOnDevice(directory).size(), 1u);
    const ProcessingJob job = claim();

    const Outcome outcome = runWorker(job, onDevicePreferences());
    ASSERT_EQ(outcome.status, 0) << outcome.log;
    const auto revision = TranscriptArtifacts::loadRevision(job.id, directory);
    ASSERT_TRUE(revision);
    const Meeting meeting = Archive::read(directory);
    ASSERT_EQ(meeting.segments.size(), 2u);
    const double cut = meeting.segments[1].start;
    const double end = cut + meeting.segments[1].duration;
    const auto across = std::find_if(revision->utterances.begin(), revision->utterances.end(),
                                     [&](const auto& utterance) { return utterance.start < cut && utterance.end > cut; });
    ASSERT_NE(across, revision->utterances.end()) << textOf(*revision);
    EXPECT_TRUE(across->id.starts_with(meeting.segments[0].id + "-")) << across->id;
    EXPECT_GT(keyWordsInOrder(across->text, {"travel", "plans", "changed", "because", "airport"}), 2u)
        << across->text;
    EXPECT_EQ(across, std::prev(revision->utterances.end())) << "nothing of the sentence is left for another passage";
    EXPECT_GT(across->end, end - 0.5);
}

// Each track of a meeting is transcribed by its own job, in no fixed
// order: a name the word list does not know that only the microphone reads
// as a name ("Stefano said") is written as a name in the window audio's
// transcript ("we still stefano about") whichever job finishes first, in
// the files and in search. The recogniser is scripted, so that it hears
// exactly these words; the rest is the job as it runs.
TEST_F(ProcessingWorkerTest, ANameReadInOneTrackIsWrittenInTheOtherWhicheverFinishesFirst) {
    const fs::path microphoneSound = folder.path() / "microphone.wav";
    const fs::path windowSound = folder.path() / "window.wav";
    speakInto(budgetSentence, "slt", microphoneSound);
    speakInto(travelSentence, "awb", windowSound);
    // The on-device helper replaced by the scripted one: it answers each
    // request with `words` and the size of the converted audio.
    const auto recogniser = [&](const std::string& name, const std::string& words) {
        const fs::path settings = folder.path() / (name + ".json");
        std::ofstream(settings) << nlohmann::json{{"text", words}}.dump();
        const fs::path script = folder.path() / name;
        std::ofstream(script) << "#!/bin/sh\nexec '"
                              << (fs::path(MIRVAK_BINARY_DIR) / "tests" / "live-speech-helper").string()
                              << "' --model '" << settings.string() << "' \"$@\"\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    };
    const std::map<std::string, fs::path> recognisers{
        {"microphone", recogniser("microphone-recogniser", "stefano said the budget is final")},
        {"application_audio", recogniser("window-recogniser", "we still stefano about the budget")},
    };

    // Columns: the case, the order in which the tracks' jobs finish.
    const struct {
        const char* name;
        std::vector<std::string> order;
    } rows[] = {
        {"microphone first", {"microphone", "application_audio"}},
        {"window audio first", {"application_audio", "microphone"}},
    };
    std::map<std::string, std::string> windowTexts; // by case
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path directory =
            meetingWith({Track{Source{"microphone", "Microphone", "microphone"}, {microphoneSound}},
                         Track{Source{"application_audio", "Meeting audio", "audio"}, {windowSound}}},
                        row.name);
        const std::vector<std::string> ids = planOnDevice(directory);
        ASSERT_EQ(ids.size(), 2u);
        std::map<std::string, std::string> jobs; // source to job id
        for (const std::string& id : ids) {
            jobs[jobWithID(id).request.sourceID] = id;
        }
        for (const std::string& source : row.order) {
            const auto job = catalog->claimJob(Date::now().secondsSince1970, 60, std::set<std::string>{jobs[source]});
            ASSERT_TRUE(job);
            Catalog own(catalogFile);
            TranscriptionProcessor processor(ProcessingControl::make(),
                                             ProcessingExecutables::from(onDevicePreferences()),
                                             fs::path(MIRVAK_EXECUTABLE), recognisers.at(source));
            EXPECT_EQ(processor.run(*job, own), std::nullopt);
            EXPECT_EQ(jobWithID(job->id).state, ProcessingJobState::succeeded);
        }

        const auto latest = latestBySource(directory);
        ASSERT_EQ(latest.size(), 2u);
        const TranscriptDocument& microphone = latest.at("microphone");
        const TranscriptDocument& window = latest.at("application_audio");
        ASSERT_EQ(microphone.utterances.size(), 1u);
        ASSERT_EQ(window.utterances.size(), 1u);
        EXPECT_THAT(microphone.utterances[0].text, testing::StartsWith("Stefano said the budget is final "));
        EXPECT_THAT(window.utterances[0].text, testing::StartsWith("We still Stefano about the budget "));
        windowTexts[row.name] = window.utterances[0].text;
        // Search finds the track as it now reads.
        std::map<std::string, std::pair<std::string, std::string>> hits; // source to revision and text
        for (const TranscriptSearchHit& hit :
             catalog->search("stefano", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10)) {
            if (hit.meetingID == microphone.meetingID) {
                hits[hit.sourceID] = {hit.transcriptID, hit.text};
            }
        }
        EXPECT_EQ(hits["microphone"], std::make_pair(microphone.id, microphone.utterances[0].text));
        EXPECT_EQ(hits["application_audio"], std::make_pair(window.id, window.utterances[0].text));

        // The machine revision of the track cased before the other one was
        // saved stays as it was written; a child writes the name.
        const std::string first = row.order.front();
        const std::string machine = jobs[first];
        const TranscriptDocument& shown = latest.at(first);
        if (first == "application_audio") {
            EXPECT_EQ(shown.parentVersionID, machine);
            EXPECT_FALSE(shown.revisionOrigin);
            EXPECT_EQ(shown.model, "pocketsphinx-en-us");
            const auto original = TranscriptArtifacts::loadRevision(machine, directory);
            ASSERT_TRUE(original);
            EXPECT_THAT(original->utterances[0].text, testing::StartsWith("We still stefano about the budget "));
        } else {
            EXPECT_EQ(shown.id, machine);
        }
        EXPECT_EQ(latest.at(row.order.back()).id, jobs[row.order.back()]);
    }
    EXPECT_EQ(windowTexts["window audio first"], windowTexts["microphone first"]);
}

// Only a track as the on-device recogniser wrote it gets the names of the
// meeting's other tracks: never one the user corrected, one another engine
// wrote, or one the diarizer labelled (relabelling writes it again from its
// plain parent). Speaker tags stay on the copy.
TEST_F(ProcessingWorkerTest, NamesAreWrittenOnlyIntoWhatTheOnDeviceRecogniserWrote) {
    const std::string meetingID = Uuid::random().text();
    const Date written{std::floor(Date::now().secondsSince1970) - 60};
    const auto revision = [&](const std::string& id, const std::string& source, const std::string& text) {
        TranscriptDocument document(id, meetingID, source, "pocketsphinx-en-us", "en",
                                    {TranscriptUtterance{id + "-1", 0, 2, text, std::nullopt, std::nullopt}});
        document.createdAt = written;
        document.processingJobID = id;
        document.engineVersion = OnDeviceSpeechModel::engineVersion();
        return document;
    };
    const auto childOf = [](const TranscriptDocument& parent, const std::string& id,
                            std::optional<TranscriptDocument::RevisionOrigin> origin) {
        TranscriptDocument child = parent;
        child.id = id;
        child.parentVersionID = parent.id;
        child.revisionOrigin = origin;
        return child;
    };
    const TranscriptDocument microphone = revision("MIC", "microphone", "Stefano said the budget is final.");
    const TranscriptDocument window = revision("WIN", "application_audio", "We still stefano about the budget.");
    using Origin = TranscriptDocument::RevisionOrigin;

    // Columns: the case, the window audio's revisions, whether its latest
    // one gets a named copy.
    struct Row {
        const char* name;
        std::vector<TranscriptDocument> track;
        bool named;
    };
    TranscriptDocument tagged = childOf(window, "WIN-speakers", Origin::speakerAttribution);
    tagged.utterances[0].speaker = "Ana";
    TranscriptDocument corrected = childOf(window, "FIX", Origin::userCorrection);
    corrected.utterances[0].text = "We still stefano about the budget, I think.";
    TranscriptDocument diarized = childOf(window, "DIA", Origin::speakerAttribution);
    diarized.diarization = DiarizationEvidence{"model", "revision", {SpeakerTurn{0, 0, 2}}};
    TranscriptDocument whisper = window;
    whisper.model = "ggml-base.bin";
    whisper.engineVersion = "whisper 1";
    TranscriptDocument named = childOf(window, sha256Hex("WIN:names"), std::nullopt);
    named.utterances[0].text = "We still Stefano about the budget.";
    const std::vector<Row> rows{
        {"the machine revision", {window}, true},
        {"its speaker tags", {window, tagged}, true},
        {"a user correction", {window, corrected}, false},
        {"speaker tags on a user correction",
         {window, corrected, childOf(corrected, "TAG", Origin::speakerAttribution)},
         false},
        {"diarized", {window, diarized}, false},
        {"another engine", {whisper}, false},
        {"named already", {window, named}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TranscriptDocument> revisions{microphone};
        revisions.insert(revisions.end(), row.track.begin(), row.track.end());
        const std::vector<TranscriptDocument> result = TranscriptionProcessor::namedRevisions(revisions);
        if (!row.named) {
            EXPECT_TRUE(result.empty()) << result.front().utterances[0].text;
            continue;
        }
        ASSERT_EQ(result.size(), 1u);
        const TranscriptDocument& latest = row.track.back();
        TranscriptDocument expected = latest;
        expected.id = sha256Hex(latest.id + ":names");
        expected.parentVersionID = latest.id;
        expected.utterances[0].text = "We still Stefano about the budget.";
        expected.createdAt = result[0].createdAt;
        EXPECT_EQ(result[0], expected);
        EXPECT_GT(result[0].createdAt.secondsSince1970, latest.createdAt.secondsSince1970);
        EXPECT_EQ(result[0].createdAt.secondsSince1970, std::floor(result[0].createdAt.secondsSince1970));
        EXPECT_NO_THROW(result[0].validate());
    }
    // Read in no track, a name is written nowhere.
    TranscriptDocument unread = microphone;
    unread.utterances[0].text = "We spoke to stefano.";
    EXPECT_TRUE(TranscriptionProcessor::namedRevisions({unread, window}).empty());
}

// Two meetings of the same flite speech, transcribed by the on-device
// recogniser as the worker runs it and read as Explore reads a library:
// a name after "okay", "so", "well", "right" or "thanks" is cased, the
// second of two names after an opener too, a name the word list also
// holds as an acronym ("IRA" and "Ira") or as a word ("pascal", "grace")
// is the name where it stands as one, every question to somebody named
// ends in "?" and is among the questions, the people are the names said,
// and an employer the tagger knows as a surname, where somebody works, in
// a possessive before "team" or before "signed", is an organisation.
TEST_F(ProcessingWorkerTest, NamesAfterEveryOpenerAndEmployersInRecognisedSpeech) {
    // Columns: the voice, the sentence, the passage the transcript holds.
    const std::vector<std::tuple<std::string, std::string, std::string>> spoken{
        {"slt", "Okay Rinaldo can you give us the dates for the move?",
         "Okay Rinaldo can you give us the dates for the move?"},
        {"rms", "So Paolo Ira what do you think about the salary?",
         "So Paolo Ira what do you think about the salary?"},
        {"rms", "So Ira can you give us the dates for the move?", "So Ira can you give us the dates for the move?"},
        {"slt", "He works at Ferrari so he knows the market there.",
         "He works at Ferrari so he knows the market there."},
        {"slt", "Well Connor what do you think about the new office?",
         "Well Connor what do you think about the new office?"},
        {"slt", "Thanks Pascal can you give us the dates for the move?",
         "Thanks Pascal can you give us the dates for the move?"},
        {"slt", "Right Grace can you check the budget?", "Right Grace can you check the budget?"},
        {"slt", "Disney's team will help.", "Disney's team will help."},
        {"rms", "Disney signed a contract last week.", "Disney signed a contract last week."},
    };
    std::vector<fs::path> sounds;
    for (const auto& [voice, sentence, written] : spoken) {
        sounds.push_back(folder.path() / ("line-" + std::to_string(sounds.size()) + ".wav"));
        speakInto(sentence, voice, sounds.back());
    }
    std::vector<fs::path> directories{meetingWith(sounds, "Relocation"), meetingWith(sounds, "Relocation again")};
    for (const fs::path& directory : directories) {
        ASSERT_EQ(planOnDevice(directory).size(), 1u);
    }
    std::vector<ExploreMeeting> meetings;
    for (std::size_t run = 0; run < directories.size(); ++run) {
        const ProcessingJob job = claim();
        const Outcome outcome = runWorker(job, onDevicePreferences());
        ASSERT_EQ(outcome.status, 0) << outcome.log;
        const auto revision = TranscriptArtifacts::loadRevision(job.id, fs::path(job.request.directory));
        ASSERT_TRUE(revision);
        std::vector<std::string> passages;
        for (const TranscriptUtterance& utterance : revision->utterances) {
            passages.push_back(utterance.text);
        }
        std::vector<std::string> expected;
        for (const auto& [voice, sentence, written] : spoken) {
            expected.push_back(written);
        }
        EXPECT_EQ(passages, expected);
        const fs::path read(job.request.directory);
        meetings.push_back(ExploreCorpusLoader::load(Archive::read(read), read, true));
    }
    const ExploreCorpus corpus = ExploreCorpus::of(meetings, {});

    std::map<std::string, std::int64_t> people; // name to meetings
    for (const ExplorePerson& person : PeopleDirectory::build(corpus, nullptr, {}, 8)) {
        people[person.name] = person.meetingCount();
    }
    EXPECT_EQ(people, (std::map<std::string, std::int64_t>{
                          {"Connor", 2}, {"Grace", 2}, {"Ira", 2}, {"Paolo", 2}, {"Pascal", 2}, {"Rinaldo", 2}}));
    std::multiset<std::string> questions;
    for (const ExploreQuestion& question : QuestionLedger::build(corpus)) {
        questions.insert(question.moment->text);
    }
    std::multiset<std::string> asked;
    for (const auto& [voice, sentence, written] : spoken) {
        if (written.ends_with('?')) {
            asked.insert(written);
            asked.insert(written);
        }
    }
    EXPECT_EQ(questions, asked);
    std::map<std::string, ExploreEntityKind> glossary;
    for (const ExploreGlossaryTerm& term : GlossaryBuilder::build(corpus, 50)) {
        glossary[term.term] = term.kind;
    }
    EXPECT_EQ(glossary["Ferrari"], ExploreEntityKind::organization);
    EXPECT_EQ(glossary["Disney"], ExploreEntityKind::organization);
}

// Flite speech transcribed by the on-device recogniser as the worker runs
// it and read as Explore reads the library: an employer the tagger knows
// as a surname is an organisation where two meetings say where it stands
// as one, though a third names it twice where nothing shows what it is;
// and in a meeting that addressed Crystal and Frank, "crystal clear" and
// "to be frank" stay words, while the names sent to stay names.
TEST_F(ProcessingWorkerTest, AnEmployersBareMentionsAndWordsThatAreNamesInRecognisedSpeech) {
    // Columns: the voice, the sentence, the passage the transcript holds.
    using Spoken = std::vector<std::tuple<std::string, std::string, std::string>>;
    const Spoken cues{
        {"slt", "Disney's team will help.", "Disney's team will help."},
        {"rms", "Disney signed a contract last week.", "Disney signed a contract last week."},
    };
    const Spoken bare{
        {"slt", "The report for Disney is late.", "They're a part for Disney is late."},
        {"slt", "The numbers for Disney are late.", "The numbers for Disney are late."},
    };
    const Spoken words{
        {"slt", "Thanks Crystal can you share the numbers with Natalie?",
         "Thanks Crystal can you share the numbers with Natalie?"},
        {"slt", "The plan is crystal clear.", "The plan is crystal clear."},
        {"slt", "Thanks Frank can you send this line tonight?", "Thanks Frank can you send this line tonight?"},
        {"slt", "To be frank with you the numbers are late.", "To be frank with you the numbers are late."},
        {"slt", "We sent the draft to Frank.", "We send the draft to Frank."},
    };
    const std::vector<std::pair<std::string, const Spoken*>> library{
        {"Disney kickoff", &cues}, {"Disney review", &cues}, {"Budget", &bare}, {"Plans", &words}};
    std::map<std::string, const Spoken*> byTitle;
    for (const auto& [title, spoken] : library) {
        std::vector<fs::path> sounds;
        for (const auto& [voice, sentence, written] : *spoken) {
            sounds.push_back(folder.path() / (title + "-" + std::to_string(sounds.size()) + ".wav"));
            speakInto(sentence, voice, sounds.back());
        }
        ASSERT_EQ(planOnDevice(meetingWith(sounds, title)).size(), 1u);
        byTitle[title] = spoken;
    }
    std::vector<ExploreMeeting> meetings;
    for (std::size_t run = 0; run < library.size(); ++run) {
        const ProcessingJob job = claim();
        const Outcome outcome = runWorker(job, onDevicePreferences());
        ASSERT_EQ(outcome.status, 0) << outcome.log;
        const fs::path read(job.request.directory);
        const Meeting meeting = Archive::read(read);
        SCOPED_TRACE(meeting.title());
        const auto revision = TranscriptArtifacts::loadRevision(job.id, read);
        ASSERT_TRUE(revision);
        std::vector<std::string> passages;
        for (const TranscriptUtterance& utterance : revision->utterances) {
            passages.push_back(utterance.text);
        }
        std::vector<std::string> expected;
        for (const auto& [voice, sentence, written] : *byTitle.at(meeting.title())) {
            expected.push_back(written);
        }
        EXPECT_EQ(passages, expected);
        meetings.push_back(ExploreCorpusLoader::load(meeting, read, true));
    }
    const ExploreCorpus corpus = ExploreCorpus::of(meetings, {});
    std::map<std::string, std::int64_t> people; // name to meetings
    for (const ExplorePerson& person : PeopleDirectory::build(corpus, nullptr, {}, 8)) {
        people[person.name] = person.meetingCount();
    }
    EXPECT_EQ(people.count("Disney"), 0u);
    std::map<std::string, ExploreEntityKind> glossary;
    for (const ExploreGlossaryTerm& term : GlossaryBuilder::build(corpus, 50)) {
        glossary[term.term] = term.kind;
    }
    EXPECT_EQ(glossary["Disney"], ExploreEntityKind::organization);
}

// A name that is also a word ("chase"), addressed on the microphone and
// sent something in the window audio, is written as the name in the
// window audio's transcript whichever track's job finishes first, and the
// track's ordinary use of the word stays the word. Real flite speech
// through the on-device recogniser, as the worker runs it.
TEST_F(ProcessingWorkerTest, AWordThatIsANameAddressedInOneTrackIsWrittenInTheOtherInRecognisedSpeech) {
    expectTracksRead(
        {
            {"slt", "Well Chase can you send us the report from Denver today?",
             "Well Chase can you send us the report from Denver today?"},
        },
        {
            {"rms", "We sent the budget to Chase on Monday.", "We sent to the budget to Chase on Monday."},
            {"rms", "We need to chase the supplier.", "We need to chase the supplier."},
        });
}

// "Miles" addressed on the microphone is the name there; the distance on
// either track stays the word, whichever track finishes first.
TEST_F(ProcessingWorkerTest, AnAddressedWordNameStaysTheWordWhereItIsADistanceInRecognisedSpeech) {
    expectTracksRead(
        {
            {"slt", "Well Miles, can you check the route?", "Well Miles can you check their id?"},
            {"slt", "The office is two miles away.", "The offices tier miles away."},
        },
        {
            {"rms", "The office is two miles away.", "The officers two miles away."},
            {"rms", "We walked miles to get there.", "We walked miles to get there."},
        });
}

// "Hunter" addressed on the microphone is the name where the meeting then
// says something of the person or thanks them, and stays the word after
// what describes it, on both tracks, whichever finishes first.
TEST_F(ProcessingWorkerTest, AnAddressedWordNameIsTheNameOnBothTracksAndTheWordAfterWhatDescribesIt) {
    expectTracksRead(
        {
            {"slt", "Well Hunter, can you check the budget?", "Well Hunter can you check the budget?"},
            {"slt", "I think Hunter is our designer.", "I think Hunter is our designer."},
            {"slt", "Okay, thank you so much Hunter.", "Okay thank you so much Hunter."},
            {"slt", "He is a real bargain hunter.", "He is a real bargain hunter."},
        },
        {
            {"rms", "I think Hunter is our designer.", "I think Hunter is our designer."},
            {"rms", "Okay, thank you so much Hunter.", "Okay thank you so much Hunter."},
            {"rms", "He is a real bargain hunter.", "He is a real bargain hunter."},
        });
}

TEST_F(ProcessingWorkerTest, WhisperToolRunsOncePerConvertedSegment) {
    fs::path model;
    const ProcessingJob job = whisperJob(
        {{"outputs",
          {whisperDocument("en", {{0, 1000, "first"}, {1500, 2500, "second"}, {1500, 2000, "tied"}}),
           whisperDocument("de", {{0, 500, "later"}})}}},
        model);
    const Outcome outcome = runWorker(job, whisperPreferences(model));
    ASSERT_EQ(outcome.status, 0) << outcome.log;

    const auto revision = TranscriptArtifacts::loadRevision(job.id, job.request.directory);
    ASSERT_TRUE(revision);
    std::vector<std::string> texts;
    for (const auto& utterance : revision->utterances) {
        texts.push_back(utterance.text);
    }
    // By start on meeting time; equal starts keep the tool's order.
    EXPECT_THAT(texts, ElementsAre("first", "second", "tied", "later"));
    EXPECT_EQ(revision->language, "en"); // the first segment's
    EXPECT_EQ(revision->model, "ggml-fake.bin");
    EXPECT_EQ(revision->engineVersion, "fake whisper 1");
    const Meeting meeting = Archive::read(job.request.directory);
    EXPECT_DOUBLE_EQ(revision->utterances.back().start, meeting.segments[1].start);

    const std::string calls = readFile(model.string() + ".calls");
    std::istringstream lines(calls);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const auto call = json::parse(line);
        SCOPED_TRACE(line);
        EXPECT_EQ(call["sampleRate"], 16000);
        EXPECT_EQ(call["channels"], 1);
        EXPECT_EQ(call["bitsPerSample"], 16);
        const auto arguments = call["arguments"].get<std::vector<std::string>>();
        const fs::path work = workFolder(job);
        EXPECT_THAT(arguments, ElementsAre("-m", model.string(), "-f", (work / "input.wav").string(), "-l", "en",
                                           "-oj", "-of", (work / "output").string(), "-t", "4"));
    }
    EXPECT_EQ(count, 2);
}

TEST_F(ProcessingWorkerTest, FailuresAreRecordedAttemptsRetriedLater) {
    // Columns: the case, how the fake tool or the meeting is set up after
    // planning, and the failure detail the job records.
    const struct {
        const char* name;
        nlohmann::json settings;
        std::function<void(const fs::path& directory, const fs::path& model)> change;
        std::string detail;
    } cases[] = {
        {"tool fails", {{"mode", "fail"}}, {}, "fake-whisper-cli exited 1: fake-whisper-cli: failing as asked\n"},
        {"model replaced",
         {{"outputs", {whisperDocument("en", {})}}},
         [](const fs::path&, const fs::path& model) { std::ofstream(model, std::ios::app) << " "; },
         "Transcription model changed"},
        {"meeting identity changed",
         {{"outputs", {whisperDocument("en", {})}}},
         [](const fs::path& directory, const fs::path&) {
             nlohmann::json manifest = Archive::decodeJson(directory / "manifest.json");
             manifest["id"] = "ANOTHER-MEETING";
             Archive::encodeJson(manifest, directory / "manifest.json");
         },
         "Transcription is disabled for this meeting."},
        {"media changed",
         {{"outputs", {whisperDocument("en", {})}}},
         [](const fs::path& directory, const fs::path&) {
             const Meeting meeting = Archive::read(directory);
             std::ofstream(directory / meeting.segments[0].file, std::ios::app) << "x";
         },
         "Original media hash mismatch"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fs::path model;
        const ProcessingJob job = whisperJob(row.settings, model, 1);
        if (row.change) {
            row.change(job.request.directory, model);
        }
        const double before = Date::now().secondsSince1970;
        const Outcome outcome = runWorker(job, whisperPreferences(model));
        EXPECT_EQ(outcome.status, 1) << outcome.log;
        EXPECT_THAT(kinds(outcome.messages), ElementsAre("error"));
        EXPECT_EQ(outcome.messages.back().detail, row.detail);
        const ProcessingJob failed = jobWithID(job.id);
        EXPECT_EQ(failed.state, ProcessingJobState::queued);
        EXPECT_EQ(failed.attempts, 1);
        EXPECT_EQ(failed.lastError, row.detail);
        EXPECT_GE(failed.availableAt, before + 30);
        EXPECT_FALSE(TranscriptArtifacts::loadRevision(job.id, job.request.directory));
        EXPECT_FALSE(fs::exists(workFolder(job)));
        fs::remove_all(job.request.directory);
        catalog->removeMeeting(job.request.meetingID);
    }
}

// The library may sit on a shared drive: a link planted as the meeting's
// `processing` folder, or as its work folder, is refused, and nothing (least
// of all the decoded meeting audio) lands behind it.
TEST_F(ProcessingWorkerTest, ALinkedProcessingFolderIsNeverWrittenThrough) {
    for (const std::string linked : {"processing", "processing/work"}) {
        SCOPED_TRACE(linked);
        fs::path model;
        const ProcessingJob job = whisperJob({{"outputs", {whisperDocument("en", {{0, 500, "hello"}})}}}, model, 1);
        const fs::path directory = job.request.directory;
        const fs::path elsewhere = folder.path() / "elsewhere";
        fs::create_directories(directory / linked);
        fs::rename(directory / linked, elsewhere);
        fs::create_directory_symlink(elsewhere, directory / linked);
        const auto before = folderContents(elsewhere);

        if (linked == "processing") {
            ProcessingRunner runner(catalogFile, {}, MIRVAK_EXECUTABLE);
            EXPECT_THROW(runner.start(job, whisperPreferences(model), [](int) {}), PosixError);
            EXPECT_THROW(ProcessingPlanner::recordRequest(directory, "another-job", job.request), PosixError);
        } else {
            const Outcome outcome = runWorker(job, whisperPreferences(model));
            EXPECT_EQ(outcome.status, 1) << outcome.log;
            ASSERT_FALSE(outcome.messages.empty()) << outcome.log;
            EXPECT_THAT(outcome.messages.back().detail.value_or(""), HasSubstr("symbolic links"));
            EXPECT_FALSE(fs::exists(model.string() + ".calls")) << "the tool never ran";
        }
        EXPECT_EQ(folderContents(elsewhere), before);
        EXPECT_FALSE(TranscriptArtifacts::loadRevision(job.id, directory));
        fs::remove_all(directory);
        fs::remove_all(elsewhere);
        catalog->removeMeeting(job.request.meetingID);
    }
}

TEST_F(ProcessingWorkerTest, StopPauseAndResumeReachTheWork) {
    fs::path model;
    ProcessingJob job = whisperJob({{"mode", "hang"}}, model, 1);
    // Paused and resumed, then stopped while the tool runs: the job goes
    // back to the queue as if never tried, and nothing is published.
    const Outcome outcome = runWorker(job, whisperPreferences(model), [&](ProcessingRunner& runner) {
        ASSERT_TRUE(waitForFile(model.string() + ".started"));
        runner.send("pause");
        runner.send("pause");
        runner.send("resume");
        runner.stop();
    });
    EXPECT_EQ(outcome.status, 2) << outcome.log;
    EXPECT_THAT(kinds(outcome.messages), ElementsAre("error"));
    EXPECT_EQ(outcome.messages.back().detail, "Processing stopped; work remains queued");
    ProcessingJob returned = jobWithID(job.id);
    EXPECT_EQ(returned.state, ProcessingJobState::queued);
    EXPECT_EQ(returned.attempts, 0);
    EXPECT_FALSE(TranscriptArtifacts::loadRevision(job.id, job.request.directory));

    // The end of the worker's input alone counts as a stop.
    fs::remove(model.string() + ".started");
    job = claim();
    ProcessingWorkerConfiguration configuration;
    configuration.catalog = catalogFile;
    configuration.jobID = job.id;
    configuration.leaseToken = *job.leaseToken;
    configuration.executables = ProcessingExecutables::from(whisperPreferences(model));
    const fs::path file = folder.path() / "configuration.json";
    Archive::encode(configuration, file);
    ChildProcess::Options options;
    options.executable = MIRVAK_EXECUTABLE;
    options.arguments = {"--processing-worker", file.string()};
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess worker(std::move(options));
    ASSERT_TRUE(waitForFile(model.string() + ".started"));
    worker.closeStandardInput();
    const auto lines = messagesIn(worker.readAll());
    EXPECT_EQ(worker.wait().code, 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].detail, "Processing stopped; work remains queued");
    EXPECT_EQ(jobWithID(job.id).attempts, 0);
}

// Every process below `pid`, from /proc, children before their own. Each
// thread lists only the children it started itself, and the worker starts
// its tool from a thread of its own, so every thread's list is read.
std::vector<pid_t> descendantsOf(pid_t pid) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream file(task.path() / "children");
        for (pid_t child = 0; file >> child;) {
            found.push_back(child);
            for (pid_t below : descendantsOf(child)) {
                found.push_back(below);
            }
        }
    }
    return found;
}

// A worker killed with SIGKILL cannot remove its work folder (the decoded
// audio in it); the library's sweep takes it once the worker is gone, and
// never while the worker still runs, however old the folder looks.
TEST_F(ProcessingWorkerTest, TheWorkFolderOfAKilledWorkerIsSweptAndOnlyThen) {
    fs::path model;
    const ProcessingJob job = whisperJob({{"mode", "hang"}}, model, 1);
    ProcessingWorkerConfiguration configuration;
    configuration.catalog = catalogFile;
    configuration.jobID = job.id;
    configuration.leaseToken = *job.leaseToken;
    configuration.executables = ProcessingExecutables::from(whisperPreferences(model));
    const fs::path file = folder.path() / "configuration.json";
    Archive::encode(configuration, file);
    ChildProcess::Options options;
    options.executable = MIRVAK_EXECUTABLE;
    options.arguments = {"--processing-worker", file.string()};
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess worker(std::move(options));
    ASSERT_TRUE(waitForFile(model.string() + ".started"));
    const fs::path work = workFolder(job);
    ASSERT_TRUE(fs::exists(work / "input.wav"));
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(work, hourAgo);

    Archive(root).removeAbandonedTemporaries();
    EXPECT_TRUE(fs::exists(work / "input.wav")) << "the worker still runs";

    const std::vector<pid_t> tools = descendantsOf(worker.pid());
    ASSERT_FALSE(tools.empty()) << "the tool runs below the worker";
    worker.kill();
    worker.wait();
    for (pid_t tool : tools) {
        ::kill(tool, SIGKILL);
    }
    ASSERT_TRUE(fs::exists(work / "input.wav")) << "a killed worker leaves its folder";
    fs::last_write_time(work, hourAgo);
    Archive(root).removeAbandonedTemporaries();
    EXPECT_FALSE(fs::exists(work));
}

TEST_F(ProcessingWorkerTest, ALeaseTakenByAnotherProcessStopsTheWorkerWithoutPublishing) {
    fs::path model;
    const ProcessingJob job = whisperJob({{"mode", "hang"}}, model, 1);
    std::string thief;
    const Outcome outcome = runWorker(job, whisperPreferences(model), [&](ProcessingRunner&) {
        ASSERT_TRUE(waitForFile(model.string() + ".started"));
        // Another process, two minutes later by its clock, finds the lease
        // expired and takes the job.
        ChildProcess::Options options;
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "catalog_queue_client";
        options.arguments = {catalogFile.string(), "claim",
                             std::to_string(Date::now().secondsSince1970 + 120), "3600"};
        thief = ChildProcess::run(std::move(options)).standardOutput;
    });
    EXPECT_EQ(outcome.status, 2) << outcome.log;
    EXPECT_EQ(outcome.messages.back().detail, "Processing stopped; work remains queued");
    const ProcessingJob taken = jobWithID(job.id);
    EXPECT_EQ(taken.state, ProcessingJobState::running);
    EXPECT_NE(taken.leaseToken, job.leaseToken);
    EXPECT_THAT(thief, HasSubstr(*taken.leaseToken));
    EXPECT_FALSE(TranscriptArtifacts::loadRevision(job.id, job.request.directory));
}

TEST_F(ProcessingWorkerTest, AWorkerWithoutItsLeaseLeavesTheJobAlone) {
    fs::path model = fakeWhisperModel({{"outputs", {whisperDocument("en", {})}}});
    const fs::path directory = spokenMeeting(1);
    const auto ids = plan(directory, model.string(), Archive::hash(model), "en");
    ProcessingJob job = jobWithID(ids[0]);
    const std::string before = job.recordJSON();
    job.leaseToken = "00000000-0000-0000-0000-000000000000";
    const Outcome outcome = runWorker(job, whisperPreferences(model));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(kinds(outcome.messages), ElementsAre("error"));
    EXPECT_EQ(outcome.messages.back().detail, "Processing lease is unavailable");
    EXPECT_EQ(jobWithID(job.id).recordJSON(), before);
    EXPECT_FALSE(fs::exists(model.string() + ".calls"));
}

TEST_F(ProcessingWorkerTest, ARevisionSavedByAnEarlierAttemptIsPublishedWithoutTranscribing) {
    fs::path model;
    const ProcessingJob job = whisperJob({{"mode", "fail"}}, model, 1);
    const Meeting meeting = Archive::read(job.request.directory);
    TranscriptDocument saved(job.id, meeting.id(), "application_audio", "ggml-fake.bin", "en",
                             {TranscriptUtterance{"u1", 0, 1, "budget saved earlier", std::nullopt, std::nullopt}});
    saved.processingJobID = job.id;
    saved.inputFingerprint = job.request.inputFingerprint;
    saved.modelFingerprint = job.request.modelFingerprint;
    TranscriptArtifacts::save(saved, job.request.directory);

    const Outcome outcome = runWorker(job, whisperPreferences(model));
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    EXPECT_FALSE(fs::exists(model.string() + ".calls"));
    EXPECT_EQ(jobWithID(job.id).state, ProcessingJobState::succeeded);
    EXPECT_FALSE(catalog->search("earlier", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5).empty());

    // One that another input produced is refused.
    fs::path otherModel;
    const ProcessingJob other = whisperJob({{"mode", "fail"}}, otherModel, 1);
    const Meeting otherMeeting = Archive::read(other.request.directory);
    TranscriptDocument foreign = saved;
    foreign.meetingID = otherMeeting.id();
    foreign.id = other.id;
    foreign.processingJobID = other.id;
    foreign.inputFingerprint = std::string(64, '0');
    TranscriptArtifacts::save(foreign, other.request.directory);
    const Outcome refused = runWorker(other, whisperPreferences(otherModel));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.messages.back().detail, "Existing transcript does not match this job");
}

TEST_F(ProcessingWorkerTest, DeferredIndexingIsAWarningOfASucceededJob) {
    fs::path model;
    const ProcessingJob job = whisperJob({{"outputs", {whisperDocument("en", {{0, 900, "budget"}})}}}, model, 1);
    // The catalog already holds another history of the source.
    const Meeting meeting = Archive::read(job.request.directory);
    catalog->ensureMeeting(meeting, job.request.directory);
    catalog->index(TranscriptDocument("elsewhere", meeting.id(), "application_audio", "m", "en",
                                      {TranscriptUtterance{"x", 0, 1, "other", std::nullopt, std::nullopt}}));

    const Outcome outcome = runWorker(job, whisperPreferences(model));
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    const std::string warning =
        "Transcription preserved. Search indexing was deferred because the indexed revision history changed.";
    EXPECT_THAT(kinds(outcome.messages), ElementsAre("warning", "processing-complete"));
    EXPECT_EQ(outcome.messages[0].detail, warning);
    const ProcessingJob done = jobWithID(job.id);
    EXPECT_EQ(done.state, ProcessingJobState::succeeded);
    EXPECT_EQ(done.lastError, warning);
    EXPECT_TRUE(TranscriptArtifacts::loadRevision(job.id, job.request.directory));
}

TEST_F(ProcessingWorkerTest, ParakeetRuntimeAnswersThroughTheBatchSpool) {
    // The application with its worker script beside it, as installed.
    const fs::path bundle = folder.path() / "bundle";
    fs::create_directories(bundle / "resources");
    placeExecutable(MIRVAK_EXECUTABLE, bundle / "Mirvak");
    std::ofstream(bundle / "resources" / "parakeet_transcribe.py") << "# served by the scripted runtime\n";
    const fs::path runtime = fs::path(MIRVAK_BINARY_DIR) / "tests" / "live-speech-helper";

    // Columns: the case, how the scripted runtime answers, the failure
    // (empty: the job succeeds).
    const struct {
        const char* name;
        nlohmann::json settings;
        std::string failure;
    } rows[] = {
        {"answers", {{"text", "batch words"}}, ""},
        {"another sequence", {{"batchSequence", "wrong"}}, "Parakeet response does not match its segment"},
        {"no sequence", {{"batchSequence", "missing"}}, "Parakeet response does not match its segment"},
        {"crashes", {{"mode", "crash"}}, "Mirvak exited 3: live-speech-helper: crashing as asked\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path manifest = folder.path() / row.name / "parakeet-model.json";
        fs::create_directories(manifest.parent_path());
        std::ofstream(manifest) << row.settings.dump();
        const fs::path directory = spokenMeeting(2);
        plan(directory, manifest.string(), Archive::hash(manifest));
        const ProcessingJob job = claim();
        ProcessingPreferences preferences;
        preferences.transcriptionEngine = TranscriptionEngine::parakeet;
        preferences.ffmpegPath = "/usr/bin/ffmpeg";
        preferences.parakeet = LiveTranscriptionPreferences();
        preferences.parakeet->pythonPath = runtime.string();
        preferences.parakeet->modelPath = manifest.string();

        const Outcome outcome = runWorker(job, preferences, {}, bundle / "Mirvak");
        if (row.failure.empty()) {
            EXPECT_EQ(outcome.status, 0) << outcome.log;
            const auto revision = TranscriptArtifacts::loadRevision(job.id, directory);
            ASSERT_TRUE(revision);
            ASSERT_EQ(revision->utterances.size(), 2u);
            // Each answer saw the converted audio of its own segment.
            EXPECT_THAT(revision->utterances[0].text, testing::StartsWith("batch words "));
            EXPECT_NE(revision->utterances[0].text, "batch words 0");
            EXPECT_EQ(revision->model, "parakeet-model.json");
            EXPECT_EQ(revision->engineVersion, "parakeet-mlx 0.5.2 / tdt-v3");
        } else {
            EXPECT_EQ(outcome.status, 1) << outcome.log;
            ASSERT_FALSE(outcome.messages.empty()) << outcome.log;
            EXPECT_EQ(outcome.messages.back().detail, row.failure);
        }
        EXPECT_FALSE(fs::exists(workFolder(job)));
        catalog->removeMeeting(job.request.meetingID);
        fs::remove_all(directory);
    }
}

TEST_F(ProcessingWorkerTest, SpeakerEventsMakeASpeakerRevisionAndAnUnreadableSidecarOnlyAWarningFile) {
    const nlohmann::json settings = {
        {"outputs", {whisperDocument("en", {{0, 1000, "hello there"}, {1500, 2400, "budget review"}})}}};
    // Ana speaks for the first three seconds, as the browser saw it.
    fs::path model;
    const ProcessingJob job = whisperJob(settings, model, 1);
    const Meeting meeting = Archive::read(job.request.directory);
    const std::string epoch = Uuid::random().text();
    for (int sequence = 0; sequence <= 6; ++sequence) {
        SpeakerSample sample;
        sample.meetingID = meeting.id();
        sample.epoch = epoch;
        sample.sequence = sequence;
        sample.time = sequence * 0.5;
        sample.participants = {SpeakerParticipant{"participant-1", "Ana", false}};
        SpeakerArtifacts::append(sample, job.request.directory, root);
    }
    const Outcome outcome = runWorker(job, whisperPreferences(model));
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    EXPECT_THAT(kinds(outcome.messages), ElementsAre("processing-complete"));
    const auto plain = TranscriptArtifacts::loadRevision(job.id, job.request.directory);
    const auto speakers = TranscriptArtifacts::loadRevision(job.id + "-speakers", job.request.directory);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(speakers);
    EXPECT_FALSE(plain->utterances[0].speaker);
    EXPECT_EQ(speakers->utterances[0].speaker, "Ana");
    EXPECT_EQ(speakers->parentVersionID, job.id);
    EXPECT_EQ(speakers->revisionOrigin, TranscriptDocument::RevisionOrigin::speakerAttribution);
    // Search shows the newest revision of the source.
    const auto hits = catalog->search("budget", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].transcriptID, job.id + "-speakers");

    // A sidecar that cannot be read: the transcript alone, and the note.
    fs::path otherModel;
    const ProcessingJob other = whisperJob(settings, otherModel, 1);
    std::ofstream(fs::path(other.request.directory) / "speaker-events.jsonl") << "{not a sample}\n";
    const Outcome preserved = runWorker(other, whisperPreferences(otherModel));
    EXPECT_EQ(preserved.status, 0) << preserved.log;
    EXPECT_THAT(kinds(preserved.messages), ElementsAre("processing-complete"));
    EXPECT_TRUE(TranscriptArtifacts::loadRevision(other.id, other.request.directory));
    EXPECT_FALSE(TranscriptArtifacts::loadRevision(other.id + "-speakers", other.request.directory));
    EXPECT_EQ(readFile(fs::path(other.request.directory) / speakerAttributionWarningFile),
              std::string(speakerAttributionWarning) + "\n");
}

TEST_F(ProcessingWorkerTest, ASpeakerRevisionThatDoesNotValidateIsNeverPublished) {
    fs::path model;
    const ProcessingJob job =
        whisperJob({{"outputs", {whisperDocument("en", {{0, 1000, "hello there"}})}}}, model, 1);
    // Attribution that names a speaker no revision may carry.
    TranscriptionProcessor processor(
        ProcessingControl::make(), ProcessingExecutables::from(whisperPreferences(model)), std::nullopt,
        std::nullopt, [](TranscriptDocument& copy, const fs::path&, std::string_view) {
            copy.utterances[0].speaker = "Ana\nBeatriz";
            return true;
        });
    Catalog own(catalogFile);
    const auto warning = processor.run(job, own);
    EXPECT_EQ(warning, speakerAttributionWarning);
    const fs::path directory = job.request.directory;
    EXPECT_TRUE(TranscriptArtifacts::loadRevision(job.id, directory));
    EXPECT_FALSE(TranscriptArtifacts::loadRevision(job.id + "-speakers", directory));
    EXPECT_NO_THROW(TranscriptArtifacts::loadAll(directory));
    EXPECT_TRUE(fs::exists(directory / speakerAttributionWarningFile));
    for (const auto& entry : fs::directory_iterator(directory / "transcripts")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".staging-")) << entry.path();
    }
    const ProcessingJob done = jobWithID(job.id);
    EXPECT_EQ(done.state, ProcessingJobState::succeeded);
    EXPECT_EQ(done.lastError, speakerAttributionWarning);
}

TEST_F(ProcessingWorkerTest, AnUnreadableSpeakerRevisionOfAnEarlierAttemptIsSetAside) {
    fs::path model;
    const ProcessingJob job = whisperJob({{"mode", "fail"}}, model, 1);
    const fs::path directory = job.request.directory;
    const Meeting meeting = Archive::read(directory);
    TranscriptDocument saved(job.id, meeting.id(), "application_audio", "ggml-fake.bin", "en",
                             {TranscriptUtterance{"u1", 0, 1, "budget saved earlier", std::nullopt, std::nullopt}});
    saved.processingJobID = job.id;
    saved.inputFingerprint = job.request.inputFingerprint;
    saved.modelFingerprint = job.request.modelFingerprint;
    TranscriptArtifacts::save(saved, directory);
    // Written by an older version without validation.
    TranscriptDocument broken = saved;
    broken.id = job.id + "-speakers";
    broken.parentVersionID = job.id;
    broken.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
    broken.utterances[0].speaker = "Ana\nBeatriz";
    fs::create_directories(directory / "transcripts" / broken.id);
    Archive::encode(broken, directory / "transcripts" / broken.id / "transcript.json");
    ASSERT_THROW(TranscriptArtifacts::loadAll(directory), CatalogError);

    const Outcome outcome = runWorker(job, whisperPreferences(model));
    EXPECT_EQ(outcome.status, 0) << outcome.log;
    EXPECT_THAT(kinds(outcome.messages), ElementsAre("warning", "processing-complete"));
    EXPECT_EQ(outcome.messages[0].detail, speakerAttributionWarning);
    EXPECT_FALSE(fs::exists(model.string() + ".calls"));
    // The meeting's revisions can be listed again; the broken one is kept
    // aside.
    const auto revisions = TranscriptArtifacts::loadAll(directory);
    ASSERT_EQ(revisions.size(), 1u);
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(directory / "transcripts")) {
        kept = kept || entry.path().filename().string().starts_with(".set-aside-" + broken.id);
    }
    EXPECT_TRUE(kept);
    EXPECT_FALSE(catalog->search("earlier", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5).empty());
}

TEST_F(ProcessingWorkerTest, AJobWhoseToolIsNotConfiguredFails) {
    // Columns: the case, the job's kind and model, and the failure when the
    // configuration lacks the tool.
    const struct {
        const char* name;
        ProcessingKind kind;
        std::string model;
        std::string failure;
    } rows[] = {
        {"diarization", ProcessingKind::diarization, "nemotron", "Nemotron runtime is not configured"},
        {"local summary", ProcessingKind::summary, "/models/summary.gguf",
         "Choose a local llama-cli or llama-server executable for summaries"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path directory = spokenMeeting(1);
        const Meeting meeting = Archive::read(directory);
        ProcessingRequest request(row.kind, meeting.id(), directory.string(), "application_audio",
                                  std::string(64, 'a'), row.model, std::string(64, 'b'), "auto");
        const std::string id = catalog->enqueue(request, Date::now().secondsSince1970, 3);
        const auto job = catalog->claimJob(Date::now().secondsSince1970, 60, std::set<std::string>{id});
        ASSERT_TRUE(job);
        ProcessingWorkerConfiguration configuration;
        configuration.catalog = catalogFile;
        configuration.jobID = job->id;
        configuration.leaseToken = *job->leaseToken;
        configuration.executables = ProcessingExecutables::from(onDevicePreferences());
        configuration.executables.diarization.reset();
        configuration.executables.llama.reset();
        const fs::path file = folder.path() / (std::string(row.name) + ".json");
        Archive::encode(configuration, file);
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"--processing-worker", file.string()};
        options.standardInput = ChildProcess::Stream::pipe;
        ChildProcess worker(std::move(options));
        const auto lines = messagesIn(worker.readAll());
        EXPECT_EQ(worker.wait().code, 1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].detail, row.failure);
        EXPECT_EQ(jobWithID(id).lastError, row.failure);
    }
}

TEST_F(ProcessingWorkerTest, AHelperRefusingAChangedModelFailsWithItsExitAndMessage) {
    const fs::path directory = spokenMeeting(1);
    planOnDevice(directory);
    const ProcessingJob job = claim();
    // A helper of another build: its model is not the one planned.
    const fs::path helper = folder.path() / "old-helper";
    std::ofstream(helper) << "#!/bin/sh\necho 'OnDeviceSpeech model changed after scheduling' >&2\nexit 65\n";
    fs::permissions(helper, fs::perms::owner_all);
    Catalog own(catalogFile);
    TranscriptionProcessor processor(ProcessingControl::make(), ProcessingExecutables::from(onDevicePreferences()),
                                     fs::path(MIRVAK_EXECUTABLE), helper);
    try {
        processor.run(job, own);
        FAIL() << "published";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(),
                  fs::path(MIRVAK_EXECUTABLE).filename().string() +
                      " exited 65: OnDeviceSpeech model changed after scheduling\n");
    }
    EXPECT_FALSE(fs::exists(workFolder(job)));
}

} // namespace
} // namespace mirvak::test
