// The preview loader over real meeting folders: poster frames decoded from
// segments ffmpeg wrote, the placeholders' cases, cancellation and caching.
#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/archive/ArchivePosterFrame.h"
#include "Mirvak/archive/ArchiveThumbnailView.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>

#include <fstream>
#include <sys/stat.h>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Runs ffmpeg to its end and turns any unsuccessful exit into an exception. Callers pass what
// differs: the inputs, the codec options and, last, the output file, since ffmpeg reads its
// options by position.
void ffmpeg(const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    // -nostdin keeps ffmpeg from reading the test's own input, and -y overwrites an output without
    // asking; either could otherwise stall the run. At loglevel error the captured text holds just
    // the reason, which goes into the exception below.
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    const ChildProcess::Output output = ChildProcess::run(options);
    if (!output.status.succeeded()) {
        throw std::runtime_error("ffmpeg failed: " + output.standardError);
    }
}

// One folder holding a 2-s H.264 segment of testsrc (640x360), a segment of
// garbage, and a microphone segment.
class ArchivePreviewLoaderTest : public testing::Test {
protected:
    // Runs once before the suite's first test, so the encoding is paid for once and the tests
    // share the files. A test that adds something to the folder, such as fifo.mov or summaries,
    // has to remove it again. The rotated copy comes last because it is made from video.mov.
    static void SetUpTestSuite() {
        folder_ = new test::TemporaryFolder();
        // testsrc produces RGB, so yuv420p is asked for to keep libx264 from choosing a 4:4:4
        // format. The 16:9 shape matters to the tests that expect exactly 480x270 or 160x90.
        ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=2:size=640x360:rate=15", "-c:v", "libx264", "-preset",
                "ultrafast", "-pix_fmt", "yuv420p", (folder_->path() / "video.mov").string()});
        // Sound with no picture. It is the microphone segment of the meetings built below, and
        // also the readable file from which no poster frame can come.
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac",
                (folder_->path() / "mic.mov").string()});
        // The file exists and is not empty, so it fails in decoding and not for being absent; the
        // failure-limit cases depend on that difference. The temporary stream is closed at the end
        // of the statement, before a test can read the file.
        std::ofstream(folder_->path() / "corrupt.mov") << std::string(4096, 'x');
        // Red for half a second, then blue: 1.2 s in all.
        ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x36:rate=25:duration=0.5", "-f", "lavfi", "-i",
                "color=blue:size=64x36:rate=25:duration=0.7", "-filter_complex", "[0][1]concat=n=2:v=1:a=0",
                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                (folder_->path() / "redblue.mov").string()});
        // Frames of 16x16 decode quickly, which the eviction test needs: it fills the whole
        // thumbnail cache and then asks for one more.
        ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=1:size=16x16:rate=10", "-c:v", "libx264", "-preset",
                "ultrafast", "-pix_fmt", "yuv420p", (folder_->path() / "tiny.mov").string()});
        // The landscape segment, to be shown turned a quarter.
        ffmpeg({"-i", (folder_->path() / "video.mov").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                (folder_->path() / "rotated.mov").string()});
    }
    // The folder is shared by the suite through a static pointer, so it is released here and not
    // in a test's own teardown, where the next test would lose its media.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // A meeting of this folder whose video segments are `files` in order.
    static ArchiveEntry meetingWith(const std::vector<std::string>& videoFiles, bool withVideoSource = true,
                                    double videoDuration = 2) {
        // The microphone source is there in either case, so a meeting without video still has a
        // source and a segment. Passing false leaves out the "display" source alone; any files
        // named would still be added, so such calls pass an empty list.
        std::vector<Source> sources{{"mic", "Microphone", "microphone"}};
        if (withVideoSource) {
            sources.push_back({"display", "Window", "video"});
        }
        Meeting meeting("Design review", 0, sources);
        // The microphone segment comes first, so a loader looking for video has to pass over a
        // segment of another source.
        Segment mic;
        mic.id = "m";
        mic.sourceID = "mic";
        mic.file = "mic.mov";
        mic.duration = 2;
        meeting.segments.push_back(mic);
        double start = 0;
        for (const std::string& file : videoFiles) {
            Segment segment;
            // The microphone segment is already in the list, so its size is 1 for the first video
            // file: the ids run v1, v2, v3.
            segment.id = "v" + std::to_string(meeting.segments.size());
            segment.sourceID = "display";
            segment.file = file;
            segment.start = start;
            segment.duration = videoDuration;
            // Segments follow one another without gaps: three files at the default 2 s start at 0,
            // 2 and 4. The duration is the one the caller claims and is not read from the file, so
            // corrupt.mov has one too.
            start += videoDuration;
            meeting.segments.push_back(segment);
        }
        return ArchiveEntry(folder_->path(), meeting);
    }

    // Set between SetUpTestSuite and TearDownTestSuite and null outside them; meetingWith
    // dereferences it, so it can be called from a running test but not from a static initialiser.
    static test::TemporaryFolder* folder_;
};

