#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/calendar-views/MeetingBriefNotifier.h"
#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudKeyringStore.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/cloud/CloudUploadQueue.h"
#include "Mirvak/cloud/GoogleDriveAccount.h"
#include "Mirvak/cloud/SyncedFolderUploader.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/TrackerNotifier.h"
#include "Mirvak/shell/DeepLinkRouter.h"
#include "Mirvak/explore-views/DesktopTrackerNotifier.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/FileContents.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace mirvak {
namespace {

using Step = AppDelegate::ConfigureStep;
using Shutdown = AppDelegate::ShutdownStep;

// Wiring that logs every step into one list.
class LoggingWiring : public AppDelegate::Wiring {
public:
    void configure(Step step, RecorderStore& store, AppDelegate& delegate) override {
        log.push_back(static_cast<int>(step));
        AppDelegate::Wiring::configure(step, store, delegate);
        cloudPhases.push_back(store.cloudUploads().phase());
        if (delegate.deepLinks().store() == &store && !routerAttachedAt) {
            routerAttachedAt = step;
        }
        if (delegate.briefNotifier() && delegate.briefNotifier()->store() == &store && !briefsAttachedAt) {
            briefsAttachedAt = step;
        }
    }
    void shutdown(Shutdown step, RecorderStore& store) override {
        shutdowns.push_back(step);
        AppDelegate::Wiring::shutdown(step, store);
    }
    std::vector<int> log;
    // Where cloud backup stood after each step.
    std::vector<CloudUploadCoordinator::Phase> cloudPhases;
    std::vector<Shutdown> shutdowns;
    // The step after which the link router first held the recorder.
    std::optional<Step> routerAttachedAt;
    // The step after which the brief notifier first held the recorder.
    std::optional<Step> briefsAttachedAt;
};

class AppDelegateTest : public test::ShellFixture {
protected:
    std::unique_ptr<AppDelegate> makeDelegate(AppDelegate::QuitOperations quit = {}) {
        AppDelegate::Options options;
        options.wiring = wiring;
        options.quit = std::move(quit);
        auto delegate = std::make_unique<AppDelegate>(options);
        delegate->openMainWindow = [this] { ++opened; };
        QObject::connect(delegate.get(), &AppDelegate::terminationApproved, [this] { ++approved; });
        QObject::connect(delegate.get(), &AppDelegate::terminationCancelled, [this] { ++cancelled; });
        return delegate;
    }
    std::shared_ptr<LoggingWiring> wiring = std::make_shared<LoggingWiring>();
    int opened = 0;
    int approved = 0;
    int cancelled = 0;
};

// Columns: name, whether the launch is a default one, whether the library
// was ready before the launch finished, windows opened.
struct LaunchCase {
    const char* name;
    bool defaultLaunch;
    bool readyFirst;
    int windows;
};

class LaunchPresentationTest : public AppDelegateTest, public testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchPresentationTest, OpensTheFirstWindowOnceWhenBothHaveHappened) {
    const LaunchCase& c = GetParam();
    auto delegate = makeDelegate();
    auto store = makeStore();
    if (c.readyFirst) {
        delegate->configure(*store);
        EXPECT_EQ(opened, 0);
        delegate->launchFinished(c.defaultLaunch);
    } else {
        delegate->launchFinished(c.defaultLaunch);
        EXPECT_EQ(opened, 0);
        delegate->configure(*store);
    }
    EXPECT_EQ(opened, c.windows);
    // Nothing presents twice: a failed start-up's ready mark, another
    // launch notice.
    delegate->setLibraryReady();
    delegate->launchFinished(true);
    EXPECT_EQ(opened, c.windows);
    EXPECT_EQ(store->allowsSetupPresentation(), c.windows == 1);
}

