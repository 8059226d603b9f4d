// The review's player on a meeting that the real capture worker recorded
// (a test window's picture with a 440 Hz tone, a microphone at 880 Hz),
// with one microphone segment of the other channel layout added after it,
// played by a real libmpv into a private null sink: both tones are heard,
// seeks just before the microphone's change of layout play on, a far seek
// lands on the right tone, skip silence jumps over a planned silence, the
// picture shows, and broken input is told, not fatal.

#include "Mirvak/catalog/MediaAsset.h"
#include "Mirvak/catalog/MpvMediaPlayer.h"
#include "Mirvak/catalog/PlaybackFillers.h"
#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/catalog/PlayerItemAssembly.h"
#include "Mirvak/review/RecordingPlayerView.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "Mirvak/review/SilenceSkipController.h"
#include "MirvakCore/search/SilenceSkipPlanner.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/SinkRecorder.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/app/ToneAnalysis.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int rate = 48000;
// The added stereo segment: a tone per step.
constexpr double stepSeconds = 1.5;
constexpr double steps[] = {500, 700, 1000, 1300};

void run(const std::vector<std::string>& arguments) {
    TestProcess process(arguments);
    ASSERT_TRUE(process.waitForExit(60s)) << arguments.back();
}

// Appends a microphone segment of stepped tones at `start` with `channels`
// channels, with its sidecar and manifest entry, as the capture worker
// would commit it.
void addMicrophoneSegment(const fs::path& folder, const std::string& sourceID, double start, int channels) {
    const std::string name = Uuid::random().text() + ".mov";
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error"};
    std::string graph;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        arguments.insert(arguments.end(),
                         {"-f", "lavfi", "-i", fmt::format("sine=f={}:d={}:sample_rate={}", steps[i], stepSeconds, rate)});
        graph += fmt::format("[{}]", i);
    }
    graph += fmt::format("concat=n={}:v=0:a=1,aformat=channel_layouts={}", std::size(steps),
                         channels == 1 ? "mono" : "stereo");
    arguments.insert(arguments.end(), {"-filter_complex", graph, "-c:a", "aac", "-ar", std::to_string(rate),
                                       (folder / name).string()});
    run(arguments);

    Meeting meeting = Archive::read(folder);
    Segment segment;
    segment.id = Uuid::random().text();
    segment.sourceID = sourceID;
    segment.file = name;
    segment.start = start;
    segment.duration = stepSeconds * std::size(steps);
    segment.bytes = static_cast<std::int64_t>(fs::file_size(folder / name));
    segment.sha256 = Archive::hash(folder / name);
    writeFile(folder / (name.substr(0, name.size() - 4) + ".segment.json"), json::compact(nlohmann::json(segment)));
    meeting.segments.push_back(segment);
    Archive::save(meeting, folder);
}

double amplitude(const std::vector<float>& samples, double frequency) {
    return SinkRecorder::amplitude(samples, frequency);
}

// Serves the event loop for `duration` of wall time.
void serve(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    processEventsUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

std::map<fs::path, std::string> snapshot(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            files[fs::relative(item.path(), folder)] = readFile(item.path());
        }
    }
    return files;
}

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Samples of the picture above the controls, every 8 pixels, that are
// saturated colours: the test picture's colour bars give many.
int saturatedSamples(const QImage& picture) {
    int saturated = 0;
    for (int y = 0; y < picture.height() - RecordingPlayerView::controlsHeight; y += 8) {
        for (int x = 0; x < picture.width(); x += 8) {
            if (QColor(picture.pixel(x, y)).saturation() > 120) {
                ++saturated;
            }
        }
    }
    return saturated;
}

// Serves the event loop until the view shows the test picture (more than
// `saturatedAtLeast` saturated samples) from a frame the renderer drew at
// the view's own size. On a busy machine the render context, the video's
// selection and each frame come late; the bound is a fault's, not a speed.
bool showsPictureAtItsSize(RecordingPlayerView& view, int saturatedAtLeast) {
    return processEventsUntil(
        [&] {
            const QImage picture = view.grabPicture();
            return view.frameSize() == picture.size() && saturatedSamples(picture) > saturatedAtLeast;
        },
        60s);
}