test::TemporaryFolder* ArchivePreviewLoaderTest::folder_ = nullptr;

TEST_F(ArchivePreviewLoaderTest, PosterFrameIsDecodedAndFitsTheBox) {
    ArchivePreviewLoader loader;
    const std::optional<QImage> frame = loader.thumbnail(meetingWith({"video.mov"}), 1).get();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(480, 270)); // 640x360 scaled to fit, aspect kept
    // testsrc is colourful, not a blank frame.
    std::set<QRgb> colours;
    // Samples the middle row at every 40th pixel, 12 samples over a width of 480. A blank frame
    // would give one colour, so more than four shows that a picture was decoded.
    for (int x = 0; x < frame->width(); x += 40) {
        colours.insert(frame->pixel(x, frame->height() / 2));
    }
    EXPECT_GT(colours.size(), 4u);
}

TEST_F(ArchivePreviewLoaderTest, FramesThatCannotBeMadeGiveNothing) {
    // name, video segment files, whether the meeting has a video source
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool videoSource;
        bool expectFrame;
    };
    // The last three rows fix the limit on failures. One corrupt file is passed over; absent,
    // corrupt, corrupt makes two failures, since the absent one is not counted, and video.mov is
    // still reached; three corrupt files end the search before the readable fourth.
    const std::vector<Case> cases = {
        {"microphoneOnly", {}, false, false},
        {"corruptSegment", {"corrupt.mov"}, true, false},
        {"missingFile", {"absent.mov"}, true, false},
        {"unsafeName", {"../video.mov"}, true, false},
        {"corruptThenReadable", {"corrupt.mov", "video.mov"}, true, true},
        {"missingDoesNotCountAsFailure", {"absent.mov", "corrupt.mov", "corrupt.mov", "video.mov"}, true, true},
        {"threeFailuresGiveUp", {"corrupt.mov", "corrupt.mov", "corrupt.mov", "video.mov"}, true, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new loader for each case, so a frame cached by one row cannot answer another.
        ArchivePreviewLoader loader;
        EXPECT_EQ(loader.thumbnail(meetingWith(each.files, each.videoSource), 1).get().has_value(), each.expectFrame);
    }
}

TEST_F(ArchivePreviewLoaderTest, CancelledRequestsGiveNothingAndCacheNothing) {
    ArchivePreviewLoader loader;
    const ArchiveEntry entry = meetingWith({"video.mov"});
    std::stop_source cancelled;
    // The stop is requested before the calls, so the outcome does not depend on how fast a worker
    // thread is. Cancelling during decoding has its own test below.
    cancelled.request_stop();
    EXPECT_FALSE(loader.thumbnail(entry, 1, cancelled.get_token()).get());
    // A cancelled description is answered with the ordinary "no summary" text, not an exception or
    // an empty string, so a caller can show it as it stands.
    EXPECT_EQ(loader.description(entry, 1, cancelled.get_token()).get(), ArchivePreviewLoader::noSummary);
    // Not cached as nothing: the next request makes the frame.
    EXPECT_TRUE(loader.thumbnail(entry, 1).get());
    // Cached now: a cancelled request for the same key still gets it.
    EXPECT_TRUE(loader.thumbnail(entry, 1, cancelled.get_token()).get());
    EXPECT_FALSE(loader.thumbnail(entry, 2, cancelled.get_token()).get()) << "another revision is another key";
}

TEST_F(ArchivePreviewLoaderTest, AMeetingWithoutSummariesIsDescribedAsSuch) {
    ArchivePreviewLoader loader;
    EXPECT_EQ(loader.description(meetingWith({"video.mov"}), 1).get(), "No summary yet.");
    // An unreadable summaries folder reads as no summary.
    fs::create_directories(folder_->path() / "summaries" / "broken");
    // Revision 2 makes a new key, so the folder with the broken entry is really looked at and the
    // answer for revision 1 is not just repeated.
    EXPECT_EQ(loader.description(meetingWith({"video.mov"}), 2).get(), "No summary yet.");
    // The folder belongs to the whole suite; a leftover summaries directory would be seen by later
    // tests that expect none.
    fs::remove_all(folder_->path() / "summaries");
}

