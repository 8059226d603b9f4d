/*
 * Drives a source's samples through a sequence of movie files, one open at a time. `append` checks
 * each sample's time, closes the open file on a format change or when it is long enough, opens the
 * next one on demand and writes the sample. Closing moves the movie into `finishing_` under a
 * token; its completion callback submits `commit` to the queue, which takes the movie out again
 * and publishes the file. `lastEnd_` outlives each file and carries the timeline from one to the
 * next.
 */
#include "Mirvak/capture/SegmentWriter.h"

#include "Mirvak/capture/SegmentAudioLevel.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/Uuid.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace mirvak {

namespace {

// `commit` cuts this many characters off the file name to get the stem, so names made in
// `startSegment` must end in exactly this text.
constexpr std::string_view partialSuffix = ".partial.mov";
// Samples this far (or further) after the meeting's start cannot come from
// the recording's clock.
constexpr double latestSampleOffset = 604800; // 7 days
// These three are seconds: the least time between level measurements, the largest silent step
// between audio samples, and the wait after a failed start.
constexpr double levelInterval = 0.2;
constexpr double audioGapLimit = 0.15;
constexpr double restartDelay = 1.0;

} // namespace

// The constructor is private, which rules out `std::make_shared`. Shared ownership is required
// because `finishSegment` relies on `weak_from_this`.
std::shared_ptr<SegmentWriter> SegmentWriter::make(Configuration configuration) {
    return std::shared_ptr<SegmentWriter>(new SegmentWriter(std::move(configuration)));
}

SegmentWriter::SegmentWriter(Configuration c)
    : source_(std::move(c.source)), directory_(std::move(c.directory)), hostStart_(c.hostStart),
      queue_(std::move(c.queue)), group_(std::move(c.group)), quality_(c.quality.normalized()),
      commit_(std::move(c.commit)), formatChanged_(std::move(c.formatChanged)), fault_(std::move(c.fault)),
      health_(std::move(c.health)), uptime_(c.uptime ? std::move(c.uptime) : std::function<double()>(hostUptime)) {
    if (!queue_) {
        throw std::invalid_argument("A segment writer needs the queue its operations run on");
    }
    // With a group always present, entering and leaving need no null check.
    if (!group_) {
        group_ = std::make_shared<DispatchGroup>();
    }
}

// Movies still finishing are completed by their own destructors; their
// commits then find this writer gone and only leave the group.
SegmentWriter::~SegmentWriter() = default;

void SegmentWriter::reportFault(const std::string& message) {
    // The stored text has no name prefix, so it is compared with the bare message. A, A, B, A
    // reaches `fault_` three times.
    if (health_.error == message) {
        return;
    }
    if (fault_) {
        fault_(source_.name + ": " + message);
    }
    health_.error = message;
}