INSTANTIATE_TEST_SUITE_P(Matrix, LaunchPresentationTest,
                         testing::Values(LaunchCase{"defaultReadyBefore", true, true, 1},
                                         LaunchCase{"defaultReadyAfter", true, false, 1},
                                         LaunchCase{"linkReadyBefore", false, true, 0},
                                         LaunchCase{"linkReadyAfter", false, false, 0}),
                         [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

TEST(AppLaunchPresentationTest, ClaimsOnceOnlyAfterADefaultLaunchAndAReadyLibrary) {
    // Columns: the launch (none: not finished), library ready, whether the claim succeeds.
    struct Row {
        const char* name;
        std::optional<bool> defaultLaunch;
        bool ready;
        bool claims;
    };
    const Row rows[] = {
        {"launch not finished", std::nullopt, true, false},
        {"not a default launch", false, true, false},
        {"library not ready", true, false, false},
        {"both", true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppLaunchPresentation record{row.defaultLaunch, row.ready, false};
        const AppLaunchPresentation before = record;
        EXPECT_EQ(record.claimPresentation(), row.claims);
        EXPECT_EQ(record.presented, row.claims);
        if (!row.claims) {
            EXPECT_EQ(record, before);
        }
        EXPECT_FALSE(record.claimPresentation()) << "never twice";
    }
}

TEST_F(AppDelegateTest, AFailedStartUpStillPresentsTheWindowWithItsProblem) {
    auto delegate = makeDelegate();
    delegate->launchFinished(true);
    delegate->setLibraryReady();
    EXPECT_EQ(opened, 1);
}

TEST_F(AppDelegateTest, TheLaunchPresentationBringsAnOpenMainWindowForwardInsteadOfASecond) {
    auto delegate = makeDelegate();
    QMainWindow window; // opened at launch because no tray icon can be shown
    window.setObjectName("main-1");
    window.show();
    delegate->windows = [&] { return std::vector<QWidget*>{&window}; };
    delegate->launchFinished(true);
    delegate->setLibraryReady();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(delegate->launchPresentation().presented);
}

TEST_F(AppDelegateTest, ConfigureRunsEveryStepInOrderOnce) {
    auto delegate = makeDelegate();
    auto store = makeStore();
    delegate->configure(*store);
    std::vector<int> expected;
    for (int step = static_cast<int>(Step::keepStore); step <= static_cast<int>(Step::deepLinks); ++step) {
        expected.push_back(step);
    }
    EXPECT_EQ(wiring->log, expected);
    EXPECT_EQ(delegate->store(), store.get());
    EXPECT_TRUE(store->calendars().started()) << "the calendars step starts the coordinator";

    auto other = makeStore(folder.path() / "Other");
    delegate->configure(*store);
    delegate->configure(*other);
    EXPECT_EQ(wiring->log, expected);
    EXPECT_EQ(delegate->store(), store.get());

    // The delegate holds the recorder weakly: once it is gone, a new one is
    // wired.
    store.reset();
    EXPECT_EQ(delegate->store(), nullptr);
    delegate->configure(*other);
    EXPECT_EQ(wiring->log.size(), 2 * expected.size());
}

TEST_F(AppDelegateTest, ATestRunKeepsTheBriefNotifierOff) {
    AppDelegate::Options options;
    options.wiring = wiring;
    options.runningTests = true;
    AppDelegate delegate(options);
    ASSERT_NE(delegate.briefNotifier(), nullptr);
    EXPECT_FALSE(delegate.briefNotifier()->isEnabled());
    EXPECT_EQ(delegate.notificationCenter(), nullptr);
}

TEST_F(AppDelegateTest, CloudBackupStartsOnceAtItsStepOfTheConfiguration) {
    auto delegate = makeDelegate();
    auto store = makeStore();
    delegate->configure(*store);
    using Phase = CloudUploadCoordinator::Phase;
    const std::size_t at = static_cast<std::size_t>(Step::cloudBackup);
    ASSERT_EQ(wiring->cloudPhases.size(), static_cast<std::size_t>(Step::deepLinks) + 1);
    for (std::size_t step = 0; step < wiring->cloudPhases.size(); ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(wiring->cloudPhases[step], step < at ? Phase::created : Phase::starting);
    }
    const CloudUploadCoordinator::Task startUp = store->cloudUploads().start();
    ASSERT_TRUE(startUp) << "still the start-up of the configuration";
    ASSERT_TRUE(processEventsUntil([&] { return startUp->isFinished(); }));
    EXPECT_EQ(store->cloudUploads().phase(), Phase::running);
    EXPECT_FALSE(store->cloudUploads().problem());
}

TEST_F(AppDelegateTest, LiveInsightsPresentTheirWindowExceptInATestRun) {
    for (const bool runningTests : {false, true}) {
        AppDelegate::Options options;
        options.wiring = wiring;
        options.runningTests = runningTests;
        AppDelegate delegate(options);
        auto store = makeStore(folder.path() / (runningTests ? "Test" : "Product"));
        delegate.configure(*store);
        EXPECT_EQ(static_cast<bool>(store->liveInsights().presentPanel), !runningTests) << runningTests;
    }
}

TEST_F(AppDelegateTest, BecomingActiveMeasuresTheDesktopAgainOnceARecorderIsAttached) {
    auto delegate = makeDelegate();
    delegate->becameActive(); // no recorder yet: nothing to refresh
    auto store = makeStore();
    delegate->configure(*store);
    const int before = accessProbes;
    delegate->becameActive();
    EXPECT_EQ(accessProbes, before + 1);
}

TEST_F(AppDelegateTest, ALauncherActionBeforeTheRecorderWaitsForConfigure) {
    auto delegate = makeDelegate();
    delegate->launcherAction("stop-recording");
    delegate->launcherAction("new-recording"); // the latest one is kept
    EXPECT_EQ(opened, 0);
    auto store = makeStore();
    store->setArchivePresented(true);
    delegate->configure(*store);
    EXPECT_FALSE(store->archivePresented());
    EXPECT_GE(opened, 1) << "no main window existed: one was opened";

    // Configuring also attached the link router to the recorder, at the
    // last step only: a parked link must find every other service wired.
    EXPECT_EQ(delegate->deepLinks().store(), store.get());
    EXPECT_EQ(wiring->routerAttachedAt, Step::deepLinks);
    // Before the links, so that a link to a brief finds its notifier wired.
    EXPECT_EQ(wiring->briefsAttachedAt, Step::meetingBriefs);
    EXPECT_LT(static_cast<int>(Step::meetingBriefs), static_cast<int>(Step::deepLinks));
}

TEST_F(AppDelegateTest, QuitWithoutRecorderEndsAtOnce) {
    auto delegate = makeDelegate();
    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::now);
    EXPECT_EQ(approved, 1);
    EXPECT_TRUE(wiring->shutdowns.empty());
}

TEST_F(AppDelegateTest, QuitWithNothingRunningWindsDownAndEnds) {
    auto delegate = makeDelegate();
    auto store = makeStore();
    delegate->configure(*store);
    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    EXPECT_TRUE(store->isQuitting());
    ASSERT_TRUE(processEventsUntil([&] { return approved == 1; }));
    EXPECT_EQ(wiring->shutdowns, (std::vector<Shutdown>{Shutdown::cloudBackup, Shutdown::liveAssistant,
                                                        Shutdown::liveInsights, Shutdown::onboarding,
                                                        Shutdown::detection, Shutdown::processing}));
    EXPECT_TRUE(store->onboarding().isShuttingDown());
    EXPECT_FALSE(store->onboarding().active());
}

TEST_F(AppDelegateTest, ConfiguringStartsTheSetupAndTheBrowserGuideArgumentShowsIt) {
    for (const bool guide : {false, true}) {
        SCOPED_TRACE(guide);
        AppDelegate::Options options;
        options.wiring = wiring;
        if (guide) {
            options.arguments = {"--show-browser-guide"};
        }
        AppDelegate delegate(options);
        auto store = makeStore(folder.path() / (guide ? "Guided" : "Plain"));
        store->onboarding().dismiss();
        delegate.configure(*store);
        EXPECT_TRUE(store->onboarding().active());
        EXPECT_EQ(store->onboarding().timerInterval().has_value(), true);
        EXPECT_EQ(store->onboarding().isPresented(), guide);
        EXPECT_EQ(store->onboarding().browserGuidePresented(), guide);
        // The first refresh runs once the launch has settled.
        const int before = permissions->refreshes;
        ASSERT_TRUE(processEventsUntil([&] { return permissions->refreshes > before; }));
    }
}

// Processing winds down with the rest: no job starts once the quit runs.
TEST_F(AppDelegateTest, QuitDeactivatesProcessing) {
    auto delegate = makeDelegate();
    RecorderEnvironment withProcessing = environment();
    auto processing = std::make_shared<ProcessingCoordinator>();
    withProcessing.makeProcessing = [processing] { return processing; };
    std::filesystem::create_directories(libraryRoot());
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), withProcessing);
    delegate->configure(*store);
    ASSERT_EQ(store->processing(), processing.get());
    processing->activate(false);
    ASSERT_TRUE(processing->activated());

    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    ASSERT_TRUE(processEventsUntil([&] { return approved == 1; }));
    EXPECT_FALSE(processing->activated());
}

