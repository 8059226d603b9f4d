// The recording workspace shown offscreen for a recorder that receives what
// a capture worker sends: the health of 4 tracks (every second in a real
// recording) and live transcript lines (every 200 ms) with 300 rows held.
// Measured on the GUI thread: one health report applied by the recorder
// and followed by the workspace (counters "p99Ms" and "maxMs" over the
// run), one transcript line, one 1-s tick of the live values, and a switch
// between the wide and the compact layout.
//
// Each runs without (brief:0) and with (brief:1) the meeting brief panel in
// the main column, the recording linked to a calendar event with another
// attendee so that the panel shows its brief; BM_BuildWorkspace builds the
// whole workspace and lays it out. Goal: with the panel no slower than
// without it by more than 5 ms.
#include "bench/OffscreenApplication.h"
#include "Mirvak/calendar-views/MeetingBriefPanel.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/HealthView.h"
#include "Mirvak/recording/RecordingControlPanel.h"
#include "Mirvak/recording/RecordingSessionDetails.h"
#include "Mirvak/recording/RecordingSessionHeader.h"
#include "Mirvak/recording/RecordingWorkspaceView.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(true); }

// An event around the recording, with someone else invited, to which the
// recording is linked.
CalendarEvent linkedEvent() {
    const double now = Date::now().secondsSince1970;
    return CalendarEvent::make("planning", CalendarProvider::apple, "work", "Weekly planning", Date{now - 600},
                               Date{now + 3000}, {{"Ana Lima", "ana@example.com", false}, {"Me", "me@example.com", true}},
                               std::nullopt, std::nullopt, std::nullopt, true, false, false);
}

struct Workspace {
    explicit Workspace(bool withBrief) {
        application();
        char pattern[] = "/tmp/mirvak-workspace-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        fs::create_directories(folder / "Library");
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
        environment.applicationSupportRoot = folder / "support";
        environment.captureAccessCheck = [] { return true; };
        environment.microphoneAuthorized = [] { return true; };
        store = std::make_unique<RecorderStore>(Archive(folder / "Library"), environment);
        Meeting meeting("Weekly planning", hostUptime() - 600,
                        {{"meeting_view", "Meeting window", "video"},
                         {"application_audio", "Meeting audio", "audio"},
                         {"microphone", "Microphone", "microphone"}},
                        "microphone");
        meeting.calendarEvent = linkedEvent();
        entry = std::make_unique<ArchiveEntry>(folder / "Library" / "m", meeting);
        panels.notes = [](RecorderStore&, const ArchiveEntry&, QWidget* parent) { return new QLineEdit(parent); };
        if (withBrief) {
            panels.brief = [](RecorderStore& recorder, const ArchiveEntry& row, QWidget* parent) -> QWidget* {
                return new MeetingBriefPanel(recorder, row, parent);
            };
        }
        view = std::make_unique<RecordingWorkspaceView>(*store, *entry, panels);
        view->resize(1200, 900);
        view->show();
        for (int i = 0; i < 300; ++i) {
            appendLine();
        }
        QApplication::processEvents();
    }
    ~Workspace() {
        view.reset();
        store.reset();
        fs::remove_all(folder);
    }

    std::vector<TrackHealth> report() {
        const double now = hostUptime();
        std::vector<TrackHealth> tracks;
        for (const char* id : {"meeting_view", "application_audio", "microphone", "microphone-2"}) {
            TrackHealth track(id);
            track.lastCallback = now;
            track.audioLevel = 0.1 + (reports % 7) / 10.0;
            track.writtenThrough = 600 + reports;
            track.committedThrough = 598 + reports;
            track.committedBytes = 1'000'000 * (reports + 1);
            tracks.push_back(track);
        }
        ++reports;
        return tracks;
    }
    void appendLine() {
        const double start = lines * 0.2;
        store->appendLiveTranscript(LiveTranscriptUpdate{"line-" + std::to_string(lines), lines % 2 ? "microphone" : "application_audio",
                                                         start, start + 1.5,
                                                         "We should move the launch review to Thursday " +
                                                             std::to_string(lines)});
        ++lines;
    }

    fs::path folder;
    std::unique_ptr<RecorderStore> store;
    std::unique_ptr<ArchiveEntry> entry;
    RecordingWorkspaceSlots panels;
    std::unique_ptr<RecordingWorkspaceView> view;
    int reports = 0;
    int lines = 0;
};

// The workspace with or without the brief; only the one measured is shown.
Workspace& workspace(const benchmark::State& state) {
    static Workspace plain(false);
    static Workspace withBrief(true);
    const bool brief = state.range(0) != 0;
    (brief ? plain : withBrief).view->hide();
    Workspace& chosen = brief ? withBrief : plain;
    chosen.view->show();
    QApplication::processEvents();
    return chosen;
}

void reportPercentiles(benchmark::State& state, std::vector<double>& times) {
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["p99Ms"] = times[times.size() * 99 / 100];
    state.counters["maxMs"] = times.back();
}

void BM_HealthReportFollowed(benchmark::State& state) {
    Workspace& w = workspace(state);
    std::vector<double> times;
    for (auto _ : state) {
        const std::vector<TrackHealth> tracks = w.report();
        QElapsedTimer clock;
        clock.start();
        w.store->setHealth(tracks);
        QApplication::processEvents();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, times);
}
BENCHMARK(BM_HealthReportFollowed)->ArgName("brief")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TranscriptLineWithThreeHundredRows(benchmark::State& state) {
    Workspace& w = workspace(state);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        w.appendLine();
        QApplication::processEvents();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, times);
}
BENCHMARK(BM_TranscriptLineWithThreeHundredRows)->ArgName("brief")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OneSecondTick(benchmark::State& state) {
    Workspace& w = workspace(state);
    auto* header = w.view->findChild<RecordingSessionHeader*>();
    auto* details = w.view->findChild<RecordingSessionDetails*>();
    auto* panel = w.view->findChild<RecordingControlPanel*>();
    auto* health = w.view->findChild<HealthView*>();
    for (auto _ : state) {
        header->tick();
        details->tick();
        panel->redraw();
        health->redraw();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OneSecondTick)->ArgName("brief")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SwitchWideAndCompact(benchmark::State& state) {
    Workspace& w = workspace(state);
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        w.view->resize(narrow ? 780 : 1200, 900);
        QApplication::processEvents();
    }
    w.view->resize(1200, 900);
}
BENCHMARK(BM_SwitchWideAndCompact)->ArgName("brief")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildWorkspace(benchmark::State& state) {
    Workspace& w = workspace(state);
    w.view->hide();
    for (auto _ : state) {
        RecordingWorkspaceView view(*w.store, *w.entry, w.panels);
        view.resize(1200, 900);
        view.show();
        QApplication::processEvents();
        if (state.range(0) != 0) {
            auto* panel = view.findChild<MeetingBriefPanel*>();
            if (!panel || !panel->event()) {
                state.SkipWithError("the brief panel shows no event");
                break;
            }
        }
    }
}
BENCHMARK(BM_BuildWorkspace)->ArgName("brief")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
