/*
 * Runs a real RecorderStore over a temporary library, feeds its Explore clip player from scripted
 * parts, and saves or compares pictures of widgets. A clip the player asks for lands in `builds`
 * as an open promise; once the test fulfils it and serves events, the player made for it is
 * recorded in `players`. play() finds new work by comparing the sizes of these two lists before
 * and after a toggle. The helpers that wait do so by serving the event loop.
 */
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"

#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/explore/ExploreModel.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <optional>

namespace mirvak::test {

// The lambdas keep a pointer to this object, so it must stay in place and outlive whatever calls
// them.
ExploreClipPlayer::Services ScriptedClips::services() {
    ExploreClipPlayer::Services services;
    services.makePlayer = [this] {
        auto player = std::make_unique<ScriptedMediaPlayer>();
        // A borrowed pointer: ownership leaves with the return, and the entry is valid only while
        // the receiver keeps the player.
        players.push_back(player.get());
        return player;
    };
    services.makeItem = [this](const ArchiveEntry& entry, const std::optional<std::string>&) {
        auto build = std::make_shared<Build>();
        build->meetingID = entry.id();
        // Kept here so that the promise outlives this call; destroyed unfulfilled, it would give
        // its future a broken_promise error instead of leaving it pending.
        builds.push_back(build);
        return build->promise.get_future();
    };
    return services;
}

void ScriptedClips::finish(std::size_t index) {
    auto timeline = std::make_shared<PlaybackTimeline>();
    timeline->url = "edl://" + builds.at(index)->meetingID;
    timeline->duration = 600;
    builds.at(index)->promise.set_value(timeline);
}

ExploreViewsFixture::ExploreViewsFixture() : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale is shared by the whole process. The initializer of previousLocale has
    // read the old one before this body runs, which lets the destructor put it back.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    std::filesystem::create_directories(libraryRoot());
    // Both meetings are on disk before the store is made, so its load can find them. Planning
    // starts 1741080600 - 1740994200 = 86400 seconds, one day, before Weekly sync.
    weeklyID = Archive::read(addMeeting("Weekly sync", 1741080600)).id();
    planningID = Archive::read(addMeeting("Planning", 1740994200)).id();

    RecorderEnvironment environment;
    environment.defaults = defaults;
    environment.uptime = [] { return 1234.5; };
    environment.applicationSupportRoot = folder.path() / "support";
    environment.captureAccessCheck = [] { return false; };
    environment.microphoneAuthorized = [] { return false; };
    environment.makePermissions = [] { return std::make_shared<ScriptedSetupPermissions>(); };
    environment.makeDetection = [this](DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                       std::weak_ptr<DetectionRecording> recorder) {
        DetectionCoordinator::Services services = test::withInertObservers();
        services.clock = [] { return 1000.0; };
        services.inboxRoot = folder.path() / "inbox";
        return std::make_shared<DetectionCoordinator>(std::move(preferences), std::move(journal), std::move(recorder),
                                                      std::move(services));
    };
    // exploreService and exploreClock are read when this runs, not when it is assigned; an empty
    // exploreClock falls back to Date::now.
    environment.makeExplore = [this](const std::filesystem::path&) {
        return std::make_shared<ExploreModel>(defaults, clips.services(), exploreService,
                                              exploreClock ? exploreClock : ExploreModel::Clock(Date::now));
    };
    store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment);
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a load that times out is
    // recorded and the test body still runs.
    EXPECT_TRUE(serveUntil([&] { return store->archiveLoaded(); }));
    QApplication::setPalette(theme.windowPalette());
}

ExploreViewsFixture::~ExploreViewsFixture() {
    // The store goes first, while the test's locale is still set and `clips`, which its Explore
    // services point into, still exists.
    store.reset();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previousLocale, status);
}

std::filesystem::path ExploreViewsFixture::addMeeting(const std::string& title, double startedAt) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.startedAt = Date{startedAt};
    meeting.state = SessionState::finalized;
    return Archive(libraryRoot()).create(meeting);
}

bool ExploreViewsFixture::serveUntil(const std::function<bool()>& done) {
    return processEventsUntil(done, std::chrono::seconds(20));
}

ExploreMoment ExploreViewsFixture::momentOf(const std::string& meetingID, const std::string& title, double offset,
                                            std::optional<std::string> speaker, std::optional<double> end) {
    ExploreMoment moment;
    moment.meetingID = meetingID;
    moment.meetingTitle = title;
    // The start given to Weekly sync, whichever meeting is passed.
    moment.meetingStartedAt = Date{1741080600};
    moment.sourceID = "microphone";
    moment.offset = offset;
    moment.text = "We ship the new onboarding on Friday, after the review with design.";
    moment.speaker = std::move(speaker);
    moment.end = end;
    return moment;
}

ExploreClipPlayer& ExploreViewsFixture::player() {
    return store->explore().player();
}

void ExploreViewsFixture::play(const ExploreMoment& moment) {
    // The old size is the index of the build that toggle may add: with one build before, the new
    // one is builds[1]. If none is added, the last player is reused and only its seek is
    // completed.
    const std::size_t builds = clips.builds.size();
    const std::size_t players = clips.players.size();
    player().toggle(moment, &*std::find_if(store->entries().begin(), store->entries().end(), [&](const ArchiveEntry& entry) { return entry.id() == moment.meetingID; }),
                    false);
    if (clips.builds.size() > builds) {
        clips.finish(builds);
        ASSERT_TRUE(serveUntil([&] { return clips.players.size() > players; }));
    }
    clips.players.back()->completeSeek();
    ASSERT_EQ(player().playingID(), moment.id());
}

void ExploreViewsFixture::savePicture(QWidget& widget, const std::string& name) {
    // Set before show(), so that the widget is laid out as a visible one without a window
    // appearing.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(QString::fromStdString(testArtifact(name).string()), "PNG"));
}

void ExploreViewsFixture::serveLayout() {
    for (int turn = 0; turn < 4; ++turn) {
        QApplication::processEvents();
    }
}

void ExploreViewsFixture::expectSamePicture(const QImage& switched, const QImage& made, const std::string& name) {
    if (switched == made) {
        return;
    }
    // Saved before the size check, which returns on failure, so both pictures are kept in that
    // case too.
    switched.save(QString::fromStdString(testArtifact(name + "-switched.png").string()), "PNG");
    made.save(QString::fromStdString(testArtifact(name + "-made.png").string()), "PNG");
    ASSERT_EQ(switched.size(), made.size()) << name;
    std::optional<QPoint> first;
    int differing = 0;
    for (int y = 0; y < made.height(); ++y) {
        for (int x = 0; x < made.width(); ++x) {
            if (switched.pixel(x, y) != made.pixel(x, y)) {
                // Keeps the earliest difference in row order: with (5, 2) and then (1, 3)
                // differing, it stays (5, 2) and the count is 2.
                first = first.value_or(QPoint(x, y));
                ++differing;
            }
        }
    }
    // QImage equality also compares the format, so unequal images can still match in each pixel()
    // value.
    if (!first) {
        ADD_FAILURE() << name << ": the pictures differ in format only";
        return;
    }
    ADD_FAILURE() << name << ": " << differing << " pixels differ; at (" << first->x() << ", " << first->y()
                  << ") the switched page shows " << QColor(switched.pixel(*first)).name().toStdString()
                  << " where a page made in the scheme shows " << QColor(made.pixel(*first)).name().toStdString();
}

} // namespace mirvak::test