TEST_F(ArchivePreviewLoaderTest, PosterFrameBeyondTheEndIsTheLastFrame) {
    // Asks for the picture at 30 s of a 2-s file. The box has the source's 16:9 shape, so the
    // frame fills it exactly: 640x360 divided by four.
    const auto frame = ArchivePosterFrame::make(folder_->path() / "video.mov", 30, QSize(160, 90));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(160, 90));
    EXPECT_FALSE(ArchivePosterFrame::make(folder_->path() / "mic.mov", 1, QSize(160, 90)));
}

// Waits for something that needs the event loop, such as a widget receiving its answer: up to 500
// rounds of 10 ms, about five seconds. The condition is tested once more at the end, so one that
// comes true during the last wait still counts; it must therefore be harmless to call repeatedly.
bool settles(const std::function<bool()>& done) {
    for (int round = 0; round < 500 && !done(); ++round) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
    return done();
}

TEST_F(ArchivePreviewLoaderTest, TheTileLoadsWhenShownAndAgainOnlyForANewKey) {
    std::atomic<int> requests = 0;
    // The first hook counts the requests the loader takes up. It runs off the test's thread, hence
    // the atomic counter.
    ArchivePreviewLoader loader([&] { ++requests; });
    ArchiveEntry entry = meetingWith({"video.mov"});
    ArchiveThumbnailView tile(entry, 1, &loader);
    tile.resize(160, 90);
    // Building the tile and giving it a size starts no load; showing it does.
    EXPECT_FALSE(tile.loaded());
    EXPECT_EQ(tile.accessibleName(), "Recording preview: Design review");
    tile.show();
    ASSERT_TRUE(settles([&] { return tile.loaded(); }));
    ASSERT_TRUE(tile.thumbnail());
    EXPECT_EQ(tile.accessibleName(), "Recording preview: Design review");

    // A new title alone redraws without a load.
    Meeting renamed = entry.meeting.withTitle("   ");
    // The directory and the revision stay the same, so the key does too and the frame already held
    // is kept. A title of blanks shows up as "Untitled meeting".
    tile.setEntry(ArchiveEntry(entry.directory, renamed), 1);
    EXPECT_TRUE(tile.loaded());
    EXPECT_EQ(tile.accessibleName(), "Recording preview: Untitled meeting");
    EXPECT_EQ(requests, 1);

    // A new revision passes through the placeholder again.
    tile.setEntry(ArchiveEntry(entry.directory, renamed), 2);
    // The old frame is dropped inside setEntry itself: no events have been processed between the
    // call and these two checks.
    EXPECT_FALSE(tile.loaded());
    EXPECT_FALSE(tile.thumbnail());
    ASSERT_TRUE(settles([&] { return tile.loaded(); }));
    EXPECT_TRUE(tile.thumbnail());
    EXPECT_EQ(requests, 2);
}

