#include "speech-helper/Transcriber.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "speech-helper/AudioConverter.h"
#include "speech-helper/PreviewWindows.h"
#include "speech-helper/SpeechRecognizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr auto batchPoll = std::chrono::milliseconds(10);
constexpr auto watchPoll = std::chrono::milliseconds(50);
constexpr std::string_view requestSuffix = ".request.json";

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << input.rdbuf();
    if (input.bad()) {
        return std::nullopt;
    }
    return contents.str();
}

bool fileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(file, error);
}

struct BatchRequest {
    std::int64_t sequence = 0;
    bool before = false;
    bool after = false;
    bool last = false;
};

// {"sequence": n, "before": bool, "after": bool, "last": bool}: a
// non-negative whole number, the flags optional, no other key.
BatchRequest batchRequest(const fs::path& file) {
    const auto invalid = [] { return CatalogError::invalid("Invalid batch request"); };
    const auto text = readFile(file);
    if (!text) {
        throw invalid();
    }
    try {
        const nlohmann::json document = json::parse(*text);
        json::expectObject(document);
        BatchRequest request;
        request.sequence = json::required<std::int64_t>(document, "sequence");
        request.before = json::optional<bool>(document, "before").value_or(false);
        request.after = json::optional<bool>(document, "after").value_or(false);
        request.last = json::optional<bool>(document, "last").value_or(false);
        const std::size_t keys = 1 + document.count("before") + document.count("after") + document.count("last");
        if (request.sequence < 0 || document.size() != keys) {
            throw invalid();
        }
        return request;
    } catch (const json::DecodingError&) {
        throw invalid();
    }
}

struct WatchRequest {
    std::string source;
    double start = 0;
    double duration = 0;
};

WatchRequest decodeRequest(const std::string& text) {
    const nlohmann::json document = json::parse(text);
    json::expectObject(document);
    return WatchRequest{json::required<std::string>(document, "source"), json::required<double>(document, "start"),
                        json::required<double>(document, "duration")};
}

// The text of a watch request: no value when it is gone; an empty text
// when it cannot be read as a regular file (a FIFO, a link, a read error),
// which then fails to decode like any other broken request.
std::optional<std::string> readWatchRequest(const fs::path& file) {
    try {
        const std::optional<FileDescriptor> descriptor =
            openRegularFile(AT_FDCWD, file, O_RDONLY, file.string(), "Read the preview request");
        if (!descriptor) {
            return std::string();
        }
        return readDocumentFromDescriptor(descriptor->get(), documentLimits::document, file.string(),
                                          "Read the preview request");
    } catch (const PosixError& error) {
        if (error.code() == ENOENT) {
            return std::nullopt;
        }
        return std::string();
    }
}

// The middle of the quietest 0.2 s of `samples` that starts in [from, to),
// or `from` when there is no room for one.
std::size_t quietestPoint(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    constexpr std::size_t window = 3200;
    const std::size_t last = std::min(samples.size(), to + window);
    if (to <= from || last < from + window) {
        return from;
    }
    std::vector<double> energy(last - from + 1, 0.0);
    for (std::size_t index = from; index < last; ++index) {
        energy[index - from + 1] = energy[index - from] + static_cast<double>(samples[index]) * samples[index];
    }
    std::size_t best = from;
    double quietest = std::numeric_limits<double>::infinity();
    // Steps of one decoder frame (10 ms).
    for (std::size_t start = from; start < to && start + window <= last; start += 160) {
        const double sum = energy[start + window - from] - energy[start - from];
        if (sum < quietest) {
            quietest = sum;
            best = start;
        }
    }
    return best + window / 2;
}

bool transcribable(const std::vector<float>& samples) {
    return samples.size() >= Transcriber::shortestAudio &&
           std::any_of(samples.begin(), samples.end(),
                       [](float sample) { return std::fabs(sample) > Transcriber::silenceLevel; });
}

std::vector<std::string> requestBases(const fs::path& spool) {
    std::vector<std::string> bases;
    std::error_code error;
    for (fs::directory_iterator entry(spool, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() > requestSuffix.size() && name.ends_with(requestSuffix)) {
            bases.push_back(name.substr(0, name.size() - requestSuffix.size()));
        }
    }
    // Names are compared with their suffix, as listed.
    std::sort(bases.begin(), bases.end(), [](const std::string& a, const std::string& b) {
        return a + std::string(requestSuffix) < b + std::string(requestSuffix);
    });
    return bases;
}

} // namespace

Transcriber::Transcriber(std::shared_ptr<SpeechRecognizer> recognizer)
    : words_([recognizer = std::move(recognizer)](const std::vector<float>& samples) {
          return recognizer->recognize(samples);
      }) {}