// The synced-folder uploader, held after its first chunk until its upload
// is stopped.
class HeldFolderUploader : public CloudUploading {
public:
    explicit HeldFolderUploader(std::shared_ptr<SyncedFolderUploader> inner) : inner_(std::move(inner)) {}
    CloudUploadReceipt upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                              const Progress& progress, std::stop_token stop) override {
        return inner_->upload(
            package, job,
            [&](const CloudUploadCheckpoint& checkpoint) {
                progress(checkpoint);
                std::unique_lock lock(mutex_);
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, stop, [] { return false; });
                throw CancellationError();
            },
            stop);
    }
    void discardPartial(const CloudUploadJob& job) noexcept override { inner_->discardPartial(job); }
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_; });
    }

private:
    std::shared_ptr<SyncedFolderUploader> inner_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool held_ = false;
};

TEST_F(AppDelegateTest, QuitDuringACopyEndsWithTheJobSavedAsPendingWithItsPackage) {
    const std::filesystem::path meeting = addMeeting("Budget review");
    const std::filesystem::path synced = folder.path() / "Synced";
    std::filesystem::create_directories(synced);
    const std::filesystem::path cloudFolder = CloudUploadCoordinator::cloudFolder(libraryRoot());
    CloudUploadState consented;
    consented.folderBookmark = CloudFolderBookmark::make(synced);
    consented.folderName = "Synced";
    consented.folderConsent = true;
    test::writeFile(cloudFolder / "queue.json", consented.encode());

    auto folderUploader = std::make_shared<SyncedFolderUploader>(libraryRoot());
    auto held = std::make_shared<HeldFolderUploader>(folderUploader);
    RecorderEnvironment backedUp = environment();
    backedUp.makeCloudUploads = [&](const std::filesystem::path& root) {
        auto secrets = std::make_shared<CloudKeyringStore>(std::make_shared<MemorySecretStore>(),
                                                            CloudKeyringStore::defaultService);
        CloudUploadCoordinator::Parts parts;
        parts.account = std::make_shared<GoogleDriveAccount>(secrets, std::make_shared<CloudCurlTransport>(),
                                                             CloudUploadClock::system());
        parts.folderUploader = folderUploader;
        parts.queue = std::make_shared<CloudUploadQueue>(
            cloudFolder / "queue.json", std::make_shared<CloudPackageBuilder>(root, cloudFolder / "Packages"),
            CloudUploadQueue::Providers{{CloudStorageDestination::iCloudDrive, held}});
        return std::make_shared<CloudUploadCoordinator>(std::move(parts));
    };
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), backedUp);
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    auto delegate = makeDelegate();
    delegate->configure(*store);
    CloudUploadCoordinator& cloud = store->cloudUploads();
    ASSERT_TRUE(processEventsUntil([&] { return cloud.phase() == CloudUploadCoordinator::Phase::running; }));
    ASSERT_EQ(store->entries().size(), 1u);
    cloud.requestUpload(store->entries().front(), CloudStorageDestination::iCloudDrive);
    ASSERT_TRUE(held->waitUntilHeld());

    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    ASSERT_TRUE(processEventsUntil([&] { return approved == 1; }));
    EXPECT_EQ(cloud.phase(), CloudUploadCoordinator::Phase::stopped);
    const CloudUploadState saved = CloudUploadState::decode(test::readFile(cloudFolder / "queue.json"));
    ASSERT_EQ(saved.jobs.size(), 1u);
    EXPECT_EQ(saved.jobs.front().phase, CloudUploadPhase::pending);
    EXPECT_EQ(saved.jobs.front().source, meeting);
    ASSERT_TRUE(saved.jobs.front().package);
    EXPECT_TRUE(std::filesystem::is_regular_file(saved.jobs.front().package->url));
    EXPECT_FALSE(std::filesystem::exists(synced / ("Mirvak-" + saved.jobs.front().meetingID + "-" +
                                                   saved.jobs.front().id + ".zip")));
}