TEST_F(ArchivePreviewLoaderTest, ATileHiddenBeforeTheAnswerStoresNothing) {
    // The mutex, the condition and the flag are declared before the loader because its hook uses
    // them; locals are destroyed in reverse order, so they outlive the loader.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> asked = 0;
    ArchivePreviewLoader loader([&] {
        ++asked;
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
    });
    ArchiveThumbnailView tile(meetingWith({"video.mov"}), 1, &loader);
    tile.show();
    // Waits until the request is held inside the hook. Hiding the tile earlier could mean that no
    // request had been made, and the test would pass without checking anything.
    ASSERT_TRUE(settles([&] { return asked > 0; }));
    tile.hide();
    {
        // The flag changes under the mutex, so the waiting hook cannot test it, miss the change
        // and then sleep through the notification. It stays true, which lets the later request
        // straight through.
        std::lock_guard lock(mutex);
        open = true;
    }
    opened.notify_all();
    // Every answer has arrived once the loader answers a later request.
    std::future<std::string> later = loader.description(meetingWith({}), 9);
    ASSERT_TRUE(settles([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // An answer may still be queued for the GUI thread, so events are run before the checks;
    // without this the tile could look empty merely because nothing had been delivered.
    QApplication::processEvents();
    QTest::qWait(20);
    EXPECT_FALSE(tile.loaded());
    EXPECT_FALSE(tile.thumbnail());
    EXPECT_EQ(tile.accessibleName(), "Recording preview: Design review");
}

// A gate the test opens; waiting threads give up after a while so that a
// fault fails the test rather than hanging it.
class Gate {
public:
    // Opening is for good: nothing resets the flag, so threads that arrive later pass without
    // waiting. The lock is released before the notification, so a woken thread need not wait for
    // it.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // An empty stop token can never be stopped, so just the opening of the gate or the 20-second
    // limit ends this wait.
    void arrive() { arriveAndHold({}); }
    // Arrives, then holds until the gate opens or `stop` is requested.
    void arriveAndHold(std::stop_token stop) {
        // The arrival is counted and announced before the wait begins, which is what lets
        // waitForArrivals return while this thread is held. Waiting releases the mutex, so a
        // second thread can arrive meanwhile.
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        // The result is ignored: the caller goes on whether the gate opened, a stop was requested
        // or the time ran out, and the test's own checks tell these apart.
        changed_.wait_for(lock, std::move(stop), std::chrono::seconds(20), [this] { return open_; });
    }
    // Counts arrivals since the gate was made, not the threads held at this moment, so it stays
    // true after they have left. False means that 20 s passed without enough of them.
    bool waitForArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ >= count; });
    }

private:
    std::mutex mutex_;
    // The "any" variant is needed because its waits accept a stop token; std::condition_variable's
    // do not. Held threads and the waiting test share it with different conditions, so changes use
    // notify_all: waking one thread might pick the wrong one.
    std::condition_variable_any changed_;
    int arrived_ = 0;
    bool open_ = false;
};

// Takes the future over, so a named one has to be moved in and is spent afterwards. The 30 s
// exceed the gate's 20 s, so a gate that was not opened lets go before this check fails. get()
// rethrows what the future holds, a broken promise included.
template <class T>
T answered(std::future<T> future) {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
}

QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

TEST_F(ArchivePreviewLoaderTest, TheFrameIsTakenHalfwayIntoAShortSegment) {
    ArchivePreviewLoader loader;
    // The claimed duration of 1.2 s puts the halfway point at 0.6 s, in the blue part; a frame
    // from the start would be red. The limits of 200 and 60 leave room for lossy coding and colour
    // conversion.
    const std::optional<QImage> frame = answered(loader.thumbnail(meetingWith({"redblue.mov"}, true, 1.2), 1));
    ASSERT_TRUE(frame);
    EXPECT_GT(centre(*frame).blue(), 200) << "0.6 s is past the red half second";
    EXPECT_LT(centre(*frame).red(), 60);
}

TEST_F(ArchivePreviewLoaderTest, ADisplayRotationGivesAPortraitFrame) {
    ArchivePreviewLoader loader;
    const std::optional<QImage> frame = answered(loader.thumbnail(meetingWith({"rotated.mov"}), 1));
    ASSERT_TRUE(frame);
    // 360x640 shown, fitted into 480x270.
    EXPECT_EQ(frame->height(), 270);
    // The height limits the fit: 360 x 270 / 640 is 151.875, so 151 and 152 are both accepted. The
    // stored pixels are still landscape, and a reader ignoring the rotation would return 480x270.
    EXPECT_NEAR(frame->width(), 152, 1);
}

TEST_F(ArchivePreviewLoaderTest, AFifoNamedLikeASegmentIsSkippedAtOnce) {
    const fs::path fifo = folder_->path() / "fifo.mov";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<int> decoded = 0;
    // The second hook runs once for each file whose decoding is tried, so its count shows which
    // segments got that far.
    ArchivePreviewLoader loader({}, [&](const std::stop_token&) { ++decoded; });
    // Nobody writes the FIFO: opening it for reading would wait forever.
    EXPECT_TRUE(answered(loader.thumbnail(meetingWith({"fifo.mov", "corrupt.mov", "corrupt.mov", "video.mov"}), 1)))
        << "the FIFO is no failure";
    // Two corrupt files and video.mov; the FIFO did not reach the decoder. Had it counted as a
    // failure, it would have been the first of three and video.mov would not have been tried.
    EXPECT_EQ(decoded, 3);
    fs::remove(fifo);
}