void SegmentWriter::append(MediaSample sample) {
    ++samplesSubmitted_;
    if (!sample.dataReady) {
        return;
    }
    const MediaTime pts = sample.presentationTime;
    const double ptsSeconds = pts.seconds();
    // With a start of 100, times from 100 up to but not including 604900 pass.
    if (!pts.isNumeric() || ptsSeconds < hostStart_ || ptsSeconds >= hostStart_ + latestSampleOffset) {
        reportFault("Unusable sample clock; source is not aligned to session host time");
        return;
    }
    // A sample starting exactly at the old input's end is accepted.
    if (microphoneEpochMinimumPTS_.isNumeric() && pts < microphoneEpochMinimumPTS_) {
        ++health_.dropped;
        reportFault("Microphone sample overlaps the previous input; dropped to preserve the timeline");
        return;
    }
    const double now = this->now();
    // Set before the order check below, so a source that repeats timestamps still counts as
    // calling back.
    health_.lastCallback = now;
    if (!isVideo() && (!lastLevelUpdate_ || now - *lastLevelUpdate_ >= levelInterval)) {
        health_.audioLevel = SegmentAudioLevel::measure(sample);
        lastLevelUpdate_ = now;
    }
    // Equal timestamps are refused too. The health error is set, but `dropped` does not count
    // these samples.
    if (previousPTS_.isNumeric() && !(pts > previousPTS_)) {
        reportFault("Non-advancing sample timestamp");
        return;
    }
    // A gap is only reported; the sample is still written. After an end at 10.00 s, a sample at
    // 10.20 is reported and one at 10.10 is not. As `lastEnd_` survives a file change, gaps
    // between files are noticed as well.
    if (!isVideo() && lastEnd_.isNumeric() && (pts - lastEnd_).seconds() > audioGapLimit) {
        reportFault(fmt::format("Audio timestamp gap after {:.3f}s", lastEnd_.seconds() - hostStart_));
    }
    previousPTS_ = pts;

    if (!std::holds_alternative<std::monostate>(format_) && !std::holds_alternative<std::monostate>(sample.format) &&
        sample.format != format_) {
        // Video may overlap the previous end, because `finishSegment` cuts the old file at `pts`;
        // audio is not cut and must meet it exactly. A guessed duration never counts as
        // continuous.
        bool continuous = lastDurationKnown_ && lastEnd_.isNumeric() && (isVideo() ? pts <= lastEnd_ : pts == lastEnd_);
        finishSegment(pts);
        std::string notice = source_.name + ": source format changed; new epoch";
        if (continuous) {
            if (formatChanged_) {
                formatChanged_(notice);
            }
        } else if (fault_) {
            // Called directly, not through `reportFault`, so the notice leaves the health error
            // alone and is repeated for every such change.
            fault_(notice);
        }
    }

    // The sample that reaches the limit opens the next file: with 30 s and a first sample at 12.0,
    // one at 42.0 does. After a format change `first_` is already invalid, so the file is not
    // closed twice.
    if (first_.isNumeric() && (pts - first_).seconds() >= segmentSeconds_) {
        finishSegment(pts);
    }

    if (!writer_) {
        // No new file is opened while two are still finishing, which bounds the movies held at
        // once.
        if (pending_ > 1) {
            ++health_.dropped;
            reportFault("Segment finalization overloaded");
            return;
        }
        // Samples arriving during the wait are passed over without a fault or a `dropped` count.
        if (nextStartAttempt_ > now) {
            return;
        }
        try {
            startSegment(sample, pts);
        } catch (const std::exception& error) {
            nextStartAttempt_ = now + restartDelay;
            reportFault(describe(error));
            return;
        }
    }

    if (!writer_->isReadyForMoreMediaData()) {
        ++health_.dropped;
        reportFault("Encoder backpressure; samples dropped");
        return;
    }
    // Copied out first, since the sample is moved into the writer on the next line.
    const MediaTime duration = sample.duration;
    if (!writer_->append(std::move(sample))) {
        reportFault(writer_->error().value_or("Sample write failed"));
        return;
    }
    ++samplesWritten_;
    // Missing, zero and negative durations are replaced by an estimate: one frame for video, such
    // as 1/30 s at 30 frames per second, and 1/15 s for audio.
    lastDurationKnown_ = duration.isNumeric() && duration > MediaTime::make(0, 1);
    MediaTime length = lastDurationKnown_ ? duration
                       : isVideo()        ? MediaTime::make(1, static_cast<std::int32_t>(quality_.frameRate))
                                          : MediaTime::make(1, 15);
    lastEnd_ = pts + length;
    health_.writtenThrough = lastEnd_.seconds() - hostStart_;
}

