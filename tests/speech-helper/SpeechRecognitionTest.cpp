#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "speech-helper/AudioConverter.h"
#include "speech-helper/OnDeviceSpeechHelper.h"
#include "speech-helper/PreviewWindows.h"
#include "speech-helper/SpeechRecognizer.h"
#include "speech-helper/Transcriber.h"
#include "tests/speech-helper/SpeechFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// One decoder for the whole program: loading it is the slow part.
SpeechRecognizer& recognizer() {
    static SpeechRecognizer instance{fs::path(OnDeviceSpeechModel::packageFolder)};
    return instance;
}

std::string joined(const std::vector<TranscriptSentences::Word>& words) {
    std::string text;
    for (const auto& word : words) {
        text += word.text + " ";
    }
    return text;
}

void convert(const fs::path& from, const fs::path& to, const std::vector<std::string>& settings) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-nostdin", "-loglevel", "error", "-y", "-i", from.string()};
    options.arguments.insert(options.arguments.end(), settings.begin(), settings.end());
    options.arguments.push_back(to.string());
    const auto output = ChildProcess::run(std::move(options));
    ASSERT_TRUE(output.status.succeeded()) << output.standardError;
}

// The passages of `whole` cut at sample `cut` into two segments, each
// transcribed with the other as its neighbour and the second's times
// moved by the cut: what the two segments of a recording give together.
// `last`: both requests say that the recording stopped at the end of the
// second segment.
std::vector<TranscriptSentences::Passage> segmentsCutAt(Transcriber& transcriber, const std::vector<float>& whole,
                                                        std::size_t cut, bool last = false) {
    const std::vector<float> ahead(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::vector<float> behind(whole.begin() + static_cast<std::ptrdiff_t>(cut), whole.end());
    std::vector<TranscriptSentences::Passage> found = transcriber.transcribe(ahead, {}, behind, last);
    const double offset = static_cast<double>(cut) / 16000;
    for (auto passage : transcriber.transcribe(behind, ahead, {}, last)) {
        passage.start += offset;
        passage.end += offset;
        found.push_back(passage);
    }
    return found;
}

// Expects `found` to be the passages of `reference`, the same texts at the
// same times (call inside ASSERT_NO_FATAL_FAILURE).
void expectSamePassages(const std::vector<TranscriptSentences::Passage>& found,
                        const std::vector<TranscriptSentences::Passage>& reference) {
    ASSERT_EQ(found.size(), reference.size());
    for (std::size_t index = 0; index < found.size(); ++index) {
        EXPECT_EQ(found[index].text, reference[index].text);
        EXPECT_NEAR(found[index].start, reference[index].start, 1e-6) << found[index].text;
        EXPECT_NEAR(found[index].end, reference[index].end, 1e-6) << found[index].text;
    }
}

TEST(SpeechRecognitionTest, FliteSpeechGivesTheKeyWordsInTimeOrder) {
    TemporaryFolder folder;
    for (const std::string voice : {"slt", "awb"}) {
        SCOPED_TRACE(voice);
        const fs::path wav = folder.path() / (voice + ".wav");
        speak(budgetMeeting, voice, wav);
        const auto samples = AudioConverter::read(wav);
        const auto words = recognizer().recognize(samples);
        const auto found = keyWordsInOrder(joined(words), budgetMeeting.keyWords);
        EXPECT_GT(found * 2, budgetMeeting.keyWords.size()) << joined(words);
        const double duration = static_cast<double>(samples.size()) / 16000;
        double previous = 0;
        for (const auto& word : words) {
            EXPECT_GE(word.start, previous) << word.text;
            EXPECT_LE(word.start, word.end) << word.text;
            EXPECT_LE(word.end, duration + 0.02) << word.text;
            EXPECT_EQ(word.text.find_first_of("<[(+"), std::string::npos) << word.text;
            previous = word.start;
        }
    }
}

TEST(SpeechRecognitionTest, RecordedFormatsBecomeSixteenKilohertzMono) {
    TemporaryFolder folder;
    const fs::path wav = folder.path() / "speech.wav";
    speak(travelPlans, "slt", wav);
    const auto reference = AudioConverter::read(wav);
    ASSERT_GT(reference.size(), 16000u);

    // Columns: name, file, ffmpeg output settings. The capture worker's
    // chunks are 48 kHz float CAF; segments carry 48 kHz stereo AAC.
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> settings;
    };
    const std::vector<Case> cases = {
        {"cafFloatStereo", "chunk.caf", {"-ar", "48000", "-ac", "2", "-c:a", "pcm_f32le"}},
        {"aacInQuickTime", "segment.mov", {"-ar", "48000", "-ac", "2", "-c:a", "aac", "-b:a", "128k"}},
        {"wavEightKilohertz", "low.wav", {"-ar", "8000", "-c:a", "pcm_s16le"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const fs::path file = folder.path() / row.file;
        convert(wav, file, row.settings);
        const auto samples = AudioConverter::read(file);
        // Same length within the codec's priming and padding (AAC: a frame).
        EXPECT_NEAR(static_cast<double>(samples.size()), static_cast<double>(reference.size()), 2048);
        const auto words = recognizer().recognize(samples);
        EXPECT_GT(keyWordsInOrder(joined(words), travelPlans.keyWords) * 2, travelPlans.keyWords.size())
            << joined(words);
    }
}

TEST(SpeechRecognitionTest, UnreadableAudioIsAnError) {
    TemporaryFolder folder;
    EXPECT_THROW(AudioConverter::read(folder.path() / "missing.wav"), Error);
    std::ofstream(folder.path() / "noise.wav") << "not audio at all";
    EXPECT_THROW(AudioConverter::read(folder.path() / "noise.wav"), Error);
}

TEST(SpeechRecognitionTest, LongAudioIsCutAtPausesWithExactTimes) {
    TemporaryFolder folder;
    const fs::path first = folder.path() / "first.wav";
    const fs::path second = folder.path() / "second.wav";
    speak(budgetMeeting, "slt", first);
    speak(travelPlans, "slt", second);
    // 40 s: the first sentence, silence up to 25 s, the second sentence, then
    // silence: longer than one piece, so it is decoded in two.
    std::vector<float> samples = AudioConverter::read(first);
    samples.resize(25 * 16000, 0.0f);
    const auto tail = AudioConverter::read(second);
    samples.insert(samples.end(), tail.begin(), tail.end());
    samples.resize(40 * 16000, 0.0f);
    ASSERT_GT(samples.size(), SpeechRecognizer::longestPiece);

    const auto words = recognizer().recognize(samples);
    std::vector<TranscriptSentences::Word> early;
    std::vector<TranscriptSentences::Word> late;
    for (const auto& word : words) {
        (word.start < 25 ? early : late).push_back(word);
    }
    EXPECT_GT(keyWordsInOrder(joined(early), budgetMeeting.keyWords) * 2, budgetMeeting.keyWords.size());
    EXPECT_GT(keyWordsInOrder(joined(late), travelPlans.keyWords) * 2, travelPlans.keyWords.size());
    ASSERT_FALSE(late.empty());
    // The second sentence starts at 25 s of the whole audio, not of its piece.
    EXPECT_NEAR(late.front().start, 25.0, 0.6);
}

TEST(SpeechRecognitionTest, PausesAreCutInTheirMiddleWhereverTheAudioStarts) {
    // Speech stands in as a loud tone; between its bursts, stretches of
    // quiet noise. Columns: name, quiet length and level (16-bit units, a
    // square wave of that amplitude), whether it is a cut.
    struct Case {
        const char* name;
        std::size_t length;
        float level;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"digitalSilence", 8000, 0.0f, true},
        {"shortestPause", SpeechRecognizer::shortestPause, 0.0f, true},
        {"tooShort", SpeechRecognizer::shortestPause - SpeechRecognizer::pauseWindow, 0.0f, false},
        {"quietRoom", 8000, 90.0f, true},
        {"loudRoom", 8000, 110.0f, false},
    };
    const auto burst = [](std::vector<float>& audio, std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            audio.push_back(0.3f * static_cast<float>(std::sin(static_cast<double>(index) * 0.1)));
        }
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<float> audio(6000, 0.0f); // silence at the start is no cut
        burst(audio, 16000);
        const std::size_t quietStart = audio.size();
        for (std::size_t index = 0; index < row.length; ++index) {
            audio.push_back((index % 2 == 0 ? row.level : -row.level) / 32767.0f);
        }
        burst(audio, 16000);
        audio.resize(audio.size() + 9000, 0.0f); // nor at the end

        const auto cuts = SpeechRecognizer::pauses(audio);
        if (!row.cut) {
            EXPECT_TRUE(cuts.empty());
            continue;
        }
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_NEAR(static_cast<double>(cuts.front()), static_cast<double>(quietStart + row.length / 2), 2.0);
        // The same audio inside longer audio, at any offset, is cut at the
        // same sample: no frame grid is involved.
        for (const std::size_t lead : {std::size_t{1}, std::size_t{79}, std::size_t{12345}}) {
            std::vector<float> longer;
            burst(longer, lead);
            longer.insert(longer.end(), audio.begin() + 3000, audio.end() - 6000);
            burst(longer, 500);
            const auto shifted = SpeechRecognizer::pauses(longer);
            std::vector<std::size_t> expected;
            for (const std::size_t cut : cuts) {
                expected.push_back(cut - 3000 + lead);
            }
            EXPECT_EQ(shifted, expected) << lead;
        }
    }
    EXPECT_TRUE(SpeechRecognizer::pauses({}).empty());
    EXPECT_TRUE(SpeechRecognizer::pauses(std::vector<float>(100000, 0.0f)).empty());
}