// Serves the event loop until the player has played past `time`: a fixed
// wait would hear less of it on a busy machine.
bool playedPast(ReviewPlaybackModel& model, double time) {
    return processEventsUntil([&] { return model.player().currentTime() > time; }, 30s);
}

class Review {
public:
    explicit Review(const ArchiveEntry& entry, const fs::path& fillers)
        : assembly_(fillers), model_(std::make_unique<MpvMediaPlayer>()) {
        model_.activate(entry, nullptr, std::nullopt, std::nullopt,
                        [this](const ArchiveEntry& entry, const std::optional<std::string>& microphone) {
                            return assembly_.make(entry, microphone);
                        });
    }
    ReviewPlaybackModel& model() { return model_; }
    bool settled() {
        return processEventsUntil([&] { return !model_.isLoading(); }, 60s);
    }

private:
    PlayerItemAssembly assembly_;
    ReviewPlaybackModel model_;
};

TEST(ReviewPlayerOfARecordingTest, PlaysTheMeetingsSegmentsThroughLibmpv) {
    TemporaryFolder temporary;
    ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", (temporary.path() / "cache").string());
    const fs::path fillers = PlaybackFillers::defaultFolder();

    const fs::path microphoneTone = temporary.path() / "microphone.wav";
    run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", fmt::format("sine=f=880:sample_rate={}", rate),
         "-t", "120", "-ac", "1", microphoneTone.string()});
    const fs::path root = temporary.path() / "Library";
    MeetingSound sound;
    sound.leastSeconds = 12;
    sound.microphoneSoundFile = microphoneTone.string();
    const fs::path folder = recordMeeting(root, sound);

    const Meeting recorded = Archive::read(folder);
    ASSERT_TRUE(recorded.primaryMic.has_value());
    const std::string microphone = *recorded.primaryMic;
    double boundary = 0;
    int recordedChannels = 0;
    for (const Segment& segment : recorded.segments) {
        if (segment.sourceID == microphone) {
            boundary = std::max(boundary, segment.start + segment.duration);
            recordedChannels = MediaAsset::load(folder / segment.file).tracks(MediaAsset::MediaType::audio).front().channelCount;
        }
    }
    ASSERT_GT(boundary, 5);
    // The other layout than the one recorded: the decoded format changes
    // at the boundary.
    addMicrophoneSegment(folder, microphone, boundary, recordedChannels == 1 ? 2 : 1);
    const ArchiveEntry entry(folder, Archive::read(folder));

    SoundServer server;
    TestMicrophone sink(server); // a null sink whose monitor the test records
    environment.set("PULSE_SINK", sink.sinkName());

    {
        SCOPED_TRACE("the timeline mixes the microphone's two formats as two streams beside the meeting audio");
        Review review(entry, fillers);
        ASSERT_TRUE(review.settled());
        ASSERT_EQ(review.model().error(), std::nullopt);
        ASSERT_EQ(review.model().microphone(), microphone);
        const MediaPlayer::Item item = review.model().player().media().currentItem();
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->hasVideo);
        EXPECT_EQ(item->audioStreams, 3);
        EXPECT_EQ(item->audioGraph, "[aid1] [aid2] [aid3] amix=inputs=3:normalize=0 [ao]");
        EXPECT_NEAR(item->duration, boundary + stepSeconds * std::size(steps), 0.05);
    }

    {
        SCOPED_TRACE("the window's 440 Hz and the microphone's 880 Hz play into the sink");
        Review review(entry, fillers);
        ASSERT_TRUE(review.settled());
        SinkRecorder recorder(sink.sinkName(), temporary.path() / "tones.raw");
        ASSERT_TRUE(processEventsUntil([&] { return recorder.has(0.2); }));
        review.model().handle(PlaybackRequest::make(entry.id(), microphone, 2), true);
        ASSERT_TRUE(review.settled());
        EXPECT_TRUE(review.model().isPlaying());
        ASSERT_TRUE(playedPast(review.model(), 4.5));
        const std::vector<float> heard = recorder.last(1.5);
        ASSERT_GT(heard.size(), static_cast<std::size_t>(rate));
        EXPECT_GT(amplitude(heard, 440), 0.02);
        EXPECT_GT(amplitude(heard, 880), 0.02);
        EXPECT_LT(amplitude(heard, 1300), 0.005);
    }

    {
        SCOPED_TRACE("seeks just before the microphone changes its layout play on past it");
        Review review(entry, fillers);
        ASSERT_TRUE(review.settled());
        // Where each seek landed, read when it lands: a sample taken after
        // it reads however far a busy machine has let playback run since.
        std::optional<double> landed;
        MediaPlayer& media = review.model().player().media();
        const QMetaObject::Connection landing =
            QObject::connect(&media, &MediaPlayer::timeJumped, [&] { landed = media.currentTime(); });
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(attempt);
            landed.reset();
            review.model().handle(PlaybackRequest::make(entry.id(), microphone, boundary - 0.05), true);
            ASSERT_TRUE(review.settled());
            ASSERT_TRUE(landed);
            EXPECT_NEAR(*landed, boundary - 0.05, 0.001);
            // A stalled core never moves on; the bound is a fault, not a speed.
            EXPECT_TRUE(processEventsUntil(
                [&] { return review.model().player().currentTime() > boundary + 0.3; }, 10s))
                << "stalled at " << review.model().player().currentTime();
            review.model().togglePlayback();
        }
        QObject::disconnect(landing);
    }

    {
        SCOPED_TRACE("a paused exact seek reads its target, not the start of the frame it shows");
        Review review(entry, fillers);
        ASSERT_TRUE(review.settled());
        // Targets between two samples land on the next one, which the core
        // may report after the seek has completed.
        for (const double target : {4.0, 9.0, 9.0 + 2.0 / (3 * rate), boundary + stepSeconds}) {
            SCOPED_TRACE(target);
            review.model().handle(PlaybackRequest::make(entry.id(), microphone, target), false);
            ASSERT_TRUE(review.settled());
            serve(400ms); // the core's later time reports have arrived
            EXPECT_FALSE(review.model().isPlaying());
            EXPECT_DOUBLE_EQ(review.model().player().currentTime(), target);
        }
    }

    {
        SCOPED_TRACE("a far seek lands on the third step's tone");
        Review review(entry, fillers);
        ASSERT_TRUE(review.settled());
        SinkRecorder recorder(sink.sinkName(), temporary.path() / "step.raw");
        ASSERT_TRUE(processEventsUntil([&] { return recorder.has(0.2); }));
        review.model().handle(PlaybackRequest::make(entry.id(), microphone, boundary + 2 * stepSeconds + 0.1), true);
        ASSERT_TRUE(review.settled());
        ASSERT_TRUE(playedPast(review.model(), boundary + 2 * stepSeconds + 0.9));
        const std::vector<float> heard = recorder.last(0.5);
        const double third = amplitude(heard, steps[2]);
        EXPECT_GT(third, 0.05);
        for (double other : {steps[0], steps[1], steps[3]}) {
            EXPECT_LT(amplitude(heard, other), third / 4) << other << " Hz";
        }
    }

    {
        SCOPED_TRACE("with skip silence on, playback jumps over the silence between two passages");
        Review review(entry, fillers);
        ASSERT_TRUE(review.settled());
        SilenceSkipController silence;
        SilenceSkipPlan plan =
            SilenceSkipPlanner::plan({{0, 5}, {12, 20}}, review.model().duration(),
                                     SilenceSkipPlanner::Configuration::standard());
        plan.hasTranscript = true;
        ASSERT_EQ(plan.intervals.size(), 1u);
        silence.apply(plan);
        silence.setPlayback(&review.model());
        silence.setEnabled(true);
        std::vector<double> ticks;
        const int observer = review.model().player().media().addPeriodicTimeObserver(
            SilenceSkipController::tickInterval, [&](double time) { ticks.push_back(time); });
        review.model().handle(PlaybackRequest::make(entry.id(), microphone, 4), true);
        ASSERT_TRUE(review.settled());
        // From the landing at 4 s on: the player may tell the time it was
        // opened at before that, when its first pause or play comes late.
        ticks.erase(ticks.begin(), std::find_if(ticks.begin(), ticks.end(), [](double t) { return t >= 4; }));
        EXPECT_TRUE(processEventsUntil([&] { return review.model().player().currentTime() > 12.2; }, 30s));
        review.model().player().media().removeTimeObserver(observer);
        // One step from about 5.4 s to about 11.6 s, with ticks on both sides.
        const auto jump = std::adjacent_find(ticks.begin(), ticks.end(), [](double a, double b) { return b - a > 3; });
        ASSERT_NE(jump, ticks.end());
        EXPECT_NEAR(*jump, plan.intervals.front().start, 0.3);
        EXPECT_NEAR(*(jump + 1), plan.intervals.front().end, 0.3);
        EXPECT_EQ(std::count_if(ticks.begin(), ticks.end(), [&](double t) { return t > 6 && t < 11; }), 0);
    }

    {
        SCOPED_TRACE("the player's picture shows the test window");
        Review review(entry, fillers);
        ASSERT_TRUE(review.settled());
        RecordingPlayerView view(&review.model().player(), entry.hasSavedVideo);
        view.resize(640, 400);
        view.show();
        review.model().handle(PlaybackRequest::make(entry.id(), microphone, 4), false);
        ASSERT_TRUE(review.settled());
        EXPECT_TRUE(showsPictureAtItsSize(view, 200));
        const QImage picture = view.grabPicture();
        // The view as a person sees it: the picture with the controls over it.
        view.grab().save(QString::fromStdString(testArtifact("review-player-video.png").string()));
        // The test picture's colour bars: many distinct, saturated colours.
        const int saturated = saturatedSamples(picture);
        EXPECT_GT(saturated, 200);
        EXPECT_EQ(view.player(), &review.model().player());
    }

    {
        // Made at once with its player and before anything asks for the
        // core, as the review makes it: the core is still starting (making
        // one takes milliseconds), so the picture attaches only once the
        // player tells it the core is up.
        SCOPED_TRACE("a view made while its player's core starts shows the picture once it is up");
        PlayerItemAssembly assembly(fillers);
        ReviewPlaybackModel model(std::make_unique<MpvMediaPlayer>());
        RecordingPlayerView view(&model.player(), entry.hasSavedVideo);
        view.resize(640, 400);
        view.show();
        model.activate(entry, nullptr, std::nullopt, std::nullopt,
                       [&](const ArchiveEntry& meeting, const std::optional<std::string>& track) {
                           return assembly.make(meeting, track);
                       });
        ASSERT_TRUE(processEventsUntil([&] { return !model.isLoading(); }, 60s));
        model.handle(PlaybackRequest::make(entry.id(), microphone, 4), false);
        ASSERT_TRUE(processEventsUntil([&] { return !model.isLoading(); }, 60s));
        EXPECT_TRUE(showsPictureAtItsSize(view, 200));
        const QImage picture = view.grabPicture();
        const int saturated = saturatedSamples(picture);
        EXPECT_GT(saturated, 200);
    }

    {
        SCOPED_TRACE("while it plays only the picture is painted again, also after a resize");
        Review review(entry, fillers);
        ASSERT_TRUE(review.settled());
        QWidget window;
        window.resize(900, 700);
        // A sibling beside the player and the player's own background (all
        // but the picture and the controls over it) stay still while
        // frames come.
        auto* sibling = new QWidget(&window);
        sibling->setGeometry(0, 0, 900, 200);
        auto* view = new RecordingPlayerView(&review.model().player(), entry.hasSavedVideo, &window);
        view->setGeometry(0, 200, 640, 400);
        const PaintCounter siblingPaints(sibling);
        const PaintCounter backgroundPaints(view);
        window.show();
        review.model().handle(PlaybackRequest::make(entry.id(), microphone, 1), false);
        ASSERT_TRUE(review.settled());
        // The window's first paints (its mapping, the window manager's
        // frame, the loaded first picture) come late on a busy machine:
        // counting starts once half a second has gone by without one.
        for (int rounds = 0; rounds < 40; ++rounds) {
            const int siblingSeen = siblingPaints.paints;
            const int backgroundSeen = backgroundPaints.paints;
            serve(500ms);
            if (siblingSeen > 0 && siblingPaints.paints == siblingSeen &&
                backgroundPaints.paints == backgroundSeen) {
                break;
            }
        }
        const int siblingBefore = siblingPaints.paints;
        const int backgroundBefore = backgroundPaints.paints;
        review.model().player().play();
        ASSERT_TRUE(playedPast(review.model(), 2.5));
        review.model().player().pause();
        EXPECT_EQ(siblingPaints.paints, siblingBefore);
        EXPECT_EQ(backgroundPaints.paints, backgroundBefore);
        view->resize(480, 330);
        // The paused frame drawn again at the new size, not the older one
        // stretched over it.
        EXPECT_TRUE(showsPictureAtItsSize(*view, 100));
        const QImage picture = view->grabPicture();
        EXPECT_EQ(picture.size(), QSize(480, 330));
        const int saturated = saturatedSamples(picture);
        EXPECT_GT(saturated, 100);
    }

    {
        SCOPED_TRACE("a deleted segment file is told and nothing in the library changes");
        const fs::path copy = temporary.path() / "Broken" / folder.filename();
        fs::create_directories(copy.parent_path());
        fs::copy(folder, copy, fs::copy_options::recursive);
        Meeting meeting = Archive::read(copy);
        const std::string missing = meeting.segments.front().file;
        fs::remove(copy / missing);
        const auto before = snapshot(copy.parent_path());
        Review review(ArchiveEntry(copy, meeting), fillers);
        ASSERT_TRUE(review.settled());
        ASSERT_TRUE(review.model().error().has_value());
        EXPECT_TRUE(review.model().error()->starts_with("Playback could not be assembled: "));
        EXPECT_NE(review.model().error()->find(missing), std::string::npos) << *review.model().error();
        EXPECT_EQ(snapshot(copy.parent_path()), before);
    }

    {
        SCOPED_TRACE("an unwritable filler folder is told by name");
        // A file where the folder's parent should be: no user, root
        // included, can make the folder.
        const fs::path blocked = temporary.path() / "blocked";
        writeFile(blocked, "not a folder");
        const auto before = snapshot(folder);
        Review review(entry, blocked / "fillers");
        ASSERT_TRUE(review.settled());
        ASSERT_TRUE(review.model().error().has_value());
        EXPECT_TRUE(review.model().error()->starts_with("Playback could not be assembled: "));
        EXPECT_NE(review.model().error()->find((blocked / "fillers").string()), std::string::npos)
            << *review.model().error();
        EXPECT_EQ(snapshot(folder), before);
    }
}

// The core starts on a thread of its own, after the constructor returns:
// players ended before theirs has started, or told at once to pause, seek
// and load, neither hang nor crash, and the load that waited for the core
// still reaches it (a file that is not there is told as a failure).
TEST(MpvMediaPlayerStartTest, APlayerUsedOrEndedAtOnceWaitsForItsCore) {
    for (int i = 0; i < 8; ++i) {
        MpvMediaPlayer ended;
    }
    TemporaryFolder folder;
    MpvMediaPlayer player;
    player.setRate(0);
    bool seekEnded = false;
    player.seek(2, [&](bool) { seekEnded = true; });
    auto missing = std::make_shared<PlaybackTimeline>();
    missing->url = (folder.path() / "missing.mov").string();
    missing->audioStreams = 1;
    player.replaceCurrentItem(missing);
    ASSERT_TRUE(processEventsUntil([&] { return player.itemStatus() == MediaPlayer::ItemStatus::failed; }, 30s));
    EXPECT_FALSE(player.itemError().empty());
    EXPECT_TRUE(processEventsUntil([&] { return seekEnded; }, 10s));
    EXPECT_NE(player.renderHandle(), nullptr);
}

} // namespace
} // namespace mirvak::test