MovieWriter::InputSettings SegmentWriter::inputSettings(const MediaFormat& format) const {
    if (isVideo()) {
        MovieWriter::VideoSettings settings;
        if (const VideoFormat* video = std::get_if<VideoFormat>(&format)) {
            settings.width = video->width;
            settings.height = video->height;
        }
        settings.averageBitRate = quality_.videoBitrate;
        settings.frameRate = static_cast<std::int32_t>(quality_.frameRate);
        settings.maxKeyFrameInterval = 2 * settings.frameRate;
        return settings;
    }
    MovieWriter::AudioSettings settings;
    if (const AudioFormat* audio = std::get_if<AudioFormat>(&format)) {
        double rate = audio->sampleRate;
        // Checked before the cast, which is undefined for values out of range. A fractional rate
        // such as 44100.5 leaves the setting at its default.
        if (std::isfinite(rate) && rate > 0 && rate == std::floor(rate) && rate <= 1e6) {
            settings.sampleRate = static_cast<std::int32_t>(rate);
        }
        settings.channels = static_cast<std::int32_t>(std::min<std::uint32_t>(audio->channelsPerFrame, 64));
        // A bit rate is asked for only at full-band rates; the closest rate
        // the encoder offers is taken, the lower one on a tie.
        if (settings.sampleRate >= 44100 && quality_.audioBitrate) {
            std::optional<std::int64_t> best;
            for (std::int64_t offered : MovieWriter::applicableAacBitRates(settings.sampleRate, settings.channels)) {
                if (offered <= 0) {
                    continue;
                }
                // The strict comparison keeps the earlier offer on a tie. For a wish of 100000,
                // 96000 (4000 away) beats 128000 (28000 away).
                if (!best || std::llabs(offered - *quality_.audioBitrate) < std::llabs(*best - *quality_.audioBitrate)) {
                    best = offered;
                }
            }
            settings.bitRate = best;
        }
    }
    return settings;
}

// Members change only after every step has succeeded. On the failures checked here the temporary
// file is removed and an exception goes to `append`, which schedules the retry.
void SegmentWriter::startSegment(const MediaSample& sample, MediaTime pts) {
    const std::filesystem::path partial = directory_ / (Uuid::random().text() + std::string(partialSuffix));
    auto writer = std::make_unique<MovieWriter>(partial);
    auto discard = [&] {
        writer.reset();
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
    };
    const bool hasFormat = isVideo() ? !std::holds_alternative<std::monostate>(sample.format)
                                     : sample.audioFormat() != nullptr;
    if (!hasFormat) {
        discard();
        throw DomainError(DomainError::mirvak, 1, "Missing audio format");
    }
    if (!writer->addInput(inputSettings(sample.format), sample.format)) {
        discard();
        throw DomainError(DomainError::mirvak, 2, "Unsupported source format");
    }
    if (!writer->startWriting()) {
        // Read before `discard`, which destroys the writer holding it.
        std::optional<std::string> error = writer->error();
        discard();
        if (error) {
            throw Error(*error);
        }
        throw DomainError(DomainError::mirvak, 3);
    }
    writer->startSession(pts);
    writer_ = std::move(writer);
    first_ = pts;
    // Until a sample is written the segment has length zero, and `commit` will not publish it.
    lastEnd_ = pts;
    lastDurationKnown_ = false;
    format_ = sample.format;
}

void SegmentWriter::finishSegment(std::optional<MediaTime> at) {
    if (!writer_) {
        return;
    }
    MediaTime end = lastEnd_;
    if (isVideo() && at && at->isNumeric()) {
        // With a last end of 10.033 and `at` 10.000, the file ends at 10.000, where the next one
        // can begin without overlap. `lastEnd_` itself stays unchanged.
        end = minimum(lastEnd_, *at);
    }
    const double start = first_.seconds() - hostStart_;
    const double duration = std::max(0.0, (end - first_).seconds());

    // Emptying `writer_` and `first_` makes the next accepted sample open a new file.
    std::unique_ptr<MovieWriter> writer = std::move(writer_);
    first_ = MediaTime::invalid();
    writer->markAsFinished();
    if (duration > 0) {
        writer->endSession(end);
    }

    // Counted and entered before finishing starts, so a waiter on the group cannot miss this
    // segment.
    ++pending_;
    group_->enter();
    const std::uint64_t token = nextToken_++;
    MovieWriter* finishing = writer.get();
    // The map must own the movie before `finishWriting`, since `commit` looks it up by token. The
    // raw pointer is taken first because the move empties `writer`.
    finishing_.emplace(token, std::move(writer));
    // The callback touches no member; it only submits to the queue. It holds the writer weakly, so
    // a finishing movie does not keep it alive, while the queue and group are held strongly and
    // remain usable after it is gone.
    finishing->finishWriting([weak = weak_from_this(), queue = queue_, group = group_, token, duration, start] {
        auto settle = [weak, group, token, duration, start] {
            if (auto self = weak.lock()) {
                self->commit(token, duration, start);
            } else {
                group->leave();
            }
        };
        queue->submit(std::move(settle));
    });
}

