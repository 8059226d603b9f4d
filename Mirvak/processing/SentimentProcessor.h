#pragma once

#include "MirvakCore/analytics/SentimentAnalyzer.h"
#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {

class Catalog;
class ProcessingControl;
struct ProcessingJob;

// Runs one leased sentiment job inside the processing worker: checks that
// the job names the current analyser and input, decodes each committed
// segment of the source that an utterance overlaps with ffmpeg into 16 kHz
// float samples, tracks pitch and energy per utterance, reads the tone of
// the revision and saves its sentiment sidecar together with the job's
// success under the lease. A sidecar already current completes the job
// without any work.
//
// Decoded audio lives in `<meeting>/processing/work/<job id>-<lease token>/`
// one segment at a time and is read in 1 MiB chunks, so memory stays flat
// with the meeting's length; the folder is removed however the run ends.
// Rule failures are CatalogError::invalid with fixed texts; errors of the
// archive, transcripts, planner, ffmpeg, the file system, the analyser and
// the catalog pass through; a cancel throws ProcessingInterrupted.
class SentimentProcessor {
public:
    SentimentProcessor(std::filesystem::path ffmpeg, std::shared_ptr<ProcessingControl> control,
                       SentimentAnalyzer analyzer = SentimentAnalyzer(SentimentLexicon::builtIn()));

    void run(const ProcessingJob& job, Catalog& catalog);

    // By utterance id: the voice measurements of the revision over the
    // segments, decoded in `work`.
    std::map<std::string, AcousticMeasurement> measureAcoustics(const TranscriptDocument& document,
                                                                const std::vector<Segment>& segments,
                                                                const std::filesystem::path& directory,
                                                                const std::filesystem::path& work);

    // Time spent in each step of the last `measureAcoustics` and `run`
    // (seconds), for the benchmark.
    struct Timings {
        double decode = 0;
        double pitch = 0;
        double analysis = 0;
    };
    const Timings& timings() const { return timings_; }

    static constexpr std::size_t readChunk = 1'048'576;

private:
    std::filesystem::path ffmpeg_;
    std::shared_ptr<ProcessingControl> control_;
    SentimentAnalyzer analyzer_;
    Timings timings_;
};

} // namespace mirvak
