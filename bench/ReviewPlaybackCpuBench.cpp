// The review playing a 640×360 recording in a real window on an X display
// (run it under Xvfb: DISPLAY must be set): the review of a meeting with a
// 30 fps window video and a microphone, in a 1,500 × 950 window, played for
// 10 s from its own play button. Counters: the process's CPU while playing
// (all threads, in % of one core), the same for the `mpv` player on the
// same segments on the same display, their ratio (goal ≤ 2), the speed of
// playback against the wall clock (1.00), and how fast the window answers
// while it plays: an accessibility query (the GUI thread walking the
// window's accessible tree, asked from another thread as the accessibility
// bridge asks) and a real click through the X server (xdotool) on the
// player's time label, to its press reaching the widget (goal < 100 ms).
// The same answers are taken while paused for comparison.
#include "bench/OffscreenApplication.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewPlaybackModelPort.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/QuietEnvironment.h"

#include <QAccessible>
#include <QEventLoop>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int recordingSeconds = 40;
constexpr double measuredSeconds = 10;

void ffmpeg(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    if (!ChildProcess::run(options).status.succeeded()) {
        std::abort();
    }
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// A library holding one meeting: a 640×360 window video at 30 fps and a
// microphone, one segment each.
struct Library {
    Library() {
        char pattern[] = "/tmp/mirvak-review-playback-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        root = folder / "Library";
        fs::create_directories(root);
        Meeting meeting("Playing review", recordingSeconds,
                        {{"window-video", "Window", "video"}, {"mic-1", "Microphone", "microphone"}},
                        std::string("mic-1"));
        meeting.startedAt = Date{1741079107};
        meeting.state = SessionState::finalized;
        video = folder / "window-video-0.mov";
        audio = folder / "mic-1-0.mov";
        const std::string seconds = std::to_string(recordingSeconds);
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=" + seconds, "-c:v", "libx264",
                "-preset", "veryfast", "-pix_fmt", "yuv420p", video.string()});
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds, "-c:a", "aac",
                audio.string()});
        for (const auto& [source, file] : {std::pair{"window-video", video}, std::pair{"mic-1", audio}}) {
            Segment segment;
            segment.id = std::string(source) + "-0";
            segment.sourceID = source;
            segment.file = file.filename().string();
            segment.start = 0;
            segment.duration = recordingSeconds;
            segment.bytes = static_cast<std::int64_t>(fs::file_size(file));
            segment.sha256 = Archive::hash(file);
            meeting.segments.push_back(segment);
        }
        meetingFolder = Archive(root).create(meeting);
        fs::copy_file(video, meetingFolder / video.filename());
        fs::copy_file(audio, meetingFolder / audio.filename());
    }
    ~Library() { fs::remove_all(folder); }

    std::unique_ptr<RecorderStore> makeStore() const {
        RecorderEnvironment environment = bench::quietEnvironment(folder);
        return std::make_unique<RecorderStore>(Archive(root), environment);
    }

    fs::path folder;
    fs::path root;
    fs::path meetingFolder;
    fs::path video;
    fs::path audio;
};

QApplication& application() {
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    return bench::offscreenApplication(true);
}

// Serves the GUI thread's events for `seconds` in an event loop that sleeps
// while there is nothing to do, as the application's does (processEvents
// with a time limit never waits, so a loop of it would spin).
void serveFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Every accessible element under `interface`, with its name and role read:
// the walk a screen reader's tree query makes the GUI thread do.
int walk(QAccessibleInterface* interface) {
    if (interface == nullptr) {
        return 0;
    }
    int count = 1;
    (void)interface->text(QAccessible::Name);
    (void)interface->role();
    for (int i = 0; i < interface->childCount(); ++i) {
        count += walk(interface->child(i));
    }
    return count;
}

struct Answers {
    double queryMedianMs = 0;
    double queryMaxMs = 0;
    double clickMedianMs = 0;
    double clickMaxMs = 0;
};

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Records when a press reaches the watched widget.
class PressWatch : public QObject {
public:
    explicit PressWatch(QWidget* target) : target_(target) { target->installEventFilter(this); }
    std::atomic<Clock::rep> pressedAt{0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_ && event->type() == QEvent::MouseButtonPress) {
            pressedAt = Clock::now().time_since_epoch().count();
        }
        return false;
    }

private:
    QWidget* target_;
};

