#pragma once

#include "Mirvak/media/MediaSample.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mirvak {

// Writes one QuickTime movie holding a single track: H.264 video or AAC
// audio encoded from media samples. The life of a writer follows the
// file: create it (the file appears), add its one input, start writing,
// start the session at the first sample's time, append samples, mark the
// input finished, optionally end the session at a time, and finish.
//
// Encoding and muxing run on a thread of the writer's own. `append` only
// queues the sample; when the queue is full the writer is not ready for
// more media data, and the caller drops the sample instead of waiting,
// as a real-time source must. Failures of the encoding thread turn the
// status to `failed` and are reported by the next `append` or by the
// finished status.
//
// The session's start time is the movie's time zero; sample times are
// placed relative to it. Video frames keep their own times (the last
// frame lasts until the session's end); audio is laid out by its times
// too, with gaps filled with silence, so that a track's media stays in
// step with the capture clock.
class MovieWriter {
public:
    // The numbers are reported in diagnostics.
    enum class Status { unknown = 0, writing = 1, completed = 2, failed = 3, cancelled = 4 };

    struct VideoSettings {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int64_t averageBitRate = 0;
        std::int32_t maxKeyFrameInterval = 0;  // frames
        std::int32_t frameRate = 0;            // nominal, frames per second
    };
    struct AudioSettings {
        std::int32_t sampleRate = 0;
        std::int32_t channels = 0;
        std::optional<std::int64_t> bitRate;  // absent: the encoder's choice
    };
    using InputSettings = std::variant<VideoSettings, AudioSettings>;

    // Creates the movie file, which must not exist yet. Throws PosixError
    // when it cannot be created.
    explicit MovieWriter(std::filesystem::path output);
    // A writer destroyed before it finished cancels: its thread stops and
    // the file stays as far as it was written.
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    const std::filesystem::path& outputPath() const;

    // Sets up the only input: its encoder from `settings`, reading samples
    // of `sourceFormat`. False when the format cannot be encoded with
    // these settings, or an input exists already.
    bool addInput(const InputSettings& settings, const MediaFormat& sourceFormat);
    // Writes the movie's header and starts the encoding thread. False,
    // with status `failed` and an error, when that fails.
    bool startWriting();
    void startSession(MediaTime sourceTime);
    // Whether `append` would take another sample now.
    bool isReadyForMoreMediaData() const;
    // Queues a sample of the input's format, at or after the session
    // start. False when the writer has failed, is not writing, or is not
    // ready for more data.
    bool append(MediaSample sample);
    // No more samples will follow.
    void markAsFinished();
    // The movie ends at this source time; without it, it ends with its
    // last sample.
    void endSession(MediaTime sourceTime);
    // Encodes what is queued, completes the file and syncs it to disk, then
    // calls `completion` on the writer's thread (never on the caller's).
    // Destroying the writer before then cancels the rest of the work and
    // calls the completion from the destructor, after the thread has ended.
    void finishWriting(std::function<void()> completion);

    Status status() const;
    // The description of the failure, when the status is `failed`.
    std::optional<std::string> error() const;

    // The AAC bit rates the encoder offers for a rate and channel count, in
    // ascending order: the usual steps up to the encoder's ceiling.
    static std::vector<std::int64_t> applicableAacBitRates(std::int32_t sampleRate, std::int32_t channels);
    // Samples queued before the writer stops taking more.
    static constexpr std::size_t videoQueueCapacity = 12;
    static constexpr std::size_t audioQueueCapacity = 128;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mirvak