TEST(TranscriberTest, SegmentsWithTheirNeighboursGiveTheWordsOfTheWholeRecording) {
    // Two sentences with half a second between them, cut as the recorder
    // cuts segments while someone speaks: inside a word, twice in one
    // sentence, in the pause, right after it, near the end. Each segment
    // decoded with its neighbours gives exactly the words, and times, of
    // one decoding of the whole, each word once, as long as a pause lies
    // within the context on each side (the utterance across the cut is
    // then decoded whole) or the neighbour is short enough to be taken
    // whole.
    TemporaryFolder folder;
    speak(budgetMeeting, "slt", folder.path() / "first.wav");
    speak(travelPlans, "awb", folder.path() / "second.wav");
    std::vector<float> whole = AudioConverter::read(folder.path() / "first.wav");
    whole.resize(whole.size() + 8000, 0.0f);
    const std::size_t secondStart = whole.size();
    const auto second = AudioConverter::read(folder.path() / "second.wav");
    whole.insert(whole.end(), second.begin(), second.end());
    const auto reference = recognizer().recognize(whole);
    ASSERT_GT(keyWordsInOrder(joined(reference), travelPlans.keyWords) * 2, travelPlans.keyWords.size());

    Transcriber transcriber([](const std::vector<float>& samples) { return recognizer().recognize(samples); });
    // Columns: name, cuts (samples; segments between them).
    const std::vector<std::pair<std::string, std::vector<std::size_t>>> cases = {
        {"inTheFirstSentence", {24000}},
        {"twoCutsInOneSentence", {20000, 40160}},
        {"inThePause", {secondStart - 4000}},
        {"justAfterThePause", {secondStart + 1601}},
        {"nearTheEnd", {200000}},
    };
    for (const auto& [name, cuts] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::vector<float>> segments;
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            ASSERT_LT(cut, whole.size());
            segments.emplace_back(whole.begin() + static_cast<std::ptrdiff_t>(from),
                                  whole.begin() + static_cast<std::ptrdiff_t>(cut));
            from = cut;
        }
        segments.emplace_back(whole.begin() + static_cast<std::ptrdiff_t>(from), whole.end());
        std::vector<TranscriptSentences::Word> found;
        double start = 0;
        const std::vector<float> none;
        for (std::size_t index = 0; index < segments.size(); ++index) {
            const auto words = transcriber.words(segments[index], index > 0 ? segments[index - 1] : none,
                                                 index + 1 < segments.size() ? segments[index + 1] : none);
            for (auto word : words) {
                word.start += start;
                word.end += start;
                found.push_back(word);
            }
            start += static_cast<double>(segments[index].size()) / 16000;
        }
        ASSERT_EQ(joined(found), joined(reference));
        for (std::size_t index = 0; index < found.size(); ++index) {
            EXPECT_NEAR(found[index].start, reference[index].start, 1e-6) << found[index].text;
            EXPECT_NEAR(found[index].end, reference[index].end, 1e-6) << found[index].text;
        }
    }
}