void SegmentWriter::commit(std::uint64_t token, double duration, double start) {
    auto node = finishing_.extract(token);
    if (node.empty()) {
        --pending_;
        group_->leave();
        return;
    }
    std::unique_ptr<MovieWriter> writer = std::move(node.mapped());
    // The file keeps its temporary name in this case.
    if (writer->status() != MovieWriter::Status::completed || !(duration > 0)) {
        reportFault(writer->error().value_or("Empty or unfinished segment retained"));
    } else {
        try {
            const std::filesystem::path partial = writer->outputPath();
            std::string name = partial.filename().string();
            // "ABC.partial.mov" has 15 characters; taking off 12 leaves "ABC".
            const std::string stem = name.substr(0, name.size() - partialSuffix.size());
            const std::filesystem::path committed = directory_ / (stem + ".mov");
            // Must come first: the size and hash below are read under the committed name.
            publishExclusively(partial, committed);
            std::error_code sizeError;
            std::uintmax_t size = std::filesystem::file_size(committed, sizeError);
            const std::int64_t bytes = sizeError ? 0 : static_cast<std::int64_t>(size);
            std::string sha256 = Archive::hash(committed);
            Segment segment{
                .id = Uuid::random().text(),
                .sourceID = source_.id,
                .file = committed.filename().string(),
                .start = start,
                .duration = duration,
                .bytes = bytes,
                .sha256 = std::move(sha256),
            };
            // Written before the callback, so the sidecar already exists when the segment is
            // handed over. If either throws, the committed figures below do not advance.
            Archive::encode(segment, directory_ / (stem + ".segment.json"));
            if (commit_) {
                commit_(segment);
            }
            // The maximum keeps this figure from moving backwards, also against a value pre-filled
            // in the configuration.
            health_.committedThrough = std::max(health_.committedThrough, start + duration);
            health_.committedBytes += bytes;
        } catch (const std::exception& error) {
            reportFault("Commit failed: " + describe(error));
        }
    }
    // Reached after success and reported failure alike, and last, so a waiter on the group wakes
    // only when the files and figures are settled.
    --pending_;
    group_->leave();
}

void SegmentWriter::beginMicrophoneEpoch() {
    if (lastEnd_.isNumeric()) {
        microphoneEpochMinimumPTS_ = lastEnd_;
    }
    // Needs `lastEnd_` for the segment's end, so it runs before the reset below. With `lastEnd_`
    // and `format_` cleared, the new device's first sample raises neither a gap fault nor a format
    // notice.
    finishSegment();
    lastEnd_ = MediaTime::invalid();
    lastDurationKnown_ = false;
    format_ = std::monostate{};
    health_.lastCallback.reset();
    health_.audioLevel.reset();
    // Clearing the error lets the same problem be reported again for the new input.
    health_.error.reset();
}

nlohmann::json SegmentWriter::diagnostics() const {
    nlohmann::json values = {
        {"sourceID", source_.id},
        {"samplesSubmitted", samplesSubmitted_},
        {"samplesWritten", samplesWritten_},
        {"pendingSegments", pending_},
        {"dropped", health_.dropped},
        {"writtenThrough", health_.writtenThrough},
        {"committedThrough", health_.committedThrough},
        {"committedBytes", health_.committedBytes},
    };
    // Writer status, last callback and error appear only when they exist, so readers must expect
    // these keys to be absent.
    if (writer_) {
        values["writerStatus"] = static_cast<int>(writer_->status());
    }
    if (health_.lastCallback) {
        values["lastWriterCallbackUptime"] = *health_.lastCallback;
    }
    if (health_.error) {
        values["error"] = *health_.error;
    }
    return values;
}

} // namespace mirvak
