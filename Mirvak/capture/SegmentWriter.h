#pragma once

#include "Mirvak/media/MediaSample.h"
#include "Mirvak/media/MediaTime.h"
#include "Mirvak/capture/MovieWriter.h"
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"
#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/archive/library/manifest/Source.h"
#include "MirvakCore/archive/library/capture/TrackHealth.h"
#include "MirvakCore/platform/DispatchGroup.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Turns the timed samples of one recorded source (the meeting window's
// video, the application's audio or one microphone) into a chain of short
// one-track QuickTime files in the meeting folder.
//
// A file is written as `<UUID>.partial.mov` and committed only when it is
// complete and holds media: renamed to `<UUID>.mov`, measured, hashed,
// described by the sidecar `<UUID>.segment.json` and handed to `commit`,
// which adds it to the manifest. A file that never completes keeps its
// temporary name and is never listed.
//
// The writer keeps the source's live health figures and reports every
// problem as one text line through `fault`, prefixed with the source's
// name; the same problem is reported once until another replaces it.
//
// Every operation, the commits included, runs on `queue`: callers submit
// their calls there, and the writer needs no lock. Encoding runs on a
// thread of each movie writer; when a segment's movie is finished there,
// its commit hops back onto `queue`. `group` is entered once per finishing
// segment and left when its commit has ended, so the engine can wait for
// every file to settle.
class SegmentWriter : public std::enable_shared_from_this<SegmentWriter> {
public:
    struct Configuration {
        Source source; // kind "video" is video; every other kind is audio
        std::filesystem::path directory;
        double hostStart = 0; // host-clock seconds at which the meeting timeline starts
        std::shared_ptr<SerialExecutor> queue; // required
        std::shared_ptr<DispatchGroup> group;  // a private one when absent
        RecordingQuality quality; // used normalized
        // Adds a committed segment to the manifest; may throw.
        std::function<void(const Segment&)> commit;
        // A format change that keeps the timeline continuous.
        std::function<void(const std::string&)> formatChanged;
        // Every problem.
        std::function<void(const std::string&)> fault;
        TrackHealth health; // id = source id; the engine pre-fills earlier epochs' figures
        // The host uptime clock; replaceable for tests.
        std::function<double()> uptime;
    };

    static std::shared_ptr<SegmentWriter> make(Configuration configuration);
    ~SegmentWriter();
    SegmentWriter(const SegmentWriter&) = delete;
    SegmentWriter& operator=(const SegmentWriter&) = delete;

    // Takes one sample; problems go to `fault`, never to the caller.
    void append(MediaSample sample);
    // Closes the open segment, if any. For video a numeric `at` earlier
    // than the last sample's end cuts the segment there; audio always ends
    // with its last sample.
    void finishSegment(std::optional<MediaTime> at = std::nullopt);
    // The microphone feeding this writer changed: the open segment ends and
    // samples of the new device earlier than the old one's last end are
    // dropped, so the timeline never runs backwards.
    void beginMicrophoneEpoch();
    // The figures of the engine's diagnostics snapshot.
    nlohmann::json diagnostics() const;
    // Reports `message` through `fault` as "<source name>: <message>",
    // unless it equals the current health error; then keeps it as that.
    void reportFault(const std::string& message);

    const Source& source() const { return source_; }
    const TrackHealth& health() const { return health_; }
    TrackHealth& health() { return health_; }
    // Seconds of media per file; 30 unless set.
    double segmentSeconds() const { return segmentSeconds_; }
    void setSegmentSeconds(double seconds) { segmentSeconds_ = seconds; }
    std::int64_t samplesSubmitted() const { return samplesSubmitted_; }
    std::int64_t samplesWritten() const { return samplesWritten_; }
    // Segments finishing and not yet committed or given up.
    std::int64_t pending() const { return pending_; }
    // False while the open segment's encoder has no room for another
    // sample, which `append` would then drop.
    bool isReadyForMoreMediaData() const { return !writer_ || writer_->isReadyForMoreMediaData(); }

    static constexpr double defaultSegmentSeconds = 30;

private:
    explicit SegmentWriter(Configuration configuration);

    bool isVideo() const { return source_.kind == "video"; }
    double now() const { return uptime_(); }
    void startSegment(const MediaSample& sample, MediaTime pts);
    MovieWriter::InputSettings inputSettings(const MediaFormat& format) const;
    void commit(std::uint64_t token, double duration, double start);

    Source source_;
    std::filesystem::path directory_;
    double hostStart_;
    std::shared_ptr<SerialExecutor> queue_;
    std::shared_ptr<DispatchGroup> group_;
    RecordingQuality quality_;
    std::function<void(const Segment&)> commit_;
    std::function<void(const std::string&)> formatChanged_;
    std::function<void(const std::string&)> fault_;
    TrackHealth health_;
    std::function<double()> uptime_;

    std::unique_ptr<MovieWriter> writer_; // the open segment's movie
    MediaTime first_;                     // first sample of the open segment
    MediaTime lastEnd_;                   // end of the last appended sample, across segments
    bool lastDurationKnown_ = false;
    std::int64_t pending_ = 0;
    MediaTime previousPTS_;
    MediaTime microphoneEpochMinimumPTS_;
    MediaFormat format_; // the open (or last) segment's format
    std::optional<double> lastLevelUpdate_;
    double nextStartAttempt_ = 0;
    std::int64_t samplesSubmitted_ = 0;
    std::int64_t samplesWritten_ = 0;
    double segmentSeconds_ = defaultSegmentSeconds;

    // Movies finishing on their own threads, kept alive until committed.
    std::map<std::uint64_t, std::unique_ptr<MovieWriter>> finishing_;
    std::uint64_t nextToken_ = 0;
};

} // namespace mirvak