TEST_F(ArchivePreviewLoaderTest, WhatGivesNoFrameIsNotCached) {
    std::atomic<int> decoded = 0;
    ArchivePreviewLoader loader({}, [&](const std::stop_token&) { ++decoded; });
    const ArchiveEntry failing = meetingWith({"corrupt.mov", "corrupt.mov", "corrupt.mov", "video.mov"});
    EXPECT_FALSE(answered(loader.thumbnail(failing, 1)));
    EXPECT_EQ(decoded, 3) << "three failed files are the most tried";
    const ArchiveEntry audioOnly = meetingWith({}, false);
    for (int ask = 0; ask < 2; ++ask) {
        // A meeting without video is asked twice and adds nothing to the decode count, since it
        // has no file to try. That keeps the sum below at 3 + 3.
        EXPECT_FALSE(answered(loader.thumbnail(audioOnly, 1)));
    }
    EXPECT_TRUE(loader.cachedThumbnailKeys().empty());
    EXPECT_FALSE(answered(loader.thumbnail(failing, 1)));
    EXPECT_EQ(decoded, 6) << "looked at again on the next call";
}

TEST_F(ArchivePreviewLoaderTest, CancellingWhileDecodingCachesNothing) {
    Gate decoding;
    ArchivePreviewLoader loader({}, [&](const std::stop_token&) { decoding.arrive(); });
    const ArchiveEntry entry = meetingWith({"video.mov"});
    std::stop_source cancel;
    std::future<std::optional<QImage>> frame = loader.thumbnail(entry, 1, cancel.get_token());
    // The request must be inside decoding before it is cancelled; otherwise this would repeat the
    // case of a request cancelled in advance.
    ASSERT_TRUE(decoding.waitForArrivals(1));
    // Descriptions are answered meanwhile: they never wait behind decoding.
    EXPECT_EQ(answered(loader.description(entry, 1)), ArchivePreviewLoader::noSummary);
    // The stop comes before the gate opens. In the other order the decoder could finish and cache
    // its frame before seeing the stop.
    cancel.request_stop();
    decoding.open();
    EXPECT_FALSE(answered(std::move(frame)));
    EXPECT_TRUE(loader.cachedThumbnailKeys().empty());
}

TEST_F(ArchivePreviewLoaderTest, ALoaderGoingAwayAnswersItsPendingRequests) {
    // Both decoders are held until the loader closes them, so that the
    // close, not the gate, is what ends their decoding.
    Gate decoding;
    auto loader = std::make_unique<ArchivePreviewLoader>(
        std::function<void()>{}, [&](const std::stop_token& stop) { decoding.arriveAndHold(stop); });
    const ArchiveEntry entry = meetingWith({"video.mov"});
    std::future<std::optional<QImage>> decoded = loader->thumbnail(entry, 1);
    std::future<std::optional<QImage>> queued = loader->thumbnail(entry, 2);
    std::future<std::optional<QImage>> waiting = loader->thumbnail(entry, 3);
    // Three revisions are three keys, so none can be answered from another's frame. Two arrivals
    // mean that both decoding threads are occupied and the remaining request is still waiting its
    // turn.
    ASSERT_TRUE(decoding.waitForArrivals(2));
    // Destroys the loader while its threads are held. The gate is not opened in this test, so they
    // are released by the stop the loader requests; without it they would hold for the full 20 s.
    loader.reset();
    for (std::future<std::optional<QImage>>* answer : {&decoded, &queued, &waiting}) {
        // A promise destroyed without a value makes get() throw std::future_error, so the absence
        // of an exception shows that each request was really answered, even the one not yet
        // started.
        EXPECT_NO_THROW(EXPECT_FALSE(answered(std::move(*answer)))) << "no frame, and no broken promise";
    }
}

TEST_F(ArchivePreviewLoaderTest, TwoRequestsForOneKeyAtOnceCacheItOnce) {
    Gate decoding;
    ArchivePreviewLoader loader({}, [&](const std::stop_token&) { decoding.arrive(); });
    const ArchiveEntry entry = meetingWith({"tiny.mov"});
    std::future<std::optional<QImage>> first = loader.thumbnail(entry, 1);
    std::future<std::optional<QImage>> second = loader.thumbnail(entry, 1);
    // With both held before either can store a frame, neither finds the other's result in the
    // cache, and two finished frames then compete for one key.
    ASSERT_TRUE(decoding.waitForArrivals(2)) << "both decode at once, on the two threads";
    decoding.open();
    EXPECT_TRUE(answered(std::move(first)));
    EXPECT_TRUE(answered(std::move(second)));
    EXPECT_EQ(loader.cachedThumbnailKeys(), std::vector<std::string>{entry.id() + "@1"});
}

