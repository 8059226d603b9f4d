/*
 * Supplies clip export tests with two ways to run an export: over operations whose plan and render
 * wait for the test's answer, or over the real catalog service and media made with ffmpeg. The
 * media is made once per suite, and `recorded` copies it into a new meeting inside the temporary
 * library. Destinations come from `outside`, which lies beside the library, and `choosing` feeds
 * one to the model in place of a dialog. `exported` then processes Qt events until the model
 * reports the end.
 */
#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/meeting/ClipExportModel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak::test {

// Operations the test answers by hand: each call is kept with its promise.
struct HeldOperations {
    struct Render {
        ClipExportModel::Progress progress;
        std::promise<void> done;
        std::stop_token stop;
    };
    std::vector<std::shared_ptr<std::promise<ClipPlan>>> plans;
    std::vector<std::shared_ptr<Render>> renders;

    // The lambdas keep a pointer to this object, so it must stay in place for as long as a model
    // may call them.
    ClipExportModel::Operations operations() {
        ClipExportModel::Operations held;
        held.plan = [this](const ArchiveEntry&, const std::filesystem::path&, ClipTimeRange, ClipFormat,
                           std::optional<std::string>, std::stop_token) {
            // Calls are kept in order, so `plans[1]` answers the second export; its future stays
            // pending until the test sets a value or an exception.
            plans.push_back(std::make_shared<std::promise<ClipPlan>>());
            return plans.back()->get_future();
        };
        held.render = [this](const ClipPlan&, const std::filesystem::path&, ClipExportModel::Progress progress,
                             std::stop_token stop) {
            renders.push_back(std::make_shared<Render>(Render{std::move(progress), {}, stop}));
            return renders.back()->done.get_future();
        };
        // Saving succeeds at once and moves nothing, so an export over these operations can report
        // a saved URL with no file behind it.
        held.save = [](const ArchiveEntry&, const std::filesystem::path&, const std::filesystem::path&, std::optional<ExportFileIdentity>,
                       std::stop_token) {
            std::promise<void> saved;
            saved.set_value();
            return saved.get_future();
        };
        return held;
    }
};

// A finished meeting in a real library whose segments the ffmpeg program
// made once for the suite: a 1280 × 720 test picture, a 440 Hz application
// track and an 880 Hz microphone, each recorded from 0 to 10 s and from 20
// to 30 s (a gap between).
class ClipExportFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new TemporaryFolder();
        // The index times ten is the segment's start in `recorded`: 0 and 2 give starts of 0 s and
        // 20 s, and leaving out 1 makes the gap.
        for (int index : {0, 2}) {
            const std::string n = std::to_string(index);
            ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-c:v", "libx264", "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p", (media_->path() / ("v" + n + ".mov")).string()});
            ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10", "-c:a", "aac",
                    (media_->path() / ("a" + n + ".mov")).string()});
            ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=10", "-c:a", "aac",
                    (media_->path() / ("m" + n + ".mov")).string()});
        }
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }

    static void ffmpeg(std::vector<std::string> arguments) {
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        // `-nostdin` keeps ffmpeg from reading the test's input, and the log level leaves only
        // errors in the text thrown below.
        options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        const ChildProcess::Output output = ChildProcess::run(options);
        if (!output.status.succeeded()) {
            throw std::runtime_error("ffmpeg failed: " + output.standardError);
        }
    }

    // The meeting, with or without its picture.
    ArchiveEntry recorded(bool withVideo = true) {
        std::vector<Source> sources = {{"application_audio", "Application audio", "audio"},
                                       {"mic-1", "Built-in microphone", "microphone"}};
        if (withVideo) {
            sources.insert(sources.begin(), Source{"display", "Meeting window", "video"});
        }
        Meeting meeting("Weekly sync", 0, sources, std::string("mic-1"));
        meeting.state = SessionState::finalized;
        const std::filesystem::path folder = Archive(root()).create(meeting);
        Meeting created = Archive::read(folder);
        for (int index : {0, 2}) {
            const std::string n = std::to_string(index);
            for (const auto& [prefix, source] : {std::pair<std::string, std::string>{"v", "display"},
                                                 {"a", "application_audio"},
                                                 {"m", "mic-1"}}) {
                if (prefix == "v" && !withVideo) {
                    continue;
                }
                std::filesystem::copy_file(media_->path() / (prefix + n + ".mov"), folder / (prefix + n + ".mov"));
                // For the prefix `a` and index 2 this is segment `a2` in `a2.mov`, starting at 20
                // s and lasting 10 s.
                created.segments.push_back(
                    Segment{prefix + n, source, prefix + n + ".mov", index * 10.0, 10, 0, std::string(64, '0')});
            }
        }
        Archive::save(created, folder);
        // Read back from disk, so the entry holds what was saved rather than the copy built here.
        return ArchiveEntry(folder, Archive::read(folder));
    }

    std::filesystem::path root() const { return temporary.path() / "Library"; }
    // Creates the folder as well, which `leftovers` relies on: its directory iterator throws when
    // `Clips` does not exist.
    std::filesystem::path outside(const std::string& name) const {
        std::filesystem::create_directories(temporary.path() / "Clips");
        return temporary.path() / "Clips" / name;
    }
    // Hidden render folders left beside the clips.
    std::vector<std::filesystem::path> leftovers() const {
        std::vector<std::filesystem::path> found;
        for (const auto& item : std::filesystem::directory_iterator(temporary.path() / "Clips")) {
            if (item.path().filename().string().starts_with(".mirvak")) {
                found.push_back(item.path());
            }
        }
        return found;
    }

    // A destination chooser that answers with `file` (none: cancelled) and
    // counts its calls.
    ClipExportModel::ChooseDestination choosing(std::optional<std::filesystem::path> file) {
        return [this, file](const std::string& name, std::function<void(std::optional<std::filesystem::path>)> answer) {
            suggestedNames.push_back(name);
            // Answered before the chooser returns, so the choice itself needs no event loop.
            answer(file);
        };
    }

    // Runs an export to its end.
    static void exported(ClipExportModel& model, ClipExportModel::ChooseDestination chooser,
                         std::stop_token stop = {}) {
        // A failed assertion returns from this helper alone; the calling test carries on with its
        // next line.
        bool ended = false;
        ASSERT_TRUE(model.exportClip(std::move(chooser), stop, [&] { ended = true; }));
        ASSERT_TRUE(processEventsUntil([&] { return ended; }, std::chrono::seconds(120)));
    }

    TemporaryFolder temporary;
    // Initialised from `root()`, which reads `temporary`, so it has to stay declared after it.
    CatalogService service{Archive(root())};
    std::vector<std::string> suggestedNames;
    static inline TemporaryFolder* media_ = nullptr;
};

} // namespace mirvak::test