TEST_F(AppDelegateTest, AnUnsavedNoteKeepsTheApplicationOpen) {
    AppDelegate::QuitOperations quit;
    quit.prepareForQuit = [](RecorderStore& store, std::function<void(bool)> done) {
        store.setIsQuitting(false);
        store.setProblem(MirvakProblem::make("Unsaved Recording Note", "draft"));
        done(false);
    };
    auto delegate = makeDelegate(quit);
    auto store = makeStore();
    delegate->configure(*store);
    delegate->requestQuit();
    ASSERT_TRUE(processEventsUntil([&] { return cancelled == 1; }));
    EXPECT_EQ(approved, 0);
    EXPECT_FALSE(store->isQuitting());
    EXPECT_TRUE(wiring->shutdowns.empty());
    EXPECT_FALSE(delegate->isFinishingQuit());
    // A later quit is negotiated afresh.
    delegate->requestQuit();
    ASSERT_TRUE(processEventsUntil([&] { return cancelled == 2; }));
}

// The recorder answers the quit check only once its writes have ended;
// until then nothing is wound down, and another quit request (a second
// Ctrl+Q, a termination signal) joins the negotiation under way.
TEST_F(AppDelegateTest, TheWindDownWaitsForTheRecordersLateAnswer) {
    std::function<void(bool)> answer;
    AppDelegate::QuitOperations quit;
    quit.prepareForQuit = [&answer](RecorderStore& store, std::function<void(bool)> done) {
        store.setIsQuitting(true);
        answer = std::move(done);
    };
    auto delegate = makeDelegate(quit);
    auto store = makeStore();
    delegate->configure(*store);
    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    ASSERT_TRUE(processEventsUntil([&] { return bool(answer); }));
    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wiring->shutdowns.empty());
    EXPECT_EQ(approved, 0);

    answer(true);
    ASSERT_TRUE(processEventsUntil([&] { return approved == 1; }));
    EXPECT_EQ(wiring->shutdowns.size(), 6u);
    EXPECT_EQ(cancelled, 0);
}

