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
//                  files belong to this request; no other keys. The helper
//                  removes it once transcribed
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
    // gap (the neighbouring segments of one source). They are decoded
    // together with `samples` back to the last pause before it and on to
    // the first pause after it (`SpeechRecognizer::pauses`), when that lies
    // within `contextLength` seconds, so that a sentence across a cut is
    // recognised whole and exactly as in the recording decoded in one go;
    // otherwise their nearest `shortestContext` to `contextLength` seconds,
    // up to their quietest moment in that range. Only the words that start
    // inside `samples` are kept: each word belongs to the one piece of audio
    // it starts in.
    std::vector<TranscriptSentences::Passage> transcribe(const std::vector<float>& samples,
                                                         const std::vector<float>& before = {},
                                                         const std::vector<float>& after = {});
    // The words `transcribe` groups (benchmarks compare them).
    std::vector<TranscriptSentences::Word> words(const std::vector<float>& samples,
                                                 const std::vector<float>& before = {},
                                                 const std::vector<float>& after = {});

    static constexpr std::size_t shortestAudio = 4800;
    static constexpr float silenceLevel = 1e-5f;
    static constexpr double contextLength = 6.0;
    static constexpr double shortestContext = 2.0;

private:
    Words words_;
};

} // namespace mirvak
