#pragma once

#include "MirvakCore/processing/TranscriptSentences.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace mirvak {

class SpeechRecognizer;

// The two spool loops of the speech helper. The process that starts the
// helper creates the spool folder; both sides write their files atomically
// (temporary name, then rename), and the writer puts an audio file in place
// before the request that names it. All JSON written here is compact.
//
// Batch (`batch`), one request at a time:
//   ready.json     helper, once at start: {"ready": true}
//   input.wav      writer: the audio of the next request, any format
//                  `AudioConverter` reads
//   before.wav     writer, optional: the audio just before input.wav
//                  without a gap (the previous segment of the source)
//   after.wav      writer, optional: the audio just after input.wav
//   request.json   writer: {"sequence": <non-negative integer>} and,
//                  optionally, "before": true and "after": true when those
//                  files belong to this request, and "last": true when the
//                  recording stopped where this request's audio ends (at
//                  the end of after.wav when given, else of input.wav);
//                  no other keys. A request without "last" is read as a
//                  recording that may go on. The helper removes it once
//                  transcribed
//   output.json    helper: the whisper-style result plus "sequence"
//   stop.json      writer: ends the loop (checked before each request)
// Every 10 ms the helper looks for stop.json, then request.json.
//
// Watch (`watch`), for live previews, every 50 ms:
//   ready.json              helper, once at start
//   <name>.caf              writer: an audio chunk
//   <name>.request.json     writer: {"source", "start", "duration"}
//   <name>.result.json      helper: the whisper-style result of the whole
//                           preview window plus "preview": {"id", "start",
//                           "end"}; offsets count from the window's first
//                           sample
// Requests are answered in ascending name order, each once (a request with
// a result file is skipped). The writer removes a request, its chunk and
// its result once it has read the result; the helper deletes only a
// request that is no regular file or does not decode, and goes on with the
// next. A request whose chunk has gone by the time it is read is skipped
// for this cycle.
//
// Both loops run on the calling thread and fail by throwing; the helper
// turns that into its exit status.
class Transcriber {
public:
    using Words = std::function<std::vector<TranscriptSentences::Word>(const std::vector<float>&)>;

    explicit Transcriber(std::shared_ptr<SpeechRecognizer> recognizer);
    // A transcriber over any word source (tests and benchmarks).
    explicit Transcriber(Words words);

    // Returns when stop.json appears. Throws `CatalogError` (invalid)
    // "Invalid batch request" for a malformed request.json, and the errors
    // of reading audio, recognising and writing.
    void batch(const std::filesystem::path& spool);

    // Never returns by itself; returns only when `stop` is requested.
    // Throws for audio that does not read and failed writes.
    void watch(const std::filesystem::path& spool, std::stop_token stop = {});

    // Passages of 16 kHz mono samples (times from the first sample),
    // grouped by `TranscriptSentences`' sentence pause and longest passage.
    // Audio under 0.3 s or digitally silent (no sample beyond ±1e-5) gives
    // none without reaching the recogniser.
    //
    // `before` and `after` are the audio that adjoins `samples` without a
    // gap (the neighbouring segments of one source). A sentence across
    // either cut is transcribed whole, by the segment it starts in: the two
    // sides of a cut hand over at the same place (`handover`), so each word
    // is kept by exactly one of them. The passages of `samples` may thus
    // reach up to `TranscriptSentences::longestPassage` seconds into
    // `after`, and what follows such a sentence there without a sentence
    // pause may even start there.
    //
    // `last`: the recording stopped where this audio ends (`after` when
    // given, else `samples`). Its end then ends a sentence as a pause does,
    // however close the speech runs to it, so a sentence cut there is
    // transcribed whole by the segment it starts in.
    //
    // The audio is decoded from the handover before `samples` to the one
    // after them. Where a handover lies in a pause, that is where the
    // recogniser cuts its utterances in the whole recording, so the
    // segments decode to exactly the words of the recording decoded in one
    // go. Where it is the cut itself, the context reaches on to the nearest
    // pause within `contextLength` seconds, or, without one, to the
    // quietest moment `shortestContext` to `contextLength` seconds away.
    std::vector<TranscriptSentences::Passage> transcribe(const std::vector<float>& samples,
                                                         const std::vector<float>& before = {},
                                                         const std::vector<float>& after = {}, bool last = false);
    // The words `transcribe` groups, in time order (benchmarks compare them).
    std::vector<TranscriptSentences::Word> words(const std::vector<float>& samples,
                                                 const std::vector<float>& before = {},
                                                 const std::vector<float>& after = {}, bool last = false);

    // Where the transcript of the audio before a cut (`ahead`) hands over to
    // that of the audio after it (`behind`), in samples from the start of
    // `ahead`: the middle of the first pause of at least the sentence pause
    // (and two pause windows) whose middle lies at or after the cut and
    // that begins at most `TranscriptSentences::longestPassage` seconds
    // after it (`inPause`): a sentence ends where its pause begins, however
    // long the quiet after it lasts;
    // without one, the middle of the quiet run that reaches the end of
    // `behind`, as long and as near (`inPause`: a silence up to the end of
    // the audio is a pause, whether the recording ends there or the next
    // segment goes on with it);
    // without one, when the recording stopped at the end of `behind`
    // (`behindEnds`) no more than that reach after the cut, that end
    // (`inPause`): the end of a recording ends its sentence;
    // otherwise, or when either piece is too short or silent to transcribe,
    // the cut. It depends on nothing but the two pieces of audio and
    // `behindEnds`.
    struct Handover {
        std::size_t at = 0;
        bool inPause = false;
        bool operator==(const Handover&) const = default;
    };
    static Handover handover(const std::vector<float>& ahead, const std::vector<float>& behind,
                             bool behindEnds = false);

    static constexpr std::size_t shortestAudio = 4800;
    static constexpr float silenceLevel = 1e-5f;
    static constexpr double contextLength = 6.0;
    static constexpr double shortestContext = 2.0;

private:
    struct Kept {
        std::vector<TranscriptSentences::Word> words;
        double end = 0; // where the decoded audio ends, from the first sample
    };
    Kept decode(const std::vector<float>& samples, const std::vector<float>& before, const std::vector<float>& after,
                bool recordingEnds);

    Words words_;
};

} // namespace mirvak
