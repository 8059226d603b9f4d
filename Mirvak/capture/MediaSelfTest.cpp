/*
 * Feeds 36 synthetic steps through three segment writers and checks the files that come out. The
 * public run makes a uniquely named folder and turns any exception into status 1; runIn does the
 * work inside it. There the caller blocks on a promise while a feed thread submits samples to one
 * serial queue that the writers share. When the group reports the writers done, the checks run on
 * that same queue, next to the segment list they read, and set the promise. Locals are shared by
 * reference, so runIn returns after the thread has ended and the queue has drained.
 */
#include "Mirvak/capture/MediaSelfTest.h"

#include "Mirvak/media/MediaSample.h"
#include "Mirvak/capture/CaptureEngineSupport.h"
#include "Mirvak/capture/SegmentWriter.h"
#include "Mirvak/catalog/MediaAsset.h"
#include "Mirvak/catalog/PlaybackComposition.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"
#include "MirvakCore/platform/DispatchGroup.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Uuid.h"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <future>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace mirvak {

namespace {

// Zero of the test's timeline, in host seconds. Frame 0 is stamped 1500 / 15 = 100 s, so the video
// starts exactly here.
constexpr double hostStart = 100.0;
constexpr int frameCount = 36;
constexpr int frameWidth = 160;
constexpr int frameHeight = 90;
// 36 steps of 1/15 s make 2.4 s per source. Video covers 100.0 to 102.4 s, remote 100.2 to 102.6 s
// and the microphone 100.4 to 102.8 s, so the timeline runs 2.8 s from `hostStart`. Changing the
// frame count or an audio offset changes this value.
constexpr double expectedDuration = 2.8;
constexpr double durationTolerance = 0.15;

const Source videoSource{"video", "Synthetic video", "video"};
const Source remoteSource{"remote", "Synthetic remote", "audio"};
const Source micSource{"mic", "Synthetic microphone", "microphone"};

// Frame i: every byte 4 × i, at (1500 + i) / 15 s for 1/15 s.
MediaSample syntheticFrame(int i) {
    // The fill value must fit a byte: the last frame, i = 35, gives 140. From 64 frames on it
    // would wrap to 0.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(frameWidth) * frameHeight * 4,
                                     static_cast<std::uint8_t>(4 * i));
    return MediaSample::bgraFrame(frameWidth, frameHeight, frameWidth * 4, std::move(pixels),
                                  MediaTime::make(1500 + i, 15), MediaTime::make(1, 15));
}

// 1/15 s of 48 kHz mono 16-bit silence starting at `start` (in 1/48,000 s).
MediaSample syntheticSilence(std::int64_t start) {
    // 48,000 / 15 = 3200 samples, at two bytes each 6400 bytes. Steps of 3200 therefore join
    // without a gap or an overlap.
    return MediaSample::audio(AudioFormat::linearPCM(AudioFormat::SampleType::signed16, 1, 48000), 3200,
                              std::vector<std::uint8_t>(6400, 0), MediaTime::make(start, 48000));
}

// Two texts a and b give ["a", "b"]; no texts give [].
std::string listed(const std::vector<std::string>& texts) {
    std::string list = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        list += (i == 0 ? "" : ", ") + MediaSelfTest::quoted(texts[i]);
    }
    return list + "]";
}

} // namespace

// The base class is initialised before the member, so `message` is still whole when it is quoted
// and is moved from afterwards.
MediaSelfTest::TestError::TestError(std::string message)
    : Error("failed(" + quoted(message) + ")"), message_(std::move(message)) {}

MediaSelfTest::TestError MediaSelfTest::TestError::failed(std::string message) {
    return TestError(std::move(message));
}

std::string MediaSelfTest::quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\0': out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

int MediaSelfTest::run() { return run(Options{}); }

int MediaSelfTest::run(const Options& options) {
    std::ostream& output = options.output != nullptr ? *options.output : std::cout;
    // Declared outside the first try block because the later handlers name the folder in their
    // message.
    std::filesystem::path artifacts;
    try {
        const std::filesystem::path base =
            options.temporaryFolder.empty() ? temporaryFolder() : options.temporaryFolder;
        artifacts = base / ("Mirvak-selftest-" + Uuid::random().text());
        std::error_code error;
        std::filesystem::create_directories(artifacts, error);
        if (error) {
            output << PosixError(error.value(), artifacts.string(), "Cannot create the self-test folder").description()
                   << std::endl;
            return 1;
        }
    } catch (const std::exception& error) {
        output << describe(error) << std::endl;
        return 1;
    } catch (...) {
        output << "Cannot create the self-test folder" << std::endl;
        return 1;
    }
    // A verdict whatever goes wrong: the process's status must say so, and
    // the artifacts stay for inspection.
    try {
        return runIn(artifacts, options, output);
    } catch (const std::exception& error) {
        output << "FAIL: " << describe(error) << ". Artifacts: " << artifacts.string() << std::endl;
        return 1;
    } catch (...) {
        output << "FAIL: unknown error. Artifacts: " << artifacts.string() << std::endl;
        return 1;
    }
}