TEST_F(ArchivePreviewLoaderTest, TheOldestInsertedIsEvictedEvenWhenJustRead) {
    ArchivePreviewLoader loader;
    const ArchiveEntry entry = meetingWith({"tiny.mov"});
    const auto key = [&](int revision) { return entry.id() + "@" + std::to_string(revision); };
    // descriptions or frames, capacity
    for (const bool frames : {false, true}) {
        SCOPED_TRACE(frames ? "frames" : "descriptions");
        const int capacity = static_cast<int>(frames ? ArchivePreviewLoader::thumbnailCapacity
                                                     : ArchivePreviewLoader::descriptionCapacity);
        const auto ask = [&](int revision) {
            if (frames) {
                EXPECT_TRUE(answered(loader.thumbnail(entry, revision)));
            } else {
                // The meeting has no summary, yet its "No summary yet." text takes a place in the
                // cache, unlike a missing frame, which is not stored.
                answered(loader.description(entry, revision));
            }
        };
        for (int revision = 1; revision <= capacity; ++revision) {
            ask(revision);
            ask(1); // a hit does not make the first younger
        }
        // One key more than fits. Revision 1 was read last but inserted first, so it goes and 2 to
        // capacity + 1 remain. A cache ordered by last use would have kept 1 and dropped 2.
        ask(capacity + 1);
        const std::vector<std::string> keys = frames ? loader.cachedThumbnailKeys() : loader.cachedDescriptionKeys();
        ASSERT_EQ(keys.size(), static_cast<std::size_t>(capacity));
        EXPECT_EQ(keys.front(), key(2));
        EXPECT_EQ(keys.back(), key(capacity + 1));
    }
}

// A summary made as the summary job makes it: the input snapshot queued,
// then the document generated over that evidence.
SummaryDocument addSummary(const fs::path& meetingFolder, const std::string& meetingID,
                           const TranscriptDocument& transcript, const std::string& id, const std::string& overview,
                           const std::string& createdAt, std::optional<std::string> speakerProfileID = std::nullopt,
                           const std::function<void(SummaryDocument&)>& edit = {}) {
    // The catalog lies beside the meeting folder, in the library, so successive summaries of one
    // meeting use the same database.
    Catalog catalog(meetingFolder.parent_path() / "catalog.sqlite");
    SummaryPlanner::enqueue({transcript}, meetingFolder, "model", "model-fp", catalog);
    // The quote is a literal piece of the transcript's sentence, "The budget meeting starts
    // tomorrow.", so it can be found in the evidence. The overview is pasted into the JSON
    // unescaped and must hold no quotation marks or backslashes.
    const std::string answer = R"({"title": "T", "overview": {"text": ")" + overview +
                               R"(", "evidence": [{"id": "e0", "quote": "budget meeting starts tomorrow"}],
        "owner": null, "deadline": null}, "topics": [], "decisions": [], "actions": [], "questions": []})";
    // The fingerprint is taken over the same transcript that was enqueued, which ties the summary
    // to its saved input. Changing either one makes the summary invalid, as two tests below do on
    // purpose.
    SummaryDocument summary = SummaryDocument::generate(id, answer, SummaryEvidence::transcripts({transcript}),
                                                        meetingID, "model", "model-fp",
                                                        SummaryPlanner::fingerprint({transcript}, "summary/4"));
    // A fixed date in place of the clock's decides which summary is newest, however quickly they
    // are made one after another.
    summary.createdAt = Date::parseISO8601(createdAt);
    summary.speakerProfileID = std::move(speakerProfileID);
    // Runs last before saving, so a test can spoil any field of an otherwise valid summary. An
    // empty function must be skipped, as calling it would throw.
    if (edit) {
        edit(summary);
    }
    SummaryArtifacts::save(summary, meetingFolder);
    return summary;
}

