#pragma once

#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace mirvak::test {

// Carries a recorded meeting on: appends to every audio source one encoded
// segment of a tone that runs from the end of the recorded media to
// `meetingSeconds`, as if the call had gone on that long.
inline void carryOn(const std::filesystem::path& folder, double meetingSeconds) {
    namespace fs = std::filesystem;
    Meeting meeting = Archive::read(folder);
    double recordedEnd = 0;
    for (const Segment& segment : meeting.segments) {
        recordedEnd = std::max(recordedEnd, segment.start + segment.duration);
    }
    const double length = meetingSeconds - recordedEnd;
    for (const Source& source : meeting.sources) {
        if (source.kind == "video") {
            continue;
        }
        const std::string name = Uuid::random().text();
        const fs::path media = folder / (name + ".mov");
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        options.arguments = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=330:sample_rate=48000:duration=" + std::to_string(length), "-c:a",
                             "aac", "-ac", "2", media.string()};
        const ChildProcess::Output made = ChildProcess::run(options);
        ASSERT_TRUE(made.status.succeeded()) << made.standardError;
        Segment segment{Uuid::random().text(),
                        source.id,
                        media.filename().string(),
                        recordedEnd,
                        length,
                        static_cast<std::int64_t>(fs::file_size(media)),
                        Archive::hash(media)};
        Archive::encode(segment, folder / (name + ".segment.json"));
        meeting.segments.push_back(segment);
    }
    Archive::save(meeting, folder);
}

// A library in a fresh home with one recorded meeting (`folder`, made by
// the test's SetUp before `launch`), and the application on the test
// display showing it in its main window.
class RecordedMeetingWindow : public testing::Test {
protected:
    void TearDown() override { app.reset(); }

    // Starts the application on the library and waits for its one meeting.
    void launch() {
        app = std::make_unique<MirvakApp>(libraryApplicationOptions(home, library, defaults));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 1; }));
        window->resize(1500, 950);
    }

    ReviewView* review() const { return window->findChild<ReviewView*>(); }

    TemporaryFolder home;
    std::filesystem::path library = home.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(home.path() / "defaults.json");
    std::filesystem::path folder;
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

} // namespace mirvak::test