// Asks the window `rounds` accessibility queries and clicks from another
// thread while the GUI thread serves its events.
Answers answers(QWidget& window, QWidget& clickTarget, int rounds) {
    const QPoint centre = clickTarget.mapToGlobal(clickTarget.rect().center());
    PressWatch watch(&clickTarget);
    std::vector<double> queries;
    std::vector<double> clicks;
    QEventLoop loop;
    std::thread asker([&] {
        for (int round = 0; round < rounds; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const auto asked = Clock::now();
            QMetaObject::invokeMethod(
                &window, [&window] { walk(QAccessible::queryAccessibleInterface(&window)); },
                Qt::BlockingQueuedConnection);
            queries.push_back(milliseconds(Clock::now() - asked));

            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            watch.pressedAt = 0;
            const auto clicked = Clock::now();
            const std::string command = "xdotool mousemove " + std::to_string(centre.x()) + " " +
                                        std::to_string(centre.y()) + " click 1";
            if (std::system(command.c_str()) != 0) {
                continue;
            }
            while (watch.pressedAt == 0 && Clock::now() - clicked < std::chrono::seconds(10)) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            clicks.push_back(milliseconds(Clock::time_point(Clock::duration(watch.pressedAt.load())) - clicked));
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    asker.join();
    return {median(queries), *std::max_element(queries.begin(), queries.end()), median(clicks),
            clicks.empty() ? 0 : *std::max_element(clicks.begin(), clicks.end())};
}

// User and system CPU seconds of another process.
double childCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stod(field);
        }
        if (index == 15) {
            break;
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// `mpv` playing the same segments in a 640×360 window of the same display:
// its CPU over the measured seconds, in % of one core.
double mpvPercent(const Library& library) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string audio = "--audio-file=" + library.audio.string();
        ::execlp("mpv", "mpv", "--no-config", "--really-quiet", "--no-terminal", "--ao=pulse,pipewire,alsa,null",
                 "--geometry=640x360", audio.c_str(), library.video.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double before = childCpuSeconds(pid);
    const auto started = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(measuredSeconds));
    const double used = childCpuSeconds(pid) - before;
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return 100 * used / wall;
}

void BM_PlayingReview(benchmark::State& state) {
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == 0) {
        state.SkipWithError("needs an X display: run it under Xvfb");
        return;
    }
    application();
    const Library library;
    std::unique_ptr<RecorderStore> store = library.makeStore();
    bench::serveUntil([&] { return !store->entries().empty(); });
    const ArchiveEntry entry = store->entries().front();
    for (auto _ : state) {
        store->setSelection(entry.id());
        auto playback = std::make_unique<ReviewPlaybackModelPort>(
            nullptr, library.folder / "fillers", std::make_shared<UserDefaults>(library.folder / "defaults.json"));
        std::unique_ptr<ReviewView> review(ReviewView::forStore(*store, entry, std::move(playback), {}, nullptr));
        review->resize(1500, 950);
        review->show();
        bench::serveUntil([&] { return review->documents().artifactsLoaded && !review->loadsRunning(); });
        auto* play = review->findChild<QToolButton*>("playerPlayPause");
        auto* time = review->findChild<QLabel*>("playerTime");
        if (play == nullptr || time == nullptr) {
            state.SkipWithError("the review has no player controls");
            return;
        }
        bench::serveUntil([&] { return play->isEnabled(); });
        serveFor(0.5);
        const Answers paused = answers(*review, *time, 6);

        play->click();
        serveFor(2);
        const double cpuBefore = bench::processCpuSeconds();
        const double positionBefore = review->playback().currentTime().value_or(0);
        const auto started = Clock::now();
        serveFor(measuredSeconds);
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        const double cpu = 100 * (bench::processCpuSeconds() - cpuBefore) / wall;
        const double speed = (review->playback().currentTime().value_or(0) - positionBefore) / wall;
        const Answers playing = answers(*review, *time, 10);
        play->click();
        serveFor(0.3);
        review.reset();
        store->setSelection(std::nullopt);
        QCoreApplication::processEvents();

        const double mpv = mpvPercent(library);
        state.counters["cpu_pct"] = cpu;
        state.counters["mpv_cpu_pct"] = mpv;
        state.counters["cpu_vs_mpv"] = mpv > 0 ? cpu / mpv : 0;
        state.counters["speed_x"] = speed;
        state.counters["query_ms"] = playing.queryMedianMs;
        state.counters["query_max_ms"] = playing.queryMaxMs;
        state.counters["click_ms"] = playing.clickMedianMs;
        state.counters["click_max_ms"] = playing.clickMaxMs;
        state.counters["paused_query_ms"] = paused.queryMedianMs;
        state.counters["paused_click_ms"] = paused.clickMedianMs;
    }
}
BENCHMARK(BM_PlayingReview)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace mirvak