TEST(ArchivePreviewLoaderDescriptionTest, TheNewestValidSummaryOfTheWholeMeetingDescribesIt) {
    test::TemporaryFolder library;
    Meeting meeting("Budget", 0, {{"mic", "Mic", "microphone"}});
    meeting.state = SessionState::finalized;
    const fs::path folder = Archive(library.path()).create(meeting);
    TranscriptDocument transcript("R1", meeting.id(), "mic", "model", "en",
                                  {{"u1", 0, 4, "The budget meeting starts tomorrow.", std::nullopt, std::nullopt}});
    TranscriptArtifacts::save(transcript, folder);
    addSummary(folder, meeting.id(), transcript, "S1", "Older overview.", "2025-03-04T10:00:00Z");
    addSummary(folder, meeting.id(), transcript, "S2", "Newest overview.", "2025-03-05T10:00:00Z");
    // One speaker's summary never describes the meeting, however new.
    addSummary(folder, meeting.id(), transcript, "S3", "One speaker.", "2025-03-06T10:00:00Z", "P1");
    const ArchiveEntry entry(folder, meeting);

    ArchivePreviewLoader loader;
    EXPECT_EQ(loader.description(entry, 1).get(), "Newest overview.");
    // Cached under the revision: a changed folder shows with the next one.
    for (const auto& file : fs::directory_iterator(SummaryPlanner::inputsDirectory(folder))) {
        std::ofstream(file.path()) << "{}"; // the snapshot no longer proves either summary
    }
    // Both summaries have just lost their proof, but revision 1 is answered from the cache.
    // Revision 2 reads the folder again and finds nothing valid, so the older summary does not
    // step in either.
    EXPECT_EQ(loader.description(entry, 1).get(), "Newest overview.");
    EXPECT_EQ(loader.description(entry, 2).get(), "No summary yet.");
}

TEST(ArchivePreviewLoaderDescriptionTest, OnlyAValidSummaryOfThisMeetingDescribesIt) {
    // name, what the newer summary (after a valid "Older overview.") is
    // made into, the description
    struct Case {
        const char* name;
        bool withSummaries;
        std::function<void(SummaryDocument&)> newer;
        std::optional<std::string> newerSpeaker;
        const char* description;
    };
    // Rows that spoil the newer summary expect the older one, not "No summary yet.": a rejected
    // summary is passed over and the search goes on.
    const std::vector<Case> cases = {
        {"no summaries", false, {}, std::nullopt, "No summary yet."},
        {"a valid newer summary", true, {}, std::nullopt, "Newer overview."},
        {"a newer one failing validation",
         true,
         [](SummaryDocument& summary) { summary.inputFingerprint = "not-the-saved-input"; },
         std::nullopt,
         "Older overview."},
        {"a newer one of one speaker", true, {}, "P1", "Older overview."},
        {"a newer one naming another meeting",
         true,
         [](SummaryDocument& summary) { summary.meetingID = "ANOTHER-MEETING"; },
         std::nullopt,
         "Older overview."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A library of its own for each case, so no summary or catalog entry of one row is seen by
        // the next.
        test::TemporaryFolder library;
        Meeting meeting("Budget", 0, {{"mic", "Mic", "microphone"}});
        meeting.state = SessionState::finalized;
        const fs::path folder = Archive(library.path()).create(meeting);
        TranscriptDocument transcript("R1", meeting.id(), "mic", "model", "en",
                                      {{"u1", 0, 4, "The budget meeting starts tomorrow.", std::nullopt, std::nullopt}});
        TranscriptArtifacts::save(transcript, folder);
        if (each.withSummaries) {
            addSummary(folder, meeting.id(), transcript, "S1", "Older overview.", "2025-03-04T10:00:00Z");
            addSummary(folder, meeting.id(), transcript, "S2", "Newer overview.", "2025-03-05T10:00:00Z",
                       each.newerSpeaker, each.newer);
        }
        const ArchiveEntry entry(folder, meeting);
        ArchivePreviewLoader loader;
        EXPECT_EQ(answered(loader.description(entry, 4)), each.description);
        // The same question again: the answer must not change, and the check below shows that it
        // added no second key.
        EXPECT_EQ(answered(loader.description(entry, 4)), each.description);
        EXPECT_EQ(loader.cachedDescriptionKeys(), std::vector<std::string>{meeting.id() + "@4"}) << "cached once";
        EXPECT_EQ(answered(loader.description(entry, 5)), each.description);
        EXPECT_EQ(loader.cachedDescriptionKeys(), (std::vector<std::string>{meeting.id() + "@4", meeting.id() + "@5"}))
            << "another revision is computed again";
    }
}

} // namespace
} // namespace mirvak