int MediaSelfTest::runIn(const std::filesystem::path& artifacts, const Options& options, std::ostream& output) {

    auto queue = std::make_shared<SerialExecutor>();
    auto group = std::make_shared<DispatchGroup>();
    std::vector<Segment> segments; // touched on `queue` only
    std::vector<std::string> faults;

    // Host start, queue and group are the same for all three writers: one time base, one thread
    // for the callbacks' list, and one group that tells when the work of all three is done.
    auto makeWriter = [&](const Source& source) {
        SegmentWriter::Configuration configuration;
        configuration.source = source;
        configuration.directory = artifacts;
        configuration.hostStart = hostStart;
        configuration.queue = queue;
        configuration.group = group;
        configuration.quality = RecordingQuality::standard().normalized();
        configuration.commit = [&segments](const Segment& segment) { segments.push_back(segment); };
        configuration.formatChanged = [](const std::string&) {};
        configuration.fault = [&faults](const std::string& text) { faults.push_back(text); };
        configuration.health = TrackHealth(source.id);
        return SegmentWriter::make(std::move(configuration));
    };
    std::shared_ptr<SegmentWriter> video = makeWriter(videoSource);
    std::shared_ptr<SegmentWriter> remote = makeWriter(remoteSource);
    std::shared_ptr<SegmentWriter> mic = makeWriter(micSource);
    // At one second each, 2.4 s of material is cut into two full segments and a short third, so
    // three writers give the nine files that `verify` expects.
    for (auto* writer : {&video, &remote, &mic}) {
        (*writer)->setSegmentSeconds(1.0);
    }

    // The first verdict counts; a failing feed and a late check may both
    // try to give one.
    std::promise<int> verdict;
    std::once_flag given;
    // Setting a promise twice throws, so both lambdas go through the same flag.
    auto give = [&](int status) { std::call_once(given, [&] { verdict.set_value(status); }); };
    // Printing inside the guarded call keeps a later failure silent once a verdict stands.
    auto fail = [&](const std::string& text) {
        std::call_once(given, [&] {
            output << "FAIL: " << text << ". Artifacts: " << artifacts.string() << std::endl;
            verdict.set_value(1);
        });
    };

    // Runs on the queue. Each failed check throws, and the handlers below turn that into the
    // verdict and return before the folder is removed.
    auto verify = [&] {
        try {
            if (options.beforeVerification) {
                options.beforeVerification(artifacts, segments, faults);
            }
            if (!faults.empty() || segments.size() != 9) {
                throw TestError::failed(fmt::format("{} segments, faults: {}", segments.size(), listed(faults)));
            }
            for (const Segment& segment : segments) {
                const std::filesystem::path file = artifacts / segment.file;
                // The hash is computed anew from the file on disk and compared with the one the
                // writer recorded at commit.
                if (Archive::hash(file) != segment.sha256) {
                    throw TestError::failed("Hash mismatch");
                }
                MediaAsset asset = MediaAsset::load(file);
                // Written as a negated comparison so that a NaN duration fails too.
                if (!(asset.duration().seconds() > 0)) {
                    throw TestError::failed("Unplayable segment");
                }
                if (!asset.isPlayable()) {
                    throw TestError::failed("Unplayable segment");
                }
            }
            // The meeting starts at the writers' `hostStart`, so the sources keep their offsets of
            // 0, 0.2 and 0.4 s in the composition.
            Meeting meeting("Synthetic", hostStart, {videoSource, remoteSource, micSource}, micSource.id);
            meeting.segments = segments;
            ArchiveEntry entry(artifacts, meeting);
            double duration = makePlaybackComposition(entry, micSource.id).duration().seconds();
            // Passes strictly between 2.65 and 2.95 s; NaN fails.
            if (!(std::fabs(duration - expectedDuration) < durationTolerance)) {
                throw TestError::failed(fmt::format("Composition duration {}", duration));
            }
            output << fmt::format("PASS: 9 independently playable video/audio/microphone segments, hashes "
                                  "verified, synchronized composition {}s",
                                  duration)
                   << std::endl;
        } catch (const std::exception& error) {
            fail(describe(error));
            return;
        } catch (...) {
            fail("unknown error");
            return;
        }
        // This lies outside the try block, so the removal reports through an error code: an
        // exception here would skip both `give` and `fail` and leave the caller waiting.
        std::error_code removal;
        std::filesystem::remove_all(artifacts, removal);
        if (removal) {
            fail(PosixError(removal.value(), artifacts.string(), "Cannot remove the self-test folder").description());
            return;
        }
        give(0);
    };

    std::thread feed([&] {
        try {
            for (int i = 0; i < frameCount; ++i) {
                MediaSample frame = syntheticFrame(i);
                // Waiting for each step keeps the feed in line with the queue: the next frame is
                // made after all three appends have returned. The lambda is mutable so that the
                // frame can be moved on instead of copied.
                queue
                    ->submit([&, i, frame = std::move(frame)]() mutable {
                        video->append(std::move(frame));
                        remote->append(syntheticSilence(4'809'600 + 3200LL * i)); // i/15 + 100.2 s
                        mic->append(syntheticSilence(4'819'200 + 3200LL * i));    // i/15 + 100.4 s
                    })
                    .get();
                // The pauses add up to 0.9 s for 2.4 s of material. Positions come from the sample
                // stamps, not from the clock.
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            // Ends the short third segment of each writer, on the queue and behind the last
            // append.
            queue
                ->submit([&] {
                    video->finishSegment();
                    remote->finishSegment();
                    mic->finishSegment();
                })
                .get();
            // The checks go back to the queue because `segments` belongs to it.
            group->notify([&] { queue->submit(verify); });
        } catch (const std::exception& error) {
            fail(describe(error));
        } catch (...) {
            fail("unknown error");
        }
    });

    int status = verdict.get_future().get();
    // The thread refers to locals of this function and must end before they do.
    feed.join();
    // The writers' last tasks may still be queued behind the verdict.
    queue->submit([] {}).wait();
    return status;
}

} // namespace mirvak