// The live assistant's last answer and save end before the application
// does.
TEST_F(AppDelegateTest, TheWindDownWaitsForTheLiveAssistantToFinish) {
    std::function<void()> finished;
    int finishes = 0;
    AppDelegate::QuitOperations quit;
    quit.finishLiveAssistant = [&](RecorderStore&, std::function<void()> done) {
        ++finishes;
        finished = std::move(done);
    };
    auto delegate = makeDelegate(quit);
    auto store = makeStore();
    delegate->configure(*store);
    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    ASSERT_TRUE(processEventsUntil([&] { return bool(finished); }));
    emit store->changed(); // other changes while it finishes ask nothing again
    QCoreApplication::processEvents();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(approved, 0);
    finished();
    EXPECT_EQ(approved, 1);
}

// Without a stand-in, the recorder's own check runs: with nothing being
// written it lets the application end.
TEST_F(AppDelegateTest, TheRecordersOwnQuitCheckLetsAnIdleApplicationEnd) {
    auto delegate = makeDelegate();
    auto store = makeStore();
    delegate->configure(*store);
    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    ASSERT_TRUE(processEventsUntil([&] { return approved == 1; }));
    EXPECT_TRUE(store->isQuitting());
}

// A relaunch that started the next copy asks for termination; the delegate
// quits as always, winding everything down first.
TEST_F(AppDelegateTest, ARelaunchsTerminationRequestTakesTheUsualQuitPath) {
    auto delegate = makeDelegate();
    auto store = makeStore();
    delegate->configure(*store);
    emit store->terminationRequested();
    ASSERT_TRUE(processEventsUntil([&] { return approved == 1; }));
    EXPECT_EQ(wiring->shutdowns.size(), 6u);
    EXPECT_TRUE(store->isQuitting());
}

TEST_F(AppDelegateTest, QuitDuringARecordingStopsItAndEndsOnlyAfterTheWorkerHasGone) {
    auto delegate = makeDelegate();
    auto store = makeStore();
    delegate->configure(*store);
    // A stand-in worker that reads one command and ends.
    ChildProcess::Options options;
    options.executable = "/bin/sh";
    options.arguments = {"-c", "read command; echo \"got $command\""};
    options.standardInput = ChildProcess::Stream::pipe;
    auto worker = std::make_shared<ChildProcess>(options);
    store->setProcess(worker);
    ASSERT_TRUE(store->isRecording());

    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    // A second request while winding down changes nothing.
    EXPECT_EQ(delegate->requestQuit(), AppDelegate::TerminateReply::later);
    ASSERT_TRUE(processEventsUntil([&] { return store->requestedStop(); }));
    EXPECT_EQ(store->requestedStopReason(), "application_quit");
    EXPECT_EQ(worker->readLine(), "got stop");
    EXPECT_TRUE(worker->wait().succeeded());
    QCoreApplication::processEvents();
    EXPECT_EQ(approved, 0); // the worker is still the recorder's

    store->setProcess(nullptr); // the recorder's exit handling
    EXPECT_EQ(approved, 1);
}