Transcriber::Transcriber(Words words) : words_(std::move(words)) {}

std::vector<TranscriptSentences::Passage> Transcriber::transcribe(const std::vector<float>& samples,
                                                                  const std::vector<float>& before,
                                                                  const std::vector<float>& after, bool last) {
    const Kept kept = decode(samples, before, after, last);
    return TranscriptSentences::group(kept.words, kept.end, TranscriptSentences::sentencePause,
                                      TranscriptSentences::longestPassage);
}

std::vector<TranscriptSentences::Word> Transcriber::words(const std::vector<float>& samples,
                                                          const std::vector<float>& before,
                                                          const std::vector<float>& after, bool last) {
    return decode(samples, before, after, last).words;
}

Transcriber::Handover Transcriber::handover(const std::vector<float>& ahead, const std::vector<float>& behind,
                                            bool behindEnds) {
    const std::size_t cut = ahead.size();
    // A side that is not transcribed keeps no words, so it takes over none.
    if (!transcribable(ahead) || !transcribable(behind)) {
        return {cut, false};
    }
    std::vector<float> joined;
    joined.reserve(ahead.size() + behind.size());
    joined.insert(joined.end(), ahead.begin(), ahead.end());
    joined.insert(joined.end(), behind.begin(), behind.end());
    // Long enough that the words on either side are a sentence pause apart
    // however the decoder places them within the sound: a sound ends and
    // starts within a pause window of the quiet run.
    constexpr auto sentence = static_cast<std::size_t>(TranscriptSentences::sentencePause * 16000) +
                              2 * SpeechRecognizer::pauseWindow;
    // A pause ends the sentence before it where it begins, however long the
    // speaker then stays quiet: a pause is near enough when it begins
    // within the reach of the cut, even if its middle, where the
    // recogniser cuts its utterances and so the handover lies, is farther.
    constexpr auto reach = static_cast<std::size_t>(TranscriptSentences::longestPassage * 16000);
    for (const SpeechRecognizer::QuietRun& run : SpeechRecognizer::quietRuns(joined)) {
        if (run.start > cut + reach) {
            break;
        }
        if (run.end - run.start < sentence || run.middle() < cut) {
            continue;
        }
        return {run.middle(), true};
    }
    // The silence that runs to the end of `behind` is a pause whatever comes
    // after it: the end of the recording, or more of the same silence in
    // the next segment. A sentence that ends there is the one before the
    // cut's to finish.
    if (const auto end = SpeechRecognizer::quietEnd(joined);
        end && end->end - end->start >= sentence && end->middle() >= cut && end->start <= cut + reach) {
        return {end->middle(), true};
    }
    // Nothing follows the end of the recording: whoever still speaks there
    // ends a sentence, so the one across the cut is the one before the
    // cut's to finish, as with a pause.
    if (behindEnds && joined.size() - cut <= reach) {
        return {joined.size(), true};
    }
    return {cut, false};
}