// Where the sound of `samples` starts and ends, in seconds: the first and
// last sample beyond the recogniser's quiet level.
std::pair<double, double> soundOf(const std::vector<float>& samples) {
    const auto loud = [](float sample) { return std::abs(SpeechRecognizer::pcm(sample)) > 100; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    return {static_cast<double>(first - samples.begin()) / 16000,
            static_cast<double>(samples.rend() - last) / 16000};
}

TEST(SpeechRecognitionTest, WordsAndPassagesEndWhereTheSoundEnds) {
    // A sentence with silence around it, as a microphone track holds it
    // while others speak, through the capture chain's encoding. Columns:
    // name, seconds of silence before and after. No word, and so no
    // passage, reaches into the silence.
    TemporaryFolder folder;
    speak(budgetMeeting, "slt", folder.path() / "spoken.wav");
    const auto speech = AudioConverter::read(folder.path() / "spoken.wav");
    const std::vector<std::tuple<std::string, double, double>> cases = {
        {"silenceAfter", 0.2, 19.0},
        {"silenceBefore", 12.0, 0.5},
        {"bothSides", 8.0, 8.0},
    };
    Transcriber transcriber([](const std::vector<float>& samples) { return recognizer().recognize(samples); });
    for (const auto& [name, lead, tail] : cases) {
        SCOPED_TRACE(name);
        std::vector<float> track(static_cast<std::size_t>(lead * 16000), 0.0f);
        track.insert(track.end(), speech.begin(), speech.end());
        track.resize(track.size() + static_cast<std::size_t>(tail * 16000), 0.0f);
        const fs::path raw = folder.path() / (name + ".wav");
        const fs::path encoded = folder.path() / (name + ".mov");
        const fs::path converted = folder.path() / (name + "-16k.wav");
        {
            std::ofstream out(raw.string() + ".s16", std::ios::binary);
            for (const float sample : track) {
                const std::int16_t value = SpeechRecognizer::pcm(sample);
                out.write(reinterpret_cast<const char*>(&value), sizeof value);
            }
        }
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        options.arguments = {"-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", "16000", "-ac", "1",
                             "-i", raw.string() + ".s16", raw.string()};
        ASSERT_TRUE(ChildProcess::run(std::move(options)).status.succeeded());
        convert(raw, encoded, {"-ar", "48000", "-ac", "2", "-c:a", "aac", "-b:a", "128k"});
        convert(encoded, converted, {"-map", "0:a:0", "-vn", "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le"});
        const auto samples = AudioConverter::read(converted);
        const auto [soundStart, soundEnd] = soundOf(samples);

        const auto words = recognizer().recognize(samples);
        ASSERT_GT(keyWordsInOrder(joined(words), budgetMeeting.keyWords) * 2, budgetMeeting.keyWords.size());
        for (const auto& word : words) {
            EXPECT_GE(word.start, soundStart - 0.02) << word.text;
            EXPECT_LE(word.end, soundEnd + 0.02) << word.text;
        }
        const auto passages = transcriber.transcribe(samples);
        ASSERT_FALSE(passages.empty());
        EXPECT_GE(passages.front().start, soundStart - 0.02);
        EXPECT_LE(passages.back().end, soundEnd + 0.02);
        EXPECT_GT(passages.back().end, soundEnd - 1.0) << "the last word still ends near the sound's end";
    }
}

TEST(TranscriberTest, ASentenceAcrossACutIsOnePassageOfTheSegmentItStartsIn) {
    // Three sentences a second apart, cut into two segments at different
    // places. Whatever the cut, the segments, each transcribed with its
    // neighbour, give exactly the passages of the whole recording: a
    // sentence across the cut is one passage, kept by the segment it
    // starts in and ending in the next.
    TemporaryFolder folder;
    speak(budgetMeeting, "slt", folder.path() / "first.wav");
    speak(travelPlans, "awb", folder.path() / "second.wav");
    std::vector<float> whole = AudioConverter::read(folder.path() / "first.wav");
    whole.resize(whole.size() + 16000, 0.0f);
    const std::size_t secondStart = whole.size();
    const auto second = AudioConverter::read(folder.path() / "second.wav");
    whole.insert(whole.end(), second.begin(), second.end());
    const std::size_t secondEnd = whole.size();
    whole.resize(whole.size() + 16000, 0.0f);
    const auto third = AudioConverter::read(folder.path() / "first.wav");
    whole.insert(whole.end(), third.begin(), third.end());

    Transcriber transcriber([](const std::vector<float>& samples) { return recognizer().recognize(samples); });
    const auto reference = transcriber.transcribe(whole);
    ASSERT_GE(reference.size(), 3u);

    // Columns: name, cut (samples), whether it lies inside a sentence.
    const std::vector<std::tuple<std::string, std::size_t, bool>> cases = {
        {"earlyInTheSecondSentence", secondStart + 8000, true},
        {"inTheMiddleOfIt", (secondStart + secondEnd) / 2, true},
        {"nearItsEnd", secondEnd - 8000, true},
        {"inThePauseAfterIt", secondEnd + 8000, false},
    };
    for (const auto& [name, cut, inside] : cases) {
        SCOPED_TRACE(name);
        const std::vector<TranscriptSentences::Passage> found = segmentsCutAt(transcriber, whole, cut);
        const double offset = static_cast<double>(cut) / 16000;
        ASSERT_NO_FATAL_FAILURE(expectSamePassages(found, reference));
        const bool spansTheCut = std::any_of(found.begin(), found.end(), [&](const auto& passage) {
            return passage.start < offset && passage.end > offset;
        });
        EXPECT_EQ(spansTheCut, inside);
    }
}

TEST(TranscriberTest, ASentenceAcrossACutIsOnePassageWhenItsTrackThenStaysQuiet) {
    // One speaker's track, as a microphone holds it while others talk: a
    // line, a second of quiet, then a sentence cut by the recorder inside
    // its words, then nothing from this speaker for long. Columns: name,
    // seconds of quiet after the sentence, whether another line follows
    // the quiet (else the quiet runs to the end of the second segment,
    // which another may follow). However long the quiet, the sentence is
    // one passage, kept by the segment it starts in.
    TemporaryFolder folder;
    const Utterance opening{"Good morning everyone and thank you for joining the call.",
                            {"morning", "everyone", "thank", "joining", "call"}};
    const Utterance crossing{"The main question today is whether the finance team can pay for the new office.",
                             {"main", "question", "today", "whether", "finance", "team", "pay", "new", "office"}};
    speak(opening, "slt", folder.path() / "opening.wav");
    speak(crossing, "slt", folder.path() / "crossing.wav");
    const auto first = AudioConverter::read(folder.path() / "opening.wav");
    const auto second = AudioConverter::read(folder.path() / "crossing.wav");
    const auto [secondSoundStart, secondSoundEnd] = soundOf(second);
    const std::vector<std::tuple<std::string, double, bool>> cases = {
        {"quietToTheEndOfTheSegment", 27.0, false},
        {"quietUntilTheNextLine", 27.0, true},
    };
    Transcriber transcriber([](const std::vector<float>& samples) { return recognizer().recognize(samples); });
    for (const auto& [name, quiet, nextLine] : cases) {
        SCOPED_TRACE(name);
        std::vector<float> whole = first;
        whole.resize(whole.size() + 16000, 0.0f);
        const std::size_t secondStart = whole.size();
        const auto soundEnd = secondStart + static_cast<std::size_t>(secondSoundEnd * 16000);
        whole.insert(whole.end(), second.begin(), second.begin() + static_cast<std::ptrdiff_t>(soundEnd - secondStart));
        whole.resize(whole.size() + static_cast<std::size_t>(quiet * 16000), 0.0f);
        if (nextLine) {
            whole.insert(whole.end(), first.begin(), first.end());
        }
        // Inside the sentence, a little past its middle: its end lies a
        // few seconds after the cut and its quiet reaches far beyond the
        // longest passage.
        const double into = secondSoundStart + (secondSoundEnd - secondSoundStart) * 0.55;
        const std::size_t cut = secondStart + static_cast<std::size_t>(into * 16000);
        const double offset = static_cast<double>(cut) / 16000;
        const double sentenceEnd = static_cast<double>(soundEnd) / 16000;
        ASSERT_GT(sentenceEnd - offset + quiet / 2, TranscriptSentences::longestPassage);

        const auto reference = transcriber.transcribe(whole);
        ASSERT_GE(reference.size(), 2u);
        const std::vector<TranscriptSentences::Passage> found = segmentsCutAt(transcriber, whole, cut);
        EXPECT_EQ(found.size(), reference.size());
        const auto across = std::find_if(found.begin(), found.end(), [&](const auto& passage) {
            return passage.start < offset && passage.end > offset;
        });
        ASSERT_NE(across, found.end()) << "no passage crosses the cut";
        EXPECT_GT(keyWordsInOrder(across->text, crossing.keyWords) * 2, crossing.keyWords.size()) << across->text;
        // Nothing of the sentence is a passage of its own after the cut.
        for (const auto& passage : found) {
            EXPECT_FALSE(passage.start > offset - 0.1 && passage.start < sentenceEnd) << passage.text;
        }
    }
}

TEST(TranscriberTest, ASentenceIntoAShortLastSegmentIsOnePassage) {
    // Two sentences a second apart, the recording cut inside the last words
    // of the second, so that its last segment holds them and the silence
    // that ran to the end. Columns: name, seconds before the sound's end
    // where the cut lies, seconds of silence after the sound. The end of
    // the audio ends the sentence as a pause would: the segments, each
    // transcribed with its neighbour, give the passages of the whole
    // recording, and the sentence across the cut is one of them.
    TemporaryFolder folder;
    speak(budgetMeeting, "slt", folder.path() / "first.wav");
    speak(travelPlans, "slt", folder.path() / "second.wav");
    const auto first = AudioConverter::read(folder.path() / "first.wav");
    const auto second = AudioConverter::read(folder.path() / "second.wav");
    const double secondSoundEnd = soundOf(second).second;
    const std::vector<std::tuple<std::string, double, double>> cases = {
        {"silenceToTheEnd", 0.8, 2.15},
        {"aLastWordAndASecondOfSilence", 0.8, 1.0},
    };
    Transcriber transcriber([](const std::vector<float>& samples) { return recognizer().recognize(samples); });
    for (const auto& [name, intoTheLastWords, silence] : cases) {
        SCOPED_TRACE(name);
        std::vector<float> whole = first;
        whole.resize(whole.size() + 16000, 0.0f);
        const std::size_t secondStart = whole.size();
        const auto soundEnd = secondStart + static_cast<std::size_t>(secondSoundEnd * 16000);
        whole.insert(whole.end(), second.begin(), second.begin() + static_cast<std::ptrdiff_t>(soundEnd - secondStart));
        whole.resize(whole.size() + static_cast<std::size_t>(silence * 16000), 0.0f);
        const std::size_t cut = soundEnd - static_cast<std::size_t>(intoTheLastWords * 16000);
        // The last segment, from the cut to the end.
        ASSERT_LT(static_cast<double>(whole.size() - cut) / 16000, 3.0);

        const auto reference = transcriber.transcribe(whole);
        ASSERT_GE(reference.size(), 2u);
        const std::vector<TranscriptSentences::Passage> found = segmentsCutAt(transcriber, whole, cut);
        const double offset = static_cast<double>(cut) / 16000;
        ASSERT_NO_FATAL_FAILURE(expectSamePassages(found, reference));
        const auto across = std::find_if(found.begin(), found.end(), [&](const auto& passage) {
            return passage.start < offset && passage.end > offset;
        });
        ASSERT_NE(across, found.end()) << "no passage crosses the cut";
        EXPECT_GT(keyWordsInOrder(across->text, {"drive", "conference", "friday"}), 1u) << across->text;
    }
}

TEST(TranscriberTest, ARecordingStoppedMidSentenceEndsItsLastSentenceWhole) {
    // Two sentences a second apart, the recording stopped while the second
    // is still being said (speech to its last sample), its last segment
    // cut inside that sentence. Columns: name, seconds before the sound's
    // end where the recording stops, seconds of the last segment.
    TemporaryFolder folder;
    speak(budgetMeeting, "slt", folder.path() / "first.wav");
    speak(travelPlans, "slt", folder.path() / "second.wav");
    const auto first = AudioConverter::read(folder.path() / "first.wav");
    const auto second = AudioConverter::read(folder.path() / "second.wav");
    const double secondSoundEnd = soundOf(second).second;
    const std::vector<std::tuple<std::string, double, double>> cases = {
        {"stoppedInTheLastWord", 0.2, 2.0},
        {"stoppedAWordEarlier", 0.6, 1.2},
    };
    Transcriber transcriber([](const std::vector<float>& samples) { return recognizer().recognize(samples); });
    for (const auto& [name, stopBefore, lastLength] : cases) {
        SCOPED_TRACE(name);
        std::vector<float> whole = first;
        whole.resize(whole.size() + 16000, 0.0f);
        const auto stop = whole.size() + static_cast<std::size_t>((secondSoundEnd - stopBefore) * 16000);
        whole.insert(whole.end(), second.begin(), second.begin() + static_cast<std::ptrdiff_t>(stop - whole.size()));
        const std::size_t cut = whole.size() - static_cast<std::size_t>(lastLength * 16000);
        const std::vector<float> ahead(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::vector<float> behind(whole.begin() + static_cast<std::ptrdiff_t>(cut), whole.end());
        // No pause follows the cut: a segment that another could follow
        // hands over at the cut itself.
        ASSERT_EQ(Transcriber::handover(ahead, behind), (Transcriber::Handover{cut, false}));
        const double offset = static_cast<double>(cut) / 16000;
        const auto crossesTheCut = [&](const TranscriptSentences::Passage& passage) {
            return passage.start < offset && passage.end > offset;
        };
        // A word across the cut is the first segment's.
        const auto startsAfterTheCut = [&](const TranscriptSentences::Passage& passage) {
            return passage.start > offset - 0.1;
        };

        // Told that the recording stopped there, the segments give the
        // passages of the recording decoded in one go, and the sentence
        // across the cut is one of them, kept by the segment it starts in.
        const auto reference = transcriber.transcribe(whole);
        ASSERT_GE(reference.size(), 2u);
        const auto found = segmentsCutAt(transcriber, whole, cut, true);
        ASSERT_NO_FATAL_FAILURE(expectSamePassages(found, reference));
        const auto across = std::find_if(found.begin(), found.end(), crossesTheCut);
        ASSERT_NE(across, found.end()) << "no passage crosses the cut";
        EXPECT_TRUE(std::none_of(found.begin(), found.end(), startsAfterTheCut));
        EXPECT_GT(keyWordsInOrder(across->text, {"drive", "conference", "friday"}), 1u) << across->text;
        EXPECT_NEAR(across->end, static_cast<double>(whole.size()) / 16000, 0.5) << across->text;
        EXPECT_TRUE(transcriber.transcribe(behind, ahead, {}, true).empty());

        // Without it, the last segment reads as one the next may go on
        // from: the sentence is cut where the segments are.
        const auto unknownEnd = segmentsCutAt(transcriber, whole, cut);
        EXPECT_EQ(unknownEnd.size(), reference.size() + 1);
        EXPECT_TRUE(std::any_of(unknownEnd.begin(), unknownEnd.end(), startsAfterTheCut));
    }
}

TEST(TranscriberTest, BothSidesOfACutHandOverAtTheSamePause) {
    // Speech stands in as a loud tone. Columns: name, the quiet runs after
    // the cut (start and length in samples from the cut), where the
    // handover lies from the cut (-1: at the cut itself), how long the
    // audio after the cut is, whether the recording stops at its end.
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> quiet;
        std::int64_t handover;
        std::size_t behind = 20 * 16000 + 1000;
        bool ends = false;
    };
    constexpr std::size_t sentence = 9600 + 2 * SpeechRecognizer::pauseWindow;
    const std::vector<Case> cases = {
        {"firstLongPause", {{8000, 6000}, {40000, 16000}, {90000, 16000}}, 40000 + 8000},
        {"tooShortToEndASentence", {{8000, sentence - 1}}, -1},
        {"justLongEnough", {{8000, sentence}}, 8000 + sentence / 2},
        {"tooFarAway", {{15 * 16000 + 1000, 16000}}, -1},
        // A sentence ends where its pause begins: a long quiet after it
        // is a pause near enough however far its middle lies.
        {"aLongPauseThatBeginsNear", {{4 * 16000, 24 * 16000}}, 4 * 16000 + 12 * 16000, 35 * 16000},
        {"aLongPauseThatBeginsAtTheReach", {{15 * 16000, 8 * 16000}}, 15 * 16000 + 4 * 16000, 30 * 16000},
        {"none", {}, -1},
        // A silence that runs to the end of the audio is a pause however
        // the audio goes on, as long as it is long and near enough.
        {"silenceToTheEnd", {{16000, 32000}}, 32000, 48000},
        {"tooLittleSilenceAtTheEnd", {{16000, sentence - 1}}, -1, 16000 + sentence - 1},
        {"justEnoughSilenceAtTheEnd", {{16000, sentence}}, 16000 + sentence / 2, 16000 + sentence},
        {"speechToTheEnd", {}, -1, 48000},
        {"aPauseBeforeTheSilentEnd", {{8000, sentence}, {24000, 24000}}, 8000 + sentence / 2, 48000},
        {"silenceToAFarEndThatBeginsNear", {{3 * 16000, 27 * 16000}}, 3 * 16000 + 27 * 8000, 30 * 16000},
        {"silenceToAnEndTooFarAway", {{15 * 16000 + 1000, 32000}}, -1, 15 * 16000 + 1000 + 32000},
        // Where the recording stops, a sentence ends, silence or not;
        // a pause before it still comes first.
        {"speechToTheStop", {}, 48000, 48000, true},
        {"tooLittleSilenceBeforeTheStop", {{16000, sentence - 1}}, 16000 + sentence - 1, 16000 + sentence - 1, true},
        {"silenceBeforeTheStop", {{16000, 32000}}, 32000, 48000, true},
        {"aPauseBeforeTheStop", {{8000, sentence}}, 8000 + sentence / 2, 48000, true},
        {"speechToAStopAsFarAsReaches", {}, 15 * 16000, 15 * 16000, true},
        {"speechToAStopTooFarAway", {}, -1, 15 * 16000 + 1, true},
    };
    const auto tone = [](std::vector<float>& audio, std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            audio.push_back(0.3f * static_cast<float>(std::sin(static_cast<double>(audio.size()) * 0.1)));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> ahead;
        tone(ahead, 5 * 16000);
        std::vector<float> behind;
        for (const auto& [start, length] : c.quiet) {
            tone(behind, start - behind.size());
            behind.resize(behind.size() + length, 0.0f);
        }
        if (c.behind > behind.size()) {
            tone(behind, c.behind - behind.size());
        }
        behind.resize(c.behind);
        const auto handover = Transcriber::handover(ahead, behind, c.ends);
        if (c.handover < 0) {
            EXPECT_EQ(handover, (Transcriber::Handover{ahead.size(), false}));
        } else {
            EXPECT_EQ(handover, (Transcriber::Handover{ahead.size() + static_cast<std::size_t>(c.handover), true}));
        }
    }
    // A side too short or silent to be transcribed takes over nothing.
    std::vector<float> speech;
    tone(speech, 16000);
    speech.resize(speech.size() + 16000, 0.0f);
    tone(speech, 16000);
    EXPECT_EQ(Transcriber::handover(std::vector<float>(48000, 0.0f), speech), (Transcriber::Handover{48000, false}));
    EXPECT_EQ(Transcriber::handover(speech, std::vector<float>(4000, 0.2f)),
              (Transcriber::Handover{speech.size(), false}));
    EXPECT_EQ(Transcriber::handover(speech, std::vector<float>(48000, 0.0f), true),
              (Transcriber::Handover{speech.size(), false}));
}

TEST(SpeechRecognitionTest, DecoderWordsBecomePlainWords) {
    // Columns: decoder hypothesis, word kept ("" = left out). A spelled
    // letter ("d.") is the letter; other dotted words keep their dots,
    // which the grouping reads as no sentence end either.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"hello", "hello"},
        {"for(3)", "for"},
        {"read(2)", "read"},
        {"<s>", ""},
        {"</s>", ""},
        {"<sil>", ""},
        {"[NOISE]", ""},
        {"++UH++", ""},
        {"(x)", "(x)"},
        {"a(b)", "a(b)"},
        {"", ""},
        {"d.", "d"},
        {"a.", "a"},
        {"z.", "z"},
        {"i.", "i"},
        {"d.(2)", "d"},
        {"d.'s", "d.'s"},
        {"mr.", "mr."},
        {"u.s.", "u.s."},
        {"A.", "A."},
        {".", "."},
    };
    for (const auto& [hypothesis, plain] : cases) {
        SCOPED_TRACE(hypothesis);
        EXPECT_EQ(SpeechRecognizer::plainWord(hypothesis), plain);
    }
}

