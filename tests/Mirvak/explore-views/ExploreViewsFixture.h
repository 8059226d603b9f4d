#pragma once

#include "Mirvak/catalog/MediaPlayer.h"
#include "Mirvak/explore/ExploreClipPlayer.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScriptedMediaPlayer.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace mirvak {
class ExploreService;
}

namespace mirvak::test {

// Compositions the test finishes by hand and the scripted players made for
// them.
struct ScriptedClips {
    struct Build {
        std::string meetingID;
        std::promise<MediaPlayer::Item> promise;
    };
    std::vector<std::shared_ptr<Build>> builds;
    std::vector<ScriptedMediaPlayer*> players;

    ExploreClipPlayer::Services services();
    void finish(std::size_t index);
};

// A library in a temporary folder with two finished meetings, a settings
// file, and a real recorder over them whose Explore clip player plays
// through scripted players; dates in US English and UTC.
class ExploreViewsFixture : public testing::Test {
protected:
    ExploreViewsFixture();
    ~ExploreViewsFixture() override;

    std::filesystem::path libraryRoot() const { return folder.path() / "Library"; }
    std::filesystem::path addMeeting(const std::string& title, double startedAt);
    static bool serveUntil(const std::function<bool()>& done);

    // A moment of `meetingID` at `offset`.
    static ExploreMoment momentOf(const std::string& meetingID, const std::string& title, double offset,
                                  std::optional<std::string> speaker = std::nullopt,
                                  std::optional<double> end = std::nullopt);
    // The clip player of the store's Explore model.
    ExploreClipPlayer& player();
    // Plays `moment` through a finished build and its seek.
    void play(const ExploreMoment& moment);

    // Renders `widget` at `size` into build/test-artifacts/<name>.
    static void savePicture(QWidget& widget, const std::string& name);

    // Serves a few turns of the event loop: a page's detail is laid out
    // by posted layout requests, one level of its parts at a time, and a
    // new application palette reaches the windows by posted events.
    static void serveLayout();
    // The picture of a page switched to another scheme with it on screen
    // is that of a page made in the scheme: pixel for pixel, else both are
    // kept as <name>-switched.png and <name>-made.png and the first pixel
    // that differs is named with the number of those that do.
    static void expectSamePicture(const QImage& switched, const QImage& made, const std::string& name);

    ScopedTimeZone zone{"UTC"};
    icu::Locale previousLocale = icu::Locale::getDefault();
    TemporaryFolder folder;
    // The Explore model's build service and clock, when a test sets them
    // before the store's Explore model is first asked for. After the
    // folder, so that a service's cache writes end before it goes.
    std::shared_ptr<ExploreService> exploreService;
    std::function<Date()> exploreClock;
    std::shared_ptr<UserDefaults> defaults;
    ScriptedClips clips;
    std::unique_ptr<RecorderStore> store;
    Theme theme;
    std::string weeklyID;
    std::string planningID;
};

} // namespace mirvak::test
