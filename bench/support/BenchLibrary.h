#pragma once

// The generated library of a benchmark over the recorder: where it lives,
// when it is made again, and the recorder's environment beside it.

#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QDBusConnection>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace mirvak::bench {

// A library folder made once per process by a generator, holding the
// library itself ("Library"), the user defaults and the application-support
// folder of the recorder over it.
//
// With `reusable`, a folder under MIRVAK_BENCH_FOLDER (named `keptName`) is
// kept after the run and generated only when its `completeMarker` is
// missing, so that later runs reuse it; name the marker after the library's
// shape so that a kept library of another shape is made again. Without
// MIRVAK_BENCH_FOLDER, or without `reusable`, the folder is
// `<temporaryPrefix>-<pid>` (under MIRVAK_BENCH_FOLDER when it is set and
// the library is not reusable, else in the temporary folder), generated
// afresh and removed at the end.
class BenchLibrary {
public:
    struct Layout {
        std::string keptName;
        std::string temporaryPrefix;
        bool reusable = true;
        std::string completeMarker = "complete";
    };

    // `generate` fills the (empty) library root.
    BenchLibrary(const Layout& layout, const std::function<void(const std::filesystem::path& root)>& generate) {
        const char* base = std::getenv("MIRVAK_BENCH_FOLDER");
        const std::string temporaryName = layout.temporaryPrefix + "-" + std::to_string(::getpid());
        keep_ = base != nullptr && layout.reusable;
        if (keep_) {
            folder_ = std::filesystem::path(base) / layout.keptName;
        } else if (base != nullptr) {
            folder_ = std::filesystem::path(base) / temporaryName;
        } else {
            folder_ = std::filesystem::temp_directory_path() / temporaryName;
        }
        const std::filesystem::path marker = folder_ / layout.completeMarker;
        if (!keep_ || !std::filesystem::exists(marker)) {
            std::filesystem::remove_all(folder_);
            std::filesystem::create_directories(root());
            generate(root());
            std::ofstream(marker) << "done\n";
        }
    }
    ~BenchLibrary() {
        if (!keep_) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    BenchLibrary(const BenchLibrary&) = delete;
    BenchLibrary& operator=(const BenchLibrary&) = delete;

    std::filesystem::path root() const { return folder_ / "Library"; }

    RecorderEnvironment environment() const {
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder_ / "defaults.json");
        environment.applicationSupportRoot = folder_ / "support";
        environment.captureAccessCheck = [] { return true; };
        // The desktop's checker with fixed answers and no bus, so that the
        // measurements stay off the machine's own desktop.
        environment.makePermissions = [] {
            SystemSetupPermissions::Options options;
            options.inProcessScreenCheck = [] { return true; };
            options.soundServer = [] { return DesktopAccess{true, true, {}, std::nullopt, std::nullopt}; };
            options.lister = [] { return std::vector<CapturableWindow>(); };
            return std::make_shared<SystemSetupPermissions>(QDBusConnection(QString()), std::move(options));
        };
        // Explore without its cache file, so that every run's first build
        // reads the meetings and the user's cache folder stays untouched.
        environment.makeExplore = [defaults = environment.defaults](const std::filesystem::path&) {
            return std::make_shared<ExploreModel>(defaults);
        };
        return environment;
    }

private:
    std::filesystem::path folder_;
    bool keep_ = false;
};

// A finished meeting as the recorder makes it: the meeting window, the
// application's audio and the microphone, and `segmentCount` segments of a
// minute each taking the sources in turn.
inline Meeting finishedThreeSourceMeeting(const std::string& title, Date startedAt, int segmentCount) {
    Meeting meeting(title, 100,
                    {{"meeting_view", "Meeting window", "video"},
                     {"application_audio", "Application audio", "audio"},
                     {"microphone", "Microphone", "microphone"}},
                    "microphone");
    meeting.startedAt = startedAt;
    meeting.state = SessionState::finalized;
    for (int s = 0; s < segmentCount; ++s) {
        meeting.segments.push_back(Segment{.id = "S" + std::to_string(s),
                                           .sourceID = meeting.sources[s % 3].id,
                                           .file = "segment-" + std::to_string(s) + ".mov",
                                           .start = s * 60.0,
                                           .duration = 60,
                                           .bytes = 4'000'000,
                                           .sha256 = std::string(64, 'a')});
    }
    return meeting;
}

} // namespace mirvak::bench