TEST(TranscriberTest, ShortOrSilentAudioNeverReachesTheRecogniser) {
    int calls = 0;
    Transcriber transcriber([&](const std::vector<float>&) {
        ++calls;
        return std::vector<TranscriptSentences::Word>{{"word", 0.1, 0.2}};
    });
    EXPECT_TRUE(transcriber.transcribe(std::vector<float>(4799, 0.5f)).empty());
    EXPECT_TRUE(transcriber.transcribe(std::vector<float>(48000, 1e-5f)).empty());
    EXPECT_TRUE(transcriber.transcribe(std::vector<float>(48000, -1e-5f)).empty());
    EXPECT_EQ(calls, 0);
    std::vector<float> quiet(4800, 0.0f);
    quiet[100] = 2e-5f;
    EXPECT_EQ(transcriber.transcribe(quiet), (std::vector<TranscriptSentences::Passage>{{"word", 0.1, 0.2}}));
    EXPECT_EQ(calls, 1);
}

TEST(TranscriberTest, WordsBecomePassagesOverTheAudiosDuration) {
    Transcriber transcriber([](const std::vector<float>&) {
        return std::vector<TranscriptSentences::Word>{
            {"one", 0.0, 0.5}, {"two", 0.6, 1.0}, {"three", 3.5, 4.0}, {"four", 4.5, 6.0}};
    });
    // 5 s of audio: a 2 s pause splits; the last word is cut at the end.
    const auto passages = transcriber.transcribe(std::vector<float>(80000, 0.1f));
    EXPECT_EQ(passages, (std::vector<TranscriptSentences::Passage>{{"one two", 0.0, 1.0}, {"three four", 3.5, 5.0}}));
}

