#pragma once

#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/processing/DiarizationPreferences.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace mirvak {

class Catalog;
class ProcessingControl;
struct ProcessingJob;

// Runs one leased diarization job inside the processing worker: decodes
// the committed segments of the request's audio source with ffmpeg into
// one raw sample file, lets the job's runtime find speaker turns in it
// (the speech helper's `--diarize` mode, or the optional Python worker),
// maps the turns onto meeting time, and publishes a speaker-labelled
// revision of the named transcript revision (its id is the job's id)
// together with the job's success under the lease; then indexes the
// source's revisions, turning an indexing failure into a warning on the
// succeeded job.
//
// Work files of one attempt live in
// `<meeting>/processing/work/<job id>-<lease token>/` and are removed when
// the attempt ends, however it ends. A revision saved by an attempt that
// died before its job was marked succeeded is published by the next
// attempt without decoding anything.
//
// `run` blocks on the worker's job thread; pause and cancel reach it
// through the processing control (its gate at each checkpoint, and the
// children it runs). Rule failures are CatalogError::invalid with fixed
// texts; errors of the archive, the transcript store, the planner, the
// children, the file system and the evidence pass through; a cancel throws
// ProcessingInterrupted.
class DiarizationProcessor {
public:
    // `settings`: only the Python path and model folder are read.
    // `helperExecutable`: what to start in speech helper mode, else the
    // bundle's executable. `bundle`: where the Python worker script
    // ("nemotron_diarize.py") is looked up.
    DiarizationProcessor(DiarizationPreferences settings, std::filesystem::path ffmpeg,
                         std::shared_ptr<ProcessingControl> control,
                         std::optional<std::filesystem::path> helperExecutable = std::nullopt,
                         ApplicationBundle bundle = ApplicationBundle::running());

    void run(const ProcessingJob& job, Catalog& catalog);

    // The prefix of the warning recorded when indexing fails after the
    // revision was published.
    static constexpr const char* indexingWarning = "Speaker revision saved; search indexing needs attention: ";
    // The largest runtime output read.
    static constexpr std::uintmax_t largestOutput = 67'108'864;

private:
    void validatePythonRuntime() const;
    void indexSpeakerRevision(const ProcessingJob& job, Catalog& catalog, const std::filesystem::path& directory);

    DiarizationPreferences settings_;
    std::filesystem::path ffmpeg_;
    std::shared_ptr<ProcessingControl> control_;
    std::optional<std::filesystem::path> helperExecutable_;
    ApplicationBundle bundle_;
};

} // namespace mirvak