Transcriber::Kept Transcriber::decode(const std::vector<float>& samples, const std::vector<float>& before,
                                      const std::vector<float>& after, bool recordingEnds) {
    if (!transcribable(samples)) {
        return {};
    }
    std::vector<float> joined;
    joined.reserve(before.size() + samples.size() + after.size());
    joined.insert(joined.end(), before.begin(), before.end());
    joined.insert(joined.end(), samples.begin(), samples.end());
    joined.insert(joined.end(), after.begin(), after.end());
    const std::size_t first = before.size();
    const std::size_t last = first + samples.size();

    // The words kept: those that start between the two handovers.
    // Both sides of a cut ask the same question: the side before it about
    // its `after`, the side after it about itself.
    const Handover opening = handover(before, samples, recordingEnds && after.empty());
    const Handover closing = handover(samples, after, recordingEnds && !after.empty());
    const std::size_t keepFrom = opening.at;
    const std::size_t keepTo = first + closing.at;

    // A handover in a pause is where the recogniser cuts its utterances in
    // the whole recording. A handover at the cut needs context up to the
    // nearest pause, where the recogniser would cut, or failing that to the
    // quietest moment near the context's far end, so that the decoder at
    // least begins and finishes in a quiet moment.
    constexpr auto context = static_cast<std::size_t>(contextLength * 16000);
    constexpr auto nearest = static_cast<std::size_t>(shortestContext * 16000);
    const std::vector<std::size_t> cuts =
        opening.inPause && closing.inPause ? std::vector<std::size_t>() : SpeechRecognizer::pauses(joined);
    std::size_t from = keepFrom;
    if (!before.empty() && !opening.inPause) {
        const auto next = std::upper_bound(cuts.begin(), cuts.end(), first);
        if (next != cuts.begin() && first - *std::prev(next) <= context) {
            from = *std::prev(next);
        } else if (before.size() > nearest) {
            from = quietestPoint(before, before.size() - std::min(context, before.size()), before.size() - nearest);
        } else {
            from = 0;
        }
    }
    std::size_t to = keepTo;
    if (!after.empty() && !closing.inPause) {
        const auto next = std::lower_bound(cuts.begin(), cuts.end(), last);
        if (next != cuts.end() && *next - last <= context) {
            to = *next;
        } else if (after.size() > nearest) {
            to = last + quietestPoint(after, nearest, std::min(context, after.size()));
        } else {
            to = joined.size();
        }
    }
    const std::vector<float> window(joined.begin() + static_cast<std::ptrdiff_t>(from),
                                    joined.begin() + static_cast<std::ptrdiff_t>(to));

    // Decided on whole samples so that two neighbours never both keep, or
    // both drop, a word at their handover.
    // The window may begin after the first sample, where the previous
    // segment hands over.
    const double offset = (static_cast<double>(first) - static_cast<double>(from)) / 16000;
    Kept kept;
    kept.end = static_cast<double>(to - first) / 16000;
    for (auto& word : words_(window)) {
        const auto start = static_cast<std::int64_t>(std::llround(word.start * 16000));
        if (start < static_cast<std::int64_t>(keepFrom - from) || start >= static_cast<std::int64_t>(keepTo - from)) {
            continue;
        }
        word.start = std::max(0.0, word.start - offset);
        word.end -= offset;
        kept.words.push_back(std::move(word));
    }
    return kept;
}

void Transcriber::batch(const fs::path& spool) {
    writeFileAtomically(spool / "ready.json", json::compact(nlohmann::json{{"ready", true}}));
    for (;;) {
        if (fileExists(spool / "stop.json")) {
            return;
        }
        if (!fileExists(spool / "request.json")) {
            std::this_thread::sleep_for(batchPoll);
            continue;
        }
        const BatchRequest request = batchRequest(spool / "request.json");
        const std::vector<float> samples = AudioConverter::read(spool / "input.wav");
        const std::vector<float> before = request.before ? AudioConverter::read(spool / "before.wav")
                                                         : std::vector<float>();
        const std::vector<float> after = request.after ? AudioConverter::read(spool / "after.wav")
                                                       : std::vector<float>();
        nlohmann::json body =
            TranscriptSentences::payload(transcribe(samples, before, after, request.last), "und");
        body["sequence"] = request.sequence;
        fs::remove(spool / "request.json");
        writeFileAtomically(spool / "output.json", json::compact(body));
        std::this_thread::sleep_for(batchPoll);
    }
}

void Transcriber::watch(const fs::path& spool, std::stop_token stop) {
    writeFileAtomically(spool / "ready.json", json::compact(nlohmann::json{{"ready", true}}));
    PreviewWindows windows;
    while (!stop.stop_requested()) {
        for (const std::string& base : requestBases(spool)) {
            if (fileExists(spool / (base + ".result.json"))) {
                continue;
            }
            const fs::path requestFile = spool / (base + std::string(requestSuffix));
            const auto request = readWatchRequest(requestFile);
            if (!request) {
                continue;
            }
            // One broken request must not end live transcripts: it is
            // removed, so that it is not tried again, and the next answered.
            WatchRequest spec;
            try {
                spec = decodeRequest(*request);
            } catch (const std::exception&) {
                std::error_code ignored;
                fs::remove(requestFile, ignored);
                continue;
            }
            // The writer removes a chunk together with its request once it is
            // answered or abandoned; a chunk gone since the listing is no
            // fault of the writer's.
            const fs::path chunk = spool / (base + ".caf");
            if (!fileExists(chunk)) {
                continue;
            }
            std::vector<float> samples;
            try {
                samples = AudioConverter::read(chunk);
            } catch (const std::exception&) {
                if (!fileExists(chunk)) {
                    continue;
                }
                throw;
            }
            const auto& window = windows.merge(spec.source, base, spec.start, spec.duration, std::move(samples));
            nlohmann::json body = TranscriptSentences::payload(transcribe(window.audio), "und");
            body["preview"] = {{"id", window.id}, {"start", window.start}, {"end", window.end}};
            writeFileAtomically(spool / (base + ".result.json"), json::compact(body));
        }
        std::this_thread::sleep_for(watchPoll);
    }
}

} // namespace mirvak