TEST(PreviewWindowsTest, ChunksJoinTheirSourcesWindowUntilTwelveSeconds) {
    PreviewWindows windows;
    const auto second = [](double seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * 16000)); };

    auto window = windows.merge("app", "a", 10.00, 2.00, second(2));
    EXPECT_EQ(window.id, "a");
    window = windows.merge("app", "b", 12.03, 2.00, second(2)); // 30 ms late: joins
    EXPECT_EQ(window.id, "a");
    EXPECT_DOUBLE_EQ(window.start, 10.00);
    EXPECT_DOUBLE_EQ(window.end, 14.03);
    EXPECT_EQ(window.audio.size(), 64000u);
    window = windows.merge("app", "c", 14.10, 2.00, second(2)); // 70 ms late: a new window
    EXPECT_EQ(window.id, "c");
    EXPECT_DOUBLE_EQ(window.start, 14.10);

    // Another source keeps its own window.
    EXPECT_EQ(windows.merge("mic", "d", 16.10, 2.00, second(2)).id, "d");
    EXPECT_EQ(windows.merge("app", "e", 16.10, 2.00, second(2)).id, "c");

    // A window holding 12 s or more takes nothing more, even when contiguous.
    PreviewWindows full;
    full.merge("app", "f", 0, 12, second(12));
    EXPECT_EQ(full.merge("app", "g", 12, 4, second(4)).id, "g");
    PreviewWindows almost;
    almost.merge("app", "h", 0, 11.99, std::vector<float>(191'999));
    const auto& grown = almost.merge("app", "i", 11.99, 4, second(4));
    EXPECT_EQ(grown.id, "h");
    EXPECT_LE(grown.end - grown.start, 16.0);
}

TEST(SpeechHelperOptionsTest, CommandLinesAndTheirOptionTables) {
    using Table = std::map<std::string, std::string>;
    // Columns: name, arguments after --speech-helper, table (absent: usage).
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<Table> table;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, std::nullopt},
        {"batchWithoutValue", {"--batch"}, std::nullopt},
        {"bothModes", {"--batch", "/s", "--watch", "/t"}, std::nullopt},
        {"fingerprintAlone", {"--fingerprint", "abc"}, std::nullopt},
        {"manifestWithValue", {"--print-manifest", "x"}, std::nullopt},
        {"oddCount", {"--batch", "/s", "--fingerprint"}, std::nullopt},
        {"laterValueWins", {"--batch", "/s", "--batch", "/t"}, Table{{"--batch", "/t"}}},
        {"otherPairsKept", {"--batch", "/s", "--foo", "bar"}, Table{{"--batch", "/s"}, {"--foo", "bar"}}},
        {"watchWithFingerprint", {"--watch", "/s", "--fingerprint", "f"}, Table{{"--watch", "/s"}, {"--fingerprint", "f"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OnDeviceSpeechHelper::options(row.arguments), row.table);
    }
}

} // namespace
} // namespace mirvak::test