// An engine that only lets the test announce an installation.
class AnnouncingEngine : public UpdateEngine {
public:
    void setListener(Listener* listener) override { this->listener = listener; }
    void start() override {}
    bool canCheckNow() const override { return true; }
    void checkUserInitiated() override {}
    void checkInBackground() override {}
    void checkInformationOnly() override {}
    void setAutomaticChecks(bool) override {}
    void setAutomaticDownloads(bool) override {}
    Listener* listener = nullptr;
};

TEST_F(AppDelegateTest, AnUpdateAboutToInstallRefusesToQuitDuringARecording) {
    // update announced | recording | reply | window brought forward
    const struct {
        const char* name;
        bool pending;
        bool recording;
        AppDelegate::TerminateReply reply;
        int forward;
    } cases[] = {
        {"pending while recording", true, true, AppDelegate::TerminateReply::cancel, 1},
        {"pending while idle", true, false, AppDelegate::TerminateReply::later, 0},
        {"none while recording", false, true, AppDelegate::TerminateReply::later, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto engine = std::make_shared<AnnouncingEngine>();
        RecorderEnvironment env = environment();
        env.makeUpdater = [&] { return std::make_shared<MirvakUpdater>(defaults, std::nullopt, engine); };
        std::filesystem::create_directories(libraryRoot());
        auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), env);
        auto delegate = makeDelegate();
        delegate->configure(*store);
        if (row.pending) {
            engine->listener->willInstall();
        }
        std::shared_ptr<ChildProcess> worker;
        if (row.recording) {
            ChildProcess::Options options;
            options.executable = "/bin/sh";
            options.arguments = {"-c", "read command"};
            options.standardInput = ChildProcess::Stream::pipe;
            worker = std::make_shared<ChildProcess>(options);
            store->setProcess(worker);
        }
        const int before = opened;
        EXPECT_EQ(delegate->requestQuit(), row.reply);
        EXPECT_EQ(opened - before, row.forward);
        EXPECT_EQ(store->isQuitting(), row.reply != AppDelegate::TerminateReply::cancel);
        if (worker) {
            worker->terminate();
            worker->wait();
            store->setProcess(nullptr);
        }
        QCoreApplication::processEvents();
    }
}

TEST(BringMainWindowToFrontTest, RestoresAMinimisedMainWindowInsteadOfOpeningAnother) {
    QMainWindow window;
    window.setObjectName("main-1");
    window.showMinimized();
    int fallbacks = 0;
    EXPECT_TRUE(bringMainWindowToFront({&window}, [&] { ++fallbacks; }));
    EXPECT_EQ(fallbacks, 0);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST(BringMainWindowToFrontTest, WithOnlyPanelsOrHiddenWindowsOpensANewMainWindow) {
    QMainWindow panel;
    panel.setObjectName("main-panel");
    panel.setWindowFlags(Qt::Tool);
    panel.show();
    QMainWindow other;
    other.setObjectName("settings");
    other.show();
    QMainWindow closed;
    closed.setObjectName("main-2");
    int fallbacks = 0;
    EXPECT_FALSE(bringMainWindowToFront({&panel, &other, &closed}, [&] { ++fallbacks; }));
    EXPECT_EQ(fallbacks, 1);
}

TEST_F(AppDelegateTest, TrackerNotificationsHearOfSettledMeetingsAndBringTheWindowForwardOutsideTests) {
    auto delegate = makeDelegate();
    ASSERT_NE(delegate->trackerNotifier(), nullptr);
    auto store = makeStore();
    delegate->configure(*store);
    EXPECT_TRUE(static_cast<bool>(store->environment().trackerNotifier->processed));
    const int before = opened;
    delegate->trackerNotifier()->handleClick({{"meetingID", "not-listed"}, {"sourceID", "app"}, {"offset", 3.0}});
    EXPECT_EQ(opened, before + 1) << "no window was open, so one opens";

    AppDelegate::Options options;
    options.runningTests = true;
    AppDelegate underTests(options);
    EXPECT_EQ(underTests.trackerNotifier(), nullptr);
}

} // namespace
} // namespace mirvak
